// The separator line and the rounded selection frame, drawn into images.
#include "framework/qvDraw.h"

#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "gfx_test_util.h"

#include <gtest/gtest.h>

using gfxtest::Canvas;
using gfxtest::Pixels;

namespace {

struct Screen {
    explicit Screen(int dpi) : old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({480, 640, dpi, dpi});
        ResetScreenResolutionForTests();
    }
    ~Screen()
    {
        pl::gdi::SetScreenMetrics(old);
        ResetScreenResolutionForTests();
    }
    pl::gdi::ScreenMetrics old;
};

const COLORREF kBack = RGB(1, 2, 3);
const COLORREF kLeft = RGB(200, 0, 0);
const COLORREF kMiddle = RGB(0, 200, 0);
const COLORREF kRight = RGB(0, 0, 200);

// The box of the pixels that are not the background.
RECT Painted(const Canvas& c)
{
    RECT r{c.width(), c.height(), 0, 0};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.At(x, y) != kBack) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right ? r : RECT{};
}

}  // namespace

// Left 0, right 240 at 96 DPI: x 4 to 120 and 120 to 240 in the one row above y.
TEST(DrawGradientLine, TwoBandsAboveTheEdge)
{
    Screen screen(96);
    Canvas canvas(260, 40, kBack);
    DrawGradientLine(canvas.dc(), 0, 10, 240, 30, FALSE, kLeft, kMiddle, kRight);
    EXPECT_EQ(gfxtest::Str(Painted(canvas)), "(4,29,240,30)");
    EXPECT_EQ(canvas.At(4, 29), kLeft);
    EXPECT_EQ(canvas.At(120, 29), kMiddle);
    EXPECT_EQ(canvas.At(239, 29), kRight);
    // Each band runs from one colour to the next.
    COLORREF mid1 = canvas.At(62, 29);
    EXPECT_GT(GetRValue(mid1), 60);
    EXPECT_GT(GetGValue(mid1), 60);
    EXPECT_EQ(GetBValue(mid1), 0);
    COLORREF mid2 = canvas.At(180, 29);
    EXPECT_EQ(GetRValue(mid2), 0);
    EXPECT_GT(GetBValue(mid2), 60);

    Canvas top(260, 40, kBack);
    DrawGradientLine(top.dc(), 0, 10, 240, 30, TRUE, kLeft, kMiddle, kRight);
    EXPECT_EQ(gfxtest::Str(Painted(top)), "(4,9,240,10)");
}

// The split is at half the right coordinate, not between left and right; at
// 192 DPI the line is two pixels high and starts 8 pixels in.
TEST(DrawGradientLine, SplitAtHalfTheRightAndScaled)
{
    Screen screen(192);
    Canvas canvas(260, 40, kBack);
    DrawGradientLine(canvas.dc(), 20, 0, 240, 30, FALSE, kLeft, kMiddle, kRight);
    EXPECT_EQ(gfxtest::Str(Painted(canvas)), "(28,28,240,30)");
    EXPECT_EQ(canvas.At(28, 28), kLeft);
    EXPECT_EQ(canvas.At(28, 29), kLeft);
    EXPECT_EQ(canvas.At(120, 29), kMiddle);
    EXPECT_EQ(canvas.At(239, 28), kRight);
}

TEST(DrawRoundedFrame, ShapeAndColours)
{
    Screen screen(96);
    g_Interface.InitColors();
    ASSERT_NE(g_Interface.m_clrFrame, g_Interface.m_clrFrameSelected);
    const RECT item{20, 10, 80, 40};
    for (BOOL selected : {FALSE, TRUE}) {
        Canvas canvas(100, 60, kBack);
        DrawRoundedFrame(canvas.dc(), &item, selected);
        const COLORREF colour = selected ? g_Interface.m_clrFrameSelected : g_Interface.m_clrFrame;
        // The frame of the rounded rectangle widened 2 px to the left, corners 6 x 6.
        HRGN shape = RoundRectRegion(18, 10, 80, 40, 6, 6);
        HRGN frame = CreateRectRgn(0, 0, 0, 0);
        ASSERT_TRUE(RegionFrame(frame, shape, 1, 1));
        Pixels expected = gfxtest::PixelsOf(frame);
        DeleteObject(frame);
        DeleteObject(shape);
        EXPECT_EQ(canvas.Of(colour), expected) << "selected " << selected;
        EXPECT_EQ(gfxtest::Str(Painted(canvas)), "(18,10,80,40)");
        EXPECT_EQ(canvas.At(18, 25), colour);  // left edge, 2 px out
        EXPECT_EQ(canvas.At(18, 10), kBack);   // cut corner
        EXPECT_EQ(canvas.At(50, 25), kBack);   // inside
    }
    const RECT r{0, 0, 10, 10};
    DrawRoundedFrame(nullptr, &r, TRUE);  // no device context: nothing, no failure
    DrawRoundedFrame(reinterpret_cast<HDC>(intptr_t(0x4242)), &r, TRUE);
}
