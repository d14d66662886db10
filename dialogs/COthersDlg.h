// The create-torrent dialog's Others page: piece size, Seed and Private.
#pragma once

#include <afxwin.h>

class COthersDlg : public CDialog {
    DECLARE_DYNAMIC(COthersDlg)
public:
    explicit COthersDlg(CWnd* pParent = nullptr);

    BOOL m_bSeed;
    BOOL m_bPrivate;
    int m_nPieceSizeIndex;

    void UpdateChecks();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSeed();
    afx_msg void OnPrivate();

    DECLARE_MESSAGE_MAP()
};
