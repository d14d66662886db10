/*
 * Checks two behaviours of qvMutex: a thread blocked in Lock still dispatches messages posted to
 * its own windows and is woken promptly by the release, and the lock is reentrant, with a count
 * that an Unlock without a matching Lock leaves at zero. A hidden probe window counts WM_PROBE
 * deliveries in an atomic that the test thread and a holder thread share. The holder keeps the
 * lock until that count moves, so the waiter can get the lock only after it has dispatched the
 * posted message.
 */
#include "framework/qvMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// An id in the WM_USER range, so no system message reaches the probe's counting branch.
const UINT WM_PROBE = WM_USER + 7;
std::atomic<int> g_probes{0};

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PROBE) {
        ++g_probes;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeProbeWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = L"qvMutexProbe";
    RegisterClassW(&wc);
    return CreateWindowW(L"qvMutexProbe", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(qvMutex, WaitingDispatchesTheThreadsMessages)
{
    qvMutex mutex;
    HWND probe = MakeProbeWindow();
    ASSERT_NE(probe, nullptr);
    g_probes = 0;

    using Clock = std::chrono::steady_clock;
    std::atomic<bool> held{false};
    std::atomic<Clock::rep> releasedAt{0};
    // The holder takes the lock first, and the main thread then blocks on it; both threads see
    // g_probes and releasedAt.
    std::thread holder([&] {
        mutex.Lock();
        held = true;
        // Released once the waiter has dispatched the message posted to it, which
        // it can only do while it waits (bounded, for a waiter that never does).
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (g_probes == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        releasedAt = Clock::now().time_since_epoch().count();
        mutex.Unlock();
    });
    // Spin until the holder owns the lock, so the Lock below must wait and cannot win the race.
    while (!held)
        std::this_thread::yield();

    // Posted before Lock, so the message is already queued when the wait begins.
    PostMessageW(probe, WM_PROBE, 0, 0);
    mutex.Lock();
    auto acquired = Clock::now();
    EXPECT_EQ(g_probes, 1) << "the posted message is dispatched while waiting";
    ASSERT_NE(releasedAt.load(), 0) << "the lock was taken while the other thread held it";
    EXPECT_GE(acquired.time_since_epoch().count(), releasedAt.load());
    // Woken by the release, not by a slow poll.
    EXPECT_LT(acquired.time_since_epoch().count() - releasedAt.load(),
              std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(1000)).count());
    mutex.Unlock();
    holder.join();
    DestroyWindow(probe);
}

TEST(qvMutex, IsReentrantAndIgnoresUnmatchedUnlock)
{
    qvMutex mutex;
    // Unlock before any Lock leaves the count at zero rather than making it negative.
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);
    mutex.Lock();
    mutex.Lock();
    EXPECT_EQ(mutex.GetLockCount(), 2);
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);

    // Released for real: another thread gets it at once.
    std::atomic<bool> got{false};
    std::thread other([&] {
        mutex.Lock();
        got = true;
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(got);
}
