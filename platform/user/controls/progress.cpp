// The progress bar. Every change of position or range repaints the bar at
// once (not through WM_PAINT), so a caller that keeps its thread busy, such
// as a dialog hashing pieces, still shows it advancing; a bar changed from
// another thread is repainted on its own thread as the message is served.
#include "user/controls/controls.h"
#include "user/controls/paint_control.h"
#include "user/detail/dialog.h"
#include "commctrl.h"
#include "wingdi.h"

#include <algorithm>

namespace pl::user {
namespace {

// Holds the per-window state. Position is kept between `low` and `high`, `step` is the amount
// PBM_STEPIT adds, and CLR_DEFAULT in either colour means the system colour is looked up at each
// paint.
struct Progress {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

// Returns the state through ControlState. The window procedure hands every message to
// DefWindowProcW while this returns null, which is before WM_NCCREATE and after WM_NCDESTROY.
Progress* Of(HWND h)
{
    return ControlState<Progress>(h);
}

void Paint(HWND h, HDC hdc)
{
    Progress* p = Of(h);
    if (!p)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH back = p->back == CLR_DEFAULT ? nullptr : CreateSolidBrush(p->back);
    FillRect(hdc, &rc, back ? back : GetSysColorBrush(COLOR_BTNFACE));
    if (back)
        DeleteObject(back);
    // The span is taken in 64 bits so that `high - low` cannot overflow an int. An empty or
    // inverted range paints only the background.
    const int64_t span = int64_t(p->high) - p->low;
    if (span <= 0)
        return;
    const bool vertical = (GetWindowLongPtrW(h, GWL_STYLE) & PBS_VERTICAL) != 0;
    // Worked example: low 0, high 100, pos 25 and a 200-pixel-wide client give done 25 and
    // fill.right = left + 200*25/100 = left + 50.
    const int64_t done = std::clamp<int64_t>(int64_t(p->pos) - p->low, 0, span);
    RECT fill = rc;
    // A vertical bar grows upward from the bottom edge, so `top` moves rather than `right`.
    if (vertical)
        fill.top = rc.bottom - LONG((int64_t(rc.bottom - rc.top) * done) / span);
    else
        fill.right = rc.left + LONG((int64_t(rc.right - rc.left) * done) / span);
    HBRUSH bar = CreateSolidBrush(p->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->bar);
    FillRect(hdc, &fill, bar);
    DeleteObject(bar);
}

// Draws the bar now, whatever the caller's thread does next.
void PaintNow(HWND h)
{
    // A hidden bar is not painted. UpdateWindow sends WM_PAINT before returning, so the new state
    // shows even if the caller never pumps messages. FALSE skips erasing because Paint fills every
    // pixel.
    if (!IsWindowVisible(h))
        return;
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
}

int SetPos(HWND h, Progress& p, int64_t pos)
{
    const int old = p.pos;
    // The clamp takes min and max of the two bounds, so an inverted range still has a valid
    // interval. The old position is returned, as the PBM messages expect.
    p.pos = int(std::clamp<int64_t>(pos, std::min(p.low, p.high), std::max(p.low, p.high)));
    if (p.pos != old)
        PaintNow(h);
    return old;
}

}  // namespace

LRESULT CALLBACK ProgressWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Progress* p = Of(h);
    if (!p && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(new Progress));
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so any later message sees null state and falls
        // through to DefWindowProcW.
        SetWindowLongPtrW(h, 0, 0);
        delete p;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_NCHITTEST:  // a display only: taps reach what lies beneath
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE: {
        // The previous range is packed with low in the low word and high in the high word, so only
        // 16 bits of each come back.
        const LRESULT old = MAKELONG(p->low, p->high);
        p->low = static_cast<short>(LOWORD(lParam));
        p->high = static_cast<short>(HIWORD(lParam));
        // This re-clamps the current position into the new range. The PaintNow after it is needed
        // because SetPos repaints only when the position actually moves.
        SetPos(h, *p, p->pos);
        PaintNow(h);
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELONG(p->low, p->high);
        p->low = static_cast<int>(wParam);
        p->high = static_cast<int>(lParam);
        SetPos(h, *p, p->pos);
        PaintNow(h);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = p->low;
            r->iHigh = p->high;
        }
        // A nonzero wParam asks for the low bound as the return value; zero asks for the high
        // bound.
        return wParam ? p->low : p->high;
    }
    case PBM_SETPOS:
        return SetPos(h, *p, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        // The sum is formed in 64 bits so that a large delta cannot overflow before the clamp.
        return SetPos(h, *p, int64_t(p->pos) + static_cast<int>(wParam));
    case PBM_GETPOS:
        return p->pos;
    case PBM_SETSTEP: {
        const int old = p->step;
        p->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {  // past the end it starts again from the low end
        int64_t next = int64_t(p->pos) + p->step;
        // Worked example: low 0, high 100, pos 95, step 10 give next 105, which wraps to 0 + 5 =
        // 5. A negative step wraps the same way from the high end.
        if (next > p->high)
            next = p->low + (next - p->high);
        if (next < p->low)
            next = p->high - (p->low - next);
        return SetPos(h, *p, next);
    }
    case PBM_SETBARCOLOR: {
        const COLORREF old = p->bar;
        p->bar = static_cast<COLORREF>(lParam);
        PaintNow(h);
        return old;
    }
    case PBM_SETBKCOLOR: {
        const COLORREF old = p->back;
        p->back = static_cast<COLORREF>(lParam);
        PaintNow(h);
        return old;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
