/*
 * Sends the list's requests to one window: the test window when one is set, otherwise the screen
 * host's main view. Each call does nothing when neither exists. Screen switches and relayouts go
 * to the host directly. The dialog helpers copy values into a dialog's members, run it modally and
 * copy the results back only when it is accepted.
 */
#include "torrents/CDownloadsWnd_View.h"

#include <cwchar>
#include <type_traits>

#include "torrents/CDownloadsWnd_ViewTest.h"

#include "dialogs/CCommentDlg.h"
#include "dialogs/CSelectFolderDlg.h"
#include "dialogs/CSetRateDlg.h"
#include "torrents/qvxScreenHost.h"

namespace {

// Set only through SetListViewForTests; while non-null, View returns it ahead of the host's main
// view.
CWnd* s_pTestView = nullptr;

// Copies a text into a member that is either a text object or a character array.
template <class T>
void SetText(T& member, const CString& text)
{
    // For a fixed array, the text is cut to n - 1 characters and the last slot is set to 0, so a
    // longer text is truncated but stays terminated.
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
    qvxScreenHost* pHost = GetScreenHost();
    return pHost ? pHost->GetMainView() : nullptr;
}

void Invalidate()
{
    if (CWnd* pView = View())
        pView->InvalidateRect(nullptr, TRUE);
}

void Relayout()
{
    qvxScreenHost* pHost = GetScreenHost();
    // Skipped while a test view is set, so the host never lays out the test window.
    if (!s_pTestView && pHost)
        pHost->RelayoutMainView();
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
    // A negative page is clamped to 0 because nPage is unsigned; the mask leaves the thumb
    // position as it is.
    si.nPage = static_cast<UINT>(nPage < 0 ? 0 : nPage);
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void PostVScroll(int nCode)
{
    // Posted rather than sent, so the scroll is handled after the current message returns.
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
    if (qvxScreenHost* pHost = GetScreenHost())
        pHost->SetCurrentScreen(nScreen);
}

void FollowDetailSwitch()
{
    if (qvxScreenHost* pHost = GetScreenHost())
        pHost->FollowTorrentsView();
}

int RunRateDialog(const CString& strTitle, const CString& strDescription, int* pnValue)
{
    CSetRateDlg dlg;
    SetText(dlg.m_strTitle, strTitle);
    SetText(dlg.m_strDescription, strDescription);
    dlg.m_nValue = static_cast<decltype(dlg.m_nValue)>(*pnValue);
    // On cancel, *pnValue keeps the caller's value; only an accepted dialog writes it back.
    if (dlg.DoModal() == IDCANCEL)
        return IDCANCEL;
    *pnValue = static_cast<int>(dlg.m_nValue);
    return IDOK;
}

int RunCommentDialog(CString* pstrText)
{
    CCommentDlg dlg;
    SetText(dlg.m_strText, *pstrText);
    if (dlg.DoModal() == IDCANCEL)
        return IDCANCEL;
    *pstrText = CString(dlg.m_strText);
    return IDOK;
}

int RunSelectFolderDialog(CString* pstrPath)
{
    CSelectFolderDlg dlg;
    SetText(dlg.m_szPath, *pstrPath);
    // Here any result other than IDOK counts as a cancel, and the path stays unchanged.
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    *pstrPath = CString(dlg.m_szPath);
    return IDOK;
}

int Ask(UINT nTextId, UINT nType)
{
    CString text;
    // Loads the string resource and hands it to Tell, so both use the same owner and caption.
    text.LoadString(nTextId);
    return Tell(text, nType);
}

int Tell(const CString& strText, UINT nType)
{
    // Owned by the view, so the main window is disabled while the question
    // shows: the list it asks about cannot change under it.
    CWnd* view = View();
    return ::MessageBoxW(view ? view->GetSafeHwnd() : nullptr, strText, L"Quorvelix", nType);
}

}  // namespace listview
