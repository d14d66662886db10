#include "torrents/CDownloadsWnd_Logs.h"

CDownloadsWnd_Logs::CDownloadsWnd_Logs() : m_nLastCount(0), m_bCountChanged(0) {}
CDownloadsWnd_Logs::~CDownloadsWnd_Logs() = default;

void CDownloadsWnd_Logs::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

void CDownloadsWnd_Logs::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

BOOL CDownloadsWnd_Logs::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

BOOL CDownloadsWnd_Logs::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Logs::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 6);
}

BOOL CDownloadsWnd_Logs::OnTapAndHold(int x, int y)
{
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Logs::ScrollToEnd()
{
}

void CDownloadsWnd_Logs::DrawLogLines(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

void CDownloadsWnd_Logs::DrawLogLine(CDC* pDC, const CRect& rect, const DownloadEvent& event, BOOL bFocused)
{
    (void)pDC;
    (void)rect;
    (void)event;
    (void)bFocused;
}

CString CDownloadsWnd_Logs::GetStampText(const DownloadEvent& event)
{
    (void)event;
    return CString();
}

int CDownloadsWnd_Logs::CutLogText(CDC* pDC, const CString& text, int nSpace, CString& shown)
{
    (void)pDC;
    (void)text;
    (void)nSpace;
    (void)shown;
    return 0;
}
