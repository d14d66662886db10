// The Home, Torrents, Logs and Options screens on the real program, started
// headless in a device root and configuration folder of its own and driven
// through the automation channel as a user would: taps, keys, the soft-key
// menu, rotation; the screen shown last comes back at the next start.
//
// Which screen is shown is read the way a user sees it: the soft-key menu
// tells the Logs screen (its own items first) and the torrent list (its
// filter and sort submenus) from the rest; the Home screen has its status
// strip's separator line where the Options screen has rows.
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

// One run of the program in a sandbox folder of the test's own.
class Program {
public:
    Program(const fs::path& top, std::vector<std::string> args) : m_top(top)
    {
        m_socket = (top / "run" / "qvx.sock").string();
        fs::create_directories(top / "run");
        fs::create_directories(top / "root");
        fs::create_directories(top / "config");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v(*e);
            if (v.rfind("QVX_DEVICE_ROOT=", 0) && v.rfind("QVX_CONFIG_DIR=", 0) && v.rfind("QVX_RUNTIME_DIR=", 0))
                env.push_back(v);
        }
        env.push_back("QVX_DEVICE_ROOT=" + (top / "root").string());
        env.push_back("QVX_CONFIG_DIR=" + (top / "config").string());
        env.push_back("QVX_RUNTIME_DIR=" + (top / "run").string());
        std::vector<char*> envp;
        for (auto& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        args.insert(args.begin(), {QVX_PROGRAM, "--headless", "--automation=" + m_socket});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QVX_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    ~Program()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool Connect()
    {
        auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, m_socket.c_str(), sizeof addr.sun_path - 1);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                m_fd = fd;
                return Do("wait-idle 20000").empty();
            }
            close(fd);
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The answer's lines before "ok"; "error: ..." when it failed.
    std::string Do(const std::string& command)
    {
        std::string line = command + "\n";
        if (send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return "error: send";
        std::string out;
        for (;;) {
            size_t nl;
            while ((nl = m_pending.find('\n')) != std::string::npos) {
                std::string l = m_pending.substr(0, nl);
                m_pending.erase(0, nl + 1);
                if (l == "ok")
                    return out;
                if (l.rfind("error: ", 0) == 0)
                    return l;
                out += l + "\n";
            }
            char buf[4096];
            ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return "error: closed";
            m_pending.append(buf, size_t(n));
        }
    }
    // A command, then waiting until the program is idle again.
    std::string Act(const std::string& command)
    {
        std::string r = Do(command);
        std::string w = Do("wait-idle 10000");
        return r + w;
    }

    int Wait(std::chrono::milliseconds limit)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // The view's rectangle on the screen (the frame's first pane, id 0xE900).
    RECT ViewRect()
    {
        std::string tree = Do("tree");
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

    // The soft-key menu's items as "text" lines, the menu closed again.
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

private:
    fs::path m_top;
    std::string m_socket;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_exited = false;
    std::string m_pending;
};

// Settings written as the program reads them (the test uses the same folder).
class Settings {
public:
    explicit Settings(const fs::path& top) : m_old(getenv("QVX_CONFIG_DIR") ? getenv("QVX_CONFIG_DIR") : "")
    {
        fs::create_directories(top / "config");
        setenv("QVX_CONFIG_DIR", (top / "config").c_str(), 1);
    }
    ~Settings() { setenv("QVX_CONFIG_DIR", m_old.c_str(), 1); }
    void SetDword(LPCWSTR section, LPCWSTR name, DWORD value)
    {
        HKEY key = Open(section);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    void SetString(LPCWSTR section, LPCWSTR name, LPCWSTR value)
    {
        HKEY key = Open(section);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       DWORD((wcslen(value) + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    DWORD GetDword(LPCWSTR section, LPCWSTR name, DWORD missing = 0xFFFFFFFF)
    {
        HKEY key = Open(section);
        DWORD value = missing, size = sizeof value, type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            value = missing;
        RegCloseKey(key);
        return value;
    }

private:
    static HKEY Open(LPCWSTR section)
    {
        std::wstring path = std::wstring(L"Software\\Tessavar\\Quorvelix\\3.0\\") + section;
        HKEY key = nullptr;
        DWORD disposition = 0;
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
        return key;
    }
    std::string m_old;
};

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
    Program app(top, {});
    ASSERT_TRUE(app.Connect());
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

    // Down to row 1, Enter: the chosen screen, Torrents.
    EXPECT_EQ(app.Act("key down") + app.Act("key enter"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Torrents);

    // The soft-key menu's Views.
    EXPECT_EQ(app.Choose("Logs", "Views"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Logs);
    EXPECT_EQ(app.Choose("Options", "Views"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    // Options: the focus is on its own icon; Left goes to the Logs icon, Enter opens Logs.
    EXPECT_EQ(app.Act("key left") + app.Act("key enter"), "");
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

    EXPECT_EQ(app.Choose("Exit"), "");
    EXPECT_EQ(app.Wait(60s), 0);
}

TEST(ScreensEndToEnd, TheScreenShownLastComesBackAtTheNextStart)
{
    fs::path top = NewTop("screens-restore");
    {
        Program app(top, {});
        ASSERT_TRUE(app.Connect());
        EXPECT_EQ(app.Choose("Logs", "Views"), "");
        EXPECT_EQ(app.Choose("Exit"), "");
        EXPECT_EQ(app.Wait(60s), 0);
    }
    {
        Settings settings(top);
        EXPECT_EQ(settings.GetDword(L"Views", L"dwCurrSelect"), 2u);
    }
    Program app(top, {});
    ASSERT_TRUE(app.Connect());
    EXPECT_EQ(Shown(app, 192), Screen::Logs);
    EXPECT_EQ(app.Choose("Options", "Views"), "");
    EXPECT_EQ(app.Choose("Exit"), "");
    EXPECT_EQ(app.Wait(60s), 0);
    Settings settings(top);
    EXPECT_EQ(settings.GetDword(L"Views", L"dwCurrSelect"), 3u);
}

TEST(ScreensEndToEnd, LogsScreenShowsTheDownloadManagersLines)
{
    // A damaged downloads list: the manager keeps it aside and says so at the
    // error level, which the Logs screen shows in red.
    fs::path top = NewTop("screens-logs");
    {
        Settings settings(top);
        settings.SetString(L"General", L"strDataFolder", L"\\qvdata\\");
        settings.SetDword(L"Views", L"dwCurrSelect", 2);
    }
    fs::create_directories(top / "root" / "qvdata");
    std::ofstream(top / "root" / "qvdata" / "qvxDLDs.wsv") << "this is no downloads list";
    Program app(top, {});
    ASSERT_TRUE(app.Connect());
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
    EXPECT_EQ(app.Choose("Exit"), "");
    EXPECT_EQ(app.Wait(60s), 0);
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
            {
                Settings settings(top);
                settings.SetDword(L"Views", L"dwCurrSelect", screen == Screen::Home ? 0 : screen == Screen::Logs ? 2 : 3);
            }
            Program app(top, mode.args);
            ASSERT_TRUE(app.Connect());
            RECT view = app.ViewRect();
            ASSERT_GT(view.right, view.left);
            EXPECT_EQ(Shown(app, mode.dpi), screen) << mode.tag << " " << Name(screen);
            Shot(app, std::string(mode.tag) + "-" + Name(screen));
            // The background: one colour along the top row's left edge, darker
            // than the bottom (the accent above the half blend with the face).
            unsigned top_ = app.Pixel(view.left, view.top);
            unsigned bottom = app.Pixel(view.left, view.bottom - 1);
            EXPECT_NE(top_, bottom) << mode.tag << " " << Name(screen);
            EXPECT_EQ(app.Choose("Exit"), "");
            EXPECT_EQ(app.Wait(60s), 0);
        }
    }
}

TEST(ScreensEndToEnd, RotationLaysTheScreenOutAgain)
{
    fs::path top = NewTop("screens-rotate");
    {
        Settings settings(top);
        settings.SetDword(L"Views", L"dwCurrSelect", 3);
    }
    Program app(top, {});
    ASSERT_TRUE(app.Connect());
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    EXPECT_EQ(app.Act("rotate"), "");
    RECT view = app.ViewRect();
    EXPECT_GT(view.right - view.left, view.bottom - view.top);
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    Shot(app, "rotated-Options");
    EXPECT_EQ(app.Act("rotate"), "");
    EXPECT_EQ(Shown(app, 192), Screen::Options);
    EXPECT_EQ(app.Choose("Exit"), "");
    EXPECT_EQ(app.Wait(60s), 0);
}
