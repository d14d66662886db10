#include "framework/qvMutex.h"

qvMutex::qvMutex() : m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)), m_nLockCount(0) {}

qvMutex::~qvMutex()
{
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

void qvMutex::Lock()
{
    if (!m_hMutex)
        return;
    // A holder that keeps the lock past about ten seconds (200 slices)
    // is still waited for, in the same slices: callers go on into the guarded code
    // regardless, so going in unlocked would let two threads edit the same list, and
    // waiting without pumping could deadlock a holder that sends to this thread.
    for (;;) {
        if (WaitForSingleObject(m_hMutex, kWaitSliceMs) != WAIT_TIMEOUT) {
            InterlockedIncrement(&m_nLockCount);
            return;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void qvMutex::Unlock()
{
    if (!m_hMutex || m_nLockCount <= 0)
        return;
    InterlockedDecrement(&m_nLockCount);
    ReleaseMutex(m_hMutex);
}
