/*
 * Keeps GDI objects in a process-wide handle table whose keys, cast to handles, are the HGDIOBJ
 * values, and builds bitmaps and the stock set. On the first call to any stock accessor, one Stock
 * instance is built: the stock pens, brushes and fonts, a 1x1 default bitmap and one brush per
 * system colour. Each of them is flagged stock and registered in the table. A system-colour brush
 * can also be reached by a small flagged index, which LookupBrush maps straight to the same shared
 * Brush the table holds. So a colour set through RefreshSysColorBrush is seen through both kinds
 * of handle.
 */
#include "gdi/detail/gdiobj.h"
#include "gdi/detail/screen.h"
#include "kernel/detail/handle_table.h"

#include <climits>
#include <cstring>

namespace pl::gdi {
namespace {

// A function-local static, so the table is built on first use and its initialisation is
// thread-safe under the language rules.
HandleTable<GdiObject>& table()
{
    // Far above the kernel table's keys (which start at 0x1000).
    // Leaked on purpose: it outlives static destructors that still delete objects.
    static auto* t = new HandleTable<GdiObject>(sizeof(void*) >= 8 ? (uintptr_t(1) << 40) : uintptr_t(0x40000000));
    return *t;
}

}  // namespace

// Ownership moves into the table, and the table key becomes the handle.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj)
{
    return reinterpret_cast<HGDIOBJ>(table().Add(std::move(obj)));
}

// The caller gets a shared owner, so the object stays alive for as long as the caller holds it,
// even if its handle is removed meanwhile.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h)
{
    return table().Lookup(reinterpret_cast<uintptr_t>(h));
}

// The shared_ptr returned by Remove is a temporary. If it is the last owner, the object dies at
// the end of this statement, and other holders keep it alive.
bool RemoveObject(HGDIOBJ h)
{
    // The object is destroyed here, outside the table's lock.
    return table().Remove(reinterpret_cast<uintptr_t>(h)) != nullptr;
}

// ---------------------------------------------------------------------------

Bitmap::Bitmap(cairo_surface_t* surface, void* dibBits, std::unique_ptr<uint8_t[]> memory)
    : m_surface(cairo_surface_reference(surface)), m_dibBits(dibBits), m_memory(std::move(memory))
{
}

// Finishing first makes cairo complete and release the surface's resources. The destroy call then
// drops this Bitmap's reference.
Bitmap::~Bitmap()
{
    cairo_surface_finish(m_surface);
    cairo_surface_destroy(m_surface);
}

int Bitmap::Width() const { return cairo_image_surface_get_width(m_surface); }
int Bitmap::Height() const { return cairo_image_surface_get_height(m_surface); }

// The surface is always RGB24, with no alpha. The Bitmap constructor takes its own surface
// reference, so the creation reference is dropped once make_shared succeeds. Bad sizes and failed
// allocation set the last error and return null.
std::shared_ptr<Bitmap> NewBitmap(int width, int height)
{
    // 16384 x 16384 x 4 bytes is already 1 GiB: anything beyond is a mistake.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bmp = std::make_shared<Bitmap>(s);
    cairo_surface_destroy(s);
    return bmp;
}


// ---------------------------------------------------------------------------
// Stock objects

namespace {

LOGFONTW StockFont(int index)
{
    // Every field not set below is zero. Fixed-pitch stock indices get a modern fixed-pitch
    // family, and all other indices get a variable-pitch swiss one.
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; break;
    default: lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS; break;
    }
    return lf;
}

// Indices without a case give null, which leaves their slot empty, so StockObject rejects them.
std::shared_ptr<GdiObject> MakeStock(int index)
{
    switch (index) {
    case WHITE_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return std::make_shared<Brush>(BS_NULL, 0);
    case WHITE_PEN: return std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255));
    case BLACK_PEN: return std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0));
    case NULL_PEN: return std::make_shared<Pen>(PS_NULL, 1, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: return std::make_shared<Font>(StockFont(index));
    default: return nullptr;
    }
}

// The slot array covers indices 0 through DEFAULT_GUI_FONT.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

struct Stock {
    HGDIOBJ objects[kStockCount] = {};
    HBITMAP defaultBitmap = nullptr;
    HGDIOBJ sysBrushes[kSysColorCount] = {};
    // The brush objects are kept beside their handles so that LookupBrush and RefreshSysColorBrush
    // can reach them without going through the table.
    std::shared_ptr<Brush> sysBrushObjects[kSysColorCount];

    // Stock objects are registered first, then the default bitmap, then the system-colour brushes,
    // each flagged stock before AddObject.
    Stock()
    {
        for (int i = 0; i < kStockCount; ++i) {
            if (auto obj = MakeStock(i)) {
                obj->stock = true;
                objects[i] = AddObject(std::move(obj));
            }
        }
        auto bmp = NewBitmap(1, 1);
        bmp->stock = true;
        defaultBitmap = static_cast<HBITMAP>(AddObject(bmp));
        for (int i = 0; i < kSysColorCount; ++i) {
            sysBrushObjects[i] = std::make_shared<Brush>(BS_SOLID, SysColor(i));
            sysBrushObjects[i]->stock = true;
            sysBrushes[i] = AddObject(sysBrushObjects[i]);
        }
    }
};

Stock& stock()
{
    // Leaked like the handle table and built on the first call.
    static Stock* s = new Stock;
    return *s;
}

}  // namespace

HGDIOBJ StockObject(int index)
{
    // Rejects indices outside the array and slots that MakeStock left empty.
    if (index < 0 || index >= kStockCount || !stock().objects[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return stock().objects[index];
}

HBITMAP DefaultBitmap() { return stock().defaultBitmap; }

int SysColorIndexFromBrush(HBRUSH h)
{
    // Clears the flag bit and reads the rest as a 1-based index. Example: flag | 3 gives index 2.
    // A value of 0 or above kSysColorCount, or any set bit at 31 or higher, gives -1. Table
    // handles start far above kSysColorCount, so they never match.
    uintptr_t v = reinterpret_cast<uintptr_t>(h) & ~uintptr_t(SYS_COLOR_INDEX_FLAG);
    if (v >= 1 && v <= uintptr_t(kSysColorCount) &&
        (reinterpret_cast<uintptr_t>(h) >> 31) == 0)  // only the flag bit may be set above the index
        return int(v - 1);
    return -1;
}

std::shared_ptr<Brush> LookupBrush(HBRUSH h)
{
    // System-colour handles are resolved before the table is consulted.
    int sys = SysColorIndexFromBrush(h);
    if (sys >= 0)
        return stock().sysBrushObjects[sys];
    return LookupAs<Brush>(h);
}

// index is not checked here and must be in 0 .. kSysColorCount-1. GetSysColorBrush checks it
// before calling.
HGDIOBJ SysColorBrushHandle(int index)
{
    return stock().sysBrushes[index];
}

void RefreshSysColorBrush(int index, COLORREF color)
{
    // Changes the shared brush in place, so every handle to it sees the new colour. index is not
    // checked here.
    stock().sysBrushObjects[index]->color = color;
}

}  // namespace pl::gdi
