// Where a window message becomes a handler call: the one unpacking of
// {message, wParam, lParam} per signature, the command and notification
// routing, reflection to controls, and CWnd's default handlers.
#include "mfc/detail/afx_state.h"

namespace {

using namespace pl::mfc;

template <class F>
F As(AFX_PMSG p)
{
    return reinterpret_cast<F>(p);
}

// The entry for a window message in one map, or null. WM_CTLCOLOR* messages
// all look for the one WM_CTLCOLOR entry; a registered message matches the
// number its variable holds now.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP_ENTRY* e, UINT message)
{
    for (; e->nSig != AfxSig_end; ++e) {
        if (e->pnRegisteredMsg) {
            if (message >= 0xC000 && *e->pnRegisteredMsg == message)
                return e;
            continue;
        }
        if (e->nMessage == message && e->nCode == 0 && e->nID == 0)
            return e;
    }
    return nullptr;
}

// A command the user gave through a menu or an accelerator: asks the update
// handlers whether it is still enabled before it is routed.
class CTestCmdUI : public CCmdUI {
public:
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // Commands and notifications route through OnCmdMsg, not the message table.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
            *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }

    UINT lookup = message;
    UINT nCtlColor = 0;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        lookup = WM_CTLCOLOR;
        nCtlColor = message - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* e = nullptr;
    for (const AFX_MSGMAP* map = GetMessageMap(); map && !e; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        e = FindEntry(map->lpEntries, lookup);
    if (!e)
        return FALSE;

    CCmdTarget* t = this;
    switch (e->nSig) {
    case AfxSig_is:  // WM_CREATE: -1 fails the creation
        lResult = As<int (*)(CCmdTarget*, CREATESTRUCTW*)>(e->pfn)(t, reinterpret_cast<CREATESTRUCTW*>(lParam));
        break;
    case AfxSig_bs:  // WM_NCCREATE: FALSE fails the creation
        lResult = As<BOOL (*)(CCmdTarget*, CREATESTRUCTW*)>(e->pfn)(t, reinterpret_cast<CREATESTRUCTW*>(lParam));
        break;
    case AfxSig_vv:
        As<void (*)(CCmdTarget*)>(e->pfn)(t);
        break;
    case AfxSig_bD:  // WM_ERASEBKGND: nonzero means erased
        lResult = As<BOOL (*)(CCmdTarget*, CDC*)>(e->pfn)(t, CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
    case AfxSig_vwii:  // WM_SIZE: type, client width and height
        As<void (*)(CCmdTarget*, UINT, int, int)>(e->pfn)(t, static_cast<UINT>(wParam), LOWORD(lParam),
                                                        HIWORD(lParam));
        break;
    case AfxSig_vii:  // WM_MOVE: client origin, signed
        As<void (*)(CCmdTarget*, int, int)>(e->pfn)(t, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case AfxSig_vW:  // WM_SETFOCUS / WM_KILLFOCUS: the other window in wParam; WM_CAPTURECHANGED: lParam
        As<void (*)(CCmdTarget*, CWnd*)>(e->pfn)(
            t, FromHandle(reinterpret_cast<HWND>(message == WM_CAPTURECHANGED ? static_cast<WPARAM>(lParam) : wParam)));
        break;
    case AfxSig_vwWb:  // WM_ACTIVATE: state, the other window, minimised
        As<void (*)(CCmdTarget*, UINT, CWnd*, BOOL)>(e->pfn)(t, LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)),
                                                           HIWORD(wParam) != 0);
        break;
    case AfxSig_vt:  // WM_TIMER: the timer's id
        As<void (*)(CCmdTarget*, UINT_PTR)>(e->pfn)(t, static_cast<UINT_PTR>(wParam));
        break;
    case AfxSig_vwp:  // pen messages: key flags, signed client point
        As<void (*)(CCmdTarget*, UINT, CPoint)>(e->pfn)(t, static_cast<UINT>(wParam),
                                                       CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        break;
    case AfxSig_vwww:  // key messages: key, repeat count, flags (the high word of lParam)
        As<void (*)(CCmdTarget*, UINT, UINT, UINT)>(e->pfn)(t, static_cast<UINT>(wParam), LOWORD(lParam),
                                                          HIWORD(lParam));
        break;
    case AfxSig_vwwx:  // WM_VSCROLL / WM_HSCROLL: code, position, the scroll-bar control (NULL: the window's bar)
        As<void (*)(CCmdTarget*, UINT, UINT, CScrollBar*)>(e->pfn)(
            t, LOWORD(wParam), HIWORD(wParam),
            static_cast<CScrollBar*>(reinterpret_cast<HWND>(lParam) ? FromHandle(reinterpret_cast<HWND>(lParam))
                                                                    : nullptr));
        break;
    case AfxSig_vMwb:  // WM_INITMENUPOPUP: the popup, its index (or the soft key's command), system menu
        As<void (*)(CCmdTarget*, CMenu*, UINT, BOOL)>(e->pfn)(t, CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),
                                                            LOWORD(lParam), HIWORD(lParam) != 0);
        break;
    case AfxSig_vM:  // WM_INITMENU
        As<void (*)(CCmdTarget*, CMenu*)>(e->pfn)(t, CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
        break;
    case AfxSig_vws:  // WM_SETTINGCHANGE: flags, section name (may be NULL)
        As<void (*)(CCmdTarget*, UINT, LPCWSTR)>(e->pfn)(t, static_cast<UINT>(wParam),
                                                        reinterpret_cast<LPCWSTR>(lParam));
        break;
    case AfxSig_bWCDS:  // WM_COPYDATA: the sender, the data
        lResult = As<BOOL (*)(CCmdTarget*, CWnd*, COPYDATASTRUCT*)>(e->pfn)(
            t, FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        break;
    case AfxSig_bHELPINFO:  // WM_HELP
        lResult = As<BOOL (*)(CCmdTarget*, HELPINFO*)>(e->pfn)(t, reinterpret_cast<HELPINFO*>(lParam));
        break;
    case AfxSig_vbw:  // WM_SHOWWINDOW: shown, status
        As<void (*)(CCmdTarget*, BOOL, UINT)>(e->pfn)(t, static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        break;
    case AfxSig_vb:  // WM_ENABLE, WM_ENTERMENULOOP, WM_EXITMENULOOP
        As<void (*)(CCmdTarget*, BOOL)>(e->pfn)(t, static_cast<BOOL>(wParam));
        break;
    case AfxSig_hDWw:  // WM_CTLCOLOR*: the control's DC, the control, its kind
        lResult = reinterpret_cast<LRESULT>(As<HBRUSH (*)(CCmdTarget*, CDC*, CWnd*, UINT)>(e->pfn)(
            t, CDC::FromHandle(reinterpret_cast<HDC>(wParam)), FromHandle(reinterpret_cast<HWND>(lParam)), nCtlColor));
        break;
    case AfxSig_wv:  // WM_GETDLGCODE
        lResult = As<UINT (*)(CCmdTarget*)>(e->pfn)(t);
        break;
    case AfxSig_vWp:  // WM_CONTEXTMENU: the window, the screen point
        As<void (*)(CCmdTarget*, CWnd*, CPoint)>(e->pfn)(t, FromHandle(reinterpret_cast<HWND>(wParam)),
                                                        CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        break;
    case AfxSig_vPOS:  // WM_WINDOWPOSCHANGING / CHANGED
        As<void (*)(CCmdTarget*, WINDOWPOS*)>(e->pfn)(t, reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case AfxSig_iWww:  // WM_MOUSEACTIVATE: the top-level window, hit test, message
        lResult = As<int (*)(CCmdTarget*, CWnd*, UINT, UINT)>(e->pfn)(t, FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                    LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_vwl:  // WM_SYSCOMMAND
        As<void (*)(CCmdTarget*, UINT, LPARAM)>(e->pfn)(t, static_cast<UINT>(wParam), lParam);
        break;
    case AfxSig_lwl:  // ON_MESSAGE / ON_REGISTERED_MESSAGE
        lResult = As<LRESULT (*)(CCmdTarget*, WPARAM, LPARAM)>(e->pfn)(t, wParam, lParam);
        break;
    default:
        return FALSE;
    }
    *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu or accelerator command: not while its update handler disables it.
        if (nID == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
        nCode = CN_COMMAND;
    } else {
        // A control's notification: dropped during UpdateData, else offered
        // to the control first.
        if (LockoutNotifyWindow() == m_hWnd)
            return TRUE;
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = static_cast<WORD>(::GetDlgCtrlID(hWndCtrl));
    int nCode = static_cast<int>(pNMHDR->code);
    if (LockoutNotifyWindow() == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* child = FromHandlePermanent(hWndChild);
    return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG& m = CurrentMessage();
    return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_COMMAND: {
        int nCode = HIWORD(wParam);
        if (CWnd::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        LRESULT ignored = 0;
        AFX_NOTIFY notify{pResult ? pResult : &ignored, hdr};
        return CWnd::OnCmdMsg(0, MAKELONG(static_cast<int>(hdr->code), WM_REFLECT_BASE + WM_NOTIFY), &notify,
                              nullptr);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The control's own map under the reflected number.
        LRESULT r = 0;
        if (OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r)) {
            if (pResult)
                *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Default handlers

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}

BOOL CWnd::OnNcCreate(LPCREATESTRUCT)
{
    return static_cast<BOOL>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    // The application's main window going ends the message loop.
    if (CWinThread* thread = AfxGetThread()) {
        if (thread->m_pMainWnd == this) {
            if (thread == AfxGetApp())
                AfxPostQuitMessage(0);
            thread->m_pMainWnd = nullptr;
        }
        if (thread->m_pActiveWnd == this)
            thread->m_pActiveWnd = nullptr;
    }
    HWND h = m_hWnd;
    auto ownProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(h, GWL_WNDPROC));
    Default();
    // Give the window its own procedure back and forget it.
    if (m_pfnSuper && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(h, GWL_WNDPROC)) == ownProc)
        ::SetWindowLongPtrW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();  // may delete this
}

void CWnd::OnPaint()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}

void CWnd::OnSize(UINT, int, int)
{
    Default();
}

void CWnd::OnMove(int, int)
{
    Default();
}

void CWnd::OnSetFocus(CWnd*)
{
    Default();
}

void CWnd::OnKillFocus(CWnd*)
{
    Default();
}

void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}

void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    Default();
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}

void CWnd::OnInitMenu(CMenu*)
{
    Default();
}

void CWnd::OnSettingChange(UINT, LPCTSTR)
{
    Default();
}

BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}

BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    return static_cast<BOOL>(Default());
}

void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CWnd::OnEnable(BOOL)
{
    Default();
}

void CWnd::OnEnterMenuLoop(BOOL)
{
    Default();
}

void CWnd::OnExitMenuLoop(BOOL)
{
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    // The control may answer for itself (WM_CTLCOLOR reflected).
    LRESULT r = 0;
    if (pWnd && pWnd->m_hWnd != m_hWnd && pWnd->SendChildNotifyLastMsg(&r))
        return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}

UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}

void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}

void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}

void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}

int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}

void CWnd::OnCancelMode()
{
    Default();
}

void CWnd::OnSysColorChange()
{
    Default();
}
