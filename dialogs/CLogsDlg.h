// Settings page "Logs": debug lines, the log file, time stamps and following
// the newest event. Nothing is pushed: the logger and the log views read the
// settings directly.
#pragma once

#include <afxwin.h>

class CLogsDlg : public CDialog {
    DECLARE_DYNAMIC(CLogsDlg)
public:
    explicit CLogsDlg(CWnd* pParent = nullptr);

    int m_bDebug;
    int m_bDebugLog;
    int m_bShowTimeStamp;
    int m_bAutoScroll;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateChecks();

    afx_msg void OnDebug();
    afx_msg void OnDebugToFile();
    afx_msg void OnTimestamp();
    afx_msg void OnAutoscroll();
    DECLARE_MESSAGE_MAP()
};
