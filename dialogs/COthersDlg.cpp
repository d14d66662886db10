/*
 * The Others page of the create-torrent dialog. It holds the Seed and Private flags and a
 * piece-size list index in public members, which start cleared and at index 0. The flags are
 * toggled by clicks and the index is read from the list at OK.
 */
#include "dialogs/COthersDlg.h"

#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include <commctrl.h>
#include "res/resource.h"

IMPLEMENT_DYNAMIC(COthersDlg, CDialog)

BEGIN_MESSAGE_MAP(COthersDlg, CDialog)
    ON_BN_CLICKED(1068, &COthersDlg::OnSeed)
    ON_BN_CLICKED(1069, &COthersDlg::OnPrivate)
END_MESSAGE_MAP()

COthersDlg::COthersDlg(CWnd* pParent) : CDialog(IDD_OTHERS, pParent), m_bSeed(0), m_bPrivate(0), m_nPieceSizeIndex(0)
{
}

void COthersDlg::UpdateChecks()
{
    CheckDlgButton(1068, m_bSeed ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1069, m_bPrivate ? BST_CHECKED : BST_UNCHECKED);
}

BOOL COthersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 3, {1067, 1068, 1069, 1066});
    SendDlgItemMessage(1066, CB_SETCURSEL, static_cast<WPARAM>(m_nPieceSizeIndex), 0);
    UpdateChecks();
    return qvadd::CreateSoftKeyBar(this, 101);
}

void COthersDlg::OnOK()
{
    UpdateData(TRUE);
    // CB_GETCURSEL gives -1 (CB_ERR) when the list has no selection, and that value is stored as
    // is.
    m_nPieceSizeIndex = static_cast<int>(SendDlgItemMessage(1066, CB_GETCURSEL, 0, 0));
    EndDialog(IDOK);
}

void COthersDlg::OnSeed()
{
    m_bSeed ^= 1;
    UpdateChecks();
}

void COthersDlg::OnPrivate()
{
    m_bPrivate ^= 1;
    UpdateChecks();
}
