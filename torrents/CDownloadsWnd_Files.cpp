#include "torrents/CDownloadsWnd_Files.h"

CDownloadsWnd_Files::CDownloadsWnd_Files() : m_nTabBarHeight(24), m_bDragging(0), m_nChecked(0) {}
CDownloadsWnd_Files::~CDownloadsWnd_Files() = default;

void CDownloadsWnd_Files::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

void CDownloadsWnd_Files::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

BOOL CDownloadsWnd_Files::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

BOOL CDownloadsWnd_Files::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Files::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 2);
}

BOOL CDownloadsWnd_Files::OnLButtonUp(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

BOOL CDownloadsWnd_Files::OnMouseMove(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

BOOL CDownloadsWnd_Files::OnTapAndHold(int x, int y)
{
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Files::OnCommand(UINT nId)
{
    (void)nId;
}

void CDownloadsWnd_Files::DrawFileList(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

void CDownloadsWnd_Files::DrawFileRow(CDC* pDC, const CRect& rect, BOOL bMarked, BOOL bFocused, int nFile)
{
    (void)pDC;
    (void)rect;
    (void)bMarked;
    (void)bFocused;
    (void)nFile;
}

CString CDownloadsWnd_Files::GetFileNameTail(const CString& path)
{
    (void)path;
    return CString();
}

void CDownloadsWnd_Files::SelectRow(int nRow)
{
    (void)nRow;
}

void CDownloadsWnd_Files::SetFileChecked(int nRow, BOOL bChecked)
{
    (void)nRow;
    (void)bChecked;
}

void CDownloadsWnd_Files::CheckAll(BOOL bChecked)
{
    (void)bChecked;
}

void CDownloadsWnd_Files::InvertChecks()
{
}

void CDownloadsWnd_Files::SetCheckedPriority(int nPriority)
{
    (void)nPriority;
}

int CDownloadsWnd_Files::GetFilePercent(INT64 nDone, INT64 nSize)
{
    (void)nDone;
    (void)nSize;
    return 0;
}

int CDownloadsWnd_Files::GetPriorityIconType(int nPriority)
{
    (void)nPriority;
    return 0;
}

DownloadFileEntry* CDownloadsWnd_Files::GetFile(int nRow)
{
    (void)nRow;
    return nullptr;
}
