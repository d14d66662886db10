// Controls by id, the tab and group order, and the dialog keyboard
// (IsDialogMessageW).
#include "user/detail/dialog.h"
#include "wingdi.h"
#include "user/detail/user_state.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

using namespace pl::user;

namespace {

// The dialog's controls in tab order: its children in z-order, the
// children of a WS_EX_CONTROLPARENT child (an embedded page) in its place.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (IsWindowVisible(c) && IsWindowEnabled(c))
                CollectControls(c, out);
        } else {
            out.push_back(c);
        }
    }
}

bool IsTabStop(HWND h)
{
    return IsWindowVisible(h) && IsWindowEnabled(h) && (GetWindowLongPtrW(h, GWL_STYLE) & WS_TABSTOP);
}

bool IsLive(HWND h)
{
    return IsWindowVisible(h) && IsWindowEnabled(h);
}

LRESULT DlgCode(HWND h, MSG* msg)
{
    return h ? SendMessageW(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

void SendCommand(HWND hDlg, int id, HWND ctl)
{
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

// The focused control, or the control the message is for, as the dialog
// keyboard sees it.
HWND KeyTarget(HWND hDlg, const MSG& m)
{
    HWND f = GetFocus();
    if (f && (f == hDlg || IsChild(hDlg, f)))
        return f;
    return m.hwnd;
}

// Enter: the focused push button, else the default id; a disabled target
// swallows the key.
void PressDefault(HWND hDlg, HWND focus)
{
    LRESULT code = DlgCode(focus, nullptr);
    if (focus && focus != hDlg && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        SendCommand(hDlg, GetDlgCtrlID(focus), focus);
        return;
    }
    LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND ctl = GetDlgItem(hDlg, id);
    if (ctl && !IsWindowEnabled(ctl))
        return;
    SendCommand(hDlg, id, ctl);
}

void PressCancel(HWND hDlg)
{
    HWND cancel = GetDlgItem(hDlg, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel))
        return;
    SendCommand(hDlg, IDCANCEL, cancel);
}

// The press of Enter the dialog manager may answer when the key comes up: the
// dialog whose keyboard saw the press, and whether its control took the key
// for itself. Only the thread's latest press counts (see ForgetEnterPress).
struct EnterPress {
    HWND dialog = nullptr;
    bool controlTookIt = false;
};
thread_local EnterPress t_enterPress;

// A key message's previous-state bit: set for a repeat of a held key and for
// every release.
bool KeyWasDown(const MSG& m)
{
    return (m.lParam & (LPARAM(1) << 30)) != 0;
}

void MoveInGroup(HWND hDlg, HWND from, bool previous)
{
    HWND next = GetNextDlgGroupItem(hDlg, from, previous);
    if (!next || next == from)
        return;
    DlgSetFocus(next);
    // Moving onto an automatic radio button selects it, as a tap would.
    if ((DlgCode(next, nullptr) & DLGC_RADIOBUTTON) &&
        (GetWindowLongPtrW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageW(next, BM_CLICK, 0, 0);
}

}  // namespace

void pl::user::DlgSelectAll(HWND ctl)
{
    if (ctl && (DlgCode(ctl, nullptr) & DLGC_HASSETSEL))
        SendMessageW(ctl, EM_SETSEL, 0, -1);
}

void pl::user::DlgSetFocus(HWND ctl)
{
    DlgSelectAll(ctl);
    SetFocus(ctl);
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SetWindowTextW(c, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax)
{
    if (lpString && cchMax > 0)
        lpString[0] = L'\0';
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c)
        return 0;
    return static_cast<UINT>(GetWindowTextW(c, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    std::wstring text = bSigned ? std::to_wstring(static_cast<int>(uValue)) : std::to_wstring(uValue);
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated)
        *lpTranslated = FALSE;
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c)
        return 0;
    int len = GetWindowTextLengthW(c);
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(c, text.data(), len + 1)));

    size_t i = 0, n = text.size();
    while (i < n && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (bSigned && i < n && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == n || !std::iswdigit(text[i]))
        return 0;
    uint64_t v = 0;
    const uint64_t limit = bSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    while (i < n && text[i] >= L'0' && text[i] <= L'9') {
        v = v * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (v > limit)
            return 0;
        ++i;
    }
    while (i < n && std::iswspace(text[i]))
        ++i;
    if (i != n)
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessageW(c, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c)
        return FALSE;
    SendMessageW(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND c = GetDlgItem(hDlg, nIDButton);
    return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (!IsWindow(hDlg))
        return FALSE;
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND c = GetDlgItem(hDlg, id))
            SendMessageW(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg))
        return nullptr;
    std::vector<HWND> all;
    CollectControls(hDlg, all);
    const int n = static_cast<int>(all.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)] == hCtl)
            at = i;
    if (n == 0)
        return nullptr;
    if (at < 0)  // no start: the first (or last) tab stop
        at = bPrevious ? 0 : n - 1;
    for (int step = 1; step <= n; ++step) {
        int i = bPrevious ? (at - step + n) % n : (at + step) % n;
        if (IsTabStop(all[size_t(i)]))
            return all[size_t(i)];
    }
    return hCtl && IsChild(hDlg, hCtl) ? hCtl : nullptr;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg))
        return nullptr;
    HWND parent = hCtl ? GetParent(hCtl) : hDlg;
    if (!hCtl || !parent || (parent != hDlg && !IsChild(hDlg, parent)))
        return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
    std::vector<HWND> sib;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        sib.push_back(c);
    const int n = static_cast<int>(sib.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (sib[size_t(i)] == hCtl)
            at = i;
    if (at < 0)
        return hCtl;
    // The group: from the nearest WS_GROUP at or before hCtl up to the next one.
    auto starts = [&](int i) { return (GetWindowLongPtrW(sib[size_t(i)], GWL_STYLE) & WS_GROUP) != 0; };
    int first = at;
    while (first > 0 && !starts(first))
        --first;
    int last = at;
    while (last + 1 < n && !starts(last + 1))
        ++last;
    const int len = last - first + 1;
    for (int step = 1; step < len; ++step) {
        int off = ((at - first) + (bPrevious ? -step : step) + len * 2) % len;
        HWND c = sib[size_t(first + off)];
        if (IsLive(c))
            return c;
    }
    return hCtl;
}

namespace pl::user {

void ForgetEnterPress()
{
    t_enterPress = {};
}

}  // namespace pl::user

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    if (!lpMsg || !hDlg || !IsWindow(hDlg))
        return FALSE;
    MSG& m = *lpMsg;
    if (m.hwnd != hDlg && !IsChild(hDlg, m.hwnd))
        return FALSE;

    switch (m.message) {
    case WM_KEYDOWN: {
        HWND target = KeyTarget(hDlg, m);
        LRESULT code = DlgCode(target, &m);
        if (m.wParam == VK_RETURN) {
            // Enter acts when it comes up, and only for the dialog that had
            // its press: the key that opened this dialog (its press went to
            // another window, or came before the dialog existed) does nothing
            // here, and neither does a repeat of it.
            if (!KeyWasDown(m))
                t_enterPress = {hDlg, (code & DLGC_WANTMESSAGE) != 0};
            else if (t_enterPress.dialog != hDlg)
                return TRUE;
        }
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (m.wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB)
                break;
            HWND next = GetNextDlgTabItem(hDlg, target == hDlg ? nullptr : target, GetKeyState(VK_SHIFT) < 0);
            if (next)
                DlgSetFocus(next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS)
                break;
            if (target && target != hDlg)
                MoveInGroup(hDlg, target, m.wParam == VK_LEFT || m.wParam == VK_UP);
            return TRUE;
        case VK_ESCAPE:
            PressCancel(hDlg);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_KEYUP:
        if (m.wParam == VK_RETURN) {
            const EnterPress press = t_enterPress;
            if (press.dialog != hDlg)
                return TRUE;
            t_enterPress = {};
            HWND target = KeyTarget(hDlg, m);
            // A control that took the press (an open drop-down picking its
            // item) has the release too: the dialog does not close over it.
            if (press.controlTookIt || (DlgCode(target, &m) & DLGC_WANTMESSAGE))
                break;
            PressDefault(hDlg, target);
            return TRUE;
        }
        break;
    case WM_CHAR: {
        // The characters of the keys handled above go nowhere, unless the
        // control asked for them.
        if (m.wParam != L'\r' && m.wParam != 0x1B && m.wParam != L'\t')
            break;
        LRESULT code = DlgCode(KeyTarget(hDlg, m), &m);
        if (code & DLGC_WANTMESSAGE)
            break;
        if (m.wParam == L'\t' && (code & DLGC_WANTTAB))
            break;
        return TRUE;
    }
    default:
        break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    return TRUE;
}
