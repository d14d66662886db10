// The button control: push buttons, check boxes, radio buttons and group
// boxes. State lives in the window's extra bytes: the check and pressed
// bits, the font and the image.
#include "user/controls/paint_control.h"
#include "user/detail/dialog.h"
#include "wingdi.h"
#include "user/painting/style_painter.h"

#include <string>

namespace pl::user {
namespace {

// Offsets into the window's extra bytes, one LONG_PTR slot each. The class must therefore reserve
// at least three slots.
constexpr int kState = 0;
constexpr int kFont = sizeof(LONG_PTR);
constexpr int kImage = 2 * sizeof(LONG_PTR);

// Bits of kState besides BST_CHECKED / BST_INDETERMINATE / BST_PUSHED / BST_FOCUS.
constexpr UINT kTracking = 0x100;  // the pen went down on the button and has not come up
constexpr UINT kSpaceDown = 0x200;  // Space pressed on the focused button
constexpr UINT kCheckBits = BST_CHECKED | BST_INDETERMINATE;

// One word holds the check bits, BST_PUSHED, BST_FOCUS, kTracking and kSpaceDown. Each writer
// reads this word and changes only its own bits.
UINT State(HWND h)
{
    return static_cast<UINT>(GetWindowLongPtrW(h, kState));
}

void SetState(HWND h, UINT s)
{
    SetWindowLongPtrW(h, kState, static_cast<LONG_PTR>(s));
}

DWORD Type(HWND h)
{
    return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckType(DWORD t)
{
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
           t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD t)
{
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

void Redraw(HWND h)
{
    InvalidateRect(h, nullptr, FALSE);
}

// WM_COMMAND carries the control id in the low word and the code in the high word, with the
// button's handle as lParam. A button without a parent notifies nobody.
void Notify(HWND h, WORD code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

void SetPressed(HWND h, bool pressed)
{
    UINT s = State(h);
    // An unchanged state returns early, so repeated mouse moves inside the button neither redraw
    // it nor resend BN_HILITE.
    if (((s & BST_PUSHED) != 0) == pressed)
        return;
    SetState(h, pressed ? s | BST_PUSHED : s & ~BST_PUSHED);
    Redraw(h);
    if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY)
        Notify(h, pressed ? BN_HILITE : BN_UNHILITE);
}

// The other automatic radio buttons of the button's group lose their check.
void UncheckGroup(HWND h)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
    HWND first = h;
    while (!(GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev)
            break;
        first = prev;
    }
    // Walks forward to the next WS_GROUP sibling and unchecks every other sibling that answers
    // DLGC_RADIOBUTTON. This proc gives that answer to both radio types.
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c != first && (GetWindowLongPtrW(c, GWL_STYLE) & WS_GROUP))
            break;
        if (c != h && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A completed tap or Space: automatic buttons change their check first, then
// the parent hears of the click.
void Click(HWND h)
{
    const DWORD t = Type(h);
    UINT check = State(h) & kCheckBits;
    switch (t) {
    case BS_AUTOCHECKBOX:
        // Checked and indeterminate both count as set, so either one turns into unchecked.
        SendMessageW(h, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles from unchecked to checked, then to indeterminate, then back to unchecked.
        SendMessageW(h, BM_SETCHECK, check == BST_UNCHECKED ? BST_CHECKED
                                     : check == BST_CHECKED ? BST_INDETERMINATE
                                                            : BST_UNCHECKED,
                     0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(h);
        break;
    default:
        break;
    }
    // Sending to the siblings can run other code. A button destroyed by then sends no BN_CLICKED.
    if (IsWindow(h))
        Notify(h, BN_CLICKED);
}

void Paint(HWND h, HDC hdc)
{
    RECT rc;
    GetClientRect(h, &rc);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
    const DWORD t = style & BS_TYPEMASK;
    const UINT s = State(h);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(h, kFont));
    int len = GetWindowTextLengthW(h);
    // The buffer leaves room for the terminator. It is then cut to the count GetWindowTextW
    // actually copied.
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), len + 1)));

    // SaveDC and RestoreDC undo the font selection and whatever ControlColors sets, so the
    // caller's DC comes back unchanged.
    int saved = SaveDC(hdc);
    if (font)
        SelectObject(hdc, font);
    // Push buttons ask with WM_CTLCOLORBTN, the others with WM_CTLCOLORSTATIC. The brush fills the
    // whole client rectangle, which is why WM_ERASEBKGND can return 1.
    HBRUSH back = ControlColors(h, hdc, (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) ? WM_CTLCOLORBTN
                                                                                        : WM_CTLCOLORSTATIC);
    FillRect(hdc, &rc, back);
    style::ButtonLook look;
    look.check = s & kCheckBits;
    look.pressed = (s & BST_PUSHED) != 0;
    look.focused = (s & BST_FOCUS) != 0;
    look.enabled = IsWindowEnabled(h) != FALSE;
    look.isDefault = t == BS_DEFPUSHBUTTON;
    // Group boxes and the six check types have their own painters. Every other type is drawn as a
    // push button.
    if (t == BS_GROUPBOX)
        style::DrawGroupBox(hdc, rc, text, nullptr, look.enabled);
    else if (IsCheckType(t))
        style::DrawCheckBox(hdc, rc, text, nullptr, style, look);
    else
        style::DrawPushButton(hdc, rc, text, nullptr, style, look);
    RestoreDC(hdc, saved);
}

}  // namespace

LRESULT CALLBACK ButtonWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: {  // what the dialog keyboard may do with the button
        const DWORD t = Type(h);
        // Group boxes answer DLGC_STATIC, so the dialog keyboard does not treat them as buttons.
        // Radio types add DLGC_RADIOBUTTON, which UncheckGroup tests.
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return IsRadio(t) ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
    }
    case WM_NCHITTEST:  // a group box is only a frame: taps go to what lies under it
        if (Type(h) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return pl::user::PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:  // WM_PAINT covers every pixel
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the pen goes down: pressed while it stays on the button
        if (Type(h) == BS_GROUPBOX)
            return 0;
        // Focus is taken first, so BST_FOCUS is already set when the button is drawn pressed.
        // Capture brings the later moves and the release even when they fall outside the button.
        if (GetFocus() != h)
            SetFocus(h);
        SetCapture(h);
        SetState(h, State(h) | kTracking);
        SetPressed(h, true);
        return 0;
    case WM_MOUSEMOVE:
        if (State(h) & kTracking) {
            RECT rc;
            GetClientRect(h, &rc);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The pressed look follows the pen: leaving the client area clears it, and coming back
            // sets it again.
            SetPressed(h, PtInRect(&rc, pt) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {  // a tap that ends on the button clicks it
        UINT s = State(h);
        if (!(s & kTracking))
            return 0;
        // kTracking is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds no
        // tap in progress and does nothing.
        SetState(h, s & ~kTracking);
        // BST_PUSHED is read before SetPressed clears it. It reflects where the last move left the
        // pen.
        const bool inside = (s & BST_PUSHED) != 0;
        SetPressed(h, false);
        if (GetCapture() == h)
            ReleaseCapture();
        if (inside && IsWindowEnabled(h))
            Click(h);
        return 0;
    }
    case WM_CAPTURECHANGED:  // capture taken away mid-tap: no click
        // lParam is the window gaining capture. If that is the button itself, the tap continues.
        if ((State(h) & kTracking) && reinterpret_cast<HWND>(lParam) != h) {
            SetState(h, State(h) & ~kTracking);
            SetPressed(h, false);
        }
        return 0;
    case WM_KEYDOWN:  // Space presses, its release clicks
        // kSpaceDown makes auto-repeated WM_KEYDOWN messages do nothing.
        if (wParam == VK_SPACE && Type(h) != BS_GROUPBOX && !(State(h) & kSpaceDown)) {
            SetState(h, State(h) | kSpaceDown);
            SetPressed(h, true);
            return 0;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && (State(h) & kSpaceDown)) {
            SetState(h, State(h) & ~kSpaceDown);
            SetPressed(h, false);
            // The release clicks wherever the pen is.
            Click(h);
            return 0;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SETFOCUS:
        SetState(h, State(h) | BST_FOCUS);
        Redraw(h);
        if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY)
            Notify(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing focus cancels a Space press, so a later WM_KEYUP does not click. The pressed look
        // stays only while a pen tap is still in progress.
        SetState(h, State(h) & ~(BST_FOCUS | kSpaceDown));
        if (!(State(h) & kTracking))
            SetPressed(h, false);
        Redraw(h);
        if (GetWindowLongPtrW(h, GWL_STYLE) & BS_NOTIFY)
            Notify(h, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        // Disabling drops both a tap and a Space press, so neither can click afterwards.
        if (!wParam) {
            SetState(h, State(h) & ~(kTracking | kSpaceDown));
            SetPressed(h, false);
        }
        Redraw(h);
        return 0;
    case WM_SETTEXT: {
        // The default handler stores the new text first, so the redraw reads it.
        LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
        Redraw(h);
        return r;
    }
    case WM_SETFONT:
        // The handle is only stored. LOWORD(lParam) asks for a redraw.
        SetWindowLongPtrW(h, kFont, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam))
            Redraw(h);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(h, kFont);
    case BM_GETCHECK:
        // Types without a check always report unchecked.
        return IsCheckType(Type(h)) ? (State(h) & kCheckBits) : BST_UNCHECKED;
    case BM_SETCHECK: {  // only the three-state kinds take BST_INDETERMINATE
        const DWORD t = Type(h);
        if (!IsCheckType(t))
            return 0;
        // A plain check box or radio button given BST_INDETERMINATE alone stores BST_CHECKED. Both
        // bits together are stored as BST_INDETERMINATE.
        UINT check = static_cast<UINT>(wParam) & kCheckBits;
        if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (check == (BST_CHECKED | BST_INDETERMINATE))
            check = BST_INDETERMINATE;
        UINT s = State(h);
        // The button redraws only when the stored check changes.
        if ((s & kCheckBits) != check) {
            SetState(h, (s & ~kCheckBits) | check);
            Redraw(h);
        }
        return 0;
    }
    case BM_GETSTATE:
        // kTracking and kSpaceDown are masked out.
        return State(h) & (kCheckBits | BST_PUSHED | BST_FOCUS);
    case BM_SETSTATE:
        // Routed through SetPressed, so a BS_NOTIFY button also sends BN_HILITE or BN_UNHILITE.
        SetPressed(h, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
        // Replaces only the low 16 style bits and keeps the high word.
        SetWindowLongPtrW(h, GWL_STYLE, (st & ~LONG_PTR(0xFFFF)) | (static_cast<LONG_PTR>(wParam) & 0xFFFF));
        if (LOWORD(lParam))
            Redraw(h);
        return 0;
    }
    case BM_CLICK:  // as a tap on it
        // A click is skipped for disabled or hidden buttons and for group boxes. The button is
        // never drawn pressed here.
        if (IsWindowEnabled(h) && IsWindowVisible(h) && Type(h) != BS_GROUPBOX)
            Click(h);
        return 0;
    case BM_GETIMAGE:
        return GetWindowLongPtrW(h, kImage);
    case BM_SETIMAGE: {
        // Stores the new handle and returns the previous one.
        LRESULT old = GetWindowLongPtrW(h, kImage);
        SetWindowLongPtrW(h, kImage, lParam);
        Redraw(h);
        return old;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
