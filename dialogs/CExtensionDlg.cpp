/*
 * A settings dialog whose three check boxes mirror members copied from g_Options at construction.
 * Clicks flip the members and redraw the boxes, and OK writes the members back under the downloads
 * lock.
 */
#include "dialogs/CExtensionDlg.h"

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CExtensionDlg, CDialog)

BEGIN_MESSAGE_MAP(CExtensionDlg, CDialog)
    ON_BN_CLICKED(1033, &CExtensionDlg::OnDht)
    ON_BN_CLICKED(1034, &CExtensionDlg::OnPeerExchange)
    ON_BN_CLICKED(1035, &CExtensionDlg::OnMetadata)
END_MESSAGE_MAP()

CExtensionDlg::CExtensionDlg(CWnd* pParent)
    : CDialog(IDD_EXTENSION, pParent), m_bDHT(g_Options.bDHT ? 1 : 0), m_bUpex(g_Options.bUpex ? 1 : 0),
      m_bMetaData(g_Options.bMetaData ? 1 : 0)
{
}

BOOL CExtensionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 3, {1033, 1034, 1035, 1000});
    UpdateChecks();
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CExtensionDlg::UpdateChecks()
{
    CheckDlgButton(1033, m_bDHT ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1034, m_bUpex ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1035, m_bMetaData ? BST_CHECKED : BST_UNCHECKED);
}

void CExtensionDlg::OnDht()
{
    // Flipping with ^= 1 relies on the member being 0 or 1, which the constructor ensures; the
    // boxes are then set from the members, not read from the controls.
    m_bDHT ^= 1;
    UpdateChecks();
}

void CExtensionDlg::OnPeerExchange()
{
    m_bUpex ^= 1;
    UpdateChecks();
}

void CExtensionDlg::OnMetadata()
{
    m_bMetaData ^= 1;
    UpdateChecks();
}

void CExtensionDlg::OnOK()
{
    // The worker reads these under the manager's lock as it starts the session.
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    g_Options.bDHT = m_bDHT ? 1 : 0;
    g_Options.bUpex = m_bUpex ? 1 : 0;
    g_Options.bMetaData = m_bMetaData ? 1 : 0;
    // Called while the lock is still held and before the dialog closes.
    g_Downloads.ApplyDhtSetting();
    EndDialog(IDOK);
}
