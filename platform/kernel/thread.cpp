#include "kernel/detail/sync.h"
#include "kernel/detail/threads.h"
#include "winkernel.h"

#include <algorithm>
#include <condition_variable>
#include <pthread.h>

namespace pl {
namespace {

std::atomic<DWORD> g_nextThreadId{0x100};

DWORD NewThreadId()
{
    return g_nextThreadId.fetch_add(4);  // 32 bits of ids last ~10^9 threads
}

// The record lives in thread-local storage for fast access and in a pthread key,
// whose destructor runs when any thread ends, after its C++ thread_local
// destructors; that is where a thread not made by CreateThread abandons its
// mutexes.
thread_local ThreadState* t_state = nullptr;
pthread_key_t g_key;

void OnThreadExit(void* p)
{
    auto* st = static_cast<ThreadState*>(p);
    std::vector<std::shared_ptr<MutexObject>> owned;
    {
        std::lock_guard guard(WaitLock());
        EndThreadLocked(*st, st->exitCode);
        owned.swap(st->owned);
    }
    owned.clear();  // outside the lock: the last reference may destroy a mutex
    if (t_state == st)
        t_state = nullptr;
    delete st;
}

pthread_key_t Key()
{
    static const bool made = [] { return pthread_key_create(&g_key, OnThreadExit) == 0; }();
    (void)made;
    return g_key;
}

ThreadState& Install(DWORD id, std::shared_ptr<ThreadObject> obj)
{
    auto* st = new ThreadState;
    st->id = id;
    st->object = std::move(obj);
    t_state = st;
    pthread_setspecific(Key(), st);
    return *st;
}

struct StartInfo {
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE routine;
    LPVOID param;
};

// Signals the thread's end however the routine leaves: by returning or through
// ExitThread's unwinding.
struct EndGuard {
    ThreadState& st;
    ~EndGuard()
    {
        std::vector<std::shared_ptr<MutexObject>> owned;
        {
            std::lock_guard guard(WaitLock());
            EndThreadLocked(st, st.exitCode);
            owned.swap(st.owned);
        }
    }
};

std::condition_variable& ResumeSignal()
{
    static auto* cv = new std::condition_variable;  // shared by all suspended threads
    return *cv;
}

void* ThreadMain(void* p)
{
    std::unique_ptr<StartInfo> start(static_cast<StartInfo*>(p));
    ThreadState& st = Install(start->object->Id(), start->object);
    {
        std::unique_lock lock(WaitLock());
        ResumeSignal().wait(lock, [&] { return st.object->m_suspendCount == 0; });
    }
    LPTHREAD_START_ROUTINE routine = start->routine;
    LPVOID param = start->param;
    start.reset();

    EndGuard end{st};
    st.exitCode = routine(param);
    return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE h)
{
    if (h == GetCurrentThread())
        return CurrentThread().object;
    return LookupHandleAs<ThreadObject>(h);
}

}  // namespace

ThreadState& CurrentThread()
{
    if (t_state)
        return *t_state;
    DWORD id = NewThreadId();
    return Install(id, std::make_shared<ThreadObject>(id));
}

void EndThreadLocked(ThreadState& st, DWORD exitCode)
{
    for (auto& m : st.owned)
        m->AbandonLocked();
    if (!st.object->m_ended) {
        st.object->m_ended = true;
        st.object->m_exitCode = exitCode;
        st.object->WakeWaitersLocked();
    }
}

void NoteOwnedLocked(const std::shared_ptr<MutexObject>& m)
{
    CurrentThread().owned.push_back(m);
}

void NoteReleasedLocked(const MutexObject* m)
{
    auto& owned = CurrentThread().owned;
    auto it = std::find_if(owned.begin(), owned.end(), [m](auto& p) { return p.get() == m; });
    if (it != owned.end()) {
        // The caller holds its own reference, so this never destroys the mutex.
        owned.erase(it);
    }
}

}  // namespace pl

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress || (dwCreationFlags & ~DWORD(CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DWORD id = pl::NewThreadId();
    auto obj = std::make_shared<pl::ThreadObject>(id);
    obj->m_suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t defaultStack = 0;
    pthread_attr_getstacksize(&attr, &defaultStack);
    // The device's stacks are small; a size below the host's default would only
    // make the thread fragile here.
    if (dwStackSize > defaultStack)
        pthread_attr_setstacksize(&attr, dwStackSize);

    auto* start = new pl::StartInfo{obj, lpStartAddress, lpParameter};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, pl::ThreadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = id;
    return pl::AddHandle(std::move(obj));
}

DWORD ResumeThread(HANDLE hThread)
{
    auto obj = pl::LookupThread(hThread);
    if (!obj)
        return DWORD(-1);
    std::lock_guard guard(pl::WaitLock());
    DWORD previous = obj->m_suspendCount;
    if (previous > 0 && --obj->m_suspendCount == 0)
        pl::ResumeSignal().notify_all();
    return previous;
}

void ExitThread(DWORD dwExitCode)
{
    pl::CurrentThread().exitCode = dwExitCode;
    // Unwinds the thread's stack (destructors run) and ends it; the end guard of a
    // CreateThread thread, or the thread-exit hook of any other, reports the code.
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto obj = pl::LookupThread(hThread);
    if (!obj)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(pl::WaitLock());
    *lpExitCode = obj->m_ended ? obj->m_exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return pl::CurrentThreadId();
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(intptr_t(-2));
}

BOOL CeSetThreadPriority(HANDLE hThread, int nPriority)
{
    auto obj = pl::LookupThread(hThread);
    if (!obj)
        return FALSE;
    if (nPriority < 0 || nPriority > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    obj->cePriority = nPriority;
    return TRUE;
}

int CeGetThreadPriority(HANDLE hThread)
{
    auto obj = pl::LookupThread(hThread);
    return obj ? obj->cePriority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CeSetThreadPriority(hThread, CE_THREAD_PRIO_256_BASE + nPriority);
}

int GetThreadPriority(HANDLE hThread)
{
    int ce = CeGetThreadPriority(hThread);
    if (ce == THREAD_PRIORITY_ERROR_RETURN)
        return ce;
    // Real-time priorities above the eight levels read as the highest level.
    return ce < CE_THREAD_PRIO_256_BASE ? THREAD_PRIORITY_TIME_CRITICAL : ce - CE_THREAD_PRIO_256_BASE;
}
