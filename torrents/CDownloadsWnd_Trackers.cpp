#include "torrents/CDownloadsWnd_Trackers.h"

CDownloadsWnd_Trackers::CDownloadsWnd_Trackers() {}
CDownloadsWnd_Trackers::~CDownloadsWnd_Trackers() = default;

void CDownloadsWnd_Trackers::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

BOOL CDownloadsWnd_Trackers::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Trackers::ActivateRow(int nRow)
{
    (void)nRow;
}

BOOL CDownloadsWnd_Trackers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Trackers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 7);
}

void CDownloadsWnd_Trackers::DrawTrackers(CDC* pDC, const CRect& rect, BOOL bFocused)
{
    (void)pDC;
    (void)rect;
    (void)bFocused;
}

BOOL CDownloadsWnd_Trackers::OnTapAndHold(int x, int y)
{
    (void)x;
    (void)y;
    return 0;
}

CString CDownloadsWnd_Trackers::CutTrackerText(CDC* pDC, const CString& text, int nSpace)
{
    (void)pDC;
    (void)text;
    (void)nSpace;
    return CString();
}
