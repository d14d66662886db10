// The scaling rule and the screen's shape.
#include "framework/qvScreenMetrics.h"

#include "gdi/detail/screen.h"

#include <gtest/gtest.h>

namespace {

// Swaps in the given size and resolution for its own lifetime, then puts back the metrics it
// found, so each test leaves the device as it was.
struct Screen {
    Screen(int w, int h, int dpiX, int dpiY) : old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({w, h, dpiX, dpiY});
        // The resolution is read once and kept, so the cache must be cleared or the new DPI would
        // never be seen.
        ResetScreenResolutionForTests();
    }
    ~Screen()
    {
        pl::gdi::SetScreenMetrics(old);
        // Clearing again after restoring lets the next test read the restored values, not this
        // test's ones.
        ResetScreenResolutionForTests();
    }
    pl::gdi::ScreenMetrics old;
};

}  // namespace

TEST(ScreenMetrics, ScalingRule)
{
    struct Case {
        int n, dpi, scaled;
    };
    // Each case expects n × dpi / 96 rounded to nearest with halves up: 7 × 131 / 96 = 9.55 gives
    // 10, 1 × 144 / 96 = 1.5 gives 2, 22 × 120 / 96 = 27.5 gives 28.
    for (Case c : {Case{7, 192, 14}, Case{7, 131, 10}, Case{2, 96, 2}, Case{2, 131, 3}, Case{2, 192, 4},
                   Case{1, 131, 1}, Case{1, 144, 2}, Case{0, 192, 0}, Case{22, 120, 28}}) {
        EXPECT_EQ(ScaleFrom96(c.n, c.dpi), c.scaled) << c.n << " at " << c.dpi;
    }
    // The two axes differ so ScaleX must use 131 (7 becomes 10) and ScaleY must use 192 (7 becomes
    // 14).
    Screen screen(480, 640, 131, 192);
    EXPECT_EQ(GetScreenDpiX(), 131);
    EXPECT_EQ(GetScreenDpiY(), 192);
    EXPECT_EQ(ScaleX(7), 10);
    EXPECT_EQ(ScaleY(7), 14);
}

// Read once and kept: a change of the device's resolution during the run does
// not move anything.
TEST(ScreenMetrics, ResolutionIsKeptForTheRun)
{
    Screen screen(480, 640, 192, 192);
    EXPECT_EQ(GetScreenDpiX(), 192);
    EXPECT_EQ(GetScreenDpiY(), 192);
    // The device value changes without a cache reset, so the kept 192 must still be returned.
    pl::gdi::SetScreenMetrics({480, 640, 96, 96});
    EXPECT_EQ(GetScreenDpiX(), 192);
    EXPECT_EQ(GetScreenDpiY(), 192);
}

TEST(ScreenMetrics, DisplayMode)
{
    struct Case {
        int w, h, mode;
    };
    // The last two cases check the raw values 1 for a tall screen and -1 for a wide one.
    for (Case c : {Case{240, 320, DISPLAY_MODE_PORTRAIT}, Case{320, 240, DISPLAY_MODE_LANDSCAPE},
                   Case{480, 480, DISPLAY_MODE_SQUARE}, Case{480, 640, 1}, Case{640, 480, -1}}) {
        Screen screen(c.w, c.h, 96, 96);
        EXPECT_EQ(GetDisplayMode(), c.mode) << c.w << "x" << c.h;
    }
}
