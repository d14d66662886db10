// Fills, lines, frames, gradients and block transfers, checked pixel by pixel.
#include "canvas.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using gditest::Canvas;
using gditest::Select;

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// Each case draws from the centre (30,30) to a point in a different direction, including one-pixel
// and shallow slopes. The line should cover max(|dx|,|dy|) pixels, one per step along the major
// axis, with the end point excluded. For example, (17,5) gives 17 black pixels, from x = 30 to 46.
TEST(GdiLines, LastPointIsNotDrawn)
{
    struct Case {
        int dx, dy;
    };
    // The first eight cases cover axis-aligned and 45-degree lines both ways; the rest cover
    // shallow, steep and very short lines, where rounding choices show.
    const Case cases[] = {{20, 0}, {-20, 0}, {0, 20},  {0, -20}, {15, 15}, {-15, 15}, {15, -15},
                          {-15, -15}, {17, 5}, {-17, 5}, {5, 17},  {-5, -17}, {1, 0},  {0, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "to (" << c.dx << ", " << c.dy << ")");
        Canvas cv(60, 60);
        const int x0 = 30, y0 = 30, x1 = x0 + c.dx, y1 = y0 + c.dy;
        MoveToEx(cv.dc(), x0, y0, nullptr);
        ASSERT_TRUE(LineTo(cv.dc(), x1, y1));
        EXPECT_EQ(cv.At(x0, y0), kBlack);
        EXPECT_EQ(cv.At(x1, y1), kWhite);
        // The start pixel counts toward the total and the end pixel does not, so the count equals
        // the number of steps.
        EXPECT_EQ(cv.Count(kBlack), std::max(std::abs(c.dx), std::abs(c.dy)));
        // Every pixel lies within half a pixel of the ideal line on the minor axis.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (cv.At(x, y) == kBlack) {
                    // The cross product divided by the major extent gives the pixel's offset from
                    // the ideal line along the minor axis. For (3,2) and pixel (31,31) this is
                    // |1*2 - 1*3| / 3 = 1/3. The 1e-9 slack lets an exact half-pixel tie pass
                    // despite floating-point error.
                    double dist = std::abs(double(x - x0) * c.dy - double(y - y0) * c.dx) /
                                  std::max(std::abs(c.dx), std::abs(c.dy));
                    EXPECT_LE(dist, 0.5 + 1e-9) << x << "," << y;
                }
        // The current position still moves to the end point even though that pixel is left
        // unpainted.
        POINT pos;
        GetCurrentPositionEx(cv.dc(), &pos);
        EXPECT_EQ(pos.x, x1);
        EXPECT_EQ(pos.y, y1);
    }
}

// The three segments are 10 pixels each, giving 30 in all. Each inner vertex is painted as the
// first pixel of the next segment, while the final vertex (2,12) stays white.
TEST(GdiLines, PolylineDrawsInnerVerticesButNotTheLast)
{
    Canvas cv(30, 30);
    POINT pts[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    ASSERT_TRUE(Polyline(cv.dc(), pts, 4));
    EXPECT_EQ(cv.At(12, 2), kBlack);
    EXPECT_EQ(cv.At(12, 12), kBlack);
    EXPECT_EQ(cv.At(2, 12), kWhite);
    EXPECT_EQ(cv.Count(kBlack), 30);
    // A single point makes no segment, so the call is refused.
    EXPECT_FALSE(Polyline(cv.dc(), pts, 1));
}

// The test expects a dash pattern of 18 pixels on and 6 off, which repeats every 24 pixels. Lines
// to x = 48 cover exactly two periods.
TEST(GdiLines, DashedPenLeavesGapsInTransparentMode)
{
    Canvas cv(60, 4);
    HPEN dash = CreatePen(PS_DASH, 1, kRed);
    {
        Select s(cv.dc(), dash);
        // In transparent mode the gaps keep the canvas white; in opaque mode, on the next row, the
        // gaps take the background colour.
        SetBkMode(cv.dc(), TRANSPARENT);
        MoveToEx(cv.dc(), 0, 1, nullptr);
        LineTo(cv.dc(), 48, 1);
        SetBkMode(cv.dc(), OPAQUE);
        SetBkColor(cv.dc(), RGB(0, 0, 255));
        MoveToEx(cv.dc(), 0, 2, nullptr);
        LineTo(cv.dc(), 48, 2);
    }
    for (int x = 0; x < 48; ++x) {
        bool on = (x % 24) < 18;
        EXPECT_EQ(cv.At(x, 1), on ? kRed : kWhite) << x;
        EXPECT_EQ(cv.At(x, 2), on ? kRed : RGB(0, 0, 255)) << x;
    }
    DeleteObject(dash);
}

// The right and bottom edges are exclusive, so the pen outline runs from 10 to 19 and 10 to 14.
// The default pen is black.
TEST(GdiShapes, RectangleOutlinesWithPenAndFillsWithBrush)
{
    Canvas cv(30, 30);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    {
        Select b(cv.dc(), blue);
        ASSERT_TRUE(Rectangle(cv.dc(), 10, 10, 20, 15));
    }
    EXPECT_EQ(cv.At(10, 10), kBlack);
    EXPECT_EQ(cv.At(19, 14), kBlack);
    EXPECT_EQ(cv.At(19, 10), kBlack);
    EXPECT_EQ(cv.At(10, 14), kBlack);
    EXPECT_EQ(cv.At(11, 11), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(18, 13), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(20, 15), kWhite);
    // The bounding box matches the passed rectangle exactly, so nothing is drawn at (20,15) or
    // beyond.
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{10, 10, 20, 15}));

    // Without a pen the figure is one pixel narrower and shorter.
    cv.Fill(kWhite);
    {
        Select b(cv.dc(), blue);
        Select p(cv.dc(), GetStockObject(NULL_PEN));
        Rectangle(cv.dc(), 10, 10, 20, 15);
    }
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{10, 10, 19, 14}));
    // The null-pen fill covers x 10..18 and y 10..13, which is 9 by 4 blue pixels.
    EXPECT_EQ(cv.Count(RGB(0, 0, 255)), 9 * 4);
    DeleteObject(blue);
}

TEST(GdiShapes, PolygonFillRuleDecidesTheStarCentre)
{
    // A five-pointed star drawn in one stroke overlaps itself in the middle.
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        // Stepping 144 degrees from the top each time visits every second point of a regular
        // pentagon. The top point lands at (50,10).
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = POINT{LONG(std::lround(50 + 40 * std::cos(a))), LONG(std::lround(50 + 40 * std::sin(a)))};
    }
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas cv(100, 100);
        Select b(cv.dc(), GetStockObject(BLACK_BRUSH));
        Select p(cv.dc(), GetStockObject(NULL_PEN));
        SetPolyFillMode(cv.dc(), mode);
        ASSERT_TRUE(Polygon(cv.dc(), star, 5));
        // The centre is enclosed twice, so the alternate rule leaves it empty and the winding rule
        // fills it.
        EXPECT_EQ(cv.At(50, 50), mode == WINDING ? kBlack : kWhite);
        EXPECT_EQ(cv.At(50, 15), kBlack);  // inside the top point either way
        EXPECT_EQ(cv.At(2, 2), kWhite);
    }
}

// The pattern fill gives each pixel a distinct colour, so an inversion at any pixel shows in the
// snapshot.
TEST(GdiShapes, FocusRectangleTwiceRestoresThePixels)
{
    Canvas cv(40, 30);
    cv.FillPattern();
    auto before = cv.Snapshot();
    RECT r{5, 4, 31, 21};
    ASSERT_TRUE(DrawFocusRect(cv.dc(), &r));
    auto once = cv.Snapshot();
    EXPECT_NE(once, before);
    // Every other pixel of the border is inverted; the inside is untouched.
    for (int x = r.left; x < r.right; ++x) {
        // On the top row, a pixel is inverted when x + y is even, and inverting XORs all three
        // channels with 0xFF.
        bool dot = (x + r.top) % 2 == 0;
        COLORREF orig = before[size_t(r.top) * 40 + size_t(x)];
        EXPECT_EQ(cv.At(x, r.top), dot ? (orig ^ 0x00FFFFFF) : orig) << x;
    }
    EXPECT_EQ(cv.At(10, 10), before[10 * 40 + 10]);
    // Each pixel the first call inverted is inverted again, so the second call brings the original
    // back.
    DrawFocusRect(cv.dc(), &r);
    EXPECT_EQ(cv.Snapshot(), before);
}

TEST(GdiShapes, InvertAndPatBltInvertTwiceRestore)
{
    Canvas cv(20, 20);
    cv.FillPattern();
    auto before = cv.Snapshot();
    RECT r{3, 3, 15, 12};
    InvertRect(cv.dc(), &r);
    // (15,3) lies just past the exclusive right edge, so it keeps its original value.
    EXPECT_EQ(cv.At(3, 3), before[3 * 20 + 3] ^ 0x00FFFFFF);
    EXPECT_EQ(cv.At(15, 3), before[3 * 20 + 15]);
    // Starting at (15,12) and going 12 left and 9 up covers x 3..14 and y 3..11, the same pixels
    // InvertRect changed, so they are inverted back.
    PatBlt(cv.dc(), 15, 12, -12, -9, DSTINVERT);  // negative extents run left and up
    EXPECT_EQ(cv.Snapshot(), before);
}

TEST(GdiShapes, FillAndFrameRectWithSystemColourBrushes)
{
    Canvas cv(20, 20, kBlack);
    RECT r{2, 2, 12, 8};
    // A brush handle equal to a system colour index plus one paints with that system colour.
    ASSERT_TRUE(FillRect(cv.dc(), &r, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1))));
    EXPECT_EQ(cv.At(2, 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(cv.At(11, 7), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(cv.At(12, 8), kBlack);
    cv.Fill(kBlack);
    ASSERT_TRUE(FrameRect(cv.dc(), &r, GetSysColorBrush(COLOR_HIGHLIGHT)));
    COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    // The frame of a 10 by 6 rectangle is two rows of 10 plus two columns of the 4 rows between
    // them, which is 28 pixels.
    EXPECT_EQ(cv.Count(hi), 2 * 10 + 2 * 4);
    EXPECT_EQ(cv.At(11, 7), hi);
    EXPECT_EQ(cv.At(3, 3), kBlack);
}

TEST(GdiShapes, DrawEdgeFlatBottomLine)
{
    Canvas cv(20, 20);
    RECT r{2, 2, 18, 10};
    // A flat bottom edge paints only the last row, y = 9, across x 2..17, in the shadow colour.
    ASSERT_TRUE(DrawEdge(cv.dc(), &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT));
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{2, 9, 18, 10}));
    EXPECT_EQ(cv.At(2, 9), GetSysColor(COLOR_BTNSHADOW));
    RECT adj = r;
    // A sunken edge is two one-pixel borders, so BF_ADJUST shrinks the rectangle by 2 on every
    // side.
    DrawEdge(cv.dc(), &adj, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(adj, (RECT{4, 4, 16, 8}));
    EXPECT_EQ(cv.At(2, 2), GetSysColor(COLOR_BTNSHADOW));     // outer top-left
    EXPECT_EQ(cv.At(17, 9), GetSysColor(COLOR_BTNHIGHLIGHT));  // outer bottom-right
    EXPECT_EQ(cv.At(3, 3), GetSysColor(COLOR_3DDKSHADOW));    // inner top-left
}

struct GradientCase {
    const char* name;
    ULONG mode;
    // When swapped, the first vertex is the bottom-right corner. Colours should follow the
    // vertices' positions, not their order in the array.
    bool swapped;  // the first vertex is the bottom-right corner
};

TEST(GdiGradient, EachVertexColourStaysAtItsOwnCorner)
{
    const GradientCase cases[] = {{"horizontal", GRADIENT_FILL_RECT_H, false},
                                  {"horizontal swapped", GRADIENT_FILL_RECT_H, true},
                                  {"vertical", GRADIENT_FILL_RECT_V, false},
                                  {"vertical swapped", GRADIENT_FILL_RECT_V, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(100, 60);
        const COLORREF tl = RGB(10, 200, 30), br = RGB(250, 20, 140);
        // TRIVERTEX channels are 16-bit, so each 8-bit value is shifted into the high byte.
        TRIVERTEX topLeft{10, 5, COLOR16(10 << 8), COLOR16(200 << 8), COLOR16(30 << 8), 0};
        TRIVERTEX bottomRight{90, 55, COLOR16(250 << 8), COLOR16(20 << 8), COLOR16(140 << 8), 0};
        TRIVERTEX v[2] = {topLeft, bottomRight};
        if (c.swapped)
            std::swap(v[0], v[1]);
        // The rectangle's two corners are v[0] and v[1], whichever order they were stored in.
        GRADIENT_RECT mesh{0, 1};
        ASSERT_TRUE(GradientFill(cv.dc(), v, 2, &mesh, 1, c.mode));
        // The fill covers x 10..89 and y 5..54, with the right and bottom edges exclusive.
        EXPECT_EQ(cv.BoxNot(kWhite), (RECT{10, 5, 90, 55}));
        EXPECT_EQ(cv.At(10, 5), tl);
        EXPECT_EQ(cv.At(89, 54), br);
        if (c.mode == GRADIENT_FILL_RECT_H) {
            EXPECT_EQ(cv.At(10, 54), tl);
            EXPECT_EQ(cv.At(89, 5), br);
            EXPECT_EQ(cv.At(50, 5), cv.At(50, 40));  // constant down a column
        } else {
            // A vertical gradient varies only with y, so the top-right pixel carries the top
            // colour and the bottom-left pixel the bottom colour.
            EXPECT_EQ(cv.At(89, 5), tl);
            EXPECT_EQ(cv.At(10, 54), br);
            EXPECT_EQ(cv.At(20, 30), cv.At(70, 30));  // constant along a row
        }
        // In between, each channel runs linearly from one end to the other.
        const bool h = c.mode == GRADIENT_FILL_RECT_H;
        // n is the number of pixels along the gradient axis: 80 across or 50 down. Pixel 0 and
        // pixel n-1 hold the exact end colours. With h and i = 39, red is (10*40 + 250*39) / 79 =
        // 128, and the tolerance of 1 absorbs rounding.
        const int n = h ? 80 : 50, i = h ? 39 : 24;
        COLORREF mid = h ? cv.At(10 + i, 30) : cv.At(50, 5 + i);
        EXPECT_NEAR(GetRValue(mid), (10 * (n - 1 - i) + 250 * i) / (n - 1), 1);
        EXPECT_NEAR(GetGValue(mid), (200 * (n - 1 - i) + 20 * i) / (n - 1), 1);
        EXPECT_NEAR(GetBValue(mid), (30 * (n - 1 - i) + 140 * i) / (n - 1), 1);
    }
}

TEST(GdiGradient, RejectsBadMeshes)
{
    Canvas cv(10, 10);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {10, 10, 0xFF00, 0, 0, 0}};
    // Index 2 is past the two vertices given.
    GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(GradientFill(cv.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    GRADIENT_RECT ok{0, 1};
    // A rectangle mesh is not accepted in triangle mode.
    EXPECT_FALSE(GradientFill(cv.dc(), v, 2, &ok, 1, GRADIENT_FILL_TRIANGLE));
    // Neither rejected call painted anything.
    EXPECT_EQ(cv.Count(kWhite), 100);
}

TEST(GdiBlit, CopiesBetweenMemoryDCsWithOffsets)
{
    Canvas src(40, 40), dst(40, 40);
    src.FillPattern();
    // The 10 by 8 block at (20,21) lands at (5,6), so only the destination box {5,6,15,14}
    // changes.
    ASSERT_TRUE(BitBlt(dst.dc(), 5, 6, 10, 8, src.dc(), 20, 21, SRCCOPY));
    EXPECT_EQ(dst.BoxNot(kWhite), (RECT{5, 6, 15, 14}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(dst.At(5 + x, 6 + y), src.At(20 + x, 21 + y));
    // Source beyond its bitmap copies only what exists.
    dst.Fill(kWhite);
    // From (30,35) the 40 by 40 source has only 10 columns and 5 rows left, so only a 10 by 5
    // corner is painted.
    BitBlt(dst.dc(), 0, 0, 40, 40, src.dc(), 30, 35, SRCCOPY);
    EXPECT_EQ(dst.BoxNot(kWhite), (RECT{0, 0, 10, 5}));
    // XOR twice is the identity.
    dst.FillPattern();
    auto before = dst.Snapshot();
    // Any pixel where the source is non-zero changes, and XORing the same source again cancels it.
    BitBlt(dst.dc(), 0, 0, 40, 40, src.dc(), 0, 0, SRCINVERT);
    EXPECT_NE(dst.Snapshot(), before);
    BitBlt(dst.dc(), 0, 0, 40, 40, src.dc(), 0, 0, SRCINVERT);
    EXPECT_EQ(dst.Snapshot(), before);
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapScrolls)
{
    Canvas cv(30, 30);
    cv.FillPattern();
    auto before = cv.Snapshot();
    // Destination and source overlap, shifted by (2,3). Each destination pixel must receive the
    // source value from before the copy, so the copy must not read pixels it has already
    // overwritten.
    ASSERT_TRUE(BitBlt(cv.dc(), 2, 3, 20, 20, cv.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(cv.At(2 + x, 3 + y), before[size_t(y) * 30 + size_t(x)]) << x << "," << y;
}

TEST(GdiCoordinates, OriginsMoveDrawingAndClipBox)
{
    Canvas cv(50, 50);
    HBRUSH red = CreateSolidBrush(kRed);
    // The off-screen pattern: a bitmap addressed in its target's coordinates.
    SetWindowOrgEx(cv.dc(), 100, 200, nullptr);
    RECT r{100, 200, 110, 205};
    FillRect(cv.dc(), &r, red);
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{0, 0, 10, 5}));
    RECT box;
    EXPECT_EQ(GetClipBox(cv.dc(), &box), SIMPLEREGION);
    // The clip box is given in logical units, so the device area 0..50 reads as 100..150 and
    // 200..250.
    EXPECT_EQ(box, (RECT{100, 200, 150, 250}));
    // GetPixel also takes logical coordinates.
    EXPECT_EQ(GetPixel(cv.dc(), 100, 200), kRed);

    cv.Fill(kWhite);
    SetWindowOrgEx(cv.dc(), 0, 0, nullptr);
    SetViewportOrgEx(cv.dc(), 10, 20, nullptr);
    // The offset adds to the existing origin: (10,20) plus (1,1) gives (11,21).
    OffsetViewportOrgEx(cv.dc(), 1, 1, nullptr);
    POINT org;
    GetViewportOrgEx(cv.dc(), &org);
    EXPECT_EQ(org.x, 11);
    EXPECT_EQ(org.y, 21);
    RECT at0{0, 0, 2, 2};
    FillRect(cv.dc(), &at0, red);
    // Logical 0..2 lands at device 11..13 and 21..23.
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{11, 21, 13, 23}));
    DeleteObject(red);
}

TEST(GdiCoordinates, SaveAndRestoreState)
{
    Canvas cv(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(cv.dc(), red);
    SetTextColor(cv.dc(), RGB(1, 2, 3));
    // The first save is level 1. Everything changed after it should be undone by restoring to it.
    int level = SaveDC(cv.dc());
    EXPECT_EQ(level, 1);
    SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
    SetTextColor(cv.dc(), RGB(9, 9, 9));
    IntersectClipRect(cv.dc(), 0, 0, 5, 5);
    SetViewportOrgEx(cv.dc(), 3, 3, nullptr);
    EXPECT_EQ(SaveDC(cv.dc()), 2);
    // Restoring to level 1 discards both saved states, level 2 included.
    ASSERT_TRUE(RestoreDC(cv.dc(), 1));
    EXPECT_EQ(GetTextColor(cv.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(cv.dc(), OBJ_BRUSH), red);
    RECT box;
    GetClipBox(cv.dc(), &box);
    // The clip set after the save is gone, so the box is the whole canvas again.
    EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
    // After the restore the stack is empty, so a relative restore of one level fails.
    EXPECT_FALSE(RestoreDC(cv.dc(), -1));  // nothing saved any more
    // The red brush is selected until this line, and a selected object cannot be deleted, so the
    // old brush goes back first.
    SelectObject(cv.dc(), oldBrush);
    EXPECT_TRUE(DeleteObject(red));
}

// Every drawing call must stay inside the clip region.
TEST(GdiClip, EveryDrawingCallHonoursTheClip)
{
    HBRUSH red = CreateSolidBrush(kRed);
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    Canvas src(60, 60, RGB(0, 0, 255));
    // Each call aims at the whole 60 by 60 canvas, or beyond it, so any pixel painted outside the
    // clip shows. Text starts above and left of the canvas. DT_NOCLIP leaves only the DC's clip to
    // limit DrawText.
    const std::pair<const char*, std::function<void(HDC)>> calls[] = {
        {"FillRect", [&](HDC dc) { RECT r{0, 0, 60, 60}; FillRect(dc, &r, red); }},
        {"PatBlt", [&](HDC dc) { Select s(dc, red); PatBlt(dc, 0, 0, 60, 60, PATCOPY); }},
        {"BitBlt", [&](HDC dc) { BitBlt(dc, 0, 0, 60, 60, src.dc(), 0, 0, SRCCOPY); }},
        {"InvertRect", [&](HDC dc) { RECT r{0, 0, 60, 60}; InvertRect(dc, &r); }},
        {"FocusRect", [&](HDC dc) { RECT r{0, 0, 60, 60}; for (int i = 0; i < 30; i += 2) { DrawFocusRect(dc, &r); r.left += 2; r.top += 2; } }},
        {"Lines", [&](HDC dc) { Select s(dc, pen); for (int i = 0; i < 60; i += 3) { MoveToEx(dc, 0, i, nullptr); LineTo(dc, 60, 59 - i); } }},
        {"Rectangle", [&](HDC dc) { Select s(dc, red); Rectangle(dc, -5, -5, 65, 65); }},
        {"Polygon", [&](HDC dc) { Select s(dc, red); POINT p[] = {{-10, -10}, {70, 0}, {30, 80}}; Polygon(dc, p, 3); }},
        {"FillRgn", [&](HDC dc) { HRGN r = CreateRectRgn(0, 0, 60, 60); FillRgn(dc, r, red); DeleteObject(r); }},
        {"Gradient", [&](HDC dc) { TRIVERTEX v[] = {{0, 0, 0xFF00, 0, 0, 0}, {60, 60, 0, 0, 0xFF00, 0}}; GRADIENT_RECT m{0, 1}; GradientFill(dc, v, 2, &m, 1, GRADIENT_FILL_RECT_V); }},
        {"SetPixel", [&](HDC dc) { for (int y = 0; y < 60; ++y) for (int x = 0; x < 60; ++x) SetPixel(dc, x, y, kRed); }},
        {"Text", [&](HDC dc) { for (int y = -10; y < 60; y += 8) ExtTextOutW(dc, -3, y, ETO_OPAQUE, nullptr, L"MMMMMMMMMMMM", 12, nullptr); }},
        {"DrawText", [&](HDC dc) { RECT r{0, 0, 60, 60}; SetBkMode(dc, OPAQUE); SetBkColor(dc, kRed); DrawTextW(dc, L"WWW WWW WWW WWW WWW WWW", -1, &r, DT_WORDBREAK | DT_NOCLIP); }},
        {"DrawEdge", [&](HDC dc) { RECT r{0, 0, 60, 60}; DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE); }},
    };
    for (const auto& [name, draw] : calls) {
        SCOPED_TRACE(name);
        Canvas cv(60, 60);
        cv.FillPattern();
        auto before = cv.Snapshot();
        // Two separate areas: a band at the top and a box lower down, minus a hole.
        HRGN clip = CreateRectRgn(10, 5, 50, 15);
        HRGN box = CreateRectRgn(20, 30, 45, 55);
        CombineRgn(clip, clip, box, RGN_OR);
        SelectClipRgn(cv.dc(), clip);
        ExcludeClipRect(cv.dc(), 30, 40, 35, 45);
        draw(cv.dc());
        bool changedInside = false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // A pixel counts as inside when it is in the combined region and not in the
                // excluded hole.
                bool inside = PtInRegion(clip, x, y) && !(x >= 30 && x < 35 && y >= 40 && y < 45);
                bool changed = cv.At(x, y) != before[size_t(y) * 60 + size_t(x)];
                if (!inside) {
                    ASSERT_FALSE(changed) << "pixel " << x << "," << y;
                }
                changedInside |= changed;
            }
        // Each call must also change some pixel inside, so a call that draws nothing cannot pass.
        EXPECT_TRUE(changedInside);
        DeleteObject(clip);
        DeleteObject(box);
    }
    DeleteObject(red);
    DeleteObject(pen);
}

TEST(GdiClip, ClipCallsReportTypesAndBoxes)
{
    Canvas cv(100, 80);
    RECT box;
    // A fresh canvas clips to its whole bitmap.
    EXPECT_EQ(GetClipBox(cv.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 100, 80}));
    EXPECT_EQ(IntersectClipRect(cv.dc(), 10, 10, 50, 50), SIMPLEREGION);
    // Cutting a hole from a rectangle leaves a region that is no longer one rectangle, so it is
    // reported as complex. Its bounding box stays the outer rectangle.
    EXPECT_EQ(ExcludeClipRect(cv.dc(), 20, 20, 30, 30), COMPLEXREGION);
    EXPECT_EQ(GetClipBox(cv.dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{10, 10, 50, 50}));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 while a clip is set and 0 once it is removed.
    EXPECT_EQ(GetClipRgn(cv.dc(), got), 1);
    EXPECT_FALSE(PtInRegion(got, 25, 25));
    EXPECT_TRUE(PtInRegion(got, 15, 25));
    // A pixel inside the excluded hole cannot be read and gives CLR_INVALID.
    EXPECT_EQ(GetPixel(cv.dc(), 25, 25), CLR_INVALID);
    EXPECT_EQ(GetPixel(cv.dc(), 15, 25), kWhite);
    // 60..70 does not meet 10..50, so the clip becomes empty.
    EXPECT_EQ(IntersectClipRect(cv.dc(), 60, 60, 70, 70), NULLREGION);
    // Removing the clip brings back the full-canvas box.
    EXPECT_EQ(SelectClipRgn(cv.dc(), nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(cv.dc(), got), 0);
    // Clip regions are device units: the viewport origin does not move them.
    SetViewportOrgEx(cv.dc(), 5, 5, nullptr);
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    SelectClipRgn(cv.dc(), r);
    GetClipBox(cv.dc(), &box);
    // The region covers device 0..10, and with the viewport origin at (5,5) that reads as logical
    // -5..5.
    EXPECT_EQ(box, (RECT{-5, -5, 5, 5}));
    DeleteObject(r);
    DeleteObject(got);
}

}  // namespace
