/*
 * Shows the selected download's events one per line under a header row, with menu items for
 * timestamps and auto-scroll. Each paint first runs UpdateScroll, which re-reads the download and
 * sets the row count to the number of events. DrawLogLines then walks the list under the list's
 * own lock, from the scroll position down. UpdateScroll notes whether the count changed since the
 * last paint, and DrawLogLines uses that to jump to the end only when new events overflow the
 * page.
 */
#include "torrents/CDownloadsWnd_Logs.h"

#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"

CDownloadsWnd_Logs::CDownloadsWnd_Logs() : m_nLastCount(0), m_bCountChanged(0) {}

CDownloadsWnd_Logs::~CDownloadsWnd_Logs() = default;

void CDownloadsWnd_Logs::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    UpdateScroll(rect.left, rect.top, rect.right, rect.bottom);
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, TRUE);
    CRect first(rect.left, rect.top + m_nRowHeight, rect.right, rect.top + 2 * m_nRowHeight);
    DrawLogLines(pDC, first);
}

void CDownloadsWnd_Logs::UpdateScroll(int left, int top, int right, int bottom)
{
    m_pDownload = SelectedDownload();
    int n = m_pDownload.m_pObject ? m_pDownload.m_pObject->m_Events.GetCount() : 0;
    // m_bCountChanged is 1 only in the paint where the count differs from the one before. For
    // example, counts 10 then 11 give 1, and a further 11 gives 0.
    if (n != m_nLastCount) {
        m_nLastCount = n;
        m_bCountChanged = 1;
    } else {
        m_bCountChanged = 0;
    }
    // The row count is set before the base computes the scroll range from it.
    m_nRows = n;
    CDownloadsWnd_Base::UpdateScroll(left, top, right, bottom);
    // Called from the paint: a repaint is asked for only when the page moved,
    // or every paint would ask for the next and the screen would never rest.
    if (g_Options.bAutoScroll && ScrollFocusIntoView())
        InvalidateView();
}

void CDownloadsWnd_Logs::ScrollToEnd()
{
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    // Only the position is set, to the last event's index.
    si.nPos = m_nRows - 1;
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void CDownloadsWnd_Logs::DrawLogLines(CDC* pDC, const CRect& rect)
{
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    DownloadEventList& events = dl->m_Events;
    // The worker may empty the list while we draw: hold its lock for the walk.
    qvMutexLock lock(events.GetLock());
    const int count = events.GetCount();
    CRect row(rect);
    for (int f = GetScrollPosition(); f < count; ++f) {
        DownloadEventList::Node* node = events.GetNodeAt(f);
        if (!node)
            break;
        // Each node's data is copied into a local event before it is drawn.
        DownloadEvent event(node->m_Data);
        DrawLogLine(pDC, row, event, f == m_nFocus);
        row.OffsetRect(0, m_nRowHeight);
        // The walk ends when more events remain but the next row would reach into the last row's
        // height of the client area.
        if (f + 1 < count && row.bottom > m_rcClient.bottom - m_nRowHeight) {
            if (g_Options.bAutoScroll && m_bCountChanged == 1)
                ScrollToEnd();
            break;
        }
    }
}

CString CDownloadsWnd_Logs::GetStampText(const DownloadEvent& event)
{
    SYSTEMTIME st = {};
    // The event's FILETIME becomes a SYSTEMTIME, whose date and time FormatSystemTime writes as
    // "[date - time]".
    FileTimeToSystemTime(&event.m_Time, &st);
    WCHAR date[FORMAT_TIME_BUFFER] = {};
    WCHAR time[FORMAT_TIME_BUFFER] = {};
    FormatSystemTime(st, date, time, FALSE);
    CString stamp;
    stamp.Format(L"[%s - %s]", date, time);
    return stamp;
}

int CDownloadsWnd_Logs::CutLogText(CDC* pDC, const CString& text, int nSpace, CString& shown)
{
    // Returns how many characters of text are kept: all of them when the text fits, otherwise the
    // prefix shown before "...".
    if (pDC->GetTextExtent(text).cx <= nSpace) {
        shown = text;
        return text.GetLength();
    }
    // Starts four characters short and drops one at a time until prefix plus "..." fits. For
    // example, 30 characters try 26, then 25, and so on. At 0 the result is "..." alone, fitting
    // or not.
    int keep = text.GetLength() - 4;
    if (keep < 0)
        keep = 0;
    shown = text.Left(keep) + L"...";
    while (keep > 0 && pDC->GetTextExtent(shown).cx > nSpace) {
        --keep;
        shown = text.Left(keep) + L"...";
    }
    return keep;
}

void CDownloadsWnd_Logs::DrawLogLine(CDC* pDC, const CRect& rect, const DownloadEvent& event, BOOL bFocused)
{
    CString stamp = GetStampText(event);
    CFont* pFont = &g_Interface.m_fontNormal;
    COLORREF color = RGB(255, 255, 255);
    // Font precedence: focused (bold, selected colour), then finished (bold), resume data
    // (italic), spare (small), else normal.
    if (bFocused) {
        pFont = &g_Interface.m_fontBold;
        color = g_Interface.m_clrSelectedText;
    } else if (event.m_bFinished) {
        pFont = &g_Interface.m_fontBold;
    } else if (event.m_bResumeData) {
        pFont = &g_Interface.m_fontItalic;
    } else if (event.m_bSpare) {
        pFont = &g_Interface.m_fontSmall;
    }
    CFont* pOld = pDC->SelectObject(pFont);
    COLORREF oldColor = pDC->SetTextColor(color);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    int x = l + ScaleX(4);
    CSize stampSize = pDC->GetTextExtent(stamp);
    const int upper = t + (b - t) / 4 - stampSize.cy / 2;
    // The timestamp sits in the upper quarter and pushes the text right. A focused line drops it.
    if (g_Options.bShowTimeStamp && !bFocused) {
        CRect clip(x, t, r - ScaleX(4), b);
        pDC->ExtTextOut(x, upper, ETO_CLIPPED, &clip, stamp, nullptr);
        x += stampSize.cx + ScaleX(4);
    }
    const CString& text = event.m_strText;
    CSize textSize = pDC->GetTextExtent(text);
    CRect clip(l, t, r, b);
    // Text that fits is centred vertically. Otherwise the cut first part goes in the upper
    // quarter, and the rest goes in the lower quarter from the left edge, cut again to fit.
    if (textSize.cx <= (r - l) - x) {
        pDC->ExtTextOut(x, t + (b - t) / 2 - textSize.cy / 2, ETO_CLIPPED, &clip, text, nullptr);
    } else {
        CString line1;
        int shown = CutLogText(pDC, text, (r - l) - x, line1);
        pDC->ExtTextOut(x, upper, ETO_CLIPPED, &clip, line1, nullptr);
        // The count from CutLogText marks where the second line resumes.
        CString rest = text.Mid(shown);
        int x2 = l + ScaleX(4);
        CString line2;
        CutLogText(pDC, rest, (r - l) - x2, line2);
        int h2 = pDC->GetTextExtent(line2).cy;
        pDC->ExtTextOut(x2, b - (b - t) / 4 - h2 / 2, ETO_CLIPPED, &clip, line2, nullptr);
    }
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

BOOL CDownloadsWnd_Logs::OnLButtonDown(UINT nFlags, int x, int y)
{
    return CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y) ? 1 : 0;
}

BOOL CDownloadsWnd_Logs::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

namespace {

void AppendLogItems(CMenu* pMenu)
{
    // Shared by the pane menu and the tap-and-hold menu. The two toggles are checked to match
    // g_Options.
    CDownloadsWnd_Base::AppendPaneItem(pMenu, 32858, 2028);
    if (g_Options.bShowTimeStamp)
        pMenu->CheckMenuItem(32858, MF_BYCOMMAND | MF_CHECKED);
    CDownloadsWnd_Base::AppendPaneItem(pMenu, 32859, 2029);
    if (g_Options.bAutoScroll)
        pMenu->CheckMenuItem(32859, MF_BYCOMMAND | MF_CHECKED);
    CDownloadsWnd_Base::AppendPaneItem(pMenu, 32860, 2030);
}

}  // namespace

void CDownloadsWnd_Logs::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    if (!BeginPaneMenu(pPopupMenu, nIndex))
        return;
    AppendLogItems(pPopupMenu);
    // Gives the same items as the tap-and-hold menu, without its first item and the one after it.
    EndPaneMenu(pPopupMenu, 6);
}

BOOL CDownloadsWnd_Logs::OnTapAndHold(int x, int y)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    AppendPaneItem(&menu, 32821, 2023);
    AppendPaneItem(&menu, 0, 0);
    AppendLogItems(&menu);
    CWnd* pView = GetView();
    // Without a view window no menu is shown, yet the hold still counts as handled.
    if (!pView || !pView->GetSafeHwnd())
        return 1;
    POINT pt = {x, y};
    pView->ClientToScreen(&pt);
    // The point is converted to screen coordinates, and the view owns the menu, so chosen commands
    // go to the view.
    menu.TrackPopupMenu(0, pt.x, pt.y, pView);
    return 1;
}
