// Settings page "Proxy": one proxy for peers, web seeds, trackers and DHT. The
// list offers four kinds; SOCKS5 and HTTP are stored with or without a login
// by whether a password was given.
#pragma once

#include <afxstr.h>
#include <afxwin.h>

class CProxyDlg : public CDialog {
    DECLARE_DYNAMIC(CProxyDlg)
public:
    explicit CProxyDlg(CWnd* pParent = nullptr);

    // Rows of the type list.
    enum { ROW_NONE = 0, ROW_SOCKS4 = 1, ROW_SOCKS5 = 2, ROW_HTTP = 3 };
    // The row showing a stored proxy type; -1 for a type the list lacks.
    static int TypeToRow(DWORD dwType);
    // The proxy type stored for a row; -1 for no row.
    static int RowToType(int nRow, BOOL bHasPassword);

    DWORD m_dwType;
    CString m_strHost;
    CString m_strUser;
    CString m_strPassword;
    int m_nPort;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
