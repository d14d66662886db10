/*
 * Drives UpdateRegion through adds, subtracts and clips, checking after each step the area summed
 * over its rectangles and its bounding box. Area only equals the true covered area when the pieces
 * are disjoint, so overlap being counted once proves disjointness. Example: clipping the two
 * squares to 12x12 gives 100 + 7*7 - 5*5 = 124. Removing the top six rows then leaves 40 + 42 - 20
 * = 62.
 */
#include "user/detail/update_region.h"

#include <gtest/gtest.h>

using pl::user::UpdateRegion;

namespace {

long Area(const UpdateRegion& r)
{
    long a = 0;
    for (const RECT& x : r.Rects())
        a += static_cast<long>(x.right - x.left) * (x.bottom - x.top);
    return a;
}

}  // namespace

TEST(UpdateRegion, KeepsDisjointPiecesWithTheRightArea)
{
    struct Step {
        char op;  // + add, - subtract, c clip
        RECT r;
        long area;
        RECT bounds;
    };
    const Step steps[] = {
        {'+', {0, 0, 10, 10}, 100, {0, 0, 10, 10}},
        {'+', {5, 5, 15, 15}, 175, {0, 0, 15, 15}},    // overlap counted once
        {'+', {2, 2, 4, 4}, 175, {0, 0, 15, 15}},      // inside: nothing new
        {'-', {4, 4, 6, 6}, 171, {0, 0, 15, 15}},      // a hole
        {'+', {4, 4, 6, 6}, 175, {0, 0, 15, 15}},      // filled again
        {'c', {0, 0, 12, 12}, 124, {0, 0, 12, 12}},
        {'-', {-1, -1, 20, 6}, 62, {0, 6, 12, 12}},
        {'+', {0, 0, 0, 5}, 62, {0, 6, 12, 12}},       // empty rectangles change nothing
        {'-', {0, 0, 100, 100}, 0, {0, 0, 0, 0}},
    };
    UpdateRegion r;
    for (const Step& s : steps) {
        if (s.op == '+')
            r.Add(s.r);
        else if (s.op == '-')
            r.Subtract(s.r);
        else
            r.Clip(s.r);
        EXPECT_EQ(Area(r), s.area) << s.op << s.r.left << "," << s.r.top;
        RECT b = r.Bounds();
        EXPECT_EQ((std::vector<LONG>{b.left, b.top, b.right, b.bottom}),
                  (std::vector<LONG>{s.bounds.left, s.bounds.top, s.bounds.right, s.bounds.bottom}));
        EXPECT_EQ(r.Empty(), s.area == 0);
    }
}

TEST(UpdateRegion, ManyPiecesBecomeTheirBoundingBox)
{
    UpdateRegion r;
    // 100 one-pixel squares three pixels apart. The count may shrink to at most 33 pieces, but the
    // bounds must still run from 0 to 297+1 = 298.
    for (int i = 0; i < 100; ++i)
        r.Add({i * 3, 0, i * 3 + 1, 1});
    EXPECT_LE(r.Rects().size(), 33u);
    RECT b = r.Bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 298);
}
