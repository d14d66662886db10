// Rectangle regions in the platform's canonical banded form.
#pragma once
#include "detail_guard.h"
#include "wingdi.h"

#include <cstddef>
#include <vector>

namespace pl::gdi {

// A set of pixels held as rectangles that are always banded: sorted by top,
// then left; the rectangles of a band share top and bottom and neither
// overlap nor touch; bands do not overlap; two touching bands with the same
// left/right edges are one band. Equal sets therefore have equal lists.
class Region {
public:
    enum class Op { And, Or, Xor, Diff };

    Region() = default;
    // Empty when the rectangle is empty (right <= left or bottom <= top).
    explicit Region(const RECT& r);
    // The union of the rectangles (any order; empty ones ignored).
    static Region FromRects(const RECT* rects, size_t count);
    static Region Combine(const Region& a, const Region& b, Op op);

    bool Empty() const { return m_rects.empty(); }
    const std::vector<RECT>& Rects() const { return m_rects; }
    // All zero when empty.
    const RECT& Box() const { return m_box; }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Type() const;

    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;

    bool operator==(const Region& o) const;

private:
    void SetBox();

    std::vector<RECT> m_rects;
    RECT m_box{0, 0, 0, 0};
};

// Helpers on rectangles shared by the layer's drawing code.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (RectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}
inline RECT Normalized(int x1, int y1, int x2, int y2)
{
    return RECT{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

}  // namespace pl::gdi
