// The frame every detail pane of the Torrents screen shares. A pane is a plain
// object without a window: the screen container owns one of each and, while the
// torrent list has its detail view open, routes the view's paint, size, setting
// change, pen, key, scroll and menu events to the pane of the list's current tab
// through the virtual operations below (their order is the routing contract).
// Everything is drawn into the one view's device context.
//
// The base owns: the download shown (taken from the torrent list at every
// paint), the vertical layout (header band, rows, tab bar at the bottom), the
// header with status icon and two-line name, the tab bar with title, arrows and
// the four screen icons, the focus code, row hit testing, the scroll range and
// the navigation actions.
//
// Focus codes: 0 and above a row; -1 the header band; -13 Home, -12 Torrents,
// -11 previous tab, -10 title, -9 next tab, -8 Logs, -7 Options (left to right
// along the tab bar). User-interface thread only.
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

class CDownloadsWnd_Base {
public:
    CDownloadsWnd_Base();
    virtual ~CDownloadsWnd_Base();

    CDownloadsWnd_Base(const CDownloadsWnd_Base&) = delete;
    CDownloadsWnd_Base& operator=(const CDownloadsWnd_Base&) = delete;

    // ---- virtual operations, in routing order ----
    // Rounded header box (bFill: gradient inside; bFill or bFrame: the box),
    // status icon, the name on one or two lines, separator along the bottom.
    virtual void DrawHeader(CDC* pDC, const CRect& rect, BOOL bFill, BOOL bFrame);
    // Splits the shown download's name into two lines that fit the band; line 2
    // is empty when the whole name fits.
    virtual void GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2);
    // Takes the selected download, the colours and any pending focus, then
    // paints the frame (separator and tab bar). Panes paint their rows after it.
    virtual void Paint(CDC* pDC, const CRect& rect);
    virtual void PaintFrame(CDC* pDC, const CRect& rect);
    virtual void DrawTabBar(CDC* pDC, const CRect& rect);
    // Scroll range from the view's client area; scroll position to a focused row.
    virtual void Relayout(UINT nType, int cx, int cy);
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void EnsureFocusVisible();
    // Moves the scroll position so the focused row shows; TRUE when it moved.
    // Unlike EnsureFocusVisible it asks for no repaint, so a paint may call it.
    BOOL ScrollFocusIntoView();
    // Vertical scroll range 0..rows-1 and the page of rows that fit.
    virtual void UpdateScroll(int left, int top, int right, int bottom);
    // The screens' common scroll rule; always 1.
    virtual BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    virtual LRESULT OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // The row under a point, counting from the scroll position.
    virtual BOOL HitTestRow(int x, int y, int* pnRow);
    // Header band and tab bar taps; non-zero when the view should repaint.
    virtual BOOL OnLButtonDown(UINT nFlags, int x, int y);
    // Row -1 closes the detail view.
    virtual void ActivateRow(int nRow);
    virtual BOOL HitTestNavButtons(int x, int y);
    virtual BOOL HitTestScreenIcons(int x, int y);
    // Acts on the focus code: screens, tabs, the title.
    virtual void DoNavAction();
    virtual BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) = 0;
    // Rebuilds the right soft key's popup (index 402); other popups are left alone.
    virtual void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) = 0;

    // The pane's separator: a gradient line along the top or bottom edge.
    void DrawSeparator(CDC* pDC, int left, int top, int right, int bottom, BOOL bAtTop);

    // ---- shared pieces of the panes ----
    // Height of the tab bar (T): Y(24).
    static int GetTabBarHeight();
    // The rounded box of a focused row or the header: region of the rectangle
    // shrunk by one pixel with corners X(10) by Y(4); gradient inside when
    // bFill, one-pixel border in the face colour.
    void DrawRowBox(CDC* pDC, const CRect& rect, BOOL bFill);
    // The name-splitting rule of the header applied to any text in the font
    // selected into pDC: line 1 loses three characters at a time until it fits
    // nSpace; the rest goes to line 2, which ends in "..." while too wide.
    static void SplitTwoLines(CDC* pDC, const CString& text, int nSpace, CString& line1, CString& line2);
    // The status icon of the shown download at 16 px (0 without a download).
    UINT GetStatusIcon(int* pnSize);
    // Draws a PNG icon resource with its top-left corner at (x, y).
    static void DrawIcon(CDC* pDC, UINT nId, int x, int y, int nSize);
    // The common soft-key menu: Close Detail, the pane's own items (added by
    // the caller through AddPaneItems), Details (every tab but nOwnTab), Views,
    // Tools and Exit. Returns FALSE (menu untouched) unless nIndex is 402.
    static BOOL BeginPaneMenu(CMenu* pMenu, UINT nIndex);
    static void EndPaneMenu(CMenu* pMenu, int nOwnTab);
    // Appends an item with an encoded text (nText 0: a separator), or with a
    // text of the caller's; hPopup non-null appends a popup instead.
    static void AppendPaneItem(CMenu* pMenu, UINT nId, UINT nText);
    static void AppendPaneText(CMenu* pMenu, UINT nId, const CString& text, HMENU hPopup = nullptr);
    // Key A of the panes with a fixed header (Logs, Peers, Pieces, Speed, Files)
    // and key B of the panes whose header scrolls as their first row (General,
    // Transfers). Return the key's result.
    BOOL KeyA(UINT nChar);
    BOOL KeyB(UINT nChar);
    // Closes the detail view and lays the view out again.
    static void CloseDetail();

    // ---- the program around the panes ----
    // The view the panes draw into and scroll (null when there is none).
    static CWnd* GetView();
    // Asks the view to lay the current screen out again.
    static void RequestRelayout();
    // Invalidates the whole view with erase.
    static void InvalidateView();
    // A test may paint a pane without the program's view and list: the window
    // set here stands in for the view (null: the program's view), and with
    // bUse the download given stands in for the list's selection.
    static void SetViewForTests(CWnd* pView);
    static void SetDownloadForTests(qvDownload* pDownload, BOOL bUse);

    // ---- fields, in order ----
    vqvObjectSPtr<qvDownload> m_pDownload;
    CRect m_rcClient;
    CRect m_rcScreenIcons[4];  // Home, Torrents, Logs, Options
    CRect m_rcTitle;
    CRect m_rcPrev;
    CRect m_rcNext;
    int m_nRows;
    int m_nRowHeight;
    int m_nFocus;
    COLORREF m_clrTop;
    COLORREF m_clrBottom;

    // The download the torrent list has selected (one row), or none.
    static vqvObjectSPtr<qvDownload> SelectedDownload();
    static BOOL HasTestDownload() { return s_bTestDownload; }
    // The selected download's rate in bytes per second (bUpload: sending).
    static INT64 SelectedRate(BOOL bUpload);

protected:
    // Scroll position of the view (0 without one).
    static int GetScrollPosition();
    // Set by the panes that draw their header as their first scrolled row
    // (General, Transfers): their row f is at scroll index f + 1.
    BOOL m_bHeaderScrolls;

private:
    static CWnd* s_pTestView;
    static qvDownload* s_pTestDownload;
    static BOOL s_bTestDownload;
};
