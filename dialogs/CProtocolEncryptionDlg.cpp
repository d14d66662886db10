#include "dialogs/CProtocolEncryptionDlg.h"

#include "dialogs/qvDialogPattern.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CProtocolEncryptionDlg, CDialog)

BEGIN_MESSAGE_MAP(CProtocolEncryptionDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CProtocolEncryptionDlg::CProtocolEncryptionDlg(CWnd* pParent)
    : CDialog(IDD_ENCRYPTION, pParent), m_dwInPolicy(g_Options.dwInEncPolicy),
      m_dwOutPolicy(g_Options.dwOutEncPolicy), m_dwLevel(g_Options.dwOutEncMethod)
{
}

BOOL CProtocolEncryptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 3, {1031, 1030, 1032, 1027, 1028, 1029});
    SendDlgItemMessage(1027, CB_SETCURSEL, static_cast<WPARAM>(PolicyToItem(m_dwInPolicy)));
    SendDlgItemMessage(1028, CB_SETCURSEL, static_cast<WPARAM>(PolicyToItem(m_dwOutPolicy)));
    SendDlgItemMessage(1029, CB_SETCURSEL, static_cast<WPARAM>(LevelToItem(m_dwLevel)));
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CProtocolEncryptionDlg::OnOK()
{
    const int in = static_cast<int>(SendDlgItemMessage(1027, CB_GETCURSEL));
    const int out = static_cast<int>(SendDlgItemMessage(1028, CB_GETCURSEL));
    const int level = static_cast<int>(SendDlgItemMessage(1029, CB_GETCURSEL));
    // A list without a selection (a stored value outside the lists) keeps its
    // setting rather than storing a policy or level the engine does not know.
    // The worker reads these under the manager's lock as it starts the session.
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    if (in >= 0)
        g_Options.dwInEncPolicy = m_dwInPolicy = ItemToPolicy(in);
    if (out >= 0)
        g_Options.dwOutEncPolicy = m_dwOutPolicy = ItemToPolicy(out);
    if (level >= 0)
        g_Options.dwOutEncMethod = m_dwLevel = ItemToLevel(level);
    // Pushed whatever the peer-exchange setting: a "Forced" the engine never
    // hears of would leave plain connections open.
    g_Downloads.ApplyEncryptionSettings();
    EndDialog(IDOK);
}

void CProtocolEncryptionDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
}
