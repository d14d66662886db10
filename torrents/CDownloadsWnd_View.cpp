#include "torrents/CDownloadsWnd_View.h"

#include "torrents/CDownloadsWnd_ViewTest.h"

namespace {

CWnd* s_pTestView = nullptr;

}  // namespace

void SetListViewForTests(CWnd* pView)
{
    s_pTestView = pView;
}

namespace listview {

CWnd* View()
{
    if (s_pTestView)
        return s_pTestView;
    return nullptr;
}

void Invalidate()
{
    if (CWnd* pView = View())
        pView->InvalidateRect(nullptr, TRUE);
}

void Relayout()
{
}

CRect ClientRect()
{
    CRect rc(0, 0, 0, 0);
    if (CWnd* pView = View())
        pView->GetClientRect(&rc);
    return rc;
}

int GetScrollPos()
{
    CWnd* pView = View();
    return pView ? pView->GetScrollPos(SB_VERT) : 0;
}

void SetScrollPos(int nPos)
{
    if (CWnd* pView = View())
        pView->SetScrollPos(SB_VERT, nPos, TRUE);
}

void SetScrollRange(int nMax, int nPage)
{
    CWnd* pView = View();
    if (!pView)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = nMax;
    si.nPage = static_cast<UINT>(nPage < 0 ? 0 : nPage);
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void PostVScroll(int nCode)
{
    if (CWnd* pView = View())
        pView->PostMessage(WM_VSCROLL, MAKEWPARAM(nCode, 0), 0);
}

CPoint ToScreen(CPoint pt)
{
    if (CWnd* pView = View())
        pView->ClientToScreen(&pt);
    return pt;
}

void TrackMenu(CMenu* pMenu, CPoint ptScreen)
{
    if (CWnd* pView = View())
        pMenu->TrackPopupMenu(0, ptScreen.x, ptScreen.y, pView);
}

void SetCurrentScreen(int /*nScreen*/)
{
}

int RunRateDialog(const CString& /*strTitle*/, const CString& /*strDescription*/, int* /*pnValue*/)
{
    return IDCANCEL;
}

int RunCommentDialog(CString* /*pstrText*/)
{
    return IDCANCEL;
}

int RunSelectFolderDialog(CString* /*pstrPath*/)
{
    return IDCANCEL;
}

int Ask(UINT nTextId, UINT nType)
{
    CString text;
    text.LoadString(nTextId);
    return ::MessageBoxW(nullptr, text, L"Quorvelix", nType);
}

}  // namespace listview
