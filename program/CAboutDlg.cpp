// The About box.
#include "program/CAboutDlg.h"

#include <aygshell.h>

#include "program/CQuorvelixApp.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

// Shows the About box. OnInitDialog sets the two text lines and the label fonts, then creates the
// soft-key menu bar. Each activation brings the box to the foreground and sets the texts again,
// and each resize lays the controls out again. The link controls and the two menu commands open
// the web address or start a mail, and both targets come from LoadEncodedString.
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_ACTIVATE()
    ON_COMMAND(IDC_ABOUT_WEB, &CAboutDlg::OnWebLink)
    ON_COMMAND(IDC_ABOUT_MAIL, &CAboutDlg::OnMailLink)
    ON_COMMAND(ID_ABOUT_HTTP, &CAboutDlg::OnMenuHttp)
    ON_COMMAND(ID_ABOUT_EMAIL, &CAboutDlg::OnMenuEmail)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyTexts();
    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = m_hWnd;
    mbi.dwFlags = 0;
    mbi.nToolBarId = IDR_ABOUT_MENUBAR;
    mbi.hInstRes = AfxGetResourceHandle();
    // When the menu bar cannot be created, m_hMenuBar stays null.
    if (!SHCreateMenuBar(&mbi))
        return -1;
    m_hMenuBar = mbi.hwndMB;
    return 1;
}

void CAboutDlg::ApplyTexts()
{
    SetDlgItemText(IDC_ABOUT_LINE, qvBase64Coder::LoadEncodedString(105));
    SetDlgItemText(IDC_ABOUT_VERSION, qvBase64Coder::LoadEncodedString(106));
    const struct {
        int id;
        CFont* font;
    } fonts[] = {{IDC_ABOUT_LINE, &g_Interface.m_fontBold},
                 {IDC_ABOUT_VERSION, &g_Interface.m_fontBold},
                 {IDC_ABOUT_WEB, &g_Interface.m_fontUnderline},
                 {IDC_ABOUT_MAIL, &g_Interface.m_fontUnderline}};
    // The fonts are passed by handle and belong to g_Interface, so they must outlive these
    // controls. TRUE asks each control to redraw.
    for (const auto& f : fonts)
        SendDlgItemMessage(f.id, WM_SETFONT, reinterpret_cast<WPARAM>(f.font->GetSafeHandle()), TRUE);
}

void CAboutDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Only WA_ACTIVE counts, so activation by a mouse click does not refresh the texts.
    if (nState == WA_ACTIVE) {
        SetForegroundWindow();
        ApplyTexts();
    }
}

void CAboutDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    PlaceLabeledControl(m_hWnd, IDC_ABOUT_ICON, IDC_ABOUT_VERSION, FALSE);
    AlignControls(m_hWnd, ALIGN_LEFT, 2, IDC_ABOUT_VERSION, IDC_ABOUT_WEB, IDC_ABOUT_MAIL);
    FitControlsToWidth(m_hWnd, 2, IDC_ABOUT_LINE, IDC_ABOUT_WEB);
}

void CAboutDlg::OnPaint()
{
    Default();
}

void CAboutDlg::OnWebLink()
{
    // The wait cursor lasts until the launch call returns.
    CWaitCursor wait;
    CQuorvelixApp::OpenUrl(qvBase64Coder::LoadEncodedString(107));
}

void CAboutDlg::OnMenuHttp()
{
    // The menu command shares the link's handler.
    OnWebLink();
}

void CAboutDlg::OnMailLink()
{
    CWaitCursor wait;
    CQuorvelixApp::ComposeMail(qvBase64Coder::LoadEncodedString(108));
}

void CAboutDlg::OnMenuEmail()
{
    // The menu command shares the mail link's handler.
    OnMailLink();
}
