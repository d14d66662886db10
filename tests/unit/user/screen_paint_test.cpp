// Painting on the screen image: paint DCs limited to the update region and
// to what nothing covers, erasing, frames, exposure.
#include "screen_support.h"

using namespace screentest;

namespace {

// kGreen only marks brushes that are created and deleted; the screen checks here compare against
// red, blue and white.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 160, 0);
const COLORREF kWhite = RGB(255, 255, 255);

class ScreenPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        Log();
    }
};

TEST_F(ScreenPaint, PaintDcStartsAtTheClientAreaAndStaysInsideIt)
{
    HWND top = Make({"top", kWhite}, WS_VISIBLE, {0, 0, 200, 200});
    // The one-pixel border puts the client area at (11,21)-(38,58) inclusive, inside the window's
    // (10,20)-(39,59).
    HWND child = Make({"child", kRed}, WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 20, 40, 60}, top, 5);
    Log();
    Drain();
    // The parent is erased and painted before its child.
    EXPECT_EQ(Log(), "top:erase top:paint child:erase child:paint");
    struct Case {
        int x, y;
        COLORREF want;
    } cases[] = {
        {11, 21, kRed},               // first client pixel
        {38, 58, kRed},               // last client pixel
        {10, 20, RGB(0, 0, 0)},       // the border (window frame colour)
        {39, 59, RGB(0, 0, 0)},       // its far corner
        {9, 19, kWhite},              // outside: the parent
        {40, 60, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenAt(c.x, c.y), c.want) << c.x << "," << c.y;
    DestroyWindow(child);
    DestroyWindow(top);
}

TEST_F(ScreenPaint, OnlyTheUpdateRegionIsDrawn)
{
    Painter p{"w", kBlue};
    HWND w = Make(p, WS_VISIBLE, {0, 0, 100, 100});
    Drain();
    ASSERT_EQ(ScreenAt(50, 50), kBlue);
    // Change the colour; invalidate two small rectangles; the paint fills the
    // whole client area, yet only they change.
    HBRUSH g = CreateSolidBrush(kGreen);
    // A DC from GetDC is not limited to any update region, so the fill whitens the whole client
    // area.
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    // A DC is released once; a second release returns 0.
    EXPECT_EQ(ReleaseDC(w, dc), 0);  // not twice
    DeleteObject(g);
    HRGN rgn = CreateRectRgn(10, 10, 20, 20);
    HRGN second = CreateRectRgn(60, 70, 65, 80);
    // rgn becomes the union of (10,10)-(20,20) and (60,70)-(65,80).
    CombineRgn(rgn, rgn, second, RGN_OR);
    InvalidateRgn(w, rgn, FALSE);
    DeleteObject(rgn);
    DeleteObject(second);
    Drain();
    // Right and bottom edges are exclusive, so (19,19) and (62,75) turn blue while (20,20) and
    // (65,75) stay white.
    EXPECT_EQ(ScreenAt(10, 10), kBlue);
    EXPECT_EQ(ScreenAt(19, 19), kBlue);
    EXPECT_EQ(ScreenAt(62, 75), kBlue);
    EXPECT_EQ(ScreenAt(20, 20), kWhite);
    EXPECT_EQ(ScreenAt(40, 40), kWhite);
    EXPECT_EQ(ScreenAt(65, 75), kWhite);
    DestroyWindow(w);
}

TEST_F(ScreenPaint, WindowsAboveAreNotPaintedOverAndHidingOneRepaintsWhatWasBeneath)
{
    HWND below = Make({"below", kBlue}, WS_VISIBLE, {0, 0, 100, 100});
    HWND above = Make({"above", kRed}, WS_VISIBLE, {50, 50, 150, 150});
    Drain();
    Log();
    // Without erase, below paints but stays clipped by above at (50,50)-(150,150).
    InvalidateRect(below, nullptr, FALSE);
    Drain();
    EXPECT_EQ(Log(), "below:paint");
    EXPECT_EQ(ScreenAt(49, 49), kBlue);
    EXPECT_EQ(ScreenAt(60, 60), kRed);  // still the window above
    // Hiding above uncovers part of below, which is erased and painted there.
    ShowWindow(above, SW_HIDE);
    Drain();
    EXPECT_EQ(Log(), "below:erase below:paint");
    EXPECT_EQ(ScreenAt(60, 60), kBlue);
    DestroyWindow(above);
    DestroyWindow(below);
}

TEST_F(ScreenPaint, DestroyingOrMovingAWindowExposesWhatItCovered)
{
    HWND below = Make({"below", kBlue}, WS_VISIBLE, {0, 0, 100, 100});
    HWND above = Make({"above", kRed}, WS_VISIBLE, {20, 20, 60, 60});
    Drain();
    EXPECT_EQ(ScreenAt(30, 30), kRed);
    // Moving above off to (200,200) uncovers (30,30), which shows below again.
    SetWindowPos(above, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Drain();
    EXPECT_EQ(ScreenAt(30, 30), kBlue);
    EXPECT_EQ(ScreenAt(210, 210), kRed);
    // Moved to (10,10), still 40 by 40, it covers (15,15) once more.
    SetWindowPos(above, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Drain();
    EXPECT_EQ(ScreenAt(15, 15), kRed);
    DestroyWindow(above);
    Drain();
    EXPECT_EQ(ScreenAt(15, 15), kBlue);
    DestroyWindow(below);
}

TEST_F(ScreenPaint, ChildrenPaintAfterTheirParentUnlessItClipsThem)
{
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no clipping");
        HWND top = Make({"top", kBlue}, WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), {0, 0, 100, 100});
        HWND child = Make({"child", kRed}, WS_CHILD | WS_VISIBLE, {10, 10, 30, 30}, top);
        Drain();
        Log();
        InvalidateRect(top, nullptr, FALSE);
        Drain();
        // Without clipping the parent's paint covers the child, which then paints again.
        EXPECT_EQ(Log(), clip ? "top:paint" : "top:paint child:paint");
        EXPECT_EQ(ScreenAt(15, 15), kRed);
        EXPECT_EQ(ScreenAt(5, 5), kBlue);
        DestroyWindow(top);
        (void)child;
    }
}

TEST_F(ScreenPaint, SiblingsAboveClipTheOnesBelow)
{
    HWND top = Make({"top", kWhite}, WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 100, 100});
    HWND first = Make({"first", kRed}, WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, top);   // created first: on top
    HWND second = Make({"second", kBlue}, WS_CHILD | WS_VISIBLE, {30, 30, 70, 70}, top);  // below it
    Drain();
    // Only the part of second outside first is drawn: (40,40) lies in both and stays red, while
    // (60,60) lies only in second.
    InvalidateRect(second, nullptr, FALSE);
    Drain();
    EXPECT_EQ(ScreenAt(40, 40), kRed);
    EXPECT_EQ(ScreenAt(60, 60), kBlue);
    (void)first;
    DestroyWindow(top);
}

TEST_F(ScreenPaint, EraseUsesTheClassBrushAndTellsThePaintWhenItDidNot)
{
    // A class brush of COLOR_HIGHLIGHT + 1 erases with that system colour and leaves fErase FALSE.
    // With no brush nothing is erased, the marker colour stays, and fErase is TRUE so the paint
    // knows it must erase.
    struct Case {
        HBRUSH brush;
        BOOL wantFErase;
        COLORREF wantPixel;
    } cases[] = {
        {reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_HIGHLIGHT + 1)), FALSE, GetSysColor(COLOR_HIGHLIGHT)},
        {nullptr, TRUE, RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Painter p{"e", RGB(9, 9, 9)};
        // The paint draws nothing, so the pixel shows only what the erase did.
        p.paintWholeClient = false;
        HWND w = Make(p, 0, {0, 0, 50, 50}, nullptr, 0, 0, c.brush);
        // Fill the area first so that we see whether the erase drew.
        HDC screen = GetDC(nullptr);
        RECT r{0, 0, 50, 50};
        HBRUSH mark = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(screen, &r, mark);
        DeleteObject(mark);
        ReleaseDC(nullptr, screen);
        // Showing the hidden window invalidates its whole client area. BeginPaint is called here
        // directly rather than through Drain, so that the PAINTSTRUCT can be checked.
        ShowWindow(w, SW_SHOWNA);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(ps.fErase, c.wantFErase);
        EXPECT_EQ(ps.rcPaint, (RECT{0, 0, 50, 50}));
        EndPaint(w, &ps);
        EXPECT_EQ(ScreenAt(25, 25), c.wantPixel);
        DestroyWindow(w);
    }
}

TEST_F(ScreenPaint, NothingDrawsOnTheHostBands)
{
    {
        auto lock = pl::user::LockUser();
        // Bands of 20 at the top and 30 at the bottom leave rows 20 to 609 of the 640 to windows.
        pl::user::SetBandsLocked({20, 30});
    }
    HDC screen = GetDC(nullptr);  // the whole screen, bands included: the host draws there
    RECT all{0, 0, 480, 640};
    FillRect(screen, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(nullptr, screen);
    HWND w = Make({"w", kRed}, WS_VISIBLE, {0, 0, 480, 640});
    Drain();
    // Rows 19 and 610 are band rows and keep the white the host put there; rows 20 and 609 take
    // the window's red.
    EXPECT_EQ(ScreenAt(5, 19), kWhite);
    EXPECT_EQ(ScreenAt(5, 20), kRed);
    EXPECT_EQ(ScreenAt(5, 609), kRed);
    EXPECT_EQ(ScreenAt(5, 610), kWhite);
    RECT wa;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0));
    EXPECT_EQ(wa, (RECT{0, 20, 480, 610}));
    DestroyWindow(w);
    auto lock = pl::user::LockUser();
    pl::user::SetBandsLocked({0, 0});
}

TEST_F(ScreenPaint, HiddenWindowsGetADcThatDrawsNothing)
{
    HWND w = Make({"w", kRed}, 0, {0, 0, 50, 50});
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    RECT r{0, 0, 50, 50};
    HBRUSH b = CreateSolidBrush(RGB(7, 7, 7));
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(w, dc);
    EXPECT_NE(ScreenAt(10, 10), RGB(7, 7, 7));
    // A handle no window was given yields no DC.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x123)), nullptr);
    DestroyWindow(w);
}

TEST(Rects, HelpersFollowTheEdgeRules)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    RECT c{10, 0, 20, 10};  // touches a only at its edge
    // Rectangles that share only an edge do not intersect, and the output is zeroed.
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_EQ(out, (RECT{0, 0, 0, 0}));
    RECT empty{3, 3, 3, 9};
    // An empty rectangle adds nothing to a union.
    EXPECT_TRUE(UnionRect(&out, &a, &empty));
    EXPECT_EQ(out, a);
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{0, 0, 20, 20}));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // Right and bottom edges are outside, so (10,5) is not in a.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    RECT r;
    SetRect(&r, 1, 2, 3, 4);
    // Each side moves out by 1 and 2: (1,2,3,4) becomes (0,0,4,6), and the offset then gives
    // (5,-1,9,5).
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r, (RECT{0, 0, 4, 6}));
    OffsetRect(&r, 5, -1);
    EXPECT_EQ(r, (RECT{5, -1, 9, 5}));
    RECT cut{0, 0, 10, 4};
    // cut spans a's whole width, so what is left is the rectangle (0,4,10,10).
    EXPECT_TRUE(SubtractRect(&out, &a, &cut));
    EXPECT_EQ(out, (RECT{0, 4, 10, 10}));
    EXPECT_TRUE(SubtractRect(&out, &a, &b));  // not a rectangle: unchanged
    EXPECT_EQ(out, a);
    EXPECT_TRUE(EqualRect(&a, &a));
    EXPECT_FALSE(EqualRect(&a, &b));
}

}  // namespace
