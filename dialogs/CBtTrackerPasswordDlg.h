// Tracker login of a download: user name and password (masked). OK stores
// both, trimmed, in the download and sends them to the engine when the
// download is there.
//
//     CBtTrackerPasswordDlg dlg;
//     dlg.m_spDownload = download;
//     dlg.DoModal();
#pragma once

#include <afxwin.h>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

class CBtTrackerPasswordDlg : public CDialog {
    DECLARE_DYNAMIC(CBtTrackerPasswordDlg)
public:
    explicit CBtTrackerPasswordDlg(CWnd* pParent = nullptr);

    vqvObjectSPtr<qvDownload> m_spDownload;
    CString m_strUser;
    CString m_strPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
