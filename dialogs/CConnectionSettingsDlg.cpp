/*
 * Edits the listen port and the UPnP, NAT-PMP and local service discovery switches kept in
 * g_Options. The constructor copies the options into members, and the check box handlers flip
 * those members. OnOK writes them back under g_Downloads.m_Lock. It reapplies port mapping at
 * once, but only if the session has already started. Cancelling writes nothing.
 */
#include "dialogs/CConnectionSettingsDlg.h"

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CConnectionSettingsDlg, CDialog)

BEGIN_MESSAGE_MAP(CConnectionSettingsDlg, CDialog)
    ON_BN_CLICKED(1006, &CConnectionSettingsDlg::OnUpnp)
    ON_BN_CLICKED(1007, &CConnectionSettingsDlg::OnNatPmp)
    ON_BN_CLICKED(1017, &CConnectionSettingsDlg::OnLocalServiceDiscovery)
END_MESSAGE_MAP()

CConnectionSettingsDlg::CConnectionSettingsDlg(CWnd* pParent)
    : CDialog(IDD_CONNECTION, pParent), m_nPort(static_cast<int>(g_Options.dwLP)),
      m_bUpnp(g_Options.bUpnp ? 1 : 0), m_bNatPmp(g_Options.bNatPmp ? 1 : 0), m_bLSD(g_Options.bLSD ? 1 : 0)
{
}

BOOL CConnectionSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 1, {1004, 1005});
    SetDialogFonts(this, 3, {1006, 1007, 1017});
    // The number is formatted as signed, matching the int member.
    SetDlgItemInt(1005, static_cast<UINT>(m_nPort), TRUE);
    UpdateChecks();
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CConnectionSettingsDlg::UpdateChecks()
{
    CheckDlgButton(1006, m_bUpnp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1007, m_bNatPmp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1017, m_bLSD ? BST_CHECKED : BST_UNCHECKED);
}

void CConnectionSettingsDlg::OnUpnp()
{
    m_bUpnp ^= 1;
    UpdateChecks();
}

void CConnectionSettingsDlg::OnNatPmp()
{
    m_bNatPmp ^= 1;
    UpdateChecks();
}

void CConnectionSettingsDlg::OnLocalServiceDiscovery()
{
    m_bLSD ^= 1;
    UpdateChecks();
}

void CConnectionSettingsDlg::OnOK()
{
    int nPort = 0;
    // Written and the flag read under the lock the worker starts the session under.
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    // An unreadable or out-of-range port silently keeps the old value. For example, 5000 is below
    // 6000 and leaves dwLP as it was, while 6881 is stored.
    if (ReadNumberField(this, 1005, &nPort) && nPort >= MIN_LISTEN_PORT && nPort <= MAX_LISTEN_PORT) {
        m_nPort = nPort;
        g_Options.dwLP = static_cast<DWORD>(nPort);
    }
    // The three switches are stored whether or not the port was accepted.
    g_Options.bUpnp = m_bUpnp ? 1 : 0;
    g_Options.bNatPmp = m_bNatPmp ? 1 : 0;
    g_Options.bLSD = m_bLSD ? 1 : 0;
    // Only a session that has started is told now; otherwise the new switches are just left in
    // g_Options.
    if (g_Downloads.m_bSessionStarted)
        g_Downloads.ApplyPortMappingSettings();
    EndDialog(IDOK);
}
