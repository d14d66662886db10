// The static control: texts, icons, bitmaps, filled and framed rectangles;
// with SS_NOTIFY it reports taps. Its font, picture and tap state live in
// the window's extra bytes.
#include "user/controls/paint_control.h"
#include "user/detail/dialog.h"
#include "wingdi.h"
#include "user/painting/style_painter.h"

#include <string>

namespace pl::user {
namespace {

// Offsets into the window's extra bytes: the font is at 0, the picture one LONG_PTR in, and the
// tap flags two LONG_PTRs in.
constexpr int kFont = 0;
constexpr int kImage = sizeof(LONG_PTR);
constexpr int kFlags = 2 * sizeof(LONG_PTR);

constexpr LONG_PTR kTracking = 1;  // a tap began on the control

DWORD Type(DWORD style)
{
    return style & SS_TYPEMASK;
}

DWORD StyleOf(HWND h)
{
    return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
}

void Notify(HWND h, WORD code)
{
    // Notifications go out only under SS_NOTIFY. They are sent as WM_COMMAND carrying the control
    // ID and code, with the control's handle in lParam.
    if (!(StyleOf(h) & SS_NOTIFY))
        return;
    if (HWND parent = GetParent(h))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// An icon control takes the size of its picture unless told to centre it.
void FitToIcon(HWND h, HICON icon)
{
    if (!icon || (StyleOf(h) & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)))
        return;
    // The control is resized to the system icon metrics, not to the icon's own size, matching the
    // size PaintImage draws it at.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The picture an icon control's creation text names: the template's ordinal
// (0xFFFF and the number) or a resource name.
HICON IconFromCreationText(const CREATESTRUCTW& cs)
{
    LPCWSTR t = cs.lpszName;
    if (!t || IS_INTRESOURCE(t) || !*t)
        return nullptr;
    if (t[0] == 0xFFFF)
        return LoadIconW(cs.hInstance, MAKEINTRESOURCEW(t[1]));
    return LoadIconW(cs.hInstance, t);
}

void PaintImage(HWND h, HDC hdc, const RECT& rc, DWORD style)
{
    auto image = reinterpret_cast<HANDLE>(GetWindowLongPtrW(h, kImage));
    if (!image)
        return;
    // Icons are drawn at the system icon size. Worked example: a 100x50 client and a 32x32 icon
    // with SS_CENTERIMAGE give x = left + 34 and y = top + 9.
    if (Type(style) == SS_ICON) {
        int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        int x = rc.left, y = rc.top;
        if (style & SS_CENTERIMAGE) {
            x += ((rc.right - rc.left) - cx) / 2;
            y += ((rc.bottom - rc.top) - cy) / 2;
        }
        DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(image), cx, cy, 0, nullptr, DI_NORMAL);
        return;
    }
    // SS_BITMAP: the bitmap at its own size, top left (or centred).
    BITMAP bm{};
    // GetObjectW fails for a handle that is not a GDI object, and then nothing is drawn over the
    // background.
    if (!GetObjectW(image, sizeof bm, &bm))
        return;
    HDC mem = CreateCompatibleDC(hdc);
    // The bitmap is selected into a memory DC for the BitBlt, and the DC's previous object is put
    // back before DeleteDC.
    HGDIOBJ old = SelectObject(mem, image);
    int x = rc.left, y = rc.top;
    if (style & SS_CENTERIMAGE) {
        x += ((rc.right - rc.left) - bm.bmWidth) / 2;
        y += ((rc.bottom - rc.top) - bm.bmHeight) / 2;
    }
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void Paint(HWND h, HDC hdc)
{
    RECT rc;
    GetClientRect(h, &rc);
    const DWORD style = StyleOf(h);
    const DWORD type = Type(style);
    // SaveDC pairs with the RestoreDC at the end, undoing the font selection and whatever
    // ControlColors set on the caller's DC.
    int saved = SaveDC(hdc);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(h, kFont));
    if (font)
        SelectObject(hdc, font);
    // The background brush comes from ControlColors for WM_CTLCOLORSTATIC. The three
    // solid-rectangle types below fill with system colours instead.
    HBRUSH back = ControlColors(h, hdc, WM_CTLCOLORSTATIC);
    switch (type) {
    case SS_BLACKRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        FillRect(hdc, &rc, back);
        int c = type == SS_BLACKFRAME ? COLOR_WINDOWFRAME : type == SS_GRAYFRAME ? COLOR_BTNSHADOW : COLOR_WINDOW;
        FrameRect(hdc, &rc, GetSysColorBrush(c));
        break;
    }
    case SS_ICON:
    case SS_BITMAP:
        FillRect(hdc, &rc, back);
        PaintImage(h, hdc, rc, style);
        break;
    case SS_OWNERDRAW:
        FillRect(hdc, &rc, back);
        break;
    default: {
        FillRect(hdc, &rc, back);
        int len = GetWindowTextLengthW(h);
        // The buffer has room for the terminator. It is then cut to the count GetWindowTextW
        // actually copied, so a shorter result leaves no trailing zeros in the string.
        std::wstring text(static_cast<size_t>(len) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), len + 1)));
        style::DrawStaticText(hdc, rc, text, nullptr, style, IsWindowEnabled(h) != FALSE);
        break;
    }
    }
    // The sunken edge is drawn after the content so that it lies on top of it.
    if (style & SS_SUNKEN) {
        RECT e = rc;
        DrawEdge(hdc, &e, BDR_SUNKENOUTER, BF_RECT);
    }
    RestoreDC(hdc, saved);
}

LRESULT SetImage(HWND h, HANDLE image)
{
    // The previous handle is returned to the caller and is not freed here.
    LRESULT old = GetWindowLongPtrW(h, kImage);
    SetWindowLongPtrW(h, kImage, reinterpret_cast<LONG_PTR>(image));
    if (Type(StyleOf(h)) == SS_ICON)
        FitToIcon(h, reinterpret_cast<HICON>(image));
    // Erasing is requested, although WM_ERASEBKGND is answered without drawing and Paint fills the
    // whole client.
    InvalidateRect(h, nullptr, TRUE);
    return old;
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE: {  // an icon control's text names its picture and is not kept
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (cs && Type(static_cast<DWORD>(cs->style)) == SS_ICON) {
            // The icon is loaded from the creation text before DefWindowProcW stores it. A copy of
            // the create data with an empty name is then passed on, so the window text stays
            // empty.
            SetWindowLongPtrW(h, kImage, reinterpret_cast<LONG_PTR>(IconFromCreationText(*cs)));
            CREATESTRUCTW copy = *cs;
            copy.lpszName = L"";
            return DefWindowProcW(h, msg, wParam, reinterpret_cast<LPARAM>(&copy));
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    }
    case WM_CREATE:
        // By WM_CREATE the window exists and can be resized, so an icon loaded at WM_NCCREATE now
        // sets its size.
        if (Type(StyleOf(h)) == SS_ICON)
            FitToIcon(h, reinterpret_cast<HICON>(GetWindowLongPtrW(h, kImage)));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:  // without SS_NOTIFY a tap goes to what lies beneath
        if (!(StyleOf(h) & SS_NOTIFY))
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
        if (StyleOf(h) & SS_NOTIFY) {
            // The capture makes the button-up arrive even when the pointer has left the control.
            SetWindowLongPtrW(h, kFlags, kTracking);
            SetCapture(h);
        }
        return 0;
    case WM_LBUTTONUP: {  // a tap that ends where it began
        if (!(GetWindowLongPtrW(h, kFlags) & kTracking))
            return 0;
        SetWindowLongPtrW(h, kFlags, 0);
        if (GetCapture() == h)
            ReleaseCapture();
        RECT rc;
        GetClientRect(h, &rc);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // STN_CLICKED is sent only if the release lies inside the client area and the control is
        // enabled.
        if (PtInRect(&rc, pt) && IsWindowEnabled(h))
            Notify(h, STN_CLICKED);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        Notify(h, STN_DBLCLK);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the tap, so a later button-up reports
        // nothing.
        if (reinterpret_cast<HWND>(lParam) != h)
            SetWindowLongPtrW(h, kFlags, 0);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        SetWindowLongPtrW(h, kFont, static_cast<LONG_PTR>(wParam));
        // The low word of lParam is the redraw flag. Without it, the new font shows at the next
        // paint.
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(h, kFont);
    case STM_SETICON:
        return SetImage(h, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON:
        return GetWindowLongPtrW(h, kImage);
    case STM_SETIMAGE:  // IMAGE_ICON or IMAGE_BITMAP, the one the control's type shows
        // Any other image type returns 0 and leaves the picture unchanged.
        if (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP)
            return 0;
        return SetImage(h, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE:
        return GetWindowLongPtrW(h, kImage);
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
