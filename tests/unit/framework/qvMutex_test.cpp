#include "framework/qvMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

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

    std::atomic<bool> held{false};
    std::thread holder([&] {
        mutex.Lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        mutex.Unlock();
    });
    while (!held)
        std::this_thread::yield();

    PostMessageW(probe, WM_PROBE, 0, 0);
    auto start = std::chrono::steady_clock::now();
    mutex.Lock();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(g_probes, 1) << "the posted message is dispatched while waiting";
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    mutex.Unlock();
    holder.join();
    DestroyWindow(probe);
}

TEST(qvMutex, IsReentrantAndIgnoresUnmatchedUnlock)
{
    qvMutex mutex;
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
