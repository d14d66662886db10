// Detail tab 1: state and amounts, times, download and upload rates with their
// limits, peers and seeds, under the header drawn as the first scrolled row.
// The two rate rows open the per-download limit dialog.
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Transfers : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Transfers();
    ~CDownloadsWnd_Transfers() override;

    void GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2) override;
    void Paint(CDC* pDC, const CRect& rect) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    void ActivateRow(int nRow) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    void DrawRows(CDC* pDC, const CRect& rect);
    void DrawRow(CDC* pDC, const CRect& rect, int nRow, BOOL bFocused);
    // Row 0: the two header lines; rows 1-6: label and value.
    void GetRowTexts(CDC* pDC, const CRect& rect, int nRow, CString& label, CString& value);
};
