#include "torrents/CDownloadsWnd_Pieces.h"

CDownloadsWnd_Pieces::CDownloadsWnd_Pieces() {}
CDownloadsWnd_Pieces::~CDownloadsWnd_Pieces() = default;

void CDownloadsWnd_Pieces::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

void CDownloadsWnd_Pieces::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

BOOL CDownloadsWnd_Pieces::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Pieces::ActivateRow(int nRow)
{
    (void)nRow;
}

BOOL CDownloadsWnd_Pieces::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Pieces::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 4);
}

void CDownloadsWnd_Pieces::DrawPieceMap(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

CDownloadsWnd_Pieces::Grid CDownloadsWnd_Pieces::GetGrid(const CRect& rect, int nCell, int nPieces)
{
    (void)rect;
    (void)nCell;
    (void)nPieces;
    return Grid{};
}

void CDownloadsWnd_Pieces::GetCellPieces(double dStart, double dRatio, int* pnFirst, int* pnLast)
{
    (void)dStart;
    (void)dRatio;
    (void)pnFirst;
    (void)pnLast;
}

int CDownloadsWnd_Pieces::GetColorIndex(int nHeld, int nCount)
{
    (void)nHeld;
    (void)nCount;
    return 0;
}

COLORREF CDownloadsWnd_Pieces::s_Colors[7] = {};
BOOL CDownloadsWnd_Pieces::s_bColors = FALSE;
