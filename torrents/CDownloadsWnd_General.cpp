#include "torrents/CDownloadsWnd_General.h"

CDownloadsWnd_General::CDownloadsWnd_General() {}
CDownloadsWnd_General::~CDownloadsWnd_General() = default;

void CDownloadsWnd_General::GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    (void)pDC;
    (void)rect;
    (void)line1;
    (void)line2;
}

void CDownloadsWnd_General::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

BOOL CDownloadsWnd_General::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_General::ActivateRow(int nRow)
{
    (void)nRow;
}

BOOL CDownloadsWnd_General::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_General::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 0);
}

void CDownloadsWnd_General::DrawRows(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

void CDownloadsWnd_General::DrawRow(CDC* pDC, int nRow, const CRect& rect, BOOL bFocused)
{
    (void)pDC;
    (void)nRow;
    (void)rect;
    (void)bFocused;
}

void CDownloadsWnd_General::GetRowTexts(CDC* pDC, int nRow, const CRect& rect, CString& line1, CString& line2)
{
    (void)pDC;
    (void)nRow;
    (void)rect;
    (void)line1;
    (void)line2;
}

void CDownloadsWnd_General::GetSavePathTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    (void)pDC;
    (void)rect;
    (void)line1;
    (void)line2;
}

void CDownloadsWnd_General::GetSizeTexts(CString& line1, CString& line2)
{
    (void)line1;
    (void)line2;
}

void CDownloadsWnd_General::GetCommentTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    (void)pDC;
    (void)rect;
    (void)line1;
    (void)line2;
}
