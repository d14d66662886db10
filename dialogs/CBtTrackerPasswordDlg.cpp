/*
 * Edits a download's tracker user name and password through dialog data exchange. OnInitDialog
 * copies both from m_spDownload when one is set and loads them into the edit controls. OnOK reads
 * the controls back and trims both strings. Only when a download is attached does it write them
 * there and call ApplyTrackerLogin, and then it closes with IDOK. Without a download, the trimmed
 * values stay in the members for the caller.
 */
#include "dialogs/CBtTrackerPasswordDlg.h"

#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CBtTrackerPasswordDlg, CDialog)

BEGIN_MESSAGE_MAP(CBtTrackerPasswordDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CBtTrackerPasswordDlg::CBtTrackerPasswordDlg(CWnd* pParent) : CDialog(IDD_TRACKERLOGIN, pParent) {}

void CBtTrackerPasswordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1017, m_strUser);
    DDX_Text(pDX, 1019, m_strPassword);
}

BOOL CBtTrackerPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 2, {1016, 1018, 1017, 1019});
    if (m_spDownload) {
        m_strUser = m_spDownload->m_strTrackerUser;
        m_strPassword = m_spDownload->m_strTrackerPassword;
    }
    // If the soft-key bar fails, the dialog returns FALSE before the fields are filled.
    if (!qvadd::CreateSoftKeyBar(this, 101))
        return FALSE;
    // Pushing the strings into the controls and reading them straight back makes the members match
    // what the controls actually hold.
    UpdateData(FALSE);
    UpdateData(TRUE);
    return TRUE;
}

void CBtTrackerPasswordDlg::OnOK()
{
    UpdateData(TRUE);
    m_strUser.Trim();
    m_strPassword.Trim();
    // Trimming comes first, so surrounding spaces never reach the download or ApplyTrackerLogin.
    if (m_spDownload) {
        m_spDownload->m_strTrackerUser = m_strUser;
        m_spDownload->m_strTrackerPassword = m_strPassword;
        m_spDownload->ApplyTrackerLogin();
    }
    EndDialog(IDOK);
}

void CBtTrackerPasswordDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    PlaceLabeledControl(m_hWnd, 1016, 1017, FALSE);
    PlaceLabeledControl(m_hWnd, 1018, 1019, FALSE);
}
