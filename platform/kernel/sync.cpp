/*
 * Implements the process's mutex and event objects and the Win32 calls that create, close, release
 * and signal them. An unnamed mutex is a plain object. A named one is shared inside the process
 * through a table of weak references and across processes through a lock file from
 * OpenNamedMutexFile, whose `existed` result decides ERROR_ALREADY_EXISTS and whether initial
 * ownership is taken. Mutex and event state changes happen under WaitLock, while the name table
 * has its own lock and condition variable. Each acquisition is noted on the acquiring thread, so a
 * thread's end can abandon what it still owns.
 */
#include "kernel/detail/named_mutex.h"
#include "kernel/detail/sync.h"
#include "kernel/detail/threads.h"
#include "winkernel.h"

#include <condition_variable>
#include <limits>
#include <map>

namespace pl {
namespace {

// Named mutexes of this process: one object per name while any handle names it.
struct NamedMutexes {
    // Guards byName and is the mutex `gone` waits with; mutex destructors take it too.
    std::mutex lock;
    std::condition_variable gone;  // an expired entry was erased
    std::map<std::wstring, std::weak_ptr<MutexObject>> byName;
};

// Allocated once and never freed, so mutex destructors that run late in process exit still find a
// live table and lock.
NamedMutexes& Names()
{
    static auto* n = new NamedMutexes;
    return *n;
}

}  // namespace

// Returns whether the previous owner abandoned the mutex. A repeat acquire by the owner only bumps
// the count and reports false. The abandoned flag is cleared on the first new acquisition, so only
// one acquirer ever sees it. It assumes the caller holds WaitLock and the mutex is free or owned
// by `tid`.
bool MutexObject::AcquireLocked(DWORD tid)
{
    if (m_owner == tid) {
        ++m_count;
        return false;
    }
    m_owner = tid;
    m_count = 1;
    NoteOwnedLocked(shared_from_this());
    bool abandoned = m_abandoned;
    m_abandoned = false;
    return abandoned;
}

// Fails for any thread that is not the owner. Each release undoes one acquire: acquired twice, the
// count goes 2 to 1 with nothing else changing, then 1 to 0, which clears the owner, drops it from
// the thread's owned list and wakes waiters.
bool MutexObject::ReleaseLocked(DWORD tid)
{
    if (m_owner != tid || m_count == 0)
        return false;
    if (--m_count == 0) {
        m_owner = 0;
        NoteReleasedLocked(this);
        WakeWaitersLocked();
    }
    return true;
}

// Frees the mutex whatever its count and flags it, so the next AcquireLocked returns true.
void MutexObject::AbandonLocked()
{
    m_owner = 0;
    m_count = 0;
    m_abandoned = true;
    WakeWaitersLocked();
}

// Only named mutexes carry a file.
MutexObject::~MutexObject()
{
    if (!m_file)
        return;
    NamedMutexes& names = Names();
    std::lock_guard guard(names.lock);
    // Closing the file under the name lock, before the entry is erased, drops this process's
    // shared lock first, so a CreateMutexW that then reopens the name does not count this process
    // as another holder.
    m_file.reset();
    auto it = names.byName.find(m_name);
    // A name's entry is replaced only once it is erased here, so an expired
    // entry under our name is ours.
    if (it != names.byName.end() && it->second.expired())
        names.byName.erase(it);
    // Wakes CreateMutexW callers that found the expired entry, even when the entry had already
    // been replaced.
    names.gone.notify_all();
}

void EventObject::SetLocked()
{
    m_signaled = true;
    WakeWaitersLocked();
}

// Releases waiting threads, all of them for a manual-reset event and at most one otherwise, then
// leaves the event unsignaled whatever its prior state.
void EventObject::PulseLocked()
{
    ReleaseCurrentWaitersLocked(m_manual ? std::numeric_limits<size_t>::max() : 1);
    m_signaled = false;
}

}  // namespace pl

BOOL CloseHandle(HANDLE hObject)
{
    // The current-thread pseudo-handle is never in the handle table; closing it succeeds and does
    // nothing.
    if (hObject == GetCurrentThread())
        return TRUE;
    auto obj = pl::RemoveHandle(hObject);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    obj->OnClose();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName)
{
    std::shared_ptr<pl::MutexObject> mutex;
    bool existed = false;
    // An empty name is treated as no name.
    if (lpName && *lpName) {
        std::wstring name(lpName);
        pl::NamedMutexes& names = pl::Names();
        std::unique_lock lock(names.lock);
        // An expired entry belongs to a mutex whose destructor is running; waiting for it to be
        // erased avoids creating a second object, and a second file open, under the same name.
        for (;;) {
            auto it = names.byName.find(name);
            if (it == names.byName.end())
                break;
            mutex = it->second.lock();
            if (mutex)
                break;
            names.gone.wait(lock);  // its last handle is being closed right now
        }
        if (mutex) {
            existed = true;
        } else {
            unsigned long error = 0;
            // Here `existed` becomes true only when another process holds the name.
            auto file = pl::OpenNamedMutexFile(name, existed, error);
            if (!file) {
                SetLastError(DWORD(error));
                return nullptr;
            }
            mutex = std::make_shared<pl::MutexObject>();
            mutex->m_file = std::move(file);
            mutex->m_name = name;
            names.byName[name] = mutex;
        }
    } else {
        mutex = std::make_shared<pl::MutexObject>();
    }
    // Opening an existing name never takes ownership, whatever bInitialOwner says.
    if (bInitialOwner && !existed) {
        DWORD tid = pl::CurrentThreadId();
        std::lock_guard guard(pl::WaitLock());
        mutex->AcquireLocked(tid);
    }
    HANDLE h = pl::AddHandle(std::move(mutex));
    // The last error is set even on success, so callers can test for ERROR_ALREADY_EXISTS.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = pl::LookupHandleAs<pl::MutexObject>(hMutex);
    if (!mutex)
        return FALSE;
    DWORD tid = pl::CurrentThreadId();
    std::lock_guard guard(pl::WaitLock());
    if (!mutex->ReleaseLocked(tid)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (lpName && *lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE h = pl::AddHandle(std::make_shared<pl::EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return h;
}

namespace {

// Fails without running `fn` when the handle is not an event; otherwise runs it under WaitLock.
template <class Fn>
BOOL WithEvent(HANDLE h, Fn fn)
{
    auto event = pl::LookupHandleAs<pl::EventObject>(h);
    if (!event)
        return FALSE;
    std::lock_guard guard(pl::WaitLock());
    fn(*event);
    return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE hEvent)
{
    return WithEvent(hEvent, [](pl::EventObject& e) { e.SetLocked(); });
}

BOOL ResetEvent(HANDLE hEvent)
{
    return WithEvent(hEvent, [](pl::EventObject& e) { e.ResetLocked(); });
}

BOOL PulseEvent(HANDLE hEvent)
{
    return WithEvent(hEvent, [](pl::EventObject& e) { e.PulseLocked(); });
}
