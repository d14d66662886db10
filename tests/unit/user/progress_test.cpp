// The progress bar: its range and position messages, and that it shows a new
// position on the screen at once, while its thread never goes back to its
// message loop.
#include "controls_support.h"

#include "afxcmn.h"

#include "user/detail/screen.h"
#include "user/detail/user_state.h"

#include <cairo.h>

using namespace dlgtest;
using namespace ctltest;

namespace {

COLORREF ScreenAt(POINT p)
{
    cairo_surface_t* s;
    {
        auto lock = pl::user::LockUser();
        s = pl::user::ScreenSurfaceLocked();
    }
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t px = reinterpret_cast<const uint32_t*>(data + size_t(p.y) * size_t(stride))[p.x];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

class ProgressTest : public ControlsTest {};

TEST_F(ProgressTest, RangeAndPositionMessages)
{
    HWND p = Make(PROGRESS_CLASS, L"", 0, {10, 10, 210, 30}, 1065);
    struct Step {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT answer;
        int pos;
    } steps[] = {
        {PBM_SETRANGE32, 0, 100, MAKELONG(0, 100), 0},
        {PBM_SETPOS, 40, 0, 0, 40},
        {PBM_SETPOS, 500, 0, 40, 100},  // kept inside the range
        {PBM_SETPOS, static_cast<WPARAM>(-5), 0, 100, 0},
        {PBM_DELTAPOS, 30, 0, 0, 30},
        {PBM_SETSTEP, 50, 0, 10, 30},
        {PBM_STEPIT, 0, 0, 30, 80},
        {PBM_STEPIT, 0, 0, 80, 30},  // past the end it starts again
        {PBM_SETRANGE32, 0, 20, MAKELONG(0, 100), 20},  // a smaller range takes the position in
        {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELONG(0, 20), 20},
        {PBM_SETPOS, 0, 0, 20, 10},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageW(p, s.msg, s.w, s.l), s.answer) << s.msg << " " << s.w;
        EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), s.pos) << s.msg << " " << s.w;
    }
    PBRANGE r{};
    EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 10);
    EXPECT_EQ(r.iHigh, 50);
}

TEST_F(ProgressTest, AdvancesOnTheScreenWithoutTheMessageLoop)
{
    HWND p = Make(PROGRESS_CLASS, L"", 0, {10, 10, 210, 30}, 1065);
    Drain();
    SendMessageW(p, PBM_SETRANGE32, 0, 200);
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    auto at = [&](int x) {
        POINT q{x, 10};
        ClientToScreen(p, &q);
        return ScreenAt(q);
    };
    // No messages are dispatched from here on: the bar must draw itself.
    for (int i = 1; i <= 4; ++i) {
        SendMessageW(p, PBM_SETPOS, i * 50, 0);
        EXPECT_EQ(at(i * 50 - 2), bar) << i;
        if (i < 4) {
            EXPECT_NE(at(i * 50 + 2), bar) << i;
        }
    }
    Canvas c(200, 20);
    SendMessageW(p, PBM_SETPOS, 100, 0);
    PaintInto(p, c);
    EXPECT_EQ(c.Count({0, 0, 100, 20}, bar), 2000);
    EXPECT_EQ(c.Count({100, 0, 200, 20}, bar), 0);
}

TEST_F(ProgressTest, ClassLibraryObject)
{
    CProgressCtrl* none = nullptr;
    (void)none;
    HWND h = Make(PROGRESS_CLASS, L"", 0, {10, 10, 210, 30}, 1065);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.SubclassWindow(h));
    bar.SetRange32(0, 100);
    bar.SetPos(25);
    EXPECT_EQ(bar.GetPos(), 25);
    bar.SetStep(5);
    EXPECT_EQ(bar.StepIt(), 25);
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    bar.UnsubclassWindow();
}

}  // namespace
