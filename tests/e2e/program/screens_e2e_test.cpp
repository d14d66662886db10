// The Home, Torrents, Logs and Options screens on the real program, started
// headless in a device root and configuration folder of its own and driven
// through the automation channel as a user would: taps, keys, the soft-key
// menu, rotation; the screen shown last comes back at the next start.
//
// Which screen is shown is read the way a user sees it: the soft-key menu
// tells the Logs screen (its own items first) and the torrent list (its
// filter and sort submenus) from the rest; the Home screen has its status
// strip's separator line where the Options screen has rows.
#include "program_driver.h"
#include "sandbox.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The shared driver of the program, with the few steps these tests repeat.
class Program : public qvx::test::Program {
public:
    explicit Program(const fs::path& home) : qvx::test::Program(home, true) {}

    // A command, then waiting until the program is idle again.
    std::string Act(const std::string& command)
    {
        std::string r = Do(command);
        return r + Do("wait-idle");
    }
    // The view's rectangle on the screen (the frame's first pane, id 0xE900).
    RECT ViewRect()
    {
        std::string tree = Tree();
        std::smatch m;
        RECT r{0, 0, 0, 0};
        if (std::regex_search(tree, m, std::regex("id=59648 [^\\n]*rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
            r = RECT{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        return r;
    }
    unsigned Pixel(int x, int y)
    {
        std::string p = Do("pixel " + std::to_string(x) + " " + std::to_string(y));
        return p.rfind("error", 0) == 0 ? 0xFFFFFFFFu : unsigned(std::stoul(p, nullptr, 16));
    }
    // The soft-key menu's items, the menu closed again.
    std::string SoftKeyMenu()
    {
        if (!Act("softkey right").empty())
            return "error: softkey";
        std::string menu = Do("menu");
        Act("cancel-menu");
        return menu;
    }
    // Picks an item of the soft-key menu, a submenu's item when `sub` is given.
    std::string Choose(const std::string& item, const std::string& sub = "")
    {
        std::string r = Act("softkey right");
        if (!sub.empty())
            r += Act("pick \"" + sub + "\"");
        r += Act("pick \"" + item + "\"");
        return r;
    }
};

// Settings stored before the program starts.
void StoreSettings(const fs::path& top, const std::string& values)
{
    qvx::test::StoreSettings(top / "config", values);
}

std::string ScreenSetting(int screen)
{
    return "[Software\\Tessavar\\Quorvelix\\3.0\\Views]\n\"dwCurrSelect\"=dword:0000000" + std::to_string(screen) +
           "\n\n";
}

enum class Screen { Home, Torrents, Logs, Options, Unknown };

const char* Name(Screen s)
{
    switch (s) {
    case Screen::Home: return "Home";
    case Screen::Torrents: return "Torrents";
    case Screen::Logs: return "Logs";
    case Screen::Options: return "Options";
    default: return "unknown";
    }
}

// Colour distance per channel.
bool Near(unsigned a, unsigned b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Which screen the program shows.
Screen Shown(Program& app, int dpi)
{
    std::string menu = app.SoftKeyMenu();
    if (menu.find("text=\"Show Timestamp\"") != std::string::npos)
        return Screen::Logs;
    if (menu.find("text=\"Filter\"") != std::string::npos || menu.find("text=\"Sort By\"") != std::string::npos)
        return Screen::Torrents;
    if (menu.find("0 id=0 text=\"Views\"") == std::string::npos)
        return Screen::Unknown;
    // Home: the status strip's separator. In portrait a line 4 px above the
    // strip at the bottom, starting in the accent of the background's top; in
    // landscape a line down the strip's left edge, starting in the half blend
    // of the background's bottom. Options has rows there.
    RECT view = app.ViewRect();
    auto scale = [dpi](int n) { return (n * dpi + 48) / 96; };
    if (view.right - view.left > view.bottom - view.top) {
        unsigned line = app.Pixel(view.right - 2 * scale(24), view.top + scale(1));
        unsigned bottom = app.Pixel(view.left, view.bottom - 1);
        return Near(line, bottom, 12) ? Screen::Home : Screen::Options;
    }
    unsigned line = app.Pixel(view.left + scale(6), view.bottom - 2 * scale(24) - scale(4));
    unsigned top = app.Pixel(view.left, view.top);
    return Near(line, top, 12) ? Screen::Home : Screen::Options;
}

fs::path NewTop(const std::string& name)
{
    return qvx::test::Sandbox::Current().MakeDir(name);
}

// Screenshots go here when QVX_SCREENS_SHOTS names a folder (for looking at them).
void Shot(Program& app, const std::string& name)
{
    const char* dir = getenv("QVX_SCREENS_SHOTS");
    if (dir && *dir)
        app.Do("screenshot " + (fs::path(dir) / (name + ".png")).string());
}

}  // namespace

TEST(ScreensEndToEnd, ReachedByTapsKeysAndMenus)
{
    fs::path top = NewTop("screens-nav");
    Program app(top);
    ASSERT_TRUE(app.Start());
    RECT view = app.ViewRect();
    ASSERT_GT(view.bottom, view.top);
    const int row = 88;  // a Home row at 192 DPI

    // A fresh start shows Home.
    EXPECT_EQ(Shown(app, 192), Screen::Home);
    // A held pen on Home shows no menu, and the tap is not passed on: row 1
    // would switch to the Torrents screen.
    EXPECT_EQ(app.Act("hold 40 " + std::to_string(view.top + row + row / 2)), "");
    EXPECT_EQ(app.Do("menu").rfind("error", 0), 0u);
    EXPECT_EQ(Shown(app, 192), Screen::Home);

    // Down to row 1, Enter: the chosen screen, Torrents. One statement per key:
    // the operands of one expression may be evaluated in either order.
    EXPECT_EQ(app.Act("key down"), "");
    EXPECT_EQ(app.Act("key enter"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Torrents);

    // The soft-key menu's Views.
    EXPECT_EQ(app.Choose("Logs", "Views"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Logs);
    EXPECT_EQ(app.Choose("Options", "Views"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    // Options: the focus is on its own icon; Left goes to the Logs icon, Enter opens Logs.
    EXPECT_EQ(app.Act("key left"), "");
    EXPECT_EQ(app.Act("key enter"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Logs);
    // Logs: a tap on the Home icon at the tab bar's left.
    EXPECT_EQ(app.Act("tap " + std::to_string(view.left + 20) + " " + std::to_string(view.bottom - 20)), "");
    EXPECT_EQ(Shown(app, 192), Screen::Home);
    // Home row 1: a tap on its Options icon (the third, right of the middle).
    int iconsLeft = view.left + (view.right - view.left) / 2 + 12;
    EXPECT_EQ(app.Act("tap " + std::to_string(iconsLeft + 2 * (32 + 8) + 16) + " " +
                      std::to_string(view.top + row + row / 2)),
              "");
    EXPECT_EQ(Shown(app, 192), Screen::Options);

    EXPECT_EQ(app.Exit(), 0);
}

TEST(ScreensEndToEnd, TheScreenShownLastComesBackAtTheNextStart)
{
    fs::path top = NewTop("screens-restore");
    {
        Program app(top);
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(app.Choose("Logs", "Views"), "");
        EXPECT_EQ(app.Exit(), 0);
        EXPECT_EQ(app.Setting("Views", "dwCurrSelect"), "dword:00000002");
    }
    Program app(top);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(Shown(app, 192), Screen::Logs);
    EXPECT_EQ(app.Choose("Options", "Views"), "");
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Views", "dwCurrSelect"), "dword:00000003");
}

TEST(ScreensEndToEnd, LogsScreenShowsTheDownloadManagersLines)
{
    // A damaged downloads list: the manager keeps it aside and says so at the
    // error level, which the Logs screen shows in red.
    fs::path top = NewTop("screens-logs");
    StoreSettings(top, ScreenSetting(2) + "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n"
                                          "\"strDataFolder\"=\"\\\\qvdata\\\\\"\n\n");
    fs::create_directories(top / "root" / "qvdata");
    std::ofstream(top / "root" / "qvdata" / "qvxDLDs.wsv") << "this is no downloads list";
    Program app(top);
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(Shown(app, 192), Screen::Logs);
    RECT view = app.ViewRect();
    fs::path png = top / "logs.png";
    ASSERT_EQ(app.Do("screenshot " + png.string()), "");
    Shot(app, "logs-error-line");
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    int red = 0, white = 0;
    for (int y = view.top; y < view.bottom - 48; ++y)
        for (int x = view.left; x < view.right; ++x) {
            unsigned p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            red += r > 200 && g < 60 && b < 60;
            white += r > 240 && g > 240 && b > 240;
        }
    cairo_surface_destroy(s);
    EXPECT_GT(red, 20) << "no error line";
    EXPECT_GT(white, 20) << "no information line";
    EXPECT_EQ(app.Exit(), 0);
}

// Each screen at both device classes, portrait and landscape: the background
// runs from the accent at the top of the view; Options and Logs have their tab
// bar's separator; the pictures are kept on request.
TEST(ScreensEndToEnd, EachScreenAtBothResolutionsAndOrientations)
{
    struct Mode {
        std::vector<std::string> args;
        int dpi;
        const char* tag;
    } modes[] = {
        {{}, 192, "480x640"},
        {{"--landscape"}, 192, "640x480"},
        {{"--screen=240x320@96"}, 96, "240x320"},
        {{"--screen=240x320@96", "--landscape"}, 96, "320x240"},
    };
    const Screen screens[] = {Screen::Home, Screen::Logs, Screen::Options};
    int n = 0;
    for (const Mode& mode : modes) {
        for (Screen screen : screens) {
            fs::path top = NewTop("screens-shot-" + std::to_string(n++));
            StoreSettings(top, ScreenSetting(screen == Screen::Home ? 0 : screen == Screen::Logs ? 2 : 3));
            Program app(top);
            ASSERT_TRUE(app.Start(mode.args));
            RECT view = app.ViewRect();
            ASSERT_GT(view.right, view.left);
            EXPECT_EQ(Shown(app, mode.dpi), screen) << mode.tag << " " << Name(screen);
            Shot(app, std::string(mode.tag) + "-" + Name(screen));
            // The background: one colour along the top row's left edge, darker
            // than the bottom (the accent above the half blend with the face).
            unsigned top_ = app.Pixel(view.left, view.top);
            unsigned bottom = app.Pixel(view.left, view.bottom - 1);
            EXPECT_NE(top_, bottom) << mode.tag << " " << Name(screen);
            EXPECT_EQ(app.Exit(), 0);
        }
    }
}

TEST(ScreensEndToEnd, RotationLaysTheScreenOutAgain)
{
    fs::path top = NewTop("screens-rotate");
    StoreSettings(top, ScreenSetting(3));
    Program app(top);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    EXPECT_EQ(app.Act("rotate"), "");
    RECT view = app.ViewRect();
    EXPECT_GT(view.right - view.left, view.bottom - view.top);
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    Shot(app, "rotated-Options");
    EXPECT_EQ(app.Act("rotate"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    EXPECT_EQ(app.Exit(), 0);
}
