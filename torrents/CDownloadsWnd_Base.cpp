/*
 * Draws and drives the parts shared by the Torrents detail panes: the header box naming the
 * selected download, the bottom tab bar (screen icons, previous and next arrows, tab title), the
 * scroll bar, pen hits, arrow keys and the soft-key menu. Paint fetches the selected download from
 * g_DownloadsWnd, unless a test download is set, recomputes the row height and gradient colours,
 * then PaintFrame lays out and draws the tab bar. The rectangles stored while painting are what
 * the pen handlers test, so a paint must come before pen input. Navigation goes through
 * g_DownloadsWnd.Navigate and leaves the focus code in g_Options.m_nPendingFocus, which the next
 * Paint adopts when it is negative. The view is the screen host's main view unless a test view is
 * set, and every use of it first checks its window handle.
 */
#include "torrents/CDownloadsWnd_Base.h"

#include "app/qvxOptions.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvDraw.h"
#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/qvxScreenHost.h"

namespace {

// The size type the view takes as "lay the current screen out again".
constexpr UINT RELAYOUT_SIZE_TYPE = 1961;
// Popup index of the right soft key's menu.
constexpr UINT SOFTKEY_MENU_INDEX = 402;

// Inserting at position GetMenuItemCount() appends at the end; MF_BYPOSITION makes that count a
// position rather than a command id.
void AppendItem(CMenu* pMenu, UINT nFlags, UINT_PTR nId, LPCWSTR pszText)
{
    pMenu->InsertMenu(pMenu->GetMenuItemCount(), MF_BYPOSITION | nFlags, nId, pszText);
}

// The item text is the encoded string resource nText, decoded by qvBase64Coder.
void AppendEncoded(CMenu* pMenu, UINT nId, UINT nText)
{
    CString text = qvBase64Coder::LoadEncodedString(nText);
    AppendItem(pMenu, MF_STRING, nId, text);
}

void AppendSeparator(CMenu* pMenu)
{
    AppendItem(pMenu, MF_SEPARATOR, 0, nullptr);
}

// Appends a new popup with the text nText; the caller fills it.
HMENU AppendPopup(CMenu* pMenu, UINT nText)
{
    // Once the popup is inserted with MF_POPUP, it belongs to the parent menu and is destroyed
    // along with it.
    HMENU hPopup = ::CreatePopupMenu();
    CString text = qvBase64Coder::LoadEncodedString(nText);
    AppendItem(pMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup), text);
    return hPopup;
}

}  // namespace

// Test hooks: a non-null s_pTestView replaces the host's view; while s_bTestDownload is set,
// s_pTestDownload replaces the selected download, even when it is null.
CWnd* CDownloadsWnd_Base::s_pTestView = nullptr;
qvDownload* CDownloadsWnd_Base::s_pTestDownload = nullptr;
BOOL CDownloadsWnd_Base::s_bTestDownload = FALSE;

// With m_bHeaderScrolls FALSE the header stays fixed and only the rows scroll (see
// ScrollFocusIntoView); m_nFocus -1 is the header.
CDownloadsWnd_Base::CDownloadsWnd_Base()
    : m_nRows(1),
      // The panes are built before the screen exists, so the row height starts
      // at its 96-DPI value and is scaled at the first paint or layout.
      m_nRowHeight(44),
      m_nFocus(-1),
      m_clrTop(0),
      m_clrBottom(0),
      m_bHeaderScrolls(FALSE)
{
}

CDownloadsWnd_Base::~CDownloadsWnd_Base() = default;

// ---- the program around the panes ----

CWnd* CDownloadsWnd_Base::GetView()
{
    if (s_pTestView)
        return s_pTestView;
    qvxScreenHost* pHost = GetScreenHost();
    return pHost ? pHost->GetMainView() : nullptr;
}

void CDownloadsWnd_Base::RequestRelayout()
{
    CWnd* pView = GetView();
    // WM_SIZE is sent, not posted, so the relayout for size type 1961 has already run when this
    // returns.
    if (pView && pView->GetSafeHwnd())
        pView->SendMessage(WM_SIZE, RELAYOUT_SIZE_TYPE, 0);
}

void CDownloadsWnd_Base::InvalidateView()
{
    CWnd* pView = GetView();
    if (pView && pView->GetSafeHwnd())
        pView->InvalidateRect(nullptr, TRUE);
}

void CDownloadsWnd_Base::SetViewForTests(CWnd* pView)
{
    s_pTestView = pView;
}

void CDownloadsWnd_Base::SetDownloadForTests(qvDownload* pDownload, BOOL bUse)
{
    s_pTestDownload = pDownload;
    s_bTestDownload = bUse;
}

vqvObjectSPtr<qvDownload> CDownloadsWnd_Base::SelectedDownload()
{
    // Test path: wraps the test pointer even when it is null. Otherwise the list's download, which
    // is empty unless exactly one visible row is selected.
    if (s_bTestDownload)
        return vqvObjectSPtr<qvDownload>(s_pTestDownload);
    return g_DownloadsWnd.GetSelectedDownload();
}

int CDownloadsWnd_Base::GetScrollPosition()
{
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return 0;
    int pos = pView->GetScrollPos(SB_VERT);
    return pos < 0 ? 0 : pos;
}

int CDownloadsWnd_Base::GetTabBarHeight()
{
    return ScaleY(24);
}

void CDownloadsWnd_Base::CloseDetail()
{
    // The detail view closes through SetDetail so the screen container follows. The relayout is
    // needed because the list and the panes share the view's scroll bar.
    g_DownloadsWnd.SetDetail(FALSE);
    RequestRelayout();
}

// ---- drawing ----

void CDownloadsWnd_Base::DrawSeparator(CDC* pDC, int left, int top, int right, int bottom, BOOL bAtTop)
{
    // Until the first Paint sets m_clrTop, the gradient starts from the constructor's 0.
    DrawGradientLine(pDC->GetSafeHdc(), left, top, right, bottom, bAtTop, m_clrTop, g_Interface.m_clrFaceLight,
                     BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128));
}

void CDownloadsWnd_Base::DrawRowBox(CDC* pDC, const CRect& rect, BOOL bFill)
{
    HDC hdc = pDC->GetSafeHdc();
    // Inset by one pixel on each side, with corners of ScaleX(10) by ScaleY(4). When the region
    // cannot be made, nothing is drawn, neither fill nor frame.
    HRGN rgn = RoundRectRegion(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1, ScaleX(10), ScaleY(4));
    if (!rgn)
        return;
    if (bFill) {
        // The clip is saved and restored around the fill so the gradient covers only the rounded
        // region. TRIVERTEX channels are 16-bit, so each 8-bit value is shifted left by 8 (0xC0
        // becomes 0xC000); the fill runs vertically from m_clrTop to m_clrBottom.
        int saved = ::SaveDC(hdc);
        ::ExtSelectClipRgn(hdc, rgn, RGN_AND);
        TRIVERTEX v[2];
        v[0].x = rect.left;
        v[0].y = rect.top;
        v[0].Red = static_cast<COLOR16>(GetRValue(m_clrTop) << 8);
        v[0].Green = static_cast<COLOR16>(GetGValue(m_clrTop) << 8);
        v[0].Blue = static_cast<COLOR16>(GetBValue(m_clrTop) << 8);
        v[0].Alpha = 0;
        v[1].x = rect.right;
        v[1].y = rect.bottom;
        v[1].Red = static_cast<COLOR16>(GetRValue(m_clrBottom) << 8);
        v[1].Green = static_cast<COLOR16>(GetGValue(m_clrBottom) << 8);
        v[1].Blue = static_cast<COLOR16>(GetBValue(m_clrBottom) << 8);
        v[1].Alpha = 0;
        GRADIENT_RECT gr = {0, 1};
        ::GradientFill(hdc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
        ::RestoreDC(hdc, saved);
    }
    // The one-pixel frame in the face colour is drawn whether or not the box is filled; the brush
    // and the region are freed right after.
    HBRUSH brush = ::CreateSolidBrush(g_Interface.m_clrFace);
    FillRegionFrame(hdc, rgn, brush, 1, 1);
    ::DeleteObject(brush);
    ::DeleteObject(rgn);
}

void CDownloadsWnd_Base::SplitTwoLines(CDC* pDC, const CString& text, int nSpace, CString& line1, CString& line2)
{
    CString shown = text;
    while (!shown.IsEmpty() && pDC->GetTextExtent(shown).cx > nSpace)
        shown = shown.Left(shown.GetLength() > 3 ? shown.GetLength() - 3 : 0);
    if (shown.GetLength() == text.GetLength()) {
        line1 = text;
        line2.Empty();
        return;
    }
    line1 = shown;
    CString rest = text.Mid(shown.GetLength());
    while (rest != L"..." && pDC->GetTextExtent(rest).cx > nSpace) {
        int keep = rest.GetLength() - 6;
        rest = rest.Left(keep > 0 ? keep : 0) + L"...";
    }
    line2 = rest;
}

UINT CDownloadsWnd_Base::GetStatusIcon(int* pnSize)
{
    *pnSize = 0;
    if (!m_pDownload.m_pObject) {
        // No download shown: the idle icon keeps the header's layout.
        return g_PNGIcons.GetIconId(ICON_STATE_IDLE, 16, pnSize);
    }
    return g_DownloadsWnd.GetStatusIconId(m_pDownload, pnSize);
}

void CDownloadsWnd_Base::DrawIcon(CDC* pDC, UINT nId, int x, int y, int nSize)
{
    // Id 0 means there is no icon, so nothing is drawn.
    if (!nId)
        return;
    CRect rc(x, y, x + nSize, y + nSize);
    g_Images.DrawResource(pDC->GetSafeHdc(), nId, L"PNG", &rc);
}

void CDownloadsWnd_Base::GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    // Measured in the bold font because DrawHeader draws with it. The width left for text is the
    // box minus ScaleX(8) and the icon size.
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontBold);
    int s = 0;
    GetStatusIcon(&s);
    CString name = m_pDownload.m_pObject ? m_pDownload.m_pObject->m_strName : CString();
    SplitTwoLines(pDC, name, rect.Width() - ScaleX(8) - s, line1, line2);
    pDC->SelectObject(pOld);
}

void CDownloadsWnd_Base::DrawHeader(CDC* pDC, const CRect& rect, BOOL bFill, BOOL bFrame)
{
    if (bFill || bFrame)
        DrawRowBox(pDC, rect, bFill);
    CString line1, line2;
    GetHeaderLines(pDC, rect, line1, line2);
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontBold);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    int h = pDC->GetTextExtent(line1.IsEmpty() ? CString(L"Cy") : line1).cy;
    int s = 0;
    UINT icon = GetStatusIcon(&s);
    DrawIcon(pDC, icon, rect.left + ScaleX(4), rect.top + rect.Height() / 2 - s / 2, s);
    int x = rect.left + ScaleX(4) + s + ScaleX(2);
    CRect clip(x, rect.top, rect.right, rect.bottom);
    // One line is centred vertically. Two lines are centred at one quarter and three quarters of
    // the height: in a 44-pixel box, at top+11 and top+33.
    if (line2.IsEmpty()) {
        pDC->ExtTextOut(x, rect.top + rect.Height() / 2 - h / 2, ETO_CLIPPED, &clip, line1, nullptr);
    } else {
        pDC->ExtTextOut(x, rect.top + rect.Height() / 4 - h / 2, ETO_CLIPPED, &clip, line1, nullptr);
        int h2 = pDC->GetTextExtent(line2).cy;
        pDC->ExtTextOut(x, rect.bottom - rect.Height() / 4 - h2 / 2, ETO_CLIPPED, &clip, line2, nullptr);
    }
    DrawSeparator(pDC, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

void CDownloadsWnd_Base::Paint(CDC* pDC, const CRect& rect)
{
    // The selection is read again at every paint, so the header follows the list. The bottom
    // colour blends more accent (128) in landscape, when the screen is wider than it is tall, and
    // 30 in portrait.
    m_pDownload = SelectedDownload();
    m_nRowHeight = 2 * ScaleY(22);
    m_clrTop = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 255);
    m_clrBottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent,
                              GetSystemMetrics(SM_CYSCREEN) < GetSystemMetrics(SM_CXSCREEN) ? 128 : 30);
    m_rcClient = rect;
    // Only negative codes, the tab bar's, are adopted. Resetting to 0 afterwards means only the
    // first pane painted takes the code.
    if (g_Options.m_nPendingFocus < 0) {
        m_nFocus = g_Options.m_nPendingFocus;
        g_Options.m_nPendingFocus = 0;
    }
    PaintFrame(pDC, rect);
}

void CDownloadsWnd_Base::PaintFrame(CDC* pDC, const CRect& rect)
{
    CRect bar(rect.left + ScaleX(4), rect.bottom - GetTabBarHeight(), rect.right, rect.bottom);
    DrawSeparator(pDC, bar.left, bar.top, bar.right, bar.bottom, TRUE);
    DrawTabBar(pDC, bar);
}

// S, the torrents icon's size at nominal 22, sizes every icon slot in the bar.
void CDownloadsWnd_Base::DrawTabBar(CDC* pDC, const CRect& rect)
{
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    int S = 0;
    g_PNGIcons.GetIconId(ICON_TORRENTS, 22, &S);

    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontBold);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);

    int tab = g_DownloadsWnd.m_nDetailTab;
    // The title is the encoded string 3023 + tab for tabs 0 to 7; any other tab gets an empty
    // title of width 0, and " " only supplies the text height.
    CString title = (tab >= 0 && tab <= 7) ? qvBase64Coder::LoadEncodedString(3023 + tab) : CString();
    CSize ext = pDC->GetTextExtent(title.IsEmpty() ? CString(L" ") : title);
    int w = title.IsEmpty() ? 0 : ext.cx;
    int h = ext.cy;
    int titleLeft = l + (r - l) / 2 - w / 2;
    m_rcTitle.SetRect(titleLeft, t, titleLeft + w + ScaleX(4), b);
    pDC->ExtTextOut(m_rcTitle.left, t + (b - t) / 2 - h / 2, ETO_CLIPPED, &m_rcTitle, title, nullptr);

    // The arrows are centred on the bar but start ScaleY(4) lower. With a bar from 0 to 24, S = 22
    // and scaling 1: top 12+4-11 = 5, bottom 12+11 = 23.
    int arrowTop = t + (b - t) / 2 + ScaleY(4) - S / 2;
    int arrowBottom = t + (b - t) / 2 + S / 2;
    m_rcPrev.SetRect(m_rcTitle.left - ScaleX(2) - S, arrowTop, m_rcTitle.left, arrowBottom);
    m_rcNext.SetRect(m_rcTitle.right + ScaleX(2), arrowTop, m_rcTitle.right + ScaleX(2) + ScaleX(4) + S, arrowBottom);

    // Home sits at the left edge, Torrents one slot to its right and 5 units higher; Options sits
    // at the right edge with Logs to its left. Slots 0 to 3 follow ScreenIconFocus's order.
    CRect home(l, t + ScaleY(2), l + S, b);
    CRect torrents = home;
    torrents.OffsetRect(S + ScaleX(4), -ScaleY(5));
    CRect options(r - S, t + ScaleY(2), r, b);
    CRect logs = options;
    logs.OffsetRect(-(S + ScaleX(4)), 0);
    m_rcScreenIcons[0] = home;
    m_rcScreenIcons[1] = torrents;
    m_rcScreenIcons[2] = logs;
    m_rcScreenIcons[3] = options;

    for (int k = 0; k < 4; ++k) {
        int size = 0;
        // The four icons are taken as ICON_HOME through ICON_HOME+3, in slot order.
        UINT id = g_PNGIcons.GetIconId(ICON_HOME + k, 22, &size);
        if (id)
            g_Images.DrawResource(pDC->GetSafeHdc(), id, L"PNG", &m_rcScreenIcons[k]);
    }
    int size = 0;
    UINT prev = g_DownloadsWnd.GetArrowIconId(TRUE, &size);
    if (prev)
        g_Images.DrawResource(pDC->GetSafeHdc(), prev, L"PNG", &m_rcPrev);
    UINT next = g_DownloadsWnd.GetArrowIconId(FALSE, &size);
    if (next)
        g_Images.DrawResource(pDC->GetSafeHdc(), next, L"PNG", &m_rcNext);

    const CRect* pFocus = nullptr;
    // Only the footer codes -13 to -7 get a frame here; the header, the rows and other codes get
    // none in the bar.
    switch (m_nFocus) {
    case -10: pFocus = &m_rcTitle; break;
    case -13: pFocus = &m_rcScreenIcons[0]; break;
    case -12: pFocus = &m_rcScreenIcons[1]; break;
    case -8: pFocus = &m_rcScreenIcons[2]; break;
    case -7: pFocus = &m_rcScreenIcons[3]; break;
    case -11: pFocus = &m_rcPrev; break;
    case -9: pFocus = &m_rcNext; break;
    default: break;
    }
    if (pFocus)
        DrawRoundedFrame(pDC->GetSafeHdc(), pFocus, TRUE);

    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

// ---- layout and scrolling ----

void CDownloadsWnd_Base::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)right;
    m_nRowHeight = 2 * ScaleY(22);
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = m_nRows - 1;
    // Page is the number of whole rows between the header row and the tab bar. Example: height
    // 400, row 44, bar 24 gives (400-44-24)/44 = 7. The range is 0 to m_nRows-1.
    int page = (bottom - top - m_nRowHeight - GetTabBarHeight()) / m_nRowHeight;
    si.nPage = page > 0 ? static_cast<UINT>(page) : 0;
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void CDownloadsWnd_Base::EnsureFocusVisible()
{
    // Codes below -1 are in the tab bar, which never scrolls.
    if (m_nFocus < -1)
        return;
    ScrollFocusIntoView();
    InvalidateView();
}

BOOL CDownloadsWnd_Base::ScrollFocusIntoView()
{
    if (m_nFocus < -1)
        return FALSE;
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return FALSE;
    // When the header scrolls it is position 0 and row i is at i+1; otherwise the header (-1) maps
    // to 0.
    int s;
    if (m_bHeaderScrolls)
        s = m_nFocus + 1;
    else
        s = m_nFocus < 0 ? 0 : m_nFocus;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_PAGE | SIF_POS;
    pView->GetScrollInfo(SB_VERT, &si, SIF_PAGE | SIF_POS);
    int p = si.nPos;
    // V counts the header as visible when it scrolls. Example: position 3, V = 5, focus row 9: 9 >
    // 7, so the new position is 5. Returns TRUE only when the position moved.
    int V = static_cast<int>(si.nPage) + (m_bHeaderScrolls ? 1 : 0);
    int newPos = p;
    if (s < p)
        newPos = s;
    else if (s > p + V - 1)
        newPos = s - V + 1 < 0 ? 0 : s - V + 1;
    if (newPos == p)
        return FALSE;
    pView->SetScrollPos(SB_VERT, newPos, TRUE);
    return TRUE;
}

void CDownloadsWnd_Base::Relayout(UINT nType, int cx, int cy)
{
    (void)nType;
    (void)cx;
    (void)cy;
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return;
    CRect rc;
    pView->GetClientRect(&rc);
    UpdateScroll(rc.left, rc.top, rc.right, rc.bottom);
    // A focused row is scrolled to the top of the page after every relayout.
    if (m_nFocus > -1)
        pView->SetScrollPos(SB_VERT, m_nFocus, TRUE);
}

void CDownloadsWnd_Base::OnSize(UINT nType, int cx, int cy)
{
    Relayout(nType, cx, cy);
    InvalidateView();
}

BOOL CDownloadsWnd_Base::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    (void)pScrollBar;
    CWnd* pView = GetView();
    if (!pView || !pView->GetSafeHwnd())
        return 1;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    pView->GetScrollInfo(SB_VERT, &si, SIF_ALL);
    int page = static_cast<int>(si.nPage);
    int pos = si.nPos;
    switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax - page; break;
    default: break;
    }
    // Caps the position at nMax - page + 1, then at 0. With nMax 19 and page 7, the cap is 13. The
    // view repaints only when the position changed; the result is always 1.
    if (pos >= si.nMax - page + 1)
        pos = si.nMax - page + 1;
    if (pos < 0)
        pos = 0;
    if (pos != si.nPos) {
        pView->SetScrollPos(SB_VERT, pos, TRUE);
        InvalidateView();
    }
    return 1;
}

LRESULT CDownloadsWnd_Base::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    (void)uFlags;
    (void)lpszSection;
    CWnd* pView = GetView();
    if (pView && pView->GetSafeHwnd()) {
        CRect rc;
        pView->GetClientRect(&rc);
        // The scroll range is recomputed from the current client rectangle, and the view is
        // repainted even when it has no window.
        UpdateScroll(rc.left, rc.top, rc.right, rc.bottom);
    }
    InvalidateView();
    return 1;
}

// ---- pen ----

BOOL CDownloadsWnd_Base::HitTestRow(int x, int y, int* pnRow)
{
    // Uses the client rectangle of the last paint. The first slot lies one row below the header
    // and holds the row at the scroll position. Slots stop once one starts below the bar's top, so
    // a row partly under the bar still hits. Example: position 2, rows 44 high, top 0, y = 100:
    // second slot (88 to 132), row 3.
    int p = GetScrollPosition();
    int barTop = m_rcClient.bottom - GetTabBarHeight();
    CRect row(m_rcClient.left, m_rcClient.top + m_nRowHeight, m_rcClient.right, m_rcClient.top + 2 * m_nRowHeight);
    for (int i = p; i < m_nRows; ++i) {
        if (row.top > barTop)
            break;
        if (row.PtInRect(CPoint(x, y))) {
            *pnRow = i;
            return TRUE;
        }
        row.OffsetRect(0, m_nRowHeight);
    }
    return FALSE;
}

BOOL CDownloadsWnd_Base::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    // Points outside the last painted client area are left to the caller (0).
    if (!m_rcClient.PtInRect(CPoint(x, y)))
        return 0;
    // Taps in the header band, above y = m_nRowHeight, close the detail view.
    if (y < m_nRowHeight) {
        ActivateRow(-1);
        return 1;
    }
    // Taps above the tab bar return 0 unhandled.
    if (y <= m_rcClient.bottom - GetTabBarHeight())
        return 0;
    // The focus is copied to the pending code and to the list, so whichever screen paints next
    // frames the icon.
    if (HitTestScreenIcons(x, y)) {
        g_Options.m_nPendingFocus = m_nFocus;
        g_DownloadsWnd.m_nFocus = m_nFocus;
        InvalidateView();
        RequestRelayout();
        return 1;
    }
    if (HitTestNavButtons(x, y)) {
        g_Options.m_nPendingFocus = m_nFocus;
        g_DownloadsWnd.m_nFocus = m_nFocus;
        return 1;
    }
    return 0;
}

void CDownloadsWnd_Base::ActivateRow(int nRow)
{
    // Only the header (-1) does anything here: it closes the detail view.
    if (nRow == -1)
        CloseDetail();
}

BOOL CDownloadsWnd_Base::HitTestNavButtons(int x, int y)
{
    CPoint pt(x, y);
    // The focus codes match the footer's: -11 previous, -9 next, -10 title. The title also
    // relayouts, since Navigate opens the detail view for it.
    if (m_rcPrev.PtInRect(pt)) {
        m_nFocus = -11;
        DoNavAction();
        return TRUE;
    }
    if (m_rcNext.PtInRect(pt)) {
        m_nFocus = -9;
        DoNavAction();
        return TRUE;
    }
    if (m_rcTitle.PtInRect(pt)) {
        m_nFocus = -10;
        DoNavAction();
        RequestRelayout();
        return TRUE;
    }
    return FALSE;
}

BOOL CDownloadsWnd_Base::HitTestScreenIcons(int x, int y)
{
    // The first icon containing the point wins; Navigate switches the screen.
    for (int k = 0; k < 4; ++k) {
        if (!m_rcScreenIcons[k].PtInRect(CPoint(x, y)))
            continue;
        m_nFocus = CDownloadsWnd::ScreenIconFocus(k);
        g_Options.m_nPendingFocus = m_nFocus;
        g_DownloadsWnd.Navigate(m_nFocus);
        return TRUE;
    }
    return FALSE;
}

void CDownloadsWnd_Base::DoNavAction()
{
    // The pending focus is stored after Navigate, so the next pane painted keeps the bar's focus.
    g_DownloadsWnd.Navigate(m_nFocus);
    g_Options.m_nPendingFocus = m_nFocus;
    InvalidateView();
    RequestRelayout();
}

// ---- keys ----

BOOL CDownloadsWnd_Base::KeyA(UINT nChar)
{
    // For panes whose rows are 0 to R-1 under the header (-1). Left and Right cycle through -13 to
    // -7, wrapping at both ends. Up from the bar goes to the last row (or the header when there
    // are none), Down goes to the header; past the last row or above the header is -13. Other keys
    // return 0 unhandled.
    const int R = m_nRows;
    const int f = m_nFocus;
    const bool inBar = f >= -13 && f <= -7;
    switch (nChar) {
    case VK_LEFT:
        if (inBar)
            m_nFocus = f == -13 ? -7 : f - 1;
        break;
    case VK_RIGHT:
        if (inBar)
            m_nFocus = f == -7 ? -13 : f + 1;
        break;
    case VK_UP:
        if (inBar)
            m_nFocus = R > 0 ? R - 1 : -1;
        else if (f == -1)
            m_nFocus = -13;
        else if (f >= 0)
            m_nFocus = f - 1;
        break;
    case VK_DOWN:
        if (inBar)
            m_nFocus = -1;
        else if (f == -1)
            m_nFocus = R == 0 ? -13 : 0;
        else if (f >= 0)
            m_nFocus = f >= R - 1 ? -13 : f + 1;
        break;
    case VK_RETURN:
        if (inBar) {
            g_DownloadsWnd.m_nFocus = f;
            DoNavAction();
            RequestRelayout();
            return 1;
        }
        if (f == -1)
            ActivateRow(-1);
        break;
    default:
        return 0;
    }
    EnsureFocusVisible();
    InvalidateView();
    return 1;
}

BOOL CDownloadsWnd_Base::KeyB(UINT nChar)
{
    const int R = m_nRows;
    const int f = m_nFocus;
    const bool inBar = f >= -13 && f <= -7;
    // As KeyA, but Up from the bar with no rows leaves the focus where it is, and Enter outside
    // the bar passes any focus to ActivateRow.
    const int last = R - 2;  // the header counts as a row of these panes
    switch (nChar) {
    case VK_LEFT:
        if (inBar)
            m_nFocus = f == -13 ? -7 : f - 1;
        break;
    case VK_RIGHT:
        if (inBar)
            m_nFocus = f == -7 ? -13 : f + 1;
        break;
    case VK_UP:
        if (inBar) {
            if (R > 0)
                m_nFocus = last;
        } else if (f == -1) {
            m_nFocus = -13;
        } else if (f >= 0) {
            m_nFocus = f - 1;
        }
        break;
    case VK_DOWN:
        if (inBar)
            m_nFocus = -1;
        else if (f == -1)
            m_nFocus = R == 0 ? -13 : 0;
        else if (f >= 0)
            m_nFocus = f >= last ? -13 : f + 1;
        break;
    case VK_RETURN:
        if (inBar) {
            g_DownloadsWnd.m_nFocus = f;
            DoNavAction();
            RequestRelayout();
            return 1;
        }
        ActivateRow(f);
        break;
    default:
        return 0;
    }
    EnsureFocusVisible();
    InvalidateView();
    return 1;
}

// ---- menus ----

BOOL CDownloadsWnd_Base::BeginPaneMenu(CMenu* pMenu, UINT nIndex)
{
    // Acts only on popup 402. The menu is emptied (the loop also stops if the count returns -1),
    // then the first command and a separator are added. TRUE tells the caller to append its own
    // items.
    if (nIndex != SOFTKEY_MENU_INDEX || !pMenu)
        return FALSE;
    while (pMenu->GetMenuItemCount() > 0 && pMenu->GetMenuItemCount() != static_cast<UINT>(-1))
        pMenu->DeleteMenu(0, MF_BYPOSITION);
    AppendEncoded(pMenu, 32821, 2023);
    AppendSeparator(pMenu);
    return TRUE;
}

void CDownloadsWnd_Base::AppendPaneItem(CMenu* pMenu, UINT nId, UINT nText)
{
    // Text id 0 stands for a separator.
    if (nText == 0)
        AppendSeparator(pMenu);
    else
        AppendEncoded(pMenu, nId, nText);
}

void CDownloadsWnd_Base::AppendPaneText(CMenu* pMenu, UINT nId, const CString& text, HMENU hPopup)
{
    if (hPopup)
        AppendItem(pMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(hPopup), text);
    else
        AppendItem(pMenu, MF_STRING, nId, text);
}

// The Details popup offers the 8 tab commands 32813+tab, except the pane's own tab. Detach keeps
// the CMenu wrappers from destroying popups the parent menu now owns; Views holds 32788 to 32791.
void CDownloadsWnd_Base::EndPaneMenu(CMenu* pMenu, int nOwnTab)
{
    CMenu details;
    details.Attach(AppendPopup(pMenu, 2017));
    for (int tab = 0; tab < 8; ++tab) {
        if (tab != nOwnTab)
            AppendEncoded(&details, 32813 + tab, 3023 + tab);
    }
    details.Detach();
    AppendSeparator(pMenu);
    CMenu views;
    views.Attach(AppendPopup(pMenu, 2018));
    for (int k = 0; k < 4; ++k)
        AppendEncoded(&views, 32788 + k, 3001 + k);
    views.Detach();
    CMenu tools;
    tools.Attach(AppendPopup(pMenu, 2019));
    AppendEncoded(&tools, ID_HELP_PAGE, 3071);
    AppendEncoded(&tools, 57664, 2021);
    tools.Detach();
    AppendSeparator(pMenu);
    AppendEncoded(pMenu, 32861, 2020);
}

INT64 CDownloadsWnd_Base::SelectedRate(BOOL bUpload)
{
    // Normal path: the list's rates, 0 without a single selected download. The test path reads the
    // test download, 0 when it is null.
    if (!s_bTestDownload)
        return bUpload ? g_DownloadsWnd.GetSelectedUploadRate() : g_DownloadsWnd.GetSelectedDownloadRate();
    vqvObjectSPtr<qvDownload> dl = SelectedDownload();
    if (!dl.m_pObject)
        return 0;
    return static_cast<INT64>(bUpload ? dl.m_pObject->GetUploadRate() : dl.m_pObject->GetDownloadRate());
}
