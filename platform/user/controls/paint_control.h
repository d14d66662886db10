// Painting shared by the controls that draw every pixel of themselves.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

namespace pl::user {

// WM_PAINT of such a control: an HDC in wParam is painted into
// directly; otherwise the update region is painted through BeginPaint.
template <class PaintFn>
LRESULT PaintControl(HWND h, WPARAM wParam, PaintFn paint)
{
    if (wParam) {
        paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (hdc)
        paint(h, hdc);
    EndPaint(h, &ps);
    return 0;
}

}  // namespace pl::user
