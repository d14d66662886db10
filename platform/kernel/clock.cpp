/*
 * GetTickCount and Sleep first check for test hooks held in one process-wide Hooks object. Each
 * call copies the hook under the lock and runs it after the lock is released. With no hook they
 * use CLOCK_MONOTONIC and nanosleep. QueryPerformanceCounter reports that same monotonic clock in
 * nanoseconds, so its frequency is a fixed 1e9.
 */
#include "kernel/detail/clock.h"
#include "winkernel.h"

#include <mutex>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace pl {
namespace {

struct Hooks {
    std::mutex lock;
    std::function<DWORD()> tick;
    std::function<void(DWORD)> sleep;
};

Hooks& TheHooks()
{
    // Never freed, so the hooks stay reachable even from static destructors that run late.
    static auto* h = new Hooks;
    return *h;
}

int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void SetTickSourceForTests(std::function<DWORD()> source)
{
    std::lock_guard guard(TheHooks().lock);
    TheHooks().tick = std::move(source);
}

void SetSleepForTests(std::function<void(DWORD)> sleeper)
{
    std::lock_guard guard(TheHooks().lock);
    TheHooks().sleep = std::move(sleeper);
}

DWORD RealTickCount()
{
    // Example: 4294967296 ms of uptime (about 49.7 days) reads back as 0.
    return DWORD(uint64_t(MonotonicNs() / 1000000));  // keeps the low 32 bits: wraps like the device's
}

}  // namespace pl

DWORD GetTickCount()
{
    // Copied out so the hook runs without the non-recursive lock held and may itself call
    // SetTickSourceForTests.
    std::function<DWORD()> tick;
    {
        std::lock_guard guard(pl::TheHooks().lock);
        tick = pl::TheHooks().tick;
    }
    return tick ? tick() : pl::RealTickCount();
}

void Sleep(DWORD dwMilliseconds)
{
    std::function<void(DWORD)> sleeper;
    {
        std::lock_guard guard(pl::TheHooks().lock);
        sleeper = pl::TheHooks().sleep;
    }
    if (sleeper) {
        sleeper(dwMilliseconds);
        return;
    }
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;)
            pause();
    }
    timespec ts{time_t(dwMilliseconds / 1000), long(dwMilliseconds % 1000) * 1000000};
    // nanosleep writes the unslept remainder back into ts, so after a signal the loop sleeps only
    // the time left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = pl::MonotonicNs();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}
