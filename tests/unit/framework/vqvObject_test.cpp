/*
 * Checks the counted pointer vqvObjectSPtr over vqvObject: copies raise the holder count, dropping
 * the last holder destroys the object exactly once, and empty pointers are handled. Counted bumps
 * the shared g_destroyed in its destructor, and each test zeroes it before counting.
 */
#include "framework/vqvObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

int g_destroyed = 0;

struct Counted : vqvObject {
    ~Counted() override { ++g_destroyed; }
};

}  // namespace

TEST(vqvObjectSPtr, CountsHoldersAndDestroysExactlyOnce)
{
    g_destroyed = 0;
    {
        vqvObjectSPtr<Counted> first;
        first.New();
        EXPECT_EQ(first.m_pObject->GetRefCount(), 1);
        {
            vqvObjectSPtr<Counted> second(first);
            EXPECT_EQ(first.m_pObject->GetRefCount(), 2);
            vqvObjectSPtr<Counted>& same = second;
            second = same;  // self-assignment keeps the object alive
            EXPECT_EQ(first.m_pObject->GetRefCount(), 2);
        }
        EXPECT_EQ(first.m_pObject->GetRefCount(), 1);
        EXPECT_EQ(g_destroyed, 0);
        first.New();  // releases the old object, holds a new one
        EXPECT_EQ(g_destroyed, 1);
    }
    EXPECT_EQ(g_destroyed, 2);
}

TEST(vqvObjectSPtr, EmptyPointersTouchNothing)
{
    vqvObjectSPtr<Counted> empty;
    vqvObjectSPtr<Counted> other;
    other = empty;
    EXPECT_EQ(other.m_pObject, nullptr);
    g_destroyed = 0;
    // The pointer takes over a raw new object, and assigning an empty one must destroy it.
    vqvObjectSPtr<Counted> held(new Counted);
    held = empty;
    EXPECT_EQ(g_destroyed, 1);
}

TEST(vqvObjectSPtr, CopiesOnManyThreadsKeepTheCountExact)
{
    g_destroyed = 0;
    vqvObjectSPtr<Counted> shared;
    shared.New();
    std::vector<std::thread> threads;
    // Four threads make and drop 20000 copies each; a final count of 1 shows no increment or
    // decrement was lost.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                vqvObjectSPtr<Counted> copy(shared);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.m_pObject->GetRefCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
}
