// Region blocks, the banded region algebra, rounded rectangles and frames. The
// polygon scan conversion is in qvRegionPolygon.cpp.
#include "framework/qvRegion.h"

#include "framework/qvRegionBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A block's rectangles follow its header directly, so the rectangle array starts at this offset.
const DWORD kHeaderSize = sizeof(RGNDATAHEADER);
const DWORD kRectSize = sizeof(RECT);

// Here nRgnSize holds the block's allocated room, not the bytes in use; dividing it gives the room
// in rectangles, while rdh.nCount counts the filled ones.
DWORD RoomOf(const RGNDATA* block)
{
    return block->rdh.nRgnSize / kRectSize;
}

// Resizes the block to hold `rects` rectangles; the block stays as it was when
// the heap refuses.
bool ResizeBlock(RGNDATA** block, DWORD rects)
{
    // realloc leaves the old block intact when it fails, which is why *block is replaced only on
    // success.
    void* grown = std::realloc(*block, size_t(kHeaderSize) + size_t(rects) * kRectSize);
    if (!grown)
        return false;
    *block = static_cast<RGNDATA*>(grown);
    (*block)->rdh.nRgnSize = rects * kRectSize;
    return true;
}

// A band operation appends the rectangles of one band [top, bottom) to `out`.
typedef bool (*OverlapBandOp)(RGNDATA** out, const RECT* r1, const RECT* r1End, const RECT* r2,
                              const RECT* r2End, LONG top, LONG bottom);
// Applied to a band where only one of the two regions has rectangles.
typedef bool (*LoneBandOp)(RGNDATA** out, const RECT* r, const RECT* rEnd, LONG top, LONG bottom);

// RegionReserveRect keeps at least two free slots, so the write after nCount stays inside the
// block.
bool Append(RGNDATA** out, LONG left, LONG top, LONG right, LONG bottom)
{
    if (!RegionReserveRect(out))
        return false;
    RECT* r = RegionRects(*out) + (*out)->rdh.nCount++;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    return true;
}

// Within a band, both lists are sorted by left edge. A merge walk keeps each pairwise overlap and
// advances whichever rectangle ends first. For example, [0,10) and [5,20) give [5,10), and then
// the first list moves on.
bool RegionIntersectBands(RGNDATA** out, const RECT* r1, const RECT* r1End, const RECT* r2, const RECT* r2End,
                          LONG top, LONG bottom)
{
    while (r1 != r1End && r2 != r2End) {
        LONG left = std::max(r1->left, r2->left);
        LONG right = std::min(r1->right, r2->right);
        if (left < right && !Append(out, left, top, right, bottom))
            return false;
        if (r1->right < r2->right) {
            ++r1;
        } else if (r2->right < r1->right) {
            ++r2;
        } else {
            ++r1;
            ++r2;
        }
    }
    return true;
}

bool RegionSubtractBands(RGNDATA** out, const RECT* r1, const RECT* r1End, const RECT* r2, const RECT* r2End,
                         LONG top, LONG bottom)
{
    // left marks how much of the current minuend rectangle, counted from its left edge, has
    // already been consumed or emitted.
    LONG left = r1->left;
    auto nextMinuend = [&] {
        ++r1;
        if (r1 != r1End)
            left = r1->left;
    };
    while (r1 != r1End && r2 != r2End) {
        if (r2->right <= left) {
            ++r2;  // wholly left of what remains of the minuend
        } else if (r2->left <= left) {
            left = r2->right;  // covers the minuend's left part
            if (left >= r1->right)
                nextMinuend();
            else
                ++r2;
        } else if (r2->left < r1->right) {
            // A subtrahend starting inside the minuend: the piece from left up to its left edge
            // survives. For example, minuend [0,20) minus [5,8) appends [0,5) and continues from
            // 8.
            if (!Append(out, left, top, r2->left, bottom))
                return false;
            left = r2->right;
            if (left >= r1->right)
                nextMinuend();
            else
                ++r2;
        } else {
            // The subtrahend lies past the minuend's right edge, so whatever remains of the
            // minuend survives whole.
            if (r1->right > left && !Append(out, left, top, r1->right, bottom))
                return false;
            nextMinuend();
        }
    }
    // Once the subtrahends run out, each remaining minuend rectangle keeps its unconsumed part.
    while (r1 != r1End) {
        if (r1->right > left && !Append(out, left, top, r1->right, bottom))
            return false;
        nextMinuend();
    }
    return true;
}

// Appends r, or widens the band's last rectangle when r starts at or before its
// right edge.
bool MergeIntoBand(RGNDATA** out, DWORD bandStart, const RECT* r, LONG top, LONG bottom)
{
    RGNDATA* block = *out;
    // Merging is limited to rectangles of the current band, which starts at index bandStart, so a
    // rectangle never joins one from the band above.
    if (block->rdh.nCount > bandStart) {
        RECT* last = RegionRects(block) + block->rdh.nCount - 1;
        // Touching counts as overlapping: [0,5) followed by [5,9) becomes [0,9).
        if (last->right >= r->left) {
            last->right = std::max(last->right, r->right);
            return true;
        }
    }
    return Append(out, r->left, top, r->right, bottom);
}

bool RegionUnionBands(RGNDATA** out, const RECT* r1, const RECT* r1End, const RECT* r2, const RECT* r2End,
                      LONG top, LONG bottom)
{
    const DWORD bandStart = (*out)->rdh.nCount;
    while (r1 != r1End && r2 != r2End) {
        // Takes whichever rectangle has the smaller left edge, so the band stays sorted and
        // MergeIntoBand only has to check its last rectangle; on equal left edges, r2 goes first.
        const RECT* next = r1->left < r2->left ? r1++ : r2++;
        if (!MergeIntoBand(out, bandStart, next, top, bottom))
            return false;
    }
    for (; r1 != r1End; ++r1)
        if (!MergeIntoBand(out, bandStart, r1, top, bottom))
            return false;
    for (; r2 != r2End; ++r2)
        if (!MergeIntoBand(out, bandStart, r2, top, bottom))
            return false;
    return true;
}

bool RegionCopyBands(RGNDATA** out, const RECT* r, const RECT* rEnd, LONG top, LONG bottom)
{
    for (; r != rEnd; ++r)
        if (!Append(out, r->left, top, r->right, bottom))
            return false;
    return true;
}

// Merges the band that starts at curStart into the band before it (which starts
// at prevStart) when they touch and have the same rectangles. Returns where the
// last band now starts.
DWORD RegionCoalesce(RGNDATA* block, DWORD prevStart, DWORD curStart)
{
    // Merging needs equal rectangle counts, because the previous band runs exactly from prevStart
    // to curStart; the two bands must also touch vertically.
    const DWORD count = block->rdh.nCount;
    const DWORD curCount = count - curStart;
    if (prevStart == curStart || curCount == 0 || curStart - prevStart != curCount)
        return curStart;
    RECT* prev = RegionRects(block) + prevStart;
    RECT* cur = RegionRects(block) + curStart;
    if (prev->bottom != cur->top)
        return curStart;
    for (DWORD i = 0; i < curCount; ++i)
        if (prev[i].left != cur[i].left || prev[i].right != cur[i].right)
            return curStart;
    // Extending the previous band and dropping the current one keeps the rectangle count low:
    // bands [0,5) and [5,9) with the same columns become one band [0,9).
    for (DWORD i = 0; i < curCount; ++i)
        prev[i].bottom = cur[i].bottom;
    block->rdh.nCount = curStart;
    return prevStart;
}

// The rectangles of a band share one top and are stored one after another, so the band ends at the
// first rectangle with a different top.
const RECT* BandEnd(const RECT* r, const RECT* end)
{
    const RECT* e = r;
    while (e != end && e->top == r->top)
        ++e;
    return e;
}

// The driver of intersection, difference and union: walks the bands of a and b
// from the top, handing the parts where only one of them has rectangles to that
// one's operation (when given) and the parts where both have to `overlap`.
bool RegionCombineBands(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b, OverlapBandOp overlap,
                        LoneBandOp aOnly, LoneBandOp bOnly)
{
    const DWORD na = a->rdh.nCount;
    const DWORD nb = b->rdh.nCount;
    // Initial room is twice the larger operand, and at least 4; Append grows it further when
    // needed. Operands of 3 and 5 rectangles start with room for 10.
    RGNDATA* out = RegionAlloc(kHeaderSize + kRectSize * std::max<DWORD>(2 * std::max(na, nb), 4));
    if (!out)
        return false;
    out->rdh.nCount = 0;

    const RECT* r1 = RegionRects(a);
    const RECT* r1End = r1 + na;
    const RECT* r2 = RegionRects(b);
    const RECT* r2End = r2 + nb;
    // ybot is the bottom of the last span handled, so a lone part never starts above what has
    // already been emitted.
    LONG ybot = std::min(a->rdh.rcBound.top, b->rdh.rcBound.top);
    DWORD prevBand = 0;
    bool ok = true;

    // Empty spans, and a missing operation (as in intersection, which keeps nothing where only one
    // region is present), add nothing.
    auto runLone = [&](LoneBandOp op, const RECT* r, const RECT* rEnd, LONG top, LONG bottom) {
        if (!op || top >= bottom)
            return;
        DWORD curBand = out->rdh.nCount;
        ok = op(&out, r, rEnd, top, bottom);
        if (ok && out->rdh.nCount != curBand)
            prevBand = RegionCoalesce(out, prevBand, curBand);
    };

    while (ok && r1 != r1End && r2 != r2End) {
        const RECT* r1BandEnd = BandEnd(r1, r1End);
        const RECT* r2BandEnd = BandEnd(r2, r2End);
        LONG ytop;
        if (r1->top < r2->top) {
            // Only a is present from its band top down to where b's band begins, or down to a's
            // own band bottom if that comes first.
            runLone(aOnly, r1, r1BandEnd, std::max(r1->top, ybot), std::min(r1->bottom, r2->top));
            ytop = r2->top;
        } else if (r2->top < r1->top) {
            runLone(bOnly, r2, r2BandEnd, std::max(r2->top, ybot), std::min(r2->bottom, r1->top));
            ytop = r1->top;
        } else {
            ytop = r1->top;
        }
        if (!ok)
            break;
        // The overlap runs to the nearer of the two band bottoms. The band that ends there is
        // finished; the other is visited again with its upper part already handled.
        ybot = std::min(r1->bottom, r2->bottom);
        if (ytop < ybot) {
            DWORD curBand = out->rdh.nCount;
            ok = overlap(&out, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot);
            if (ok && out->rdh.nCount != curBand)
                prevBand = RegionCoalesce(out, prevBand, curBand);
        }
        if (r1->bottom == ybot)
            r1 = r1BandEnd;
        if (r2->bottom == ybot)
            r2 = r2BandEnd;
    }
    // After one region runs out, each remaining band of the other is lone; ybot clips the first of
    // them at the point where the overlap stopped.
    for (; ok && r1 != r1End; r1 = BandEnd(r1, r1End))
        runLone(aOnly, r1, BandEnd(r1, r1End), std::max(r1->top, ybot), r1->bottom);
    for (; ok && r2 != r2End; r2 = BandEnd(r2, r2End))
        runLone(bOnly, r2, BandEnd(r2, r2End), std::max(r2->top, ybot), r2->bottom);
    if (!ok) {
        RegionFree(out);
        return false;
    }

    // A buffer left more than half empty gives its room back.
    if (out->rdh.nCount > 2 && out->rdh.nCount < RoomOf(out) / 2)
        ResizeBlock(&out, out->rdh.nCount);
    // The old destination is freed only after a and b have been fully read, so dest may be one of
    // the operands.
    RegionFree(*dest);
    *dest = out;
    return true;
}

void SetEmpty(RGNDATA* block)
{
    block->rdh.nCount = 0;
    block->rdh.rcBound = RECT{0, 0, 0, 0};
}

// Strict comparisons: rectangles that only touch do not overlap.
bool BoundsOverlap(const RGNDATA* a, const RGNDATA* b)
{
    const RECT& ra = a->rdh.rcBound;
    const RECT& rb = b->rdh.rcBound;
    return rb.left < ra.right && ra.left < rb.right && rb.top < ra.bottom && ra.top < rb.bottom;
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// A one-rectangle block on the stack, for unions with a rectangle.
struct OneRectBlock {
    RGNDATAHEADER rdh;
    RECT rect;
};

const RGNDATA* AsBlock(const OneRectBlock& b)
{
    return reinterpret_cast<const RGNDATA*>(&b);
}

}  // namespace

RECT* RegionRects(RGNDATA* block)
{
    return reinterpret_cast<RECT*>(reinterpret_cast<char*>(block) + kHeaderSize);
}

const RECT* RegionRects(const RGNDATA* block)
{
    return reinterpret_cast<const RECT*>(reinterpret_cast<const char*>(block) + kHeaderSize);
}

HRGN RegionToHandle(const RGNDATA* block)
{
    // The whole room is passed as the size; the header's nCount says how many rectangles are
    // filled.
    return ExtCreateRegion(nullptr, kHeaderSize + block->rdh.nRgnSize, block);
}

RGNDATA* RegionFromHandle(HRGN rgn)
{
    // A first call without a buffer returns the size the data needs.
    DWORD size = GetRegionData(rgn, 0, nullptr);
    if (size < kHeaderSize)
        return nullptr;
    RGNDATA* block = RegionAlloc(size);
    if (!block)
        return nullptr;
    if (GetRegionData(rgn, size, block) != size) {
        RegionFree(block);
        return nullptr;
    }
    // GetRegionData counts only the bytes in use; here that is the whole room.
    block->rdh.nRgnSize = size - kHeaderSize;
    return block;
}

RGNDATA* RegionAlloc(DWORD size)
{
    if (size < kHeaderSize)
        return nullptr;
    // calloc zeroes the block, so the rectangles and the bounds start at zero.
    auto* block = static_cast<RGNDATA*>(std::calloc(1, size));
    if (!block)
        return nullptr;
    block->rdh.dwSize = kHeaderSize;
    block->rdh.iType = RDH_RECTANGLES;
    // nCount starts as the full room; the callers that fill a block set it to 0 before appending.
    block->rdh.nCount = (size - kHeaderSize) / kRectSize;
    block->rdh.nRgnSize = block->rdh.nCount * kRectSize;
    return block;
}

void RegionFree(RGNDATA* block)
{
    std::free(block);
}

BOOL RegionReserveRect(RGNDATA** block)
{
    if (!block || !*block)
        return FALSE;
    const DWORD room = RoomOf(*block);
    // The block grows only when fewer than two free slots remain: with room for 10 and 9 filled,
    // it doubles to 20.
    if ((*block)->rdh.nCount + 2 <= room)
        return TRUE;
    // Doubling an empty room would leave it empty.
    return ResizeBlock(block, std::max<DWORD>(2 * room, 4)) ? TRUE : FALSE;
}

BOOL RegionCopy(RGNDATA** dest, const RGNDATA* src)
{
    if (!dest || !src)
        return FALSE;
    if (*dest == src)
        return TRUE;
    const DWORD count = src->rdh.nCount;
    if (!*dest) {
        *dest = RegionAlloc(kHeaderSize + kRectSize * std::max<DWORD>(count, 1));
        if (!*dest)
            return FALSE;
    } else if (RoomOf(*dest) < count && !ResizeBlock(dest, count)) {
        return FALSE;
    }
    (*dest)->rdh.nCount = count;
    (*dest)->rdh.rcBound = src->rdh.rcBound;
    if (count)
        std::memcpy(RegionRects(*dest), RegionRects(src), size_t(count) * kRectSize);
    return TRUE;
}

BOOL RegionOffset(RGNDATA** dest, const RGNDATA* src, int dx, int dy)
{
    if (!RegionCopy(dest, src))
        return FALSE;
    RGNDATA* block = *dest;
    if (block->rdh.nCount == 0)
        return TRUE;  // an empty region keeps its zero bounds
    auto move = [dx, dy](RECT& r) {
        r.left += dx;
        r.top += dy;
        r.right += dx;
        r.bottom += dy;
    };
    RECT* r = RegionRects(block);
    for (DWORD i = 0; i < block->rdh.nCount; ++i)
        move(r[i]);
    move(block->rdh.rcBound);
    return TRUE;
}

void RegionSetExtents(RGNDATA* block)
{
    if (!block)
        return;
    const DWORD count = block->rdh.nCount;
    if (count == 0) {
        block->rdh.rcBound = RECT{0, 0, 0, 0};
        return;
    }
    const RECT* r = RegionRects(block);
    // Top and bottom come from the first and last rectangles, because bands are stored from top to
    // bottom; only left and right need the scan.
    RECT bound{r[0].left, r[0].top, r[0].right, r[count - 1].bottom};
    for (DWORD i = 1; i < count; ++i) {
        bound.left = std::min(bound.left, r[i].left);
        bound.right = std::max(bound.right, r[i].right);
    }
    block->rdh.rcBound = bound;
}

BOOL RegionIntersect(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b)
{
    if (!dest || !a || !b)
        return FALSE;
    // With no shared area, the result is an empty region; when dest has no block yet, one with
    // room for 4 is allocated.
    if (a->rdh.nCount == 0 || b->rdh.nCount == 0 || !BoundsOverlap(a, b)) {
        if (!*dest && !(*dest = RegionAlloc(kHeaderSize + 4 * kRectSize)))
            return FALSE;
        SetEmpty(*dest);
        return TRUE;
    }
    if (!RegionCombineBands(dest, a, b, RegionIntersectBands, nullptr, nullptr))
        return FALSE;
    RegionSetExtents(*dest);
    return TRUE;
}

BOOL RegionSubtract(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b)
{
    if (!dest || !a || !b)
        return FALSE;
    // Nothing is removed, so the result is a copy of a.
    if (a->rdh.nCount == 0 || b->rdh.nCount == 0 || !BoundsOverlap(a, b))
        return RegionCopy(dest, a);
    // Parts where only a is present are copied; parts where only b is present contribute nothing.
    if (!RegionCombineBands(dest, a, b, RegionSubtractBands, RegionCopyBands, nullptr))
        return FALSE;
    RegionSetExtents(*dest);
    return TRUE;
}

BOOL RegionUnion(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b)
{
    if (!dest || !a || !b)
        return FALSE;
    if (a == b || b->rdh.nCount == 0)
        return RegionCopy(dest, a);
    if (a->rdh.nCount == 0)
        return RegionCopy(dest, b);
    // A single rectangle that contains the other region's bounds is already the union.
    if (a->rdh.nCount == 1 && Contains(a->rdh.rcBound, b->rdh.rcBound))
        return RegionCopy(dest, a);
    if (b->rdh.nCount == 1 && Contains(b->rdh.rcBound, a->rdh.rcBound))
        return RegionCopy(dest, b);
    // Read before the destination (possibly a or b) is replaced.
    const RECT& ra = a->rdh.rcBound;
    const RECT& rb = b->rdh.rcBound;
    const RECT bound{std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                     std::max(ra.bottom, rb.bottom)};
    if (!RegionCombineBands(dest, a, b, RegionUnionBands, RegionCopyBands, RegionCopyBands))
        return FALSE;
    (*dest)->rdh.rcBound = bound;
    return TRUE;
}

BOOL RegionUnionRect(RGNDATA** dest, const RECT* rect)
{
    if (!dest || !rect)
        return FALSE;
    OneRectBlock one{};
    one.rdh.dwSize = kHeaderSize;
    one.rdh.iType = RDH_RECTANGLES;
    one.rdh.nRgnSize = kRectSize;
    // An empty or inverted rectangle leaves nCount at 0, so the union is just a copy of dest.
    if (rect->left < rect->right && rect->top < rect->bottom) {
        one.rdh.nCount = 1;
        one.rect = *rect;
        one.rdh.rcBound = *rect;
    }
    if (!*dest)
        return RegionCopy(dest, AsBlock(one));
    // dest is both an operand and the destination; RegionCombineBands frees the old block only
    // after the result is built.
    return RegionUnion(dest, *dest, AsBlock(one));
}

HRGN RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    const LONG l = std::min(left, right);
    const LONG r = std::max(left, right);
    LONG t = std::min(top, bottom);
    LONG b = std::max(top, bottom);
    // 64-bit: the squared terms overflow 32 bits from ellipses of about 1300 px.
    const int64_t ew = std::min<int64_t>(std::abs(int64_t(ellipseWidth)), int64_t(r) - l);
    const int64_t eh = std::min<int64_t>(std::abs(int64_t(ellipseHeight)), int64_t(b) - t);
    // The ellipse is clipped to the rectangle's size; below 2 pixels in either direction there are
    // no visible corners, so a plain rectangle is returned.
    if (ew < 2 || eh < 2)
        return CreateRectRgn(l, t, r, b);

    // Initial room is 3/4 of the ellipse height, capped at 64 rectangles (an eh of 6 gives 4);
    // appends grow it as needed.
    RGNDATA* block = RegionAlloc(kHeaderSize + kRectSize * DWORD(std::min<int64_t>(64, 3 * eh / 4)));
    if (!block)
        return nullptr;
    block->rdh.nCount = 0;

    // With odd ellipse sizes the strips would grow a pixel past the rectangle's
    // sides; every strip is kept within the rectangle.
    const LONG top0 = t;
    const LONG bottom0 = b;
    auto addStrip = [&](LONG sl, LONG y, LONG sr, LONG yEnd) {
        RECT strip{std::max(sl, l), std::max(y, top0), std::min(sr, r), std::min(yEnd, bottom0)};
        return RegionUnionRect(&block, &strip) != FALSE;
    };

    // asq and bsq are the squared half-axes; yd, xd and err drive an integer midpoint ellipse walk
    // that starts at the top of the curve.
    const int64_t asq = ew * ew / 4;
    const int64_t bsq = eh * eh / 4;
    int64_t yd = asq * eh;
    int64_t xd = 0;
    int64_t err = asq / 4 - yd / 2 + bsq;
    LONG sl = LONG(l + ew / 2);
    LONG sr = LONG(r - ew / 2);
    bool ok = true;

    // On the shallow part of the curve, each step widens the strip by one pixel per side; a
    // mirrored top and bottom row is emitted only when err shows the curve has moved down a row.
    while (ok && xd < yd) {
        if (err > 0) {
            ok = addStrip(sl, t, sr, t + 1) && addStrip(sl, b - 1, sr, b);
            ++t;
            --b;
            yd -= 2 * asq;
            err -= yd;
        }
        --sl;
        ++sr;
        xd += 2 * bsq;
        err += xd + bsq;
    }
    err += (3 * (asq - bsq) / 2 - yd - xd) / 2;
    // On the steep part, each step emits a mirrored pair of rows and widens only when err goes
    // negative.
    while (ok && yd >= 0) {
        ok = addStrip(sl, t, sr, t + 1) && addStrip(sl, b - 1, sr, b);
        ++t;
        --b;
        if (err < 0) {
            --sl;
            ++sr;
            xd += 2 * bsq;
            err += xd;
        }
        err += 3 * asq - yd;
        yd -= 2 * asq;
    }
    // The rows left between the mirrored corners form one strip as wide as the last row.
    if (ok && t <= b)
        ok = addStrip(sl, t, sr, b);

    HRGN rgn = nullptr;
    if (ok) {
        block->rdh.rcBound = RECT{l, top0, r, bottom0};
        rgn = RegionToHandle(block);
    }
    RegionFree(block);
    return rgn;
}

BOOL RegionFrame(HRGN dest, HRGN src, int w, int h)
{
    RGNDATA* source = RegionFromHandle(src);
    if (!source)
        return FALSE;
    if (source->rdh.nCount == 0) {
        RegionFree(source);
        return FALSE;
    }
    RGNDATA* shrunk = nullptr;
    RGNDATA* moved = nullptr;
    // The inner region is where the source survives shifts of w left and right and h up and down;
    // the source minus that inner region is a rim w wide and h high. For example, a 10 x 10 square
    // with w = h = 1 leaves an 8 x 8 inside and a one-pixel rim.
    bool ok = RegionOffset(&shrunk, source, -w, 0) && RegionOffset(&moved, source, w, 0) &&
              RegionIntersect(&shrunk, shrunk, moved) && RegionOffset(&moved, source, 0, -h) &&
              RegionIntersect(&shrunk, shrunk, moved) && RegionOffset(&moved, source, 0, h) &&
              RegionIntersect(&shrunk, shrunk, moved) && RegionSubtract(&moved, source, shrunk);
    BOOL done = FALSE;
    if (ok) {
        if (HRGN frame = RegionToHandle(moved)) {
            // RGN_COPY puts the frame into the caller's region, which the caller still owns.
            done = CombineRgn(dest, frame, nullptr, RGN_COPY) != ERROR;
            DeleteObject(frame);
        }
    }
    RegionFree(moved);
    RegionFree(shrunk);
    RegionFree(source);
    return done;
}

BOOL FillRegionFrame(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h)
{
    if (!hdc)
        return FALSE;
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    if (!frame)
        return FALSE;
    // Fills only when the frame was built; FillRgn's result becomes the return value.
    BOOL painted = RegionFrame(frame, rgn, w, h) && FillRgn(hdc, frame, brush);
    DeleteObject(frame);
    return painted;
}
