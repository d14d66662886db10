#include "dialogs/CGeneralDlg.h"

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "framework/qvInterface.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CGeneralDlg, CDialog)

BEGIN_MESSAGE_MAP(CGeneralDlg, CDialog)
    ON_BN_CLICKED(1008, &CGeneralDlg::OnClearType)
    ON_BN_CLICKED(1009, &CGeneralDlg::OnBigCache)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// The cache size, in engine blocks, of the "big cache" and of the normal one.
static const DWORD BIG_CACHE = 512;
static const DWORD NORMAL_CACHE = 256;

CGeneralDlg::CGeneralDlg(CWnd* pParent)
    : CDialog(IDD_GENERAL, pParent), m_bClearType(g_Options.bClearType ? 1 : 0),
      m_bBigCache(g_Options.dwC == BIG_CACHE ? 1 : 0)
{
}

BOOL CGeneralDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 2, {1008, 1009, 1000});
    m_bClearType = g_Options.bClearType ? 1 : 0;
    m_bBigCache = g_Options.dwC == BIG_CACHE ? 1 : 0;
    UpdateChecks();
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CGeneralDlg::UpdateChecks()
{
    CheckDlgButton(1008, m_bClearType ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(1009, m_bBigCache ? BST_CHECKED : BST_UNCHECKED);
}

void CGeneralDlg::OnClearType()
{
    m_bClearType ^= 1;
    UpdateChecks();
}

void CGeneralDlg::OnBigCache()
{
    m_bBigCache ^= 1;
    UpdateChecks();
}

void CGeneralDlg::OnOK()
{
    {
        // The worker reads the settings under the manager's lock as it starts
        // the session, and sets the flag under it: a change either reaches that
        // read or finds the flag set and goes to the engine from here.
        std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
        g_Options.bClearType = m_bClearType ? 1 : 0;
        g_Options.dwC = m_bBigCache ? BIG_CACHE : NORMAL_CACHE;
        if (g_Downloads.m_bSessionStarted)
            g_Downloads.ApplySessionSettings();
    }
    g_Interface.CreateFonts(nullptr, 0);
    EndDialog(IDOK);
}

void CGeneralDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    FitControlsToWidth(m_hWnd, 1, 1000);
    StretchControlToBottom(m_hWnd, 1000);
}
