// Bitmap resources (RT_BITMAP: a device-independent bitmap without its file
// header) read into 32-bit bitmaps.
#include "winres.h"
#include "winuser.h"
#include "wingdi.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Header fields are read byte by byte, so the little-endian resource data reads the same on any
// host.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Caps both sides, so the pixel buffer holds at most 4096×4096 values.
constexpr int32_t kMaxSide = 4096;

}  // namespace

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName)
{
    HRSRC res = FindResourceW(hInstance, lpBitmapName, RT_BITMAP);
    HGLOBAL g = res ? LoadResource(hInstance, res) : nullptr;
    const auto* p = g ? static_cast<const uint8_t*>(LockResource(g)) : nullptr;
    const size_t n = res ? SizeofResource(hInstance, res) : 0;
    // The first dword is the header size. It must be at least 40 and lie inside the resource,
    // because it is later used as the palette's offset. When the resource cannot be found or
    // locked, the error is ERROR_RESOURCE_NAME_NOT_FOUND. A bad header gives ERROR_INVALID_DATA.
    if (!p || n < 40 || Le32(p) < 40 || Le32(p) > n) {
        SetLastError(p ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int32_t w = static_cast<int32_t>(Le32(p + 4));
    int32_t h = static_cast<int32_t>(Le32(p + 8));
    // A negative height marks rows stored top row first. Only the magnitude is kept in h.
    const bool topDown = h < 0;
    if (topDown)
        h = -h;
    const int bpp = Le16(p + 14);
    const uint32_t compression = Le32(p + 16);
    uint32_t used = Le32(p + 32);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || compression != 0 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // At 8 bpp or less, the palette holds the header's used count, or 2^bpp entries when that
    // count is 0. A 4-bpp image with a count of 0 therefore has 16 four-byte entries.
    const size_t colors = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    // Each row is padded to a multiple of 4 bytes. With w=10 at 4 bpp, (40+31)/32*4 gives 8 bytes.
    const size_t palette = Le32(p), stride = ((size_t(w) * bpp + 31) / 32) * 4;
    // The palette and every row must lie inside the resource before any pixel is read.
    if (colors > 256 || palette + colors * 4 + stride * size_t(h) > n) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const uint8_t* pal = p + palette;
    const uint8_t* bits = pal + colors * 4;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        // For a bottom-up image, output row 0 reads the last stored row.
        const uint8_t* row = bits + stride * size_t(topDown ? y : h - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            if (bpp <= 8) {
                const int per = 8 / bpp;
                const uint8_t byte = row[x / per];
                // The leftmost pixel sits in the high bits. At 4 bpp, x=3 reads row[1] with shift
                // (2-1-1)*4=0, which is the low nibble.
                const int shift = (per - 1 - x % per) * bpp;
                const size_t idx = (byte >> shift) & ((1u << bpp) - 1);
                // An index past the palette leaves the pixel black.
                if (idx < colors)
                    c = Le32(pal + idx * 4) & 0xFFFFFF;
            } else if (bpp == 24) {
                const uint8_t* q = row + x * 3;
                c = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
            } else {
                c = Le32(row + x * 4) & 0xFFFFFF;
            }
            out[size_t(y) * size_t(w) + size_t(x)] = c;  // 0x00RRGGBB: B in the low byte
        }
    }
    // Passes the rows top row first, as 32-bit pixels.
    return CreateBitmap(w, h, 1, 32, out.data());
}
