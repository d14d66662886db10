// The add dialog's Miscellaneous page: Reserve Space, Top of queue and
// Sequential Download, each check box mirroring one flag. The opener presets
// the flags and reads them after IDOK.
#pragma once

#include <afxwin.h>

class CBtMiscDlg : public CDialog {
    DECLARE_DYNAMIC(CBtMiscDlg)
public:
    explicit CBtMiscDlg(CWnd* pParent = nullptr);

    BOOL m_bReserveSpace;
    BOOL m_bTopOfQueue;
    BOOL m_bSequential;

    // Sets every check box from its flag.
    void UpdateChecks();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnReserveSpace();
    afx_msg void OnTopOfQueue();
    afx_msg void OnSequential();

    DECLARE_MESSAGE_MAP()
};
