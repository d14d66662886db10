// The dialog manager: dialogs from templates, the dialog class's default
// procedure, dialog units.
#include "user/detail/dialog.h"
#include "user/detail/dialog_scroll.h"
#include "wingdi.h"
#include "user/detail/dialog_template.h"
#include "user/detail/user_state.h"

#include "winres.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace pl::user {
namespace {

// A template handed in through memory comes without its size; no real one is
// near this long.
constexpr size_t kMaxTemplateInMemory = 1 << 20;

// Guards g_dialogs. While holding it, DialogOf also takes the user lock, so that lock is only ever
// taken second here.
std::mutex g_dialogsLock;
// Holds one record per dialog window. DialogOf creates it and WM_NCDESTROY erases it. The
// shared_ptr keeps a record usable by a caller that still holds it after its entry is erased.
std::unordered_map<HWND, std::shared_ptr<DialogData>> g_dialogs;

// Divides v*num by den, rounding to the nearest integer with halves away from zero, in 64 bits so
// the product cannot overflow. Example: Scale(9, 6, 4) = (54 + 2) / 4 = 14, and Scale(-9, 6, 4) =
// -14. Callers here pass den 4, 8 or 72.
int Scale(int v, int num, int den)
{
    int64_t p = int64_t(v) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// Reads the vertical DPI from a memory DC and uses 96 when no DC can be made.
HFONT TemplateFont(const DialogTemplate& t)
{
    HDC dc = CreateCompatibleDC(nullptr);
    int dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        DeleteDC(dc);
    LOGFONTW lf{};
    // Converts points to pixels; a negative lfHeight asks for the character height. Example: 8 pt
    // at 96 dpi gives Scale(8, 96, 72) = 804 / 72 = 11, so lfHeight is -11.
    lf.lfHeight = -Scale(t.pointSize, dpiY, 72);
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic ? 1 : 0;
    lf.lfCharSet = t.charset;
    lf.lfQuality = DEFAULT_QUALITY;
    // Truncates the face name to LF_FACESIZE - 1 characters so the terminator always fits.
    size_t n = std::min(t.face.size(), size_t(LF_FACESIZE - 1));
    std::copy_n(t.face.begin(), n, lf.lfFaceName);
    lf.lfFaceName[n] = L'\0';
    return CreateFontIndirectW(&lf);
}

// One horizontal dialog unit is a quarter of base.cx and one vertical unit an eighth of base.cy.
// The size is scaled apart from the position. Example: base {6, 13} and x 10 give (60 + 2) / 4 =
// 15; cy 14 gives (182 + 4) / 8 = 23.
RECT DialogUnitsToPixels(SIZE base, short x, short y, short cx, short cy)
{
    RECT r;
    r.left = Scale(x, base.cx, 4);
    r.top = Scale(y, base.cy, 8);
    r.right = r.left + Scale(cx, base.cx, 4);
    r.bottom = r.top + Scale(cy, base.cy, 8);
    return r;
}

// The answer of a dialog procedure to these is the message's result itself;
// for every other message it only says "handled" and DWLP_MSGRESULT holds
// the result.
bool ResultIsReturnValue(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

bool IsFocusable(HWND h)
{
    return h && IsWindowVisible(h) && IsWindowEnabled(h);
}

// The control that should hold the focus when the dialog becomes active.
HWND FocusTarget(HWND hDlg, DialogData& d)
{
    // Uses the saved control only while it is still a visible, enabled child. Otherwise it takes
    // the first tab stop, because a null start makes GetNextDlgTabItem begin at the first control.
    if (d.savedFocus && IsChild(hDlg, d.savedFocus) && IsFocusable(d.savedFocus))
        return d.savedFocus;
    return GetNextDlgTabItem(hDlg, nullptr, FALSE);
}

void RestoreFocus(HWND hDlg)
{
    auto d = DialogOf(hDlg);
    if (!d)
        return;
    // Repeats FocusTarget's test, so that it knows whether the target came from savedFocus.
    const bool bSaved = d->savedFocus && IsChild(hDlg, d->savedFocus) && IsFocusable(d->savedFocus);
    HWND target = FocusTarget(hDlg, *d);
    HWND focus = GetFocus();
    // Does nothing when there is no target or when the target already has the focus.
    if (target && target != focus) {
        // Coming back to a control keeps its selection; entering the dialog's
        // first control for the first time selects its text, as Tab does.
        if (bSaved)
            SetFocus(target);
        else
            DlgSetFocus(target);
    }
}

HWND CreateFromTemplate(HINSTANCE inst, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param)
{
    // A WS_CHILD template without a parent fails before anything is created.
    const bool child = (t.style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // Only a font made from the template is owned. It is deleted here on failure, or later in
    // WM_NCDESTROY. Without a template font the base units come from GetDialogBaseUnits.
    HFONT font = nullptr;
    bool ownsFont = false;
    if (t.hasFont) {
        font = TemplateFont(t);
        ownsFont = font != nullptr;
    }
    SIZE base = font ? FontBaseUnits(font) : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};

    // The template gives the client area; a child's frame lies around it.
    RECT r = DialogUnitsToPixels(base, t.x, t.y, t.cx, t.cy);
    RECT in = NonClientInsets(t.style, t.exStyle, child);
    r.right += in.left + in.right;
    r.bottom += in.top + in.bottom;
    // Top-level placement: DS_CENTER centres the dialog on the owner's root window, or on the work
    // area when there is no owner. Example: a work area of 240 x 268 at top 26 and a dialog of 200
    // x 100 give left 20 and top 26 + 84 = 110. Without DS_ABSALIGN the template's x and y count
    // from the owner's client origin.
    if (!child) {
        HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        RECT area = WorkArea();
        RECT screen = ScreenRect();
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (t.style & DS_CENTER) {
            RECT c = area;
            if (owner)
                GetWindowRect(owner, &c);
            r.left = c.left + ((c.right - c.left) - w) / 2;
            r.top = c.top + ((c.bottom - c.top) - h) / 2;
        } else if (!(t.style & DS_ABSALIGN) && owner) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            r.left += o.x;
            r.top += o.y;
        }
        // Keep the dialog on the screen, its top left corner first.
        r.left = std::max<LONG>(screen.left, std::min<LONG>(r.left, screen.right - w));
        // The top is limited to the work area's top but the bottom limit is the screen's bottom.
        // Example: screen bottom 320, h 100, top 300: min gives 220, then max with area.top.
        r.top = std::max<LONG>(area.top, std::min<LONG>(r.top, screen.bottom - h));
        r.right = r.left + w;
        r.bottom = r.top + h;
    }

    // The template's class is used when it gives one, as text or as a predefined ordinal;
    // otherwise the dialog class "#32770" is used.
    std::wstring cls = L"#32770";
    if (t.cls.IsText())
        cls = t.cls.text;
    else if (t.cls.IsOrdinal())
        cls = PredefinedClassName(t.cls.ordinal);
    // DS_CONTROL adds WS_EX_CONTROLPARENT, which CollectControls descends into for tab order.
    // Stripping WS_VISIBLE keeps the dialog hidden through control creation and WM_INITDIALOG.
    DWORD exStyle = t.exStyle | ((t.style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    DWORD style = t.style & ~WS_VISIBLE;
    HWND h = CreateWindowExW(exStyle, cls.c_str(), t.caption.c_str(), style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, inst, nullptr);
    if (!h) {
        if (ownsFont)
            DeleteObject(font);
        return nullptr;
    }
    auto d = DialogOf(h);
    if (!d) {
        if (ownsFont)
            DeleteObject(font);
        return nullptr;
    }
    // font is the current font and WM_SETFONT may replace it. templateFont keeps the owned handle
    // so that it can still be deleted.
    d->font = font;
    d->templateFont = ownsFont ? font : nullptr;
    d->baseUnits = base;
    // From here on DefDlgProcW forwards messages to proc, starting with the WM_SETFONT below.
    SetWindowLongPtrW(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font)
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // The default id is the first item whose class name is exactly L"BUTTON" with the
    // BS_DEFPUSHBUTTON style.
    UINT defId = 0;
    for (const DialogItemTemplate& it : t.items) {
        std::wstring itemCls;
        if (it.cls.IsOrdinal())
            itemCls = PredefinedClassName(it.cls.ordinal);
        else if (it.cls.IsText())
            itemCls = it.cls.text;
        // Ordinal text is handed to the control as 0xFFFF followed by the ordinal.
        std::wstring text;
        if (it.text.IsText())
            text = it.text.text;
        else if (it.text.IsOrdinal())
            text = std::wstring{wchar_t(0xFFFF), wchar_t(it.text.ordinal)};
        RECT ir = DialogUnitsToPixels(base, it.x, it.y, it.cx, it.cy);
        // An item with no class creates no window and counts as a failed item. Each control is
        // forced to WS_CHILD without WS_POPUP, and gets creationData only when it is not empty.
        HWND c = itemCls.empty()
                     ? nullptr
                     : CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, itemCls.c_str(), text.c_str(),
                                       (it.style | WS_CHILD) & ~WS_POPUP, ir.left, ir.top, ir.right - ir.left,
                                       ir.bottom - ir.top, h, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)),
                                       inst, it.creationData.empty() ? nullptr : (LPVOID)it.creationData.data());
        if (!c) {
            if (itemCls.empty())
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            // With DS_NOFAILCREATE a failed item is skipped and the rest are still created.
            if (t.style & DS_NOFAILCREATE)
                continue;
            // Saves the error code before DestroyWindow, which may change it, so that the caller
            // sees why the item failed.
            DWORD err = GetLastError();
            DestroyWindow(h);
            SetLastError(err);
            return nullptr;
        }
        if (font)
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (!defId && itemCls == L"BUTTON" && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            defId = it.id;
    }
    if (defId)
        d->defId = defId;

    // WM_INITDIALOG gets the first tab stop. The procedure may destroy the dialog, in which case
    // creation returns null.
    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    LRESULT focusIt = SendMessageW(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(h))
        return nullptr;
    // A nonzero answer means the dialog manager sets the focus. The first tab stop is looked up
    // again because the procedure may have changed the controls.
    if (focusIt) {
        // The dialog is hidden still: the control gets the focus when the
        // dialog is shown and activated.
        first = GetNextDlgTabItem(h, nullptr, FALSE);
        if (first)
            DlgSelectAll(first);
        // The saved control is taken up by RestoreFocus when the dialog is activated.
        if (IsWindowVisible(h) && first)
            SetFocus(first);
        else
            d->savedFocus = first;
    }
    // Showing may run code that destroys the dialog. A child dialog gets the focus here directly
    // instead of through activation.
    if (t.style & WS_VISIBLE) {
        ShowWindow(h, SW_SHOWNORMAL);
        if (!IsWindow(h))
            return nullptr;
        if (child && focusIt && first && IsWindow(first))
            SetFocus(first);
    }
    // Only a top-level dialog is brought to the foreground.
    if ((t.style & DS_SETFOREGROUND) && !child)
        SetForegroundWindow(h);
    return h;
}

}  // namespace

// Returns the existing record. Otherwise it creates one only when create is set and
// FindLocalLocked knows the window, checked under the user lock.
std::shared_ptr<DialogData> DialogOf(HWND hDlg, bool create)
{
    std::lock_guard g(g_dialogsLock);
    if (auto it = g_dialogs.find(hDlg); it != g_dialogs.end())
        return it->second;
    if (!create)
        return nullptr;
    {
        auto lock = LockUser();
        if (!FindLocalLocked(hDlg))
            return nullptr;
    }
    // Handles are never reused, so a record left by a window that went away
    // without WM_NCDESTROY reaching the dialog manager can only be garbage:
    // sweep those now and then.
    if (g_dialogs.size() >= 64 && (g_dialogs.size() & 63) == 0) {
        // Runs only when the map holds a multiple of 64 records, such as 64 or 128. It drops every
        // record whose handle FindLocked no longer finds.
        std::erase_if(g_dialogs, [](const auto& kv) {
            auto lock = LockUser();
            return FindLocked(kv.first) == nullptr;
        });
    }
    auto d = std::make_shared<DialogData>();
    g_dialogs.emplace(hDlg, d);
    return d;
}

// Falls back to 8 x 16 when no DC can be made or the measurement fails. A null font is measured as
// the stock SYSTEM_FONT.
SIZE FontBaseUnits(HFONT font)
{
    SIZE out{8, 16};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return out;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE ext{};
    TEXTMETRICW tm{};
    if (GetTextExtentPoint32W(dc, kLetters, 52, &ext) && GetTextMetricsW(dc, &tm)) {
        // ext.cx / 26 is twice the average letter width, and adding 1 before halving rounds it.
        // Example: 312 px for 52 letters gives 12, then (12 + 1) / 2 = 6.
        out.cx = (ext.cx / 26 + 1) / 2;
        out.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // Neither unit is ever zero or negative.
    if (out.cx <= 0)
        out.cx = 1;
    if (out.cy <= 0)
        out.cy = 1;
    return out;
}

// Asks the control's parent with the given WM_CTLCOLOR* message, passing the DC and the control. A
// nonzero brush from the parent wins; otherwise the window text and background colours are used.
HBRUSH ControlColors(HWND ctl, HDC hdc, UINT ctlColorMsg)
{
    HWND parent = GetParent(ctl);
    LRESULT r = 0;
    if (parent && parent != ctl)
        r = SendMessageW(parent, ctlColorMsg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(ctl));
    if (r)
        return reinterpret_cast<HBRUSH>(r);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace pl::user

using namespace pl::user;

// Measured once, on the first call, from the system font. cx goes in the low word and cy in the
// high word.
LONG GetDialogBaseUnits()
{
    static const SIZE base = FontBaseUnits(nullptr);
    return MAKELONG(base.cx, base.cy);
}

// Converts the rectangle in place. Unlike DialogUnitsToPixels, each edge is scaled on its own, the
// right edge included.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto d = DialogOf(hDlg);
    if (!d)
        return FALSE;
    SIZE base = d->baseUnits;
    // Measures the dialog's current font when the record holds no usable base units.
    if (base.cx <= 0 || base.cy <= 0)
        base = FontBaseUnits(d->font);
    lpRect->left = Scale(lpRect->left, base.cx, 4);
    lpRect->right = Scale(lpRect->right, base.cx, 4);
    lpRect->top = Scale(lpRect->top, base.cy, 8);
    lpRect->bottom = Scale(lpRect->bottom, base.cy, 8);
    return TRUE;
}

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    // Without a size, parsing is bounded only by kMaxTemplateInMemory.
    if (!lpTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The parser stops where the template's fields say it ends.
    auto t = ParseDialogTemplate(lpTemplate, kMaxTemplateInMemory);
    if (!t) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateFromTemplate(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam)
{
    // A missing resource returns null without this function setting an error. A parse bounded by
    // SizeofResource that fails gives ERROR_INVALID_DATA.
    HRSRC res = FindResourceW(hInstance, lpTemplateName, RT_DIALOG);
    if (!res)
        return nullptr;
    HGLOBAL data = LoadResource(hInstance, res);
    const void* p = data ? LockResource(data) : nullptr;
    auto t = p ? ParseDialogTemplate(p, SizeofResource(hInstance, res)) : std::nullopt;
    if (!t) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateFromTemplate(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam);
}

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
    if (proc) {
        // The result slot is cleared first, so a handled message that sets no result answers 0.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        // For a handled message, the listed messages return the procedure's value and all others
        // return DWLP_MSGRESULT, or 0 if the procedure destroyed the window.
        if (handled) {
            if (ResultIsReturnValue(Msg))
                return handled;
            return IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
        }
        // Once the procedure has destroyed the window, no default handling follows, except for
        // WM_NCDESTROY, which still erases the record.
        if (!IsWindow(hDlg) && Msg != WM_NCDESTROY)
            return 0;
    } else if (Msg == WM_INITDIALOG) {
        // Without a procedure, WM_INITDIALOG answers FALSE, so the dialog manager sets no focus.
        return FALSE;
    }

    switch (Msg) {
    case WM_ERASEBKGND: {  // the colour the dialog answers to WM_CTLCOLORDLG, else the window colour
        HDC hdc = reinterpret_cast<HDC>(wParam);
        // Sending to itself gives the procedure the first chance; otherwise the default case below
        // answers with the window brush.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_WINDOW);
        RECT rc;
        GetClientRect(hDlg, &rc);
        FillRect(hdc, &rc, brush);
        return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {  // dialogs are white with black text on the device
        HDC hdc = reinterpret_cast<HDC>(wParam);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        // The brush is the message result, which matches ResultIsReturnValue.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_ACTIVATE:  // the focus leaves with the dialog and comes back to the same control
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Only focus inside the dialog is saved; focus on another window leaves the saved
            // control as it was.
            if (focus && IsChild(hDlg, focus))
                if (auto d = DialogOf(hDlg))
                    d->savedFocus = focus;
        } else {
            RestoreFocus(hDlg);
        }
        return 0;
    case WM_SETFOCUS:  // the dialog itself passes the focus on to a control
        RestoreFocus(hDlg);
        return 0;
    case WM_SHOWWINDOW:
        // Hiding saves the focus the same way deactivation does, so RestoreFocus can return to
        // that control. Showing passes straight through.
        if (!wParam) {
            HWND focus = GetFocus();
            if (focus && IsChild(hDlg, focus))
                if (auto d = DialogOf(hDlg))
                    d->savedFocus = focus;
        }
        return DefWindowProcW(hDlg, Msg, wParam, lParam);
    case WM_CLOSE: {  // closing is cancelling, unless Cancel is there and disabled
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        // When there is no Cancel control, IDCANCEL is still sent, with a null lParam.
        if (!cancel || IsWindowEnabled(cancel))
            SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        auto d = DialogOf(hDlg);
        // Example: defId 1 gives MAKELRESULT(1, DC_HASDEFID); with no default id the answer is 0.
        return d && d->defId ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {  // the buttons show which one Enter presses
        auto d = DialogOf(hDlg);
        if (!d)
            return FALSE;
        UINT old = d->defId;
        d->defId = static_cast<UINT>(wParam);
        // Restyles only on a change, and only buttons whose dialog code reports a push button. An
        // id of another kind is stored without restyling, and wParam 0 clears the default.
        if (old != d->defId) {
            HWND o = old ? GetDlgItem(hDlg, static_cast<int>(old)) : nullptr;
            if (o && (SendMessageW(o, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                SendMessageW(o, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            HWND n = d->defId ? GetDlgItem(hDlg, static_cast<int>(d->defId)) : nullptr;
            if (n && (SendMessageW(n, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
                SendMessageW(n, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    case WM_VSCROLL:  // the dialog's own bar (a scroll bar control names itself in lParam)
        if (!lParam)
            ScrollDialog(hDlg, LOWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL: {  // lParam TRUE: wParam is the control; else wParam chooses next or previous
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        // A control outside the dialog is ignored; DlgSetFocus also selects an edit control's
        // text.
        if (target && IsChild(hDlg, target))
            DlgSetFocus(target);
        return 0;
    }
    case WM_SETFONT: {
        if (auto d = DialogOf(hDlg)) {
            // The template's font stays alive: the controls still use it.
            d->font = reinterpret_cast<HFONT>(wParam);
            // New base units make MapDialogRect follow the new font. A null wParam measures the
            // system font.
            d->baseUnits = FontBaseUnits(d->font);
        }
        return 0;
    }
    case WM_GETFONT: {
        // Passes false so that a query does not create a record.
        auto d = DialogOf(hDlg, false);
        return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    }
    case WM_NCDESTROY: {
        std::shared_ptr<DialogData> d;
        {
            // Erases the record under the lock but finishes the cleanup outside it. Other holders
            // of the shared_ptr keep the record alive.
            std::lock_guard g(g_dialogsLock);
            if (auto it = g_dialogs.find(hDlg); it != g_dialogs.end()) {
                d = it->second;
                g_dialogs.erase(it);
            }
        }
        if (d) {
            // A modal loop still waiting for this dialog must not wait forever.
            d->loop.End(0);
            // Deletes only the font made from the template; a font set through WM_SETFONT stays
            // with whoever made it.
            if (d->templateFont)
                DeleteObject(d->templateFont);
            // Clears both handles so that a record still held elsewhere no longer points at a
            // deleted font.
            d->templateFont = d->font = nullptr;
        }
        return DefWindowProcW(hDlg, Msg, wParam, lParam);
    }
    default:
        return DefWindowProcW(hDlg, Msg, wParam, lParam);
    }
}
