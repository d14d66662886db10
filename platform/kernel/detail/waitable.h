// The one wait of the layer. Every object a thread can block on derives from
// Waitable; WaitForSingleObject, WaitForMultipleObjects and (in the user area)
// MsgWaitForMultipleObjects all end in WaitForObjects().
//
// All waitable state is guarded by one process-wide lock, WaitLock(), so that a
// wait-all can test and take several objects atomically and a waiter can never
// miss a wake-up: a waiter tests its condition and goes to sleep under the lock,
// and whoever makes an object signalled changes its state and calls
// WakeWaitersLocked() under the same lock.
//
// Building MsgWaitForMultipleObjects on it: make the thread's message queue (or a
// small adapter around it holding the wake mask) a Waitable whose
// IsSignaledLocked() answers "input of the wanted kind is waiting", and pass it as
// `extra`. Whoever posts to the queue must, after adding the message under the
// queue's own lock and releasing it, call Wake(queueWaitable) (or take WaitLock()
// and call WakeWaitersLocked()). IsSignaledLocked() may take the queue's lock
// inside WaitLock(); the poster must therefore never hold the queue's lock while
// it takes WaitLock(). The lock order is: WaitLock() first, then object locks.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"
#include "kernel/detail/handles.h"

#include <mutex>
#include <span>
#include <vector>

namespace pl {

// The lock guarding every Waitable's state and every wait. Never destroyed.
std::mutex& WaitLock();

struct Waiter;

class Waitable {
public:
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    virtual ~Waitable() = default;

    // With WaitLock() held: would a wait by thread `tid` be satisfied now?
    virtual bool IsSignaledLocked(DWORD tid) const = 0;
    // With WaitLock() held, once a wait is satisfied by this object: take it (an
    // auto-reset event resets, a mutex becomes owned by `tid`). Returns true when
    // the object was abandoned (a mutex whose owner died).
    virtual bool AcquireLocked(DWORD tid) { (void)tid; return false; }
    // With WaitLock() held, after a change that may satisfy waiters: wake them.
    // Woken waiters test again, so waking too often is harmless.
    void WakeWaitersLocked();
    // With WaitLock() held: end the wait of threads waiting on this object right
    // now, as if it had been signalled for each of them, without changing its
    // state (PulseEvent). Wait-all waiters are not released. At most `limit`
    // waiters are released; returns how many were.
    size_t ReleaseCurrentWaitersLocked(size_t limit);
    // With WaitLock() held: how many threads are blocked on this object now.
    size_t WaiterCountLocked() const { return m_waiters.size(); }

private:
    friend struct WaitRegistration;
    std::vector<Waiter*> m_waiters;  // guarded by WaitLock()
};

// Takes WaitLock() and wakes the object's waiters.
void Wake(Waitable& w);

// A Waitable behind a HANDLE.
class WaitableObject : public KernelObject, public Waitable {};

// Waits until the objects are signalled (any one, or all at once with waitAll),
// `extra` (may be null) is signalled, or `timeoutMs` passes (INFINITE: never).
// Called without WaitLock() held; `objects` may be empty (a pure sleep, or a wait
// on `extra` alone). The objects must outlive the call.
// Returns WAIT_OBJECT_0 + i / WAIT_ABANDONED_0 + i for object i (wait-any: the
// lowest signalled index; wait-all: WAIT_OBJECT_0, or WAIT_ABANDONED_0 + i for an
// abandoned one), WAIT_OBJECT_0 + objects.size() when `extra` ended the wait, or
// WAIT_TIMEOUT. With waitAll, `extra` is one more required condition and is never
// acquired. Never fails; handle checks happen before.
DWORD WaitForObjects(std::span<Waitable* const> objects, bool waitAll, DWORD timeoutMs,
                     Waitable* extra = nullptr);

// Resolves a handle for waiting: the object behind it (GetCurrentThread included)
// or null with last error ERROR_INVALID_HANDLE.
std::shared_ptr<WaitableObject> LookupWaitable(HANDLE h);

}  // namespace pl
