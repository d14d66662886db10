// The rows rebuilt under the user: the keyboard focus stays on its download
// when rows come or go above it, the detail view does not stay open on a
// download that is no longer the selected row, and the rows a removal handed
// to the delete worker are gone while the list waits for it.
#include "list_test_util.h"

#include <string>
#include <vector>

using namespace listtest;

namespace {

class ListChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options.SetDefaults();
        SetManagerList({});
    }
    void TearDown() override
    {
        g_Downloads.m_bDeleting = 0;
        SetManagerList({});
    }

    std::vector<DL> Make(const std::string& letters)
    {
        std::vector<DL> all;
        for (char c : letters) {
            const wchar_t name[2] = {static_cast<wchar_t>(c), 0};
            all.push_back(MakeDownload(name));
        }
        return all;
    }

    CDownloadsWnd list;
};

TEST_F(ListChangesTest, TheFocusStaysOnItsDownloadWhenRowsComeOrGoAboveIt)
{
    struct Case {
        const char* change;
        int focus;              // before, in the rows "A B C D"
        std::vector<int> rows;  // after: indexes into A B C D X (X is new)
        int expected;           // the focus after
    };
    const Case cases[] = {
        {"an add at the front", 2, {4, 0, 1, 2, 3}, 3},
        {"an add at the end", 2, {0, 1, 2, 3, 4}, 2},
        {"a row above taken", 2, {0, 2, 3}, 1},
        {"a row below taken", 1, {0, 1, 3}, 1},
        {"the focused row taken", 3, {0, 1, 2}, 3},  // clamped by the keys, as before
        {"the focus on a filter tab", -6, {4, 0, 1, 2, 3}, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        std::vector<DL> all = Make("ABCDX");
        SetManagerList({all[0], all[1], all[2], all[3]});
        list.Rebuild();
        list.m_nFocus = c.focus;
        std::vector<DL> after;
        for (int i : c.rows)
            after.push_back(all[static_cast<size_t>(i)]);
        SetManagerList(after);
        list.Rebuild();
        EXPECT_EQ(list.m_nFocus, c.expected);
        if (c.focus >= 0 && c.expected < static_cast<int>(list.m_Items.size()))
            EXPECT_EQ(list.m_Items[static_cast<size_t>(c.expected)].m_pObject,
                      all[static_cast<size_t>(c.focus)].m_pObject);
    }
}

// What a tap or a command dispatched while the list waits for the delete
// worker meets: the rows without the removed download.
TEST_F(ListChangesTest, TheRowsARemovalTookAreGoneWhileTheDeleteWorkerRuns)
{
    static std::string seen;
    static CDownloadsWnd* pList = nullptr;
    seen.clear();
    pList = &list;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_APP + 7) {
            seen = Names(pList->m_Items);
            g_Downloads.m_bDeleting = 0;  // the worker is done
            return 0;
        }
        return DefWindowProcW(hWnd, message, wParam, lParam);
    };
    wc.lpszClassName = L"ListChangesProbe";
    RegisterClassW(&wc);
    HWND probe = CreateWindowExW(0, L"ListChangesProbe", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(probe, nullptr);

    std::vector<DL> all = Make("ABC");
    SetManagerList(all);
    list.Rebuild();
    ASSERT_EQ(Names(list.m_Items), "A B C");
    // B handed to the delete worker: out of the manager's list, its files going.
    SetManagerList({all[0], all[2]});
    g_Downloads.m_bDeleting = 1;
    ASSERT_TRUE(PostMessageW(probe, WM_APP + 7, 0, 0));
    list.Rebuild();
    EXPECT_EQ(seen, "A C");
    EXPECT_EQ(Names(list.m_Items), "A C");
    DestroyWindow(probe);
    pList = nullptr;
}

}  // namespace

namespace {

// The detail view open on X while the rows are rebuilt: it stays on X while X
// is the one selected row, and closes (rather than showing nothing under the
// open view) once X leaves the filter or another marked download comes into it.
TEST_F(ListChangesTest, TheDetailViewClosesWhenItsDownloadIsNoLongerTheSelectedRow)
{
    EngineTorrents engine;
    std::vector<DL> all = Make("ABCX");
    for (const DL& d : all) {
        engine.Attach(d);
        Cache(d).state = lt::torrent_status::downloading;
    }
    all[1]->m_bSelected = TRUE;
    SetManagerList({all[0], all[1], all[2]});
    list.OnFilterCommand(32841 + 3);  // Active
    ASSERT_EQ(list.GetSelectedDownload(), all[1]);
    list.m_bDetail = 1;

    // An add in front: B is still the one.
    SetManagerList({all[3], all[0], all[1], all[2]});
    list.Rebuild();
    EXPECT_EQ(list.m_bDetail, 1);
    EXPECT_EQ(list.GetSelectedDownload(), all[1]);

    // B finished: no longer active, no longer a row.
    Cache(all[1]).state = lt::torrent_status::seeding;
    list.Rebuild();
    EXPECT_EQ(list.m_bDetail, 0);

    // Another marked download came into the filter: two selected rows.
    Cache(all[1]).state = lt::torrent_status::downloading;
    all[2]->m_bSelected = TRUE;
    Cache(all[2]).state = lt::torrent_status::seeding;
    list.Rebuild();
    ASSERT_EQ(list.GetSelectedDownload(), all[1]);
    list.m_bDetail = 1;
    Cache(all[2]).state = lt::torrent_status::downloading;
    list.Rebuild();
    EXPECT_EQ(list.m_nSelected, 2);
    EXPECT_EQ(list.m_bDetail, 0);

    // Opened without a selected row (the keys open it on any row): left alone.
    list.SelectAll(FALSE);
    list.m_bDetail = 1;
    list.Rebuild();
    EXPECT_EQ(list.m_bDetail, 1);
    list.m_bDetail = 0;
}

}  // namespace
