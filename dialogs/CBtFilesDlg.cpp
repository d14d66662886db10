/*
 * Hosts the file list window over the whole client area and routes input to it: soft-key commands
 * other than OK and Cancel, key-ups and the Return key all reach the list. Each time a popup
 * opens, the soft-key menu is rebuilt from the list's selected count. OK writes the list's
 * priorities into the download before the dialog closes.
 */
#include "dialogs/CBtFilesDlg.h"

#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "framework/qvBase64Coder.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CBtFilesDlg, CDialog)

BEGIN_MESSAGE_MAP(CBtFilesDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_KEYUP()
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(IDOK, &CBtFilesDlg::OnCommandOK)
END_MESSAGE_MAP()

CBtFilesDlg::CBtFilesDlg(CWnd* pParent) : CDialog(IDD_BTFILES, pParent) {}

// Only stores the pointer in the list. It must be set before DoModal, because OnInitDialog builds
// the rows and takes the file sizes from it.
void CBtFilesDlg::SetTorrentInfo(const lt::torrent_info* pInfo)
{
    m_wndFiles.m_pTorrentInfo = pInfo;
}

BOOL CBtFilesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rc;
    GetClientRect(&rc);
    m_wndFiles.Create(nullptr, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL, rc, this, 1011);
    // The download must reach the list before BuildRows, which makes one row per file entry; every
    // row starts unselected.
    m_wndFiles.m_pDownload = m_pDownload;
    m_wndFiles.BuildRows();
    m_wndFiles.SetAllSelected(0);
    BOOL bar = qvadd::CreateSoftKeyBar(this, 102);
    // The bar's WM_SIZE shows the list; without a bar nothing else would.
    if (!m_wndFiles.IsWindowVisible()) {
        GetClientRect(&rc);
        m_wndFiles.SetWindowPos(&CWnd::wndTop, 0, 0, rc.Width(), rc.Height(), SWP_SHOWWINDOW);
    }
    if (!bar)
        return FALSE;
    UpdateData(FALSE);
    return TRUE;
}

void CBtFilesDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_wndFiles.GetSafeHwnd()) {
        m_wndFiles.SetWindowPos(&CWnd::wndTop, 0, 0, cx, cy, SWP_SHOWWINDOW);
        m_wndFiles.Invalidate(FALSE);
    }
}

BOOL CBtFilesDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A null handler info means the command is being carried out, not queried for its menu state.
    // So each soft-key command goes once to the list, whose message map holds the selection and
    // priority handlers.
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr && m_wndFiles.GetSafeHwnd() && nID != IDOK && nID != IDCANCEL)
        m_wndFiles.SendMessage(WM_COMMAND, nID, 0);
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CBtFilesDlg::PreTranslateMessage(MSG* pMsg)
{
    // A Return key-up toggles the list's focused row and goes no further.
    if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_RETURN) {
        m_wndFiles.OnKeyUp(VK_RETURN, 1, 0);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CBtFilesDlg::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    m_wndFiles.OnKeyUp(nChar, nRepCnt, nFlags);
    CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CBtFilesDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Every popup is rebuilt, whatever its index. Deselect and the priority items appear only with
    // a selection, Invert only while some row is unselected.
    while (pPopupMenu->GetMenuItemCount() > 0)
        pPopupMenu->RemoveMenu(0, MF_BYPOSITION);
    int selected = m_wndFiles.m_nSelected;
    pPopupMenu->AppendMenu(MF_STRING, 32782, qvBase64Coder::LoadEncodedString(2005));
    if (selected > 0) {
        pPopupMenu->AppendMenu(MF_STRING, 32783, qvBase64Coder::LoadEncodedString(2004));
        if (selected < m_wndFiles.m_nRowCount)
            pPopupMenu->AppendMenu(MF_STRING, 32784, qvBase64Coder::LoadEncodedString(2006));
        pPopupMenu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
        pPopupMenu->AppendMenu(MF_STRING, 32785, qvBase64Coder::LoadEncodedString(2007));
        pPopupMenu->AppendMenu(MF_STRING, 32792, qvBase64Coder::LoadEncodedString(2010));
        pPopupMenu->AppendMenu(MF_STRING, 32786, qvBase64Coder::LoadEncodedString(2008));
        pPopupMenu->AppendMenu(MF_STRING, 32787, qvBase64Coder::LoadEncodedString(2009));
        pPopupMenu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
    }
    CString ok;
    ok.LoadString(IDS_OK);
    pPopupMenu->AppendMenu(MF_STRING, IDOK, ok);
}

void CBtFilesDlg::OnCommandOK()
{
    m_wndFiles.ApplyPriorities();
    EndDialog(IDOK);
}
