// Region objects and the clip of device contexts.
#include "gdi/detail/dc.h"
#include "gdi/detail/surface_dc.h"

#include <cmath>
#include <cstring>

namespace pl::gdi {

bool RegionOf(HRGN hrgn, Region& out)
{
    // False when the handle is unknown or not a region; out is untouched then.
    auto r = LookupAs<RegionObject>(hrgn);
    if (!r)
        return false;
    out = r->rgn;
    return true;
}

HRGN NewRegionHandle(const Region& rgn)
{
    // Stores a copy of rgn in a new shared object registered in the object table.
    auto obj = std::make_shared<RegionObject>();
    obj->rgn = rgn;
    return static_cast<HRGN>(AddObject(std::move(obj)));
}

namespace {

// Yields null for unknown handles and for handles of another kind.
std::shared_ptr<RegionObject> LookupRgn(HRGN h)
{
    return LookupAs<RegionObject>(h);
}

// The clip's region type as the caller sees it.
int ClipType(DC& dc)
{
    // Reports the DC's effective device clip, not only the st.clip member.
    return dc.EffectiveDevice().Type();
}

// Replaces the clip with op(current, rgn); with no clip region yet the
// current clip is the whole device area.
int CombineClip(DC& dc, const Region& rgn, Region::Op op)
{
    // Taken as a copy so Combine reads the old clip while the result is assigned to st.clip.
    Region current = dc.st.clip ? *dc.st.clip : dc.DeviceArea();
    dc.st.clip = Region::Combine(current, rgn, op);
    // Called after every change to st.clip in this file so the DC can refresh what depends on the
    // clip.
    dc.ClipChanged();
    return ClipType(dc);
}

// A logical rectangle in device units.
Region DeviceRectRegion(DC& dc, int left, int top, int right, int bottom)
{
    // SurfRect maps logical to surface coordinates; subtracting the origin gives device units,
    // e.g. origin (10,20) and surface left/top (15,25) give (5,5).
    RECT r = dc.SurfRect(RECT{left, top, right, bottom});
    r.left -= dc.origin.x;
    r.right -= dc.origin.x;
    r.top -= dc.origin.y;
    r.bottom -= dc.origin.y;
    return Region(r);
}

}  // namespace
}  // namespace pl::gdi

using namespace pl::gdi;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    // Normalized orders the corners, so x1 > x2 still gives the same rectangle.
    return NewRegionHandle(Region(Normalized(x1, y1, x2, y2)));
}

HRGN CreateRectRgnIndirect(const RECT* lprect)
{
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    auto r = LookupRgn(hrgn);
    if (!r)
        return FALSE;
    // Replaces the contents in place; the handle stays the same.
    r->rgn = Region(Normalized(left, top, right, bottom));
    return TRUE;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    auto dst = LookupRgn(hrgnDst);
    auto a = LookupRgn(hrgnSrc1);
    if (!dst || !a)
        return ERROR;
    // RGN_COPY never reads hrgnSrc2, so it may be null.
    if (iMode == RGN_COPY) {
        dst->rgn = Region(a->rgn);
        return dst->rgn.Type();
    }
    Region::Op op;
    switch (iMode) {
    case RGN_AND: op = Region::Op::And; break;
    case RGN_OR: op = Region::Op::Or; break;
    case RGN_XOR: op = Region::Op::Xor; break;
    case RGN_DIFF: op = Region::Op::Diff; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
    }
    // The second source is looked up only after the mode is known to need it.
    auto b = LookupRgn(hrgnSrc2);
    if (!b)
        return ERROR;
    dst->rgn = Region::Combine(a->rgn, b->rgn, op);
    return dst->rgn.Type();
}

HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData)
{
    // The buffer must at least hold the header.
    if (!lpData || nCount < sizeof(RGNDATAHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RGNDATAHEADER h;
    std::memcpy(&h, lpData, sizeof h);
    // Limits the rectangle count to what fits after the header; dividing rather than multiplying
    // avoids overflow, e.g. header plus 40 bytes with 16-byte RECTs allows at most 2.
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES ||
        h.nCount > (nCount - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only translations: the regions of this layer are rectangles on the grid.
    int dx = 0, dy = 0;
    if (lpx) {
        // Accepts only identity scale with no shear and translations within ±1e8, so the rounded
        // offsets fit an int.
        if (lpx->eM11 != 1.0f || lpx->eM22 != 1.0f || lpx->eM12 != 0.0f || lpx->eM21 != 0.0f ||
            !std::isfinite(lpx->eDx) || !std::isfinite(lpx->eDy) || std::fabs(lpx->eDx) > 1e8f ||
            std::fabs(lpx->eDy) > 1e8f) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // lround rounds to nearest with halves away from zero, e.g. 2.5 becomes 3.
        dx = int(std::lround(lpx->eDx));
        dy = int(std::lround(lpx->eDy));
    }
    std::vector<RECT> rects(h.nCount);
    if (h.nCount)
        std::memcpy(rects.data(), reinterpret_cast<const char*>(lpData) + sizeof(RGNDATAHEADER),
                    h.nCount * sizeof(RECT));
    // FromRects drops empty rectangles and produces the canonical form before the offset is
    // applied.
    Region rgn = Region::FromRects(rects.data(), rects.size());
    if (dx || dy)
        rgn.Offset(dx, dy);
    return NewRegionHandle(rgn);
}

DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData)
{
    auto r = LookupRgn(hrgn);
    if (!r)
        return 0;
    const auto& rects = r->rgn.Rects();
    // Size of the header plus every rectangle.
    DWORD need = DWORD(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A null buffer asks only for the size.
    if (!lpRgnData)
        return need;
    if (nCount < need) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    RGNDATAHEADER h;
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = RDH_RECTANGLES;
    h.nCount = DWORD(rects.size());
    h.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    // The region's box, all zeros for an empty region.
    h.rcBound = r->rgn.Box();
    std::memcpy(lpRgnData, &h, sizeof h);
    if (!rects.empty())
        std::memcpy(reinterpret_cast<char*>(lpRgnData) + sizeof h, rects.data(), rects.size() * sizeof(RECT));
    return nCount;
}

int OffsetRgn(HRGN hrgn, int x, int y)
{
    auto r = LookupRgn(hrgn);
    if (!r)
        return ERROR;
    // Offset clamps at the ends of the coordinate range instead of wrapping.
    r->rgn.Offset(x, y);
    return r->rgn.Type();
}

BOOL PtInRegion(HRGN hrgn, int x, int y)
{
    auto r = LookupRgn(hrgn);
    return r && r->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect)
{
    auto r = LookupRgn(hrgn);
    if (!r || !lprect)
        return FALSE;
    // The query is normalized, so reversed corners are still tested.
    return r->rgn.Intersects(Normalized(lprect->left, lprect->top, lprect->right, lprect->bottom)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    auto r = LookupRgn(hrgn);
    if (!r || !lprc)
        return ERROR;
    *lprc = r->rgn.Box();
    return r->rgn.Type();
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2)
{
    auto a = LookupRgn(hrgn1);
    auto b = LookupRgn(hrgn2);
    if (!a || !b)
        return ERROR;
    // Canonical lists make equal areas compare equal.
    return a->rgn == b->rgn ? TRUE : FALSE;
}

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // A null region is accepted only with RGN_COPY, where it removes the clip region.
    if (!hrgn) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        dc->st.clip.reset();
        dc->ClipChanged();
        return ClipType(*dc);
    }
    auto r = LookupRgn(hrgn);
    if (!r)
        return ERROR;
    switch (mode) {
    case RGN_COPY:
        // Stores a copy, so later changes to the region handle do not alter the clip.
        dc->st.clip = r->rgn;
        dc->ClipChanged();
        return ClipType(*dc);
    case RGN_AND: return CombineClip(*dc, r->rgn, Region::Op::And);
    case RGN_OR: return CombineClip(*dc, r->rgn, Region::Op::Or);
    case RGN_XOR: return CombineClip(*dc, r->rgn, Region::Op::Xor);
    case RGN_DIFF: return CombineClip(*dc, r->rgn, Region::Op::Diff);
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
    }
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // The logical rectangle is converted to device units before intersecting with the current
    // clip, or the whole device area if there is none.
    return CombineClip(*dc, DeviceRectRegion(*dc, left, top, right, bottom), Region::Op::And);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    return CombineClip(*dc, DeviceRectRegion(*dc, left, top, right, bottom), Region::Op::Diff);
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    auto dc = LookupDC(hdc);
    if (!dc || !lprect)
        return ERROR;
    // The effective clip box is in device units and is shifted into logical units by the DC's
    // offsets; an empty clip reports all zeros.
    Region eff = dc->EffectiveDevice();
    RECT box = eff.Box();
    if (!eff.Empty()) {
        box.left = LONG(box.left + dc->DevToLogX());
        box.right = LONG(box.right + dc->DevToLogX());
        box.top = LONG(box.top + dc->DevToLogY());
        box.bottom = LONG(box.bottom + dc->DevToLogY());
    }
    *lprect = box;
    return eff.Type();
}

int GetClipRgn(HDC hdc, HRGN hrgn)
{
    auto dc = LookupDC(hdc);
    auto r = LookupRgn(hrgn);
    if (!dc || !r)
        return -1;
    // Returns 0 and leaves hrgn untouched without a clip region, 1 after copying it and -1 for bad
    // handles.
    if (!dc->st.clip)
        return 0;
    r->rgn = *dc->st.clip;
    return 1;
}
