// CDialog: dialogs from templates with the object attached before their
// first message, the modal run through the dialog manager's loop, and the
// base handlers.
#include "afxdlgs.h"
#include "aygshell.h"

#include "user/detail/dialog.h"
#include "user/detail/dialog_scroll.h"

#include <cstdio>
#include <string>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// The item lists of a template are stored with the 16-bit platform's message
// numbers; these are their present ones.
constexpr WORD kOldListAddString = 0x0401;
constexpr WORD kOldComboAddString = 0x0403;
constexpr UINT kListAddString = 0x0180;   // LB_ADDSTRING
constexpr UINT kComboAddString = 0x0143;  // CB_ADDSTRING

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
    }
}

CDialog::~CDialog()
{
    // A modeless dialog still open goes with its object.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
    }
    m_pParentWnd = pParentWnd;
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamW(AfxGetResourceHandle(), m_lpszTemplateName, AfxHwndOf(pParentWnd), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h) {
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    return TRUE;
}

HWND CDialog::PreModal()
{
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        return ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    HWND active = ::GetActiveWindow();
    if (active && ::IsWindowEnabled(active))
        return active;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal()
{
    HWND owner = PreModal();
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamW(AfxGetResourceHandle(), m_lpszTemplateName, owner, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h) {
        if (m_hWnd)
            Detach();
        return -1;
    }
    // The loop destroys the dialog when it ends; OnNcDestroy detaches us.
    INT_PTR result = pl::user::RunModalDialog(h, owner, [h](MSG& m) {
        return CWnd::WalkPreTranslateTree(h, &m) != FALSE;
    });
    if (m_hWnd && !::IsWindow(m_hWnd))
        m_hWnd = nullptr;
    return result;
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Only keys and the pen are the dialog keyboard's.
    const UINT m = pMsg->message;
    if ((m < WM_KEYFIRST || m > WM_KEYLAST) && (m < WM_MOUSEFIRST || m > WM_MOUSELAST))
        return FALSE;
    const BOOL bDone = ::IsDialogMessageW(m_hWnd, pMsg);
    // A key that moved the focus to a control out of view brings it into view.
    if (m == WM_KEYDOWN && ::IsWindow(m_hWnd))
        pl::user::ScrollDialogToShow(m_hWnd, ::GetFocus());
    return bDone;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool bLayout = (message == WM_SIZE || message == WM_SETTINGCHANGE || message == WM_INITDIALOG) &&
                         m_hWnd && !(GetStyle() & WS_CHILD);
    const int nKeep = bLayout ? pl::user::UnscrollDialog(m_hWnd) : 0;
    const LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
    if (bLayout && m_hWnd && ::IsWindow(m_hWnd))
        pl::user::FitDialogScroll(m_hWnd, nKeep);
    return lResult;
}

BOOL CDialog::OnInitDialog()
{
    ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    if (m_bFullScreen && !(GetStyle() & WS_CHILD)) {
        SHINITDLGINFO info{SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        ::SHInitDialog(&info);
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}

BOOL CDialog::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceW(inst, lpszResourceName, RT_DLGINIT);
    if (!res)
        return TRUE;  // a dialog without item lists
    const auto* p = static_cast<const BYTE*>(::LockResource(::LoadResource(inst, res)));
    const size_t n = ::SizeofResource(inst, res);
    size_t at = 0;
    auto word = [&](size_t i) { return static_cast<WORD>(p[i] | (p[i + 1] << 8)); };
    while (p && at + 2 <= n) {
        const WORD id = word(at);
        if (id == 0)
            break;
        if (at + 8 > n)
            return FALSE;
        WORD msg = word(at + 2);
        const size_t len = word(at + 4) | (size_t(word(at + 6)) << 16);
        at += 8;
        if (len > n - at)
            return FALSE;  // damaged: the rest is not read
        UINT now = msg == kOldListAddString ? kListAddString : msg == kOldComboAddString ? kComboAddString : 0;
        if (now) {
            // The texts are stored in the system code page, zero-terminated.
            std::string bytes(reinterpret_cast<const char*>(p + at), len);
            bytes = bytes.c_str();
            CString text(bytes.c_str());
            ::SendDlgItemMessageW(m_hWnd, id, now, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
        }
        at += len;
    }
    return TRUE;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    if (!dlg)
        return TRUE;
    // What a handler throws stops here, as in the class library's window
    // procedure: the dialog still runs.
    try {
        return dlg->OnInitDialog();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
        std::fprintf(stderr, "quorvelix: OnInitDialog failed\n");
    }
    return TRUE;
}
