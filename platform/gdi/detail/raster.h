// Pixel primitives on 32-bit image memory. Everything here works in surface
// coordinates and draws only inside the given clip rectangles (which lie
// inside the image); nothing is anti-aliased.
#pragma once
#include "detail_guard.h"
#include "wingdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl::gdi {

// Pixels are 0xAARRGGBB words; the top byte is written 0xFF (opaque) and
// otherwise ignored, so RGB24 and ARGB32 memory both work.
struct Pixels {
    uint8_t* data = nullptr;
    int stride = 0;  // bytes from one row to the next; negative for bottom-up memory
    int width = 0;
    int height = 0;
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride); }
};

inline uint32_t PixelFromColor(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorFromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

using ClipList = std::vector<RECT>;

// Ternary raster operation (the middle byte of a ROP code) on pattern P,
// source S and destination D.
uint32_t ApplyRop3(uint8_t rop3, uint32_t p, uint32_t s, uint32_t d);
inline bool RopUsesSource(uint8_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool RopUsesPattern(uint8_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
inline bool RopUsesDest(uint8_t rop3) { return ((rop3 >> 1) & 0x55) != (rop3 & 0x55); }

void FillSolid(const Pixels& px, const ClipList& clip, const RECT& r, uint32_t color);
// Pattern/destination operations (PatBlt, InvertRect): no source.
void RopFill(const Pixels& px, const ClipList& clip, const RECT& r, uint8_t rop3, uint32_t pattern);
// Copies src (surface coordinates srcX/srcY map to r's top-left) through the
// raster operation. Source and destination may be the same memory.
void Blit(const Pixels& dst, const ClipList& clip, const RECT& r, const Pixels& src, int srcX, int srcY,
          uint8_t rop3, uint32_t pattern);
// Colours run from c0 at the first column (row) to c1 at the last of `full`;
// only `full` ∩ clip is written. Channels are 16-bit.
struct Color16 {
    uint32_t r, g, b;
};
void GradientH(const Pixels& px, const ClipList& clip, const RECT& full, Color16 c0, Color16 c1);
void GradientV(const Pixels& px, const ClipList& clip, const RECT& full, Color16 c0, Color16 c1);

// Writes single pixels through the clip (lines, dotted frames).
class Plotter {
public:
    Plotter(const Pixels& px, const ClipList& clip);
    bool Inside(int x, int y) const;
    void Set(int x, int y, uint32_t color) const
    {
        if (Inside(x, y))
            m_px.Row(y)[x] = color;
    }
    void Xor(int x, int y, uint32_t mask) const
    {
        if (Inside(x, y))
            m_px.Row(y)[x] ^= mask;
    }

private:
    const Pixels& m_px;
    const ClipList& m_clip;
    RECT m_box;
};

// Steps of a line from (x0, y0) to (x1, y1), Bresenham, excluding the end
// point: calls f(x, y, i) for step i (0 at the start point). Only the steps
// whose major-axis coordinate lies inside `window` are visited, so a line of
// any length costs no more than the window. Ties in the error term round
// toward the end point (the error starts at -ceil(dmajor / 2)).
template <class F>
void WalkLine(int x0, int y0, int x1, int y1, const RECT& window, F&& f)
{
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t dM = xMajor ? dx : dy, dm = xMajor ? dy : dx;
    int sM = dM < 0 ? -1 : 1, sm = dm < 0 ? -1 : 1;
    dM = dM < 0 ? -dM : dM;
    dm = dm < 0 ? -dm : dm;
    if (dM == 0)
        return;
    int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    int64_t lo = xMajor ? window.left : window.top, hi = xMajor ? window.right : window.bottom;
    int64_t iStart, iEnd;
    if (sM > 0) {
        iStart = lo - m0;
        iEnd = hi - m0;
    } else {
        iStart = m0 - (hi - 1);
        iEnd = m0 - lo + 1;
    }
    iStart = iStart < 0 ? 0 : iStart;
    iEnd = iEnd > dM ? dM : iEnd;
    if (iStart >= iEnd)
        return;
    int64_t c = (dM + 1) / 2;
    __int128 k = (__int128(iStart) * dm - c + dM) / dM;
    int64_t err = int64_t(__int128(iStart) * dm - c - k * dM);
    int64_t major = m0 + sM * iStart, minor = n0 + sm * int64_t(k);
    for (int64_t i = iStart; i < iEnd; ++i) {
        if (xMajor)
            f(int(major), int(minor), i);
        else
            f(int(minor), int(major), i);
        major += sM;
        err += dm;
        if (err >= 0) {
            minor += sm;
            err -= dM;
        }
    }
}

}  // namespace pl::gdi
