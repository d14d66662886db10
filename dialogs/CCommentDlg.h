// One multi-line text under a label: the add dialog's comment, the creator,
// web seeds and comment of the create-torrent dialog, the torrent list's
// comment command.
//
//     CCommentDlg dlg;
//     dlg.m_strText = current;        // optional
//     dlg.m_strCaption = caption;     // optional; empty keeps "Comment"
//     if (dlg.DoModal() == IDOK) ... dlg.m_strText ...
#pragma once

#include <afxwin.h>

class CCommentDlg : public CDialog {
    DECLARE_DYNAMIC(CCommentDlg)
public:
    explicit CCommentDlg(CWnd* pParent = nullptr);

    CString m_strText;
    CString m_strCaption;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};
