// The Logs screen (screen 2): the program's log as a console. Every line the
// logger hands to the user interface arrives here (WM_QVX_LOGLINE -> view ->
// g_Skin.AddLogLine); the screen keeps up to 1024 lines, colours them by
// level, wraps them at blanks to the screen's width and shows the newest at
// the bottom, following new lines while it shows the end. A tab bar along the
// bottom carries the title and the four screen icons.
//
// Scrolling counts wrapped rows: the scroll position p shows the rows up to
// p - 1 at the bottom of the text area; p = total rows shows the end and
// p = 0 an empty area (the scroll range's first page is empty room above the
// first row).
//
// A plain object owned by g_Skin; it collects lines also while another screen
// is shown. User-interface thread only; the lock guards the lines, counts and
// scroll position.
#pragma once

#include <afxwin.h>

#include <mutex>
#include <vector>

// One log line as shown, with the lengths of the rows it wraps into.
class CTextLine {
public:
    CTextLine(int nLevel, LPCWSTR pszText);
    virtual ~CTextLine();

    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // Splits the text into rows of at most nChars characters, at blanks only:
    // when a row has grown past nChars at a blank or at the end, it ends at the
    // blank before, and the next row begins with that blank. A word longer than
    // a row keeps a row of its own (cut when drawn). The row count (at least 1).
    int WrapText(int nChars);
    void AddBreak(int nLength);
    // Draws the rows, the last one in rcLastRow and each earlier one a row
    // height higher; rows whose bottom is not above nLimit are skipped.
    void Draw(CDC* pDC, const RECT& rcLastRow, int nLimit);

    CString m_strText;
    int* m_pRowLengths;  // m_nRows entries, or NULL
    int m_nRows;         // 0: not wrapped yet
    int m_nLevel;
};

class CLogsWnd {
public:
    // No lines, the focus on the Home icon, everything to be wrapped.
    CLogsWnd();
    // Deletes the lines.
    virtual ~CLogsWnd();

    CLogsWnd(const CLogsWnd&) = delete;
    CLogsWnd& operator=(const CLogsWnd&) = delete;

    // The line is kept only with General.bVerbose set, a level-3 line only
    // with General.bDebug set too; General.bShowTimeStamp prefixes the local
    // time. The text is copied.
    void AddLine(int nLevel, LPCWSTR pszText);
    // Deletes every line; with bRepaint also resets the scroll bar and repaints.
    void Clear(BOOL bRepaint);

    void OnPaint(CDC* pDC, const RECT& rcClient);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    BOOL OnLButtonDown(UINT nFlags, int x, int y);
    // The context menu (time stamps, auto-scroll, clear, logging); 1.
    BOOL OnTapAndHold(int x, int y);
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // 1.
    BOOL OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    // ---- parts ----
    void SetClientRect(const RECT& rc);
    // bFull: range and page too, else only the position.
    void UpdateScroll(BOOL bFull);
    void DrawLines(CDC* pDC, const RECT& rcArea);
    void DrawFrame(CDC* pDC, const RECT& rcClient);
    // The tab bar icon's focus code under the point, or 0.
    int HitTestScreenIcons(int x, int y);
    void ActivateFocus();
    // The four items of both menus (32868 checked when bCheckVerbose).
    static void AppendLogItems(CMenu* pMenu, BOOL bCheckVerbose);

    int GetLineCount();
    CTextLine* GetLine(int nIndex);

    COLORREF m_clrLevels[5];
    int m_nFocus;
    std::vector<CTextLine*> m_Lines;
    int m_nScrollPos;
    int m_nTotalRows;
    int m_nCharWidth;
    int m_nLineHeight;
    BOOL m_bRewrap;
    std::recursive_mutex m_Lock;
    CRect m_rcClient;
    CRect m_rcScreenIcons[4];
    CRect m_rcTitle;
};
