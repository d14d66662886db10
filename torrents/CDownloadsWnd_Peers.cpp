#include "torrents/CDownloadsWnd_Peers.h"
#include <libtorrent/peer_info.hpp>


CDownloadsWnd_Peers::CDownloadsWnd_Peers() : m_nSortColumn(2), m_nSortDirection(0), m_dwLastRefresh(0), m_bSortLoaded(FALSE) {}
CDownloadsWnd_Peers::~CDownloadsWnd_Peers() = default;

void CDownloadsWnd_Peers::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
}

void CDownloadsWnd_Peers::UpdateScroll(int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

BOOL CDownloadsWnd_Peers::OnLButtonDown(UINT nFlags, int x, int y)
{
    (void)nFlags;
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Peers::ActivateRow(int nRow)
{
    (void)nRow;
}

BOOL CDownloadsWnd_Peers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    return KeyA(nChar);
}

void CDownloadsWnd_Peers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)pPopupMenu;
    (void)nIndex;
    (void)bSysMenu;
    if (BeginPaneMenu(pPopupMenu, nIndex))
        EndPaneMenu(pPopupMenu, 3);
}

void CDownloadsWnd_Peers::DrawList(CDC* pDC, const CRect& rect)
{
    (void)pDC;
    (void)rect;
}

void CDownloadsWnd_Peers::RefreshPeers()
{
}

void CDownloadsWnd_Peers::SortPeers()
{
}

void CDownloadsWnd_Peers::SwapPeers(int i, int j)
{
    (void)i;
    (void)j;
}

void CDownloadsWnd_Peers::GetColumnTexts(const lt::peer_info& a, const lt::peer_info& b, CString& textA, CString& textB)
{
    (void)a;
    (void)b;
    (void)textA;
    (void)textB;
}

void CDownloadsWnd_Peers::DrawPeerRow(CDC* pDC, const CRect& rect, BOOL bSeparator, BOOL bFocused, int nPeer)
{
    (void)pDC;
    (void)rect;
    (void)bSeparator;
    (void)bFocused;
    (void)nPeer;
}

CString CDownloadsWnd_Peers::GetSourceText(int nSource)
{
    (void)nSource;
    return CString();
}

CString CDownloadsWnd_Peers::GetEncryptionText(unsigned int nFlags)
{
    (void)nFlags;
    return CString();
}

CString CDownloadsWnd_Peers::GetExtensionText(unsigned int nFlags)
{
    (void)nFlags;
    return CString();
}

CString CDownloadsWnd_Peers::GetUploadOnlyText(unsigned int nFlags)
{
    (void)nFlags;
    return CString();
}

CString CDownloadsWnd_Peers::GetFlagsText(unsigned int nFlags)
{
    (void)nFlags;
    return CString();
}

CString CDownloadsWnd_Peers::GetPeerLetters(const lt::peer_info& peer)
{
    (void)peer;
    return CString();
}

CString CDownloadsWnd_Peers::GetAddressText(const lt::peer_info& peer)
{
    (void)peer;
    return CString();
}

void CDownloadsWnd_Peers::OnSortCommand(UINT nId)
{
    (void)nId;
}

BOOL CDownloadsWnd_Peers::OnTapAndHold(int x, int y)
{
    (void)x;
    (void)y;
    return 0;
}

void CDownloadsWnd_Peers::LoadSortColumn()
{
}

bool CDownloadsWnd_Peers::NeedsSwap(const lt::peer_info& a, const lt::peer_info& b)
{
    (void)a;
    (void)b;
    return 0;
}

void CDownloadsWnd_Peers::BuildSortMenu(CMenu& menu)
{
    (void)menu;
}
