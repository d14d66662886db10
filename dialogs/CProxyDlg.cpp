/*
 * Edits the single proxy setting. The constructor copies the proxy type, host, login and port from
 * g_Options into members, and OnInitDialog shows them. OnOK reads the controls back, writes
 * g_Options while holding g_Downloads.m_Lock, and calls ApplyProxySettings. TypeToRow and
 * RowToType map the six stored types onto four list rows, and the presence of a password picks the
 * login variant for SOCKS5 and HTTP.
 */
#include "dialogs/CProxyDlg.h"

#include "dialogs/qvDialogPattern.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CProxyDlg, CDialog)

BEGIN_MESSAGE_MAP(CProxyDlg, CDialog)
END_MESSAGE_MAP()

CProxyDlg::CProxyDlg(CWnd* pParent)
    : CDialog(IDD_PROXY, pParent), m_dwType(g_Options.dwPT), m_strHost(g_Options.strProxyHost),
      m_strUser(g_Options.strProxyName), m_strPassword(g_Options.strProxyPass),
      m_nPort(static_cast<int>(g_Options.dwPP))
{
}

// Types 2 and 3 share the SOCKS5 row, and 4 and 5 share the HTTP row, so mapping a row back needs
// the password. For example, type 3 gives row 2, which becomes type 2 again if the password is
// then cleared.
int CProxyDlg::TypeToRow(DWORD dwType)
{
    switch (dwType) {
    case 0: return ROW_NONE;
    case 1: return ROW_SOCKS4;
    case 2:
    case 3: return ROW_SOCKS5;
    case 4:
    case 5: return ROW_HTTP;
    default: return -1;
    }
}

// ROW_SOCKS4 ignores bHasPassword, so a SOCKS4 entry is stored as type 1 with or without a login.
int CProxyDlg::RowToType(int nRow, BOOL bHasPassword)
{
    switch (nRow) {
    case ROW_NONE: return 0;
    case ROW_SOCKS4: return 1;
    case ROW_SOCKS5: return bHasPassword ? 3 : 2;
    case ROW_HTTP: return bHasPassword ? 5 : 4;
    default: return -1;
    }
}

BOOL CProxyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 3, {1037, 1039, 1041, 1036, 1038, 1005, 1017, 1025});
    // A type the list lacks gives -1, and CB_SETCURSEL with -1 leaves no row selected, so OnOK
    // keeps the stored type.
    SendDlgItemMessage(1036, CB_SETCURSEL, static_cast<WPARAM>(TypeToRow(m_dwType)));
    SetDlgItemInt(1005, static_cast<UINT>(m_nPort), TRUE);
    SetDlgItemText(1038, m_strHost);
    SetDlgItemText(1017, m_strUser);
    SetDlgItemText(1025, m_strPassword);
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CProxyDlg::OnOK()
{
    const int nRow = static_cast<int>(SendDlgItemMessage(1036, CB_GETCURSEL));
    GetDlgItemText(1038, m_strHost);
    GetDlgItemText(1017, m_strUser);
    GetDlgItemText(1025, m_strPassword);
    int nPort = 0;
    // The port changes only when ReadNumberField succeeds; otherwise the value from the
    // constructor stays.
    if (ReadNumberField(this, 1005, &nPort))
        m_nPort = nPort;

    // The worker reads these under the manager's lock as it starts the session.
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    g_Options.strProxyHost = m_strHost;
    g_Options.strProxyPass = m_strPassword;
    g_Options.strProxyName = m_strUser;
    g_Options.dwPP = static_cast<DWORD>(m_nPort);
    // With no row chosen (a stored type the list does not know) the type stays.
    const int nType = RowToType(nRow, !m_strPassword.IsEmpty());
    if (nType >= 0)
        g_Options.dwPT = m_dwType = static_cast<DWORD>(nType);
    // The lock is still held here and lasts until the function returns, past EndDialog.
    g_Downloads.ApplyProxySettings();
    EndDialog(IDOK);
}
