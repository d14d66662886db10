#include "torrents/CDownloadsWnd_Speed.h"

CDownloadsWnd_Speed::CDownloadsWnd_Speed() : m_pGraph(nullptr) {}
CDownloadsWnd_Speed::~CDownloadsWnd_Speed() = default;

void CDownloadsWnd_Speed::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

void CDownloadsWnd_Speed::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

BOOL CDownloadsWnd_Speed::HitTestRow(int x, int y, int* pnRow)
{
    (void)x;
    (void)y;
    (void)pnRow;
    return 0;
}

BOOL CDownloadsWnd_Speed::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

BOOL CDownloadsWnd_Speed::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Speed::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 5);
}

CRect CDownloadsWnd_Speed::GetGraphRect(const CRect& client, int nRowHeight)
{
    (void)client;
    (void)nRowHeight;
    return CRect();
}
