#include "torrents/CDownloadsWnd_Transfers.h"

CDownloadsWnd_Transfers::CDownloadsWnd_Transfers() {}
CDownloadsWnd_Transfers::~CDownloadsWnd_Transfers() = default;

void CDownloadsWnd_Transfers::GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    (void)pDC;
    (void)rect;
    (void)line1;
    (void)line2;
}

void CDownloadsWnd_Transfers::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

BOOL CDownloadsWnd_Transfers::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Transfers::ActivateRow(int nRow)
{
    (void)nRow;
}

BOOL CDownloadsWnd_Transfers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Transfers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 1);
}

void CDownloadsWnd_Transfers::DrawRows(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

void CDownloadsWnd_Transfers::DrawRow(CDC* pDC, const CRect& rect, int nRow, BOOL bFocused)
{
    (void)pDC;
    (void)rect;
    (void)nRow;
    (void)bFocused;
}

void CDownloadsWnd_Transfers::GetRowTexts(CDC* pDC, const CRect& rect, int nRow, CString& label, CString& value)
{
    (void)pDC;
    (void)rect;
    (void)nRow;
    (void)label;
    (void)value;
}
