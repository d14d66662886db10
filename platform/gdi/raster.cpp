/*
 * Pixel operations on 32-bit pixel buffers, each limited to a list of clip rectangles: solid and
 * raster-operation fills, blits, two-colour gradients, and a point test for plotting. Each writer
 * intersects its target with every clip rectangle in turn and touches only that intersection.
 * RopFill, Blit and the gradients force the alpha byte to 255, while FillSolid writes the colour
 * it is given unchanged. Blit stages the source when it shares the destination's buffer, so reads
 * never see pixels already written.
 */
#include "gdi/detail/raster.h"
#include "gdi/detail/region.h"

#include <algorithm>
#include <cstring>

namespace pl::gdi {

// Common codes return early. Any other code is taken as a sum of minterms. Example: 0xC0 sets bits
// 6 and 7, giving (p & s & ~d) | (p & s & d), which is p & s.
uint32_t ApplyRop3(uint8_t rop3, uint32_t p, uint32_t s, uint32_t d)
{
    switch (rop3) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    default: break;
    }
    // Bit n of the code is the result for P, S, D bits with n = P*4 + S*2 + D.
    uint32_t out = 0;
    for (int n = 0; n < 8; ++n) {
        if (!(rop3 & (1u << n)))
            continue;
        out |= ((n & 4) ? p : ~p) & ((n & 2) ? s : ~s) & ((n & 1) ? d : ~d);
    }
    return out;
}

namespace {

inline uint32_t Opaque(uint32_t v) { return v | 0xFF000000u; }

}  // namespace

// The colour is written exactly as given, so the caller supplies the alpha byte.
void FillSolid(const Pixels& px, const ClipList& clip, const RECT& r, uint32_t color)
{
    for (const RECT& c : clip) {
        RECT q = Intersect(r, c);
        if (RectEmpty(q))
            continue;
        for (int y = q.top; y < q.bottom; ++y)
            std::fill(px.Row(y) + q.left, px.Row(y) + q.right, color);
    }
}

void RopFill(const Pixels& px, const ClipList& clip, const RECT& r, uint8_t rop3, uint32_t pattern)
{
    // PATCOPY just fills with the opaque pattern.
    if (rop3 == 0xF0) {
        FillSolid(px, clip, r, Opaque(pattern));
        return;
    }
    for (const RECT& c : clip) {
        RECT q = Intersect(r, c);
        if (RectEmpty(q))
            continue;
        for (int y = q.top; y < q.bottom; ++y) {
            uint32_t* row = px.Row(y);
            for (int x = q.left; x < q.right; ++x)
                row[x] = Opaque(ApplyRop3(rop3, pattern, 0, row[x]));
        }
    }
}

void Blit(const Pixels& dst, const ClipList& clip, const RECT& r, const Pixels& src, int srcX, int srcY,
          uint8_t rop3, uint32_t pattern)
{
    // Limit the destination to where the source has pixels.
    RECT onSrc{r.left, r.top, r.left + (src.width - srcX), r.top + (src.height - srcY)};
    if (srcX < 0)
        onSrc.left = r.left - srcX;
    if (srcY < 0)
        onSrc.top = r.top - srcY;
    RECT area = Intersect(r, onSrc);
    if (RectEmpty(area))
        return;
    // Within one image, stage the source first so that no write can change
    // pixels still to be read (overlap, or several clip rectangles).
    std::vector<uint32_t> staged;
    Pixels from = src;
    int fromX = srcX, fromY = srcY;
    // Copies the area out to staged, then sets fromX and fromY so the read offsets below land on
    // staged's origin. Example: area.left - r.left = 2 gives fromX = -2. The row stride is w * 4
    // bytes.
    if (dst.data == src.data) {
        int w = area.right - area.left, h = area.bottom - area.top;
        staged.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint32_t* s = src.Row(srcY + (area.top - r.top) + y) + srcX + (area.left - r.left);
            std::copy(s, s + w, staged.data() + size_t(y) * size_t(w));
        }
        from = Pixels{reinterpret_cast<uint8_t*>(staged.data()), int(w * sizeof(uint32_t)), w, h};
        fromX = -(area.left - r.left);
        fromY = -(area.top - r.top);
    }
    for (const RECT& c : clip) {
        RECT q = Intersect(area, c);
        if (RectEmpty(q))
            continue;
        int w = q.right - q.left;
        for (int y = q.top; y < q.bottom; ++y) {
            const uint32_t* s = from.Row(fromY + (y - r.top)) + fromX + (q.left - r.left);
            uint32_t* d = dst.Row(y) + q.left;
            // The SRCCOPY fast path still forces the alpha byte to 255.
            if (rop3 == 0xCC) {
                for (int x = 0; x < w; ++x)
                    d[x] = Opaque(s[x]);
            } else {
                for (int x = 0; x < w; ++x)
                    d[x] = Opaque(ApplyRop3(rop3, pattern, s[x], d[x]));
            }
        }
    }
}

namespace {

// Channel value of position i of n (0 .. n-1) running from a to b, both ends exact.
inline uint32_t Lerp16(uint32_t a, uint32_t b, int64_t i, int64_t n)
{
    // A span of one pixel or less takes a. Otherwise both ends are exact. Example: a = 0, b =
    // 65535, n = 3, i = 1 gives 32767.
    if (n <= 1)
        return a;
    return uint32_t((int64_t(a) * (n - 1 - i) + int64_t(b) * i) / (n - 1));
}

inline uint32_t Mix(Color16 c0, Color16 c1, int64_t i, int64_t n)
{
    // Each 16-bit channel keeps only its high byte.
    uint32_t r = Lerp16(c0.r, c1.r, i, n) >> 8, g = Lerp16(c0.g, c1.g, i, n) >> 8, b = Lerp16(c0.b, c1.b, i, n) >> 8;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

// One row of colours is built per clip rectangle and copied to each of its rows. Positions count
// from full.left, so clipped pieces continue the same ramp.
void GradientH(const Pixels& px, const ClipList& clip, const RECT& full, Color16 c0, Color16 c1)
{
    int64_t n = int64_t(full.right) - full.left;
    std::vector<uint32_t> colors;
    for (const RECT& c : clip) {
        RECT q = Intersect(full, c);
        if (RectEmpty(q))
            continue;
        colors.resize(size_t(q.right - q.left));
        for (int x = q.left; x < q.right; ++x)
            colors[size_t(x - q.left)] = Mix(c0, c1, int64_t(x) - full.left, n);
        for (int y = q.top; y < q.bottom; ++y)
            std::memcpy(px.Row(y) + q.left, colors.data(), colors.size() * sizeof(uint32_t));
    }
}

void GradientV(const Pixels& px, const ClipList& clip, const RECT& full, Color16 c0, Color16 c1)
{
    int64_t n = int64_t(full.bottom) - full.top;
    for (const RECT& c : clip) {
        RECT q = Intersect(full, c);
        if (RectEmpty(q))
            continue;
        // Every row has a single colour, taken from its distance from full.top.
        for (int y = q.top; y < q.bottom; ++y)
            std::fill(px.Row(y) + q.left, px.Row(y) + q.right, Mix(c0, c1, int64_t(y) - full.top, n));
    }
}

// The bounding box of all clip rectangles gives a quick rejection. An empty clip leaves a zero
// box, so Inside always returns false.
Plotter::Plotter(const Pixels& px, const ClipList& clip) : m_px(px), m_clip(clip), m_box{0, 0, 0, 0}
{
    if (!clip.empty()) {
        m_box = clip.front();
        for (const RECT& r : clip) {
            m_box.left = std::min(m_box.left, r.left);
            m_box.top = std::min(m_box.top, r.top);
            m_box.right = std::max(m_box.right, r.right);
            m_box.bottom = std::max(m_box.bottom, r.bottom);
        }
    }
}

bool Plotter::Inside(int x, int y) const
{
    if (x < m_box.left || x >= m_box.right || y < m_box.top || y >= m_box.bottom)
        return false;
    // With one rectangle, the box is that rectangle.
    if (m_clip.size() == 1)
        return true;
    for (const RECT& r : m_clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

}  // namespace pl::gdi
