// The region library: the banded block algebra (checked against the platform's
// own CombineRgn), rounded rectangles and polygons pixel for pixel, and frames.
#include "framework/qvRegion.h"

#include "gfx_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace gfxtest;

namespace {

// A block built from rectangles through the platform (so it is banded).
RGNDATA* BlockOf(const Rects& rects)
{
    // ORs the rectangles into an empty region one by one, so the platform merges overlaps and
    // splits the result into y-x bands. The block then holds the same banded list that CombineRgn
    // would build from these inputs.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(rgn, rgn, one, RGN_OR);
        DeleteObject(one);
    }
    Rects banded = ReadRects(rgn);
    RECT bound{};
    // The second read is only for the bounding box; its rectangle list is discarded.
    ReadRects(rgn, &bound);
    DeleteObject(rgn);
    // Room for at least one rectangle even when the input is empty, for example 32 + 16 bytes for
    // no rectangles. The real count is written next.
    RGNDATA* block = RegionAlloc(DWORD(sizeof(RGNDATAHEADER) + sizeof(RECT) * std::max<size_t>(banded.size(), 1)));
    // RegionAlloc fills nCount with the room (the test below checks this), so the real number of
    // rectangles must be written over it.
    block->rdh.nCount = DWORD(banded.size());
    if (!banded.empty())
        std::memcpy(reinterpret_cast<char*>(block) + sizeof(RGNDATAHEADER), banded.data(),
                    banded.size() * sizeof(RECT));
    // An empty block gets all-zero bounds, the same value the tests expect from the library for an
    // empty result.
    block->rdh.rcBound = banded.empty() ? RECT{0, 0, 0, 0} : bound;
    return block;
}

// What the platform makes of the same operation.
Rects PlatformCombine(const Rects& a, const Rects& b, int mode, RECT* bound)
{
    // Built the same way as BlockOf, so the platform works on the same banded inputs that the
    // library gets.
    auto toRgn = [](const Rects& rects) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : rects) {
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(rgn, rgn, one, RGN_OR);
            DeleteObject(one);
        }
        return rgn;
    };
    HRGN ra = toRgn(a);
    HRGN rb = toRgn(b);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // mode is RGN_AND, RGN_DIFF or RGN_OR here. The result is read back as its banded rectangle
    // list and, through bound, its bounding box.
    CombineRgn(out, ra, rb, mode);
    Rects rects = ReadRects(out, bound);
    DeleteObject(ra);
    DeleteObject(rb);
    DeleteObject(out);
    return rects;
}

std::string BoundStr(const RGNDATA* block)
{
    return Str(block->rdh.rcBound);
}

// Frees the block on scope exit, and also when an ASSERT returns early. Calls given &p may put a
// new block in p, so the holder frees whichever block p holds last.
struct BlockHolder {
    RGNDATA* p = nullptr;
    ~BlockHolder() { RegionFree(p); }
};

}  // namespace

TEST(RegionBlock, AllocReserveCopyOffset)
{
    BlockHolder b;
    // A 32-byte header plus room for three 16-byte rectangles.
    b.p = RegionAlloc(32 + 3 * 16);
    ASSERT_TRUE(b.p);
    EXPECT_EQ(b.p->rdh.dwSize, 32u);
    EXPECT_EQ(b.p->rdh.iType, DWORD(RDH_RECTANGLES));
    EXPECT_EQ(b.p->rdh.nCount, 3u);     // the room, until the caller sets the count
    EXPECT_EQ(b.p->rdh.nRgnSize, 48u);  // bytes of room
    // 31 bytes cannot hold the 32-byte header, so no block is made.
    EXPECT_EQ(RegionAlloc(31), nullptr);

    // One free place left: the room doubles; two or more: nothing changes.
    b.p->rdh.nCount = 1;
    // Count 1 in a room of 3 leaves two free places, so the room stays at 48 bytes.
    ASSERT_TRUE(RegionReserveRect(&b.p));
    EXPECT_EQ(b.p->rdh.nRgnSize, 48u);
    b.p->rdh.nCount = 2;
    ASSERT_TRUE(RegionReserveRect(&b.p));
    // Count 2 of 3 leaves one free place, so the room doubles to six rectangles, 96 bytes.
    EXPECT_EQ(b.p->rdh.nRgnSize, 96u);
    // Count back to zero, so the unions below fill the block from its start.
    b.p->rdh.nCount = 0;

    RECT r1{0, 0, 4, 2}, r2{10, 5, 12, 9};
    // The two rectangles lie in separate bands (rows 0..2 and 5..9), so the union keeps both,
    // ordered by their tops.
    ASSERT_TRUE(RegionUnionRect(&b.p, &r1));
    ASSERT_TRUE(RegionUnionRect(&b.p, &r2));
    EXPECT_EQ(Str(BlockRects(b.p)), "(0,0,4,2)(10,5,12,9)");

    BlockHolder c;
    c.p = RegionAlloc(32);  // no room: the copy grows it
    c.p->rdh.nCount = 0;
    // Each rectangle moves by (-3, 7): (0,0,4,2) becomes (-3,7,1,9) and (10,5,12,9) becomes
    // (7,12,9,16). The bounds come from the moved rectangles.
    ASSERT_TRUE(RegionOffset(&c.p, b.p, -3, 7));
    EXPECT_EQ(Str(BlockRects(c.p)), "(-3,7,1,9)(7,12,9,16)");
    EXPECT_EQ(BoundStr(c.p), "(-3,7,9,16)");
    EXPECT_EQ(Str(BlockRects(b.p)), "(0,0,4,2)(10,5,12,9)");  // the source stays

    // An empty region keeps zero bounds when moved.
    BlockHolder e;
    e.p = RegionAlloc(32 + 16);
    e.p->rdh.nCount = 0;
    // c already holds two rectangles. Copying an empty source over them leaves count 0 and zero
    // bounds, not bounds shifted to (5,5).
    ASSERT_TRUE(RegionOffset(&c.p, e.p, 5, 5));
    EXPECT_EQ(c.p->rdh.nCount, 0u);
    EXPECT_EQ(BoundStr(c.p), "(0,0,0,0)");
}

TEST(RegionBlock, EmptyVariablesAndMissingArguments)
{
    BlockHolder b;  // no block yet: a union with a rectangle makes one
    RECT r{1, 2, 3, 4};
    // A null block pointer counts as the empty region, so the union allocates a block that holds
    // just r and its bounds.
    ASSERT_TRUE(RegionUnionRect(&b.p, &r));
    EXPECT_EQ(Str(BlockRects(b.p)), "(1,2,3,4)");
    EXPECT_EQ(BoundStr(b.p), "(1,2,3,4)");
    RECT empty{5, 5, 5, 9};
    // (5,5,5,9) has zero width and adds no pixels, so the list is unchanged.
    ASSERT_TRUE(RegionUnionRect(&b.p, &empty));
    EXPECT_EQ(Str(BlockRects(b.p)), "(1,2,3,4)");

    // A null source or destination pointer makes each call fail. The check that follows shows b
    // keeps its single rectangle.
    EXPECT_FALSE(RegionUnion(&b.p, b.p, nullptr));
    EXPECT_FALSE(RegionIntersect(&b.p, nullptr, b.p));
    EXPECT_FALSE(RegionSubtract(nullptr, b.p, b.p));
    EXPECT_FALSE(RegionCopy(&b.p, nullptr));
    EXPECT_FALSE(RegionUnionRect(&b.p, nullptr));
    EXPECT_EQ(Str(BlockRects(b.p)), "(1,2,3,4)");
}

TEST(RegionBlock, SetExtents)
{
    BlockHolder b;
    // The rectangles are already banded (rows 0..2 and 2..4), so the block lists them as given.
    // Zeroing the bounds lets the recomputation be seen: left 0 and top 0 from different
    // rectangles, right 9 and bottom 4.
    b.p = BlockOf({{5, 0, 8, 2}, {0, 2, 3, 4}, {6, 2, 9, 4}});
    b.p->rdh.rcBound = RECT{};
    RegionSetExtents(b.p);
    EXPECT_EQ(BoundStr(b.p), "(0,0,9,4)");
    b.p->rdh.nCount = 0;
    // With no rectangles the bounds become all zero instead of keeping the old box.
    RegionSetExtents(b.p);
    EXPECT_EQ(BoundStr(b.p), "(0,0,0,0)");
}

// Each operation on a table of shapes gives exactly the platform's banded list
// and bounds.
TEST(RegionAlgebra, MatchesPlatformOnShapes)
{
    struct Case {
        const char* name;
        Rects a, b;
    };
    // The cases cover edges that touch without overlapping, a hole (the ring), several rectangles
    // in one band (the comb), one operand inside the other, and an empty operand on either side.
    const Case cases[] = {
        {"disjoint", {{0, 0, 4, 4}}, {{10, 10, 14, 14}}},
        {"overlap", {{0, 0, 10, 10}}, {{5, 5, 15, 15}}},
        {"inside", {{0, 0, 20, 20}}, {{5, 5, 10, 10}}},
        {"touching bands", {{0, 0, 10, 5}}, {{0, 5, 10, 10}}},
        {"touching sides", {{0, 0, 5, 10}}, {{5, 0, 10, 10}}},
        {"ring and centre", {{0, 0, 30, 5}, {0, 5, 5, 25}, {25, 5, 30, 25}, {0, 25, 30, 30}}, {{3, 3, 27, 27}}},
        {"comb", {{0, 0, 2, 10}, {4, 0, 6, 10}, {8, 0, 10, 10}}, {{1, 2, 9, 4}, {1, 6, 9, 8}}},
        {"staircase", {{0, 0, 3, 3}, {2, 2, 5, 5}, {4, 4, 7, 7}}, {{1, 1, 6, 6}}},
        {"b above a", {{0, 10, 10, 20}}, {{2, 0, 8, 12}, {20, 0, 22, 30}}},
        {"same", {{0, 0, 4, 4}, {6, 2, 9, 8}}, {{0, 0, 4, 4}, {6, 2, 9, 8}}},
        {"empty b", {{0, 0, 4, 4}}, {}},
        {"empty a", {}, {{1, 1, 3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // out is reused by all three operations of a case, so each call must overwrite the
        // previous result instead of adding to it.
        BlockHolder a, b, out;
        a.p = BlockOf(c.a);
        b.p = BlockOf(c.b);
        struct Op {
            int mode;
            BOOL (*fn)(RGNDATA**, const RGNDATA*, const RGNDATA*);
        };
        for (Op op : {Op{RGN_AND, RegionIntersect}, Op{RGN_DIFF, RegionSubtract}, Op{RGN_OR, RegionUnion}}) {
            SCOPED_TRACE(op.mode);
            RECT bound{};
            // The expected list comes from the raw rectangle lists through the platform,
            // independent of the library's blocks.
            Rects expected = PlatformCombine(c.a, c.b, op.mode, &bound);
            ASSERT_TRUE(op.fn(&out.p, a.p, b.p));
            EXPECT_EQ(Str(BlockRects(out.p)), Str(expected));
            // The platform's bound for an empty result is not used; the library must give all
            // zeros.
            EXPECT_EQ(BoundStr(out.p), expected.empty() ? "(0,0,0,0)" : Str(bound));
        }
    }
}

// The same on random sets of small rectangles, in place and not.
TEST(RegionAlgebra, MatchesPlatformOnRandomRegions)
{
    // A fixed seed makes a failing round repeat with the same rectangles. Coordinates run from 0
    // up to 55 (a start of at most 40 plus a length of at most 15).
    std::mt19937 rng(20240611);
    auto randomRects = [&](int n) {
        Rects rects;
        std::uniform_int_distribution<int> pos(0, 40), len(1, 15);
        for (int i = 0; i < n; ++i) {
            int x = pos(rng), y = pos(rng);
            rects.push_back(RECT{x, y, x + len(rng), y + len(rng)});
        }
        return rects;
    };
    for (int round = 0; round < 400; ++round) {
        // round % 6 and round % 5 cycle independently, so the rounds cover all 30 pairs of
        // rectangle counts.
        Rects ra = randomRects(1 + round % 6);
        Rects rb = randomRects(1 + round % 5);
        struct Op {
            int mode;
            BOOL (*fn)(RGNDATA**, const RGNDATA*, const RGNDATA*);
        };
        for (Op op : {Op{RGN_AND, RegionIntersect}, Op{RGN_DIFF, RegionSubtract}, Op{RGN_OR, RegionUnion}}) {
            RECT bound{};
            Rects expected = PlatformCombine(ra, rb, op.mode, &bound);
            BlockHolder a, b;
            a.p = BlockOf(ra);
            b.p = BlockOf(rb);
            // Destination and first source are the same block, so the operation must finish
            // reading a before it writes its result.
            ASSERT_TRUE(op.fn(&a.p, a.p, b.p));  // destination = first source
            ASSERT_EQ(Str(BlockRects(a.p)), Str(expected)) << "round " << round << " mode " << op.mode << "\n"
                                                           << Str(ra) << "\n" << Str(rb);
            if (op.mode != RGN_OR) {  // the union's bounds are the box of both inputs' bounds
                ASSERT_EQ(BoundStr(a.p), expected.empty() ? "(0,0,0,0)" : Str(bound));
            }
        }
    }
}

TEST(RegionAlgebra, UnionShortCutsAndSelfDifference)
{
    BlockHolder big, small, out;
    big.p = BlockOf({{0, 0, 20, 20}});
    small.p = BlockOf({{2, 2, 5, 5}, {8, 8, 12, 14}});
    // big contains every rectangle of small, so the union is big's single rectangle.
    ASSERT_TRUE(RegionUnion(&out.p, small.p, big.p));
    EXPECT_EQ(Str(BlockRects(out.p)), "(0,0,20,20)");

    // A single small rectangle above and left of a larger region does not
    // stand for the union.
    BlockHolder corner, region;
    // corner lies above and left of region's bounds but does not contain them. The union must keep
    // it as its own band (rows 0..3) above the band of the two others.
    corner.p = BlockOf({{0, 0, 3, 3}});
    region.p = BlockOf({{5, 5, 10, 10}, {12, 5, 15, 10}});
    ASSERT_TRUE(RegionUnion(&out.p, corner.p, region.p));
    EXPECT_EQ(Str(BlockRects(out.p)), "(0,0,3,3)(5,5,10,10)(12,5,15,10)");
    EXPECT_EQ(BoundStr(out.p), "(0,0,15,10)");

    // A region minus itself leaves count 0 and zero bounds.
    ASSERT_TRUE(RegionSubtract(&out.p, region.p, region.p));
    EXPECT_EQ(out.p->rdh.nCount, 0u);
    EXPECT_EQ(BoundStr(out.p), "(0,0,0,0)");

    // The union of a region with itself is a copy of it.
    ASSERT_TRUE(RegionUnion(&out.p, region.p, region.p));
    EXPECT_EQ(Str(BlockRects(out.p)), Str(BlockRects(region.p)));
}

// --- rounded rectangles ---------------------------------------------------

TEST(RoundRectRegion, NarrowEllipsesGiveThePlainRectangle)
{
    // Each pair has one ellipse side of 0 or 1 once taken by size (-1 counts as 1), so no corner
    // is rounded and the region is the whole rectangle.
    for (auto [w, h] : {std::pair{1, 6}, std::pair{6, 1}, std::pair{0, 0}, std::pair{-1, 40}}) {
        GdiObject rgn(RoundRectRegion(3, 4, 23, 14, w, h));
        EXPECT_EQ(Str(ReadRects(rgn.rgn())), "(3,4,23,14)") << w << "x" << h;
    }
}

TEST(RoundRectRegion, CornersInAnyOrderGiveTheSameShape)
{
    GdiObject ref(RoundRectRegion(2, 3, 30, 17, 10, 6));
    const std::string expected = Str(ReadRects(ref.rgn()));
    // The same rectangle given with both corners swapped, only x swapped, and only y swapped. Each
    // must give the shape of the normalised rectangle.
    const int corners[][4] = {{30, 17, 2, 3}, {30, 3, 2, 17}, {2, 17, 30, 3}};
    for (const auto& c : corners) {
        GdiObject rgn(RoundRectRegion(c[0], c[1], c[2], c[3], 10, 6));
        EXPECT_EQ(Str(ReadRects(rgn.rgn())), expected);
    }
    // Negative ellipse sizes count by their size.
    GdiObject negative(RoundRectRegion(2, 3, 30, 17, -10, -6));
    EXPECT_EQ(Str(ReadRects(negative.rgn())), expected);
}

// The shapes the painters use, pixel for pixel: a row box (ellipse 10 x 4 at
// 96 DPI), a focus frame (6 x 6) and an ellipse as large as the rectangle.
TEST(RoundRectRegion, Pictures)
{
    struct Case {
        RECT r;
        int ew, eh;
        const char* picture;
    };
    // '#' is a pixel in the region and '.' one outside. In the 10 x 4 case the top and bottom rows
    // lose two pixels at each end and the next rows lose one.
    const Case cases[] = {
        {{0, 0, 20, 8},
         10,
         4,
         "..################..\n"
         ".##################.\n"
         "####################\n"
         "####################\n"
         "####################\n"
         "####################\n"
         ".##################.\n"
         "..################..\n"},
        {{0, 0, 12, 10},
         6,
         6,
         "..########..\n"
         ".##########.\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"
         ".##########.\n"
         "..########..\n"},
        {{0, 0, 12, 12},
         12,
         12,
         "....####....\n"
         "...######...\n"
         "..########..\n"
         ".##########.\n"
         "############\n"
         "############\n"
         "############\n"
         "############\n"
         ".##########.\n"
         "..########..\n"
         "...######...\n"
         "....####....\n"},
    };
    for (const Case& c : cases) {
        GdiObject rgn(RoundRectRegion(c.r.left, c.r.top, c.r.right, c.r.bottom, c.ew, c.eh));
        EXPECT_EQ(Picture(PixelsOf(rgn.rgn()), c.r.left, c.r.top, c.r.right, c.r.bottom), c.picture)
            << c.ew << "x" << c.eh;
    }
}

// Over many sizes: inside its rectangle (odd ellipse sizes included), symmetric
// about both axes, one span per row, widening towards the middle, corners cut.
// (An ellipse much taller than wide may leave its first and last rows empty.)
TEST(RoundRectRegion, ShapeHoldsForManySizes)
{
    for (int w = 2; w <= 20; ++w) {
        for (int h = 2; h <= 14; ++h) {
            for (int ew = 2; ew <= w; ++ew) {
                for (int eh = 2; eh <= h; ++eh) {
                    // Placed at (10,20) rather than the origin, so a shape drawn off by its origin
                    // fails the inside check.
                    GdiObject rgn(RoundRectRegion(10, 20, 10 + w, 20 + h, ew, eh));
                    ASSERT_TRUE(rgn);
                    SCOPED_TRACE(testing::Message() << w << "x" << h << " ellipse " << ew << "x" << eh);
                    // The shape's pixels in a bitmap of its box (17,000 shapes: a
                    // set of pixels each would cost most of the test's time).
                    std::vector<char> box(static_cast<size_t>(w * h), 0);
                    // Each rectangle is checked to lie inside the box before it is marked, because
                    // marking outside would index past the vector.
                    for (const RECT& rc : ReadRects(rgn.rgn())) {
                        if (rc.left >= rc.right || rc.top >= rc.bottom)
                            continue;
                        ASSERT_TRUE(rc.left >= 10 && rc.right <= 10 + w && rc.top >= 20 && rc.bottom <= 20 + h)
                            << "outside: " << Str(rc);
                        for (int y = rc.top; y < rc.bottom; ++y)
                            for (int x = rc.left; x < rc.right; ++x)
                                box[static_cast<size_t>((y - 20) * w + (x - 10))] = 1;
                    }
                    auto in = [&](int x, int y) { return box[static_cast<size_t>((y - 20) * w + (x - 10))] != 0; };
                    std::vector<std::pair<int, int>> spans;  // per row: left, right (0, 0 when empty)
                    for (int y = 20; y < 20 + h; ++y) {
                        // r is one past the rightmost pixel found. Since x starts at 10, r stays 0
                        // only for an empty row, and l is set at the first pixel because r is
                        // still 0 then.
                        int l = 0, r = 0;
                        for (int x = 10; x < 10 + w; ++x) {
                            if (in(x, y)) {
                                if (!r)
                                    l = x;
                                r = x + 1;
                            }
                        }
                        // Every pixel between the leftmost and the rightmost must be set, which
                        // means one span per row.
                        for (int x = l; x < r; ++x) {
                            ASSERT_TRUE(in(x, y)) << "gap in row " << y;
                        }
                        spans.push_back({l, r});
                    }
                    for (int i = 0; i < h; ++i) {
                        // Row i must match row h-1-i; for h 8 that pairs rows 0 and 7, 1 and 6,
                        // and so on.
                        ASSERT_EQ(spans[i], spans[h - 1 - i]) << "top/bottom asymmetric row " << i;
                        if (spans[i].second == 0) {
                            // top half: empty rows only before the first row drawn
                            ASSERT_TRUE(i > (h - 1) / 2 || i == 0 || spans[i - 1].second == 0)
                                << "empty row inside the shape";
                            continue;
                        }
                        // The left margin must equal the right margin. For example, span (12, 28)
                        // in a box from 10 to 30 leaves 2 pixels on each side.
                        ASSERT_EQ(spans[i].first - 10, 10 + w - spans[i].second) << "left/right asymmetric row " << i;
                        // Down to the middle row (h-1)/2, each row starts no further right than
                        // the row above it.
                        if (i > 0 && i <= (h - 1) / 2 && spans[i - 1].second) {
                            ASSERT_LE(spans[i].first, spans[i - 1].first) << "narrows towards the middle";
                        }
                    }
                    // A straight middle part is full (very flat ellipses, 2 high and
                    // 16 or more wide, stop a pixel short of the sides).
                    if (eh < h && ew <= 4 * eh) {
                        ASSERT_EQ(spans[(h - 1) / 2], std::make_pair(10, 10 + w)) << "middle row not full";
                    }
                    // With an ellipse of at least 4 x 4, the first row, when drawn, must start
                    // inside the left edge.
                    if (ew >= 4 && eh >= 4) {
                        ASSERT_TRUE(spans[0].second == 0 || spans[0].first > 10) << "corner not cut";
                    }
                }
            }
        }
    }
}

// --- polygons -------------------------------------------------------------

namespace {

// The reference rule: pixel (x, y) is in the shape when the point (x, y) lies
// inside, left and top edges in, right and bottom edges out; crossings counted
// exactly in integers.
bool InsideReference(const std::vector<std::vector<POINT>>& polys, int px, int py, bool winding)
{
    // crossings decides the even-odd rule; wind sums the signed directions of the crossed edges
    // for the winding rule.
    int crossings = 0;
    int wind = 0;
    for (const auto& poly : polys) {
        // A polygon of fewer than two points has no edges.
        if (poly.size() < 2)
            continue;
        for (size_t i = 0; i < poly.size(); ++i) {
            // When i is 0, prev is the last point, so the closing edge back to the first point is
            // counted.
            POINT prev = poly[(i + poly.size() - 1) % poly.size()];
            POINT cur = poly[i];
            // A horizontal edge never crosses a row.
            if (prev.y == cur.y)
                continue;
            bool down = prev.y < cur.y;
            POINT top = down ? prev : cur;
            POINT bottom = down ? cur : prev;
            // Half-open in y: an edge counts only for rows top.y to bottom.y - 1. A vertex shared
            // by two edges is then counted once, and the bottom row of a shape stays out.
            if (py < top.y || py >= bottom.y)
                continue;
            int64_t dy = bottom.y - top.y;
            // The edge's x at row py is top.x + (py - top.y) * dx / dy. The test below multiplies
            // both sides by dy, which is positive, so there is no division and no rounding. For
            // example, the edge (0,0)-(4,8) at py 2 is at x 1; for px 1, 0*8 + 2*4 = 8 <= 8, so
            // the crossing counts and the left edge is in.
            int64_t dx = bottom.x - top.x;
            // edge x at py <= px
            if (int64_t(top.x) * dy + int64_t(py - top.y) * dx <= int64_t(px) * dy) {
                ++crossings;
                // An edge going down adds one and an edge going up subtracts one, so a point
                // inside two loops of the same direction winds 2.
                wind += down ? 1 : -1;
            }
        }
    }
    return winding ? wind != 0 : (crossings & 1) != 0;
}

// Only pixels inside box are tested; nothing outside it can be in the reference set.
Pixels ReferencePixels(const std::vector<std::vector<POINT>>& polys, bool winding, RECT box)
{
    Pixels px;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (InsideReference(polys, x, y, winding))
                px.insert({x, y});
    return px;
}

HRGN PolyRegion(const std::vector<std::vector<POINT>>& polys, int mode)
{
    // Flattens the polygons into one point array and a count per polygon, the form
    // RegionFromPolyPolygon takes.
    std::vector<POINT> pts;
    std::vector<INT> counts;
    for (const auto& p : polys) {
        pts.insert(pts.end(), p.begin(), p.end());
        counts.push_back(INT(p.size()));
    }
    return RegionFromPolyPolygon(pts.data(), counts.data(), int(counts.size()), mode);
}

}  // namespace

TEST(RegionFromPolygon, MatchesTheReferenceRulePixelForPixel)
{
    // The torrent list's arrow glyphs (down, up, right, left in a 9-pixel box),
    // triangles of every slope, a concave shape, a self-overlapping star, two
    // overlapping squares given as one shape, and a polygon with a point repeated.
    const std::vector<std::vector<std::vector<POINT>>> shapes = {
        {{{0, 0}, {9, 0}, {4, 9}}},
        {{{4, 0}, {9, 9}, {0, 9}}},
        {{{0, 0}, {9, 4}, {0, 9}}},
        {{{0, 4}, {9, 0}, {9, 9}}},
        {{{0, 0}, {40, 3}, {7, 31}}},
        {{{3, 0}, {-20, 17}, {29, 11}}},
        {{{0, 0}, {1, 25}, {-1, 25}}},
        {{{0, 0}, {20, 0}, {20, 20}, {10, 8}, {0, 20}}},
        {{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 5}, {5, 15}, {15, 15}, {15, 5}}},
        {{{0, 0}, {13, 2}, {13, 2}, {6, 17}, {0, 0}}},
        {{{2, 2}, {30, 5}, {25, 28}, {14, 9}, {4, 26}}, {{0, 0}}},
    };
    // The box spans x -25..45 and y -5..40, which covers every shape's points (x -20..40, y 0..31)
    // with room to spare.
    const RECT box{-25, -5, 45, 40};
    for (size_t i = 0; i < shapes.size(); ++i) {
        // REGION_FILL_WINDING is the library's own winding value, which differs from the
        // platform's WINDING.
        for (int mode : {ALTERNATE, REGION_FILL_WINDING}) {
            GdiObject rgn(PolyRegion(shapes[i], mode));
            ASSERT_TRUE(rgn);
            Pixels got = PixelsOf(rgn.rgn());
            Pixels want = ReferencePixels(shapes[i], mode == REGION_FILL_WINDING, box);
            // Pictures are compared instead of pixel sets, so a failure prints both shapes.
            EXPECT_EQ(Picture(got, box.left, box.top, box.right, box.bottom),
                      Picture(want, box.left, box.top, box.right, box.bottom))
                << "shape " << i << " mode " << mode;
        }
    }
}

TEST(RegionFromPolygon, RandomPolygonsMatchTheReference)
{
    // A fixed seed gives 300 repeatable polygons of 3 to 8 points in -12..30, many of them
    // crossing themselves. The box -13..31 covers all of them.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-12, 30);
    const RECT box{-13, -13, 31, 31};
    for (int round = 0; round < 300; ++round) {
        std::vector<POINT> poly(3 + round % 6);
        for (POINT& p : poly)
            p = POINT{coord(rng), coord(rng)};
        for (int mode : {ALTERNATE, REGION_FILL_WINDING}) {
            GdiObject rgn(RegionFromPolygon(poly.data(), int(poly.size()), mode));
            ASSERT_TRUE(rgn);
            Pixels want = ReferencePixels({poly}, mode == REGION_FILL_WINDING, box);
            ASSERT_EQ(Picture(PixelsOf(rgn.rgn()), box.left, box.top, box.right, box.bottom),
                      Picture(want, box.left, box.top, box.right, box.bottom))
                << "round " << round << " mode " << mode;
        }
    }
}

TEST(RegionFromPolygon, TriangleIsTheSameUnderBothRulesStarIsNot)
{
    // A triangle never overlaps itself, so even-odd and winding give the same pixels.
    const POINT triangle[] = {{0, 0}, {16, 3}, {5, 14}};
    GdiObject even(RegionFromPolygon(triangle, 3, ALTERNATE));
    GdiObject wind(RegionFromPolygon(triangle, 3, REGION_FILL_WINDING));
    EXPECT_EQ(Str(ReadRects(even.rgn())), Str(ReadRects(wind.rgn())));
    EXPECT_FALSE(ReadRects(even.rgn()).empty());

    // A five-pointed star drawn in one stroke: its centre pentagon is covered
    // twice, so only the winding rule fills it.
    const POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    GdiObject starEven(RegionFromPolygon(star, 5, ALTERNATE));
    GdiObject starWind(RegionFromPolygon(star, 5, REGION_FILL_WINDING));
    // (20,20) lies in the star's centre pentagon.
    EXPECT_FALSE(PtInRegion(starEven.rgn(), 20, 20));
    EXPECT_TRUE(PtInRegion(starWind.rgn(), 20, 20));
    EXPECT_TRUE(PtInRegion(starEven.rgn(), 20, 6));  // a point of the star: both
    EXPECT_TRUE(PtInRegion(starWind.rgn(), 20, 6));
    // The platform's WINDING value is not this library's winding mode.
    GdiObject starTwo(RegionFromPolygon(star, 5, WINDING));
    // With the platform's value the centre stays empty, as under ALTERNATE.
    EXPECT_FALSE(PtInRegion(starTwo.rgn(), 20, 20));
}

TEST(RegionFromPolygon, AxisAlignedRectanglesAreExact)
{
    struct Case {
        std::vector<POINT> pts;
        const char* rect;
    };
    // One rectangle given clockwise, counter-clockwise, from another corner, and closed with the
    // first point repeated. Each must give the single rectangle (2,3,12,9), with its right and
    // bottom edges outside.
    const Case cases[] = {
        {{{2, 3}, {12, 3}, {12, 9}, {2, 9}}, "(2,3,12,9)"},
        {{{12, 9}, {12, 3}, {2, 3}, {2, 9}}, "(2,3,12,9)"},
        {{{2, 3}, {12, 3}, {12, 9}, {2, 9}, {2, 3}}, "(2,3,12,9)"},
        {{{2, 3}, {2, 9}, {12, 9}, {12, 3}}, "(2,3,12,9)"},
    };
    for (const Case& c : cases) {
        GdiObject rgn(RegionFromPolygon(c.pts.data(), int(c.pts.size()), ALTERNATE));
        EXPECT_EQ(Str(ReadRects(rgn.rgn())), c.rect);
    }
}

TEST(RegionFromPolygon, DegenerateInput)
{
    // All points on one line: no area, yet a valid empty region is returned.
    const POINT flat[] = {{0, 5}, {10, 5}, {20, 5}};
    GdiObject rgn(RegionFromPolygon(flat, 3, ALTERNATE));
    ASSERT_TRUE(rgn);
    EXPECT_TRUE(ReadRects(rgn.rgn()).empty());
    const POINT one[] = {{3, 3}};
    GdiObject single(RegionFromPolygon(one, 1, ALTERNATE));
    ASSERT_TRUE(single);
    EXPECT_TRUE(ReadRects(single.rgn()).empty());
    // Null points make the call fail with no region. So does a negative point count in the list.
    EXPECT_EQ(RegionFromPolygon(nullptr, 3, ALTERNATE), nullptr);
    const INT negative[] = {-1};
    EXPECT_EQ(RegionFromPolyPolygon(flat, negative, 1, ALTERNATE), nullptr);
}

// --- frames ---------------------------------------------------------------

TEST(RegionFrame, SquareAndRoundedShapes)
{
    GdiObject square(CreateRectRgn(0, 0, 10, 10));
    GdiObject frame(CreateRectRgn(0, 0, 0, 0));
    // A 1 x 1 frame of a square equals the square minus the square inset by one pixel on each
    // side.
    ASSERT_TRUE(RegionFrame(frame.rgn(), square.rgn(), 1, 1));
    GdiObject inner(CreateRectRgn(1, 1, 9, 9));
    GdiObject expected(CreateRectRgn(0, 0, 10, 10));
    CombineRgn(expected.rgn(), expected.rgn(), inner.rgn(), RGN_DIFF);
    EXPECT_TRUE(EqualRgn(frame.rgn(), expected.rgn()));

    // Wider than high: w = 2, h = 1.
    ASSERT_TRUE(RegionFrame(frame.rgn(), square.rgn(), 2, 1));
    EXPECT_EQ(Picture(PixelsOf(frame.rgn()), 0, 0, 10, 10),
              "##########\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##......##\n"
              "##########\n");

    // The border of a rounded rectangle follows its corners.
    GdiObject round(RoundRectRegion(0, 0, 12, 10, 6, 6));
    ASSERT_TRUE(RegionFrame(frame.rgn(), round.rgn(), 1, 1));
    EXPECT_EQ(Picture(PixelsOf(frame.rgn()), 0, 0, 12, 10),
              "..########..\n"
              ".#........#.\n"
              "#..........#\n"
              "#..........#\n"
              "#..........#\n"
              "#..........#\n"
              "#..........#\n"
              "#..........#\n"
              ".#........#.\n"
              "..########..\n");
}

TEST(RegionFrame, FailuresLeaveTheDestination)
{
    GdiObject empty(CreateRectRgn(0, 0, 0, 0));
    GdiObject dest(CreateRectRgn(1, 2, 3, 4));
    // An empty source fails, and dest keeps its rectangle.
    EXPECT_FALSE(RegionFrame(dest.rgn(), empty.rgn(), 1, 1));
    EXPECT_EQ(Str(ReadRects(dest.rgn())), "(1,2,3,4)");
    // A handle that is not a region fails the same way, and dest is unchanged.
    EXPECT_FALSE(RegionFrame(dest.rgn(), reinterpret_cast<HRGN>(intptr_t(0x5151)), 1, 1));
    EXPECT_EQ(Str(ReadRects(dest.rgn())), "(1,2,3,4)");

    GdiObject square(CreateRectRgn(0, 0, 10, 10));
    GdiObject brush(CreateSolidBrush(RGB(255, 0, 0)));
    // With no device context the fill fails.
    EXPECT_FALSE(FillRegionFrame(nullptr, square.rgn(), brush.brush(), 1, 1));
    Canvas canvas(12, 12);
    // An empty region fails and paints nothing.
    EXPECT_FALSE(FillRegionFrame(canvas.dc(), empty.rgn(), brush.brush(), 1, 1));
    EXPECT_TRUE(canvas.Of(RGB(255, 0, 0)).empty());
}

// Painting the frame colours exactly the frame's pixels and nothing else.
TEST(RegionFrame, FillPaintsTheBorderOnly)
{
    // The canvas starts white, so every pixel that is not the brush colour must still be white.
    Canvas canvas(40, 30);
    GdiObject round(RoundRectRegion(3, 4, 33, 24, 10, 4));
    GdiObject brush(CreateSolidBrush(RGB(10, 200, 30)));
    ASSERT_TRUE(FillRegionFrame(canvas.dc(), round.rgn(), brush.brush(), 1, 1));
    GdiObject frame(CreateRectRgn(0, 0, 0, 0));
    ASSERT_TRUE(RegionFrame(frame.rgn(), round.rgn(), 1, 1));
    Pixels painted = canvas.Of(RGB(10, 200, 30));
    // The painted set must equal the frame's pixel set exactly, with nothing inside or outside it
    // painted.
    EXPECT_EQ(painted, PixelsOf(frame.rgn()));
    EXPECT_EQ(canvas.Of(RGB(255, 255, 255)).size(), size_t(40 * 30) - painted.size());
    EXPECT_TRUE(painted.count({8, 4}));    // top edge
    EXPECT_FALSE(painted.count({3, 4}));   // cut corner
    EXPECT_FALSE(painted.count({15, 10}));  // inside
}
