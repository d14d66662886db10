// How the window and screen code gets device contexts and reaches pixels.
//
// The screen (or an off-screen window image) is a cairo image surface of
// format RGB24 or ARGB32 that the caller owns. A window's DC is a surface DC:
//
//     HDC hdc = pl::gdi::CreateSurfaceDC(screen, {clientLeft, clientTop}, &visible);
//     ... WM_PAINT handler draws with hdc in client coordinates ...
//     DeleteDC(hdc);
//
// - `origin` is where device (0, 0) lies on the surface: the client area's
//   top-left for GetDC/BeginPaint, the window's top-left for GetWindowDC.
// - `visible` (device units, copied; null: the whole surface) limits every
//   drawing call, like the platform's visible region: for BeginPaint pass the
//   client rectangle intersected with the update region and minus the
//   children (WS_CLIPCHILDREN) and clipped siblings. SelectClipRgn and the
//   other clip calls work inside it, and GetClipBox reports it.
// - The DC starts in the default state (white background, black text, OPAQUE,
//   black pen, white brush, the system font, origins at 0) and takes its
//   resolution from the screen metrics unless dpi values are given.
// - The DC takes a reference on the surface; the surface must stay at the same
//   size while DCs use it. Drawing happens at once (no batching): after the
//   call returns the pixels are in the surface (cairo_surface_mark_dirty has
//   been called).
// - DeleteDC releases a surface DC; ReleaseDC/EndPaint should call it.
#pragma once
#include "detail_guard.h"
#include "wingdi.h"
#include "gdi/detail/region.h"
#include "gdi/detail/screen.h"

#include <cairo.h>

namespace pl::gdi {

// Null (ERROR_INVALID_PARAMETER) when the surface is not a 32-bit image surface.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const Region* visible = nullptr, int dpiX = 0,
                    int dpiY = 0);
// Moves a surface DC's origin and replaces its visible area, keeping the rest
// of its state (for a window DC that outlives a move).
BOOL SetSurfaceDCArea(HDC hdc, POINT origin, const Region* visible);

// The image behind a bitmap or behind a DC (its selected bitmap for a memory
// DC); borrowed, null for a stale handle. Call cairo_surface_flush before
// reading and cairo_surface_mark_dirty after writing it directly.
cairo_surface_t* BitmapSurface(HBITMAP hbm);
cairo_surface_t* DCSurface(HDC hdc);

// A copy of a region object's rectangles (an update region kept as an HRGN
// becomes a visible area this way); false for a stale handle.
bool RegionOf(HRGN hrgn, Region& out);
// A new region object holding the region.
HRGN NewRegionHandle(const Region& rgn);

}  // namespace pl::gdi
