// How the torrent list answers the pen, the keys and the menus while no detail
// view is open: taps on tabs, sort button, rows and footer, selection by tap,
// drag and keys, the keyboard focus, the sort, context and soft-key menus.
#include "torrents/CDownloadsWnd.h"

#include <algorithm>

#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvScreenMetrics.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd_View.h"
#include "torrents/qvxScreenHost.h"

namespace {

// Short form for the scaled heights of the 24-unit header and footer bands.
inline int Y(int n)
{
    return ScaleY(n);
}

bool KeyHeld(int vk)
{
    // The high bit of GetKeyState means the key was down when the current message was sent.
    return (GetKeyState(vk) & 0x8000) != 0;
}

void AppendText(CMenu* pMenu, UINT nID, UINT nTextId)
{
    pMenu->AppendMenu(MF_STRING, nID, qvBase64Coder::LoadEncodedString(nTextId));
}

// A submenu of consecutive commands whose texts are consecutive too.
void AppendRange(CMenu* pMenu, UINT nTextId, UINT nFirstId, UINT nFirstText, int nCount, int nChecked = -1)
{
    CMenu sub;
    sub.CreatePopupMenu();
    for (int i = 0; i < nCount; ++i)
        AppendText(&sub, nFirstId + static_cast<UINT>(i), nFirstText + static_cast<UINT>(i));
    // An out-of-range nChecked, such as the default -1, leaves no radio mark.
    if (nChecked >= 0 && nChecked < nCount)
        sub.CheckMenuRadioItem(nFirstId, nFirstId + static_cast<UINT>(nCount) - 1,
                               nFirstId + static_cast<UINT>(nChecked), MF_BYCOMMAND);
    // Detach hands the submenu's handle to the parent menu, so sub's destructor does not destroy
    // it.
    pMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()),
                      qvBase64Coder::LoadEncodedString(nTextId));
}

}  // namespace

int CDownloadsWnd::OnLButtonDown(UINT nFlags, int x, int y)
{
    CPoint pt(x, y);
    if (!m_rcClient.PtInRect(pt))
        return 0;
    // The bottom band holds the screen icons. The nav buttons are tried only when exactly one
    // torrent is selected, the same case in which the footer keys reach them.
    if (y > m_rcClient.bottom - Y(24)) {
        int hit = HitTestScreenIcons(x, y);
        if (!hit && m_nSelected == 1)
            hit = HitTestNavButtons(x, y);
        if (!hit)
            return 0;
        listview::Invalidate();
        listview::Relayout();
        return 1;
    }
    if (y < m_rcClient.top + Y(24)) {
        if (HitTestFilterTabs(x, y))
            return 1;
        if (m_rcSortButton.PtInRect(pt)) {
            ShowSortMenu();
            return 1;
        }
        return 0;
    }
    // A tap on a row selects it and sets it as the drag anchor. A tap on empty list space clears
    // the selection.
    int row = -1;
    m_nDragRow = -1;
    if (HitTestRow(x, y, &row)) {
        SelectRow(row);
        m_nDragRow = row;
    } else {
        SelectAll(FALSE);
        listview::Invalidate();
    }
    // A drag begins only while the button is down and something is selected.
    if ((nFlags & MK_LBUTTON) && m_nSelected > 0)
        m_bDragging = 1;
    return 1;
}

int CDownloadsWnd::OnLButtonUp(UINT /*nFlags*/, int /*x*/, int /*y*/)
{
    m_nDragRow = -1;
    // The focus is scrolled into view only after a drag, not after a plain tap.
    if (m_bDragging) {
        EnsureFocusVisible();
        m_bDragging = 0;
    }
    return 1;
}

int CDownloadsWnd::OnMouseMove(UINT /*nFlags*/, int x, int y)
{
    int row = -1;
    if (HitTestRow(x, y, &row)) {
        // Every row from the anchor to the row under the pen is selected, and the anchor then
        // moves there. For example, anchor 3 with the pen on 6 selects 3..6 and sets the anchor to
        // 6. With no anchor (-1), only the row under the pen is selected. Moves never deselect.
        const int from = m_nDragRow >= 0 ? std::min(m_nDragRow, row) : row;
        const int to = m_nDragRow >= 0 ? std::max(m_nDragRow, row) : row;
        for (int i = from; i <= to; ++i)
            SetItemSelected(i, TRUE);
        m_nDragRow = row;
        m_bDragging = 1;
    }
    // Within half a row of the top margin or the bottom band, the list is scrolled a line. The
    // scroll is posted, so it runs after this message.
    const int h = m_nRowHeight / 2;
    if (y < m_nTopMargin + h)
        listview::PostVScroll(SB_LINEUP);
    else if (y >= m_rcClient.bottom - h - m_nBottomMargin)
        listview::PostVScroll(SB_LINEDOWN);
    else if (m_bDragging)
        listview::Invalidate();
    return 1;
}

int CDownloadsWnd::OnTapAndHold(int x, int y)
{
    m_nDragRow = -1;  // the gesture took the stroke: no pen up follows
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // On an empty list there is no menu, and 0 leaves the hold unhandled.
        if (m_Items.empty())
            return 0;
    }
    int row = -1;
    // With no torrent or one torrent selected, the held row becomes the sole selection. With one
    // selected, focus first moves to the first filter tab (-6). With two or more selected, the
    // menu acts on the selection as it is.
    if (HitTestRow(x, y, &row) && m_nSelected < 2) {
        if (m_nSelected == 1) {
            SelectAll(FALSE);
            m_nFocus = -6;
        }
        SelectRow(row);
        // The menu loop repaints: the row the menu acts on shows selected.
        listview::Invalidate();
    }
    CMenu menu;
    menu.CreatePopupMenu();
    AppendSelectionItems(&menu, FALSE);
    AppendText(&menu, 32809, 2005);
    listview::TrackMenu(&menu, listview::ToScreen(CPoint(x, y)));
    menu.DestroyMenu();
    return 1;
}

void CDownloadsWnd::AppendSelectionItems(CMenu* pMenu, BOOL bAllTabs)
{
    // Nothing is added while nothing is selected.
    if (m_nSelected < 1)
        return;
    AppendText(pMenu, 32805, 2011);
    AppendText(pMenu, 32806, 2012);
    if (IsAnySelectedStoppedOrPaused())
        AppendText(pMenu, 32807, 2022);
    AppendText(pMenu, 32808, 2013);
    pMenu->AppendMenu(MF_SEPARATOR);
    if (m_nSelected == 1) {
        // Submenus for a single selection only. The soft-key menu (bAllTabs) gets eight items in
        // the first range, and the context menu gets seven.
        AppendRange(pMenu, 2017, 32813, 3023, bAllTabs ? 8 : 7);
        if (IsAnySelectedQueued())
            AppendRange(pMenu, 3074, 32885, 3075, 4);
        pMenu->AppendMenu(MF_SEPARATOR);
    }
    AppendText(pMenu, 32810, 2004);
    AppendText(pMenu, 32811, 2006);
}

void CDownloadsWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL /*bSysMenu*/)
{
    if (!pPopupMenu || nIndex != ID_SOFTKEY_MENU)
        return;
    // The popup is rebuilt each time it opens, so items do not pile up. A count of -1 (failure) or
    // a failed DeleteMenu ends the loop instead of spinning.
    while (pPopupMenu->GetMenuItemCount() > 0 && pPopupMenu->GetMenuItemCount() != static_cast<UINT>(-1)) {
        if (!pPopupMenu->DeleteMenu(0, MF_BYPOSITION))
            break;
    }
    AppendSelectionItems(pPopupMenu, TRUE);
    bool bRows;
    {
        // The lock is held only to read whether the list has rows.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        bRows = !m_Items.empty();
    }
    if (bRows) {
        AppendText(pPopupMenu, 32809, 2005);
        pPopupMenu->AppendMenu(MF_SEPARATOR);
    }
    AppendRange(pPopupMenu, 2018, 32788, 3001, 4);
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    // The filter and sort submenus carry a radio mark on the current m_nFilter and m_nSortColumn.
    AppendRange(pPopupMenu, 3041, 32841, 3018, 5, m_nFilter);
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    AppendRange(pPopupMenu, 3017, 32793, 3005, 12, m_nSortColumn);
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    {
        CMenu tools;
        tools.CreatePopupMenu();
        AppendText(&tools, ID_HELP_PAGE, 3071);
        AppendText(&tools, 57664, 2021);
        pPopupMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(tools.Detach()),
                               qvBase64Coder::LoadEncodedString(2019));
    }
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    AppendText(pPopupMenu, 32861, 2020);
}

BOOL CDownloadsWnd::HitTestRow(int x, int y, int* pnRow)
{
    if (m_nRowHeight <= 0)
        return FALSE;
    CPoint pt(x, y);
    // The first visible row starts at m_nTopMargin and shows item GetScrollPos(); each later item
    // sits a row lower. For example, margin 24, height 40 and scroll 5 put y 70 in the second rect
    // (64..104), which is row 6.
    CRect r(m_rcClient.left, m_nTopMargin, m_rcClient.right, m_nTopMargin + m_nRowHeight);
    const int P = listview::GetScrollPos();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int n = static_cast<int>(m_Items.size());
    for (int i = std::max(P, 0); i < n; ++i) {
        // The walk stops once a row starts below the bottom band, so hidden items are never hit.
        if (r.top > m_rcClient.bottom - m_nBottomMargin)
            break;
        if (r.PtInRect(pt)) {
            if (pnRow)
                *pnRow = i;
            return TRUE;
        }
        r.OffsetRect(0, m_nRowHeight);
    }
    return FALSE;
}

int CDownloadsWnd::HitTestFilterTabs(int x, int y)
{
    for (int i = 0; i < 5; ++i) {
        if (m_rcFilterTab[i].PtInRect(CPoint(x, y))) {
            // Tab i takes focus i - 6 (-6..-2) and filter i, and the list is rebuilt for it.
            m_nFocus = i - 6;
            m_nFilter = i;
            Rebuild();
            return 1;
        }
    }
    return 0;
}

int CDownloadsWnd::HitTestScreenIcons(int x, int y)
{
    for (int i = 0; i < 4; ++i) {
        if (m_rcScreenIcon[i].PtInRect(CPoint(x, y))) {
            m_nFocus = ScreenIconFocus(i);
            // The focus is also stored in g_Options.m_nPendingFocus before switching screens.
            g_Options.m_nPendingFocus = m_nFocus;
            Navigate(m_nFocus);
            return 1;
        }
    }
    return 0;
}

int CDownloadsWnd::HitTestNavButtons(int x, int y)
{
    CPoint pt(x, y);
    // Focus values -11, -10 and -9 are the previous-tab, title and next-tab buttons, inside the
    // footer range -13..-7.
    if (m_rcPrevTab.PtInRect(pt))
        m_nFocus = -11;
    else if (m_rcNextTab.PtInRect(pt))
        m_nFocus = -9;
    else if (m_rcTitle.PtInRect(pt))
        m_nFocus = -10;
    else
        return 0;
    DoNavAction();
    return 1;
}

void CDownloadsWnd::DoNavAction()
{
    Navigate(m_nFocus);
    g_Options.m_nPendingFocus = m_nFocus;
    listview::Invalidate();
    listview::Relayout();
}

void CDownloadsWnd::Navigate(int nFocus)
{
    switch (nFocus) {
    case FOCUS_HOME_ICON: listview::SetCurrentScreen(SCREEN_HOME); break;
    case FOCUS_TORRENTS_ICON:
        SetDetail(0);
        listview::SetCurrentScreen(SCREEN_TORRENTS);
        break;
    // Detail tabs wrap over 0..7: previous from 0 gives 7, and next from 7 gives 0.
    case FOCUS_PREV_TAB: SetDetailTab(m_nDetailTab <= 0 ? 7 : m_nDetailTab - 1); break;
    case FOCUS_DETAIL_TITLE: SetDetail(1); break;
    case FOCUS_NEXT_TAB: SetDetailTab(m_nDetailTab >= 7 ? 0 : m_nDetailTab + 1); break;
    case FOCUS_LOGS_ICON: listview::SetCurrentScreen(SCREEN_LOGS); break;
    case FOCUS_OPTIONS_ICON: listview::SetCurrentScreen(SCREEN_OPTIONS); break;
    default: break;
    }
}

int CDownloadsWnd::ScreenIconFocus(int nIcon)
{
    static const int kScreenFocus[4] = {FOCUS_HOME_ICON, FOCUS_TORRENTS_ICON, FOCUS_LOGS_ICON, FOCUS_OPTIONS_ICON};
    // Any index outside 0..3 gives 0.
    return nIcon >= 0 && nIcon < 4 ? kScreenFocus[nIcon] : 0;
}

void CDownloadsWnd::EnsureFocusVisible()
{
    // Only a row focus scrolls. N is the number of rows that fit between the two 24-unit bands, at
    // least 1. For example, height 400 with band 24 and row 40 gives N 8, so focus 10 at scroll 0
    // scrolls to 3 and shows rows 3..10.
    if (m_nFocus >= 0 && m_nRowHeight > 0) {
        CRect rc = listview::ClientRect();
        // An empty view rectangle falls back to m_rcClient.
        if (rc.IsRectEmpty())
            rc = m_rcClient;
        const int P = listview::GetScrollPos();
        const int N = std::max(1, (rc.Height() - 2 * Y(24)) / m_nRowHeight);
        int pos = P;
        if (m_nFocus < P)
            pos = m_nFocus;
        else if (m_nFocus > P + N - 1)
            pos = std::max(0, m_nFocus - N + 1);
        listview::SetScrollPos(pos);
    }
    listview::Invalidate();
}

int CDownloadsWnd::ClampedRowFocus()
{
    // A rebuild that left fewer rows can leave a row focus past the last row;
    // it comes back to the last row (or the first filter tab with no rows).
    int n;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        n = static_cast<int>(m_Items.size());
    }
    // A negative (header or footer) focus is left as it is.
    if (m_nFocus >= n)
        m_nFocus = n > 0 ? n - 1 : -6;
    return m_nFocus;
}

void CDownloadsWnd::SelectRow(int nRow)
{
    ClampedRowFocus();
    // Shift marks the rows from the old focus to nRow, but not the old focus row, which keeps its
    // state, and clears nothing. For example, focus 2 and a tap on 5 select 3, 4 and 5. From a
    // header focus, the range starts at row 0.
    if (KeyHeld(VK_SHIFT)) {
        if (m_nFocus < nRow) {
            for (int i = m_nFocus + 1; i <= nRow; ++i) {
                if (i >= 0)
                    SetItemSelected(i, TRUE);
            }
        } else if (m_nFocus > nRow) {
            for (int i = m_nFocus - 1; i >= nRow && i >= 0; --i)
                SetItemSelected(i, TRUE);
        }
        m_nFocus = nRow;
    } else if (KeyHeld(VK_CONTROL)) {
        m_nFocus = nRow;
        BOOL bSelected = FALSE;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            if (nRow >= 0 && nRow < static_cast<int>(m_Items.size()))
                bSelected = m_Items[static_cast<size_t>(nRow)]->m_bSelected;
        }
        SetItemSelected(nRow, !bSelected);
    } else {
        SelectAll(FALSE);
        m_nFocus = nRow;
        SetItemSelected(nRow, TRUE);
    }
}

int CDownloadsWnd::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/)
{
    // Other keys return 0 and are left to the caller.
    if (nChar != VK_RETURN && nChar != VK_LEFT && nChar != VK_RIGHT && nChar != VK_UP && nChar != VK_DOWN)
        return 0;
    ClampedRowFocus();
    int n;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        n = static_cast<int>(m_Items.size());
    }
    const int f = m_nFocus;
    // Focus zones: -6..-2 are filter tabs (filter f + 6), -1 is the sort button, -13..-7 is the
    // footer, and 0 and up are rows.
    const bool header = f >= -6 && f <= -1;
    const bool footer = f >= -13 && f <= -7;
    const bool row = f >= 0;
    switch (nChar) {
    case VK_RETURN:
        if (header) {
            if (f == -1) {
                ShowSortMenu();
            } else {
                m_nFilter = f + 6;
                Rebuild();
            }
        } else if (footer) {
            DoNavAction();
        } else if (row) {
            BOOL bSelected = FALSE;
            {
                std::lock_guard<std::recursive_mutex> lock(m_Lock);
                if (f < n)
                    bSelected = m_Items[static_cast<size_t>(f)]->m_bSelected;
            }
            SetItemSelected(f, !bSelected);
        }
        break;
    case VK_LEFT:
        if (header)
            m_nFocus = f == -6 ? -1 : f - 1;
        else if (footer)
            m_nFocus = f == -13 ? -7 : (m_nSelected != 1 && f == -8) ? -12 : f - 1;
        else if (row)
            OpenDetail();
        break;
    case VK_RIGHT:
        if (header)
            m_nFocus = f == -1 ? -6 : f + 1;
        else if (footer)
            m_nFocus = f == -7 ? -13 : (m_nSelected != 1 && f == -12) ? -8 : f + 1;
        else if (row)
            OpenDetail();
        break;
    case VK_UP:
        // Up and down cycle through header, rows and footer. Down from the last row goes to -13,
        // up from row 0 goes to -6, and with no rows the header and footer lead to each other.
        if (header)
            m_nFocus = -13;
        else if (footer)
            m_nFocus = n > 0 ? n - 1 : -6;
        else if (row)
            m_nFocus = f == 0 ? -6 : f - 1;
        break;
    case VK_DOWN:
        if (header)
            m_nFocus = n > 0 ? 0 : -13;
        else if (footer)
            m_nFocus = -6;
        else if (row)
            m_nFocus = f >= n - 1 ? -13 : f + 1;
        break;
    }
    EnsureFocusVisible();
    return 1;
}

void CDownloadsWnd::ShowSortMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    for (int i = 0; i < 12; ++i)
        AppendText(&menu, 32793 + static_cast<UINT>(i), 3005 + static_cast<UINT>(i));
    // The radio mark is set from the true column before m_nSortColumn is changed.
    if (m_nSortColumn >= 0 && m_nSortColumn < 12)
        menu.CheckMenuRadioItem(32793, 32804, 32793 + static_cast<UINT>(m_nSortColumn), MF_BYCOMMAND);
    const int nSaved = m_nSortColumn;
    // While the menu is open, the sort column holds 12, one past the last column, and focus sits
    // on the sort button. Both are painted before TrackMenu blocks, and the column is restored
    // when it returns.
    m_nSortColumn = 12;
    m_nFocus = -1;
    listview::Invalidate();
    listview::TrackMenu(&menu, listview::ToScreen(CPoint(m_rcSortButton.left, m_rcSortButton.bottom)));
    m_nSortColumn = nSaved;
    menu.DestroyMenu();
}

void CDownloadsWnd::OpenDetail()
{
    SetDetail(1);
    listview::Invalidate();
}

void CDownloadsWnd::SetDetail(int bDetail)
{
    m_bDetail = bDetail;
    // FollowDetailSwitch lets the view take up the changed m_bDetail; SetDetailTab does the same
    // for m_nDetailTab.
    listview::FollowDetailSwitch();
}

void CDownloadsWnd::SetDetailTab(int nTab)
{
    m_nDetailTab = nTab;
    listview::FollowDetailSwitch();
}
