/*
 * Draws the download's piece map as a grid of square cells under a header. GetGrid fits as many
 * cells of the icon-derived size as the rectangle holds and works out how many pieces each cell
 * covers. DrawPieceMap then walks the cells, asking GetCellPieces for each cell's piece range and
 * GetColorIndex for its colour step. The piece map is copied under the download's lock before any
 * counting, and the seven colours are built once, at the first draw.
 */
#include "torrents/CDownloadsWnd_Pieces.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "drawing/qvPNGIcons.h"

COLORREF CDownloadsWnd_Pieces::s_Colors[7] = {};
BOOL CDownloadsWnd_Pieces::s_bColors = FALSE;

CDownloadsWnd_Pieces::CDownloadsWnd_Pieces() = default;
CDownloadsWnd_Pieces::~CDownloadsWnd_Pieces() = default;

void CDownloadsWnd_Pieces::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    CRect header(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    DrawHeader(pDC, header, TRUE, TRUE);
    // The map fills the space between the header row and the tab bar.
    CRect map(rect.left, rect.top + m_nRowHeight, rect.right, rect.bottom - GetTabBarHeight());
    DrawPieceMap(pDC, map);
}

void CDownloadsWnd_Pieces::UpdateScroll(int left, int top, int right, int bottom)
{
    // The pane follows whichever download is selected at each relayout.
    m_pDownload = SelectedDownload();
    CDownloadsWnd_Base::UpdateScroll(left, top, right, bottom);
}

CDownloadsWnd_Pieces::Grid CDownloadsWnd_Pieces::GetGrid(const CRect& rect, int nCell, int nPieces)
{
    Grid g = {};
    // A zero or negative cell size is treated as 1, so the divisions below never divide by zero.
    g.nCell = nCell > 0 ? nCell : 1;
    // One scaled pixel is kept clear on each side before whole cells are counted.
    int innerWidth = rect.Width() - 2 * ScaleX(1);
    int innerHeight = rect.Height() - 2 * ScaleY(1);
    g.nColumns = innerWidth > 0 ? innerWidth / g.nCell : 0;
    g.nRows = innerHeight > 0 ? innerHeight / g.nCell : 0;
    // Leftover pixels are split evenly so the grid is centred: a rectangle 100 wide with cells of
    // 8 gives 12 columns (98 / 8) and x0 = left + 2.
    g.x0 = rect.left + (rect.Width() - g.nColumns * g.nCell) / 2;
    g.y0 = rect.top + (rect.Height() - g.nRows * g.nCell) / 2;
    long long cells = static_cast<long long>(g.nColumns) * g.nRows;
    // With 12 columns and 10 rows (120 cells) and 300 pieces, dRatio is 2.5; when the cells
    // outnumber the pieces, or there are no cells, each cell takes one piece.
    g.dRatio = (cells <= 0 || cells >= nPieces) ? 1.0 : static_cast<double>(nPieces) / static_cast<double>(cells);
    return g;
}

void CDownloadsWnd_Pieces::GetCellPieces(double dStart, double dRatio, int* pnFirst, int* pnLast)
{
    int first = static_cast<int>(dStart);
    // At dStart 5.0 and dRatio 2.5, first is 5 and last is 7; a ratio below one still gives each
    // cell at least one piece.
    int last = static_cast<int>(dStart + dRatio);
    if (last < first + 1)
        last = first + 1;
    *pnFirst = first;
    *pnLast = last;
}

int CDownloadsWnd_Pieces::GetColorIndex(int nHeld, int nCount)
{
    if (nCount <= 0)
        return 0;
    float share = static_cast<float>(nHeld) / static_cast<float>(nCount);
    // Rounding up lifts any cell with a held piece above step 0: 1 held of 2 gives 0.5 × 6 = 3,
    // all held gives 6 and none gives 0.
    return static_cast<int>(std::ceil(share * 6.0f));
}

void CDownloadsWnd_Pieces::DrawPieceMap(CDC* pDC, const CRect& rect)
{
    if (!s_bColors) {
        // Steps 0 and 1 blend the interface face and accent colours; steps 2 to 6 are greens.
        s_Colors[0] = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128);
        s_Colors[1] = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 200);
        s_Colors[2] = RGB(100, 255, 100);
        s_Colors[3] = RGB(50, 255, 50);
        s_Colors[4] = RGB(25, 255, 50);
        s_Colors[5] = RGB(0, 255, 50);
        s_Colors[6] = RGB(0, 255, 0);
        s_bColors = TRUE;
    }
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    int size = 0;
    g_PNGIcons.GetIconId(ICON_PIECE_CELL, 16, &size);
    // Cells are half the size that the piece-cell icon reports at 16.
    int cell = size / 2;
    if (cell <= 0)
        return;
    // The worker sets entries of the map under the download's lock: the paint
    // draws a copy taken under it.
    std::vector<int> map;
    {
        std::lock_guard<std::recursive_mutex> lock(dl->m_Lock);
        map = dl->m_PieceMap;
    }
    const int n = static_cast<int>(map.size());
    if (n == 0)
        return;
    Grid g = GetGrid(rect, cell, n);
    // A completed, finished or seeding download draws every cell at step 6 without counting.
    const BOOL allHeld = dl->IsCompleted() || dl->IsFinishedOrSeeding();
    HBRUSH brushes[7] = {};
    double start = 0;
    // Both loops stop once the running start reaches the piece count, so cells past the last piece
    // stay unpainted.
    for (int i = 0; i < g.nRows && start < n; ++i) {
        for (int j = 0; j < g.nColumns && start < n; ++j) {
            int first = 0, last = 0;
            GetCellPieces(start, g.dRatio, &first, &last);
            int index = 6;
            if (!allHeld) {
                int held = 0;
                // The count stops at the map's end, while the divisor stays the cell's full range.
                int end = last < n ? last : n;
                for (int p = first; p < end; ++p)
                    held += map[p] != 0;
                index = GetColorIndex(held, last - first);
            }
            // Brushes are created only for the steps that are used, and all of them are deleted
            // after the loop.
            if (!brushes[index])
                brushes[index] = ::CreateSolidBrush(s_Colors[index]);
            CRect rc(g.x0 + j * cell, g.y0 + i * cell, g.x0 + j * cell + cell, g.y0 + i * cell + cell);
            ::FillRect(pDC->GetSafeHdc(), &rc, brushes[index]);
            pDC->DrawFocusRect(&rc);
            start += g.dRatio;
        }
    }
    for (HBRUSH brush : brushes) {
        if (brush)
            ::DeleteObject(brush);
    }
}

BOOL CDownloadsWnd_Pieces::OnLButtonDown(UINT nFlags, int x, int y)
{
    // A tap inside the client area within the top two rows closes the detail; a tap in that band
    // outside the client area is left unhandled.
    if (m_rcClient.PtInRect(CPoint(x, y)) && y < 2 * m_nRowHeight) {
        ActivateRow(-2);
        return 1;
    }
    if (y < 2 * m_nRowHeight)
        return 0;
    return CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y);
}

void CDownloadsWnd_Pieces::ActivateRow(int nRow)
{
    if (nRow == -1 || nRow == -2)
        CloseDetail();
}

BOOL CDownloadsWnd_Pieces::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    // The map is not a list, so m_nRows is set to one before the key goes to KeyA.
    m_nRows = 1;
    return KeyA(nChar);
}

void CDownloadsWnd_Pieces::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    // EndPaneMenu gets 4, the same number as this tab.
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 4);
}
