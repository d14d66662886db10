// The Home screen: layout at both resolutions and orientations, the focused
// row's look, the status strip, hit tests, taps and keys.
#include "screens_test_util.h"

using screenstest::Device;
using screenstest::Hex;
using screenstest::Near;

namespace {

CHomeWnd& Home()
{
    return g_Skin.m_wndHome;
}

}  // namespace

TEST(HomeScreen, FocusedRowGradientEndsByOrientation)
{
    struct Case {
        int w, h, dpi;
        int weight;
    } cases[] = {{480, 640, 192, 30}, {240, 320, 96, 30}, {640, 480, 192, 128}, {320, 240, 96, 128}};
    for (const Case& c : cases) {
        Device device(c.w, c.h, c.dpi);
        auto canvas = device.Paint();
        int rowH = 2 * ScaleY(22);
        EXPECT_EQ(Home().m_nRowHeight, rowH);
        COLORREF top = g_Interface.m_clrAccent;
        COLORREF bottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, c.weight);
        EXPECT_EQ(Home().m_clrFocusBottom, bottom);
        // Row 0 is focused: its gradient runs inside the row less 1 px, and the
        // outline is the button face. Sample in the middle, away from text.
        int x = Home().m_rcPrevAction.left - ScaleX(6);  // right of the texts, left of the arrows
        EXPECT_TRUE(Near(canvas->At(x, 2), top, 6)) << Hex(canvas->At(x, 2)) << " " << c.w;
        EXPECT_TRUE(Near(canvas->At(x, rowH - 3), bottom, 8)) << Hex(canvas->At(x, rowH - 3)) << " " << c.w;
        EXPECT_EQ(canvas->At(x, 1), g_Interface.m_clrFace) << c.w;
        EXPECT_EQ(canvas->At(x, rowH - 2), g_Interface.m_clrFace) << c.w;
    }
}

TEST(HomeScreen, StatusStripSitsBelowInPortraitAndRightInLandscape)
{
    {
        Device device(480, 640, 192);
        device.Paint();
        // 192 DPI: image 149 in a 64-px square at the strip's left, centred in it.
        int stripTop = 640 - 2 * 48;
        EXPECT_EQ(Home().m_rcImage, CRect(8, stripTop + (96 - 64) / 2, 8 + 64, stripTop + (96 - 64) / 2 + 64));
    }
    {
        Device device(240, 320, 96);
        auto canvas = device.Paint();
        int stripTop = 320 - 48;
        EXPECT_EQ(Home().m_rcImage, CRect(4, stripTop + 8, 36, stripTop + 40));
        // The separator 4 px above the strip runs from the accent at its left.
        EXPECT_TRUE(Near(canvas->At(5, stripTop - 4), g_Interface.m_clrAccent, 6)) << Hex(canvas->At(5, stripTop - 4));
        EXPECT_TRUE(Near(canvas->At(119, stripTop - 4), g_Interface.m_clrFaceLight, 6));
    }
    {
        Device device(640, 480, 192);
        device.Paint();
        int stripLeft = 640 - 96;
        EXPECT_EQ(Home().m_rcImage, CRect(stripLeft + 16, 8, stripLeft + 80, 72));
    }
    {
        Device device(320, 240, 96);
        auto canvas = device.Paint();
        int stripLeft = 320 - 48;
        EXPECT_EQ(Home().m_rcImage, CRect(stripLeft + 8, 4, stripLeft + 40, 36));
        // The vertical separator along the strip's left edge: the face-light
        // colour at the middle.
        EXPECT_TRUE(Near(canvas->At(stripLeft, (4 + 240) / 2), g_Interface.m_clrFaceLight, 6))
            << Hex(canvas->At(stripLeft, 122));
    }
}

TEST(HomeScreen, RowsScrollOnAShortScreen)
{
    // 240 x 320 landscape at 96 DPI: 240 px hold five 44-px rows, so all fit;
    // a 150-px-high screen holds three.
    Device device(320, 150, 96);
    device.Paint();
    SCROLLINFO si = device.Scroll();
    EXPECT_EQ(si.nMax, 3);
    EXPECT_EQ(si.nPage, 3u);
    // Rows that do not fit are neither drawn nor tapped.
    EXPECT_EQ(Home().HitTestRow(10, 10), 0);
    EXPECT_EQ(Home().HitTestRow(10, 140), -1);
    device.SetScrollPos(1);
    device.Paint();
    EXPECT_EQ(Home().HitTestRow(10, 10), 1);
    EXPECT_EQ(Home().HitTestRow(10, 44 * 2 + 10), 3);
    // In landscape the rows take taps across the strip.
    EXPECT_EQ(Home().HitTestRow(device.Client().right - 2, 10), 1);
    // Down to row 3 keeps it in view; Down again wraps to row 0 and scrolls up.
    Home().m_nFocus = 2;
    g_Skin.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(Home().m_nFocus, 3);
    EXPECT_EQ(device.Scroll().nPos, 1);
    g_Skin.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(Home().m_nFocus, 0);
    EXPECT_EQ(device.Scroll().nPos, 0);
}

TEST(HomeScreen, Keys)
{
    Device device(480, 640, 192);
    device.Paint();
    struct Step {
        int focusBefore;
        UINT key;
        int focus, action, choice;
    } steps[] = {
        {0, VK_UP, 3, 0, 0},     {3, VK_DOWN, 0, 0, 0},   {0, VK_LEFT, 0, 3, 0},  {0, VK_RIGHT, 0, 0, 0},
        {0, VK_RIGHT, 0, 1, 0},  {1, VK_LEFT, 1, 1, 2},   {1, VK_RIGHT, 1, 1, 0}, {1, VK_RIGHT, 1, 1, 1},
        {2, VK_LEFT, 2, 1, 1},   {3, VK_RIGHT, 3, 1, 1},
    };
    for (const Step& s : steps) {
        Home().m_nFocus = s.focusBefore;
        EXPECT_EQ(g_Skin.OnKeyDown(s.key, 1, 0), 1);
        EXPECT_EQ(Home().m_nFocus, s.focus) << s.focusBefore << " key " << s.key;
        EXPECT_EQ(Home().m_nAction, s.action) << s.focusBefore << " key " << s.key;
        EXPECT_EQ(Home().m_nScreenChoice, s.choice) << s.focusBefore << " key " << s.key;
    }
    EXPECT_EQ(g_Skin.OnKeyDown('Q', 1, 0), 0);
    // Enter on row 1 shows the chosen screen (Logs) with its icon's code.
    Home().m_nFocus = 1;
    EXPECT_EQ(g_Skin.OnKeyDown(VK_RETURN, 1, 0), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_LOGS);
    EXPECT_EQ(g_Options.dwCurrSelect, DWORD(SCREEN_LOGS));
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_LOGS_ICON);
}

TEST(HomeScreen, TapsOnTheCarouselAndTheScreenRow)
{
    Device device(480, 640, 192);
    device.Paint();
    CPoint next = Home().m_rcNextAction.CenterPoint();
    CPoint prev = Home().m_rcPrevAction.CenterPoint();
    EXPECT_EQ(g_Skin.OnLButtonDown(0, next.x, next.y), 1);
    EXPECT_EQ(Home().m_nAction, 1);
    EXPECT_EQ(g_Skin.OnLButtonDown(0, prev.x, prev.y), 1);
    EXPECT_EQ(g_Skin.OnLButtonDown(0, prev.x, prev.y), 1);
    EXPECT_EQ(Home().m_nAction, 3);
    EXPECT_EQ(Home().m_nFocus, 0);
    // A tap on row 1 outside its icons shows the screen already chosen.
    EXPECT_EQ(g_Skin.OnLButtonDown(0, 20, Home().m_nRowHeight + 20), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_TORRENTS);
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_TORRENTS_ICON);
    // On the Options icon: Options.
    g_Skin.SetCurrentScreen(SCREEN_HOME);
    g_Options.m_nPendingFocus = 0;
    device.Paint();
    CPoint options = Home().m_rcScreenIcons[2].CenterPoint();
    g_Skin.OnLButtonDown(0, options.x, options.y);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_OPTIONS);
    EXPECT_EQ(Home().m_nScreenChoice, 2);
    // Back on Home through the tab bar: the Home code sets the choice back to Torrents.
    g_Skin.SetCurrentScreen(SCREEN_HOME);
    g_Options.m_nPendingFocus = FOCUS_HOME_ICON;
    device.Paint();
    EXPECT_EQ(Home().m_nScreenChoice, 0);
    EXPECT_EQ(g_Options.m_nPendingFocus, 0);
    EXPECT_EQ(Home().HitTestRow(20, 3 * Home().m_nRowHeight + 20), 3);
}

TEST(HomeScreen, ScreenIconsOfRowOneAndTheChoiceFrame)
{
    Device device(480, 640, 192);
    Home().m_nScreenChoice = 1;
    auto canvas = device.Paint();
    int s = qvxSkin::GetIconSize(ICON_TORRENTS, 22);
    int firstLeft = 240 + ScaleX(4) + ScaleX(2);
    EXPECT_EQ(Home().m_rcScreenIcons[0].left, firstLeft);
    EXPECT_EQ(Home().m_rcScreenIcons[1].left, firstLeft + s + ScaleX(4));
    EXPECT_EQ(Home().m_rcScreenIcons[2].left, firstLeft + 2 * (s + ScaleX(4)));
    // The Logs icon carries the selected frame.
    int fx = Home().m_rcScreenIcons[1].left - ScaleX(2);
    bool found = false;
    for (int y = Home().m_rcScreenIcons[1].top; y < Home().m_rcScreenIcons[1].bottom && !found; ++y)
        found = canvas->At(fx, y) == g_Interface.m_clrFrameSelected;
    EXPECT_TRUE(found);
}

// Row 1's screen icons share the short title's line and keep out of the lower
// half, where the description runs: on a narrow screen it passes under them.
TEST(HomeScreen, ScreenIconsLeaveTheDescriptionOfRowOneWhole)
{
    struct Case {
        int w, h, dpi;
    } cases[] = {{480, 640, 192}, {240, 320, 96}, {640, 480, 192}, {320, 240, 96}};
    for (const Case& c : cases) {
        Device device(c.w, c.h, c.dpi);
        device.Paint();
        const int rowTop = Home().m_nRowHeight;
        const int half = rowTop + Home().m_nRowHeight / 2;
        for (const CRect& icon : Home().m_rcScreenIcons) {
            EXPECT_GE(icon.top, rowTop) << c.w << "x" << c.h;
            EXPECT_LE(icon.bottom, half) << c.w << "x" << c.h;
        }
    }
}
