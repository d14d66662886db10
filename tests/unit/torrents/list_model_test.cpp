// The torrent list's model: filters against download states, status texts and
// icons, the selection count through filters, sort keys in both directions
// with the direction toggling, the manager's list following the sort, and the
// time-left texts and order.
#include "list_test_util.h"

#include "drawing/qvPNGIcons.h"

#include <functional>

using namespace listtest;

namespace {

class ListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options.SetDefaults();
        SetManagerList({});
    }
    void TearDown() override { SetManagerList({}); }

    std::vector<DL> Rows() { return list.m_Items; }

    CDownloadsWnd list;
};

UINT IconOfType(int type)
{
    int size = 0;
    return g_PNGIcons.GetIconId(type, 16, &size);
}

TEST_F(ListModelTest, FiltersStatusTextsAndIconsByState)
{
    EngineTorrents engine;
    struct Case {
        const char* name;
        std::function<void(const DL&)> setUp;  // on a download outside the engine
        bool engine;                            // attach a running torrent first
        bool shown[5];                          // All, Download, Upload, Active, InActive
        const wchar_t* status;
        int iconType;
    };
    auto state = [](lt::torrent_status::state_t s, float down, float up) {
        return [=](const DL& d) {
            Cache(d).state = s;
            Cache(d).download_payload_rate = static_cast<int>(down);
            Cache(d).upload_payload_rate = static_cast<int>(up);
        };
    };
    const Case cases[] = {
        {"not in the engine", [](const DL&) {}, false, {1, 1, 0, 0, 0}, L"Queue", ICON_STATE_RUNNABLE},
        {"stopped", [](const DL& d) { d->m_bStopped = TRUE; }, false, {1, 0, 0, 0, 1}, L"Stop",
         ICON_STATE_INACTIVE},
        {"paused, unfinished", [](const DL& d) { d->m_bPaused = TRUE; }, false, {1, 0, 0, 0, 0}, L"Paused",
         ICON_STATE_IDLE},
        {"completed, out of the engine", [](const DL& d) { d->m_bCompleted = TRUE; }, false, {1, 0, 1, 0, 1},
         L"Queue", ICON_STATE_INACTIVE},
        {"downloading with traffic", state(lt::torrent_status::downloading, 1000, 0), true, {1, 1, 0, 1, 0},
         L"Downloading", ICON_STATE_ACTIVE},
        {"downloading without traffic", state(lt::torrent_status::downloading, 0, 0), true, {1, 1, 0, 1, 1},
         L"Downloading", ICON_STATE_INACTIVE},
        {"checking", state(lt::torrent_status::checking_files, 0, 0), true, {1, 1, 0, 1, 1}, L"Checking...",
         ICON_STATE_INACTIVE},
        {"fetching metadata", state(lt::torrent_status::downloading_metadata, 10, 0), true, {1, 1, 0, 1, 0},
         L"M. Downloading", ICON_STATE_ACTIVE},
        {"allocating", state(static_cast<lt::torrent_status::state_t>(6), 0, 5), true, {1, 1, 0, 1, 0}, L"Allocating",
         ICON_STATE_ACTIVE},
        {"finished", state(lt::torrent_status::finished, 0, 0), true, {1, 0, 1, 0, 1}, L"Done",
         ICON_STATE_INACTIVE},
        {"seeding with upload", state(lt::torrent_status::seeding, 0, 500), true, {1, 0, 1, 0, 0}, L"Seeding",
         ICON_STATE_COMPLETED},
        {"seeding idle", state(lt::torrent_status::seeding, 0, 0), true, {1, 0, 1, 0, 1}, L"Seeding",
         ICON_STATE_INACTIVE},
        {"paused in the engine while seeding",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::seeding;
             d->m_bPaused = TRUE;
         },
         true, {1, 0, 1, 0, 0}, L"Paused", ICON_STATE_COMPLETED},
        {"stopped while downloading",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).download_payload_rate = 900;
             d->m_bStopped = TRUE;
         },
         true, {1, 0, 0, 0, 1}, L"Stop", ICON_STATE_INACTIVE},
        // The engine stopped the torrent: its last state would still read
        // "Downloading" with its percentage.
        {"stopped by the engine for want of room",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(ENOSPC, lt::system_category());
         },
         true, {1, 1, 0, 1, 1}, L"Disk Full", ICON_STATE_INACTIVE},
        {"stopped by the engine at a file-size limit",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(EFBIG, lt::system_category());
         },
         true, {1, 1, 0, 1, 1}, L"Disk Full", ICON_STATE_INACTIVE},
        // A write that fails for want of room leaves the torrent only uploading.
        {"only uploading after its writes failed for want of room",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).flags |= lt::torrent_flags::upload_mode;
         },
         true, {1, 1, 0, 1, 1}, L"Disk Full", ICON_STATE_INACTIVE},
        // The engine's mapped files report reading back what a write found no
        // room for as a bad address: a full disk once one was seen, or while
        // the save disk has less than a piece free; an error of its own else.
        {"stopped on a bad address after a write found no room",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(EFAULT, lt::system_category());
             d->m_nWriteFailure = FILE_FAILURE_NO_ROOM;
         },
         true, {1, 1, 0, 1, 1}, L"Disk Full", ICON_STATE_INACTIVE},
        {"stopped on a bad address with room on the save disk",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(EFAULT, lt::system_category());
         },
         true, {1, 1, 0, 1, 1}, L"Error", ICON_STATE_INACTIVE},
        {"stopped by the engine on another error",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(EACCES, lt::system_category());
         },
         true, {1, 1, 0, 1, 1}, L"Error", ICON_STATE_INACTIVE},
        {"stopped by the user after an engine error",
         [](const DL& d) {
             Cache(d).state = lt::torrent_status::downloading;
             Cache(d).errc = lt::error_code(ENOSPC, lt::system_category());
             d->m_bStopped = TRUE;
         },
         true, {1, 0, 0, 0, 1}, L"Stop", ICON_STATE_INACTIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DL d = MakeDownload(L"x");
        if (c.engine)
            engine.Attach(d);
        c.setUp(d);
        SetManagerList({d});
        for (int filter = 0; filter < 5; ++filter) {
            list.OnFilterCommand(32841 + static_cast<UINT>(filter));
            EXPECT_EQ(list.m_Items.size(), c.shown[filter] ? 1u : 0u) << "filter " << filter;
        }
        EXPECT_EQ(std::wstring(list.GetStatusText(d)), std::wstring(c.status));
        int size = 0;
        EXPECT_EQ(list.GetStatusIconId(d, &size), IconOfType(c.iconType));
        EXPECT_GT(size, 0);
    }
    // A filter outside 0..4 shows everything.
    DL d = MakeDownload(L"x");
    d->m_bStopped = TRUE;
    SetManagerList({d});
    list.OnFilterCommand(32841 + 9);
    EXPECT_EQ(list.m_Items.size(), 1u);
}

TEST_F(ListModelTest, SelectionCountFollowsTheFilterAndTheMarksSurvive)
{
    EngineTorrents engine;
    std::vector<DL> all;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"})
        all.push_back(MakeDownload(name));
    // B is active; D is selected too but outside the engine, so not active.
    engine.Attach(all[1]);
    Cache(all[1]).state = lt::torrent_status::downloading;
    Cache(all[1]).download_payload_rate = 100;
    all[1]->m_bSelected = TRUE;
    all[3]->m_bSelected = TRUE;
    SetManagerList(all);

    list.OnFilterCommand(32841 + 3);  // Active
    EXPECT_EQ(Names(Rows()), "B");
    EXPECT_EQ(list.m_nSelected, 1);
    EXPECT_EQ(list.GetSelectedDownload(), all[1]);
    EXPECT_EQ(list.GetSelectedDownloadRate(), 100);

    list.OnFilterCommand(32841);  // All
    EXPECT_EQ(list.m_nSelected, 2);
    EXPECT_FALSE(list.GetSelectedDownload());
    EXPECT_EQ(list.GetSelectedDownloadRate(), 0);

    // Select All, Invert, Deselect All keep the count equal to the marked rows.
    list.InvertSelection();
    EXPECT_EQ(Selected(Rows()), "A C E");
    EXPECT_EQ(list.m_nSelected, 3);
    list.SelectAll(TRUE);
    EXPECT_EQ(list.m_nSelected, 5);
    list.m_nFocus = -10;  // the footer title: offered only with one selected row
    list.SelectAll(FALSE);
    EXPECT_EQ(list.m_nSelected, 0);
    EXPECT_EQ(list.m_nFocus, -12);
    list.SetItemSelected(2, TRUE);
    list.SetItemSelected(2, TRUE);
    EXPECT_EQ(list.m_nSelected, 1);
    EXPECT_EQ(list.GetSelectedDownload(), all[2]);

    // Stopped or paused among the selected offers Resume.
    EXPECT_FALSE(list.IsAnySelectedStoppedOrPaused());
    all[2]->m_bPaused = TRUE;
    EXPECT_TRUE(list.IsAnySelectedStoppedOrPaused());
}

// Sorting: each case gives every download its key and the expected orders of
// the first sort (descending) and the second (ascending).
TEST_F(ListModelTest, SortKeysInBothDirections)
{
    struct Case {
        int column;
        std::function<void(const DL&, int)> key;  // key by position in "A B C D"
        const char* first;
        const char* second;
    };
    auto filetime = [](int n) {
        FILETIME ft;
        ft.dwLowDateTime = static_cast<DWORD>(n);
        ft.dwHighDateTime = 30000000;
        return ft;
    };
    const Case cases[] = {
        {0, [](const DL& d, int i) { d->m_strName = std::vector<const wchar_t*>{L"beta", L"Alpha", L"delta", L"Charlie"}[i]; },
         "delta Charlie beta Alpha", "Alpha beta Charlie delta"},
        {1, [](const DL& d, int i) { d->m_nTotalSize = std::vector<INT64>{5, 4000000000LL, 5, 7}[i]; },
         "B D A C", "A C D B"},
        {2, [](const DL& d, int i) { d->m_nTotalDownloaded = std::vector<INT64>{3, 1, 2, 0}[i]; },
         "A C B D", "D B C A"},
        {3, [](const DL& d, int i) { d->m_nTotalUploaded = std::vector<INT64>{0, 9, 0, 1}[i]; },
         "B D A C", "A C D B"},
        {4, [](const DL& d, int i) { Cache(d).download_payload_rate = std::vector<int>{10, 10, 30, 20}[i]; },
         "C D A B", "A B D C"},
        {5, [](const DL& d, int i) { Cache(d).upload_payload_rate = std::vector<int>{1, 0, 2, 1}[i]; },
         "C A D B", "B A D C"},
        {6, [](const DL& d, int i) { d->m_nTotalDone = std::vector<INT64>{500, 1000, 0, 500}[i]; },
         "B A D C", "C A D B"},
        {10, [](const DL& d, int i) { d->m_strComment = std::vector<const wchar_t*>{L"b", L"", L"B", L"a"}[i]; },
         "A C D B", "B D A C"},
        {11, [&](const DL& d, int i) { d->m_AddedTime = filetime(std::vector<int>{2, 4, 1, 3}[i]); },
         "B D A C", "C A D B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<DL> all;
        const wchar_t* names[] = {L"A", L"B", L"C", L"D"};
        for (int i = 0; i < 4; ++i) {
            all.push_back(MakeDownload(names[i]));
            c.key(all.back(), i);
        }
        SetManagerList(all);
        list.m_nSortDirection = 0;
        list.OnFilterCommand(32841);
        list.OnSortCommand(32793 + static_cast<UINT>(c.column));
        EXPECT_EQ(list.m_nSortDirection, 2);
        EXPECT_EQ(Names(Rows()), c.first);
        EXPECT_EQ(Names(ManagerList()), c.first);  // the queue follows
        EXPECT_EQ(g_Options.dwSortBy, static_cast<DWORD>(c.column));
        list.OnSortCommand(32793 + static_cast<UINT>(c.column));
        EXPECT_EQ(list.m_nSortDirection, 1);
        EXPECT_EQ(Names(Rows()), c.second);
        EXPECT_EQ(Names(ManagerList()), c.second);
    }
}

TEST_F(ListModelTest, DirectionTogglesAcrossColumnsAndHiddenDownloadsKeepTheirPlaces)
{
    std::vector<DL> all;
    INT64 sizes[] = {20, 10, 40, 30, 50};
    const wchar_t* names[] = {L"A", L"B", L"C", L"D", L"E"};
    for (int i = 0; i < 5; ++i) {
        all.push_back(MakeDownload(names[i], sizes[i]));
        all.back()->m_AddedTime.dwLowDateTime = static_cast<DWORD>(i);
    }
    // B and D are stopped: the Download filter hides them.
    all[1]->m_bStopped = TRUE;
    all[3]->m_bStopped = TRUE;
    SetManagerList(all);
    list.OnFilterCommand(32841 + 1);
    EXPECT_EQ(Names(Rows()), "A C E");
    list.OnSortCommand(32794);  // Size: first of the run, descending
    EXPECT_EQ(Names(Rows()), "E C A");
    EXPECT_EQ(Names(ManagerList()), "E B C D A");
    list.OnSortCommand(32804);  // Date: the direction turns, whatever the column
    EXPECT_EQ(list.m_nSortDirection, 1);
    EXPECT_EQ(Names(Rows()), "A C E");
    EXPECT_EQ(Names(ManagerList()), "A B C D E");

    // Equal keys keep their order; one row leaves the manager's list alone.
    for (DL& d : all)
        d->m_nTotalSize = 7;
    list.OnFilterCommand(32841);
    list.OnSortCommand(32794);
    EXPECT_EQ(Names(Rows()), "A B C D E");
    SetManagerList({all[4], all[0]});
    list.OnFilterCommand(32841 + 3);  // Active: nothing, so nothing moves
    list.OnSortCommand(32794);
    EXPECT_EQ(Names(ManagerList()), "E A");
}

TEST_F(ListModelTest, TimeLeftOrderAndText)
{
    // Rates and remaining bytes: rated rows sort by seconds; rows without a
    // rate with data left count as unknown, those with nothing left as zero,
    // and two rows without a rate never trade places.
    struct Row {
        const wchar_t* name;
        INT64 remaining;
        int rate;
    };
    const Row rows[] = {
        {L"U1", 100, 0},    // unknown
        {L"S50", 100, 2},   // 50 s
        {L"Z", 0, 0},       // zero
        {L"S10", 100, 10},  // 10 s
        {L"U2", 5, 0},      // unknown
    };
    std::vector<DL> all;
    for (const Row& r : rows) {
        DL d = MakeDownload(r.name, 1000, 1000 - r.remaining);
        Cache(d).download_payload_rate = r.rate;
        all.push_back(d);
    }
    SetManagerList(all);
    list.OnFilterCommand(32841);
    list.m_nSortDirection = 1;  // the next sort is descending
    list.OnSortCommand(32793 + 7);
    // Z and U2 meet without a rate between them and stay as they are.
    EXPECT_EQ(Names(Rows()), "U1 S50 S10 Z U2");
    list.OnSortCommand(32793 + 7);
    EXPECT_EQ(Names(Rows()), "S10 S50 U1 Z U2");
    // Without such a pair: zero first, then by seconds, unknown last.
    std::vector<DL> three = {all[3], all[0], all[2]};  // S10 U1 Z
    SetManagerList(three);
    list.OnFilterCommand(32841);
    list.m_nSortDirection = 2;  // the next sort is ascending
    list.OnSortCommand(32793 + 7);
    EXPECT_EQ(Names(Rows()), "S10 U1 Z");  // U1 and Z never trade places
    SetManagerList({all[1], all[3], all[2]});  // S50 S10 Z
    list.OnFilterCommand(32841);
    list.m_nSortDirection = 2;
    list.OnSortCommand(32793 + 7);
    EXPECT_EQ(Names(Rows()), "Z S10 S50");

    // The text: only for an active download with a rate and data left.
    EngineTorrents engine;
    DL d = MakeDownload(L"T", 2000000, 1000000);
    engine.Attach(d);
    Cache(d).state = lt::torrent_status::downloading;
    Cache(d).total_done = 1000000;
    Cache(d).download_payload_rate = 2000;
    EXPECT_EQ(std::wstring(list.GetTimeLeftText(d)), std::wstring(FormatDuration(500)));
    Cache(d).download_payload_rate = 0;
    EXPECT_TRUE(list.GetTimeLeftText(d).IsEmpty());
    Cache(d).download_payload_rate = 2000;
    d->m_bPaused = TRUE;
    EXPECT_TRUE(list.GetTimeLeftText(d).IsEmpty());
}

TEST_F(ListModelTest, SwapItemsAndADownloadLeavingTheManager)
{
    DL a = MakeDownload(L"A"), b = MakeDownload(L"B"), c = MakeDownload(L"C");
    SetManagerList({a, b, c});
    list.Rebuild();
    EXPECT_TRUE(list.SwapItems(a, c));
    EXPECT_EQ(Names(Rows()), "C B A");
    DL stranger = MakeDownload(L"X");
    EXPECT_FALSE(list.SwapItems(a, stranger));
    EXPECT_EQ(Names(Rows()), "C B A");

    // The manager drops a download: the rows keep it alive until the next rebuild.
    list.SetItemSelected(1, TRUE);
    SetManagerList({a, c});
    EXPECT_EQ(list.GetSelectedDownload(), b);
    list.Rebuild();
    EXPECT_EQ(Names(Rows()), "A C");
    EXPECT_EQ(list.m_nSelected, 0);

    // An empty manager list gives an empty list, and every operation copes.
    SetManagerList({});
    list.Rebuild();
    EXPECT_TRUE(list.m_Items.empty());
    list.OnSortCommand(32793);
    list.SelectAll(TRUE);
    list.InvertSelection();
    list.MoveSelectedInQueue(0);
    EXPECT_EQ(list.m_nSelected, 0);
    EXPECT_FALSE(list.GetSelectedDownload());
}

TEST_F(ListModelTest, TenThousandDownloads)
{
    std::vector<DL> all;
    for (int i = 0; i < 10000; ++i) {
        CString name;
        name.Format(L"n%05d", (i * 7919) % 10000);
        all.push_back(MakeDownload(name, i));
    }
    SetManagerList(all);
    list.Rebuild();
    EXPECT_EQ(list.m_Items.size(), 10000u);
    list.OnSortCommand(32793);  // names, descending
    EXPECT_EQ(std::wstring(list.m_Items.front()->m_strName), L"n09999");
    EXPECT_EQ(std::wstring(ManagerList().back()->m_strName), L"n00000");
    list.SelectAll(TRUE);
    list.MoveSelectedInQueue(3);
    EXPECT_EQ(list.m_nSelected, 10000);
    EXPECT_EQ(list.m_nFocus, 9999);
}

}  // namespace
