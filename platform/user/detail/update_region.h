// The part of a window's client area that needs painting. For now a list of
// disjoint rectangles; the graphics library's regions can take its place once
// they exist, the interface stays the same.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <vector>

namespace pl::user {

bool IsRectEmptyR(const RECT& r);
// Empty ({0,0,0,0}) when the rectangles do not overlap.
RECT IntersectR(const RECT& a, const RECT& b);

class UpdateRegion {
public:
    bool Empty() const { return m_rects.empty(); }
    // {0,0,0,0} when empty.
    RECT Bounds() const;
    const std::vector<RECT>& Rects() const { return m_rects; }

    void Add(const RECT& r);
    void Subtract(const RECT& r);
    // Keeps only what lies inside `clip` (the client area after a resize).
    void Clip(const RECT& clip);
    void Clear() { m_rects.clear(); }

private:
    // Past this many pieces the region becomes its bounding box: painting a
    // little more is cheaper than tracking confetti.
    static constexpr size_t kMaxRects = 32;
    std::vector<RECT> m_rects;
};

}  // namespace pl::user
