// Device contexts: the drawing state, the coordinate transform and the clip.
#pragma once
#include "detail_guard.h"
#include "gdi/detail/gdiobj.h"
#include "gdi/detail/raster.h"

#include <optional>
#include <vector>

namespace pl::gdi {

// An object selected into a DC state; counts the selection on the object so
// DeleteObject can refuse while any state (current or saved) holds it.
template <class T>
class Selected {
public:
    Selected() = default;
    Selected(std::shared_ptr<T> obj, HGDIOBJ handle) : m_obj(std::move(obj)), m_handle(handle) { Hold(); }
    Selected(const Selected& o) : m_obj(o.m_obj), m_handle(o.m_handle) { Hold(); }
    Selected& operator=(const Selected& o)
    {
        if (this != &o) {
            Release();
            m_obj = o.m_obj;
            m_handle = o.m_handle;
            Hold();
        }
        return *this;
    }
    ~Selected() { Release(); }

    T* operator->() const { return m_obj.get(); }
    T* get() const { return m_obj.get(); }
    HGDIOBJ handle() const { return m_handle; }

private:
    void Hold()
    {
        if (m_obj)
            ++m_obj->selections;
    }
    void Release()
    {
        if (m_obj)
            --m_obj->selections;
    }
    std::shared_ptr<T> m_obj;
    HGDIOBJ m_handle = nullptr;
};

struct DcState {
    Selected<Bitmap> bitmap;  // memory DCs
    Selected<Brush> brush;
    Selected<Pen> pen;
    Selected<Font> font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
    int polyFillMode = ALTERNATE;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT curPos{0, 0};
    std::optional<Region> clip;  // device units
};

class DC final : public GdiObject {
public:
    DC(bool memory, int dpiX, int dpiY);
    ~DC() override;
    DWORD Type() const override { return memory ? OBJ_MEMDC : OBJ_DC; }

    const bool memory;
    cairo_surface_t* surface = nullptr;  // surface DCs: a reference of our own
    POINT origin{0, 0};                  // device (0, 0) in surface coordinates
    std::optional<Region> visible;       // device units; none: the whole surface
    int dpiX, dpiY;
    DcState st;
    std::vector<DcState> saved;

    cairo_surface_t* Target() const { return memory ? st.bitmap->Surface() : surface; }
    int TargetWidth() const;
    int TargetHeight() const;

    // Logical to surface coordinates (saturated to a safe range).
    int SurfX(int64_t lx) const;
    int SurfY(int64_t ly) const;
    RECT SurfRect(const RECT& logical) const;  // normalised
    // Device units to logical and back.
    int64_t DevToLogX() const { return int64_t(st.windowOrg.x) - st.viewportOrg.x; }
    int64_t DevToLogY() const { return int64_t(st.windowOrg.y) - st.viewportOrg.y; }

    // Everything drawing may touch, in device units: the visible area (or the
    // whole surface) intersected with the clip region.
    Region DeviceArea() const;  // without the clip region
    Region EffectiveDevice() const;
    // The same in surface coordinates, as rectangles; cached.
    const ClipList& Clip();
    void ClipChanged() { m_clipValid = false; }

    // Flushes the surface for direct pixel access / marks it changed after.
    Pixels BeginPixels();
    void EndPixels();

private:
    ClipList m_clip;
    bool m_clipValid = false;
};

// Null (and ERROR_INVALID_HANDLE) for anything but a live DC.
std::shared_ptr<DC> LookupDC(HDC h);
Pixels PixelsOf(cairo_surface_t* s);  // flushes first

}  // namespace pl::gdi
