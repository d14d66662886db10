// The About box: the program icon, the version line, a web link and a mail
// link, and a soft-key bar (OK; "URL" with Http and Email). Dialog template 100,
// soft-key bar 104.
#pragma once

#include <afxwin.h>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    // The two encoded text lines and the fonts of the four texts.
    void ApplyTexts();

    HWND m_hMenuBar = nullptr;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnWebLink();
    afx_msg void OnMailLink();
    afx_msg void OnMenuHttp();
    afx_msg void OnMenuEmail();
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()
};
