/*
 * Checks the waitable objects behind mutexes and events, and the wait functions over them.
 * OnOtherThread runs a call on a thread that does not own the test thread's mutexes. AwaitWaiters
 * polls an object's waiter count under the shared WaitLock, so a test acts only once its threads
 * are blocked. The mutex tests cover recursion, ownership errors and abandonment when the owner
 * ends. The event tests cover reset kinds, one waiter per auto-reset set, and pulses. The wait
 * tests cover wait-any indexes, all-or-nothing wait-all, argument checks, closing a handle
 * mid-wait, and an extra wake source given to WaitForObjects.
 */
#include "kernel/detail/waitable.h"
#include "winkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs fn on another thread and returns its result.
template <class Fn>
auto OnOtherThread(Fn fn)
{
    // result is value-initialised and written only by the thread that is joined, so it can be read
    // after the join.
    decltype(fn()) result{};
    std::thread([&] { result = fn(); }).join();
    return result;
}

// Blocks until `n` threads are waiting on the object behind `h`.
void AwaitWaiters(HANDLE h, size_t n)
{
    auto obj = pl::LookupWaitable(h);
    ASSERT_NE(obj, nullptr);
    // Up to 10000 polls, each with at least 1 ms of sleep, before failing.
    for (int i = 0; i < 10000; ++i) {
        {
            // The count is read with WaitLock held. The guard is released before Sleep so waiters
            // can register meanwhile.
            std::lock_guard guard(pl::WaitLock());
            if (obj->WaiterCountLocked() >= n)
                return;
        }
        Sleep(1);
    }
    FAIL() << "waiters never arrived";
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// CreateThread entry point that takes the mutex and returns without releasing it.
DWORD WINAPI TakeAndLeave(LPVOID p)
{
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    return 0;  // ends while owning the mutex
}

}  // namespace

TEST(Mutex, RecursiveForItsOwnerExclusiveForOthers)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again at once";
    // While the test thread owns the mutex, another thread's 30 ms wait times out.
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(m, 30); }), WAIT_TIMEOUT);

    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(m, 0); }), WAIT_TIMEOUT)
        << "one release of two acquisitions keeps it owned";
    EXPECT_TRUE(ReleaseMutex(m));
    // With the count back at zero, a third release fails and sets ERROR_NOT_OWNER.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

    // Once the mutex is free, another thread takes it. It releases before returning so it does not
    // abandon the mutex.
    EXPECT_EQ(OnOtherThread([&] {
                  DWORD r = WaitForSingleObject(m, 0);
                  ReleaseMutex(m);
                  return r;
              }),
              WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Mutex, InitialOwnerAndReleaseByANonOwner)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    // TRUE makes the creating thread the owner at once.
    EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(m, 0); }), WAIT_TIMEOUT);
    struct Result {
        BOOL ok;
        DWORD error;
    };
    Result r = OnOtherThread([&] {
        BOOL ok = ReleaseMutex(m);
        return Result{ok, GetLastError()};
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Mutex, WaiterGetsItWhenTheOwnerReleases)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(m, 30000);
        ReleaseMutex(m);
    });
    // If result is still WAIT_FAILED after 30 ms, the waiter has not returned.
    Sleep(30);
    EXPECT_EQ(result.load(), WAIT_FAILED) << "still waiting";
    ReleaseMutex(m);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Mutex, OwnerThatEndsAbandonsIt)
{
    // Each case ends a thread while it owns the mutex: by returning from a CreateThread entry, by
    // ending a std::thread body, or by calling ExitThread. The next wait then returns
    // WAIT_ABANDONED and makes the waiter the owner.
    struct Case {
        const char* how;
        void (*run)(HANDLE m);
    } cases[] = {
        {"CreateThread",
         [](HANDLE m) {
             HANDLE t = CreateThread(nullptr, 0, TakeAndLeave, m, 0, nullptr);
             WaitForSingleObject(t, INFINITE);
             CloseHandle(t);
         }},
        {"std::thread", [](HANDLE m) { std::thread([m] { WaitForSingleObject(m, INFINITE); }).join(); }},
        {"ExitThread", [](HANDLE m) {
             std::thread([m] {
                 WaitForSingleObject(m, INFINITE);
                 WaitForSingleObject(m, INFINITE);  // twice: the whole count goes
                 ExitThread(3);
             }).join();
         }},
    };
    for (const Case& c : cases) {
        HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
        c.run(m);
        // The test thread now owns the mutex with a count of one, not the ended thread's count.
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED) << c.how;
        EXPECT_EQ(OnOtherThread([&] { return WaitForSingleObject(m, 0); }), WAIT_TIMEOUT)
            << c.how << ": the abandoned mutex now belongs to the waiter";
        // One release is enough, since only this thread's single acquisition is held. After it,
        // the next wait succeeds normally.
        EXPECT_TRUE(ReleaseMutex(m)) << c.how;
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << c.how << ": abandonment is reported once";
        ReleaseMutex(m);
        CloseHandle(m);
    }
}

TEST(Mutex, AbandonedWhileAnotherThreadWaitsInWaitForMultiple)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        WaitForSingleObject(m, INFINITE);
        SetEvent(taken);
        // The owner ends while holding the mutex, after the main thread has started waiting on
        // both handles.
        Sleep(30);
    });
    WaitForSingleObject(taken, INFINITE);
    HANDLE both[] = {ev, m};
    // The mutex is at index 1, so the result is WAIT_ABANDONED_0 + 1; the event stays unset.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_ABANDONED_0 + 1);
    owner.join();
    // The abandoned wait made this thread the owner.
    ReleaseMutex(m);
    for (HANDLE h : {m, ev, taken})
        CloseHandle(h);
}

TEST(Event, ResetKindsAndInitialState)
{
    struct Case {
        BOOL manual;
        BOOL initial;
        DWORD first;   // first wait
        DWORD second;  // wait right after it
    } cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    // A manual-reset event stays signalled after a wait; an auto-reset event clears on the first
    // wait that succeeds.
    for (const Case& c : cases) {
        HANDLE e = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.first) << c.manual << c.initial;
        EXPECT_EQ(WaitForSingleObject(e, 0), c.second) << c.manual << c.initial;
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        CloseHandle(e);
    }
    SetLastError(0);
    // Named events are not supported: the call returns null with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, L"named"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(e, 60000) == WAIT_OBJECT_0)
                ++woken;
        });
    // Each set, made while the others still wait, lets exactly one of them go.
    for (int set = 1; set <= 3; ++set) {
        // Before set k, 4 - k threads remain blocked (3, then 2, then 1). Waiting for them makes
        // each set land while a waiter can take it, rather than leaving the event signalled.
        AwaitWaiters(e, static_cast<size_t>(4 - set));
        SetEvent(e);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (woken.load() < set && std::chrono::steady_clock::now() < end)
            Sleep(1);
        Sleep(50);  // time for a wrongly released second waiter to show
        EXPECT_EQ(woken.load(), set);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the waiter took the set";
    }
    for (auto& t : waiters)
        t.join();
    CloseHandle(e);
}

TEST(Event, PulseReleasesCurrentWaitersAndLeavesItReset)
{
    for (BOOL manual : {TRUE, FALSE}) {
        HANDLE e = CreateEventW(nullptr, manual, FALSE, nullptr);
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                if (WaitForSingleObject(e, 60000) == WAIT_OBJECT_0)
                    ++woken;
            });
        // PulseEvent affects only threads already waiting, so all three must be blocked first.
        AwaitWaiters(e, 3);
        EXPECT_TRUE(PulseEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "pulse leaves the event reset";
        // A manual-reset pulse releases all three waiters; an auto-reset pulse releases one.
        const int want = manual ? 3 : 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (woken.load() < want && std::chrono::steady_clock::now() < end)
            Sleep(1);
        Sleep(50);  // time for a wrongly released waiter to show
        EXPECT_EQ(woken.load(), want) << "manual " << manual;
        // The waiters a pulse left waiting go one set at a time.
        for (int left = 3 - woken.load(); left > 0; --left) {
            // With an auto-reset event, each set frees one of the remaining waiters, so the sets
            // are made one at a time. With manual reset, nothing is left to free.
            const int before = woken.load();
            SetEvent(e);
            while (woken.load() == before && std::chrono::steady_clock::now() < end)
                Sleep(1);
        }
        for (auto& t : waiters)
            t.join();
        CloseHandle(e);
    }
}

TEST(Wait, AnyReturnsTheLowestSignalledIndex)
{
    HANDLE e[3];
    for (HANDLE& h : e)
        h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // With a zero timeout and nothing set, the wait returns WAIT_TIMEOUT at once.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(e[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(e[1]);
    // When several handles are signalled, the lowest index wins.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);

    ResetEvent(e[1]);
    ResetEvent(e[2]);
    std::thread setter([&] {
        Sleep(30);
        SetEvent(e[1]);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 30000), WAIT_OBJECT_0 + 1);
    // Returning well under the 30000 ms limit shows the wait ended on the set, not on the timeout.
    EXPECT_LT(ElapsedMs(start), 2000);
    setter.join();
    for (HANDLE h : e)
        CloseHandle(h);
}

TEST(Wait, AllTakesEverythingAtOnceOrNothing)
{
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[] = {autoEvent, manual};
    // The manual event is unset, so the wait-all times out without taking the auto-reset event.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0) << "a failed wait-all consumed nothing";
    SetEvent(autoEvent);
    SetEvent(manual);
    // Both are signalled, so the wait-all succeeds and consumes the auto-reset event; the manual
    // event stays set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT) << "the auto-reset event was taken";

    HANDLE twice[] = {manual, manual};
    // Wait-all rejects a repeated handle with ERROR_INVALID_PARAMETER, while wait-any accepts the
    // same array.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "wait-any allows repeats";
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(Wait, AllWithAMutexHeldElsewhereWaitsForItsRelease)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        WaitForSingleObject(m, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(m);
    });
    WaitForSingleObject(taken, INFINITE);
    HANDLE both[] = {e, m};
    // The event is set but the mutex is owned elsewhere, so the wait-all times out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    SetEvent(release);
    // Once the owner releases, both handles are satisfied together, and this thread becomes the
    // mutex's owner.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m)) << "wait-all made us the owner";
    owner.join();
    for (HANDLE h : {m, e, taken, release})
        CloseHandle(h);
}

TEST(Wait, ContendedWaitAllKeepsOwnersExclusive)
{
    // Each worker needs both mutexes and a token from the auto-reset event; the
    // plain counters would tear if two ever held them together.
    HANDLE a = CreateMutexW(nullptr, FALSE, nullptr);
    // Both mutexes and the token must be held together for a worker to enter.
    HANDLE b = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE token = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    // These are plain ints, so only exclusive entry keeps their values right.
    int inside = 0, maxInside = 0, total = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            HANDLE set[] = {a, b, token};
            // Odd-numbered workers list b before a, and the wait-all must still take all three
            // together.
            if (t % 2)
                std::swap(set[0], set[1]);  // order must not matter
            for (int i = 0; i < 300; ++i) {
                ASSERT_EQ(WaitForMultipleObjects(3, set, TRUE, 30000), WAIT_OBJECT_0);
                maxInside = std::max(maxInside, ++inside);
                ++total;
                --inside;
                // The token is set again and both mutexes are released before the next round.
                SetEvent(token);
                ReleaseMutex(b);
                ReleaseMutex(a);
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(maxInside, 1);
    // 4 workers times 300 rounds = 1200.
    EXPECT_EQ(total, 1200);
    for (HANDLE h : {a, b, token})
        CloseHandle(h);
}

TEST(Wait, ArgumentChecksAndTimeOuts)
{
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE bogus = reinterpret_cast<HANDLE>(uintptr_t(0x5555551));
    HANDLE mixed[] = {e, bogus};
    struct Case {
        DWORD count;
        const HANDLE* handles;
        DWORD error;
    } cases[] = {
        {0, mixed, ERROR_INVALID_PARAMETER},
        {MAXIMUM_WAIT_OBJECTS + 1, mixed, ERROR_INVALID_PARAMETER},
        {1, nullptr, ERROR_INVALID_PARAMETER},
        {2, mixed, ERROR_INVALID_HANDLE},
    };
    // A count of 0, a count above MAXIMUM_WAIT_OBJECTS, and a null array are parameter errors. A
    // valid count that includes the unissued handle is a handle error, checked with count 2 so the
    // bogus handle is reached.
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, FALSE, 0), WAIT_FAILED) << c.count;
        EXPECT_EQ(GetLastError(), c.error) << c.count;
    }
    auto start = std::chrono::steady_clock::now();
    // A 60 ms timeout must take at least 55 ms and stay under 2000 ms.
    EXPECT_EQ(WaitForSingleObject(e, 60), WAIT_TIMEOUT);
    int64_t took = ElapsedMs(start);
    EXPECT_GE(took, 55);
    EXPECT_LT(took, 2000);
    CloseHandle(e);
}

TEST(Wait, ObjectOutlivesACloseDuringTheWait)
{
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForSingleObject(e, 200); });
    AwaitWaiters(e, 1);
    // The only handle is closed while a thread waits. The wait still ends normally, by timeout,
    // since nothing sets the event.
    CloseHandle(e);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

// The seam MsgWaitForMultipleObjects is built on: a wake source that is not a
// handle, such as a message queue.
namespace {
// A Waitable outside the handle table that is signalled while hasInput is true. Waiting does not
// consume it.
struct FakeQueue : pl::Waitable {
    bool hasInput = false;  // guarded by WaitLock()
    bool IsSignaledLocked(DWORD) const override { return hasInput; }
    void Post()
    {
        std::lock_guard guard(pl::WaitLock());
        hasInput = true;
        // hasInput is set before the wake, under the same lock, so a woken waiter rechecking the
        // state finds the input.
        WakeWaitersLocked();
    }
};
}  // namespace

TEST(Wait, ExtraWakeSourceEndsTheWaitWithIndexCount)
{
    FakeQueue queue;
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto obj = pl::LookupWaitable(e);
    pl::Waitable* objects[] = {obj.get()};
    // The extra source is passed last, and its index follows the handles.
    EXPECT_EQ(pl::WaitForObjects(objects, false, 0, &queue), WAIT_TIMEOUT);

    std::thread poster([&] {
        Sleep(30);
        queue.Post();
    });
    // With one handle, the extra source reports index 1.
    EXPECT_EQ(pl::WaitForObjects(objects, false, 5000, &queue), WAIT_OBJECT_0 + 1);
    poster.join();

    SetEvent(e);
    EXPECT_EQ(pl::WaitForObjects(objects, false, 0, &queue), WAIT_OBJECT_0) << "handles come before the extra";
    // With an empty handle list, the extra source is index 0.
    EXPECT_EQ(pl::WaitForObjects({}, false, 0, &queue), WAIT_OBJECT_0) << "no handles: the queue alone";
    // With no handles and no extra source, the call only waits out its 10 ms.
    EXPECT_EQ(pl::WaitForObjects({}, false, 10, nullptr), WAIT_TIMEOUT);
    CloseHandle(e);
}
