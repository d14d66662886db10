/*
 * Draws the shown download's current tracker and next-announce text as one two-line row under a
 * header, and handles the pane's taps, keys and menus. Focus codes -13 to -7 form a bar that the
 * arrow keys cycle through, -2 is the header and -1 the tracker row. The tap-and-hold menu and the
 * popup built for index 402 offer the same three entries, in a different order.
 */
#include "torrents/CDownloadsWnd_Trackers.h"

#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd.h"

CDownloadsWnd_Trackers::CDownloadsWnd_Trackers() = default;
CDownloadsWnd_Trackers::~CDownloadsWnd_Trackers() = default;

void CDownloadsWnd_Trackers::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, m_nFocus == -2);
    CRect row(rect.left, header.bottom, rect.right, header.bottom + m_nRowHeight);
    DrawTrackers(pDC, row, m_nFocus == -1);
}

CString CDownloadsWnd_Trackers::CutTrackerText(CDC* pDC, const CString& text, int nSpace)
{
    CString shown = text;
    // A 20-character line that is too wide becomes 14 characters plus "..." (17), then 11 plus
    // "..." (14), and so on; once six or fewer remain, keep is 0 and the loop ends at "...".
    while (shown != L"..." && pDC->GetTextExtent(shown).cx > nSpace) {
        int keep = shown.GetLength() - 6;
        shown = shown.Left(keep > 0 ? keep : 0) + L"...";
    }
    return shown;
}

void CDownloadsWnd_Trackers::DrawTrackers(CDC* pDC, const CRect& rect, BOOL bFocused)
{
    if (bFocused) {
        // Only the border: unlike the other panes' rows this one is not filled.
        HRGN rgn = RoundRectRegion(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1, ScaleX(10), ScaleY(4));
        if (rgn) {
            HBRUSH brush = ::CreateSolidBrush(g_Interface.m_clrFace);
            FillRegionFrame(pDC->GetSafeHdc(), rgn, brush, 1, 1);
            ::DeleteObject(brush);
            ::DeleteObject(rgn);
        }
    }
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontBold);
    // The text is white on a transparent background; the font, colour and mode are restored at the
    // end.
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    qvDownload* dl = m_pDownload.m_pObject;
    // With no download both lines are still drawn: the tracker line is empty and the announce text
    // is formatted with an empty string.
    CString tracker = dl ? dl->GetCurrentTracker() : CString();
    tracker = CutTrackerText(pDC, tracker, rect.Width() - ScaleX(8));
    CRect clip(rect.left + ScaleX(4), rect.top, rect.right - ScaleX(4), rect.bottom);
    const int h = rect.Height();
    int th = pDC->GetTextExtent(L"Cy").cy;
    // The two lines are centred on the quarter and three-quarter heights, using the height of
    // "Cy": with h at 40 they sit at top + 10 and bottom - 10.
    pDC->ExtTextOut(clip.left, rect.top + h / 4 - th / 2, ETO_CLIPPED, &clip, tracker, nullptr);
    CString format, next;
    format.LoadString(IDS_NEXT_ANNOUNCE);
    next.Format(format, dl ? (LPCWSTR)dl->GetNextAnnounceText() : L"");
    pDC->ExtTextOut(clip.left, rect.bottom - h / 4 - th / 2, ETO_CLIPPED, &clip, next, nullptr);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

BOOL CDownloadsWnd_Trackers::OnLButtonDown(UINT nFlags, int x, int y)
{
    // Here the header is only one row high, so a tap inside it closes the detail.
    if (m_rcClient.PtInRect(CPoint(x, y)) && y < m_nRowHeight) {
        ActivateRow(-2);
        return 1;
    }
    if (y < m_nRowHeight)
        return 0;
    return CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y);
}

void CDownloadsWnd_Trackers::ActivateRow(int nRow)
{
    if (nRow == -2)
        CloseDetail();
}

BOOL CDownloadsWnd_Trackers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    const int R = m_nRows;
    const int f = m_nFocus;
    const bool inBar = f >= -13 && f <= -7;
    switch (nChar) {
    case VK_RETURN:
        if (inBar) {
            // Enter on a bar entry hands the focus code to the main window, runs its action and
            // asks for a new layout.
            g_DownloadsWnd.m_nFocus = f;
            DoNavAction();
            RequestRelayout();
            return 1;
        }
        if (f == -2)
            ActivateRow(-2);
        break;
    case VK_LEFT:
        // Left moves toward -13 and wraps to -7; Right moves toward -7 and wraps to -13.
        if (inBar)
            m_nFocus = f == -13 ? -7 : f - 1;
        break;
    case VK_RIGHT:
        if (inBar)
            m_nFocus = f == -7 ? -13 : f + 1;
        break;
    case VK_UP:
        // Up from the bar goes to the last row, R - 2, unless there are no rows. With R at 1 that
        // is -1, the tracker row: its Up leads to -2, and its Down returns to the bar at -13.
        if (inBar) {
            if (R != 0)
                m_nFocus = R - 2;
        } else if (f == -2) {
            m_nFocus = -13;
        } else {
            m_nFocus = f - 1;
        }
        break;
    case VK_DOWN:
        if (inBar)
            m_nFocus = -2;
        else if (f == R - 2)
            m_nFocus = -13;
        else
            m_nFocus = f + 1;
        break;
    default:
        // Other keys are not handled, and nothing is repainted.
        return 0;
    }
    EnsureFocusVisible();
    InvalidateView();
    return 1;
}

BOOL CDownloadsWnd_Trackers::OnTapAndHold(int x, int y)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    AppendPaneItem(&menu, 32821, 2023);
    AppendPaneItem(&menu, 0, 0);
    AppendPaneItem(&menu, 32864, 2031);
    CString login;
    login.LoadString(IDS_TRACKER_LOGIN);
    AppendPaneText(&menu, 32898, login);
    CWnd* pView = GetView();
    // Without a view window the menu is dropped, but the tap still counts as handled.
    if (!pView || !pView->GetSafeHwnd())
        return 1;
    POINT pt = {x, y};
    // The tap point is in view client coordinates, while the menu needs screen coordinates.
    pView->ClientToScreen(&pt);
    menu.TrackPopupMenu(0, pt.x, pt.y, pView);
    return 1;
}

void CDownloadsWnd_Trackers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    if (nIndex != 402 || !pPopupMenu)
        return;
    // Every existing item is removed first; a failed count, which comes back as -1, also stops the
    // loop.
    while (pPopupMenu->GetMenuItemCount() > 0 && pPopupMenu->GetMenuItemCount() != static_cast<UINT>(-1))
        pPopupMenu->DeleteMenu(0, MF_BYPOSITION);
    AppendPaneItem(pPopupMenu, 32821, 2023);
    AppendPaneItem(pPopupMenu, 32864, 2031);
    CString login;
    login.LoadString(IDS_TRACKER_LOGIN);
    AppendPaneText(pPopupMenu, 32898, login);
    AppendPaneItem(pPopupMenu, 0, 0);
    // Here the separator comes last, and EndPaneMenu gets 7, this tab's number.
    EndPaneMenu(pPopupMenu, 7);
}
