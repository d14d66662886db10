// Device contexts of windows on the screen image: BeginPaint / EndPaint,
// GetDC / GetWindowDC / ReleaseDC, and the default erase and frame drawing.
#include "user/detail/paint_dc.h"

#include "gdi/detail/surface_dc.h"
#include "user/detail/screen.h"
#include "user/painting/style_painter.h"

#include <mutex>
#include <unordered_set>

using namespace pl::user;
using pl::gdi::Region;

namespace {

// DCs given out for windows, so that ReleaseDC / EndPaint free only those.
std::mutex g_dcLock;
// Never deleted, so the set stays valid for any late ReleaseDC.
std::unordered_set<HDC>& GivenDCs()
{
    static auto* s = new std::unordered_set<HDC>;
    return *s;
}

// Consumes one reference to s; the visible region is moved from screen to device coordinates, so
// with origin (100,50) a visible rectangle starting at (110,60) starts at (10,10).
HDC MakeDC(cairo_surface_t* s, POINT origin, const Region* visibleScreen)
{
    HDC dc;
    if (visibleScreen) {
        Region dev = *visibleScreen;
        dev.Offset(-origin.x, -origin.y);
        dc = pl::gdi::CreateSurfaceDC(s, origin, &dev);
    } else {
        dc = pl::gdi::CreateSurfaceDC(s, origin, nullptr);
    }
    cairo_surface_destroy(s);  // the DC holds its own reference
    if (dc) {
        std::lock_guard l(g_dcLock);
        GivenDCs().insert(dc);
    }
    return dc;
}

// Only DCs handed out by MakeDC are deleted; a null or unknown DC returns false and does nothing,
// and a freed one reports screen damage.
bool FreeDC(HDC dc)
{
    {
        std::lock_guard l(g_dcLock);
        if (!dc || !GivenDCs().erase(dc))
            return false;
    }
    DeleteDC(dc);
    NoteScreenDamage();
    return true;
}

// A DC for the client area or the whole window; null for a stale handle.
HDC WindowDC(HWND h, bool client)
{
    cairo_surface_t* s;
    POINT origin;
    Region vis;
    {
        auto lock = LockUser();
        s = ScreenSurfaceLocked();
        if (!h) {
            // A null window gives a DC over the whole screen with no clipping.
            cairo_surface_reference(s);
            return MakeDC(s, {0, 0}, nullptr);
        }
        Window* w = FindLocalLocked(h);
        if (!w)
            return nullptr;
        RECT wr = WindowScreenRectLocked(*w);
        origin = client ? ClientOriginLocked(*w) : POINT{wr.left, wr.top};
        vis = VisibleRegionLocked(*w, client);
        // The reference is taken under the lock and handed to MakeDC, which releases it.
        cairo_surface_reference(s);
    }
    return MakeDC(s, origin, &vis);
}

// The scroll bar's rectangle in window coordinates (the window DC's), and
// the frame's styles; false for a stale handle.
bool FrameGeometry(HWND h, RECT* window, RECT* bar, DWORD* style, DWORD* exStyle, ScrollBarState* sb)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(h);
    if (!w)
        return false;
    RECT wr = WindowScreenRectLocked(*w);
    *window = {0, 0, wr.right - wr.left, wr.bottom - wr.top};
    // The bar sits just inside the right inset and is SM_CXVSCROLL wide: a 200-wide window with a
    // right inset of 18 and a scroll width of 16 gets a bar from 182 to 198.
    RECT in = NonClientInsets(w->style, w->exStyle, w->parent != nullptr);
    *bar = {window->right - in.right, in.top, window->right - (in.right - GetSystemMetrics(SM_CXVSCROLL)),
            window->bottom - in.bottom};
    *style = w->style;
    *exStyle = w->parent ? w->exStyle : 0;  // top-level windows have no frame
    *sb = w->vscroll;
    return true;
}

}  // namespace

namespace pl::user {

// Fills the client area with the class brush and returns 1; without a brush it returns 0. The
// brush is read under the lock and the fill happens after it is released.
LRESULT DefEraseBackground(HWND hwnd, HDC hdc)
{
    HBRUSH brush = nullptr;
    RECT rc{};
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hwnd);
        if (!w || !w->cls || !w->cls->background)
            return 0;
        brush = w->cls->background;
        rc = ClientRectLocked(*w);
    }
    FillRect(hdc, &rc, brush);
    return 1;
}

void DrawFrameNow(HWND hwnd)
{
    RECT window, bar;
    DWORD style, exStyle;
    ScrollBarState sb;
    if (!FrameGeometry(hwnd, &window, &bar, &style, &exStyle, &sb))
        return;
    bool hasBar = style & WS_VSCROLL;
    if (!hasBar && !(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
        return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    {
        // The window is looked up again because it may have gone while the DC was obtained without
        // the lock.
        auto lock = LockUser();
        Window* w = FindLocalLocked(hwnd);
        if (w && w->parent)
            style::DrawWindowFrame(dc, window, w->style, w->exStyle);
    }
    if (hasBar)
        style::DrawVScrollBar(dc, bar, sb);
    ReleaseDC(hwnd, dc);
}

void DrawScrollBarNow(HWND hwnd)
{
    RECT window, bar;
    DWORD style, exStyle;
    ScrollBarState sb;
    if (!FrameGeometry(hwnd, &window, &bar, &style, &exStyle, &sb) || !(style & WS_VSCROLL))
        return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    style::DrawVScrollBar(dc, bar, sb);
    ReleaseDC(hwnd, dc);
}

}  // namespace pl::user

// Takes the update region and clears it under the lock, then sends WM_NCPAINT if the frame was
// dirty and WM_ERASEBKGND if an erase was pending; the DC is clipped to the visible area within
// that update, and fErase is TRUE when the erase handler returned 0.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (!lpPaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *lpPaint = PAINTSTRUCT{};
    bool erase, frame;
    cairo_surface_t* s;
    POINT origin;
    Region vis;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return nullptr;
        origin = ClientOriginLocked(*w);
        // The update region is converted from client to screen coordinates so it can be
        // intersected with the visible region.
        Region update = Region::FromRects(w->update.Rects().data(), w->update.Rects().size());
        update.Offset(origin.x, origin.y);
        lpPaint->rcPaint = w->update.Bounds();
        erase = w->erasePending;
        frame = w->frameDirty;
        w->frameDirty = false;
        // Validated before any message is sent, so invalidations made during painting start a new
        // update region.
        ValidateLocked(*w, nullptr);
        vis = Region::Combine(VisibleRegionLocked(*w, true), update, Region::Op::And);
        s = ScreenSurfaceLocked();
        cairo_surface_reference(s);
    }
    if (frame)
        SendMessageW(hWnd, WM_NCPAINT, 1, 0);
    HDC dc = MakeDC(s, origin, &vis);
    lpPaint->hdc = dc;
    if (dc && erase)
        lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Frees the paint DC; returns TRUE only if the window still exists.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint)
        FreeDC(lpPaint->hdc);
    auto lock = LockUser();
    return FindLocked(hWnd) ? TRUE : FALSE;
}

HDC GetDC(HWND hWnd)
{
    return WindowDC(hWnd, true);
}

HDC GetWindowDC(HWND hWnd)
{
    return WindowDC(hWnd, false);
}

// Returns 1 only for a DC this code gave out; the window argument is ignored.
int ReleaseDC(HWND, HDC hDC)
{
    return FreeDC(hDC) ? 1 : 0;
}
