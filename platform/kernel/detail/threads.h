// Per-thread records of the kernel area. Every thread that calls into the layer
// gets one, whether it was made by CreateThread, std::thread or a library: its id,
// its thread object (what a handle to it and GetCurrentThread name) and the
// mutexes it owns, which are abandoned when the thread ends.
#pragma once
#include "detail_guard.h"
#include "kernel/detail/waitable.h"
#include "winkernel.h"

#include <atomic>
#include <memory>
#include <vector>

namespace pl {

class MutexObject;

// The object behind a thread handle; signalled once the thread has ended.
class ThreadObject : public WaitableObject {
public:
    explicit ThreadObject(DWORD id) : m_id(id) {}
    bool IsSignaledLocked(DWORD) const override { return m_ended; }

    DWORD Id() const { return m_id; }
    // Priority on the device kernel's 0..255 scale (248 + THREAD_PRIORITY_*).
    std::atomic<int> cePriority{CE_PRIORITY_NORMAL};

    // Guarded by WaitLock().
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_suspendCount = 0;

    static constexpr int CE_PRIORITY_NORMAL = CE_THREAD_PRIO_256_BASE + THREAD_PRIORITY_NORMAL;

private:
    DWORD m_id;
};

struct ThreadState {
    DWORD id = 0;
    std::shared_ptr<ThreadObject> object;
    // Guarded by WaitLock(): mutexes this thread owns, once each.
    std::vector<std::shared_ptr<MutexObject>> owned;
    // Set by ExitThread, reported when the thread ends.
    DWORD exitCode = 0;
};

// The calling thread's record, made on first use.
ThreadState& CurrentThread();
inline DWORD CurrentThreadId() { return CurrentThread().id; }

// With WaitLock() held: the calling thread's end. Abandons the mutexes it owns
// and signals its thread object with `exitCode`. Runs again harmlessly.
void EndThreadLocked(ThreadState& st, DWORD exitCode);

// Mutexes call these with WaitLock() held, on the owning thread.
void NoteOwnedLocked(const std::shared_ptr<MutexObject>& m);
void NoteReleasedLocked(const MutexObject* m);

}  // namespace pl
