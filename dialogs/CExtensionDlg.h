// Settings page "Advanced": DHT, peer exchange and the metadata extensions.
// DHT starts or stops at once; the extensions are added when the engine
// starts, so those take effect at the next start.
#pragma once

#include <afxwin.h>

class CExtensionDlg : public CDialog {
    DECLARE_DYNAMIC(CExtensionDlg)
public:
    explicit CExtensionDlg(CWnd* pParent = nullptr);

    int m_bDHT;
    int m_bUpex;
    int m_bMetaData;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateChecks();

    afx_msg void OnDht();
    afx_msg void OnPeerExchange();
    afx_msg void OnMetadata();
    DECLARE_MESSAGE_MAP()
};
