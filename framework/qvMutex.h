// A recursive lock whose waiting keeps the calling thread's windows alive: while it
// waits it dispatches the thread's window messages, so a user-interface thread that
// waits for the worker still paints and takes input.
#pragma once

#include <windows.h>

class qvMutex {
public:
    qvMutex();
    virtual ~qvMutex();

    qvMutex(const qvMutex&) = delete;
    qvMutex& operator=(const qvMutex&) = delete;

    void Lock();
    void Unlock();

    LONG GetLockCount() const { return m_nLockCount; }

    static const DWORD kWaitSliceMs = 50;

private:
    HANDLE m_hMutex;
    volatile LONG m_nLockCount;
};

// Locks a qvMutex for the lifetime of a scope.
class qvMutexLock {
public:
    explicit qvMutexLock(qvMutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~qvMutexLock() { m_mutex.Unlock(); }
    qvMutexLock(const qvMutexLock&) = delete;
    qvMutexLock& operator=(const qvMutexLock&) = delete;

private:
    qvMutex& m_mutex;
};
