// Rectangle regions: the banded form GetRegionData returns, combining, and
// the small queries.
#include "canvas.h"

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rects = std::vector<RECT>;

// Builds an RGNDATA blob from the rectangles exactly as given: no sorting, no checks, so empty,
// inverted and duplicate rectangles reach ExtCreateRegion untouched. h{} leaves rcBound zeroed,
// and nRgnSize is nCount times sizeof(RECT).
std::vector<char> MakeData(const Rects& rects)
{
    std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER h{};
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = RDH_RECTANGLES;
    h.nCount = DWORD(rects.size());
    h.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    std::memcpy(buf.data(), &h, sizeof h);
    // An empty list gives a header-only buffer; the guard avoids a memcpy from the data() of an
    // empty vector, which may be null.
    if (!rects.empty())
        std::memcpy(buf.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
    return buf;
}

// The caller owns the returned region and must DeleteObject it. It is nullptr when ExtCreateRegion
// refuses the data.
HRGN FromRects(const Rects& rects)
{
    auto buf = MakeData(rects);
    return ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data()));
}

// Uses the two-call pattern: with size 0 and no buffer GetRegionData returns the byte count, and
// the second call must return that same count. The rectangles come back in the region's stored
// (banded) order. If bound is given it receives the header's rcBound.
Rects Read(HRGN rgn, RECT* bound = nullptr)
{
    DWORD need = GetRegionData(rgn, 0, nullptr);
    // Even an empty region reports at least a header.
    EXPECT_GE(need, sizeof(RGNDATAHEADER));
    std::vector<char> buf(need);
    EXPECT_EQ(GetRegionData(rgn, need, reinterpret_cast<RGNDATA*>(buf.data())), need);
    RGNDATAHEADER h;
    std::memcpy(&h, buf.data(), sizeof h);
    EXPECT_EQ(h.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(h.iType, DWORD(RDH_RECTANGLES));
    // The header must announce exactly nCount rectangles of bytes, with no padding.
    EXPECT_EQ(h.nRgnSize, h.nCount * sizeof(RECT));
    if (bound)
        *bound = h.rcBound;
    Rects out(h.nCount);
    if (h.nCount)
        std::memcpy(out.data(), buf.data() + sizeof h, h.nCount * sizeof(RECT));
    return out;
}

// Prints rectangles as "(l,t,r,b)" run together, so a failed EXPECT_EQ shows both lists. An empty
// list prints as an empty string.
std::string Str(const Rects& rects)
{
    std::ostringstream s;
    for (const RECT& r : rects)
        s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    return s.str();
}

struct BandCase {
    const char* name;
    Rects in;
    Rects banded;
};

TEST(GdiRegion, RectangleListReadsBackAsBandedList)
{
    // Rules these cases pin down: rows are cut at every top and bottom edge, and spans in a band
    // are sorted by left. Touching or overlapping spans merge, and vertically adjacent bands with
    // identical spans merge. Empty or inverted rectangles are dropped. For "overlap", the edges
    // y=0,5,10,15 give bands [0,10], then [0,10]∪[5,15]=[0,15], then [5,15].
    const BandCase cases[] = {
        {"one rectangle", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        {"overlap splits into bands", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"side by side merge", {{0, 0, 5, 10}, {5, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"stacked same edges merge", {{0, 0, 10, 5}, {0, 5, 10, 10}}, {{0, 0, 10, 10}}},
        {"stacked other edges stay", {{0, 0, 10, 5}, {2, 5, 8, 10}}, {{0, 0, 10, 5}, {2, 5, 8, 10}}},
        {"unsorted band sorted by x", {{6, 0, 9, 4}, {0, 0, 3, 4}}, {{0, 0, 3, 4}, {6, 0, 9, 4}}},
        {"contained rectangle vanishes", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
        {"L shape", {{0, 2, 2, 10}, {0, 0, 10, 2}}, {{0, 0, 10, 2}, {0, 2, 2, 10}}},
        {"staggered columns",
         {{6, 2, 10, 8}, {0, 0, 4, 6}},
         {{0, 0, 4, 2}, {0, 2, 4, 6}, {6, 2, 10, 6}, {6, 6, 10, 8}}},
        {"empty and duplicate ignored", {{3, 3, 3, 9}, {0, 0, 4, 4}, {0, 0, 4, 4}, {7, 7, 5, 9}}, {{0, 0, 4, 4}}},
        {"bands merge after overlap", {{0, 0, 4, 3}, {0, 3, 4, 6}, {0, 1, 4, 5}}, {{0, 0, 4, 6}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HRGN rgn = FromRects(c.in);
        ASSERT_NE(rgn, nullptr);
        RECT bound;
        Rects out = Read(rgn, &bound);
        EXPECT_EQ(Str(out), Str(c.banded));
        // The banded list is a fixed point: building from it gives it back.
        HRGN again = FromRects(out);
        EXPECT_EQ(Str(Read(again)), Str(c.banded));
        // The region rebuilt from the banded list must equal the original by content, not only by
        // its printed list.
        EXPECT_TRUE(EqualRgn(rgn, again));
        RECT box{};
        // The box must agree with the header's rcBound. The type is NULLREGION for no rectangles,
        // SIMPLEREGION for exactly one and COMPLEXREGION otherwise, so the two-rectangle "L shape"
        // counts as complex.
        int type = GetRgnBox(rgn, &box);
        EXPECT_EQ(box, bound);
        EXPECT_EQ(type, c.banded.empty() ? NULLREGION : c.banded.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
        DeleteObject(rgn);
        DeleteObject(again);
    }
}

TEST(GdiRegion, CombineOperations)
{
    struct Case {
        int mode;
        Rects a, b, result;
        int type;
    };
    // A and B overlap in the square [5,10)x[5,10); Far shares nothing with A.
    const Rects A{{0, 0, 10, 10}}, B{{5, 5, 15, 15}}, Far{{20, 20, 30, 30}};
    // Worked examples: for XOR, the band 5..10 keeps [0,5) and [10,15) because the shared [5,10)
    // cancels. DIFF keeps A's top band and the left part of its middle band. COPY ignores b.
    const Case cases[] = {
        {RGN_AND, A, B, {{5, 5, 10, 10}}, SIMPLEREGION},
        {RGN_OR, A, B, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
        {RGN_XOR, A, B, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
        {RGN_DIFF, A, B, {{0, 0, 10, 5}, {0, 5, 5, 10}}, COMPLEXREGION},
        {RGN_COPY, A, B, A, SIMPLEREGION},
        {RGN_AND, A, Far, {}, NULLREGION},
        {RGN_DIFF, A, A, {}, NULLREGION},
        {RGN_XOR, A, A, {}, NULLREGION},
        {RGN_OR, {{0, 0, 5, 5}}, {{5, 0, 10, 5}}, {{0, 0, 10, 5}}, SIMPLEREGION},
        // A hole, then filling it back in.
        {RGN_DIFF, A, {{3, 3, 6, 6}}, {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}, COMPLEXREGION},
        {RGN_OR, {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}, {{3, 3, 6, 6}}, A, SIMPLEREGION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << Str(c.a) << " with " << Str(c.b));
        // dst starts as an empty region; CombineRgn replaces its content with the result.
        HRGN a = FromRects(c.a), b = FromRects(c.b), dst = CreateRectRgn(0, 0, 0, 0);
        // CombineRgn returns the result's type, classified like GetRgnBox.
        EXPECT_EQ(CombineRgn(dst, a, b, c.mode), c.type);
        EXPECT_EQ(Str(Read(dst)), Str(c.result));
        // The destination may be a source.
        EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.type);
        EXPECT_EQ(Str(Read(a)), Str(c.result));
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(dst);
    }
}

TEST(GdiRegion, EmptyResultHasZeroBox)
{
    HRGN a = CreateRectRgn(3, 4, 8, 9);
    // A minus itself leaves an empty region.
    EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
    // The box is pre-filled, so a GetRgnBox that did not write it would fail the zero check.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    DeleteObject(a);
}

TEST(GdiRegion, RectangleCornersInAnyOrderAndQueries)
{
    // The corners are normalised: (10,20,0,5) becomes left 0, top 5, right 10, bottom 20.
    HRGN r = CreateRectRgn(10, 20, 0, 5);  // corners swapped
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 5, 10, 20}));
    EXPECT_TRUE(PtInRegion(r, 0, 5));
    EXPECT_FALSE(PtInRegion(r, 10, 5));  // right and bottom are outside
    EXPECT_FALSE(PtInRegion(r, 0, 20));
    // touching meets the region only along x=10, which is outside, so it does not intersect.
    // overlapping covers pixel (9,19).
    RECT touching{10, 5, 12, 8}, overlapping{9, 19, 12, 30};
    EXPECT_FALSE(RectInRegion(r, &touching));
    EXPECT_TRUE(RectInRegion(r, &overlapping));
    // Box (0,5,10,20) moved by (-5,5) becomes (-5,10,5,25).
    EXPECT_EQ(OffsetRgn(r, -5, 5), SIMPLEREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{-5, 10, 5, 25}));
    // A zero-width rectangle still succeeds, but the region becomes empty.
    EXPECT_TRUE(SetRectRgn(r, 4, 4, 4, 9));
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    RECT in{0, 0, 4, 4};
    HRGN same = CreateRectRgnIndirect(&in);
    EXPECT_TRUE(SetRectRgn(r, 0, 0, 4, 4));
    EXPECT_TRUE(EqualRgn(r, same));
    // Moving past the end of the coordinate range flattens, never wraps around.
    EXPECT_EQ(OffsetRgn(r, 0x7FFFFFFF, 0), NULLREGION);
    DeleteObject(r);
    DeleteObject(same);
}

TEST(GdiRegion, RegionDataBufferAndHeaderChecks)
{
    HRGN rgn = FromRects({{0, 0, 2, 2}, {4, 0, 6, 2}});
    // The two rectangles share the band 0..2 but are 2 apart, so they stay two entries.
    DWORD need = GetRegionData(rgn, 0, nullptr);
    EXPECT_EQ(need, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    std::vector<char> small(need - 1);
    // A buffer one byte short gets 0, not a partial copy.
    EXPECT_EQ(GetRegionData(rgn, DWORD(small.size()), reinterpret_cast<RGNDATA*>(small.data())), 0u);
    DeleteObject(rgn);

    // These overlap and are unbanded; the header says 2 rectangles, 2 * sizeof(RECT) bytes.
    auto buf = MakeData({{0, 0, 5, 5}, {1, 1, 9, 9}});
    auto* data = reinterpret_cast<const RGNDATA*>(buf.data());
    // The byte count must cover every rectangle the header announces.
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(buf.size() - 1), data), nullptr);
    // 8 bytes cannot even hold the header.
    EXPECT_EQ(ExtCreateRegion(nullptr, 8, data), nullptr);
    auto bad = buf;
    // A dwSize other than sizeof(RGNDATAHEADER) is refused.
    reinterpret_cast<RGNDATAHEADER*>(bad.data())->dwSize = 31;
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(bad.size()), reinterpret_cast<const RGNDATA*>(bad.data())), nullptr);
    reinterpret_cast<RGNDATAHEADER*>(bad.data())->dwSize = sizeof(RGNDATAHEADER);
    // 0x40000000 rectangles of 16 bytes is 2^34 bytes, which wraps to 0 in a 32-bit DWORD; this
    // count must still be refused against the real buffer size.
    reinterpret_cast<RGNDATAHEADER*>(bad.data())->nCount = 0x40000000;
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(bad.size()), reinterpret_cast<const RGNDATA*>(bad.data())), nullptr);

    // A pure translation by (10,-1). The bound of (0,0,5,5) and (1,1,9,9) is (0,0,9,9), which
    // becomes (10,-1,19,8).
    XFORM shift{1, 0, 0, 1, 10, -1};
    HRGN moved = ExtCreateRegion(&shift, DWORD(buf.size()), data);
    ASSERT_NE(moved, nullptr);
    RECT box;
    GetRgnBox(moved, &box);
    EXPECT_EQ(box, (RECT{10, -1, 19, 8}));
    XFORM scale{2, 0, 0, 2, 0, 0};
    // A scaling transform is expected to give nullptr.
    EXPECT_EQ(ExtCreateRegion(&scale, DWORD(buf.size()), data), nullptr);
    DeleteObject(moved);
}

TEST(GdiRegion, FillRgnPaintsExactlyTheRectangles)
{
    gditest::Canvas c(20, 20);
    HRGN rgn = FromRects({{2, 2, 6, 4}, {10, 8, 12, 18}});
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(FillRgn(c.dc(), rgn, red));
    // 4x2 pixels from the first rectangle plus 2x10 from the second: 28, no overlap.
    EXPECT_EQ(c.Count(RGB(255, 0, 0)), 4 * 2 + 2 * 10);
    EXPECT_EQ(c.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 3), RGB(255, 0, 0));
    // x=6 is the first rectangle's exclusive right edge, so that pixel stays the canvas's white.
    EXPECT_EQ(c.At(6, 3), RGB(255, 255, 255));
    EXPECT_EQ(c.At(11, 17), RGB(255, 0, 0));
    DeleteObject(red);
    DeleteObject(rgn);
}

}  // namespace
