// Detail tab 6: the shown download's own event log, one event per row with its
// date and time stamp, in a font that tells the kind of event. With automatic
// scrolling on, new events beyond the page move the view to the last page. Its
// context menu also serves the Pieces and Speed tabs.
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Logs : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Logs();
    ~CDownloadsWnd_Logs() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    void UpdateScroll(int left, int top, int right, int bottom) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    // The context menu of the Pieces, Speed and Logs tabs.
    BOOL OnTapAndHold(int x, int y);
    void ScrollToEnd();
    void DrawLogLines(CDC* pDC, const CRect& rect);
    void DrawLogLine(CDC* pDC, const CRect& rect, const DownloadEvent& event, BOOL bFocused);

    // The time stamp of an event: "[date - time]".
    static CString GetStampText(const DownloadEvent& event);
    // Cuts a text that is too wide for nSpace: the first (length - 4)
    // characters and "...", one character fewer at a time while still too wide.
    // Returns the number of characters of text shown (the rest goes on).
    static int CutLogText(CDC* pDC, const CString& text, int nSpace, CString& shown);

    int m_nLastCount;
    int m_bCountChanged;
};
