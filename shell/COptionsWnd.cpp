/*
 * Draws and drives the Options screen: eight rows, each with a title and a description loaded by
 * string id, listed above a bottom tab bar whose four icons switch screens. Focus is a single
 * value: a row index when zero or more, otherwise the focus code of a tab-bar icon. Pen and keys
 * move the focus, EnsureFocusVisible moves the view's vertical scroll bar so a focused row stays
 * in sight, and Enter or a tap on a row opens that row's settings page. Painting takes its layout
 * from the view's client rectangle and scroll position, and it picks up a pending focus that a
 * screen switch left in g_Options. DrawScreenTabBar is a free function that draws the bar from its
 * arguments alone.
 */
#include "shell/COptionsWnd.h"

#include "app/qvxOptions.h"
#include "dialogs/CBandwidthDlg.h"
#include "dialogs/CConnectionSettingsDlg.h"
#include "dialogs/CExtensionDlg.h"
#include "dialogs/CGeneralDlg.h"
#include "dialogs/CLimitsDlg.h"
#include "dialogs/CLogsDlg.h"
#include "dialogs/CProtocolEncryptionDlg.h"
#include "dialogs/CProxyDlg.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvDraw.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"
#include "res/resource.h"
#include "shell/qvxSkin.h"

// Indexed by screen number: ScreenOfFocus returns the position of a focus code in this array, and
// that position is the number SetCurrentScreen takes.
const int g_nScreenIconFocus[4] = {FOCUS_HOME_ICON, FOCUS_TORRENTS_ICON, FOCUS_LOGS_ICON, FOCUS_OPTIONS_ICON};

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// Title and description string ids of the eight rows.
const UINT kRowTexts[8][2] = {
    {3023, 3056}, {3043, 3042}, {3044, 3045}, {3047, 3048}, {3057, 3058}, {3053, 3054}, {3003, 3046}, {3049, 3050},
};

// Returns -1 for any code that is not a tab-bar icon, such as a row index or the 0 that
// HitTestScreenIcons gives on a miss.
int ScreenOfFocus(int nFocus)
{
    for (int i = 0; i < 4; ++i)
        if (g_nScreenIconFocus[i] == nFocus)
            return i;
    return -1;
}

}  // namespace

// The title is centred in the bar. Home sits at the bar's left edge, Torrents beside it (shifted
// by the icon size plus 4 px and raised 5 px), Options at the right edge and Logs just left of
// Options. Every slot is as wide as the 22 px Torrents icon. A non-null prcTitle receives the
// title's own rectangle.
void DrawScreenTabBar(CDC* pDC, const RECT& rcBar, UINT nTitleId, int nFocus, CRect rcIcons[4], CRect* prcTitle)
{
    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontBold);
    COLORREF clrOld = pDC->SetTextColor(kWhite);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);

    CString strTitle = qvBase64Coder::LoadEncodedString(nTitleId);
    CSize size = pDC->GetTextExtent(strTitle);
    int x = rcBar.left + (rcBar.right - rcBar.left - size.cx) / 2;
    int y = rcBar.top + (rcBar.bottom - rcBar.top - size.cy) / 2;
    // The Options screen clips its title to the text (4 px wider), the Logs
    // screen to the whole bar.
    CRect rcTitle = prcTitle ? CRect(rcBar) : CRect(x, y, x + size.cx + ScaleX(4), y + size.cy);
    qvxSkin::DrawClippedText(pDC, x, y, rcTitle, strTitle);
    if (prcTitle)
        *prcTitle = CRect(x, y, x + size.cx, y + size.cy);

    static const int kTypes[4] = {ICON_HOME, ICON_TORRENTS, ICON_LOGS, ICON_OPTIONS};
    int s = 0;
    g_PNGIcons.GetIconId(ICON_TORRENTS, 22, &s);
    // Worked example with no scaling and s = 22: if the bar spans x 4..240, Home covers 4..26,
    // Torrents 30..52, Options 218..240 and Logs 194..216.
    rcIcons[0].SetRect(rcBar.left, rcBar.top + ScaleY(2), rcBar.left + s, rcBar.bottom);
    rcIcons[1] = rcIcons[0];
    rcIcons[1].OffsetRect(s + ScaleX(4), -ScaleY(5));
    rcIcons[3].SetRect(rcBar.right - s, rcBar.top + ScaleY(2), rcBar.right, rcBar.bottom);
    rcIcons[2] = rcIcons[3];
    rcIcons[2].OffsetRect(-(rcIcons[3].Width() + ScaleX(4)), 0);
    for (int i = 0; i < 4; ++i) {
        int nSize = 0;
        UINT nID = g_PNGIcons.GetIconId(kTypes[i], 22, &nSize);
        if (nID)
            g_Images.DrawResource(pDC->GetSafeHdc(), nID, L"PNG", &rcIcons[i]);
        // The frame marks only the icon whose code equals nFocus, so a row focus draws no frame at
        // all.
        if (g_nScreenIconFocus[i] == nFocus)
            DrawRoundedFrame(pDC->GetSafeHdc(), &rcIcons[i], TRUE);
    }

    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

COptionsWnd::COptionsWnd()
    : m_nRows(8), m_nRowHeight(0), m_nFocus(0), m_clrFocusTop(0), m_clrFocusBottom(0)
{
}

COptionsWnd::~COptionsWnd() = default;

CRect COptionsWnd::GetTabBar(const RECT& rc)
{
    // A strip 24 px tall (scaled) along the client's bottom, inset 4 px on the left. Rows, hit
    // tests and the scroll page all leave this height out.
    return CRect(rc.left + ScaleX(4), rc.bottom - ScaleY(24), rc.right, rc.bottom);
}

// ---------------------------------------------------------------------------
// Layout

int COptionsWnd::RowsInView(const RECT& rc)
{
    // The screen's resolution is known only once the device is set up, after
    // the program's global objects are built.
    m_nRowHeight = 2 * ScaleY(22);
    return (rc.bottom - rc.top - ScaleY(24)) / m_nRowHeight;
}

void COptionsWnd::UpdateScroll(const RECT& rc)
{
    const int page = RowsInView(rc);
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    // The page is the rows the list shows whole, so the last scroll position
    // has the last row at the bottom: a position kept from a shorter screen
    // (turned and turned back) comes back within it instead of leaving an
    // empty slot and the first rows out of reach.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    // With eight rows and a page of 5, the range is 0..7, so the highest position is 3 and row 7
    // sits at the bottom.
    si.nMax = m_nRows - 1;
    si.nPage = page > 0 ? static_cast<UINT>(page) : 0;
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void COptionsWnd::Relayout()
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    UpdateScroll(qvxSkin::GetViewClientRect());
    // A row focus also becomes the scroll position, which puts the focused row at the top. An icon
    // focus leaves the position as it was.
    if (m_nFocus >= 0)
        pView->SetScrollPos(SB_VERT, m_nFocus, TRUE);
}

void COptionsWnd::OnSize(UINT, int, int)
{
    Relayout();
    qvxSkin::InvalidateView(TRUE);
}

BOOL COptionsWnd::OnSettingChange(UINT, LPCTSTR)
{
    UpdateScroll(qvxSkin::GetViewClientRect());
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

// Scrolls only as far as needed. Example: page 3, position 2, focus 6 gives a new position of 6 -
// 3 + 1 = 4. A negative (icon) focus is below any position, so it scrolls to 0.
void COptionsWnd::EnsureFocusVisible()
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    int page = RowsInView(qvxSkin::GetViewClientRect());
    int pos = pView->GetScrollPos(SB_VERT);
    int newPos = pos;
    if (m_nFocus < pos)
        newPos = m_nFocus < 0 ? 0 : m_nFocus;
    else if (m_nFocus > pos + page - 1)
        newPos = m_nFocus - page + 1 < 0 ? 0 : m_nFocus - page + 1;
    if (newPos != pos)
        pView->SetScrollPos(SB_VERT, newPos, TRUE);
    qvxSkin::InvalidateView(TRUE);
}

// Walks the visible rows from the scroll position and stops once a row's top lies below the bar's
// top. Returns the row under the point, or -1 for none.
int COptionsWnd::HitTestRow(int x, int y)
{
    int barTop = GetTabBar(m_rcClient).top;
    int top = m_rcClient.top;
    for (int row = qvxSkin::GetViewScrollPos(); row >= 0 && row < m_nRows; ++row) {
        if (top > barTop)
            break;
        CRect rc(m_rcClient.left, top, m_rcClient.right, top + m_nRowHeight);
        if (rc.PtInRect(CPoint(x, y)))
            return row;
        top += m_nRowHeight;
    }
    return -1;
}

int COptionsWnd::HitTestScreenIcons(int x, int y)
{
    for (int i = 0; i < 4; ++i)
        if (m_rcScreenIcons[i].PtInRect(CPoint(x, y)))
            return g_nScreenIconFocus[i];
    return 0;
}

// ---------------------------------------------------------------------------
// Painting

void COptionsWnd::OnPaint(CDC* pDC, const RECT& rcClient)
{
    // Both focus colours are worked out again on every paint, and the bottom blend depends on
    // orientation (128 in landscape, 30 in portrait). DrawFrame reuses m_clrFocusTop for the bar.
    m_clrFocusTop = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 255);
    m_clrFocusBottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, qvxSkin::IsLandscape() ? 128 : 30);
    m_rcClient = rcClient;
    // Set here as well, because a paint can run before any RowsInView call has stored the height.
    m_nRowHeight = 2 * ScaleY(22);
    DrawRows(pDC);
    // After the rows: they show the focus of before, the tab bar the new one.
    if (g_Options.m_nPendingFocus < 0) {
        m_nFocus = g_Options.m_nPendingFocus;
        g_Options.m_nPendingFocus = 0;
    }
    DrawFrame(pDC);
}

void COptionsWnd::DrawRows(CDC* pDC)
{
    int barTop = GetTabBar(m_rcClient).top;
    int top = m_rcClient.top;
    BOOL bFirst = TRUE;
    // The first visible row is always drawn, even when it runs into the bar. Each later row stops
    // the loop once its bottom passes the bar's top.
    for (int row = qvxSkin::GetViewScrollPos(); row >= 0 && row < m_nRows; ++row) {
        CRect rc(m_rcClient.left, top, m_rcClient.right, top + m_nRowHeight);
        if (!bFirst && rc.bottom > barTop)
            break;
        DrawRow(pDC, rc, row, row == m_nFocus);
        bFirst = FALSE;
        top += m_nRowHeight;
    }
}

void COptionsWnd::GetRowTexts(int nRow, CString& strTitle, CString& strDescription)
{
    // Any row outside 0..7 yields two empty texts instead of reading past kRowTexts.
    if (nRow < 0 || nRow >= 8) {
        strTitle.Empty();
        strDescription.Empty();
        return;
    }
    strTitle = qvBase64Coder::LoadEncodedString(kRowTexts[nRow][0]);
    strDescription = qvBase64Coder::LoadEncodedString(kRowTexts[nRow][1]);
}

void COptionsWnd::DrawRow(CDC* pDC, const RECT& rcRow, int nRow, BOOL bFocused)
{
    if (bFocused)
        qvxSkin::DrawFocusedRow(pDC, rcRow, m_clrFocusTop, m_clrFocusBottom);

    int height = rcRow.bottom - rcRow.top;
    int size = 0;
    UINT nIcon = g_PNGIcons.GetIconId(bFocused ? ICON_ARROW_RIGHT : ICON_STATE_IDLE, 16, &size);
    CRect rcIcon(rcRow.left + ScaleX(4), rcRow.top + (height - size) / 2, 0, 0);
    rcIcon.right = rcIcon.left + size;
    rcIcon.bottom = rcIcon.top + size;
    if (nIcon)
        g_Images.DrawResource(pDC->GetSafeHdc(), nIcon, L"PNG", &rcIcon);

    CString strTitle, strDescription;
    GetRowTexts(nRow, strTitle, strDescription);
    COLORREF clrOld = pDC->SetTextColor(kWhite);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontBold);
    int x = rcIcon.right + ScaleX(4);
    CSize ext = pDC->GetTextExtent(strTitle);
    // The title is centred on the row's upper quarter line and the description on its lower one.
    // Example: a 44 px row puts their centres 11 px below the top and 11 px above the bottom.
    int y = rcRow.top + height / 4 - ext.cy / 2;
    qvxSkin::DrawClippedText(pDC, x, y, CRect(x, y, x + ext.cx, y + ext.cy), strTitle);
    pDC->SelectObject(&g_Interface.m_fontNormal);
    ext = pDC->GetTextExtent(strDescription);
    y = rcRow.bottom - height / 4 - ext.cy / 2;
    qvxSkin::DrawClippedText(pDC, x, y, CRect(x, y, x + ext.cx, y + ext.cy), strDescription);
    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
}

void COptionsWnd::DrawFrame(CDC* pDC)
{
    CRect bar = GetTabBar(m_rcClient);
    DrawGradientLine(pDC->GetSafeHdc(), bar.left, bar.top, bar.right, bar.bottom, TRUE, m_clrFocusTop,
                     g_Interface.m_clrFaceLight, BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128));
    DrawTabBar(pDC, bar);
}

void COptionsWnd::DrawTabBar(CDC* pDC, const RECT& rcBar)
{
    DrawScreenTabBar(pDC, rcBar, 3004, m_nFocus, m_rcScreenIcons, nullptr);
}

// ---------------------------------------------------------------------------
// Input

BOOL COptionsWnd::OnLButtonDown(UINT, int x, int y)
{
    // Returns nonzero only when the tap was handled, which is what makes the view repaint.
    if (!m_rcClient.PtInRect(CPoint(x, y)))
        return 0;
    if (y > GetTabBar(m_rcClient).top) {
        int code = HitTestScreenIcons(x, y);
        if (code) {
            // The tapped code is also left in g_Options as the pending focus, so the screen
            // switched to can take it as its focus when it paints, as OnPaint here does.
            m_nFocus = code;
            g_Skin.SetCurrentScreen(ScreenOfFocus(code));
            g_Options.m_nPendingFocus = code;
            qvxSkin::InvalidateView(TRUE);
            qvxSkin::RelayoutView();
            return 1;
        }
    }
    int row = HitTestRow(x, y);
    if (row < 0)
        return 0;
    m_nFocus = row;
    qvxSkin::InvalidateView(TRUE);
    // The page runs modally inside this call. The focus and invalidation are set first, so the row
    // shows as chosen once the page closes.
    OpenCategory(row);
    return 1;
}

void COptionsWnd::ActivateFocus()
{
    // Does nothing unless the focus is a tab-bar icon.
    int screen = ScreenOfFocus(m_nFocus);
    if (screen < 0)
        return;
    g_Skin.SetCurrentScreen(screen);
    g_Options.m_nPendingFocus = m_nFocus;
    qvxSkin::InvalidateView(TRUE);
    qvxSkin::RelayoutView();
}

BOOL COptionsWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Left and Right move only among the icons. Up and Down run through the rows and wrap past
    // either end onto the Home icon, and from any icon Up goes to the last row and Down to the
    // first. Example: on row 0, Up moves to FOCUS_HOME_ICON.
    BOOL bOnRow = m_nFocus >= 0;
    switch (nChar) {
    case VK_RETURN:
        if (bOnRow)
            OpenCategory(m_nFocus);
        else
            ActivateFocus();
        break;
    case VK_LEFT:
        if (!bOnRow) {
            if (m_nFocus == FOCUS_HOME_ICON)
                m_nFocus = FOCUS_OPTIONS_ICON;
            else if (m_nFocus == FOCUS_LOGS_ICON)
                m_nFocus = FOCUS_TORRENTS_ICON;
            else
                m_nFocus -= 1;
        }
        break;
    case VK_RIGHT:
        if (!bOnRow) {
            if (m_nFocus == FOCUS_OPTIONS_ICON)
                m_nFocus = FOCUS_HOME_ICON;
            else if (m_nFocus == FOCUS_TORRENTS_ICON)
                m_nFocus = FOCUS_LOGS_ICON;
            else
                m_nFocus += 1;
        }
        break;
    case VK_UP:
        if (!bOnRow)
            m_nFocus = m_nRows - 1;
        else if (m_nFocus == 0)
            m_nFocus = FOCUS_HOME_ICON;
        else
            m_nFocus -= 1;
        break;
    case VK_DOWN:
        if (!bOnRow)
            m_nFocus = 0;
        else if (m_nFocus == m_nRows - 1)
            m_nFocus = FOCUS_HOME_ICON;
        else
            m_nFocus += 1;
        break;
    // Keys not handled here return 0, so the view does not repaint for them.
    default: return 0;
    }
    EnsureFocusVisible();
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

void COptionsWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL)
{
    // Only the soft-key menu is rebuilt. It is emptied and filled again every time it opens, and
    // the loop also ends if a deletion fails.
    if (nIndex != ID_SOFTKEY_MENU || !pPopupMenu)
        return;
    while (pPopupMenu->GetMenuItemCount() > 0 && pPopupMenu->DeleteMenu(0, MF_BYPOSITION)) {
    }
    AppendStandardItems(pPopupMenu);
}

void COptionsWnd::AppendStandardItems(CMenu* pPopupMenu)
{
    CMenu views;
    views.CreatePopupMenu();
    // Four view items with consecutive ids, one per screen, titled from consecutive string ids.
    for (UINT i = 0; i < 4; ++i)
        views.AppendMenu(MF_STRING, 32788 + i, qvBase64Coder::LoadEncodedString(3001 + i));
    // Detach hands each submenu to the parent menu, so the local CMenu's destructor leaves it
    // alive.
    pPopupMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(views.Detach()),
                           qvBase64Coder::LoadEncodedString(2018));
    CMenu tools;
    tools.CreatePopupMenu();
    // Help (the page shipped with the program) beside About, on every screen.
    tools.AppendMenu(MF_STRING, ID_HELP_PAGE, qvBase64Coder::LoadEncodedString(3071));
    tools.AppendMenu(MF_STRING, 57664, qvBase64Coder::LoadEncodedString(2021));
    pPopupMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(tools.Detach()),
                           qvBase64Coder::LoadEncodedString(2019));
    pPopupMenu->AppendMenu(MF_SEPARATOR);
    pPopupMenu->AppendMenu(MF_STRING, 32861, qvBase64Coder::LoadEncodedString(2020));
}

// ---------------------------------------------------------------------------
// The settings pages: each created with no parent for one modal run, its result
// not examined (the page writes and applies its settings itself). What the page
// (or a guide it opened) wrote is stored as it closes, not only at exit: a
// program killed, or a device whose battery ran out, keeps what was confirmed.

namespace {

// The save runs whatever DoModal returns, so a cancelled page also triggers a save.
template <class TPage>
void RunPage()
{
    TPage page;
    page.DoModal();
    g_Options.SaveNow();
}

}  // namespace

// Row numbers outside 0..7 open nothing.
void COptionsWnd::OpenCategory(int nRow)
{
    switch (nRow) {
    case 0: RunPage<CGeneralDlg>(); break;
    case 1: RunPage<CConnectionSettingsDlg>(); break;
    case 2: RunPage<CBandwidthDlg>(); break;
    case 3: RunPage<CExtensionDlg>(); break;
    case 4: RunPage<CProtocolEncryptionDlg>(); break;
    case 5: RunPage<CProxyDlg>(); break;
    case 6: RunPage<CLogsDlg>(); break;
    case 7: RunPage<CLimitsDlg>(); break;
    default: break;
    }
}
