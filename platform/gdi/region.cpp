/*
 * Keeps an area as a canonical list of rectangles grouped into bands. Rectangles in a band share
 * the same top and bottom. Spans within a band are sorted left to right and never touch, and
 * vertically adjacent bands with identical spans are merged. FromRects and Combine both cut the
 * plane into horizontal slabs at every distinct top and bottom edge. FromRects merges the spans
 * covering each slab, while Combine fetches each operand's band through a forward-only Bands
 * cursor and sweeps the two span lists with a boolean op. BandWriter appends each slab's spans,
 * and SetBox recomputes the bounding box that Contains and Intersects use for a quick reject.
 */
#include "gdi/detail/region.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pl::gdi {
namespace {

// Ends of the LONG range: Offset clamps coordinates to them and SetBox seeds its left/right search
// with them.
constexpr LONG kMaxCoord = std::numeric_limits<LONG>::max();
constexpr LONG kMinCoord = std::numeric_limits<LONG>::min();

// A half-open horizontal interval [left, right) within one band.
struct Span {
    LONG left, right;
    bool operator==(const Span&) const = default;
};

// Decides whether a point covered by a (a) and by b (b) belongs to the result, e.g. Diff with a
// true and b false gives true.
bool Eval(Region::Op op, bool a, bool b)
{
    switch (op) {
    case Region::Op::And: return a && b;
    case Region::Op::Or: return a || b;
    case Region::Op::Xor: return a != b;
    case Region::Op::Diff: return a && !b;
    }
    return false;
}

// Both inputs are sorted, disjoint, non-touching spans; so is the output.
void CombineSpans(const RECT* a, size_t na, const RECT* b, size_t nb, Region::Op op, std::vector<Span>& out)
{
    // i and j index the next span of each input; inA/inB say whether the sweep is inside that
    // span, cur whether an output span is open since start.
    size_t i = 0, j = 0;
    bool inA = false, inB = false, cur = false;
    LONG start = 0;
    for (;;) {
        // Marks an exhausted input; being an int64_t maximum it sorts after every LONG edge.
        constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
        // The next event of a is the right end of the span it is inside, otherwise the left end of
        // its next span.
        int64_t xa = i < na ? (inA ? a[i].right : a[i].left) : kNone;
        int64_t xb = j < nb ? (inB ? b[j].right : b[j].left) : kNone;
        if (xa == kNone && xb == kNone)
            break;
        // Both inputs step together when they share an edge, so for Or with a=[0,5) and b=[5,9)
        // the event at 5 leaves a and enters b, in stays true and the output is one span [0,9).
        LONG x = LONG(std::min(xa, xb));
        if (xa == x) {
            if (inA)
                ++i;
            inA = !inA;
        }
        if (xb == x) {
            if (inB)
                ++j;
            inB = !inB;
        }
        // Membership is evaluated only after all events at x are applied, so output spans never
        // touch and zero-width spans are never emitted.
        bool in = Eval(op, inA, inB);
        if (in && !cur) {
            start = x;
            cur = true;
        } else if (!in && cur) {
            out.push_back({start, x});
            cur = false;
        }
    }
}

// Appends bands, merging a band into the one above when they touch and have
// the same spans.
class BandWriter {
public:
    explicit BandWriter(std::vector<RECT>& out) : m_out(out) {}

    // Requires bands in top-to-bottom order; m_prevStart is the index of the first rectangle of
    // the last band written, which runs to the end of m_out.
    void Add(LONG top, LONG bottom, const std::vector<Span>& spans)
    {
        // Empty or zero-height slabs write nothing; the next band then has a different top and
        // cannot merge across the gap.
        if (spans.empty() || bottom <= top)
            return;
        size_t prevCount = m_out.size() - m_prevStart;
        // Merges only a band that starts where the previous one ends with the same spans, e.g.
        // [0,4) and [4,6) both {[0,10)} become one band [0,6).
        if (m_havePrev && m_out[m_prevStart].bottom == top && prevCount == spans.size()) {
            bool same = true;
            for (size_t k = 0; k < spans.size() && same; ++k)
                same = m_out[m_prevStart + k].left == spans[k].left && m_out[m_prevStart + k].right == spans[k].right;
            if (same) {
                for (size_t k = m_prevStart; k < m_out.size(); ++k)
                    m_out[k].bottom = bottom;
                return;
            }
        }
        // Starts a new band at the current end of the output.
        m_prevStart = m_out.size();
        m_havePrev = true;
        for (const Span& s : spans)
            m_out.push_back(RECT{s.left, top, s.right, bottom});
    }

private:
    std::vector<RECT>& m_out;
    size_t m_prevStart = 0;
    bool m_havePrev = false;
};

// Band cursor over a canonical rectangle list.
struct Bands {
    const std::vector<RECT>& r;
    size_t begin = 0, end = 0;

    explicit Bands(const std::vector<RECT>& rects) : r(rects) { Settle(); }
    void Settle()
    {
        end = begin;
        while (end < r.size() && r[end].top == r[begin].top)
            ++end;
    }
    // Moves past bands that end at or above y; returns the spans of the band
    // covering [y, ...) or none.
    std::pair<const RECT*, size_t> At(LONG y)
    {
        // Skips bands lying wholly above y; callers pass increasing y, so the cursor only moves
        // forward.
        while (begin < r.size() && r[begin].bottom <= y) {
            begin = end;
            Settle();
        }
        // A band starting below y (a vertical gap) yields no spans, which CombineSpans treats as
        // empty.
        if (begin < r.size() && r[begin].top <= y)
            return {r.data() + begin, end - begin};
        return {nullptr, 0};
    }
};

// Appends every top and bottom; callers sort and deduplicate these into slab boundaries.
void CollectEdges(const std::vector<RECT>& rects, std::vector<LONG>& ys)
{
    for (const RECT& r : rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
}

}  // namespace

Region::Region(const RECT& r)
{
    // An empty rectangle gives an empty region with an all-zero box.
    if (!RectEmpty(r))
        m_rects.push_back(r);
    SetBox();
}

Region Region::FromRects(const RECT* rects, size_t count)
{
    std::vector<RECT> in;
    in.reserve(count);
    for (size_t k = 0; k < count; ++k)
        if (!RectEmpty(rects[k]))
            in.push_back(rects[k]);
    Region out;
    if (in.empty())
        return out;
    // Sorting by top lets the slab loop stop at the first rectangle starting below y0.
    std::sort(in.begin(), in.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<LONG> ys;
    CollectEdges(in, ys);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    BandWriter writer(out.m_rects);
    std::vector<Span> cover, spans;
    // No edge falls strictly inside a slab [y0, y1), so every rectangle covers either all of it or
    // none.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        LONG y0 = ys[k], y1 = ys[k + 1];
        cover.clear();
        for (const RECT& r : in) {
            if (r.top > y0)
                break;
            if (r.bottom > y0)
                cover.push_back({r.left, r.right});
        }
        std::sort(cover.begin(), cover.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        spans.clear();
        // Overlapping or touching spans merge: [0,5) and [5,8) become [0,8).
        for (const Span& s : cover) {
            if (!spans.empty() && s.left <= spans.back().right)
                spans.back().right = std::max(spans.back().right, s.right);
            else
                spans.push_back(s);
        }
        writer.Add(y0, y1, spans);
    }
    out.SetBox();
    return out;
}

Region Region::Combine(const Region& a, const Region& b, Op op)
{
    Region out;
    std::vector<LONG> ys;
    CollectEdges(a.m_rects, ys);
    CollectEdges(b.m_rects, ys);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Bands ba(a.m_rects), bb(b.m_rects);
    BandWriter writer(out.m_rects);
    std::vector<Span> spans;
    // Each slab combines the bands of both operands covering its top; an operand with no band
    // there contributes no spans.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        auto [ra, na] = ba.At(ys[k]);
        auto [rb, nb] = bb.At(ys[k]);
        spans.clear();
        CombineSpans(ra, na, rb, nb, op, spans);
        writer.Add(ys[k], ys[k + 1], spans);
    }
    out.SetBox();
    return out;
}

int Region::Type() const
{
    if (m_rects.empty())
        return NULLREGION;
    // Zero rectangles is NULLREGION, one is SIMPLEREGION, more is COMPLEXREGION.
    return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy)
{
    // Coordinates stop at the ends of their range rather than wrap around.
    auto add = [](LONG v, int d) { return LONG(std::clamp<int64_t>(int64_t(v) + d, kMinCoord, kMaxCoord)); };
    for (RECT& r : m_rects) {
        r.left = add(r.left, dx);
        r.right = add(r.right, dx);
        r.top = add(r.top, dy);
        r.bottom = add(r.bottom, dy);
    }
    if (dx || dy) {
        // Clamping may have flattened rectangles; keep the list canonical.
        bool flattened = std::any_of(m_rects.begin(), m_rects.end(), [](const RECT& r) { return RectEmpty(r); });
        // Rebuilding through FromRects drops the empty rectangles and re-merges bands; the
        // rectangles are read before the result is assigned back.
        if (flattened)
            *this = FromRects(m_rects.data(), m_rects.size());
    }
    SetBox();
}

bool Region::Contains(int x, int y) const
{
    // Half-open box test: right and bottom edges are outside.
    if (x < m_box.left || x >= m_box.right || y < m_box.top || y >= m_box.bottom)
        return false;
    for (const RECT& r : m_rects) {
        // Rectangles are ordered by top, so the scan stops at the first one below y.
        if (r.top > y)
            break;
        if (y < r.bottom && x >= r.left && x < r.right)
            return true;
    }
    return false;
}

bool Region::Intersects(const RECT& q) const
{
    // An empty query or one missing the box is rejected without scanning.
    if (RectEmpty(q) || RectEmpty(Intersect(q, m_box)))
        return false;
    for (const RECT& r : m_rects)
        if (!RectEmpty(Intersect(q, r)))
            return true;
    return false;
}

bool Region::operator==(const Region& o) const
{
    // Compares the rectangle lists only; the box is derived from them and needs no check.
    return m_rects.size() == o.m_rects.size() &&
           std::equal(m_rects.begin(), m_rects.end(), o.m_rects.begin(), [](const RECT& a, const RECT& b) {
               return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
           });
}

void Region::SetBox()
{
    if (m_rects.empty()) {
        m_box = RECT{0, 0, 0, 0};
        return;
    }
    // Top comes from the first rectangle and bottom from the last because bands run top to bottom;
    // left and right need a scan.
    m_box = RECT{kMaxCoord, m_rects.front().top, kMinCoord, m_rects.back().bottom};
    for (const RECT& r : m_rects) {
        m_box.left = std::min(m_box.left, r.left);
        m_box.right = std::max(m_box.right, r.right);
    }
}

}  // namespace pl::gdi
