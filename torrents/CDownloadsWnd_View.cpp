#include "torrents/CDownloadsWnd_View.h"

#include <cwchar>
#include <type_traits>

#include "torrents/CDownloadsWnd_ViewTest.h"

#include "dialogs/CSetRateDlg.h"
#include "shell/CMainView.h"
#include "shell/qvxSkin.h"
#define QVX_LIST_HAVE_VIEW 1
#define QVX_LIST_HAVE_SKIN 1
#define QVX_LIST_HAVE_RATE_DIALOG 1
#include "dialogs/CSelectFolderDlg.h"
#define QVX_LIST_HAVE_FOLDER_DIALOG 1
#include "dialogs/CCommentDlg.h"
#define QVX_LIST_HAVE_COMMENT_DIALOG 1

namespace {

CWnd* s_pTestView = nullptr;

// Copies a text into a member that is either a text object or a character array.
template <class T>
void SetText(T& member, const CString& text)
{
    if constexpr (std::is_array_v<T>) {
        constexpr size_t n = std::extent_v<T>;
        std::wcsncpy(member, text, n - 1);
        member[n - 1] = 0;
    } else {
        member = text;
    }
}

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
#ifdef QVX_LIST_HAVE_VIEW
    return g_pMainView;
#else
    return nullptr;
#endif
}

void Invalidate()
{
    if (CWnd* pView = View())
        pView->InvalidateRect(nullptr, TRUE);
}

void Relayout()
{
#ifdef QVX_LIST_HAVE_VIEW
    if (!s_pTestView && g_pMainView)
        g_pMainView->OnSize(RELAYOUT_REQUEST, 0, 0);
#endif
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

void SetCurrentScreen(int nScreen)
{
#ifdef QVX_LIST_HAVE_SKIN
    g_Skin.SetCurrentScreen(nScreen);
#else
    (void)nScreen;
#endif
}

int RunRateDialog(const CString& strTitle, const CString& strDescription, int* pnValue)
{
#ifdef QVX_LIST_HAVE_RATE_DIALOG
    CSetRateDlg dlg;
    SetText(dlg.m_strTitle, strTitle);
    SetText(dlg.m_strDescription, strDescription);
    dlg.m_nValue = static_cast<decltype(dlg.m_nValue)>(*pnValue);
    if (dlg.DoModal() == IDCANCEL)
        return IDCANCEL;
    *pnValue = static_cast<int>(dlg.m_nValue);
    return IDOK;
#else
    (void)strTitle;
    (void)strDescription;
    (void)pnValue;
    return IDCANCEL;
#endif
}

int RunCommentDialog(CString* pstrText)
{
#ifdef QVX_LIST_HAVE_COMMENT_DIALOG
    CCommentDlg dlg;
    SetText(dlg.m_strText, *pstrText);
    if (dlg.DoModal() == IDCANCEL)
        return IDCANCEL;
    *pstrText = CString(dlg.m_strText);
    return IDOK;
#else
    (void)pstrText;
    return IDCANCEL;
#endif
}

int RunSelectFolderDialog(CString* pstrPath)
{
#ifdef QVX_LIST_HAVE_FOLDER_DIALOG
    CSelectFolderDlg dlg;
    SetText(dlg.m_szPath, *pstrPath);
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    *pstrPath = CString(dlg.m_szPath);
    return IDOK;
#else
    (void)pstrPath;
    return IDCANCEL;
#endif
}

int Ask(UINT nTextId, UINT nType)
{
    CString text;
    text.LoadString(nTextId);
    return ::MessageBoxW(nullptr, text, L"Quorvelix", nType);
}

}  // namespace listview
