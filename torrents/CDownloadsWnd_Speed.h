// Detail tab 5: a line graph of the selected download's download and upload
// rates, one sample per paint of the pane. Every relayout starts a new graph.
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class qvGraphLine;

class CDownloadsWnd_Speed : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Speed();
    ~CDownloadsWnd_Speed() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    // Also makes a new graph.
    void UpdateScroll(int left, int top, int right, int bottom) override;
    BOOL HitTestRow(int x, int y, int* pnRow) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    // The graph's rectangle inside the pane's client rectangle.
    static CRect GetGraphRect(const CRect& client, int nRowHeight);

    qvGraphLine* m_pGraph;
};
