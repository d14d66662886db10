/*
 * Checks the Win32 thread calls from winkernel.h: creation, suspension and resumption, exit codes,
 * thread ids, handle closing, failure values for bad arguments, and per-thread priorities. Tests
 * start threads through CreateThread or std::thread. They coordinate with a thread through a
 * Probe, whose atomics the thread writes and whose manual-reset event it blocks on. This lets a
 * test look at a thread that is still running before it lets the thread end.
 */
#include "winkernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Returns its parameter as the thread's exit code, so a test can check that the value given to
// CreateThread comes back through GetExitCodeThread; the value passes through uintptr_t both ways.
DWORD WINAPI ReturnParam(LPVOID p)
{
    return DWORD(reinterpret_cast<uintptr_t>(p));
}

// State shared between a test and a RecordAndWait thread; the flags are atomic because the test
// polls them while the thread writes them.
struct Probe {
    std::atomic<bool> started{false};
    std::atomic<DWORD> seenId{0};
    HANDLE release = nullptr;  // event the thread waits for before it ends
};

// Stores the id before raising started, so a test that has seen started can read seenId. It then
// blocks on release, if set, which keeps the thread alive while the test inspects it, and exits
// with code 7.
DWORD WINAPI RecordAndWait(LPVOID p)
{
    auto* probe = static_cast<Probe*>(p);
    probe->seenId = GetCurrentThreadId();
    probe->started = true;
    if (probe->release)
        WaitForSingleObject(probe->release, INFINITE);
    return 7;
}

// Sets *flag when destroyed, so a test can tell whether a thread's stack objects were unwound.
struct Unwound {
    bool* flag;
    ~Unwound() { *flag = true; }
};

// Leaves through ExitThread with code 42 while guard is still in scope; the test expects guard's
// destructor to have run all the same.
DWORD WINAPI ExitsEarly(LPVOID p)
{
    Unwound guard{static_cast<bool*>(p)};
    ExitThread(42);
}

}  // namespace

TEST(Threads, HandleSignalsAtEndAndReportsTheExitCode)
{
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<LPVOID>(uintptr_t(1234)), 0, &tid);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(tid, 0u);
    // 30 s is only an upper bound for slow machines; the thread ends as soon as ReturnParam
    // returns.
    ASSERT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 1234u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_TRUE(CloseHandle(h));
    // The handle is already closed, so a second close must fail and set ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume)
{
    Probe probe;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    probe.release = release;
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, RecordAndWait, &probe, CREATE_SUSPENDED, &tid);
    ASSERT_NE(h, nullptr);
    // Gives the thread time in which it would have started if CREATE_SUSPENDED had no effect.
    Sleep(50);
    EXPECT_FALSE(probe.started);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));

    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, and 0 further down once it is running.
    EXPECT_EQ(ResumeThread(h), 1u);
    // seenId is written before started, so it is valid once this loop ends.
    while (!probe.started)
        Sleep(1);
    EXPECT_EQ(probe.seenId.load(), tid) << "the id handed out is the one the thread sees";
    EXPECT_EQ(ResumeThread(h), 0u);
    // The thread is blocked on the unset release event, so a 20 ms wait must time out and the exit
    // code stays STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));

    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
    CloseHandle(release);
}

TEST(Threads, ClosingTheHandleAtOnceLeavesTheThreadRunning)
{
    Probe probe;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    probe.release = release;
    HANDLE h = CreateThread(nullptr, 0, RecordAndWait, &probe, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Closing the only handle right after creation must not stop the thread; the loop below still
    // sees started.
    EXPECT_TRUE(CloseHandle(h));
    while (!probe.started)
        Sleep(1);
    SetEvent(release);
    CloseHandle(release);
}

TEST(Threads, ExitThreadUnwindsAndSetsTheCode)
{
    bool unwound = false;
    HANDLE h = CreateThread(nullptr, 0, ExitsEarly, &unwound, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 42u);
    // Proves unwinding: Unwound's destructor ran even though ExitsEarly never returned normally.
    EXPECT_TRUE(unwound);
    CloseHandle(h);
}

TEST(Threads, IdsAreStableDistinctAndNonZero)
{
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    // A thread made by std::thread rather than CreateThread still gets its own non-zero id.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Threads, BadArgumentsFailThePlatformWay)
{
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // An arbitrary value that no creation call handed out, used to check each call's failure
    // value.
    HANDLE bogus = reinterpret_cast<HANDLE>(uintptr_t(0x7777771));
    // The failure values differ by call: (DWORD)-1 here, FALSE, THREAD_PRIORITY_ERROR_RETURN and
    // WAIT_FAILED below.
    EXPECT_EQ(ResumeThread(bogus), DWORD(-1));
    DWORD code;
    EXPECT_FALSE(GetExitCodeThread(bogus, &code));
    EXPECT_EQ(GetThreadPriority(bogus), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "a pseudo-handle closes as a no-op";
}

TEST(Threads, PrioritiesAreRememberedPerThread)
{
    // Each row sets a priority and gives the expected result and what both readers report
    // afterwards; the refused rows leave the priority as the previous row set it, NORMAL.
    struct Case {
        int set;
        BOOL ok;
        int read;     // GetThreadPriority afterwards
        int ceRead;   // CeGetThreadPriority afterwards
    } cases[] = {
        {THREAD_PRIORITY_IDLE, TRUE, THREAD_PRIORITY_IDLE, 255},
        {THREAD_PRIORITY_TIME_CRITICAL, TRUE, THREAD_PRIORITY_TIME_CRITICAL, 248},
        {THREAD_PRIORITY_NORMAL, TRUE, THREAD_PRIORITY_NORMAL, 251},
        {8, FALSE, THREAD_PRIORITY_NORMAL, 251},
        {-1, FALSE, THREAD_PRIORITY_NORMAL, 251},
    };
    // Runs on a fresh thread so the changes do not stay on the test thread; this also checks that
    // a new thread starts at NORMAL.
    std::thread([&] {
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
        for (const Case& c : cases) {
            EXPECT_EQ(SetThreadPriority(GetCurrentThread(), c.set), c.ok) << c.set;
            EXPECT_EQ(GetThreadPriority(GetCurrentThread()), c.read) << c.set;
            EXPECT_EQ(CeGetThreadPriority(GetCurrentThread()), c.ceRead) << c.set;
        }
        // CE priority 100 reads back as TIME_CRITICAL; 256 is refused, one above the largest CE
        // value in the table.
        EXPECT_TRUE(CeSetThreadPriority(GetCurrentThread(), 100));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
        EXPECT_FALSE(CeSetThreadPriority(GetCurrentThread(), 256));
    }).join();

    // Through a real handle, seen from another thread.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Probe probe;
    probe.release = release;
    // Created suspended, so the priority is set and read back through the handle before the thread
    // runs; the event then lets it finish before both handles are closed.
    HANDLE h = CreateThread(nullptr, 0, RecordAndWait, &probe, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(h);
    SetEvent(release);
    WaitForSingleObject(h, 30000);
    CloseHandle(h);
    CloseHandle(release);
}
