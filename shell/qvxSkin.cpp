/*
 * Implements the screen container: each view event goes to the Home, Logs or Options screen, the
 * torrent list or the pane of the list's current detail tab, chosen from m_nScreen and
 * g_DownloadsWnd's detail state at the moment of the call. The static helpers give the screens
 * their view (or the test window in its place) and shared drawing: icons, gradients, the focused
 * row and clipped text. FollowTorrentsView keeps the list's scroll position while the panes use
 * the shared scroll bar, and OnKeyDown drops a held key's repeats once the key's place has
 * changed. Some menu commands are passed to the list or a pane; others act here on g_Options or
 * the selected download.
 */
#include "shell/qvxSkin.h"

#include "dialogs/CBtTrackerPasswordDlg.h"

#include <libtorrent/torrent_handle.hpp>

#include "app/qvDownload.h"
#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"

#include "shell/CMainView.h"

namespace {

// When set, GetView, InvalidateView, GetViewClientRect and GetViewScrollPos use this window
// instead of g_pMainView.
CWnd* s_pTestView = nullptr;

// GDI gradient vertices take 16-bit channels, so each 8-bit channel is shifted into the high byte:
// 0x80 becomes 0x8000, 0xFF becomes 0xFF00.
TRIVERTEX Vertex(int x, int y, COLORREF c)
{
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    v.Red = static_cast<COLOR16>(GetRValue(c) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(c) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(c) << 8);
    v.Alpha = 0;
    return v;
}

}  // namespace

// m_nShown starts at -2, the value meaning another screen, so the first FollowTorrentsView on the
// Torrents screen counts as a change and acts.
qvxSkin::qvxSkin() : m_nScreen(static_cast<int>(g_Options.dwCurrSelect)), m_nShown(-2), m_nListScrollPos(0) {}

qvxSkin::~qvxSkin() = default;

void qvxSkin::SetCurrentScreen(int nScreen)
{
    // Set before FollowTorrentsView, which reads m_nScreen to work out what the Torrents screen
    // now shows.
    m_nScreen = nScreen;
    g_Options.dwCurrSelect = static_cast<DWORD>(nScreen);
    FollowTorrentsView();
}

// ---------------------------------------------------------------------------
// The view

CWnd* qvxSkin::GetView()
{
    if (s_pTestView)
        return s_pTestView;
    return g_pMainView;
}

void qvxSkin::SetViewForTests(CWnd* pWnd)
{
    s_pTestView = pWnd;
}

CWnd* qvxSkin::GetMainView()
{
    return g_pMainView;
}

void qvxSkin::RelayoutMainView()
{
    if (g_pMainView)
        g_pMainView->OnSize(RELAYOUT_REQUEST, 0, 0);
}

void qvxSkin::RelayoutView()
{
    // With a test window the relayout goes to the global g_Skin, not to this object, since there
    // is no main view to pass it on.
    if (s_pTestView) {
        g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
        return;
    }
    if (g_pMainView)
        g_pMainView->OnSize(RELAYOUT_REQUEST, 0, 0);
}

void qvxSkin::InvalidateView(BOOL bErase)
{
    CWnd* pView = GetView();
    // A CWnd object with no window yet has no handle, and is skipped as if there were no view.
    if (pView && pView->GetSafeHwnd())
        pView->Invalidate(bErase);
}

CRect qvxSkin::GetViewClientRect()
{
    CRect rc(0, 0, 0, 0);
    CWnd* pView = GetView();
    if (pView && pView->GetSafeHwnd())
        pView->GetClientRect(&rc);
    return rc;
}

int qvxSkin::GetViewScrollPos()
{
    CWnd* pView = GetView();
    return pView && pView->GetSafeHwnd() ? pView->GetScrollPos(SB_VERT) : 0;
}

// ---------------------------------------------------------------------------
// Drawing helpers

BOOL qvxSkin::IsLandscape()
{
    // Nonzero when the screen's height is less than its width; equal sides give zero.
    return GetSystemMetrics(SM_CYSCREEN) < GetSystemMetrics(SM_CXSCREEN);
}

int qvxSkin::GetIconSize(int nType, int nNominal)
{
    int size = 0;
    // Only the pixel size the icon table reports is wanted here; the returned id is dropped.
    g_PNGIcons.GetIconId(nType, nNominal, &size);
    return size;
}

void qvxSkin::DrawIcon(CDC* pDC, int nType, int nNominal, int x, int y, int* pnSize)
{
    int size = 0;
    UINT nID = g_PNGIcons.GetIconId(nType, nNominal, &size);
    if (pnSize)
        *pnSize = size;
    // The size is reported even when there is no icon, so callers can lay out space for it either
    // way.
    if (!nID)
        return;
    CRect rc(x, y, x + size, y + size);
    g_Images.DrawResource(pDC->GetSafeHdc(), nID, L"PNG", &rc);
}

void qvxSkin::FillGradient(CDC* pDC, int left, int top, int right, int bottom, COLORREF clrFrom, COLORREF clrTo,
                           BOOL bVertical)
{
    TRIVERTEX vertices[2] = {Vertex(left, top, clrFrom), Vertex(right, bottom, clrTo)};
    // Vertex 0 is the upper-left and vertex 1 the lower-right corner of the one rectangle filled.
    GRADIENT_RECT mesh{0, 1};
    pDC->GradientFill(vertices, 2, &mesh, 1, bVertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void qvxSkin::DrawFocusedRow(CDC* pDC, const RECT& rcRow, COLORREF clrTop, COLORREF clrBottom)
{
    CRect rc(rcRow);
    rc.DeflateRect(1, 1);
    HRGN hRgn = RoundRectRegion(rc.left, rc.top, rc.right, rc.bottom, 10, 4);
    // Without a region nothing is drawn, neither the fill nor the frame.
    if (!hRgn)
        return;
    HDC hdc = pDC->GetSafeHdc();
    // The saved state holds the clip before SelectClipRgn; restoring it lets the frame and any
    // later drawing reach outside the rounded region.
    int saved = SaveDC(hdc);
    SelectClipRgn(hdc, hRgn);
    FillGradient(pDC, rc.left, rc.top, rc.right, rc.bottom, clrTop, clrBottom, TRUE);
    RestoreDC(hdc, saved);
    HBRUSH hBrush = CreateSolidBrush(g_Interface.m_clrFace);
    // The 1 x 1 frame is drawn after the clip is restored, so it lies along the region's edge; the
    // brush and region are then deleted, as nothing keeps them.
    FillRegionFrame(hdc, hRgn, hBrush, 1, 1);
    DeleteObject(hBrush);
    DeleteObject(hRgn);
}

void qvxSkin::DrawClippedText(CDC* pDC, int x, int y, const RECT& rcClip, const CString& text)
{
    // Empty text is skipped, so no call is made with a zero-length string.
    if (text.IsEmpty())
        return;
    pDC->ExtTextOut(x, y, ETO_CLIPPED, &rcClip, text, nullptr);
}

void qvxSkin::DrawBackground(CDC* pDC, const RECT& rc)
{
    // The accent at the top edge, the half-way blend of button face and accent
    // at the bottom.
    TRIVERTEX vertices[2] = {
        Vertex(rc.right, rc.bottom, BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128)),
        Vertex(rc.left, rc.top, g_Interface.m_clrAccent),
    };
    GRADIENT_RECT mesh{0, 1};
    pDC->GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

// ---------------------------------------------------------------------------
// Routing

BOOL qvxSkin::IsDetailShown() const
{
    // True only on the Torrents screen with the detail view open; on other screens
    // g_DownloadsWnd's detail flag is not looked at.
    return m_nScreen == SCREEN_TORRENTS && g_DownloadsWnd.m_bDetail;
}

CDownloadsWnd_Base* qvxSkin::GetCurrentPane()
{
    // The detail tab index maps to the panes in this order, which is not the order the members are
    // declared in: Pieces is tab 4, Trackers tab 7.
    switch (g_DownloadsWnd.m_nDetailTab) {
    case 0: return &m_wndGeneral;
    case 1: return &m_wndTransfers;
    case 2: return &m_wndFiles;
    case 3: return &m_wndPeers;
    case 4: return &m_wndPieces;
    case 5: return &m_wndSpeed;
    case 6: return &m_wndLogsPane;
    case 7: return &m_wndTrackers;
    default: return nullptr;
    }
}

void qvxSkin::FollowTorrentsView()
{
    // For example: another screen gives -2, the Torrents list -1, and the Files tab (2) of the
    // detail view 2.
    int shown = -2;
    if (m_nScreen == SCREEN_TORRENTS)
        shown = g_DownloadsWnd.m_bDetail ? g_DownloadsWnd.m_nDetailTab : -1;
    if (shown == m_nShown)
        return;
    const int before = m_nShown;
    m_nShown = shown;
    CWnd* pView = GetView();
    const bool hasView = pView && pView->GetSafeHwnd();
    // Leaving the list: its position is read now, before a pane's reset to 0 or another screen's
    // own scrolling overwrites the shared scroll bar.
    if (before == -1)
        m_nListScrollPos = GetViewScrollPos();
    if (shown >= 0) {
        CDownloadsWnd_Base* pPane = GetCurrentPane();
        // m_nShown is already updated here, so a later call with the same state does nothing even
        // though this one returned early.
        if (!pPane || !hasView)
            return;
        // A row focus kept from the pane's last showing would scroll the pane
        // to that row at its next layout; the header takes the focus instead.
        if (pPane->m_nFocus >= 0)
            pPane->m_nFocus = -1;
        // Laid out again first so the scroll bar's range is the pane's, then the position goes to
        // its top.
        pPane->Relayout(RELAYOUT_REQUEST, 0, 0);
        pView->SetScrollPos(SB_VERT, 0, TRUE);
    } else if (shown == -1 && before != -1 && hasView) {
        // Back on the list from a pane or from another screen: both left the
        // view's position at their own. The list's range first, or a shorter
        // range from before would clip the list's position.
        g_DownloadsWnd.UpdateScroll(GetViewClientRect());
        pView->SetScrollPos(SB_VERT, m_nListScrollPos, TRUE);
    }
}

void qvxSkin::OnPaint(int left, int top, int right, int bottom, CDC* pDC)
{
    CRect rc(left, top, right, bottom);
    // The background covers the whole rectangle first; the current screen then paints over it.
    DrawBackground(pDC, rc);
    switch (m_nScreen) {
    case SCREEN_HOME: m_wndHome.OnPaint(pDC, rc); break;
    case SCREEN_TORRENTS:
        // On the Torrents screen the detail flag picks the list or a pane; with a tab outside 0 to
        // 7 nothing is painted over the background.
        if (!g_DownloadsWnd.m_bDetail)
            g_DownloadsWnd.OnPaint(pDC, rc);
        else if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            pPane->Paint(pDC, rc);
        break;
    case SCREEN_LOGS: m_wndLogs.OnPaint(pDC, rc); break;
    case SCREEN_OPTIONS: m_wndOptions.OnPaint(pDC, rc); break;
    default: break;
    }
}

void qvxSkin::OnSize(UINT nType, int cx, int cy)
{
    switch (m_nScreen) {
    case SCREEN_HOME: m_wndHome.OnSize(nType, cx, cy); break;
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            g_DownloadsWnd.OnSize(nType, cx, cy);
        else if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            pPane->OnSize(nType, cx, cy);
        break;
    case SCREEN_LOGS: m_wndLogs.OnSize(nType, cx, cy); break;
    case SCREEN_OPTIONS: m_wndOptions.OnSize(nType, cx, cy); break;
    default: break;
    }
}

void qvxSkin::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    switch (m_nScreen) {
    case SCREEN_HOME: m_wndHome.OnSettingChange(uFlags, lpszSection); break;
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            g_DownloadsWnd.OnSettingChange(uFlags, lpszSection);
        else if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            pPane->OnSettingChange(uFlags, lpszSection);
        break;
    case SCREEN_LOGS: m_wndLogs.OnSettingChange(uFlags, lpszSection); break;
    case SCREEN_OPTIONS: m_wndOptions.OnSettingChange(uFlags, lpszSection); break;
    default: break;
    }
}

BOOL qvxSkin::OnLButtonDown(UINT nFlags, int x, int y)
{
    switch (m_nScreen) {
    case SCREEN_HOME: return m_wndHome.OnLButtonDown(nFlags, x, y);
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            return g_DownloadsWnd.OnLButtonDown(nFlags, x, y);
        if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            return pPane->OnLButtonDown(nFlags, x, y);
        return 0;
    case SCREEN_LOGS: return m_wndLogs.OnLButtonDown(nFlags, x, y);
    case SCREEN_OPTIONS: return m_wndOptions.OnLButtonDown(nFlags, x, y);
    default: return 0;
    }
}

BOOL qvxSkin::OnLButtonUp(UINT nFlags, int x, int y)
{
    // Button-up only matters to the torrent list and the Files pane (tab 2); every other screen
    // and pane reports it not taken.
    if (m_nScreen != SCREEN_TORRENTS)
        return 0;
    if (!g_DownloadsWnd.m_bDetail)
        return g_DownloadsWnd.OnLButtonUp(nFlags, x, y);
    if (g_DownloadsWnd.m_nDetailTab == 2)
        return m_wndFiles.OnLButtonUp(nFlags, x, y);
    return 0;
}

BOOL qvxSkin::OnMouseMove(UINT nFlags, int x, int y)
{
    if (m_nScreen != SCREEN_TORRENTS)
        return 0;
    if (!g_DownloadsWnd.m_bDetail)
        return g_DownloadsWnd.OnMouseMove(nFlags, x, y);
    if (g_DownloadsWnd.m_nDetailTab == 2)
        return m_wndFiles.OnMouseMove(nFlags, x, y);
    return 0;
}

BOOL qvxSkin::OnTapAndHold(int x, int y)
{
    // The Home and Options screens and the General and Transfers panes have no press-and-hold menu
    // and report 0.
    switch (m_nScreen) {
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            return g_DownloadsWnd.OnTapAndHold(x, y);
        switch (g_DownloadsWnd.m_nDetailTab) {
        case 2: return m_wndFiles.OnTapAndHold(x, y);
        case 3: return m_wndPeers.OnTapAndHold(x, y);
        // The Pieces and Speed panes have no menu of their own: the Logs
        // pane's context menu serves them.
        case 4:
        case 5:
        case 6: return m_wndLogsPane.OnTapAndHold(x, y);
        case 7: return m_wndTrackers.OnTapAndHold(x, y);
        default: return 0;
        }
    case SCREEN_LOGS: return m_wndLogs.OnTapAndHold(x, y);
    default: return 0;
    }
}

int qvxSkin::KeyPlace() const
{
    // Panes are numbered from 16 so they never equal a screen index 0 to 3: the Peers tab (3)
    // gives 19, while the list itself gives 1.
    if (m_nScreen == SCREEN_TORRENTS && g_DownloadsWnd.m_bDetail)
        return 16 + g_DownloadsWnd.m_nDetailTab;
    return m_nScreen;
}

BOOL qvxSkin::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A held key's repeats act only where its press did: a press that switched
    // the screen or the pane (Enter on an icon of the tab bar) would otherwise
    // act at once on whatever the new screen has in focus, which the user has
    // not yet seen (Home's first row opens the file picker). And Enter acts
    // once per press, as a tap does: held, it opened the help page once per
    // repeat, or selected a row and cleared it again. The arrows repeat, to
    // move on.
    if (!(nFlags & KF_REPEAT))
        m_nKeyPlace = KeyPlace();
    else if (m_nKeyPlace != KeyPlace() || nChar == VK_RETURN)
        return 0;
    // Reached only by a first press, or by a repeat of a key other than Enter in the place where
    // its press went.
    switch (m_nScreen) {
    case SCREEN_HOME: return m_wndHome.OnKeyDown(nChar, nRepCnt, nFlags);
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            return g_DownloadsWnd.OnKeyDown(nChar, nRepCnt, nFlags);
        if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            return pPane->OnKeyDown(nChar, nRepCnt, nFlags);
        return 0;
    case SCREEN_LOGS: return m_wndLogs.OnKeyDown(nChar, nRepCnt, nFlags);
    case SCREEN_OPTIONS: return m_wndOptions.OnKeyDown(nChar, nRepCnt, nFlags);
    default: return 0;
    }
}

BOOL qvxSkin::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    switch (m_nScreen) {
    case SCREEN_HOME:
    // Home, Options and the torrent list share CHomeWnd's static scroll rule; only the Logs screen
    // and the panes handle scrolling their own way.
    case SCREEN_OPTIONS: return CHomeWnd::OnVScroll(nSBCode, nPos, pScrollBar);
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            return CHomeWnd::OnVScroll(nSBCode, nPos, pScrollBar);
        if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            return pPane->OnVScroll(nSBCode, nPos, pScrollBar);
        return 0;
    case SCREEN_LOGS: return m_wndLogs.OnVScroll(nSBCode, nPos, pScrollBar);
    default: return 0;
    }
}

void qvxSkin::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    switch (m_nScreen) {
    case SCREEN_HOME:
    // Home and Options share the standard screen menu of COptionsWnd, which rebuilds only popup
    // 402.
    case SCREEN_OPTIONS: COptionsWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu); break;
    case SCREEN_TORRENTS:
        if (!g_DownloadsWnd.m_bDetail)
            g_DownloadsWnd.OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
        else if (CDownloadsWnd_Base* pPane = GetCurrentPane())
            pPane->OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
        break;
    case SCREEN_LOGS: m_wndLogs.OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Passed on

void qvxSkin::AddLogLine(int nLevel, LPCWSTR pszText)
{
    m_wndLogs.AddLine(nLevel, pszText);
}

void qvxSkin::RefreshDownloads()
{
    g_DownloadsWnd.Rebuild();
}

void qvxSkin::CloseDetail()
{
    g_DownloadsWnd.SetDetail(0);
}

void qvxSkin::LaunchHomeAction()
{
    m_wndHome.LaunchAction();
}

void qvxSkin::OnSortCommand(UINT nID)
{
    g_DownloadsWnd.OnSortCommand(nID);
}

void qvxSkin::OnDownloadsCommand(UINT nID)
{
    g_DownloadsWnd.OnDownloadsCommand(nID);
}

void qvxSkin::OnDetailsCommand(UINT nID)
{
    g_DownloadsWnd.ShowDetailTab(nID);
}

void qvxSkin::OnFilterCommand(UINT nID)
{
    g_DownloadsWnd.OnFilterCommand(nID);
}

void qvxSkin::OnQueueCommand(UINT nID)
{
    g_DownloadsWnd.OnQueueCommand(nID);
}

void qvxSkin::OnSetDownloadLimit()
{
    g_DownloadsWnd.SetRateLimit(0);
}

void qvxSkin::OnSetUploadLimit()
{
    g_DownloadsWnd.SetRateLimit(1);
}

void qvxSkin::OnMoveStorage()
{
    g_DownloadsWnd.MoveStorage();
}

void qvxSkin::OnComment()
{
    g_DownloadsWnd.EditComment();
}

void qvxSkin::OnFilesCommand(UINT nID)
{
    m_wndFiles.OnCommand(nID);
}

void qvxSkin::OnPeersSortCommand(UINT nID)
{
    m_wndPeers.OnSortCommand(nID);
}

// ---------------------------------------------------------------------------
// Carried out here

void qvxSkin::OnLogsCommand(UINT nID)
{
    switch (nID) {
    case 32858: g_Options.bShowTimeStamp = !g_Options.bShowTimeStamp; break;
    case 32859: g_Options.bAutoScroll = !g_Options.bAutoScroll; break;
    case 32860:
        // Nothing is cleared when no download comes back from the selection.
        if (vqvObjectSPtr<qvDownload> download = g_DownloadsWnd.GetSelectedDownload())
            download->m_Events.Clear();
        break;
    default: break;
    }
}

void qvxSkin::ToggleVerbose()
{
    // Only the flag changes here; nothing is redrawn or logged by this call.
    g_Options.bVerbose = !g_Options.bVerbose;
}

void qvxSkin::ClearLogs()
{
    // Passes TRUE to the Logs screen's Clear, whatever screen is current.
    m_wndLogs.Clear(TRUE);
}

void qvxSkin::OnForceReannounce()
{
    // Without a selected download there is nothing to announce.
    vqvObjectSPtr<qvDownload> download = g_DownloadsWnd.GetSelectedDownload();
    if (!download)
        return;
    lt::torrent_handle handle = download->GetHandle();
    try {
        // The user asked for it now: the tracker's minimum interval does not hold
        // it back (the engine otherwise waits that interval out).
        if (handle.is_valid())
            handle.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    } catch (...) {
        // A torrent that left the engine meanwhile: nothing to announce.
    }
}

// The tracker login dialog for the selected download; it stores the login in
// the download and sends it to the engine itself.
void qvxSkin::OnTrackerLogin()
{
    vqvObjectSPtr<qvDownload> download = g_DownloadsWnd.GetSelectedDownload();
    if (!download)
        return;
    CBtTrackerPasswordDlg dlg;
    // The dialog holds a shared pointer to the download, so the download stays alive while the
    // dialog is open even if the list changes.
    dlg.m_spDownload = download;
    dlg.DoModal();
}
