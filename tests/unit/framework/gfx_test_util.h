// Helpers of the graphics tests of the foundation library: regions read back as
// rectangle lists and pixel pictures, and a memory canvas to draw on.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace gfxtest {

using Rects = std::vector<RECT>;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// The first GetRegionData call asks for the size and the second fills a buffer of that size. Any
// failure or short answer gives an empty list, as an empty region does with nCount 0. When `bound`
// is given, it receives rcBound.
inline Rects ReadRects(HRGN rgn, RECT* bound = nullptr)
{
    DWORD need = GetRegionData(rgn, 0, nullptr);
    // A size below the header's means the size query itself failed.
    if (need < sizeof(RGNDATAHEADER))
        return {};
    std::vector<char> buf(need);
    if (GetRegionData(rgn, need, reinterpret_cast<RGNDATA*>(buf.data())) != need)
        return {};
    RGNDATAHEADER h;
    std::memcpy(&h, buf.data(), sizeof h);
    if (bound)
        *bound = h.rcBound;
    // The rectangles follow the header directly in the buffer, nCount of them.
    Rects out(h.nCount);
    if (h.nCount)
        std::memcpy(out.data(), buf.data() + sizeof h, h.nCount * sizeof(RECT));
    return out;
}

// Reads the same layout from a block the caller has already filled. The block must hold nCount
// rectangles right after its header, since nRgnSize is not consulted.
inline Rects BlockRects(const RGNDATA* block)
{
    const RECT* r = reinterpret_cast<const RECT*>(reinterpret_cast<const char*>(block) + sizeof(RGNDATAHEADER));
    return Rects(r, r + block->rdh.nCount);
}

inline std::string Str(const Rects& rects)
{
    // Prints each rectangle as "(left,top,right,bottom)" with nothing in between, so tests compare
    // whole strings. An empty list gives "".
    std::ostringstream s;
    for (const RECT& r : rects)
        s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    return s.str();
}

inline std::string Str(const RECT& r)
{
    return Str(Rects{r});
}

// Right and bottom are exclusive, as in GDI: (0,0,2,1) yields (0,0) and (1,0). Overlapping
// rectangles add each pixel once, because the result is a set.
inline Pixels PixelsOf(const Rects& rects)
{
    Pixels px;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                px.insert({x, y});
    return px;
}

inline Pixels PixelsOf(HRGN rgn)
{
    return PixelsOf(ReadRects(rgn));
}

// The pixels of a box as text, one line per row: '#' in the set, '.' not.
inline std::string Picture(const Pixels& px, int left, int top, int right, int bottom)
{
    std::string s;
    // Rows run from top to bottom, both ends exclusive. For example, the pixel set {(1,0)} in the
    // box 0,0,3,1 gives ".#.\n".
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            s += px.count({x, y}) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// A 32-bit top-down DIB section selected into a memory DC.
class Canvas {
public:
    // The negative height makes the rows top-down, so row y starts at y*width in m_bits. The whole
    // canvas is filled with `fill` before use.
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_width(width), m_height(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        // The bitmap that was selected before is kept, so the destructor can select it back.
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(m_dc, &all, brush);
        // FillRect does not keep the brush, so the brush is deleted right after filling.
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // Selecting the old bitmap back first takes m_bitmap out of the DC, so it can then be
        // deleted.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    COLORREF At(int x, int y) const
    {
        // There is no bounds check: x must lie in [0, width) and y in [0, height).
        uint32_t p = m_bits[size_t(y) * size_t(m_width) + size_t(x)];
        // A 32-bit BI_RGB pixel keeps blue in its low byte, while RGB puts red there, so the
        // channels are swapped to compare with COLORREF values.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The pixels of colour c.
    Pixels Of(COLORREF c) const
    {
        // Scans every pixel and compares the colour exactly.
        Pixels px;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) == c)
                    px.insert({x, y});
        return px;
    }

private:
    int m_width, m_height;
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// Deletes a GDI object at the end of a scope.
class GdiObject {
public:
    // Takes over the handle. A null handle is allowed and deletes nothing.
    explicit GdiObject(HGDIOBJ h) : m_h(h) {}
    ~GdiObject()
    {
        if (m_h)
            DeleteObject(m_h);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    // These casts do not check what kind of object the handle is.
    HRGN rgn() const { return static_cast<HRGN>(m_h); }
    HBRUSH brush() const { return static_cast<HBRUSH>(m_h); }
    explicit operator bool() const { return m_h != nullptr; }

private:
    HGDIOBJ m_h;
};

}  // namespace gfxtest
