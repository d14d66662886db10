// The Options screen (screen 3): a scrollable list of the eight settings
// categories above a tab bar. Tapping a row, or Enter on the focused row,
// opens that category's settings page as a modal dialog; the tab bar's icons
// switch to the other screens.
//
// A plain object owned by g_Skin; it paints into the view's surface. Sizes are
// 96-DPI sizes scaled to the screen. User-interface thread only.
#pragma once

#include <afxwin.h>

class COptionsWnd {
public:
    COptionsWnd();
    virtual ~COptionsWnd();

    COptionsWnd(const COptionsWnd&) = delete;
    COptionsWnd& operator=(const COptionsWnd&) = delete;

    void OnPaint(CDC* pDC, const RECT& rcClient);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // 1 when taken.
    BOOL OnLButtonDown(UINT nFlags, int x, int y);
    // 1 when handled.
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The standard screen menu (also the Home screen's): for popup 402 only,
    // empties it and appends Views (the four screens), Tools (About), a
    // separator and Exit.
    static void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // Appends those four entries to a menu.
    static void AppendStandardItems(CMenu* pPopupMenu);

    // Opens the settings page of a row (0 to 7) modally; other values do nothing.
    void OpenCategory(int nRow);

    // ---- layout and parts ----
    void Relayout();
    void UpdateScroll(const RECT& rcClient);
    // The rows shown whole above the tab bar of a client rectangle (sets the row height).
    int RowsInView(const RECT& rcClient);
    void EnsureFocusVisible();
    // The row under the point, or -1.
    int HitTestRow(int x, int y);
    // The tab bar icon's focus code under the point, or 0.
    int HitTestScreenIcons(int x, int y);
    void ActivateFocus();
    void GetRowTexts(int nRow, CString& strTitle, CString& strDescription);
    // The tab bar band of a client rectangle.
    static CRect GetTabBar(const RECT& rcClient);

    CRect m_rcClient;
    CRect m_rcScreenIcons[4];  // Home, Torrents, Logs, Options
    int m_nRows;               // 8
    int m_nRowHeight;          // 2 x 22 scaled (set at each layout and paint)
    int m_nFocus;              // a row 0 to 7, or -13, -12, -8, -7
    COLORREF m_clrFocusTop;
    COLORREF m_clrFocusBottom;

private:
    void DrawRows(CDC* pDC);
    void DrawRow(CDC* pDC, const RECT& rcRow, int nRow, BOOL bFocused);
    void DrawFrame(CDC* pDC);
    void DrawTabBar(CDC* pDC, const RECT& rcBar);
};

// The screen icons of a tab bar (Home, Torrents, Logs, Options), laid out
// along a band: Home at its left, Torrents beside it and a little higher,
// Options at its right, Logs beside that; with the screen's title in the
// middle and the focused icon framed. Shared by the Options and Logs screens.
void DrawScreenTabBar(CDC* pDC, const RECT& rcBar, UINT nTitleId, int nFocus, CRect rcIcons[4], CRect* prcTitle);
// The focus code of each screen icon, in the tab bar's order.
extern const int g_nScreenIconFocus[4];
