// The screen container: which screen gets each event, the background, the
// shared scroll rule, the soft-key menus and the commands it carries out.
#include "screens_test_util.h"

#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/CDownloadsWnd_ViewTest.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using screenstest::Device;
using screenstest::Hex;
using screenstest::Near;

namespace {

// The popup's items as text: "text=id", submenus as "text[...]", separators "-",
// a check mark as "*".
std::string MenuText(HMENU hMenu)
{
    std::string out;
    int count = GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += " ";
        MENUITEMINFO mii{};
        mii.cbSize = sizeof mii;
        WCHAR text[128] = {};
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        mii.dwTypeData = text;
        mii.cch = 127;
        GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) {
            out += "-";
            continue;
        }
        std::wstring w(text);
        out += std::string(w.begin(), w.end());
        if (mii.fState & MFS_CHECKED)
            out += "*";
        // Appended piece by piece: GCC 12 takes a literal put in front of a
        // temporary string for an overlapping copy when it inlines it (-Wrestrict).
        if (mii.hSubMenu) {
            out += '[';
            out += MenuText(mii.hSubMenu);
            out += ']';
        } else {
            out += '=';
            out += std::to_string(mii.wID);
        }
    }
    return out;
}

const char kStandardMenu[] =
    "Views[Home=32788 Torrents=32789 Logs=32790 Options=32791] Tools[Help=32777 About Quorvelix...=57664] - Exit=32861";

}  // namespace

TEST(Skin, SetCurrentScreenStoresTheIndexInTheSetting)
{
    Device device(480, 640, 192);
    for (int screen : {2, 3, 0, 1, 7}) {
        g_Skin.SetCurrentScreen(screen);
        EXPECT_EQ(g_Skin.GetCurrentScreen(), screen);
        EXPECT_EQ(g_Options.dwCurrSelect, DWORD(screen));
    }
}

TEST(Skin, BackgroundRunsFromTheAccentDownToTheHalfBlend)
{
    Device device(480, 640, 192, 9);  // no screen: the background alone
    auto canvas = device.Paint();
    COLORREF top = g_Interface.m_clrAccent;
    COLORREF bottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128);
    EXPECT_TRUE(Near(canvas->At(10, 0), top)) << Hex(canvas->At(10, 0)) << " " << Hex(top);
    EXPECT_TRUE(Near(canvas->At(470, 639), bottom)) << Hex(canvas->At(470, 639)) << " " << Hex(bottom);
    // Vertical: every row is one colour.
    for (int y : {0, 200, 639})
        EXPECT_EQ(canvas->At(0, y), canvas->At(479, y));
    EXPECT_NE(canvas->At(0, 0), canvas->At(0, 639));
}

TEST(Skin, TapAndHoldPenUpAndMoveReachOnlyTheirScreens)
{
    Device device(480, 640, 192);
    struct Case {
        int screen;
        BOOL hold, up, move;
    } cases[] = {
        {SCREEN_HOME, 0, 0, 0},
        {SCREEN_OPTIONS, 0, 0, 0},
        {SCREEN_LOGS, 0, 0, 0},  // hold is the Logs context menu: tested with the Logs screen
    };
    for (const Case& c : cases) {
        g_Skin.SetCurrentScreen(c.screen);
        device.Paint();
        if (c.screen != SCREEN_LOGS) {
            EXPECT_EQ(g_Skin.OnTapAndHold(100, 100), c.hold) << c.screen;
        }
        EXPECT_EQ(g_Skin.OnLButtonUp(MK_LBUTTON, 100, 100), c.up) << c.screen;
        EXPECT_EQ(g_Skin.OnMouseMove(MK_LBUTTON, 100, 100), c.move) << c.screen;
    }
    // A screen index out of range routes nowhere.
    g_Skin.SetCurrentScreen(5);
    EXPECT_EQ(g_Skin.OnLButtonDown(0, 100, 100), 0);
    EXPECT_EQ(g_Skin.OnKeyDown(VK_DOWN, 1, 0), 0);
    EXPECT_EQ(g_Skin.OnVScroll(SB_LINEDOWN, 0, nullptr), 0);
}

TEST(Skin, HoldOnHomeDoesNotActAsATap)
{
    Device device(480, 640, 192);
    device.Paint();
    // Row 1 would switch screens on a tap.
    int y = g_Skin.m_wndHome.m_nRowHeight + 10;
    EXPECT_EQ(g_Skin.OnTapAndHold(20, y), 0);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_HOME);
}

TEST(Skin, DetailPaneIsChosenByTheCurrentTab)
{
    Device device(480, 640, 192, SCREEN_TORRENTS);
    g_DownloadsWnd.m_bDetail = 1;
    CDownloadsWnd_Base* expected[8] = {&g_Skin.m_wndGeneral, &g_Skin.m_wndTransfers, &g_Skin.m_wndFiles,
                                       &g_Skin.m_wndPeers,   &g_Skin.m_wndPieces,    &g_Skin.m_wndSpeed,
                                       &g_Skin.m_wndLogsPane, &g_Skin.m_wndTrackers};
    for (int tab = 0; tab < 8; ++tab) {
        g_DownloadsWnd.m_nDetailTab = tab;
        EXPECT_EQ(g_Skin.GetCurrentPane(), expected[tab]) << tab;
    }
    g_DownloadsWnd.m_nDetailTab = 8;
    EXPECT_EQ(g_Skin.GetCurrentPane(), nullptr);
    EXPECT_EQ(g_Skin.OnKeyDown(VK_DOWN, 1, 0), 0);
    EXPECT_EQ(g_Skin.OnLButtonDown(0, 10, 10), 0);
    EXPECT_TRUE(g_Skin.IsDetailShown());
    g_Skin.CloseDetail();
    EXPECT_EQ(g_DownloadsWnd.m_bDetail, 0);
    EXPECT_FALSE(g_Skin.IsDetailShown());
}

// The shared rule on a range 0..9 with a page of 4: the last position is
// maximum - page + 1 = 6, Bottom goes to maximum - page = 5.
TEST(Skin, SharedScrollRule)
{
    Device device(480, 640, 192, SCREEN_OPTIONS);
    struct Case {
        int from;
        UINT code, pos;
        int want;
    } cases[] = {
        {0, SB_LINEUP, 0, 0},      {0, SB_LINEDOWN, 0, 1},     {5, SB_PAGEUP, 0, 1},
        {1, SB_PAGEUP, 0, 0},      {2, SB_PAGEDOWN, 0, 6},     {5, SB_PAGEDOWN, 0, 6},
        {3, SB_THUMBTRACK, 5, 5},  {3, SB_THUMBPOSITION, 50, 6}, {5, SB_TOP, 0, 0},
        {0, SB_BOTTOM, 0, 5},      {4, SB_ENDSCROLL, 0, 4},
    };
    for (const Case& c : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 4, c.from, 0};
        device.View().SetScrollInfo(SB_VERT, &si, TRUE);
        ASSERT_EQ(device.Scroll().nPos, c.from);
        EXPECT_EQ(g_Skin.OnVScroll(c.code, c.pos, nullptr), 1);
        EXPECT_EQ(device.Scroll().nPos, c.want) << "from " << c.from << " code " << c.code;
    }
}

TEST(Skin, SharedScrollRuleLeavesAnUnchangedPositionAlone)
{
    Device device(480, 640, 192, SCREEN_HOME);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 4, 0, 0};
    device.View().SetScrollInfo(SB_VERT, &si, TRUE);
    UpdateWindow(device.View().m_hWnd);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(device.View().m_hWnd, &update, FALSE));
    g_Skin.OnVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_FALSE(GetUpdateRect(device.View().m_hWnd, &update, FALSE));
    g_Skin.OnVScroll(SB_LINEDOWN, 0, nullptr);
    EXPECT_TRUE(GetUpdateRect(device.View().m_hWnd, &update, FALSE));
}

TEST(Skin, SoftKeyMenuIsRebuiltForPopup402Only)
{
    Device device(480, 640, 192);
    struct Case {
        int screen;
        std::string want;
    } cases[] = {
        {SCREEN_HOME, kStandardMenu},
        {SCREEN_OPTIONS, kStandardMenu},
        {SCREEN_LOGS, std::string("Show Timestamp*=32858 Autoscroll*=32859 Clear=32867 Logging*=32868 ") + kStandardMenu},
    };
    for (const Case& c : cases) {
        g_Skin.SetCurrentScreen(c.screen);
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, 1, L"old");
        CMenu* pMenu = CMenu::FromHandle(popup);
        g_Skin.OnInitMenuPopup(pMenu, 401, FALSE);
        EXPECT_EQ(MenuText(popup), "old=1");
        g_Skin.OnInitMenuPopup(pMenu, ID_SOFTKEY_MENU, FALSE);
        EXPECT_EQ(MenuText(popup), c.want) << c.screen;
        // Rebuilt, not appended to, the next time.
        g_Skin.OnInitMenuPopup(pMenu, ID_SOFTKEY_MENU, FALSE);
        EXPECT_EQ(MenuText(popup), c.want) << c.screen;
        DestroyMenu(popup);
    }
    // The check marks follow the settings.
    g_Options.bShowTimeStamp = 0;
    g_Options.bVerbose = 0;
    g_Skin.SetCurrentScreen(SCREEN_LOGS);
    HMENU popup = CreatePopupMenu();
    g_Skin.OnInitMenuPopup(CMenu::FromHandle(popup), ID_SOFTKEY_MENU, FALSE);
    EXPECT_EQ(MenuText(popup).substr(0, 64), "Show Timestamp=32858 Autoscroll*=32859 Clear=32867 Logging=32868");
    DestroyMenu(popup);
}

TEST(Skin, LogCommandsToggleTheirSettings)
{
    Device device(480, 640, 192);
    struct Case {
        UINT id;
        DWORD GeneralOptions::*setting;
    } cases[] = {{32858, &GeneralOptions::bShowTimeStamp}, {32859, &GeneralOptions::bAutoScroll}};
    for (const Case& c : cases) {
        DWORD before = g_Options.*c.setting;
        g_Skin.OnLogsCommand(c.id);
        EXPECT_EQ(g_Options.*c.setting, before ? 0u : 1u) << c.id;
        g_Skin.OnLogsCommand(c.id);
        EXPECT_EQ(g_Options.*c.setting, before) << c.id;
    }
    DWORD verbose = g_Options.bVerbose;
    g_Skin.ToggleVerbose();
    EXPECT_EQ(g_Options.bVerbose, verbose ? 0u : 1u);
    // No single selected download: clearing its events and re-announcing do nothing.
    g_Skin.OnLogsCommand(32860);
    g_Skin.OnForceReannounce();
    g_Skin.OnTrackerLogin();
}

TEST(Skin, ClearLogsEmptiesTheLogsScreen)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Skin.AddLogLine(1, L"one");
    g_Skin.AddLogLine(2, L"two");
    EXPECT_EQ(g_Skin.m_wndLogs.GetLineCount(), 2);
    g_Skin.ClearLogs();
    EXPECT_EQ(g_Skin.m_wndLogs.GetLineCount(), 0);
    EXPECT_EQ(g_Skin.m_wndLogs.m_nTotalRows, 0);
}

// The list and the detail panes share the view's scroll bar. A switch of the
// screen, of the detail view or of its tab places the bar at once, before
// anything is painted: a pane that comes into view at its top, the list back at
// the rows it was left at. Painting and a setting change never move it.
TEST(Skin, SwitchesPlaceTheSharedScrollBarAndPaintingLeavesIt)
{
    std::vector<vqvObjectSPtr<qvDownload>> rows;
    for (int i = 0; i < 40; ++i) {
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName.Format(L"Row %02d", i);
        d->m_nTotalSize = 1000;
        rows.push_back(d);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
        g_Downloads.m_Downloads = rows;
    }
    Device device(240, 320, 96, SCREEN_TORRENTS);
    SetListViewForTests(&device.View());
    g_DownloadsWnd.Rebuild();
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    device.Paint();
    device.SetScrollPos(20);
    ASSERT_EQ(device.Scroll().nPos, 20);

    // Each step, then the position it leaves: before any paint, and after a
    // paint (and on the Torrents screen a setting change) all the same; -1 for
    // another screen, whose position is its own.
    const struct {
        const char* what;
        std::function<void()> step;
        int pos;
    } steps[] = {
        {"details open", [] { g_DownloadsWnd.SetDetail(1); }, 0},
        {"the pane scrolled by the user", [&] { device.SetScrollPos(3); }, 3},
        {"another tab", [] { g_DownloadsWnd.SetDetailTab(3); }, 0},
        {"details closed", [] { g_DownloadsWnd.SetDetail(0); }, 20},
        {"Home", [] { g_Skin.SetCurrentScreen(SCREEN_HOME); }, -1},
        {"Torrents again", [] { g_Skin.SetCurrentScreen(SCREEN_TORRENTS); }, 20},
        {"a tab chosen from the menu", [] { g_DownloadsWnd.ShowDetailTab(32814); }, 0},
        {"Logs", [] { g_Skin.SetCurrentScreen(SCREEN_LOGS); }, -1},
        {"Torrents with the details open", [] { g_Skin.SetCurrentScreen(SCREEN_TORRENTS); }, 0},
        {"the container closes them", [] { g_Skin.CloseDetail(); }, 20},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        const int pos = device.Scroll().nPos;
        if (s.pos >= 0) {
            EXPECT_EQ(pos, s.pos);
        }
        device.Paint();
        EXPECT_EQ(device.Scroll().nPos, pos) << "moved by painting";
        if (s.pos < 0)
            continue;  // another screen lays its own range out at a setting change
        g_Skin.OnSettingChange(0, nullptr);
        device.Paint();
        EXPECT_EQ(device.Scroll().nPos, pos) << "moved by a setting change";
    }
    g_DownloadsWnd.SetDetail(0);
    g_DownloadsWnd.SetDetailTab(0);
    {
        std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
        g_Downloads.m_Downloads.clear();
    }
    g_DownloadsWnd.Rebuild();
    SetListViewForTests(nullptr);
}
