// Asks for one rate in KB/s under a title and an explanation its caller gives.
// What the number means (0 for no limit) is the caller's.
//
//     CSetRateDlg dlg;
//     dlg.m_strTitle = ...; dlg.m_strDescription = ...; dlg.m_nValue = 20;
//     if (dlg.DoModal() == IDOK) ... dlg.m_nValue ...
#pragma once

#include <afxstr.h>
#include <afxwin.h>

class CSetRateDlg : public CDialog {
    DECLARE_DYNAMIC(CSetRateDlg)
public:
    explicit CSetRateDlg(CWnd* pParent = nullptr);

    CString m_strTitle;
    CString m_strDescription;
    int m_nValue;  // KB/s, given by the caller and returned after OK

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
