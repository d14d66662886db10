/*
 * Shows one editable text under a caption and hands the edited text back. The label is replaced
 * only when m_strCaption is non-empty. The edit starts with m_strText, and focus goes there. Only
 * OnOK copies the edit back into m_strText, so a cancel leaves it unchanged.
 */
#include "dialogs/CCommentDlg.h"

#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CCommentDlg, CDialog)

BEGIN_MESSAGE_MAP(CCommentDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCommentDlg::CCommentDlg(CWnd* pParent) : CDialog(IDD_COMMENT, pParent) {}

BOOL CCommentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 1, {1008, 1009});
    if (!m_strCaption.IsEmpty())
        SetDlgItemText(1008, m_strCaption);
    SetDlgItemText(1009, m_strText);
    const BOOL bBar = qvadd::CreateSoftKeyBar(this, 101);
    // The text shown is the one the user wrote before: typing adds to it.
    if (qvadd::FocusWithCaretAtEnd(this, 1009))
        return FALSE;
    // This is reached only when focus could not be placed in the edit, so the soft-key bar's
    // result decides the return value.
    return bBar;
}

void CCommentDlg::OnOK()
{
    GetDlgItemText(1009, m_strText);
    EndDialog(IDOK);
}

void CCommentDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    FitControlsToWidth(m_hWnd, 2, 1008, 1009);
    // The edit is stretched after the width fitting, so it fills the space below the label.
    StretchControlToBottom(m_hWnd, 1009);
}
