// Detail tab 7: the tracker the engine currently uses for the shown download
// and the time to its next announce; its menus force a re-announce and enter a
// tracker login. Focus codes: -2 the header, -1 the tracker row.
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Trackers : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Trackers();
    ~CDownloadsWnd_Trackers() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    // -2 closes the detail view.
    void ActivateRow(int nRow) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    void DrawTrackers(CDC* pDC, const CRect& rect, BOOL bFocused);
    BOOL OnTapAndHold(int x, int y);

    // Shortens a tracker URL: while wider than nSpace its last 6 characters
    // give way to "..." (3 shorter per step) until it fits or only "..." is left.
    static CString CutTrackerText(CDC* pDC, const CString& text, int nSpace);
};
