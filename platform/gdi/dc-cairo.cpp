// Device contexts over cairo image surfaces.
#include "gdi/detail/dc.h"
#include "gdi/detail/screen.h"
#include "gdi/detail/surface_dc.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace pl::gdi {
namespace {

// Coordinates beyond this are treated as this: far outside any surface, and
// room enough that sums of two never overflow.
constexpr int64_t kCoordLimit = int64_t(1) << 28;

// Clamps a 64-bit coordinate to plus or minus 2^28 before narrowing, so the int conversion cannot
// overflow. For example, 2^30 becomes 268435456 and -2^40 becomes -268435456.
int Sat(int64_t v)
{
    return int(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// Accepts only a live cairo image surface in RGB24 or ARGB32, the two layouts whose pixels are the
// 32-bit words the raster code writes. A null surface, an errored one or any other surface type is
// refused.
bool IsImage32(cairo_surface_t* s)
{
    if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_format_t f = cairo_image_surface_get_format(s);
    return f == CAIRO_FORMAT_RGB24 || f == CAIRO_FORMAT_ARGB32;
}

// Each Selected built here raises its object's selection count, so a fresh DC already pins its
// stock brush, pen, font and, for memory DCs, the default bitmap.
void InitState(DcState& st, bool memory)
{
    if (memory)
        st.bitmap = Selected<Bitmap>(LookupAs<Bitmap>(DefaultBitmap()), DefaultBitmap());
    HGDIOBJ brush = StockObject(WHITE_BRUSH), pen = StockObject(BLACK_PEN), font = StockObject(SYSTEM_FONT);
    st.brush = Selected<Brush>(LookupAs<Brush>(brush), brush);
    st.pen = Selected<Pen>(LookupAs<Pen>(pen), pen);
    st.font = Selected<Font>(LookupAs<Font>(font), font);
}

}  // namespace

DC::DC(bool memory, int dpiX, int dpiY) : memory(memory), dpiX(dpiX), dpiY(dpiY)
{
    InitState(st, memory);
}

// Surface DCs drop the reference taken in CreateSurfaceDC; memory DCs never set surface, so
// nothing is released for them.
DC::~DC()
{
    if (surface)
        cairo_surface_destroy(surface);
}

int DC::TargetWidth() const { return cairo_image_surface_get_width(Target()); }
int DC::TargetHeight() const { return cairo_image_surface_get_height(Target()); }

// The input is saturated first and the origins are ints, so the 64-bit sum cannot overflow before
// the final clamp. For example, lx 10, windowOrg.x 5, viewportOrg.x 20 and origin.x 100 give 125.
int DC::SurfX(int64_t lx) const
{
    return Sat(int64_t(Sat(lx)) - st.windowOrg.x + st.viewportOrg.x + origin.x);
}

int DC::SurfY(int64_t ly) const
{
    return Sat(int64_t(Sat(ly)) - st.windowOrg.y + st.viewportOrg.y + origin.y);
}

// Both corners are mapped and then ordered, so a logical rectangle with right 10 and left 30 still
// yields left <= right in surface coordinates.
RECT DC::SurfRect(const RECT& r) const
{
    return Normalized(SurfX(r.left), SurfY(r.top), SurfX(r.right), SurfY(r.bottom));
}

// The whole target expressed in device units by subtracting origin. A 480x640 surface with origin
// (100, 50) gives {-100, -50, 380, 590}, which the visible area then narrows when one is set.
Region DC::DeviceArea() const
{
    Region all(RECT{-origin.x, -origin.y, TargetWidth() - origin.x, TargetHeight() - origin.y});
    if (visible)
        return Region::Combine(all, *visible, Region::Op::And);
    return all;
}

Region DC::EffectiveDevice() const
{
    Region area = DeviceArea();
    if (st.clip)
        return Region::Combine(area, *st.clip, Region::Op::And);
    return area;
}

// The rectangles are rebuilt only after ClipChanged, which callers must invoke whenever origin,
// visible, the clip region or the selected bitmap changes. Offsetting by origin turns device units
// into surface coordinates.
const ClipList& DC::Clip()
{
    if (!m_clipValid) {
        Region r = EffectiveDevice();
        r.Offset(origin.x, origin.y);
        m_clip = r.Rects();
        m_clipValid = true;
    }
    return m_clip;
}

// Must be paired with EndPixels after writing, so cairo learns that its memory changed behind its
// back.
Pixels DC::BeginPixels()
{
    return PixelsOf(Target());
}

void DC::EndPixels()
{
    cairo_surface_mark_dirty(Target());
}

Pixels PixelsOf(cairo_surface_t* s)
{
    // Flushing first makes any pending cairo drawing land in memory before the raw bytes are read.
    cairo_surface_flush(s);
    Pixels p;
    p.data = cairo_image_surface_get_data(s);
    p.stride = cairo_image_surface_get_stride(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    return p;
}

std::shared_ptr<DC> LookupDC(HDC h)
{
    return LookupAs<DC>(h);
}

// ---------------------------------------------------------------------------
// Internal API for the window and screen code

HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const Region* visible, int dpiX, int dpiY)
{
    // Refuses surfaces the raster code cannot address as 32-bit words, before any DC is created.
    if (!IsImage32(surface)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ScreenMetrics m = GetScreenMetrics();
    // A dpi of zero or less falls back to the current screen metrics, separately for each axis.
    auto dc = std::make_shared<DC>(false, dpiX > 0 ? dpiX : m.dpiX, dpiY > 0 ? dpiY : m.dpiY);
    // The DC holds its own reference, released in ~DC, so the caller may drop theirs.
    dc->surface = cairo_surface_reference(surface);
    dc->origin = origin;
    if (visible)
        dc->visible = *visible;
    return static_cast<HDC>(AddObject(dc));
}

BOOL SetSurfaceDCArea(HDC hdc, POINT origin, const Region* visible)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // A memory DC draws into its selected bitmap, so an origin or visible area has no meaning for
    // it.
    if (dc->memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->origin = origin;
    // A null visible clears the area, which makes the whole surface drawable again.
    if (visible)
        dc->visible = *visible;
    else
        dc->visible.reset();
    // The cached surface rectangles depend on both origin and visible.
    dc->ClipChanged();
    return TRUE;
}

cairo_surface_t* BitmapSurface(HBITMAP hbm)
{
    auto bmp = LookupAs<Bitmap>(hbm);
    return bmp ? bmp->Surface() : nullptr;
}

cairo_surface_t* DCSurface(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->Target() : nullptr;
}

}  // namespace pl::gdi

using namespace pl::gdi;

// ---------------------------------------------------------------------------
// Public API

HDC CreateCompatibleDC(HDC hdc)
{
    // A null hdc takes the screen DPI; a non-null one must be a live DC, whose DPI the new memory
    // DC copies.
    ScreenMetrics m = GetScreenMetrics();
    int dpiX = m.dpiX, dpiY = m.dpiY;
    if (hdc) {
        auto ref = LookupDC(hdc);
        if (!ref)
            return nullptr;
        dpiX = ref->dpiX;
        dpiY = ref->dpiY;
    }
    return static_cast<HDC>(AddObject(std::make_shared<DC>(true, dpiX, dpiY)));
}

BOOL DeleteDC(HDC hdc)
{
    // Checking the type here stops DeleteDC from removing a brush, bitmap or other non-DC object.
    if (!LookupDC(hdc))
        return FALSE;
    // The selected objects become deletable once the DC (and its saved
    // states) are gone, which happens when the last reference drops.
    return RemoveObject(hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    // Copying the state copies each Selected, so saved states also count as selections and keep
    // their objects from being deleted. The first save returns 1.
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    int depth = int(dc->saved.size());
    // Negative values count back from the newest save. With depth 3, -1 gives level 3 and -3 gives
    // level 1, while -4 gives 0 and is rejected.
    int level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->st = dc->saved[size_t(level - 1)];
    // That level and every newer one are discarded; their Selected destructors release their
    // selection counts. For example, depth 3 restored to level 2 leaves one saved state.
    dc->saved.resize(size_t(level - 1));
    // The clip region is part of DcState, so restoring may change it.
    dc->ClipChanged();
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    auto obj = LookupObject(h);
    if (!obj)
        return nullptr;
    switch (obj->Type()) {
    case OBJ_BRUSH: {
        HGDIOBJ old = dc->st.brush.handle();
        dc->st.brush = Selected<Brush>(std::static_pointer_cast<Brush>(obj), h);
        return old;
    }
    case OBJ_PEN: {
        HGDIOBJ old = dc->st.pen.handle();
        dc->st.pen = Selected<Pen>(std::static_pointer_cast<Pen>(obj), h);
        return old;
    }
    case OBJ_FONT: {
        HGDIOBJ old = dc->st.font.handle();
        dc->st.font = Selected<Font>(std::static_pointer_cast<Font>(obj), h);
        return old;
    }
    case OBJ_BITMAP: {
        if (!dc->memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto bmp = std::static_pointer_cast<Bitmap>(obj);
        // Reselecting the current bitmap is a no-op that reports the same handle as the previous
        // one.
        if (dc->st.bitmap.get() == bmp.get())
            return h;
        // A bitmap is in one DC at a time; the same DC's saved states may
        // hold it too. The shared default bitmap is exempt.
        int heldHere = 0;
        // The current state does not hold bmp (checked above), so any selection beyond those
        // counted in this DC's saved states belongs to another DC. For example, selections 1 with
        // one saved state holding it gives heldHere 1 and is allowed.
        for (const DcState& s : dc->saved)
            heldHere += s.bitmap.get() == bmp.get();
        if (!bmp->stock && bmp->selections.load() > heldHere) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        HGDIOBJ old = dc->st.bitmap.handle();
        dc->st.bitmap = Selected<Bitmap>(bmp, h);
        // A new bitmap can have another size, so the cached surface rectangles are stale.
        dc->ClipChanged();
        return old;
    }
    case OBJ_REGION: {
        int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
        // For regions the returned value is SelectClipRgn's result packed into the handle, not a
        // previous object.
        return reinterpret_cast<HGDIOBJ>(intptr_t(type));
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BRUSH: return dc->st.brush.handle();
    case OBJ_PEN: return dc->st.pen.handle();
    case OBJ_FONT: return dc->st.font.handle();
    // Surface DCs have no selected bitmap to report.
    case OBJ_BITMAP: return dc->memory ? dc->st.bitmap.handle() : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ h)
{
    auto obj = LookupObject(h);
    if (!obj)
        return FALSE;
    // Stock objects report success but stay in the table.
    if (obj->stock)
        return TRUE;
    switch (obj->Type()) {
    case OBJ_DC:
    case OBJ_MEMDC: SetLastError(ERROR_INVALID_HANDLE); return FALSE;
    default: break;
    }
    // Any current or saved DC state holding the object blocks removal.
    if (obj->selections.load() > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RemoveObject(h) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int i)
{
    return StockObject(i);
}

DWORD GetObjectType(HGDIOBJ h)
{
    auto obj = LookupObject(h);
    return obj ? obj->Type() : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    // Only the low 24 bits are stored, so 0x01FF0000 is kept as 0x00FF0000; the previous colour is
    // returned.
    return std::exchange(dc->st.textColor, color & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->st.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->st.bkColor, color & 0x00FFFFFF);
}

COLORREF GetBkColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->st.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    // An unknown mode leaves the state unchanged and returns 0, which is also the stale-handle
    // result.
    if (mode != OPAQUE && mode != TRANSPARENT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->st.bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->st.bkMode : 0;
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return GDI_ERROR;
    // The value is stored without validation.
    return std::exchange(dc->st.textAlign, align);
}

UINT GetTextAlign(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->st.textAlign : GDI_ERROR;
}

int SetPolyFillMode(HDC hdc, int mode)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->st.polyFillMode, mode);
}

int GetPolyFillMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->st.polyFillMode : 0;
}

namespace {

// The member pointer selects viewportOrg or windowOrg. The old value is reported before the
// change, and offsets are summed in 64 bits then clamped, so p.x of 2^28-5 offset by 10 ends at
// 2^28. The cached clip lives in device units and is untouched.
BOOL SetOrigin(HDC hdc, POINT DcState::*which, int x, int y, bool offset, LPPOINT old)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->st.*which;
    if (old)
        *old = p;
    if (offset) {
        p.x = int(std::clamp(int64_t(p.x) + x, -kCoordLimit, kCoordLimit));
        p.y = int(std::clamp(int64_t(p.y) + y, -kCoordLimit, kCoordLimit));
    } else {
        p.x = int(std::clamp(int64_t(x), -kCoordLimit, kCoordLimit));
        p.y = int(std::clamp(int64_t(y), -kCoordLimit, kCoordLimit));
    }
    return TRUE;
}

BOOL GetOrigin(HDC hdc, POINT DcState::*which, LPPOINT out)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Unlike SetOrigin, the output pointer is required here.
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = dc->st.*which;
    return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::viewportOrg, x, y, false, lppt);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    return GetOrigin(hdc, &DcState::viewportOrg, lppt);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::viewportOrg, dx, dy, true, lppt);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::windowOrg, x, y, false, lppt);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt)
{
    return GetOrigin(hdc, &DcState::windowOrg, lppt);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT lppt)
{
    return SetOrigin(hdc, &DcState::windowOrg, dx, dy, true, lppt);
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    ScreenMetrics m = GetScreenMetrics();
    switch (index) {
    case DRIVERVERSION: return 0x0400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres rounded to nearest: 480 pixels at 192 DPI give (121920 + 960) / 1920 = 64, for a
    // true 63.5.
    case HORZSIZE: return int((int64_t(m.width) * 254 + int64_t(dc->dpiX) * 5) / (int64_t(dc->dpiX) * 10));
    case VERTSIZE: return int((int64_t(m.height) * 254 + int64_t(dc->dpiY) * 5) / (int64_t(dc->dpiY) * 10));
    // The resolution comes from the screen metrics, whatever the DC's target size.
    case HORZRES: return m.width;
    case VERTRES: return m.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    // These report the DC's own DPI, which may differ from the screen's when given at creation.
    case LOGPIXELSX: return dc->dpiX;
    case LOGPIXELSY: return dc->dpiY;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case SHADEBLENDCAPS: return 0;
    default: return 0;
    }
}
