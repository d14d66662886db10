// The locked list with its cursor: positional access costs one step per element on
// an in-order walk (both ways), a jump walks from the first node, and emptying or
// appending keeps the cursor honest.
#include "app/DownloadEventList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

void Fill(IndexList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.AddTail(i * 10);
}

TEST(EventListTest, AppendLinksNodesBothWays)
{
    IndexList list;
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_EQ(list.GetNodeAt(0), nullptr);

    Fill(list, 3);
    ASSERT_EQ(list.GetCount(), 3);
    ASSERT_NE(list.m_pFirst, nullptr);
    EXPECT_EQ(list.m_pFirst->m_pPrev, nullptr);
    EXPECT_EQ(list.m_pLast->m_pNext, nullptr);
    std::vector<int> forward;
    for (auto* node = list.m_pFirst; node; node = node->m_pNext)
        forward.push_back(node->m_Data);
    std::vector<int> backward;
    for (auto* node = list.m_pLast; node; node = node->m_pPrev)
        backward.push_back(node->m_Data);
    EXPECT_EQ(forward, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(backward, (std::vector<int>{20, 10, 0}));
}

// Each row: the index sequence read after the list of 10 was built, and the links
// those reads may follow in total.
struct WalkCase {
    const char* name;
    std::vector<int> indexes;
    long long steps;
};

TEST(EventListTest, CursorWalkCostsTable)
{
    const WalkCase cases[] = {
        // 0 from the start, then 9 single steps.
        {"forward", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        // 9 from the start costs 9, then 9 single steps back.
        {"backward", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 18},
        // Re-reading the cursor's own index costs nothing.
        {"same index", {4, 4, 4}, 4},
        // A jump of two walks from the first node: 2, then 5 from the start, then 3.
        {"jumps", {2, 5, 3}, 2 + 5 + 3},
        // Jump back by two after a forward step: walks from the start again.
        {"jump back two", {6, 7, 5}, 6 + 1 + 5},
    };
    for (const WalkCase& c : cases) {
        IndexList list;
        Fill(list, 10);
        long long before = list.GetStepCount();
        for (int index : c.indexes) {
            auto* node = list.GetNodeAt(index);
            ASSERT_NE(node, nullptr) << c.name << " index " << index;
            EXPECT_EQ(node->m_Data, index * 10) << c.name;
        }
        EXPECT_EQ(list.GetStepCount() - before, c.steps) << c.name;
    }
}

TEST(EventListTest, OutOfRangeGivesNoNodeAndClearsCursor)
{
    IndexList list;
    Fill(list, 4);
    ASSERT_NE(list.GetNodeAt(3), nullptr);
    for (int index : {-1, 4, 100}) {
        EXPECT_EQ(list.GetNodeAt(index), nullptr) << index;
        EXPECT_EQ(list.m_pCursor, nullptr) << index;
    }
    // Without a cursor the next read walks from the first node.
    long long before = list.GetStepCount();
    EXPECT_EQ(list.GetNodeAt(3)->m_Data, 30);
    EXPECT_EQ(list.GetStepCount() - before, 3);
}

TEST(EventListTest, EmptyingClearsCursorAndNextReadWalksFromFirst)
{
    IndexList list;
    Fill(list, 5);
    ASSERT_NE(list.GetNodeAt(2), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_EQ(list.m_pFirst, nullptr);
    EXPECT_EQ(list.m_pLast, nullptr);
    EXPECT_EQ(list.m_pCursor, nullptr);
    EXPECT_EQ(list.GetNodeAt(0), nullptr);

    // Refilled: index 3 is reached by walking, not through a stale cursor.
    Fill(list, 5);
    long long before = list.GetStepCount();
    auto* node = list.GetNodeAt(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Data, 30);
    EXPECT_EQ(list.GetStepCount() - before, 3);
}

TEST(EventListTest, AppendWhileCursorSetKeepsCursorValid)
{
    IndexList list;
    Fill(list, 2);
    auto* last = list.GetNodeAt(1);
    ASSERT_NE(last, nullptr);
    list.AddTail(20);
    list.AddTail(30);
    EXPECT_EQ(list.m_pCursor, last);
    EXPECT_EQ(list.m_nCursor, 1);
    long long before = list.GetStepCount();
    EXPECT_EQ(list.GetNodeAt(2)->m_Data, 20);
    EXPECT_EQ(list.GetNodeAt(3)->m_Data, 30);
    EXPECT_EQ(list.GetStepCount() - before, 2);
}

TEST(EventListTest, NodesAreWritableInPlace)
{
    // The queue reordering marks used index nodes with -1.
    IndexList list;
    Fill(list, 3);
    list.GetNodeAt(1)->m_Data = -1;
    EXPECT_EQ(list.GetNodeAt(0)->m_Data, 0);
    EXPECT_EQ(list.GetNodeAt(1)->m_Data, -1);
    EXPECT_EQ(list.GetNodeAt(2)->m_Data, 20);
}

TEST(EventListTest, EventsAreCopiedWhole)
{
    DownloadEventList events;
    DownloadEvent event;
    event.m_strText = L"Torrent finished";
    event.m_Time = {0x11223344u, 0x01d00000u};
    event.m_bFinished = TRUE;
    event.m_bResumeData = FALSE;
    events.Add(event);
    event.m_strText = L"changed after the add";
    event.m_bFinished = FALSE;
    event.m_bResumeData = TRUE;
    events.Add(event);

    ASSERT_EQ(events.m_nCount, 2);
    const DownloadEvent& first = events.GetNodeAt(0)->m_Data;
    EXPECT_STREQ(first.m_strText, L"Torrent finished");
    EXPECT_EQ(first.m_Time.dwLowDateTime, 0x11223344u);
    EXPECT_EQ(first.m_Time.dwHighDateTime, 0x01d00000u);
    EXPECT_TRUE(first.m_bFinished);
    EXPECT_FALSE(first.m_bResumeData);
    EXPECT_FALSE(first.m_bSpare);
    const DownloadEvent& second = events.GetNodeAt(1)->m_Data;
    EXPECT_STREQ(second.m_strText, L"changed after the add");
    EXPECT_TRUE(second.m_bResumeData);

    DownloadEvent copy(first);
    DownloadEvent assigned;
    assigned = second;
    EXPECT_STREQ(copy.m_strText, L"Torrent finished");
    EXPECT_TRUE(copy.m_bFinished);
    EXPECT_STREQ(assigned.m_strText, L"changed after the add");
    EXPECT_TRUE(assigned.m_bResumeData);

    events.Clear();
    EXPECT_EQ(events.m_nCount, 0);
    EXPECT_EQ(events.GetNodeAt(0), nullptr);
}

TEST(EventListTest, WalkerHoldingTheLockKeepsClearOut)
{
    // The worker appends and the user-interface thread walks; a walk that holds the
    // list's lock sees a list that no other thread empties under it.
    DownloadEventList events;
    for (int i = 0; i < 200; ++i) {
        DownloadEvent event;
        event.m_strText.Format(L"event %d", i);
        events.Add(event);
    }
    std::thread writer;
    {
        qvMutexLock hold(events.GetLock());
        writer = std::thread([&] {
            events.Clear();
            DownloadEvent event;
            event.m_strText = L"after";
            events.Add(event);
        });
        for (int i = 0; i < events.m_nCount; ++i) {
            CString expected;
            expected.Format(L"event %d", i);
            ASSERT_STREQ(events.GetNodeAt(i)->m_Data.m_strText, expected);
        }
    }
    writer.join();
    ASSERT_EQ(events.m_nCount, 1);
    EXPECT_STREQ(events.GetNodeAt(0)->m_Data.m_strText, L"after");
}

}  // namespace
