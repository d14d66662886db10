// Detail tab 4: the shown download's piece map as a grid of square cells, each
// standing for one piece or a run of neighbouring pieces, in seven colour
// steps by the share of its pieces held.
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Pieces : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Pieces();
    ~CDownloadsWnd_Pieces() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    void UpdateScroll(int left, int top, int right, int bottom) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    // -1 (Enter on the header) and -2 (a tap in the top band) close the view.
    void ActivateRow(int nRow) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    void DrawPieceMap(CDC* pDC, const CRect& rect);

    // The grid arithmetic, kept apart so that it can be checked on its own.
    struct Grid {
        int nCell;     // side of a cell in pixels
        int nColumns;
        int nRows;
        int x0, y0;    // top-left corner of the grid
        double dRatio;  // pieces per cell
    };
    static Grid GetGrid(const CRect& rect, int nCell, int nPieces);
    // The pieces first .. last - 1 of the cell that starts at dStart.
    static void GetCellPieces(double dStart, double dRatio, int* pnFirst, int* pnLast);
    // Colour step 0..6 of a cell holding nHeld of nCount pieces.
    static int GetColorIndex(int nHeld, int nCount);

    // The seven colours, built at the first drawing and kept for the run.
    static COLORREF s_Colors[7];
    static BOOL s_bColors;
};
