// The GDI object table. An HDC/HBITMAP/HBRUSH/HPEN/HFONT/HRGN handed to callers
// is a key into this table, never a pointer: a stale or foreign handle fails
// the lookup (ERROR_INVALID_HANDLE) instead of crashing. Keys are never reused
// within a process, and they lie far above the kernel table's keys so a kernel
// handle passed here cannot name a GDI object.
#pragma once
#include "detail_guard.h"
#include "wingdi.h"
#include "gdi/detail/region.h"

#include <cairo.h>

#include <atomic>
#include <memory>
#include <string>

namespace pl::gdi {

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;  // OBJ_*

    // Stock objects live for the whole process; DeleteObject ignores them.
    bool stock = false;
    // How many DC states (current or saved) hold the object selected.
    std::atomic<int> selections{0};
};

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
// Null (and ERROR_INVALID_HANDLE) when the handle is unknown.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
// Null (and ERROR_INVALID_HANDLE) when unknown or of another type.
template <class T>
std::shared_ptr<T> LookupAs(const void* h)
{
    auto obj = std::dynamic_pointer_cast<T>(LookupObject(const_cast<void*>(h)));
    if (!obj)
        SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}
bool RemoveObject(HGDIOBJ h);

// A 32-bit image over a cairo image surface (RGB24; ARGB32 only for surfaces
// handed in by the window code). DIB sections keep caller-visible memory.
class Bitmap final : public GdiObject {
public:
    // Takes a reference of its own on the surface.
    explicit Bitmap(cairo_surface_t* surface, void* dibBits = nullptr, std::unique_ptr<uint8_t[]> memory = {});
    ~Bitmap() override;
    DWORD Type() const override { return OBJ_BITMAP; }

    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const;
    int Height() const;
    void* DibBits() const { return m_dibBits; }
    bool bottomUp = false;

private:
    cairo_surface_t* m_surface;
    void* m_dibBits;
    std::unique_ptr<uint8_t[]> m_memory;
};

// Creates an RGB24 bitmap, zero-filled; null when the size is unreasonable
// (last error ERROR_NOT_ENOUGH_MEMORY or ERROR_INVALID_PARAMETER).
std::shared_ptr<Bitmap> NewBitmap(int width, int height);

class Brush final : public GdiObject {
public:
    Brush(UINT style, COLORREF color) : style(style), color(color) {}
    DWORD Type() const override { return OBJ_BRUSH; }
    UINT style;  // BS_SOLID or BS_NULL
    std::atomic<COLORREF> color;  // system-colour brushes follow SetSysColors
};

class Pen final : public GdiObject {
public:
    Pen(int style, int width, COLORREF color) : style(style), width(width), color(color) {}
    DWORD Type() const override { return OBJ_PEN; }
    int style;
    int width;
    COLORREF color;
};

struct FontImpl;  // the realised font, text-pango.cpp
class Font final : public GdiObject {
public:
    explicit Font(const LOGFONTW& lf);
    ~Font() override;
    DWORD Type() const override { return OBJ_FONT; }
    LOGFONTW logfont;
    std::unique_ptr<FontImpl> impl;  // made on first use, under the text lock
};

class RegionObject final : public GdiObject {
public:
    DWORD Type() const override { return OBJ_REGION; }
    Region rgn;
};

// Stock objects (GetStockObject indexes); the default bitmap of a new memory DC.
HGDIOBJ StockObject(int index);
HBITMAP DefaultBitmap();
// (HBRUSH)(COLOR_xxx + 1), with or without SYS_COLOR_INDEX_FLAG, names the
// system colour's brush; returns the index or -1.
int SysColorIndexFromBrush(HBRUSH h);
std::shared_ptr<Brush> LookupBrush(HBRUSH h);
// The stock brush of a system colour (index without the flag, in range).
HGDIOBJ SysColorBrushHandle(int index);
void RefreshSysColorBrush(int index, COLORREF color);

}  // namespace pl::gdi
