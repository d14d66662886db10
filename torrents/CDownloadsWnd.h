// The Torrents screen's list of downloads, g_DownloadsWnd. A plain object, not a
// window: the screen container (qvxSkin) routes the view's paint, layout, pen,
// key and menu events to it while no detail view is open, and the detail panes
// read its detail flag, its current tab and its one selected download.
//
// Rows are the downloads of the download manager that pass the current filter,
// in the manager's (queue) order until a sort rearranges both. Selection marks
// live in the downloads (qvDownload::m_bSelected), so they survive rebuilds and
// filters; m_nSelected counts only the marked rows that are visible, and every
// command walks the visible rows only.
//
// Focus codes (shared with the other screens): rows 0 and up; filter tabs -6 to
// -2 (tab i is i - 6); the sort button -1; footer -13 Home, -12 Torrents, -11
// previous tab, -10 title, -9 next tab, -8 Logs, -7 Options.
//
// User-interface thread only. m_Lock is recursive: the remove command holds it
// across a rebuild, and messages dispatched inside a modal dialog or menu may
// take it again.
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

#include <mutex>
#include <vector>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

// Detail tabs (m_nDetailTab), in the order of the commands 32813-32820.
enum {
    DETAIL_TAB_GENERAL = 0,
    DETAIL_TAB_TRANSFERS = 1,
    DETAIL_TAB_FILES = 2,
    DETAIL_TAB_PEERS = 3,
    DETAIL_TAB_PIECES = 4,
    DETAIL_TAB_SPEED = 5,
    DETAIL_TAB_LOGS = 6,
    DETAIL_TAB_TRACKERS = 7,
};

class CDownloadsWnd {
public:
    CDownloadsWnd();
    virtual ~CDownloadsWnd();

    CDownloadsWnd(const CDownloadsWnd&) = delete;
    CDownloadsWnd& operator=(const CDownloadsWnd&) = delete;

    // ---- members, in this order ----
    std::recursive_mutex m_Lock;  // m_Items and the walks over the rows
    int m_bDetail;                // 1 while the screen shows the detail view
    int m_nDetailTab;             // 0 General .. 7 Trackers
    int m_bDragging;              // a drag selection is under way
    int m_nSelected;              // visible rows whose download is selected
    CRect m_rcFilterTab[5];       // as last painted
    CRect m_rcScreenIcon[4];      // Home, Torrents, Logs, Options
    CRect m_rcSortButton;
    CRect m_rcTitle;              // footer title
    CRect m_rcPrevTab;            // footer arrows
    CRect m_rcNextTab;
    DWORD m_dwCycleTick;          // start of the rotation of the rows' third text
    CRect m_rcClient;             // of the last paint
    int m_nRows;                  // rows, copied at every scroll update
    int m_nRowHeight;             // 2 x Y(22)
    int m_nTopMargin;             // top of the first row; set by every paint
    int m_nBottomMargin;          // footer band height Y(24)
    int m_nFocus;                 // row index or focus code; -1 at start
    std::vector<vqvObjectSPtr<qvDownload>> m_Items;  // the visible rows, display order
    int m_nSortColumn;            // 0..11; 12 while the sort menu is open
    int m_nSortDirection;         // 0 never sorted, 1 ascending, 2 descending
    int m_nFilter;                // 0 All, 1 Download, 2 Upload, 3 Active, 4 InActive
    COLORREF m_clrRowTop;         // set at every paint
    COLORREF m_clrRowBottom;
    // The row the pen was last over in this stroke (-1: none): moves the
    // window did not take in time arrive merged, so a drag selects every row
    // from there to the pen, not only the row under it.
    int m_nDragRow;

    // ---- model, filters and sorting ----
    // Rows from the download manager through the filter; then waits (pumping
    // messages) for a running delete worker. The row focus stays on its
    // download where that is still a row; the detail view closes when the
    // download it showed is no longer the one selected row. Does not sort.
    void Rebuild();
    void Clear();
    BOOL MatchesFilter(vqvObjectSPtr<qvDownload> download);
    // Scroll range from the view's client rectangle; the sort column from the
    // setting Downloads.dwSortBy.
    void Relayout();
    void OnSortCommand(UINT nID);    // 32793..32804
    void OnFilterCommand(UINT nID);  // 32841..32845
    // Stable sort of the rows by the sort column and direction; the download
    // manager's list follows.
    void SortItems();
    // Exchanges the rows of a and b; FALSE (nothing changed) when either is not a row.
    BOOL SwapItems(vqvObjectSPtr<qvDownload> a, vqvObjectSPtr<qvDownload> b);
    void SetItemSelected(int nRow, BOOL bSelected);
    void SelectAll(BOOL bSelected);
    void InvertSelection();
    // The download of the one selected visible row; empty unless exactly one.
    vqvObjectSPtr<qvDownload> GetSelectedDownload();
    BOOL IsAnySelectedQueued();
    BOOL IsAnySelectedStoppedOrPaused();
    // Payload rates of the selected download in bytes/s; 0 without one.
    INT64 GetSelectedDownloadRate();
    INT64 GetSelectedUploadRate();
    CString GetStatusText(vqvObjectSPtr<qvDownload> download);
    // Resource id of the status icon at nominal size 16 (0 when there is none);
    // *pnSize receives its size in pixels.
    UINT GetStatusIconId(vqvObjectSPtr<qvDownload> download, int* pnSize);
    CString GetTimeLeftText(vqvObjectSPtr<qvDownload> download);

    // ---- painting and layout ----
    void OnPaint(CDC* pDC, const CRect& rcClient);
    void OnSize(UINT nType, int cx, int cy);
    int OnSettingChange(UINT uFlags = 0, LPCWSTR lpszSection = nullptr);
    void UpdateScroll(const CRect& rcClient);
    // The previous (bPrevious set, type 10) or next (type 11) arrow at 16.
    UINT GetArrowIconId(BOOL bPrevious, int* pnSize);

    // ---- commands on the selected downloads ----
    void OnDownloadsCommand(UINT nID);  // 32805..32812
    void StopSelected();
    void PauseSelected();
    void ResumeSelected();
    void RemoveSelected();
    void ShowDetailTab(UINT nID);  // 32813..32820
    void MoveStorage();
    void EditComment();
    void SetRateLimit(int nWhich);      // 1 upload, 0 download
    void OnQueueCommand(UINT nID);      // 32885..32888
    void MoveSelectedInQueue(int how);  // 0 up, 1 top, 2 down, 3 bottom

    // ---- input and menus ----
    int OnLButtonDown(UINT nFlags, int x, int y);
    int OnLButtonUp(UINT nFlags, int x, int y);
    int OnMouseMove(UINT nFlags, int x, int y);
    int OnTapAndHold(int x, int y);
    int OnKeyDown(UINT nChar, UINT nRepCnt = 0, UINT nFlags = 0);
    // The soft-key menu: acts only on popup 402.
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu = FALSE);
    BOOL HitTestRow(int x, int y, int* pnRow);
    int HitTestFilterTabs(int x, int y);
    int HitTestScreenIcons(int x, int y);
    int HitTestNavButtons(int x, int y);
    void DoNavAction();
    // The one navigation of the tab bars, for the list's footer and the detail
    // panes' tab bar alike: a screen icon's code switches the screen (the
    // Torrents icon on the list, with the detail view closed), the arrows' codes
    // the detail tab (wrapping), the title's opens the detail view. Other codes
    // do nothing. The caller keeps its focus and repaints.
    void Navigate(int nFocus);
    // The focus code of screen icon i (0 Home, 1 Torrents, 2 Logs, 3 Options).
    static int ScreenIconFocus(int nIcon);
    void EnsureFocusVisible();
    void SelectRow(int nRow);
    void ShowSortMenu();
    // For the detail frame: opens the detail view on the current tab.
    void OpenDetail();
    // Open (1) or close (0) the detail view, and the detail tab shown. Every
    // switch goes through these: the screen container follows it at once
    // (the list and the panes share the view's scroll bar).
    void SetDetail(int bDetail);
    void SetDetailTab(int nTab);

protected:
    void DrawHeader(CDC* pDC, const CRect& rc);
    void DrawTitle(CDC* pDC, const CRect& rc);
    void DrawSortButton(CDC* pDC, const CRect& rc);
    void DrawArrow(CDC* pDC, const CRect& rc, COLORREF clr, int nDirection, int nSize);
    void DrawItems(CDC* pDC, const CRect& rc);
    void DrawItem(CDC* pDC, const CRect& rcRow, vqvObjectSPtr<qvDownload> download, BOOL bSelected, BOOL bFocused,
                  BOOL bSeparator);
    void DrawBottomBar(CDC* pDC, const CRect& rc);
    void DrawFooter(CDC* pDC, const CRect& rcBand);
    void DrawSeparator(CDC* pDC, const CRect& rc, BOOL bAtTop);

    // Appends the items the context and soft-key menus share (commands on the
    // selection); bAllTabs offers the Trackers tab too.
    void AppendSelectionItems(CMenu* pMenu, BOOL bAllTabs);
    // Row focus kept inside the rows after a rebuild left fewer of them.
    int ClampedRowFocus();
    // Row height and margins from the screen's resolution, which is not known
    // yet when the global object is constructed.
    void UpdateMetrics();
};

extern CDownloadsWnd g_DownloadsWnd;
