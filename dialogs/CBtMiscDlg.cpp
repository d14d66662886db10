/*
 * Runs the add dialog's Miscellaneous page as a modal dialog over three flags. Each check box
 * click flips its flag with XOR, and UpdateChecks then redraws all three boxes from the flags, so
 * the flags hold the state and the controls only show it. OnInitDialog shows whatever the caller
 * preset, and OnOK closes with IDOK without reading any control.
 */
#include "dialogs/CBtMiscDlg.h"

#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CBtMiscDlg, CDialog)

BEGIN_MESSAGE_MAP(CBtMiscDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(1020, &CBtMiscDlg::OnReserveSpace)
    ON_BN_CLICKED(1022, &CBtMiscDlg::OnTopOfQueue)
    ON_BN_CLICKED(1002, &CBtMiscDlg::OnSequential)
END_MESSAGE_MAP()

CBtMiscDlg::CBtMiscDlg(CWnd* pParent)
    : CDialog(IDD_BTMISC, pParent), m_bReserveSpace(0), m_bTopOfQueue(0), m_bSequential(0)
{
}

void CBtMiscDlg::UpdateChecks()
{
    // The XOR toggles alternate only while a flag holds 0 or 1: 0 ^ 1 = 1 checks the box and 1 ^ 1
    // = 0 clears it.
    CheckDlgButton(1020, m_bReserveSpace ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1022, m_bTopOfQueue ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1002, m_bSequential ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CBtMiscDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 3, {1020, 1022, 1002});
    UpdateChecks();
    // The base OnInitDialog's result is dropped, so the dialog's return value is the soft-key
    // bar's result.
    return qvadd::CreateSoftKeyBar(this, 101);
}

void CBtMiscDlg::OnOK()
{
    EndDialog(IDOK);
}

void CBtMiscDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Runs after the base handler, so each resize refits the controls to the new client width.
    FitControlsToWidth(m_hWnd, 1, 1020);
}

void CBtMiscDlg::OnReserveSpace()
{
    m_bReserveSpace ^= 1;
    UpdateChecks();
}

void CBtMiscDlg::OnTopOfQueue()
{
    m_bTopOfQueue ^= 1;
    UpdateChecks();
}

void CBtMiscDlg::OnSequential()
{
    m_bSequential ^= 1;
    UpdateChecks();
}
