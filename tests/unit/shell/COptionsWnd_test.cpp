// The Options screen: the page of rows, the focus walk between rows and tab
// bar, the tab bar's icons, and taps.
#include "screens_test_util.h"

using screenstest::Device;
using screenstest::Hex;
using screenstest::Near;

namespace {

COptionsWnd& Options()
{
    return g_Skin.m_wndOptions;
}

}  // namespace

TEST(OptionsScreen, PageIsTheRowsThatFitAboveTheTabBar)
{
    // 96 DPI: rows 44 px, tab bar 24 px. 6 * 44 + 24 = 288: six rows fit on a
    // 288..331-px client, the page is six and the last position 2 (the last
    // row at the bottom, no empty slot under it).
    Device device(240, 300, 96, SCREEN_OPTIONS);
    SCROLLINFO si = device.Scroll();
    EXPECT_EQ(si.nMax, 7);
    EXPECT_EQ(si.nPage, 6u);
    device.SetScrollPos(10);
    EXPECT_EQ(device.Scroll().nPos, 2);
}

TEST(OptionsScreen, KeysWalkRowsAndTabBar)
{
    Device device(240, 300, 96, SCREEN_OPTIONS);
    device.Paint();
    struct Step {
        int from;
        UINT key;
        int to;
    } steps[] = {
        {0, VK_UP, FOCUS_HOME_ICON},
        {FOCUS_HOME_ICON, VK_UP, 7},
        {7, VK_DOWN, FOCUS_HOME_ICON},
        {FOCUS_HOME_ICON, VK_DOWN, 0},
        {3, VK_DOWN, 4},
        {3, VK_LEFT, 3},
        {3, VK_RIGHT, 3},
        {FOCUS_LOGS_ICON, VK_LEFT, FOCUS_TORRENTS_ICON},
        {FOCUS_TORRENTS_ICON, VK_LEFT, FOCUS_HOME_ICON},
        {FOCUS_HOME_ICON, VK_LEFT, FOCUS_OPTIONS_ICON},
        {FOCUS_OPTIONS_ICON, VK_RIGHT, FOCUS_HOME_ICON},
        {FOCUS_TORRENTS_ICON, VK_RIGHT, FOCUS_LOGS_ICON},
        {FOCUS_LOGS_ICON, VK_RIGHT, FOCUS_OPTIONS_ICON},
    };
    for (const Step& s : steps) {
        Options().m_nFocus = s.from;
        EXPECT_EQ(g_Skin.OnKeyDown(s.key, 1, 0), 1);
        EXPECT_EQ(Options().m_nFocus, s.to) << s.from << " key " << s.key;
    }
    EXPECT_EQ(g_Skin.OnKeyDown('Z', 1, 0), 0);
}

TEST(OptionsScreen, DownFromTheLastRowScrollsBackToTheTop)
{
    Device device(240, 300, 96, SCREEN_OPTIONS);
    Options().m_nFocus = 6;
    g_Skin.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(Options().m_nFocus, 7);
    int page = (300 - 24) / 44;  // EnsureFocusVisible's page
    EXPECT_EQ(device.Scroll().nPos, 7 - page + 1);
    g_Skin.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(Options().m_nFocus, FOCUS_HOME_ICON);
    EXPECT_EQ(device.Scroll().nPos, 0);
}

TEST(OptionsScreen, SwitchFromHomeFramesTheOptionsIconAndEnterStays)
{
    Device device(480, 640, 192, SCREEN_HOME);
    // The soft-key menu's Options: the view switches and hands over -7.
    g_Skin.SetCurrentScreen(SCREEN_OPTIONS);
    g_Options.m_nPendingFocus = FOCUS_OPTIONS_ICON;
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    auto canvas = device.Paint();
    EXPECT_EQ(Options().m_nFocus, FOCUS_OPTIONS_ICON);
    EXPECT_EQ(g_Options.m_nPendingFocus, 0);
    CRect icon = Options().m_rcScreenIcons[3];
    int fx = icon.left - ScaleX(2);
    bool found = false;
    for (int y = icon.top; y < icon.bottom && !found; ++y)
        found = canvas->At(fx, y) == g_Interface.m_clrFrameSelected;
    EXPECT_TRUE(found);
    EXPECT_EQ(g_Skin.OnKeyDown(VK_RETURN, 1, 0), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_OPTIONS);
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_OPTIONS_ICON);
}

TEST(OptionsScreen, TabBarLayoutAtBothResolutions)
{
    for (int dpi : {96, 192}) {
        int w = dpi == 96 ? 240 : 480, h = dpi == 96 ? 320 : 640;
        Device device(w, h, dpi, SCREEN_OPTIONS);
        auto canvas = device.Paint();
        CRect client = device.Client();
        int s = qvxSkin::GetIconSize(ICON_TORRENTS, 22);
        CRect* icons = Options().m_rcScreenIcons;
        EXPECT_EQ(icons[0], CRect(ScaleX(4), client.bottom - ScaleY(24) + ScaleY(2), ScaleX(4) + s, client.bottom));
        EXPECT_EQ(icons[3], CRect(client.right - s, client.bottom - ScaleY(24) + ScaleY(2), client.right,
                                  client.bottom));
        // The separator along the tab bar's top runs from the accent.
        int y = client.bottom - ScaleY(24) - 1;
        EXPECT_TRUE(Near(canvas->At(ScaleX(8) + 1, y), g_Interface.m_clrAccent, 8)) << Hex(canvas->At(ScaleX(8) + 1, y));
        // Focused row 0: the arrow icon; row 1 unfocused.
        EXPECT_TRUE(Near(canvas->At(w / 2, 2), g_Interface.m_clrAccent, 8)) << Hex(canvas->At(w / 2, 2));
    }
}

TEST(OptionsScreen, TapsOpenRowsAndSwitchScreens)
{
    Device device(240, 320, 96, SCREEN_OPTIONS);
    device.Paint();
    // The rows under the pen (a tap on one opens its page: the end-to-end tests).
    EXPECT_EQ(Options().HitTestRow(100, 44 * 2 + 10), 2);
    EXPECT_EQ(Options().HitTestRow(100, 10), 0);
    // On the tab bar between the icons: the row test, where a partly hidden
    // row reaches down (row 6 starts at 264, above the bar's top at 296).
    EXPECT_EQ(Options().HitTestRow(120, 300), 6);
    EXPECT_EQ(Options().HitTestRow(120, 310), -1);
    // Outside the client: not taken.
    EXPECT_EQ(g_Skin.OnLButtonDown(0, 100, 400), 0);
    // The Logs icon.
    CPoint logs = Options().m_rcScreenIcons[2].CenterPoint();
    EXPECT_EQ(g_Skin.OnLButtonDown(0, logs.x, logs.y), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_LOGS);
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_LOGS_ICON);
    EXPECT_EQ(Options().m_nFocus, FOCUS_LOGS_ICON);
}
