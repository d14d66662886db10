/*
 * Keeps an update region as a list of rectangles kept from overlapping. Add cuts a new rectangle
 * against each stored one and appends only the uncovered pieces. Subtract splits each stored
 * rectangle around the removed one, and Clip keeps only each rectangle's intersection with the
 * clip. When Add pushes the list past kMaxRects, the whole list becomes its bounding box.
 */
#include "user/detail/update_region.h"

#include <algorithm>

namespace pl::user {

bool IsRectEmptyR(const RECT& r)
{
    // Right and bottom are exclusive, so a zero or negative width or height is empty.
    return r.right <= r.left || r.bottom <= r.top;
}

RECT IntersectR(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Disjoint inputs give inverted edges, e.g. {0,0,5,5} and {10,0,15,5} give {10,0,5,5}; these
    // become the all-zero rect.
    return IsRectEmptyR(r) ? RECT{0, 0, 0, 0} : r;
}

namespace {

// Appends the parts of `a` outside `b` (at most four).
void AppendDifference(const RECT& a, const RECT& b, std::vector<RECT>& out)
{
    RECT i = IntersectR(a, b);
    if (IsRectEmptyR(i)) {
        out.push_back(a);
        return;
    }
    // Top and bottom bands span all of a's width, while the side pieces span only the
    // intersection's rows, so no two pieces overlap. E.g. a={0,0,10,10}, b={3,3,6,6} gives
    // {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    if (a.top < i.top)
        out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom)
        out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left)
        out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right)
        out.push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

RECT UpdateRegion::Bounds() const
{
    if (m_rects.empty())
        return {0, 0, 0, 0};
    RECT b = m_rects.front();
    for (const RECT& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void UpdateRegion::Add(const RECT& r)
{
    if (IsRectEmptyR(r))
        return;
    // pieces holds what is still uncovered; if every piece is cut away, r was already covered and
    // nothing changes.
    std::vector<RECT> pieces{r}, next;
    for (const RECT& have : m_rects) {
        next.clear();
        for (const RECT& p : pieces)
            AppendDifference(p, have, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
    // The bounding box can cover area never added, so the region grows to keep the list short.
    if (m_rects.size() > kMaxRects) {
        RECT b = Bounds();
        m_rects.assign(1, b);
    }
}

void UpdateRegion::Subtract(const RECT& r)
{
    if (IsRectEmptyR(r) || m_rects.empty())
        return;
    std::vector<RECT> out;
    for (const RECT& have : m_rects)
        AppendDifference(have, r, out);
    // No collapsing here: subtracting must never add area back.
    m_rects.swap(out);
}

void UpdateRegion::Clip(const RECT& clip)
{
    std::vector<RECT> out;
    for (const RECT& have : m_rects) {
        // Intersections of rectangles that do not overlap do not overlap either; an empty clip
        // empties the region.
        RECT i = IntersectR(have, clip);
        if (!IsRectEmptyR(i))
            out.push_back(i);
    }
    m_rects.swap(out);
}

}  // namespace pl::user
