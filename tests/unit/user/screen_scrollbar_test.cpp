// The standard vertical scroll bar: clamping, showing with the range, pen
// actions as WM_VSCROLL codes, drawing.
#include "screen_support.h"

#include "user/detail/input.h"
#include "user/painting/style_painter.h"

using namespace screentest;
namespace input = pl::user::input;

namespace {

// The window is 200 by 300 with no border, so its screen coordinates equal its window coordinates.
class ScreenScrollBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        w = Make({"w", RGB(255, 255, 255)}, WS_VISIBLE, {0, 0, 200, 300});
        Drain();
        Log();
    }
    void TearDown() override { DestroyWindow(w); }

    SCROLLINFO Info()
    {
        // EXPECT inside the helper marks the test failed if GetScrollInfo fails, but it still
        // returns the zero-filled info.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(w, SB_VERT, &si));
        return si;
    }
    HWND w = nullptr;
};

// Position is clamped to min..max - page + 1 and page to max - min + 1. For (0,9) the page of 50
// is cut to 10, and the highest position is 9 - 10 + 1 = 0. For (10,20) the position 0 is raised
// to min, 10.
TEST_F(ScreenScrollBar, ValuesAreKeptWithinRangeAndPage)
{
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT wantPage;
        int wantPos;
    } cases[] = {
        {0, 99, 10, 50, 10, 50},
        {0, 99, 10, 95, 10, 90},    // last page: max - page + 1
        {0, 99, 10, -5, 10, 0},
        {0, 99, 0, 200, 0, 99},     // no page: up to max
        {0, 9, 50, 5, 10, 0},       // page beyond the range is cut to it
        {10, 20, 3, 0, 3, 10},
        {0, 99, 10, 90, 10, 90},
    };
    for (const Case& c : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
        // SetScrollInfo returns the position after clamping.
        int pos = SetScrollInfo(w, SB_VERT, &si, TRUE);
        SCROLLINFO got = Info();
        EXPECT_EQ(pos, c.wantPos) << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos;
        EXPECT_EQ(got.nPos, c.wantPos);
        EXPECT_EQ(got.nPage, c.wantPage);
    }
    // Only the position: kept within the range set before.
    SCROLLINFO r{sizeof r, SIF_RANGE | SIF_PAGE, 0, 49, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &r, TRUE);
    SCROLLINFO p{sizeof p, SIF_POS, 0, 0, 0, 48, 0};
    // Range 0..49 with page 10 allows positions up to 49 - 10 + 1 = 40, so 48 becomes 40.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &p, TRUE), 40);
    // SetScrollPos returns the old position and stores 3 unclamped within 0..40.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 3, TRUE), 40);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 3);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 49);
}

TEST_F(ScreenScrollBar, TheBarShowsOnlyWhileTheRangeExceedsAPage)
{
    const int sbw = GetSystemMetrics(SM_CXVSCROLL);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    // Range 0..99 is 100 values, more than the page of 10, so the bar appears and the client area
    // narrows by sbw, which logs WM_SIZE.
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 200 - sbw);
    EXPECT_EQ(Log(), "w:size(" + std::to_string(200 - sbw) + ",300)");
    SetScrollInfo(w, SB_VERT, &si, TRUE);  // unchanged: no size message
    EXPECT_EQ(Log(), "");
    // Range 0..5 is 6 values, which fits in the page of 10, so the bar hides and the full width of
    // 200 returns.
    si.nMax = 5;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(Log(), "w:size(200,300)");
    // SIF_DISABLENOSCROLL keeps the bar even when the range fits in a page.
    si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ScreenScrollBar, PenActionsOnTheBarBecomeScrollCodes)
{
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    Drain();
    Log();
    const int sbw = GetSystemMetrics(SM_CXVSCROLL);
    RECT bar{200 - sbw, 0, 200, 300};
    pl::user::ScrollBarState st;
    st.min = 0;
    st.max = 99;
    st.page = 10;
    // Finds the arrow, thumb and track rectangles from the bar's state, giving the points to tap.
    auto parts = pl::user::style::VScrollBarParts(bar, st);
    auto tap = [](POINT p) {
        input::PenDown(p);
        input::PenUp(p);
    };
    int x = bar.left + sbw / 2;
    tap({x, parts.up.top + 1});
    tap({x, parts.down.bottom - 2});
    tap({x, parts.thumb.bottom + 5});  // below the thumb
    Drain();
    // Each tap gives its code and then SB_ENDSCROLL (8) on pen up: SB_LINEUP (0) for the up arrow,
    // SB_LINEDOWN (1) for the down arrow, and SB_PAGEDOWN (3) below the thumb.
    EXPECT_EQ(Log(), "w:vscroll(0,0) w:vscroll(8,0) w:vscroll(1,0) w:vscroll(8,0) w:vscroll(3,0) w:vscroll(8,0)");
    // Drag the thumb down to the end of the track.
    input::PenDown({x, parts.thumb.top + 1});
    // Dragging past the track's end clamps the track position to 99 - 10 + 1 = 90.
    input::PenMove({x, parts.track.bottom + 50});
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(w, SB_VERT, &si);
    EXPECT_EQ(si.nTrackPos, 90);
    input::PenUp({x, parts.track.bottom + 50});
    Drain();
    // The drag logs SB_THUMBTRACK (5) and then SB_THUMBPOSITION (4), both at 90, and then
    // SB_ENDSCROLL.
    EXPECT_EQ(Log(), "w:vscroll(5,90) w:vscroll(4,90) w:vscroll(8,0)");
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);  // the window moves it itself
}

TEST_F(ScreenScrollBar, TheBarIsDrawnRightOfTheClientArea)
{
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    Drain();
    const int sbw = GetSystemMetrics(SM_CXVSCROLL);
    RECT bar{200 - sbw, 0, 200, 300};
    pl::user::ScrollBarState st;
    st.max = 99;
    st.page = 10;
    auto parts = pl::user::style::VScrollBarParts(bar, st);
    // The last client column is left of the bar and shows the window's white.
    EXPECT_EQ(ScreenAt(200 - sbw - 1, 150), RGB(255, 255, 255));     // client
    // The arrow and the thumb are drawn in COLOR_BTNFACE, and the track in COLOR_SCROLLBAR.
    EXPECT_EQ(ScreenAt(bar.left + 1, parts.up.top + 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ScreenAt(bar.left + 1, parts.thumb.bottom + 3), GetSysColor(COLOR_SCROLLBAR));
    // Moving the position redraws the thumb further down.
    SetScrollPos(w, SB_VERT, 90, TRUE);
    st.pos = 90;
    auto moved = pl::user::style::VScrollBarParts(bar, st);
    EXPECT_GT(moved.thumb.top, parts.thumb.bottom);
    // The thumb's old place is now track, and the thumb shows at its new place.
    EXPECT_EQ(ScreenAt(bar.left + 1, parts.thumb.top + 3), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(ScreenAt(bar.left + 2, moved.thumb.top + 3), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
