/*
 * Implements blocking waits on Waitable objects behind WaitForSingleObject and
 * WaitForMultipleObjects. Every state check, acquisition and change to a waiter list happens under
 * the one mutex returned by WaitLock(). A call builds a Waiter and tries once with TryLocked. If
 * that fails, it puts the Waiter on each object's m_waiters list and sleeps on the Waiter's
 * condition variable. An object whose state changes either calls WakeWaitersLocked so waiters try
 * again, or calls ReleaseCurrentWaitersLocked to hand the wait straight to up to a limit of
 * any-object waiters.
 */
#include "kernel/detail/threads.h"
#include "kernel/detail/waitable.h"
#include "winkernel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>

namespace pl {

// Per-call state of one blocked wait, living on the waiting thread's stack; objects point at it
// only while a WaitRegistration holds it on their lists.
struct Waiter {
    std::condition_variable cv;
    // Views the caller's array, which must outlive the wait; an index into it is what the
    // WAIT_OBJECT_0 and WAIT_ABANDONED_0 results report.
    std::span<Waitable* const> objects;
    // Optional object checked after all of objects; when it satisfies the wait it is reported at
    // index objects.size() and is never acquired.
    Waitable* extra = nullptr;
    // When true, ReleaseCurrentWaitersLocked never grants this waiter, so it can only end through
    // TryLocked.
    bool waitAll = false;
    // Set by ReleaseCurrentWaitersLocked: the index whose pulse ended the wait.
    std::optional<size_t> granted;
};

// Puts a waiter on the lists of the objects it waits for, for the time it sleeps.
struct WaitRegistration {
    Waiter& waiter;
    // Each object this waiter was added to, kept unique so the waiter sits on each list at most
    // once even if extra repeats one of objects.
    std::vector<Waitable*> on;

    // Registration follows the same order as the waiter's objects followed by extra.
    explicit WaitRegistration(Waiter& w) : waiter(w)
    {
        for (Waitable* o : w.objects)
            Add(o);
        if (w.extra)
            Add(w.extra);
    }
    void Add(Waitable* o)
    {
        if (std::find(on.begin(), on.end(), o) != on.end())
            return;
        on.push_back(o);
        o->m_waiters.push_back(&waiter);
    }
    ~WaitRegistration()
    {
        // std::erase removes every entry for this waiter; this runs while WaitLock() is still
        // held, because the registration is destroyed before the lock in WaitForObjects.
        for (Waitable* o : on)
            std::erase(o->m_waiters, &waiter);
    }
};

// Guards the signal state and m_waiters lists that every *Locked method touches; callers of those
// methods must hold it.
std::mutex& WaitLock()
{
    static std::mutex* lock = new std::mutex;  // used by thread-exit hooks after static destruction
    return *lock;
}

// Waiters woken here re-run TryLocked, so a wake that finds nothing signaled just sends them back
// to sleep.
void Waitable::WakeWaitersLocked()
{
    for (Waiter* w : m_waiters)
        w->cv.notify_one();
}

// Grants waiters in list order until limit is reached, skipping wait-all waiters and those already
// granted. The index is this object's place in the waiter's objects, or objects.size() when it is
// only the extra; for objects {A, B}, a release by B sets granted to 1 and the wait returns
// WAIT_OBJECT_0 + 1 without calling TryLocked or AcquireLocked. Returns how many were granted.
size_t Waitable::ReleaseCurrentWaitersLocked(size_t limit)
{
    size_t released = 0;
    for (Waiter* w : m_waiters) {
        if (released == limit)
            break;
        if (w->waitAll || w->granted)
            continue;
        auto it = std::find(w->objects.begin(), w->objects.end(), this);
        w->granted = it != w->objects.end() ? size_t(it - w->objects.begin()) : w->objects.size();
        w->cv.notify_one();
        ++released;
    }
    return released;
}

void Wake(Waitable& w)
{
    std::lock_guard guard(WaitLock());
    w.WakeWaitersLocked();
}

namespace {

// One attempt, with WaitLock() held: WAIT_TIMEOUT when the wait is not satisfied.
DWORD TryLocked(const Waiter& w, DWORD tid)
{
    const size_t n = w.objects.size();
    // Nothing is acquired unless every object and the extra are signaled, so a wait-all never
    // takes part of its set.
    if (w.waitAll) {
        for (Waitable* o : w.objects)
            if (!o->IsSignaledLocked(tid))
                return WAIT_TIMEOUT;
        if (w.extra && !w.extra->IsSignaledLocked(tid))
            return WAIT_TIMEOUT;
        // A wait-all with nothing to wait for is never satisfied.
        if (n == 0 && !w.extra)
            return WAIT_TIMEOUT;
        DWORD result = WAIT_OBJECT_0;
        // Acquires all objects, and a true result from AcquireLocked makes the result
        // WAIT_ABANDONED_0 plus the index of the first such object.
        for (size_t i = 0; i < n; ++i)
            if (w.objects[i]->AcquireLocked(tid) && result == WAIT_OBJECT_0)
                result = WAIT_ABANDONED_0 + DWORD(i);
        return n ? result : WAIT_OBJECT_0 + DWORD(n);
    }
    // The lowest signaled index wins and only that object is acquired; with objects 1 and 2 both
    // signaled, only 1 is taken and WAIT_OBJECT_0 + 1 is returned.
    for (size_t i = 0; i < n; ++i)
        if (w.objects[i]->IsSignaledLocked(tid))
            return (w.objects[i]->AcquireLocked(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + DWORD(i);
    if (w.extra && w.extra->IsSignaledLocked(tid))
        return WAIT_OBJECT_0 + DWORD(n);
    return WAIT_TIMEOUT;
}

}  // namespace

DWORD WaitForObjects(std::span<Waitable* const> objects, bool waitAll, DWORD timeoutMs, Waitable* extra)
{
    const DWORD tid = CurrentThreadId();
    // The deadline is fixed before taking the lock, so time spent waiting for the lock counts
    // against the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    std::unique_lock lock(WaitLock());
    Waiter w;
    w.objects = objects;
    w.extra = extra;
    w.waitAll = waitAll;
    // Declared after the lock, so it is destroyed first and its list removal still runs under the
    // lock.
    std::optional<WaitRegistration> registration;
    for (;;) {
        // A grant from ReleaseCurrentWaitersLocked is honored before trying again, because the
        // releasing object has already chosen this waiter.
        if (w.granted)
            return WAIT_OBJECT_0 + DWORD(*w.granted);
        DWORD r = TryLocked(w, tid);
        // A zero timeout makes one attempt and then returns WAIT_TIMEOUT; it is also how the final
        // look after a timeout ends.
        if (r != WAIT_TIMEOUT || timeoutMs == 0)
            return r;
        // Registration happens once, after the first failed attempt, and lasts until the function
        // returns.
        if (!registration)
            registration.emplace(w);
        if (timeoutMs == INFINITE) {
            w.cv.wait(lock);
        } else if (w.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A grant that arrives together with the timeout is still returned at the top of the
            // loop.
            timeoutMs = 0;  // one last look, then time out
        }
    }
}

std::shared_ptr<WaitableObject> LookupWaitable(HANDLE h)
{
    // The current-thread pseudo-handle resolves to the calling thread's own object, not to a
    // handle table entry.
    if (h == GetCurrentThread())
        return CurrentThread().object;
    return LookupHandleAs<WaitableObject>(h);
}

}  // namespace pl

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // The shared pointer keeps the object alive for the whole wait, since the waiter list holds
    // only raw pointers.
    auto obj = pl::LookupWaitable(hHandle);
    if (!obj)
        return WAIT_FAILED;
    pl::Waitable* one = obj.get();
    return pl::WaitForObjects(std::span<pl::Waitable* const>(&one, 1), false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    // An empty list, a null array or more than MAXIMUM_WAIT_OBJECTS handles is rejected before any
    // lookup.
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holds ownership of every looked-up object until WaitForObjects returns; objects holds the
    // raw pointers it waits on.
    std::vector<std::shared_ptr<pl::WaitableObject>> keep;
    std::vector<pl::Waitable*> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto obj = pl::LookupWaitable(lpHandles[i]);
        if (!obj)
            return WAIT_FAILED;
        // A handle listed twice is an error only in wait-all mode; in any-object mode a repeat is
        // allowed and the lower index wins in TryLocked.
        if (bWaitAll && std::find(objects.begin(), objects.end(), obj.get()) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(obj.get());
        keep.push_back(std::move(obj));
    }
    return pl::WaitForObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}
