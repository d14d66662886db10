// The screen container, g_Skin: it owns the screens that paint into the one
// view (Home, Logs, Options and the eight detail panes), knows which screen is
// current, and routes every paint, layout, pen, key, scroll and menu event of
// the view, and most menu commands, to the current screen or detail pane.
// Screen index: 0 Home, 1 Torrents, 2 Logs, 3 Options. The Torrents screen is
// the torrent list g_DownloadsWnd while no detail view is open, else the pane
// of the list's current detail tab.
//
// The screens are plain objects: they share the view's off-screen surface and
// its one vertical scroll bar. Two conventions hold for all of them.
//
// Focus codes of the keyboard navigation: 0 and up is a row of the screen;
// -13 Home icon, -12 Torrents icon, -11 previous detail tab, -10 detail
// title, -9 next detail tab, -8 Logs icon, -7 Options icon, -6 to -2 the
// torrent list's filter tabs, -1 its sort button. Whoever switches the screen
// stores the target's icon code in g_Options.m_nPendingFocus; the target takes
// it on its next paint.
//
// The shared vertical scroll rule (CHomeWnd::OnVScroll) serves the Home and
// Options screens, the torrent list and the panes: the scroll position is the
// number of rows skipped at the top, kept in the view's scroll bar.
//
// User-interface thread only.
#pragma once

#include <afxwin.h>

#include "shell/CHomeWnd.h"
#include "shell/CLogsWnd.h"
#include "shell/COptionsWnd.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/CDownloadsWnd_Base.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"
#include "torrents/qvxScreenHost.h"

// A size type of the program's own: CMainView::OnSize with it skips the class
// library's size handling and lays the current screen out again.
#ifndef RELAYOUT_REQUEST
#define RELAYOUT_REQUEST 1961
#endif

// The right soft key's popup, which the screens empty and fill each time it opens.
#ifndef ID_SOFTKEY_MENU
#define ID_SOFTKEY_MENU 402
#endif

// The screen indexes (SCREEN_...) and the focus codes of the tab bars
// (FOCUS_...) are the screens' own, in torrents/qvxScreenHost.h.

// The container is the Torrents screen's host (qvxScreenHost); the main frame
// hands it to the screen while the frame exists.
class qvxSkin : public qvxScreenHost {
public:
    // Builds the members in order and takes the screen from Views.dwCurrSelect
    // (at construction still its default; the view applies the stored value).
    qvxSkin();
    virtual ~qvxSkin();

    qvxSkin(const qvxSkin&) = delete;
    qvxSkin& operator=(const qvxSkin&) = delete;

    // Stores the index here and in Views.dwCurrSelect, and follows what the
    // Torrents screen shows (FollowTorrentsView).
    void SetCurrentScreen(int nScreen) override;
    int GetCurrentScreen() const { return m_nScreen; }

    // ---- routed to the current screen or pane ----
    // The background gradient over the whole rectangle, then the screen.
    void OnPaint(int left, int top, int right, int bottom, CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // Nonzero when the screen took the event (the view then repaints).
    BOOL OnLButtonDown(UINT nFlags, int x, int y);
    BOOL OnLButtonUp(UINT nFlags, int x, int y);
    BOOL OnMouseMove(UINT nFlags, int x, int y);
    BOOL OnTapAndHold(int x, int y);
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    // Only the popup of index 402 is rebuilt.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    // ---- passed on ----
    void AddLogLine(int nLevel, LPCWSTR pszText);
    void RefreshDownloads();
    void CloseDetail();
    // The Home screen's current carousel action, whatever screen is current.
    void LaunchHomeAction();
    void OnSortCommand(UINT nID);
    void OnDownloadsCommand(UINT nID);
    void OnDetailsCommand(UINT nID);
    void OnFilterCommand(UINT nID);
    void OnQueueCommand(UINT nID);
    void OnSetDownloadLimit();
    void OnSetUploadLimit();
    void OnMoveStorage();
    void OnComment();
    void OnFilesCommand(UINT nID);
    void OnPeersSortCommand(UINT nID);

    // ---- carried out here ----
    // 32858 toggles time stamps, 32859 auto-scroll, 32860 clears the selected
    // download's events (exactly one download selected).
    void OnLogsCommand(UINT nID);
    void ToggleVerbose();
    void ClearLogs();
    void OnForceReannounce();
    void OnTrackerLogin();

    // ---- shared by the screens ----
    // The view's window (g_pMainView), or NULL while there is none.
    static CWnd* GetView();
    // CMainView::OnSize with RELAYOUT_REQUEST: the current screen lays itself
    // out again.
    static void RelayoutView();
    // Invalidates the whole view when there is one.
    static void InvalidateView(BOOL bErase);
    // The view's client rectangle; empty without a view.
    static CRect GetViewClientRect();
    // The view's vertical scroll position (0 without a view).
    static int GetViewScrollPos();
    // Screens run without a view in tests: this window stands in for it, and a
    // relayout goes straight to g_Skin.OnSize. NULL restores the real view.
    static void SetViewForTests(CWnd* pWnd);

    // A PNG icon of a type at a nominal size, top-left corner at (x, y); its
    // pixel size goes to *pnSize (when given). Draws nothing for id 0.
    static void DrawIcon(CDC* pDC, int nType, int nNominal, int x, int y, int* pnSize = nullptr);
    static int GetIconSize(int nType, int nNominal);
    // The focused row's look on the Home and Options screens: a rounded region
    // of the row less 1 px, corners 10 x 4, filled with a vertical gradient
    // from clrTop to clrBottom and outlined 1 px in the button-face colour.
    static void DrawFocusedRow(CDC* pDC, const RECT& rcRow, COLORREF clrTop, COLORREF clrBottom);
    // A vertical (bVertical) or horizontal gradient over a rectangle.
    static void FillGradient(CDC* pDC, int left, int top, int right, int bottom, COLORREF clrFrom, COLORREF clrTo,
                             BOOL bVertical);
    // Text drawn at (x, y), clipped to its rectangle.
    static void DrawClippedText(CDC* pDC, int x, int y, const RECT& rcClip, const CString& text);
    // Screen taller than wide (a square screen counts as portrait).
    static BOOL IsLandscape();

    // The members, in order.
    CDownloadsWnd_General m_wndGeneral;
    CDownloadsWnd_Transfers m_wndTransfers;
    CDownloadsWnd_Files m_wndFiles;
    CDownloadsWnd_Trackers m_wndTrackers;
    CDownloadsWnd_Pieces m_wndPieces;
    CDownloadsWnd_Peers m_wndPeers;
    CDownloadsWnd_Speed m_wndSpeed;
    CDownloadsWnd_Logs m_wndLogsPane;
    CHomeWnd m_wndHome;
    CLogsWnd m_wndLogs;
    COptionsWnd m_wndOptions;
    // 0 Home, 1 Torrents, 2 Logs, 3 Options; any other value routes nowhere.
    int m_nScreen;

    // The pane of the current detail tab, or NULL outside 0 to 7.
    CDownloadsWnd_Base* GetCurrentPane();
    // True while the Torrents screen shows a detail pane.
    BOOL IsDetailShown() const;

    // Follows a switch of what the Torrents screen shows, called where the
    // screen, the detail view or its tab changes (SetCurrentScreen,
    // CDownloadsWnd::SetDetail and SetDetailTab): a detail pane that comes into
    // view (from the list, another tab or another screen) opens at its top with
    // its header in view, and the list comes back at the scroll position it had
    // when it was left. The list and the panes share the view's one scroll bar,
    // so without this each would open at the other's position. Nothing happens
    // when what shows has not changed.
    void FollowTorrentsView() override;

    // ---- the host of the Torrents screen ----
    // g_pMainView, or NULL while there is none (the test view is not seen here).
    CWnd* GetMainView() override;
    // CMainView::OnSize with RELAYOUT_REQUEST on the main view, if there is one.
    void RelayoutMainView() override;

private:
    void DrawBackground(CDC* pDC, const RECT& rc);

    // What the Torrents screen showed at the last switch: -2 another screen,
    // -1 the list, 0 to 7 a detail tab.
    int m_nShown;
    // The list's scroll position when it was last left.
    int m_nListScrollPos;
    // Where the keys went at the last press (KeyPlace): a held key's repeats
    // act only there.
    int m_nKeyPlace = -1;
    // The screen, and on the Torrents screen the list or the detail tab, that
    // takes the keys now.
    int KeyPlace() const;
};

extern qvxSkin g_Skin;
