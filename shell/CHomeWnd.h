// The Home screen (screen 0): four large rows of actions and a status strip
// with the session's transfer figures. Row 0 is a carousel of the four ways to
// get a torrent in (a .torrent file to download, a URL, a .torrent to seed, a
// new torrent); row 1 goes to one of the other screens; row 2 opens the help
// page; row 3 the Speed Guide. The status strip is a band at the bottom in
// portrait and a column at the right in landscape.
//
// A plain object owned by g_Skin; it paints into the view's surface and has no
// tab bar. All sizes are 96-DPI sizes scaled to the screen. User-interface
// thread only.
#pragma once

#include <afxwin.h>

class CHomeWnd {
public:
    CHomeWnd();
    virtual ~CHomeWnd();

    CHomeWnd(const CHomeWnd&) = delete;
    CHomeWnd& operator=(const CHomeWnd&) = delete;

    void OnPaint(CDC* pDC, const RECT& rcClient);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // Always 1.
    BOOL OnLButtonDown(UINT nFlags, int x, int y);
    // 1 when the key was handled.
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The shared vertical scroll rule of every screen and pane, on the view's
    // scroll bar: line, page, thumb, top and bottom, clamped to 0 ..
    // maximum - page + 1; a changed position is written back and the view
    // repainted. Always 1.
    static BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    // Runs the carousel's current action (also the left soft key, from any screen).
    void LaunchAction();

    // ---- layout and parts, public for the container's tests ----
    void UpdateScroll();
    void EnsureFocusVisible();
    // The row under the point (0 to 3), or -1.
    int HitTestRow(int x, int y);
    // The page: rows that fit above (portrait) or beside (landscape) the strip.
    int GetPage();
    void UpdateRowHeight();
    void OnActionRowTap(int x, int y);
    void OnScreenRowTap(int x, int y);
    void ShowChosenScreen();
    void OpenHelpPage();
    void OpenSpeedGuide();
    void AddTorrentFile();
    void AddTorrentFromUrl();
    void AddTorrentForSeeding();
    void CreateTorrent();

    // Row icon's id and pixel size for a row, focused or not.
    UINT GetRowIconId(int nRow, BOOL bFocused, int* pnSize);
    void GetRowTexts(int nRow, BOOL bFocused, CString& strTitle, CString& strDescription);

    CRect m_rcImage;          // the status strip's image as last drawn
    COLORREF m_clrFocusTop;
    COLORREF m_clrFocusBottom;
    int m_nRowHeight;         // 2 x 22 scaled (set at each layout and paint)
    int m_nFocus;             // focused row 0 to 3
    CRect m_rcClient;         // client rectangle of the last paint
    int m_nAction;            // 0 file, 1 URL, 2 seed, 3 create
    int m_nScreenChoice;      // row 1: 0 Torrents, 1 Logs, 2 Options
    CRect m_rcScreenIcons[3];
    CRect m_rcPrevAction;
    CRect m_rcNextAction;

private:
    // The area the rows fill: the client less the status strip.
    CRect GetRowsArea(const RECT& rcClient) const;
    CRect GetStripArea(const RECT& rcClient) const;
    void DrawHeaderPortrait(CDC* pDC, const RECT& rcStrip);
    void DrawHeaderLandscape(CDC* pDC, const RECT& rcStrip);
    void DrawStripImage(CDC* pDC, const RECT& rcStrip, BOOL bLandscape);
    void DrawRows(CDC* pDC, const RECT& rcArea);
    void DrawRow(CDC* pDC, const RECT& rcRow, BOOL bFocused, int nRow);
    static int ScreenIconsLeft(const RECT& rcRow);
    void DrawScreenIcons(CDC* pDC, const RECT& rcRow);
    // Sends WM_QVX_ADDTORRENT to the view with the path.
    static void SendAddTorrent(int nKind, const CString& strPath);
};
