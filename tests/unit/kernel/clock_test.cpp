/*
 * Checks the clock and interlocked functions. GetTickCount and Sleep are measured against the
 * host's steady clock. The test seams let a lambda stand in for the tick source or for the
 * sleeper, and passing nullptr puts the real one back. QueryPerformanceCounter is scaled by its
 * own frequency. The Interlocked calls are checked for their return values, for 32-bit wrap and
 * for exact counts across threads. Every test that installs a seam clears it before ending, so the
 * tests after it read real time again.
 */
#include "kernel/detail/clock.h"
#include "winkernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(Clock, TickCountFollowsRealTime)
{
    // The real span encloses the ticks' span, so that the thread losing the
    // processor between two readings cannot make the ticks look fast.
    auto start = std::chrono::steady_clock::now();
    DWORD before = GetTickCount();
    Sleep(50);
    DWORD elapsedTicks = GetTickCount() - before;
    auto elapsedReal =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // At least 49 of the 50 slept milliseconds must show in the ticks, and no more than the
    // enclosing real span plus 2 ms of slack.
    EXPECT_GE(elapsedTicks, 49u);
    EXPECT_LE(int64_t(elapsedTicks), elapsedReal + 2);
}

TEST(Clock, TestSourceReplacesTicksAndWrapsLikeTheDevice)
{
    // Starts 256 below 2^32, so adding 0x200 wraps: 0xFFFFFF00 + 0x200 = 0x1_00000100, which
    // truncates to 0x100.
    DWORD fake = 0xFFFFFF00u;
    pl::SetTickSourceForTests([&] { return fake; });
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    DWORD then = GetTickCount();
    fake += 0x200;  // crosses 2^32
    EXPECT_EQ(GetTickCount(), 0x100u);
    // Unsigned subtraction works modulo 2^32, so 0x100 - 0xFFFFFF00 gives 0x200, the true amount
    // added.
    EXPECT_EQ(GetTickCount() - then, 0x200u) << "unsigned difference survives the wrap";
    pl::SetTickSourceForTests(nullptr);
    // With the seam cleared, the real tick count answers again, and it no longer matches the fake
    // value.
    EXPECT_NE(GetTickCount(), 0x100u);
}

TEST(Clock, TestSleeperAdvancesAFakeClock)
{
    DWORD fake = 1000;
    std::vector<DWORD> slept;
    pl::SetTickSourceForTests([&] { return fake; });
    // The fake sleeper records each request and advances the fake clock by it. Sleep returns at
    // once while GetTickCount moves as if the time had passed: 1000 + 2000 + 300 = 3300.
    pl::SetSleepForTests([&](DWORD ms) {
        slept.push_back(ms);
        fake += ms;
    });
    auto start = std::chrono::steady_clock::now();
    Sleep(2000);
    Sleep(300);
    // 2300 ms of requested sleep finishing in under one real second shows that the real sleep was
    // bypassed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(GetTickCount(), 3300u);
    EXPECT_EQ(slept, (std::vector<DWORD>{2000, 300}));
    pl::SetSleepForTests(nullptr);
    pl::SetTickSourceForTests(nullptr);
}

TEST(Clock, PerformanceCounterIsMonotonicInItsFrequency)
{
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    QueryPerformanceCounter(&a);
    Sleep(20);
    QueryPerformanceCounter(&b);
    // Converts the counter difference to milliseconds: ticks times 1000, divided by ticks per
    // second.
    double ms = double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
    EXPECT_GE(ms, 19.0);
    EXPECT_LT(ms, 2000.0);
    // A null output pointer makes the call return FALSE.
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Interlocked, OperationsReturnThePlatformValues)
{
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 9) << "no match: unchanged, returns the value found";
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
    EXPECT_EQ(v, 11);
    LONG volatile edge = 0x7FFFFFFF;
    // Incrementing the largest LONG gives the smallest one, as 32-bit two's-complement arithmetic
    // does.
    EXPECT_EQ(InterlockedIncrement(&edge), LONG(0x80000000)) << "wraps like the device";
}

TEST(Interlocked, CountsStayExactUnderContention)
{
    LONG volatile count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&count);
                InterlockedExchangeAdd(&count, 2);
                InterlockedDecrement(&count);
            }
        });
    for (auto& t : threads)
        t.join();
    // Each iteration adds a net 2 (+1, +2, -1), so the total is 8 threads times 20000 iterations
    // times 2 = 320000. A lost update of any of the three operations would make the total differ.
    EXPECT_EQ(count, 8 * 20000 * 2);
}
