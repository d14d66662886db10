/*
 * The Logs settings page. It keeps four flags in members copied from g_Options at construction.
 * Each check-box click flips one member and redraws every box from the members. Only OnOK copies
 * the members back, so Cancel leaves the options as they were.
 */
#include "dialogs/CLogsDlg.h"

#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CLogsDlg, CDialog)

BEGIN_MESSAGE_MAP(CLogsDlg, CDialog)
    ON_BN_CLICKED(1018, &CLogsDlg::OnDebug)
    ON_BN_CLICKED(1019, &CLogsDlg::OnDebugToFile)
    ON_BN_CLICKED(1020, &CLogsDlg::OnTimestamp)
    ON_BN_CLICKED(1021, &CLogsDlg::OnAutoscroll)
END_MESSAGE_MAP()

CLogsDlg::CLogsDlg(CWnd* pParent)
    : CDialog(IDD_LOGS_SETTINGS, pParent), m_bDebug(g_Options.bDebug ? 1 : 0),
      m_bDebugLog(g_Options.bDebugLog ? 1 : 0), m_bShowTimeStamp(g_Options.bShowTimeStamp ? 1 : 0),
      m_bAutoScroll(g_Options.bAutoScroll ? 1 : 0)
{
}

BOOL CLogsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 4, {1018, 1019, 1020, 1021});
    UpdateChecks();
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

// The boxes always reflect the members rather than their own clicked state, so a rule such as the
// log file forcing debug shows at once.
void CLogsDlg::UpdateChecks()
{
    CheckDlgButton(1018, m_bDebug ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1019, m_bDebugLog ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1020, m_bShowTimeStamp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1021, m_bAutoScroll ? BST_CHECKED : BST_UNCHECKED);
}

void CLogsDlg::OnDebug()
{
    m_bDebug ^= 1;
    UpdateChecks();
}

void CLogsDlg::OnDebugToFile()
{
    m_bDebugLog ^= 1;
    // Lines reach the file only through the debug level, so the file needs it.
    if (m_bDebugLog)
        m_bDebug = 1;
    UpdateChecks();
}

void CLogsDlg::OnTimestamp()
{
    m_bShowTimeStamp ^= 1;
    UpdateChecks();
}

void CLogsDlg::OnAutoscroll()
{
    m_bAutoScroll ^= 1;
    UpdateChecks();
}

void CLogsDlg::OnOK()
{
    // Each member is stored as 0 or 1, whatever nonzero value it holds.
    g_Options.bDebug = m_bDebug ? 1 : 0;
    g_Options.bDebugLog = m_bDebugLog ? 1 : 0;
    g_Options.bShowTimeStamp = m_bShowTimeStamp ? 1 : 0;
    g_Options.bAutoScroll = m_bAutoScroll ? 1 : 0;
    EndDialog(IDOK);
}
