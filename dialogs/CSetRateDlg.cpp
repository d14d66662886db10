#include "dialogs/CSetRateDlg.h"

#include "dialogs/qvDialogPattern.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CSetRateDlg, CDialog)

BEGIN_MESSAGE_MAP(CSetRateDlg, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSetRateDlg::CSetRateDlg(CWnd* pParent) : CDialog(IDD_SET_RATE, pParent), m_nValue(0) {}

BOOL CSetRateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 2, {1003, 1000, 1001});
    SetDlgItemText(1003, m_strTitle);
    SetDlgItemText(1000, m_strDescription);
    SetDlgItemInt(1001, static_cast<UINT>(m_nValue), TRUE);
    const BOOL bBar = CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
    UpdateData(FALSE);
    return bBar;
}

void CSetRateDlg::OnOK()
{
    // An empty field returns the value the caller gave, so a slip of the pen
    // never becomes "no limit". Digits too many for a number are a rate above
    // any limit, as a smaller number above the caller's range is.
    int n = 0;
    if (ReadUnsignedNumberField(this, 1001, &n))
        m_nValue = n;
    EndDialog(IDOK);
}

void CSetRateDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    FitControlsToWidth(m_hWnd, 2, 1003, 1000);
    StretchControlToBottom(m_hWnd, 1000);
}
