// Settings page "General": ClearType fonts and the big engine cache. Opened by
// the Options screen for one run; OK writes the settings and rebuilds the fonts.
#pragma once

#include <afxwin.h>

class CGeneralDlg : public CDialog {
    DECLARE_DYNAMIC(CGeneralDlg)
public:
    explicit CGeneralDlg(CWnd* pParent = nullptr);

    int m_bClearType;  // General.bClearType
    int m_bBigCache;   // Torrents.dwC is 512

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateChecks();

    afx_msg void OnClearType();
    afx_msg void OnBigCache();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
