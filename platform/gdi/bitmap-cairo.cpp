// Bitmaps over cairo image surfaces, block transfers and single pixels.
#include "gdi/detail/dc.h"

#include <cstring>

using namespace pl::gdi;

namespace {

bool SizeOk(int cx, int cy)
{
    // Each side must lie in 0..16384; zero is accepted here and handled by the callers.
    if (cx < 0 || cy < 0 || cx > 16384 || cy > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    // The DC is only checked to exist; NewBitmap takes nothing from it.
    if (!LookupDC(hdc) || !SizeOk(cx, cy))
        return nullptr;
    // As on the platform, an empty size still gives a (1 x 1) bitmap.
    auto bmp = NewBitmap(cx == 0 || cy == 0 ? 1 : cx, cx == 0 || cy == 0 ? 1 : cy);
    return bmp ? static_cast<HBITMAP>(AddObject(bmp)) : nullptr;
}

HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || bitsPerPixel != 32) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!SizeOk(cx, cy))
        return nullptr;
    // An empty size becomes 1 x 1, and the caller's bits are dropped since they describe no
    // pixels.
    if (cx == 0 || cy == 0)
        cx = cy = 1, bits = nullptr;
    auto bmp = NewBitmap(cx, cy);
    if (!bmp)
        return nullptr;
    if (bits) {
        Pixels px = PixelsOf(bmp->Surface());
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        // Source rows are packed at cx * 4 bytes (cx = 3 reads 12 bytes per row), while
        // destination rows come from px.Row; cairo_surface_mark_dirty then tells cairo its data
        // changed directly.
        for (int y = 0; y < cy; ++y)
            std::memcpy(px.Row(y), src + size_t(y) * size_t(cx) * 4, size_t(cx) * 4);
        cairo_surface_mark_dirty(bmp->Surface());
    }
    return static_cast<HBITMAP>(AddObject(bmp));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset)
{
    (void)offset;
    // Cleared first so that each failure leaves the caller's pointer null.
    if (ppvBits)
        *ppvBits = nullptr;
    // A null hdc is accepted; only a non-null one must be a known DC.
    if (hdc && !LookupDC(hdc))
        return nullptr;
    if (!pbmi || hSection || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
        h.biCompression != BI_RGB) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // A negative biHeight means top-down rows; negating in 64 bits keeps the most negative int
    // from overflowing.
    int64_t w = h.biWidth, hh64 = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (w <= 0 || hh64 <= 0 || w > 16384 || hh64 > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int hh = int(hh64);
    size_t rowBytes = size_t(w) * 4;
    // The trailing () zero-fills the pixels, and nothrow makes a failed allocation report
    // ERROR_NOT_ENOUGH_MEMORY; 100 x 50 gives 400-byte rows and 20000 bytes.
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[rowBytes * size_t(hh)]());
    if (!memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool bottomUp = h.biHeight > 0;
    // Bottom-up memory holds the top row last: cairo addresses it with a
    // negative stride from the last row.
    uint8_t* top = bottomUp ? memory.get() + rowBytes * size_t(hh - 1) : memory.get();
    int stride = bottomUp ? -int(rowBytes) : int(rowBytes);
    cairo_surface_t* s = cairo_image_surface_create_for_data(top, CAIRO_FORMAT_RGB24, int(w), hh, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The caller gets the lowest address, which for bottom-up data holds the bottom row.
    void* bits = memory.get();
    auto bmp = std::make_shared<Bitmap>(s, bits, std::move(memory));
    bmp->bottomUp = bottomUp;
    // Drops this function's own reference to the surface, taken at creation.
    cairo_surface_destroy(s);
    if (ppvBits)
        *ppvBits = bits;
    return static_cast<HBITMAP>(AddObject(bmp));
}

BOOL GdiFlush()
{
    return TRUE;  // drawing is never batched
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv)
{
    auto obj = LookupObject(h);
    if (!obj)
        return 0;
    // Room for any of the four records; zeroing makes unset fields and padding read as zero.
    union {
        BITMAP bm;
        LOGBRUSH lb;
        LOGPEN lp;
        LOGFONTW lf;
    } u;
    std::memset(&u, 0, sizeof u);
    int size = 0;
    switch (obj->Type()) {
    case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(obj.get());
        u.bm.bmWidth = b->Width();
        u.bm.bmHeight = b->Height();
        u.bm.bmWidthBytes = b->Width() * 4;
        u.bm.bmPlanes = 1;
        u.bm.bmBitsPixel = 32;
        u.bm.bmBits = b->DibBits();
        size = sizeof(BITMAP);
        break;
    }
    case OBJ_BRUSH: {
        auto* b = static_cast<Brush*>(obj.get());
        u.lb.lbStyle = b->style;
        u.lb.lbColor = b->color;
        size = sizeof(LOGBRUSH);
        break;
    }
    case OBJ_PEN: {
        auto* p = static_cast<Pen*>(obj.get());
        u.lp.lopnStyle = UINT(p->style);
        u.lp.lopnWidth.x = p->width;
        u.lp.lopnColor = p->color;
        size = sizeof(LOGPEN);
        break;
    }
    case OBJ_FONT:
        u.lf = static_cast<Font*>(obj.get())->logfont;
        size = sizeof(LOGFONTW);
        break;
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
    // A null pv asks for the size; otherwise min(c, size) bytes are copied, so c = 8 for a bitmap
    // copies 8 bytes and returns 8.
    if (!pv)
        return size;
    if (c <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = c < size ? c : size;
    std::memcpy(pv, &u, size_t(n));
    return n;
}

// ---------------------------------------------------------------------------

namespace {

// The pattern for a raster operation: the selected brush's colour; false
// when the brush is hollow (such operations then draw nothing).
bool PatternOf(DC& dc, uint32_t& pattern)
{
    if (dc.st.brush->style == BS_NULL)
        return false;
    pattern = PixelFromColor(dc.st.brush->color);
    return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The ternary raster-op code sits in bits 16–23: PATCOPY, 0x00F00021, gives 0xF0.
    uint8_t rop3 = uint8_t(rop >> 16);
    if (RopUsesSource(rop3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint32_t pattern = 0;
    // A hollow brush leaves pattern operations drawing nothing, yet the call still succeeds.
    if (RopUsesPattern(rop3) && !PatternOf(*dc, pattern))
        return TRUE;
    // The far corner is computed in 64 bits so x + w cannot overflow int.
    RECT r = Normalized(dc->SurfX(x), dc->SurfY(y), dc->SurfX(int64_t(x) + w), dc->SurfY(int64_t(y) + h));
    Pixels px = dc->BeginPixels();
    RopFill(px, dc->Clip(), r, rop3, pattern);
    dc->EndPixels();
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    uint8_t rop3 = uint8_t(rop >> 16);
    // Operations without a source go to PatBlt, so hdcSrc is never looked up for them and may be
    // null.
    if (!RopUsesSource(rop3))
        return PatBlt(hdc, x, y, cx, cy, rop);
    auto src = LookupDC(hdcSrc);
    if (!src)
        return FALSE;
    // Empty or negative extents draw nothing and still succeed.
    if (cx <= 0 || cy <= 0)
        return TRUE;
    uint32_t pattern = 0;
    if (RopUsesPattern(rop3) && !PatternOf(*dc, pattern))
        return TRUE;
    int dx = dc->SurfX(x), dy = dc->SurfY(y);
    RECT r{dx, dy, dc->SurfX(int64_t(x) + cx), dc->SurfY(int64_t(y) + cy)};
    Pixels from = src->BeginPixels();
    Pixels to = dc->BeginPixels();
    Blit(to, dc->Clip(), r, from, src->SurfX(x1), src->SurfY(y1), rop3, pattern);
    dc->EndPixels();
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    int sx = dc->SurfX(x), sy = dc->SurfY(y);
    Pixels px = dc->BeginPixels();
    Plotter plot(px, dc->Clip());
    // A point outside the surface or the clip region gives CLR_INVALID.
    if (!plot.Inside(sx, sy))
        return CLR_INVALID;
    return ColorFromPixel(px.Row(sy)[sx]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = LookupDC(hdc);
    // Failure gives COLORREF(-1), which is 0xFFFFFFFF.
    if (!dc)
        return COLORREF(-1);
    int sx = dc->SurfX(x), sy = dc->SurfY(y);
    Pixels px = dc->BeginPixels();
    Plotter plot(px, dc->Clip());
    if (!plot.Inside(sx, sy))
        return COLORREF(-1);
    px.Row(sy)[sx] = PixelFromColor(color);
    dc->EndPixels();
    // The colour given, with its top byte cleared, is returned rather than a read-back of the
    // stored pixel.
    return color & 0x00FFFFFF;
}
