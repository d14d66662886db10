// The list view in the file picker's shape: a report view with three
// columns, the system image list, sorting by the caller's comparator,
// taps, drags, keys, label editing and the header's sort marks.
#include "controls_support.h"
#include "controls_data/controls.h"

#include "afxcmn.h"
#include "user/detail/input.h"
#include "winshell.h"

#include <chrono>
#include <ctime>

using namespace dlgtest;
using namespace ctltest;
namespace input = pl::user::input;

namespace {

struct File {
    const wchar_t* name;
    int size;
};
// Each row's item data is its index into this table, so the comparators receive table indices as a
// and b.
const File kFiles[] = {{L"b.torrent", 300}, {L"A.txt", 20}, {L"c.bin", 1000}};

// Gives a positive result when b is larger, which places a after b and so sorts the largest size
// first.
int CALLBACK BySizeDesc(LPARAM a, LPARAM b, LPARAM)
{
    return kFiles[b].size - kFiles[a].size;
}

// The comparison ignores case, so "A.txt" comes before "b.torrent".
int CALLBACK ByNameAsc(LPARAM a, LPARAM b, LPARAM)
{
    return lstrcmpiW(kFiles[a].name, kFiles[b].name);
}

class ListViewTest : public ControlsTest {
protected:
    // Builds a report list with three columns on the shared small system image list, then adds the
    // three rows with their sizes and table indices. The final Drain and Log clear whatever the
    // setup delivered, so each test's log starts empty.
    void SetUp() override
    {
        ControlsTest::SetUp();
        list = Make(WC_LISTVIEW, L"", LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_EDITLABELS,
                    {10, 10, 310, 260}, 1058);
        SHFILEINFO sfi{};
        images = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(
            L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
            SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
        // ctl wraps the existing window. TearDown detaches it before the base fixture's teardown
        // runs.
        ctl.Attach(list);
        ctl.SetImageList(CImageList::FromHandle(images), LVSIL_SMALL);
        ctl.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE);
        ctl.InsertColumn(0, L"Name", LVCFMT_LEFT, 150);
        ctl.InsertColumn(1, L"Size", LVCFMT_RIGHT, 70);
        ctl.InsertColumn(2, L"Date", LVCFMT_RIGHT, 70);
        for (int i = 0; i < 3; ++i) {
            // Every row uses picture 0 of the system list.
            int row = ctl.InsertItem(i, kFiles[i].name, 0);
            ctl.SetItemText(row, 1, std::to_wstring(kFiles[i].size).c_str());
            ctl.SetItemData(row, DWORD_PTR(i));
        }
        Drain();
        Log();
    }
    void TearDown() override
    {
        ctl.Detach();
        ControlsTest::TearDown();
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < ctl.GetItemCount(); ++i)
            out.emplace_back(ctl.GetItemText(i, 0).GetString());
        return out;
    }
    // Selected rows in index order, walked through the POSITION the class returns.
    std::vector<int> Selected()
    {
        std::vector<int> out;
        POSITION pos = ctl.GetFirstSelectedItemPosition();
        while (pos)
            out.push_back(ctl.GetNextSelectedItem(pos));
        return out;
    }
    // LVM_GETITEMRECT reads which rectangle to return from the left field, so LVIR_BOUNDS goes
    // there. The result is a screen point at client x (40 by default), halfway down the row.
    POINT RowPoint(int row, int x = 40)
    {
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        POINT p{x, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    }
    HWND list = nullptr;
    HIMAGELIST images = nullptr;
    CListCtrl ctl;
};

TEST_F(ListViewTest, RowsTextsAndTheCallersSort)
{
    EXPECT_EQ(ctl.GetItemCount(), 3);
    EXPECT_EQ(ctl.GetItemText(2, 1), CString(L"1000"));
    EXPECT_EQ(ctl.GetItemText(2, 2), CString(L""));
    EXPECT_EQ(ctl.GetItemData(1), 1u);
    ctl.SortItems(BySizeDesc, 0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"c.bin", L"b.torrent", L"A.txt"}));
    ctl.SortItems(ByNameAsc, 0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.txt", L"b.torrent", L"c.bin"}));
    // "A.txt" was inserted second, with data 1, and after the sort its data is still 1 in row 0.
    EXPECT_EQ(ctl.GetItemData(0), 1u);  // the data travels with its row
    ctl.DeleteAllItems();
    EXPECT_EQ(ctl.GetItemCount(), 0);
    EXPECT_EQ(Log(), "nm(1058,LVN_DELETEALLITEMS)");
}

TEST_F(ListViewTest, TapsSelectAndClick)
{
    Tap(RowPoint(1));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    // The tap focuses the list, selects row 1, then reports the click, in that order.
    EXPECT_EQ(Log(), "nm(1058,NM_SETFOCUS) nm(1058,LVN_ITEMCHANGED) nm(1058,NM_CLICK)");
    // Several rows through the state messages, as Select All does.
    ctl.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ctl.GetSelectedCount(), 3u);
    Log();
    Tap(RowPoint(2));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    // Keys: Shift+Up extends the selection upwards.
    input::Key(VK_SHIFT, true);
    Drain();
    Press(VK_UP);
    Drain();
    input::Key(VK_SHIFT, false);
    Drain();
    // The tap left the focus on row 2. Shift+Up moves it to row 1 and extends the selection over
    // rows 1 and 2.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ctl.GetNextItem(-1, LVNI_FOCUSED), 1);
    // A tap below the rows clears the selection and still clicks.
    Log();
    // Client y = 200 lies below the three rows.
    POINT below{100, 200};
    ClientToScreen(list, &below);
    Tap(below);
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int>{}));
    EXPECT_NE(Log().find("NM_CLICK"), std::string::npos);
}

TEST_F(ListViewTest, PenDraggedFromARowStartsADragSelection)
{
    POINT from = RowPoint(0), to = RowPoint(2);
    input::PenDown(from);
    // The first move goes 6 pixels down the same row before heading to row 2; the stroke becomes a
    // drag, so no NM_CLICK is sent.
    input::PenMove({from.x, from.y + 6});
    input::PenMove(to);
    input::PenUp(to);
    Drain();
    EXPECT_EQ(Log(), "nm(1058,NM_SETFOCUS) nm(1058,LVN_ITEMCHANGED) nm(1058,LVN_BEGINRDRAG)");  // no NM_CLICK
}

TEST_F(ListViewTest, APenOnASelectedRowKeepsTheSelectionUntilTheStrokeIsATapOrADrag)
{
    // How the stroke on row 1 of three selected rows ends, and what stays selected.
    const struct {
        const char* name;
        int how;  // 0 held, 1 tapped, 2 dragged to row 2
        std::vector<int> selected;
        const char* notice;  // what the parent is told last
    } cases[] = {
        {"held: the menu acts on all three", 0, {0, 1, 2}, "GN_CONTEXTMENU"},
        {"tapped: that row alone", 1, {1}, "NM_CLICK"},
        {"dragged: from that row alone", 2, {1}, "LVN_BEGINRDRAG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctl.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        Drain();
        Log();
        const POINT at = RowPoint(1);
        // Only the held case passes true as PenDown's second argument, and it drains the queue
        // before lifting the pen.
        input::PenDown(at, c.how == 0);
        if (c.how == 0)
            Drain();  // the pen stays down while the hold is recognised
        if (c.how == 2) {
            input::PenMove({at.x, at.y + 6});
            input::PenMove(RowPoint(2));
        }
        input::PenUp(c.how == 2 ? RowPoint(2) : at);
        Drain();
        EXPECT_EQ(Selected(), c.selected);
        const std::string log = Log();
        EXPECT_NE(log.find(c.notice), std::string::npos) << log;
        // A tap must not bring the context menu, and a hold or a drag must not count as a click.
        EXPECT_EQ(log.find(c.how == 1 ? "GN_CONTEXTMENU" : "NM_CLICK"), std::string::npos) << log;
    }
    // A hold on a row that is not selected selects it alone first.
    ctl.SetItemState(-1, 0, LVIS_SELECTED);
    ctl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Drain();
    input::PenDown(RowPoint(2), true);
    Drain();
    input::PenUp(RowPoint(2));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

TEST_F(ListViewTest, HeaderTapsReachTheParentAndSortMarksAreDrawn)
{
    CHeaderCtrl* header = ctl.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    RECT size{};
    header->GetItemRect(1, &size);
    POINT p{(size.left + size.right) / 2, (size.top + size.bottom) / 2};
    ClientToScreen(header->m_hWnd, &p);
    Tap(p);
    Drain();
    // The header reports its click with id 0, and the list then forwards it to the parent as
    // LVN_COLUMNCLICK.
    EXPECT_EQ(Log(), "nm(0,HDN_ITEMCLICK) nm(1058,LVN_COLUMNCLICK)");
    CImageList marks;
    ASSERT_TRUE(marks.Create(IDB_MARKS, 16, 0, RGB(255, 0, 255)));
    // Picture 1 of IDB_MARKS has a red centre. HDF_BITMAP_ON_RIGHT places it at the right edge of
    // column 1.
    header->SetImageList(&marks);
    HDITEM hd{};
    hd.mask = HDI_FORMAT | HDI_IMAGE;
    header->GetItem(1, &hd);
    hd.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    hd.iImage = 1;
    header->SetItem(1, &hd);
    RECT hr;
    GetClientRect(header->m_hWnd, &hr);
    Canvas c(hr.right, hr.bottom);
    SendMessageW(header->m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(c.dc()), 0);
    // Red pixels must appear in the rightmost 24 pixels of column 1 and none in its leftmost 30.
    EXPECT_GT(c.Count({size.right - 24, 0, size.right, hr.bottom}, RGB(255, 0, 0)), 30);  // the red mark, right
    EXPECT_EQ(c.Count({size.left, 0, size.left + 30, hr.bottom}, RGB(255, 0, 0)), 0);
    // marks is destroyed at the end of this scope, so the header is cleared of it first.
    header->SetImageList(nullptr);
}

TEST_F(ListViewTest, LabelEditingAsksTheParentBothWays)
{
    struct Case {
        LRESULT endAnswer;
        const wchar_t* typed;
        bool cancel;
        const wchar_t* after;
    } cases[] = {{1, L"renamed", false, L"renamed"}, {0, L"refused", false, L"A.txt"}, {1, L"gone", true, L"A.txt"}};
    for (const Case& k : cases) {
        std::wstring seen;
        OnNotify([&](NMHDR* nm) -> LRESULT {
            if (nm->code == LVN_ENDLABELEDIT) {
                auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
                seen = di->item.pszText ? di->item.pszText : L"(null)";
                return k.endAnswer;
            }
            return 0;
        });
        CEdit* edit = ctl.EditLabel(1);
        ASSERT_NE(edit, nullptr);
        int s = -1, e = -1;
        edit->GetSel(s, e);
        // "A.txt", row 1's text, has 5 characters.
        EXPECT_EQ(e - s, 5);  // the whole text selected
        EXPECT_EQ(GetFocus(), edit->m_hWnd);
        for (wchar_t ch : std::wstring(k.typed))
            input::Char(ch);
        Drain();
        Press(k.cancel ? VK_ESCAPE : VK_RETURN);
        Drain();
        EXPECT_EQ(ctl.GetEditControl(), nullptr);
        EXPECT_EQ(seen, k.cancel ? L"(null)" : k.typed);
        EXPECT_EQ(ctl.GetItemText(1, 0), CString(k.after));
        EXPECT_EQ(GetFocus(), list);
        // Restores row 1's text so the next case starts from "A.txt".
        ctl.SetItemText(1, 0, L"A.txt");
    }
    EXPECT_NE(Log().find("nm(1058,LVN_BEGINLABELEDIT)"), std::string::npos);
    // A refused start opens no editor.
    OnNotify([](NMHDR* nm) -> LRESULT { return nm->code == LVN_BEGINLABELEDIT; });
    EXPECT_EQ(ctl.EditLabel(0), nullptr);
}

TEST_F(ListViewTest, RowsAreDrawnWithPicturesAndSelection)
{
    RECT rc;
    GetClientRect(list, &rc);
    Canvas c(rc.right, rc.bottom);
    ctl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    PaintInto(list, c);
    RECT r0{LVIR_BOUNDS, 0, 0, 0}, r1{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    EXPECT_GT(c.Count(r0, GetSysColor(COLOR_HIGHLIGHT)), 100);  // the whole row (full-row select)
    EXPECT_EQ(c.Count(r1, GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(c.Count(r1, GetSysColor(COLOR_WINDOWTEXT)), 10);
    // Scrolling: many rows, the last made visible.
    for (int i = 0; i < 60; ++i)
        ctl.InsertItem(ctl.GetItemCount(), L"more", 0);
    // There are now 63 rows, so 62 is the last index, and it also equals nMax below.
    ctl.EnsureVisible(62, FALSE);
    EXPECT_GT(ctl.GetTopIndex(), 0);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 62);
    EXPECT_EQ(si.nPos, ctl.GetTopIndex());
}

TEST_F(ListViewTest, TenThousandRowsFillQuickly)
{
    ctl.DeleteAllItems();
    // The time this thread spent working: other programs on a loaded machine
    // do not count against the list.
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const int64_t start = cpuMs();
    // Drawing is held off during the fill. UpdateWindow after SetRedraw(TRUE) makes the one
    // repaint fall inside the measured time.
    ctl.SetRedraw(FALSE);
    for (int i = 0; i < 10000; ++i) {
        int row = ctl.InsertItem(i, (L"file" + std::to_wstring(i) + L".bin").c_str(), 0);
        ctl.SetItemText(row, 1, L"1.0K");
        ctl.SetItemText(row, 2, L"1/2/09");
        // i % 3 keeps every row's data a valid index into kFiles, which BySizeDesc reads.
        ctl.SetItemData(row, DWORD_PTR(i % 3));
    }
    ctl.SortItems(BySizeDesc, 0);
    ctl.SetRedraw(TRUE);
    UpdateWindow(list);
    const int64_t ms = cpuMs() - start;
    // Adds the measured time to the test report as a property.
    RecordProperty("fill_ms", int(ms));
    EXPECT_EQ(ctl.GetItemCount(), 10000);
    EXPECT_LT(ms, 2000);  // sanitizer build; the release build's figure is in the report
}

}  // namespace
