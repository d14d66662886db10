// Settings page "Connection": the first listen port and the port-mapping and
// local discovery services. A new port takes effect at the next start.
#pragma once

#include <afxwin.h>

class CConnectionSettingsDlg : public CDialog {
    DECLARE_DYNAMIC(CConnectionSettingsDlg)
public:
    explicit CConnectionSettingsDlg(CWnd* pParent = nullptr);

    // Ports outside this range are dropped without a message: below it the
    // page keeps clear of the well-known ports, above it no port exists.
    enum { MIN_LISTEN_PORT = 6000, MAX_LISTEN_PORT = 65535 };

    int m_nPort;  // Torrents.dwLP
    int m_bUpnp;
    int m_bNatPmp;
    int m_bLSD;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateChecks();

    afx_msg void OnUpnp();
    afx_msg void OnNatPmp();
    afx_msg void OnLocalServiceDiscovery();
    DECLARE_MESSAGE_MAP()
};
