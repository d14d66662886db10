// The device screen as the window code sees it: one 32-bit image that every
// window draws on directly, through device contexts whose visible area is the
// part of the window that nothing covers (the platform's visible region),
// and the bands the screen host keeps for itself (the task bar at the top,
// the soft-key bar at the bottom) where no window ever draws.
//
// A window that moves, shrinks, hides or goes exposes what was under it: the
// windows there are marked for painting and the bare screen (the desktop) is
// remembered as dirty until the host paints it.
//
// Everything here is called with the user lock held (user_state.h) unless it
// says otherwise.
#pragma once
#include "detail_guard.h"
#include "user/detail/user_state.h"
#include "gdi/detail/region.h"

#include <cairo.h>

#include <cstdint>

namespace pl::user {

// Heights of the host's bands; 0 without a screen host (unit tests of the
// window code see the whole screen).
struct ScreenBands {
    int top = 0;     // task bar
    int bottom = 0;  // soft-key bar
};
ScreenBands Bands();
// Also sets the work area to the screen less the bands.
void SetBandsLocked(const ScreenBands& b);

// The screen's image, made on first use at the size of ScreenRect() (white);
// a new screen size makes a new image (device contexts still holding the old
// one draw into it harmlessly). Borrowed.
cairo_surface_t* ScreenSurfaceLocked();
// Drops the image so the next use makes one at the current screen size.
void ResetScreenSurfaceLocked();

// Where windows may draw: the screen less the bands.
RECT AppAreaLocked();

// The part of a window (client area, or the whole window with `client`
// false) that shows on the screen, in screen coordinates: inside every
// ancestor's client area and the app area, less the windows above it at each
// level (top-level windows above its root, siblings above it and above each
// ancestor) and, for WS_CLIPCHILDREN, less its visible children. Empty for a
// window that is not visible.
gdi::Region VisibleRegionLocked(const Window& w, bool client);
// Window rectangle in screen coordinates.
RECT WindowScreenRectLocked(const Window& w);

// Marks for painting what lies under `screenRect` in every visible window
// except `except` and its descendants (whose own code handles them), and the
// desktop. Non-client parts it touches are redrawn with the next paint.
void ExposeLocked(const RECT& screenRect, HWND except);

// The desktop's part that needs painting (screen coordinates), taken by the
// host when it paints the bare screen.
gdi::Region TakeDesktopDirtyLocked();

// Bumped whenever something drew on the screen (EndPaint, ReleaseDC,
// non-client drawing); the front ends compare it to know when to show a new
// frame. Any thread, no lock needed.
uint64_t ScreenDamage();
void NoteScreenDamage();

// Deepest visible, enabled window at a screen point that takes pen input (a
// static control without SS_NOTIFY lets it through to its parent), or null.
// *disabledRoot names the disabled top-level window under the point (the
// owner of a modal dialog): the tap is then dropped.
HWND WindowFromPointLocked(POINT screen, HWND* disabledRoot = nullptr);

// Non-client drawing (border, client edge, scroll bar) is due with the next
// BeginPaint.
void MarkFrameDirtyLocked(Window& w);

}  // namespace pl::user
