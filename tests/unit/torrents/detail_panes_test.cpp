// The panes painted into images and driven by taps and keys, on a stand-in
// view and a prepared download.
// The Peers pane's tests fill the peer's estimated download rate, which the
// engine keeps only for old callers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <libtorrent/address.hpp>
#include <libtorrent/peer_info.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/qvxOptions.h"
#include "detail_test_util.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvUtils.h"
#include "kernel/detail/clock.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"
#include "torrents/qvGraphLine.h"
#include "torrents/qvxScreenHost.h"
#include "user/detail/input.h"

using detailtest::Stage;
using gfxtest::Canvas;

namespace {

const COLORREF kBack = RGB(3, 4, 5);

void PaintPane(CDownloadsWnd_Base& pane, Canvas& canvas, const CRect& rc)
{
    pane.Paint(CDC::FromHandle(canvas.dc()), rc);
}

std::vector<CString> MenuTexts(HMENU menu)
{
    std::vector<CString> out;
    int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        WCHAR text[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        out.push_back(text[0] ? CString(text) : CString(L"-"));
    }
    return out;
}

UINT MenuId(HMENU menu, int pos)
{
    return ::GetMenuItemID(menu, pos);
}

}  // namespace

class DetailPanes : public Stage {};

// ---- the frame ----

TEST_F(DetailPanes, TabBarLayoutAndScrollRange)
{
    CDownloadsWnd_General pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_EQ(pane.m_nRowHeight, 44);
    const int T = 24;
    // Four icons: Home at the left, Options at the right, Torrents raised.
    EXPECT_EQ(pane.m_rcScreenIcons[0].left, 4);
    EXPECT_EQ(pane.m_rcScreenIcons[0].bottom, m_rcClient.bottom);
    EXPECT_EQ(pane.m_rcScreenIcons[1].top, pane.m_rcScreenIcons[0].top - 5);
    EXPECT_EQ(pane.m_rcScreenIcons[3].right, m_rcClient.right);
    EXPECT_EQ(pane.m_rcScreenIcons[2].right, pane.m_rcScreenIcons[3].left - 4);
    // Title centred, arrows on its two sides.
    EXPECT_EQ(pane.m_rcPrev.right, pane.m_rcTitle.left);
    EXPECT_EQ(pane.m_rcNext.left, pane.m_rcTitle.right + 2);
    EXPECT_GE(pane.m_rcTitle.top, m_rcClient.bottom - T);
    // Something was drawn in the tab bar and the header row.
    EXPECT_GT(detailtest::CountOther(canvas, RECT{0, m_rcClient.bottom - T, m_rcClient.right, m_rcClient.bottom}, kBack), 0);
    EXPECT_GT(detailtest::CountOther(canvas, RECT{0, 0, m_rcClient.right, 44}, kBack), 100);

    pane.Relayout(0, 0, 0);
    SCROLLINFO si = Scroll();
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 6);
    // The page is the rows that fit, no more than the range holds.
    EXPECT_EQ(static_cast<int>(si.nPage), std::min(7, (m_rcClient.Height() - 44 - T) / 44));
}

TEST_F(DetailPanes, ArrowsChangeTheTabWithWrapAndKeepTheFocus)
{
    CDownloadsWnd_General pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    g_DownloadsWnd.m_nDetailTab = 0;
    PaintPane(pane, canvas, m_rcClient);
    CPoint prev = pane.m_rcPrev.CenterPoint();
    EXPECT_EQ(pane.OnLButtonDown(0, prev.x, prev.y), 1);
    EXPECT_EQ(g_DownloadsWnd.m_nDetailTab, 7);
    EXPECT_EQ(pane.m_nFocus, -11);
    EXPECT_EQ(g_Options.m_nPendingFocus, -11);
    CPoint next = pane.m_rcNext.CenterPoint();
    EXPECT_EQ(pane.OnLButtonDown(0, next.x, next.y), 1);
    EXPECT_EQ(g_DownloadsWnd.m_nDetailTab, 0);
    // The pane shown next takes the pending focus at its paint.
    CDownloadsWnd_Trackers other;
    PaintPane(other, canvas, m_rcClient);
    EXPECT_EQ(other.m_nFocus, -9);
    EXPECT_EQ(g_Options.m_nPendingFocus, 0);
    // The title keeps the detail view and only moves the focus.
    PaintPane(pane, canvas, m_rcClient);
    CPoint title = pane.m_rcTitle.CenterPoint();
    EXPECT_EQ(pane.OnLButtonDown(0, title.x, title.y), 1);
    EXPECT_EQ(pane.m_nFocus, -10);
    EXPECT_EQ(g_DownloadsWnd.m_nDetailTab, 0);
    g_Options.m_nPendingFocus = 0;
}

TEST_F(DetailPanes, FocusedRowStaysInView)
{
    DWORD oldAuto = g_Options.bAutoScroll;
    g_Options.bAutoScroll = 0;
    CDownloadsWnd_Logs pane;
    for (int i = 0; i < 40; ++i) {
        DownloadEvent e;
        e.m_strText.Format(L"event %d", i);
        m_pDownload.m_pObject->m_Events.Add(e);
    }
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    const int page = static_cast<int>(Scroll().nPage);
    pane.m_nFocus = page - 1;
    EXPECT_EQ(pane.OnKeyDown(VK_DOWN, 1, 0), 1);
    EXPECT_EQ(pane.m_nFocus, page);
    EXPECT_EQ(ScrollPos(), 1);
    EXPECT_EQ(pane.OnKeyDown(VK_UP, 1, 0), 1);
    EXPECT_EQ(pane.OnKeyDown(VK_UP, 1, 0), 1);
    EXPECT_EQ(pane.m_nFocus, page - 2);
    EXPECT_EQ(ScrollPos(), 1);
    pane.m_nFocus = 1;
    EXPECT_EQ(pane.OnKeyDown(VK_UP, 1, 0), 1);
    EXPECT_EQ(ScrollPos(), 0);
    // The shared scroll rule clamps to the last page.
    pane.OnVScroll(SB_THUMBPOSITION, 1000, nullptr);
    EXPECT_EQ(ScrollPos(), 40 - page);
    pane.OnVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_EQ(ScrollPos(), 40 - page - 1);
    pane.OnVScroll(SB_TOP, 0, nullptr);
    pane.OnVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_EQ(ScrollPos(), 0);
    g_Options.bAutoScroll = oldAuto;
}

TEST_F(DetailPanes, MenusListTheOtherTabsAndOnlyForTheSoftKey)
{
    CDownloadsWnd_Transfers pane;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, L"keep");
    pane.OnInitMenuPopup(&menu, 3, FALSE);
    EXPECT_EQ(MenuTexts(menu.m_hMenu).size(), 1u);
    pane.OnInitMenuPopup(&menu, 402, FALSE);
    std::vector<CString> items = MenuTexts(menu.m_hMenu);
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 0), 32821u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 2), 32825u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 3), 32826u);
    HMENU details = ::GetSubMenu(menu.m_hMenu, 5);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(::GetMenuItemCount(details), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(MenuId(details, i), 32814u);  // never its own tab
    EXPECT_EQ(MenuId(menu.m_hMenu, ::GetMenuItemCount(menu.m_hMenu) - 1), 32861u);
}

// ---- General and Transfers ----

TEST_F(DetailPanes, GeneralRows)
{
    CDownloadsWnd_General pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    CDC* dc = CDC::FromHandle(canvas.dc());
    CRect row(0, 44, m_rcClient.right, 88);
    CString l1, l2;
    pane.GetRowTexts(dc, 1, row, l1, l2);
    EXPECT_EQ(l1 + l2, CString(L"\\My Documents\\Downloads\\"));  // several files: the folder
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_Files.resize(1);
    pane.GetRowTexts(dc, 1, row, l1, l2);
    EXPECT_EQ(l1 + l2, CString(L"\\My Documents\\Downloads\\folder\\file0.bin"));
    dl->m_nTotalSize = 1000;
    dl->m_nTotalDone = 999;
    pane.GetRowTexts(dc, 2, row, l1, l2);
    EXPECT_NE(l1.Find(L" 99 % done"), -1) << (LPCWSTR)l1;  // truncated, never rounded up
    EXPECT_NE(l2.Find(L"Pieces: 40"), -1) << (LPCWSTR)l2;
    pane.GetRowTexts(dc, 3, row, l1, l2);
    EXPECT_EQ(l1, CString(L"Hash"));
    EXPECT_EQ(l2, dl->m_strInfoHash);
    pane.GetRowTexts(dc, 6, row, l1, l2);
    EXPECT_TRUE(l1.IsEmpty() && l2.IsEmpty());
    // Header band taps close the view, row taps move the focus.
    int row1 = 44 + 44 + 22;
    EXPECT_EQ(pane.OnLButtonDown(0, 100, row1), 0);
    EXPECT_EQ(pane.m_nFocus, 1);
    // Down from the comment row goes to the Home icon.
    pane.m_nFocus = 5;
    pane.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(pane.m_nFocus, -13);
}

TEST_F(DetailPanes, TransfersTexts)
{
    CDownloadsWnd_Transfers pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    CDC* dc = CDC::FromHandle(canvas.dc());
    CRect row(0, 44, m_rcClient.right, 88);
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_nDownloadLimit = -1;
    dl->m_nUploadLimit = 0;
    CString label, value;
    pane.GetRowTexts(dc, row, 3, label, value);
    EXPECT_EQ(value, FormatByteSize(0) + L"/s (" + qvBase64Coder::LoadEncodedString(3034) + L")");
    pane.GetRowTexts(dc, row, 4, label, value);
    EXPECT_EQ(value, FormatByteSize(0) + L"/s (" + FormatByteSize(0) + L"/s)");
    pane.GetRowTexts(dc, row, 2, label, value);
    EXPECT_EQ(value.Right(6), CString(L"( NA )"));
    pane.GetRowTexts(dc, row, 5, label, value);
    EXPECT_EQ(value, CString(L"0 (0)"));
    // Seeds row focused: Down goes to Home; Up from the tab bar to the seeds row.
    pane.m_nFocus = 5;
    pane.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(pane.m_nFocus, -13);
    pane.OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(pane.m_nFocus, 5);
}

// ---- Files ----

TEST_F(DetailPanes, FilesMarksByTapsAndKeys)
{
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_Files.resize(6, dl->m_Files[0]);
    CDownloadsWnd_Files pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    ASSERT_EQ(pane.m_nRows, 6);
    auto rowY = [](int f) { return 44 + f * 44 + 22; };
    auto marks = [dl] {
        std::string s;
        for (const DownloadFileEntry& f : dl->m_Files)
            s += f.m_bChecked ? '#' : '.';
        return s;
    };
    pane.OnLButtonDown(0, 50, rowY(1));
    EXPECT_EQ(marks(), ".#....");
    pane.OnLButtonDown(0, 50, rowY(3));
    EXPECT_EQ(marks(), "...#..");
    pl::user::input::Key(VK_CONTROL, true);
    pane.OnLButtonDown(0, 50, rowY(5));
    pane.OnLButtonDown(0, 50, rowY(3));
    pl::user::input::Key(VK_CONTROL, false);
    EXPECT_EQ(marks(), ".....#");
    EXPECT_EQ(pane.m_nChecked, 1);
    pl::user::input::Key(VK_SHIFT, true);
    pane.OnLButtonDown(0, 50, rowY(1));
    pl::user::input::Key(VK_SHIFT, false);
    EXPECT_EQ(marks(), ".##..#");  // from the focus (3) up to the tap; the old focus keeps its state
    EXPECT_EQ(pane.m_nChecked, 3);
    pane.OnLButtonDown(0, 50, rowY(5) + 44 * 3);  // below the last file
    EXPECT_EQ(marks(), "......");
    EXPECT_EQ(pane.m_nChecked, 0);
    // Dragging only adds marks.
    pane.OnMouseMove(0, 50, rowY(0));
    pane.OnMouseMove(0, 50, rowY(2));
    pane.OnMouseMove(0, 50, rowY(0));
    EXPECT_EQ(marks(), "#.#...");
    EXPECT_EQ(pane.m_bDragging, 1);
    pane.OnLButtonUp(0, 50, rowY(0));
    EXPECT_EQ(pane.m_bDragging, 0);
    pane.OnCommand(32836);
    EXPECT_EQ(marks(), ".#.###");
    EXPECT_EQ(pane.m_nChecked, 4);
    pane.m_nFocus = 0;
    pane.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(marks(), "##.###");
    pane.OnCommand(32834);
    EXPECT_EQ(pane.m_nChecked, 6);
    pane.m_nFocus = -10;
    pane.OnCommand(32835);
    EXPECT_EQ(pane.m_nFocus, -12);
}

TEST_F(DetailPanes, FilesMenuFollowsTheMarksAndDontDownloadGoesSparse)
{
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_dwStorageMode = 0;
    CDownloadsWnd_Files pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    CMenu menu;
    menu.CreatePopupMenu();
    pane.OnInitMenuPopup(&menu, 402, FALSE);
    EXPECT_EQ(MenuId(menu.m_hMenu, 2), 32834u);
    EXPECT_EQ(::GetSubMenu(menu.m_hMenu, 3) != nullptr, true);  // no priority items: Details follows
    pane.OnCommand(32834);
    pane.OnInitMenuPopup(&menu, 402, FALSE);
    EXPECT_EQ(MenuId(menu.m_hMenu, 3), 32835u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 4), 0u);  // no Invert Selection with every file marked
    EXPECT_EQ(MenuId(menu.m_hMenu, 5), 32837u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 8), 32840u);
    pane.OnCommand(32835);
    pane.OnLButtonDown(0, 50, 44 + 22);
    pane.OnCommand(32840);
    EXPECT_EQ(dl->m_Files[0].m_nPriority, 0);
    EXPECT_EQ(dl->m_Files[1].m_nPriority, 3);
    EXPECT_EQ(dl->m_dwStorageMode, 1u);
}

// ---- Pieces ----

TEST_F(DetailPanes, PieceMapCellsAndColours)
{
    qvDownload* dl = m_pDownload.m_pObject;
    for (int i = 0; i < 40; i += 2)
        dl->m_PieceMap[static_cast<size_t>(i)] = 1;
    CDownloadsWnd_Pieces pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    CRect map(0, 44, m_rcClient.right, m_rcClient.bottom - 24);
    CDownloadsWnd_Pieces::Grid g = CDownloadsWnd_Pieces::GetGrid(map, 8, 40);
    ASSERT_GE(g.nColumns, 41);
    for (int j = 0; j < 40; ++j) {
        COLORREF c = canvas.At(g.x0 + j * 8 + 4, g.y0 + 4);
        EXPECT_EQ(c, CDownloadsWnd_Pieces::s_Colors[j % 2 == 0 ? 6 : 0]) << j;
    }
    EXPECT_EQ(canvas.At(g.x0 + 40 * 8 + 4, g.y0 + 4), kBack);  // fewer pieces than cells
    EXPECT_EQ(canvas.At(g.x0 + 4, g.y0 + 8 + 4), kBack);
    // A completed download is green everywhere.
    dl->m_bCompleted = TRUE;
    Canvas done(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, done, m_rcClient);
    for (int j = 0; j < 40; ++j)
        EXPECT_EQ(done.At(g.x0 + j * 8 + 4, g.y0 + 4), RGB(0, 255, 0)) << j;
    // Taps on the top cells close the view; below them nothing happens.
    EXPECT_EQ(pane.OnLButtonDown(0, 100, 44 + 30), 1);
    EXPECT_EQ(pane.OnLButtonDown(0, 100, 44 * 2 + 30), 0);
}

// ---- Logs ----

TEST_F(DetailPanes, LogsAutoscrollAndClear)
{
    DWORD oldAuto = g_Options.bAutoScroll;
    DWORD oldStamp = g_Options.bShowTimeStamp;
    g_Options.bAutoScroll = 1;
    g_Options.bShowTimeStamp = 1;
    qvDownload* dl = m_pDownload.m_pObject;
    CDownloadsWnd_Logs pane;
    pane.m_nFocus = -13;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    for (int i = 0; i < 30; ++i) {
        DownloadEvent e;
        e.m_strText.Format(L"event %d", i);
        dl->m_Events.Add(e);
    }
    PaintPane(pane, canvas, m_rcClient);
    const int page = static_cast<int>(Scroll().nPage);
    EXPECT_EQ(Scroll().nMax, 29);
    EXPECT_EQ(ScrollPos(), 30 - page);  // new events beyond the page: the last page
    // The header focused: each paint returns to the first page.
    pane.m_nFocus = -1;
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_EQ(ScrollPos(), 0);
    dl->m_Events.Clear();
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_LE(Scroll().nMax, 0);  // the platform keeps an empty range at 0
    EXPECT_EQ(ScrollPos(), 0);
    g_Options.bAutoScroll = oldAuto;
    g_Options.bShowTimeStamp = oldStamp;
}

TEST_F(DetailPanes, LogLineStampAndSecondLine)
{
    DWORD oldStamp = g_Options.bShowTimeStamp;
    CDownloadsWnd_Logs pane;
    Canvas canvas(m_rcClient.Width(), 100, kBack);
    CDC* dc = CDC::FromHandle(canvas.dc());
    DownloadEvent e;
    e.m_strText = L"x";
    CRect row(0, 0, 300, 44);
    g_Options.bShowTimeStamp = 1;
    pane.DrawLogLine(dc, row, e, FALSE);
    int withStamp = detailtest::CountOther(canvas, RECT{0, 0, 300, 15}, kBack);
    Canvas plain(m_rcClient.Width(), 100, kBack);
    g_Options.bShowTimeStamp = 0;
    pane.DrawLogLine(CDC::FromHandle(plain.dc()), row, e, FALSE);
    EXPECT_GT(withStamp, 0);
    EXPECT_EQ(detailtest::CountOther(plain, RECT{0, 0, 300, 15}, kBack), 0);  // one line, centred
    // A long text uses both lines.
    e.m_strText = L"A long log line that cannot fit in one row of three hundred pixels at all, surely";
    Canvas two(m_rcClient.Width(), 100, kBack);
    pane.DrawLogLine(CDC::FromHandle(two.dc()), row, e, FALSE);
    EXPECT_GT(detailtest::CountOther(two, RECT{0, 0, 300, 12}, kBack), 0);
    EXPECT_GT(detailtest::CountOther(two, RECT{0, 30, 300, 44}, kBack), 0);
    g_Options.bShowTimeStamp = oldStamp;
}

// ---- Peers, Speed, Trackers ----

TEST_F(DetailPanes, PeersRefreshAtMostEveryFiveSeconds)
{
    DWORD now = 500000;
    pl::SetTickSourceForTests([&now] { return now; });
    {
        CDownloadsWnd_Peers pane;
        pane.m_Peers.resize(3);
        pane.m_pPeersOf = m_pDownload;  // the cached peers are this download's
        Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
        now += 4999;
        PaintPane(pane, canvas, m_rcClient);
        EXPECT_EQ(pane.m_nRows, 3);  // the cached list is drawn
        EXPECT_GT(detailtest::CountOther(canvas, RECT{0, 44, 200, 88}, kBack), 0);
        now += 1;
        PaintPane(pane, canvas, m_rcClient);
        EXPECT_EQ(pane.m_nRows, 0);  // no engine handle: an empty list
        EXPECT_EQ(pane.m_dwLastRefresh, now);
        EXPECT_EQ(pane.OnTapAndHold(50, 100), 0);
    }
    pl::SetTickSourceForTests({});
}

// Another download shown empties the list and asks again at once, whatever
// the interval; the same download keeps its cached list between refreshes.
TEST_F(DetailPanes, PeersBelongToTheDownloadShown)
{
    DWORD now = 700000;
    pl::SetTickSourceForTests([&now] { return now; });
    {
        vqvObjectSPtr<qvDownload> other(MakeDownload(L"Other torrent", 1, 4));
        CDownloadsWnd_Peers pane;
        pane.m_Peers.resize(2);
        pane.m_pPeersOf = m_pDownload;
        pane.m_dwLastRefresh = now;
        Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
        PaintPane(pane, canvas, m_rcClient);
        EXPECT_EQ(pane.m_nRows, 2);
        now += 1000;
        CDownloadsWnd_Base::SetDownloadForTests(other.m_pObject, TRUE);
        Canvas fresh(m_rcClient.Width(), m_rcClient.Height(), kBack);
        PaintPane(pane, fresh, m_rcClient);
        EXPECT_EQ(pane.m_nRows, 0) << "the other download's peers are shown";
        EXPECT_EQ(pane.m_pPeersOf.m_pObject, other.m_pObject);
        EXPECT_EQ(pane.m_dwLastRefresh, now);
        EXPECT_EQ(detailtest::CountOther(fresh, RECT{0, 44, 480, 88}, kBack), 0);
        // No download at all: nothing from before either.
        pane.m_Peers.resize(1);
        CDownloadsWnd_Base::SetDownloadForTests(nullptr, TRUE);
        PaintPane(pane, canvas, m_rcClient);
        EXPECT_EQ(pane.m_nRows, 0);
        CDownloadsWnd_Base::SetDownloadForTests(m_pDownload.m_pObject, TRUE);
    }
    pl::SetTickSourceForTests({});
}

// A sort command re-sorts the peers on screen at once. The peer's own rate is
// shown only when the engine gives one, and the Peer Speed sort puts the
// peers without it after those with it, in either direction.
TEST_F(DetailPanes, PeersSortAtOnceAndPeerSpeedOnlyWhenGiven)
{
    const DWORD oldSort = g_Options.dwPeerSort;
    CDownloadsWnd_Peers pane;
    pane.m_pPeersOf = m_pDownload;
    pane.m_dwLastRefresh = GetTickCount();
    struct P {
        int down, remote;
    };
    const P peers[] = {{100, 0}, {300, 2048}, {200, 0}, {50, 4096}};
    for (const P& p : peers) {
        lt::peer_info info{};
        info.down_speed = p.down;
        info.remote_dl_rate = p.remote;
        info.progress = 0.5f;
        pane.m_Peers.push_back(info);
    }
    auto order = [&pane] {
        std::string s;
        for (const lt::peer_info& p : pane.m_Peers)
            s += std::to_string(p.down_speed) + " ";
        return s;
    };
    pane.OnSortCommand(32847 + 2);  // D.Speed, largest first
    EXPECT_EQ(order(), "300 200 100 50 ");
    pane.OnSortCommand(32847 + 7);  // Peer Speed, smallest first: 2048, 4096, then the unknown ones
    EXPECT_EQ(order(), "300 50 200 100 ");
    pane.OnSortCommand(32847 + 7);  // largest first: 4096, 2048, the unknown ones keep their order
    EXPECT_EQ(order(), "50 300 200 100 ");
    const struct {
        int remote;
        bool shown;
    } texts[] = {{0, false}, {-1, false}, {1, true}, {2048, true}};
    for (const auto& t : texts) {
        lt::peer_info info{};
        info.progress = 1.0f;
        info.remote_dl_rate = t.remote;
        CString text = CDownloadsWnd_Peers::GetPeerInfoText(info);
        EXPECT_NE(text.Find(L"P:100%"), -1) << (LPCWSTR)text;
        EXPECT_EQ(text.Find(L"/s") != -1, t.shown) << t.remote << ": " << WideToUtf8(text);
        if (t.shown) {
            EXPECT_NE(text.Find(FormatByteSize(t.remote)), -1) << WideToUtf8(text);
        }
    }
    g_Options.dwPeerSort = oldSort;
}

// The mark count is the shown download's: the menu offers priorities exactly
// when a file of the download on screen is marked.
TEST_F(DetailPanes, FilesMarksAreCountedForTheDownloadShown)
{
    vqvObjectSPtr<qvDownload> other(MakeDownload(L"Other torrent", 2, 4));
    CDownloadsWnd_Files pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    pane.OnLButtonDown(0, 50, 44 + 22);  // marks file 0 of the first download
    ASSERT_EQ(pane.m_nChecked, 1);
    auto offersPriorities = [&pane] {
        CMenu menu;
        menu.CreatePopupMenu();
        pane.OnInitMenuPopup(&menu, 402, FALSE);
        for (int i = 0; i < ::GetMenuItemCount(menu.m_hMenu); ++i)
            if (MenuId(menu.m_hMenu, i) == 32837u)
                return true;
        return false;
    };
    EXPECT_TRUE(offersPriorities());
    // The menu opened before any paint of the other download counts its marks too.
    CDownloadsWnd_Base::SetDownloadForTests(other.m_pObject, TRUE);
    EXPECT_FALSE(offersPriorities());
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_EQ(pane.m_nChecked, 0);
    EXPECT_EQ(pane.m_nRows, 2);
    pane.OnLButtonDown(0, 50, 44 + 44 + 22);
    pane.OnLButtonDown(0, 50, 44 * 5);  // below the files: marks cleared
    EXPECT_EQ(pane.m_nChecked, 0);
    CDownloadsWnd_Base::SetDownloadForTests(m_pDownload.m_pObject, TRUE);
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_EQ(pane.m_nChecked, 1);
    EXPECT_TRUE(offersPriorities());
    EXPECT_TRUE(m_pDownload.m_pObject->m_Files[0].m_bChecked);
}

// A shortened file name keeps its "..." inside the pane: nothing of the name
// line is drawn in the pane's last X(6) columns.
TEST_F(DetailPanes, FilesLongNameStaysInsideThePane)
{
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_Files[0].m_strPath = L"folder\a file name far too long to fit in one row of the pane at all, really.bin";
    CDownloadsWnd_Files pane;
    for (int width : {240, 480}) {
        Canvas canvas(width, m_rcClient.Height(), kBack);
        PaintPane(pane, canvas, CRect(0, 0, width, m_rcClient.Height()));
        const int nameTop = 44, nameBottom = 44 + 22;
        EXPECT_GT(detailtest::CountOther(canvas, RECT{width / 2, nameTop, width - ScaleX(6), nameBottom}, kBack), 0)
            << width;
        EXPECT_EQ(detailtest::CountOther(canvas, RECT{width - ScaleX(6), nameTop + 2, width, nameBottom - 2}, kBack), 0)
            << width;
    }
}

// A peer with a long address, client name and multi-megabyte rates, and a
// 40-character hash: nothing is drawn in the pane's last X(3) columns at the
// small widths, the hash stays whole over two lines where one is too short,
// and a wide pane still shows the whole second line.
TEST_F(DetailPanes, PeerLinesAndTheHashStayInsideNarrowPanes)
{
    CDownloadsWnd_Peers pane;
    pane.m_pPeersOf = m_pDownload;
    pane.m_dwLastRefresh = GetTickCount();
    lt::peer_info info{};
    info.ip = lt::tcp::endpoint(lt::make_address("2001:db8:85a3:1234:5678:8a2e:370:7334"), 6881);
    info.client = "Some Client With A Long Name 2.0.8.0";
    info.down_speed = 12 * 1024 * 1024 + 345678;
    info.up_speed = 3 * 1024 * 1024 + 4567;
    info.total_download = 1234LL * 1024 * 1024 + 5;
    info.total_upload = 987LL * 1024 * 1024 + 3;
    info.progress = 0.5f;
    info.remote_dl_rate = 5 * 1024 * 1024;
    info.source = lt::peer_source_flags_t(0x1);
    info.flags = lt::peer_flags_t(0x10);
    pane.m_Peers.push_back(info);
    for (int width : {229, 240, 309, 320, 480}) {
        Canvas canvas(width, m_rcClient.Height(), kBack);
        PaintPane(pane, canvas, CRect(0, 0, width, m_rcClient.Height()));
        const RECT rightEdge{width - ScaleX(3), 44 + 2, width, 88 - 2};
        EXPECT_EQ(detailtest::CountOther(canvas, rightEdge, kBack), 0) << width;
        EXPECT_GT(detailtest::CountOther(canvas, RECT{0, 44 + 2, width / 2, 88 - 2}, kBack), 0) << width;
    }

    // The second line's layout, room by room: never wider than the room, the
    // whole line when it fits, the rates before the client name's letters.
    Canvas canvas(480, 100, kBack);
    CDC* dc = CDC::FromHandle(canvas.dc());
    const CString client = L"Some Client With A Long Name 2.0.8.0";
    const INT64 down = info.down_speed, up = info.up_speed;
    const CString downRate = FormatByteSize(down) + L"/s";
    for (int room : {120, 160, 232, 312, 472, 2000}) {
        SCOPED_TRACE(room);
        CDownloadsWnd_Peers::PeerRateLine line =
            CDownloadsWnd_Peers::LayOutRateLine(dc, client, down, info.total_download, up, info.total_upload, room);
        dc->SelectObject(&g_Interface.m_fontSmallBold);
        int width = line.clientColumn + line.downColumn + dc->GetTextExtent(CString(L"U ")).cx;
        dc->SelectObject(&g_Interface.m_fontSmall);
        width += dc->GetTextExtent(line.up).cx;
        EXPECT_LE(width, room);
        EXPECT_EQ(line.down.Find(downRate), 0) << WideToUtf8(line.down);
        if (room == 2000) {
            EXPECT_EQ(line.client, client);
            EXPECT_NE(line.up.Find(L"("), -1) << WideToUtf8(line.up);
        } else if (line.client != client) {
            EXPECT_EQ(line.client.Right(3), CString(L"...")) << WideToUtf8(line.client);
        }
    }

    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_strInfoHash = L"0123456789abcdef0123456789abcdef01234567";
    // The view's client width at 240x320 upright is 229 (beside its scroll bar).
    CDownloadsWnd_General general;
    for (int width : {200, 229, 309, 480}) {
        Canvas shot(width, m_rcClient.Height(), kBack);
        const CRect rc(0, 0, width, m_rcClient.Height());
        PaintPane(general, shot, rc);
        CDC* sdc = CDC::FromHandle(shot.dc());
        CString l1, l2;
        general.GetRowTexts(sdc, 3, CRect(0, 132, width, 176), l1, l2);
        if (general.m_bHashInTwo) {
            EXPECT_EQ(l1 + l2, dl->m_strInfoHash) << width;
        } else {
            EXPECT_EQ(l2, dl->m_strInfoHash) << width;
        }
        EXPECT_EQ(detailtest::CountOther(shot, RECT{0, 132 + 2, ScaleX(3), 176 - 2}, kBack), 0) << width;
        for (int row = 1; row < 7; ++row)
            EXPECT_EQ(detailtest::CountOther(shot, RECT{width - ScaleX(3), 44 * row + 2, width, 44 * row + 42}, kBack),
                      0)
                << width << " row " << row;
    }
}

TEST_F(DetailPanes, SpeedGraphStartsAfreshAtEachLayout)
{
    CDownloadsWnd_Speed pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);  // no graph before the first layout
    EXPECT_EQ(pane.m_pGraph, nullptr);
    pane.OnSize(0, m_rcClient.Width(), m_rcClient.Height());
    ASSERT_NE(pane.m_pGraph, nullptr);
    EXPECT_EQ(pane.m_pGraph->m_Series.size(), 2u);
    PaintPane(pane, canvas, m_rcClient);
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_EQ(pane.m_pGraph->m_nSampleCount, 2u);
    CRect graph = CDownloadsWnd_Speed::GetGraphRect(m_rcClient, 44);
    EXPECT_EQ(canvas.At(graph.left + 5, graph.top + 5), pane.m_pGraph->m_clrBack);
    int hit = 0;
    EXPECT_FALSE(pane.HitTestRow(50, 100, &hit));
    pane.OnSize(0, m_rcClient.Width(), m_rcClient.Height());
    EXPECT_EQ(pane.m_pGraph->m_nSampleCount, 0u);
}

TEST_F(DetailPanes, TrackersRowWithoutEngine)
{
    qvDownload* dl = m_pDownload.m_pObject;
    dl->m_strCurrentTracker = L"http://127.0.0.1:6969/announce";
    CDownloadsWnd_Trackers pane;
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pane, canvas, m_rcClient);
    EXPECT_GT(detailtest::CountOther(canvas, RECT{0, 44, m_rcClient.right, 88}, kBack), 0);
    EXPECT_EQ(pane.OnLButtonDown(0, 100, 44 + 20), 0);  // the tracker row does nothing
    EXPECT_EQ(pane.OnLButtonDown(0, 100, 20), 1);       // the top band closes the view
    CMenu menu;
    menu.CreatePopupMenu();
    pane.OnInitMenuPopup(&menu, 402, FALSE);
    EXPECT_EQ(MenuId(menu.m_hMenu, 0), 32821u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 1), 32864u);
    EXPECT_EQ(MenuId(menu.m_hMenu, 2), 32898u);
    EXPECT_EQ(MenuTexts(menu.m_hMenu)[2], CString(L"Tracker Login"));
}

// ---- robustness ----

TEST_F(DetailPanes, EveryPanePaintsWithoutADownloadAndWithSmallTorrents)
{
    CDownloadsWnd_General general;
    CDownloadsWnd_Transfers transfers;
    CDownloadsWnd_Files files;
    CDownloadsWnd_Peers peers;
    CDownloadsWnd_Pieces pieces;
    CDownloadsWnd_Speed speed;
    CDownloadsWnd_Logs logs;
    CDownloadsWnd_Trackers trackers;
    CDownloadsWnd_Base* panes[] = {&general, &transfers, &files, &peers, &pieces, &speed, &logs, &trackers};
    vqvObjectSPtr<qvDownload> tiny(MakeDownload(L"one piece", 2, 1));
    tiny.m_pObject->m_Files[0].m_nSize = 0;
    tiny.m_pObject->m_Files[1].m_nSize = 0;
    vqvObjectSPtr<qvDownload> empty(MakeDownload(L"", 0, 0));
    qvDownload* cases[] = {nullptr, tiny.m_pObject, empty.m_pObject};
    for (qvDownload* dl : cases) {
        CDownloadsWnd_Base::SetDownloadForTests(dl, TRUE);
        for (CDownloadsWnd_Base* pane : panes) {
            Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
            pane->OnSize(0, m_rcClient.Width(), m_rcClient.Height());
            PaintPane(*pane, canvas, m_rcClient);
            pane->OnKeyDown(VK_DOWN, 1, 0);
            pane->OnKeyDown(VK_RETURN, 1, 0);
            pane->OnLButtonDown(0, 100, 200);
            CMenu menu;
            menu.CreatePopupMenu();
            pane->OnInitMenuPopup(&menu, 402, FALSE);
            EXPECT_GT(::GetMenuItemCount(menu.m_hMenu), 5);
        }
        files.OnCommand(32840);
        // Without a view the context menu is built but not tracked.
        CDownloadsWnd_Base::SetViewForTests(nullptr);
        files.OnTapAndHold(50, 60);
        CDownloadsWnd_Base::SetViewForTests(&m_view);
    }
    // A download removed while shown stays valid for the pane until its next paint.
    vqvObjectSPtr<qvDownload> gone(MakeDownload(L"removed", 1, 4));
    CDownloadsWnd_Base::SetDownloadForTests(gone.m_pObject, TRUE);
    Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), kBack);
    PaintPane(pieces, canvas, m_rcClient);
    CDownloadsWnd_Base::SetDownloadForTests(nullptr, TRUE);
    gone = vqvObjectSPtr<qvDownload>();
    EXPECT_EQ(pieces.m_pDownload.m_pObject->m_strName, CString(L"removed"));
    PaintPane(pieces, canvas, m_rcClient);
    EXPECT_EQ(pieces.m_pDownload.m_pObject, nullptr);
}

// ---- the navigation of the tab bars ----

// The list's footer and a pane's tab bar act alike on every focus code: the
// screen switch reaches the container through the host, the detail view and
// its tab change in the list, the code becomes the focus to take.
TEST_F(DetailPanes, TheListAndThePanesNavigateAlike)
{
    struct Host final : qvxScreenHost {
        CWnd* GetMainView() override { return nullptr; }
        void RelayoutMainView() override {}
        void SetCurrentScreen(int nScreen) override { screen = nScreen; }
        void FollowTorrentsView() override { ++follows; }
        int screen = -1;
        int follows = 0;
    } host;
    SetScreenHost(&host);
    const struct {
        const char* what;
        int focus;
        int tab;     // the detail tab before
        int screen;  // the screen switched to (-1: none)
        int detail;  // the detail view after
        int tabAfter;
    } cases[] = {
        {"Home", FOCUS_HOME_ICON, 2, SCREEN_HOME, 1, 2},
        {"Torrents closes the details", FOCUS_TORRENTS_ICON, 2, SCREEN_TORRENTS, 0, 2},
        {"previous tab", FOCUS_PREV_TAB, 2, -1, 1, 1},
        {"previous tab wraps", FOCUS_PREV_TAB, 0, -1, 1, 7},
        {"title opens the details", FOCUS_DETAIL_TITLE, 2, -1, 1, 2},
        {"next tab", FOCUS_NEXT_TAB, 2, -1, 1, 3},
        {"next tab wraps", FOCUS_NEXT_TAB, 7, -1, 1, 0},
        {"Logs", FOCUS_LOGS_ICON, 2, SCREEN_LOGS, 1, 2},
        {"Options", FOCUS_OPTIONS_ICON, 2, SCREEN_OPTIONS, 1, 2},
        {"a row does nothing", 0, 2, -1, 1, 2},
    };
    for (const auto& c : cases) {
        for (const bool fromList : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fromList ? " from the list" : " from a pane"));
            g_DownloadsWnd.m_bDetail = c.focus == FOCUS_DETAIL_TITLE ? 0 : 1;
            g_DownloadsWnd.m_nDetailTab = c.tab;
            g_Options.m_nPendingFocus = 0;
            host.screen = -1;
            host.follows = 0;
            CDownloadsWnd_General pane;
            if (fromList) {
                g_DownloadsWnd.m_nFocus = c.focus;
                g_DownloadsWnd.DoNavAction();
            } else {
                pane.m_nFocus = c.focus;
                pane.DoNavAction();
            }
            EXPECT_EQ(host.screen, c.screen);
            EXPECT_EQ(g_DownloadsWnd.m_bDetail, c.detail);
            EXPECT_EQ(g_DownloadsWnd.m_nDetailTab, c.tabAfter);
            EXPECT_EQ(g_Options.m_nPendingFocus, c.focus);
            // Every change of what the Torrents screen shows is followed.
            const bool changed = c.detail != 1 || c.tabAfter != c.tab || c.focus == FOCUS_DETAIL_TITLE;
            EXPECT_EQ(host.follows > 0, changed);
        }
    }
    SetScreenHost(nullptr);
    g_DownloadsWnd.m_bDetail = 0;
    g_DownloadsWnd.m_nDetailTab = 0;
    g_DownloadsWnd.m_nFocus = -1;
}
