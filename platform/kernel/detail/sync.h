// Mutex and event objects behind CreateMutexW / CreateEventW handles.
#pragma once
#include "detail_guard.h"
#include "kernel/detail/waitable.h"

#include <memory>
#include <string>

namespace pl {

class NamedMutexFile;

class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    bool IsSignaledLocked(DWORD tid) const override { return m_owner == 0 || m_owner == tid; }
    bool AcquireLocked(DWORD tid) override;
    // Gives up one acquisition; false when `tid` is not the owner.
    bool ReleaseLocked(DWORD tid);
    // The owner thread ended while holding it.
    void AbandonLocked();

    DWORD OwnerLocked() const { return m_owner; }

    // Set for named mutexes: keeps the name's record file locked while any
    // handle of this process refers to the mutex.
    std::wstring m_name;
    std::unique_ptr<NamedMutexFile> m_file;
    ~MutexObject() override;

private:
    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_abandoned = false;
};

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool initialState) : m_manual(manualReset), m_signaled(initialState) {}
    bool IsSignaledLocked(DWORD) const override { return m_signaled; }
    bool AcquireLocked(DWORD) override
    {
        if (!m_manual)
            m_signaled = false;
        return false;
    }
    void SetLocked();
    void ResetLocked() { m_signaled = false; }
    void PulseLocked();

private:
    bool m_manual;
    bool m_signaled;
};

}  // namespace pl
