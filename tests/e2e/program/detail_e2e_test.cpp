// The detail view of the Torrents screen on the real program, driven as a user
// would: a download from a seeding engine session through opentracker on
// 127.0.0.1 is opened from the list (soft-key menu, arrow key), every pane is
// visited by taps on the tab bar's arrows and by keys, and closed again (soft
// key, header tap). What each pane shows is read off screenshots: a text is on
// screen when the pixels its glyphs fully cover, rendered here in the
// program's own fonts at the same screen class, are all in its colour at one
// place. The Files pane's Don't Download is checked on disk. The list's row
// also tells what stopped a download: a save disk that fills up (a small tmpfs
// in a mount namespace of the test's own) and a file-size limit.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "gdi/detail/screen.h"
#include "eventually.h"
#include "gfx_test_util.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Eventually;
using qvx::test::LogText;
using qvx::test::Program;
using qvx::test::TreeLine;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
const char* const kTabs[8] = {"General", "Transfers", "Files", "Peers", "Pieces", "Speed", "Logs", "Trackers"};

// A screenshot as 0x00RRGGBB pixels.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    bool Load(const std::string& path)
    {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return false;
        }
        cairo_surface_flush(s);
        width = cairo_image_surface_get_width(s);
        height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        px.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                px[static_cast<size_t>(y) * width + x] =
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
        cairo_surface_destroy(s);
        return true;
    }
    std::uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    int Count(const RECT& r, COLORREF c) const
    {
        const std::uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        int n = 0;
        for (int y = std::max(0, int(r.top)); y < std::min(height, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(width, int(r.right)); ++x)
                n += At(x, y) == want;
        return n;
    }
};

// The program's fonts at one screen class, in this process, to know what a
// text looks like on the program's screen and where the tab bar's parts are.
class Look {
public:
    Look(int width, int height, int dpi)
    {
        m_old = pl::gdi::GetScreenMetrics();
        pl::gdi::SetScreenMetrics({width, height, dpi, dpi});
        ResetScreenResolutionForTests();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
    }
    ~Look()
    {
        pl::gdi::SetScreenMetrics(m_old);
        ResetScreenResolutionForTests();
    }

    CSize Extent(const std::string& text, CFont& font)
    {
        gfxtest::Canvas c(4, 4);
        HGDIOBJ old = ::SelectObject(c.dc(), font.GetSafeHandle());
        CString w(Utf8ToWString(text.c_str()).c_str());
        SIZE s{};
        ::GetTextExtentPoint32W(c.dc(), w, w.GetLength(), &s);
        ::SelectObject(c.dc(), old);
        return CSize(s.cx, s.cy);
    }

    // How a text is told on a shot. The text is drawn white over black off the
    // screen; its pixels at least `inkLevel` bright are its ink, and those at 0
    // the gaps between its glyphs. `ink` says whether a shot's pixel matches an
    // ink pixel of that level; at least `gapShare` (a fraction, num/den) of the
    // gaps must not look like the text on the shot, so that a patch of the
    // text's colour is not taken for the text.
    struct PixelTest {
        // The text in colour `clr` (each channel within 12), fully inked pixels
        // only, with at least half of the gaps of another colour.
        PixelTest(COLORREF clr)  // implicit: a colour is the common test
            : inkLevel(250), gapNum(1), gapDen(2)
        {
            const int r0 = GetRValue(clr), g0 = GetGValue(clr), b0 = GetBValue(clr);
            auto near = [r0, g0, b0](std::uint32_t p) {
                return std::abs(int((p >> 16) & 0xFF) - r0) <= 12 && std::abs(int((p >> 8) & 0xFF) - g0) <= 12 &&
                       std::abs(int(p & 0xFF) - b0) <= 12;
            };
            ink = [near](std::uint32_t p, int) { return near(p); };
            gap = [near](std::uint32_t p) { return !near(p); };
        }
        // White text, small anti-aliased text included (whose glyphs have no
        // fully white pixel): every pixel the glyphs cover by more than half is
        // at least as bright on the shot as over black, and three quarters of the
        // gaps are not white.
        static PixelTest White()
        {
            PixelTest t(RGB(255, 255, 255));
            t.inkLevel = 128;
            t.ink = [](std::uint32_t p, int level) {
                return std::min({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}) >= level - 20;
            };
            t.gap = [](std::uint32_t p) {
                return !(((p >> 16) & 0xFF) >= 235 && ((p >> 8) & 0xFF) >= 235 && (p & 0xFF) >= 235);
            };
            t.gapNum = 3;
            t.gapDen = 4;
            return t;
        }

        int inkLevel;
        std::function<bool(std::uint32_t shotPixel, int level)> ink;
        std::function<bool(std::uint32_t shotPixel)> gap;  // a gap's pixel that is not the text's
        int gapNum, gapDen;
    };

    // Whether `text` in `font` is on the shot inside `area` by `test` (a colour,
    // or PixelTest::White()); where its box starts in *at.
    bool Find(const Shot& shot, const RECT& area, const std::string& text, CFont& font, const PixelTest& test,
              POINT* at = nullptr)
    {
        return Count(shot, area, text, font, test, at, 1) > 0;
    }

    // How often the text is on the shot (places that do not overlap), up to `most`.
    int Count(const Shot& shot, const RECT& area, const std::string& text, CFont& font, const PixelTest& test,
              POINT* at = nullptr, int most = 100)
    {
        CSize e = Extent(text, font);
        gfxtest::Canvas c(e.cx + 4, e.cy + 4, RGB(0, 0, 0));
        HGDIOBJ old = ::SelectObject(c.dc(), font.GetSafeHandle());
        ::SetTextColor(c.dc(), kWhite);
        ::SetBkMode(c.dc(), TRANSPARENT);
        CString w(Utf8ToWString(text.c_str()).c_str());
        ::ExtTextOutW(c.dc(), 2, 2, 0, nullptr, w, w.GetLength(), nullptr);
        ::SelectObject(c.dc(), old);
        struct Ink {
            POINT p;
            int level;
        };
        std::vector<Ink> ink;
        std::vector<POINT> clear;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                int v = GetGValue(c.At(x, y));
                if (v >= test.inkLevel)
                    ink.push_back({{x, y}, v});
                else if (v == 0)
                    clear.push_back({x, y});
            }
        if (ink.empty())
            return 0;
        int found = 0;
        for (int oy = std::max(0, int(area.top)); oy + c.height() <= std::min(shot.height, int(area.bottom)); ++oy)
            for (int ox = std::max(0, int(area.left)); ox + c.width() <= std::min(shot.width, int(area.right));
                 ++ox) {
                bool all = true;
                for (const Ink& k : ink)
                    if (!test.ink(shot.At(ox + k.p.x, oy + k.p.y), k.level)) {
                        all = false;
                        break;
                    }
                if (!all)
                    continue;
                int other = 0;
                for (const POINT& p : clear)
                    other += test.gap(shot.At(ox + p.x, oy + p.y));
                if (other * test.gapDen < static_cast<int>(clear.size()) * test.gapNum)
                    continue;
                if (at && found == 0)
                    *at = {ox + 2, oy + 2};
                if (++found >= most)
                    return found;
                ox += c.width();
            }
        return found;
    }

private:
    pl::gdi::ScreenMetrics m_old;
};

// Runs the list's setup helper with the program's environment; its exit code.
int RunSetup(const Program& app, const std::vector<std::string>& args)
{
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
    return status;
}

// Pixels of the piece map's held colours (green, from pale to full).
int Held(const Shot& shot, const RECT& r)
{
    int n = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(shot.height, int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(shot.width, int(r.right)); ++x) {
            std::uint32_t p = shot.At(x, y);
            n += ((p >> 8) & 0xFF) == 255 && ((p >> 16) & 0xFF) <= 100 && (p & 0xFF) <= 100;
        }
    return n;
}

// A screen the program is started on: its options and the size it gives.
struct Mode {
    const char* tag;
    std::vector<std::string> args;
    int width, height, dpi;
};

// The program on one screen class with one download in its list, its view's
// rectangle, and the fonts to read its screen with.
class Detail {
public:
    Detail(Program& app, int width, int height, int dpi) : m_app(app), m_look(width, height, dpi), m_dpi(dpi) {}

    int X(int n) const { return ScaleFrom96(n, m_dpi); }

    bool ReadView()
    {
        std::smatch m;
        std::string line = TreeLine(m_app.Tree(), "id=59648 .*rect=");
        std::regex re("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)");
        if (!std::regex_search(line, m, re))
            return false;
        m_view = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        return true;
    }

    // Lets the program take in what was sent: it goes idle also with a download
    // running and the Logs pane following its lines.
    void Settle() { EXPECT_EQ(m_app.Do("wait-idle"), ""); }

    void Tap(int x, int y)
    {
        EXPECT_EQ(m_app.Do("tap " + std::to_string(x) + " " + std::to_string(y)), "");
        Settle();
    }
    void Key(const std::string& key)
    {
        EXPECT_EQ(m_app.Do("key " + key), "");
        Settle();
    }
    void Pick(const std::vector<std::string>& path)
    {
        m_app.Do("softkey right");
        Settle();
        for (const std::string& item : path) {
            ASSERT_EQ(m_app.Do("pick \"" + item + "\""), "") << item;
            Settle();
        }
    }
    // The soft-key menu's items as "text|text|...", closed again.
    std::string Menu()
    {
        m_app.Do("softkey right");
        Settle();
        std::string items = m_app.Do("menu");
        m_app.Do("cancel-menu");
        Settle();
        std::string out;
        std::istringstream in(items);
        std::regex re("text=\"([^\"]*)\"");
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_search(l, m, re))
                out += m[1].str() + "|";
        }
        return out;
    }

    Shot Take(const std::string& name)
    {
        Shot s;
        Settle();
        std::string path = m_app.Shot(name);
        EXPECT_FALSE(path.empty()) << name;
        if (!path.empty()) {
            EXPECT_TRUE(s.Load(path)) << path;
        }
        // Kept for looking at when QVX_DETAIL_SHOTS names a folder.
        const char* keep = std::getenv("QVX_DETAIL_SHOTS");
        if (keep && *keep && !path.empty()) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            fs::copy_file(path, fs::path(keep) / (m_tag + name + ".png"), fs::copy_options::overwrite_existing, ec);
        }
        return s;
    }

    RECT TabBar() const { return {m_view.left, m_view.bottom - X(24), m_view.right, m_view.bottom}; }
    RECT Panes() const { return {m_view.left, m_view.top, m_view.right, m_view.bottom - X(24)}; }
    // The pane below its top `band` pixels.
    RECT Below(int band) const { return {m_view.left, m_view.top + band, m_view.right, m_view.bottom - X(24)}; }

    // The detail tab shown (-1 when the tab bar shows no tab's title).
    int Tab(const Shot& shot)
    {
        for (int t = 0; t < 8; ++t)
            if (m_look.Find(shot, TabBar(), kTabs[t], g_Interface.m_fontBold, kWhite))
                return t;
        return -1;
    }
    // The tab bar's arrow beside the title of tab `t` (bNext: the right one).
    POINT Arrow(int t, bool bNext)
    {
        const int w = m_look.Extent(kTabs[t], g_Interface.m_fontBold).cx;
        const int left = m_view.left + (m_view.right - m_view.left) / 2 - w / 2;
        const int right = left + w + X(4);
        const int mid = m_view.bottom - X(24) / 2;
        return {bNext ? right + X(2) + X(3) : left - X(3), mid + X(2)};
    }
    bool Shows(const Shot& shot, const std::string& text, CFont& font, COLORREF clr = kWhite, POINT* at = nullptr)
    {
        return m_look.Find(shot, Panes(), text, font, clr, at);
    }
    // Takes shots until `check` holds for one (bounded); the last shot.
    bool ShowsSoon(const std::string& name, const std::function<bool(const Shot&)>& check,
                   std::chrono::seconds limit = 30s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        for (int k = 0;; ++k) {
            Shot s = Take(name);
            if (check(s))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(500ms);
        }
    }

    Program& m_app;
    std::string m_tag;  // prefix of the kept shots' names
    Look m_look;
    int m_dpi;
    RECT m_view{};
};

class DetailE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }
};

// One download of three files; the middle one is left out from the Files
// pane before data flows.
TEST_F(DetailE2E, EveryPaneOnALoopbackDownload)
{
    const fs::path dir = Dir("transfer");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {
        {"notes.bin", 900 * 1024}, {"skipped.bin", 1024 * 1024}, {"photos.bin", 1500 * 1024 + 11}};
    qvx::test::MakePayload(dir / "seed" / "Sample", layout, 5);
    qvx::test::TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "Sample.torrent";
    const std::string hash = qvx::test::MakeTorrent(dir / "seed" / "Sample", torrent, options);
    tracker.Allow(hash);

    Program app("transfer");
    ASSERT_EQ(RunSetup(app, {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "Sample", torrent.string(),
                             "\\dl\\"}),
              0);
    fs::create_directories(app.DeviceRoot() / "dl");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    Detail d(app, 480, 640, 192);
    d.m_tag = "main-";
    ASSERT_TRUE(d.ReadView());
    const fs::path data = app.DeviceRoot() / "dl" / "Sample";
    CFont& normal = g_Interface.m_fontNormal;
    CFont& bold = g_Interface.m_fontBold;

    // The list: one row (header and footer 48 pixels, rows 88); its soft-key
    // menu opens the detail view on a tab.
    d.Tap(d.m_view.left + 200, d.m_view.top + 48 + 44);
    d.Pick({"Details", "General"});
    Shot shot = d.Take("general");
    ASSERT_EQ(d.Tab(shot), 0) << "the detail view did not open on General";
    EXPECT_NE(d.Menu().find("Close Detail|"), std::string::npos);
    // General: the name in the header, the size and the piece size.
    EXPECT_TRUE(d.Shows(shot, "Sample", bold)) << "name";
    const std::string size = WideToUtf8(FormatByteSize(static_cast<INT64>(900 + 1024 + 1500) * 1024 + 11));
    EXPECT_TRUE(d.Shows(shot, "Size: " + size, normal)) << "Size: " << size;
    EXPECT_TRUE(d.Shows(shot, "Pieces: 54  x " + WideToUtf8(FormatByteSize(64 * 1024)), normal)) << "pieces";

    // The arrows by taps: Transfers, Files.
    POINT next = d.Arrow(0, true);
    d.Tap(next.x, next.y);
    shot = d.Take("transfers");
    EXPECT_EQ(d.Tab(shot), 1);
    for (const char* label : {"Status", "Time", "Download", "Upload"})
        EXPECT_TRUE(d.Shows(shot, label, bold)) << label;
    next = d.Arrow(1, true);
    d.Tap(next.x, next.y);
    shot = d.Take("files");
    ASSERT_EQ(d.Tab(shot), 2);
    for (const auto& f : layout)
        EXPECT_TRUE(d.Shows(shot, f.path, normal)) << f.path;
    // A tap marks the middle file; Don't Download from the soft-key menu.
    POINT at{};
    ASSERT_TRUE(d.Shows(shot, "skipped.bin", normal, kWhite, &at));
    // The pane leaves the repaint to the view's next refresh (within a second).
    d.Tap(at.x + 10, at.y + 5);
    EXPECT_TRUE(d.ShowsSoon("files-marked", [&](const Shot& s) { return d.Shows(s, "skipped.bin", bold); }, 30s))
        << "the tapped file is not marked";
    std::string menu = d.Menu();
    ASSERT_NE(menu.find("Don't Download|"), std::string::npos) << menu;
    d.Pick({"Don't Download"});
    d.Take("files-skipped");

    // Only now is there a peer, so not one block of the middle file can have
    // come first; it sends slowly for now. (A seeder held back by a trickle
    // instead, and the engine's request time-outs, kept data from flowing for
    // a minute after the trickle ended on a busy machine.) The Trackers pane
    // (through the soft-key menu): Force Reannounce, which brings the seeder
    // to the download if its own announce has not.
    qvx::test::SeederOptions seeding;
    seeding.uploadRateLimit = 32 * 1024;
    qvx::test::Seeder seeder(torrent, dir / "seed", seeding);
    d.Pick({"Details", "Trackers"});
    shot = d.Take("trackers-before");
    EXPECT_EQ(d.Tab(shot), 7);
    menu = d.Menu();
    ASSERT_NE(menu.find("Force Reannounce|"), std::string::npos) << menu;
    d.Pick({"Force Reannounce"});

    // Speed, through the menu: the download's curve (green) rises off the
    // graph's floor while the data comes. The scale follows the largest
    // sample, so any data puts the curve in the graph's upper half, clear of
    // the legend's green line at its foot.
    d.Pick({"Details", "Speed"});
    EXPECT_TRUE(d.ShowsSoon("speed", [&](const Shot& s) {
        RECT graph = d.Below(d.X(44) + d.X(20));
        graph.bottom = (graph.top + graph.bottom) / 2;
        return d.Tab(s) == 5 && s.Count(graph, kGreen) > 20;
    }, 60s)) << "no curve";

    // Pieces (the left arrow): the map fills in.
    POINT prev = d.Arrow(5, false);
    d.Tap(prev.x, prev.y);
    int first = 0;
    EXPECT_TRUE(d.ShowsSoon("pieces-1", [&](const Shot& s) {
        first = Held(s, d.Below(d.X(44)));
        return d.Tab(s) == 4 && first > 0;
    }, 60s)) << "no piece held";
    EXPECT_TRUE(d.ShowsSoon("pieces-2", [&](const Shot& s) { return Held(s, d.Below(d.X(44))) > first; }))
        << "the piece map did not fill further";

    // Peers: the seeder at 127.0.0.2.
    prev = d.Arrow(4, false);
    d.Tap(prev.x, prev.y);
    EXPECT_TRUE(d.ShowsSoon("peers", [&](const Shot& s) { return d.Tab(s) == 3 && d.Shows(s, "127.0.0.2", normal); }))
        << "no peer at 127.0.0.2";
    seeder.SetUploadRateLimit(0);

    // The right arrow onwards: Pieces, Speed, Logs (the tracker announce among
    // the events), Trackers (the announce URL), and round to General.
    for (int t = 3; t < 6; ++t) {
        next = d.Arrow(t, true);
        d.Tap(next.x, next.y);
    }
    // Without the time stamps (the pane's menu) an event's text starts at the
    // left margin, so its first words show whatever the time is.
    EXPECT_EQ(d.Tab(d.Take("logs-stamped")), 6);
    menu = d.Menu();
    ASSERT_NE(menu.find("Show Timestamp|"), std::string::npos) << menu;
    d.Pick({"Show Timestamp"});
    // Down from the tab bar puts the focus on the header, which keeps the first
    // page in view however many events came since. Two announces with their
    // answers: the one at the start and the forced one.
    d.Key("down");
    EXPECT_TRUE(d.ShowsSoon("logs", [&](const Shot& s) {
        return d.Tab(s) == 6 && d.m_look.Count(s, d.Panes(), "Tracker Announce", normal, kWhite) >= 2 &&
               d.m_look.Count(s, d.Panes(), "Tracker Response", normal, kWhite) >= 2;
    })) << "not two announces answered";
    next = d.Arrow(6, true);
    d.Tap(next.x, next.y);
    shot = d.Take("trackers");
    EXPECT_EQ(d.Tab(shot), 7);
    const std::string host = "http://127.0.0.1:" + std::to_string(tracker.Port());
    EXPECT_TRUE(d.Shows(shot, host, bold)) << host;
    next = d.Arrow(7, true);
    d.Tap(next.x, next.y);
    EXPECT_EQ(d.Tab(d.Take("wrapped")), 0);

    // The kept files complete; the left-out one never reaches the disk.
    auto complete = [&] {
        std::error_code ec;
        return fs::file_size(data / "notes.bin", ec) == layout[0].size && fs::file_size(data / "photos.bin", ec) == layout[2].size &&
               fs::file_size(data / "notes.bin", ec) > 0;
    };
    EXPECT_TRUE(Eventually(complete, 120s)) << "the download did not complete";

    // By keys: the focus stays on the right arrow after its tap, so Return
    // steps through every tab, and Left twice reaches the left arrow.
    for (int t = 1; t <= 8; ++t) {
        d.Key("return");
        shot = d.Take(std::string("key-") + kTabs[t % 8]);
        EXPECT_EQ(d.Tab(shot), t % 8);
    }
    d.Key("left");
    d.Key("left");
    d.Key("return");
    EXPECT_EQ(d.Tab(d.Take("key-previous")), 7);

    // Logs: Up from the tab bar focuses the last event; further up is the finish.
    d.Pick({"Details", "Logs"});
    bool done = false;
    for (int k = 0; k < 12 && !done; ++k) {
        d.Key("up");
        shot = d.Take("logs-done");
        done = d.Shows(shot, "Downloading Done!", bold) ||
               d.Shows(shot, "Downloading Done!", bold, g_Interface.m_clrSelectedText);
    }
    EXPECT_TRUE(done) << "no finished event";

    // Close Detail from the soft-key menu: back at the list, whose menu has no pane items.
    d.Pick({"Close Detail"});
    d.Take("list-again");
    EXPECT_EQ(d.Menu().find("Close Detail|"), std::string::npos);
    // The arrow key on the focused row opens it again; a tap on the header band closes it.
    d.Tap(d.m_view.left + 200, d.m_view.top + 48 + 44);
    d.Key("right");
    EXPECT_EQ(d.Tab(d.Take("reopened")), 6);
    EXPECT_NE(d.Menu().find("Close Detail|"), std::string::npos);
    d.Tap(d.m_view.left + 200, d.m_view.top + d.X(10));
    d.Take("closed-by-header");
    EXPECT_EQ(d.Menu().find("Close Detail|"), std::string::npos);
    ASSERT_EQ(app.Exit(), 0);

    std::error_code ec;
    std::string skipped = fs::exists(data / "skipped.bin", ec) ? qvx::test::ReadFileBytes(data / "skipped.bin") : "";
    EXPECT_EQ(skipped.find_first_not_of('\0'), std::string::npos) << "bytes of the left-out file were written";
    EXPECT_TRUE(qvx::test::ReadFileBytes(data / "photos.bin") ==
                qvx::test::ReadFileBytes(dir / "seed" / "Sample" / "photos.bin"));
}

}  // namespace

namespace {

// Every pane at both screen classes, portrait and landscape, on a download
// that is running: the tab bar's arrows and keys reach every tab at each size.
TEST_F(DetailE2E, EveryPaneAtBothScreenClassesAndOrientations)
{
    const fs::path dir = Dir("classes");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {
        {"a long file name that will not fit in the row.bin", 700 * 1024}, {"b.bin", 900 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "A download with a name too long for one line of the header", layout, 9);
    qvx::test::TorrentOptions options;
    options.pieceSize = 16 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const std::string name = "A download with a name too long for one line of the header";
    const fs::path torrent = dir / "long.torrent";
    const std::string hash = qvx::test::MakeTorrent(dir / "seed" / name, torrent, options);
    tracker.Allow(hash);
    // Slow enough that no run sees the end of the download.
    qvx::test::SeederOptions seeding;
    seeding.uploadRateLimit = 48 * 1024;
    qvx::test::Seeder seeder(torrent, dir / "seed", seeding);

    const Mode modes[] = {
        {"480x640", {"--screen=480x640@192"}, 480, 640, 192},
        {"640x480", {"--screen=480x640@192", "--landscape"}, 640, 480, 192},
        {"240x320", {"--screen=240x320@96"}, 240, 320, 96},
        {"320x240", {"--screen=240x320@96", "--landscape"}, 320, 240, 96},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.tag);
        Program app(std::string("classes-") + m.tag);
        ASSERT_EQ(RunSetup(app, {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", name, torrent.string(),
                                 "\\dl\\"}),
                  0);
        fs::create_directories(app.DeviceRoot() / "dl");
        ASSERT_TRUE(app.Start(m.args));
        Detail d(app, m.width, m.height, m.dpi);
        d.m_tag = std::string(m.tag) + "-";
        ASSERT_TRUE(d.ReadView());
        // Data flows before the panes are looked at.
        ASSERT_TRUE(Eventually([&] {
            std::error_code ec;
            return fs::exists(app.DeviceRoot() / "dl" / name, ec);
        }, 60s));
        std::this_thread::sleep_for(2s);
        d.Take("list");
        // The list's row, then the arrow key opens the detail view on its General tab.
        d.Tap(d.m_view.left + d.X(60), d.m_view.top + d.X(24) + d.X(22));
        d.Key("right");
        Shot shot = d.Take("0-" + std::string(kTabs[0]));
        ASSERT_EQ(d.Tab(shot), 0);
        // The info-hash is readable whole: on one line where the row is wide
        // enough, else as two halves on the row's two lines. The focus walks
        // down to its row (below the fold in landscape at 192 DPI), and back.
        for (int k = 0; k < 3; ++k)
            d.Key("down");
        Shot hashShot = d.Take("0-General-hash");
        CFont& small = g_Interface.m_fontSmall;
        EXPECT_TRUE(d.Shows(hashShot, hash, small) ||
                    (d.Shows(hashShot, hash.substr(0, 20), small) && d.Shows(hashShot, hash.substr(20), small)))
            << "the hash is not readable whole";
        for (int k = 0; k < 3; ++k)
            d.Key("up");
        POINT next = d.Arrow(0, true);
        d.Tap(next.x, next.y);
        EXPECT_EQ(d.Tab(d.Take("1-" + std::string(kTabs[1]))), 1);
        for (int t = 2; t <= 8; ++t) {
            d.Key("return");
            EXPECT_EQ(d.Tab(d.Take(std::to_string(t % 8) + "-" + kTabs[t % 8])), t % 8);
        }
        EXPECT_EQ(app.Exit(), 0);
    }
}

}  // namespace

namespace {

// What a pane shows belongs to the download it names: switching the detail
// view between a downloading and a finished download shows each one's file
// marks, soft-key menu items and peers at once. The finished download's
// percentage is readable on the list's row and a shortened file name keeps its
// "..." inside the Files pane, at both screen classes upright.
TEST_F(DetailE2E, PanesFollowTheDownloadTheyShowAtBothScreenClasses)
{
    const fs::path dir = Dir("switch");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> swarmLayout = {
        {"a file name much too long for one row of the pane.bin", 2 * 1024 * 1024}, {"b.bin", 2 * 1024 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "Swarm", swarmLayout, 11);
    qvx::test::TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path swarmTorrent = dir / "Swarm.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "Swarm", swarmTorrent, options));
    // No tracker: the finished download never has a peer.
    // 4,000,000 bytes: sizes with decimals ("3.81 MB") make the row's texts wide.
    const std::vector<qvx::test::PayloadFile> doneLayout = {{"c.bin", 2500000}, {"d.bin", 1500000}};
    qvx::test::MakePayload(dir / "done" / "Finished", doneLayout, 12);
    const fs::path doneTorrent = dir / "Finished.torrent";
    qvx::test::MakeTorrent(dir / "done" / "Finished", doneTorrent, {});
    // Slow, so the downloading one stays connected and unfinished throughout.
    qvx::test::SeederOptions seeding;
    seeding.uploadRateLimit = 16 * 1024;
    qvx::test::Seeder seeder(swarmTorrent, dir / "seed", seeding);

    const Mode modes[] = {
        {"240x320", {"--screen=240x320@96"}, 240, 320, 96},
        {"480x640", {"--screen=480x640@192"}, 480, 640, 192},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.tag);
        Program app(std::string("switch-") + m.tag);
        ASSERT_EQ(RunSetup(app, {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "Swarm",
                                 swarmTorrent.string(), "\\dl\\", "Finished", doneTorrent.string(), "\\dl\\"}),
                  0);
        // The finished download's data is already in its folder: the engine's
        // check finds every piece.
        qvx::test::MakePayload(app.DeviceRoot() / "dl" / "Finished", doneLayout, 12);
        ASSERT_TRUE(app.Start(m.args));
        Detail d(app, m.width, m.height, m.dpi);
        d.m_tag = std::string("switch-") + m.tag + "-";
        ASSERT_TRUE(d.ReadView());
        CFont& normal = g_Interface.m_fontNormal;
        CFont& bold = g_Interface.m_fontBold;
        const int rowH = d.X(44);
        const RECT& v = d.m_view;
        // A row of the list (below its header band) and a row of a pane with a
        // fixed header (below the header).
        auto listRow = [&](int r) { return RECT{v.left, v.top + d.X(24) + r * rowH, v.right, v.top + d.X(24) + (r + 1) * rowH}; };
        auto paneRow = [&](int r) { return RECT{v.left, v.top + (r + 1) * rowH, v.right, v.top + (r + 2) * rowH}; };
        const RECT paneRows = d.Below(rowH);

        ASSERT_TRUE(d.ShowsSoon("list", [&](const Shot& s) {
            return d.m_look.Find(s, listRow(0), "Swarm", normal, kWhite) &&
                   d.m_look.Find(s, listRow(1), "Finished", normal, kWhite);
        })) << "the two rows are not in the expected order";
        EXPECT_TRUE(d.ShowsSoon("list-finished", [&](const Shot& s) {
            return d.m_look.Find(s, listRow(1), "100%)", g_Interface.m_fontSmall, Look::PixelTest::White());
        }, 60s)) << "the finished download's percentage is not on its row";

        // From the list: select one row, open one tab.
        auto open = [&](int row, const char* tab) {
            d.Tap(v.left + d.X(60), (listRow(row).top + listRow(row).bottom) / 2);
            d.Pick({"Details", tab});
        };
        auto close = [&] { d.Pick({"Close Detail"}); };

        // Files of the downloading one: the long name is shortened with its
        // "..." inside the pane; a tap marks it and the menu offers priorities.
        open(0, "Files");
        Shot shot = d.Take("swarm-files");
        POINT at{};
        ASSERT_TRUE(d.m_look.Find(shot, paneRows, "a file name", normal, kWhite, &at));
        const int longRow = (at.y - (v.top + rowH)) / rowH;
        // The "..." ends inside the pane, not at (or past) its right edge.
        RECT inside = paneRow(longRow);
        inside.right = v.right - d.X(3);
        EXPECT_TRUE(d.m_look.Find(shot, inside, "...", normal, Look::PixelTest::White())) << "the shortened name's \"...\" is cut";
        EXPECT_TRUE(d.m_look.Find(shot, paneRows, "b.bin", normal, kWhite));
        d.Tap(v.left + d.X(60), (paneRow(longRow).top + paneRow(longRow).bottom) / 2);
        EXPECT_TRUE(d.ShowsSoon("swarm-marked", [&](const Shot& s) {
            return d.m_look.Find(s, inside, "...", bold, Look::PixelTest::White());
        }, 30s)) << "the tapped file is not marked";
        EXPECT_NE(d.Menu().find("Don't Download|"), std::string::npos);
        close();

        // The finished one has no marks: no priorities offered.
        open(1, "Files");
        shot = d.Take("finished-files");
        EXPECT_TRUE(d.m_look.Find(shot, paneRows, "c.bin", normal, kWhite));
        EXPECT_FALSE(d.m_look.Find(shot, paneRows, "c.bin", bold, kWhite));
        std::string menu = d.Menu();
        EXPECT_EQ(menu.find("Don't Download|"), std::string::npos) << "priorities offered with no file marked: " << menu;
        EXPECT_NE(menu.find("Select All|"), std::string::npos) << menu;
        // A mark made and cleared here leaves the other download's mark alone.
        d.Tap(v.left + d.X(60), (paneRow(0).top + paneRow(0).bottom) / 2);
        d.Tap(v.left + d.X(60), (paneRow(2).top + paneRow(2).bottom) / 2);
        close();

        open(0, "Files");
        shot = d.Take("swarm-files-again");
        EXPECT_TRUE(d.m_look.Find(shot, inside, "...", bold, Look::PixelTest::White())) << "the mark is gone";
        menu = d.Menu();
        EXPECT_NE(menu.find("Don't Download|"), std::string::npos) << "no priorities for the marked file: " << menu;

        // Peers: the seeder at 127.0.0.2 under the downloading one, and no
        // rate the engine does not give ("0 B/s" on every peer).
        d.Pick({"Details", "Peers"});
        EXPECT_TRUE(d.ShowsSoon("swarm-peers", [&](const Shot& s) { return d.Shows(s, "127.0.0.2", normal); }))
            << "no peer at 127.0.0.2";
        shot = d.Take("swarm-peers-line");
        RECT firstLine = paneRow(0);
        firstLine.bottom = firstLine.top + rowH / 2;
        EXPECT_FALSE(d.m_look.Find(shot, firstLine, "B/s", g_Interface.m_fontSmallBold, Look::PixelTest::White()))
            << "a peer rate the engine does not give is shown";
        close();
        // Another download's peers are never shown under this one's name, and
        // coming back shows the peers at once, not at the next refresh.
        open(1, "Peers");
        EXPECT_FALSE(d.Shows(d.Take("finished-peers"), "127.0.0.2", normal)) << "the other download's peer is shown";
        close();
        open(0, "Peers");
        EXPECT_TRUE(d.Shows(d.Take("swarm-peers-again"), "127.0.0.2", normal)) << "the peer is not shown at once";
        EXPECT_EQ(app.Exit(), 0);
    }
}

// "Row 01", "Row 02", ...: the names of the rows StoppedRowsSetup makes.
std::string RowName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Row %02d", i + 1);
    return std::string(name);
}

// The setup's arguments for `rows` stopped one-file downloads saving into
// \dl\, their torrents and data made under `dir`.
std::vector<std::string> StoppedRowsSetup(const fs::path& dir, int rows, std::uint64_t size, std::uint64_t seed)
{
    std::vector<std::string> args = {"--stopped", std::to_string(qvx::test::FreeLoopbackPort(true)), "4"};
    for (int i = 0; i < rows; ++i) {
        const fs::path content = dir / "seed" / RowName(i);
        qvx::test::MakePayload(content, {{"data.bin", size}}, seed + static_cast<std::uint64_t>(i));
        const fs::path torrent = dir / (RowName(i) + ".torrent");
        qvx::test::MakeTorrent(content, torrent, {});
        args.insert(args.end(), {RowName(i), torrent.string(), "\\dl\\"});
    }
    return args;
}

// The detail view opened from a scrolled list shows its header, a tab chosen
// from the Details menu opens at its top, and closing the detail view brings
// the list back where it was (the list and the panes share the view's scroll
// bar).
TEST_F(DetailE2E, DetailOpensAtItsTopAndTheListComesBackWhereItWas)
{
    const fs::path dir = Dir("scrolled");
    const int kRows = 10;
    const std::vector<std::string> args = StoppedRowsSetup(dir, kRows, 20 * 1024, 100);
    Program app("scrolled");
    ASSERT_EQ(RunSetup(app, args), 0);
    fs::create_directories(app.DeviceRoot() / "dl");
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    Detail d(app, 240, 320, 96);
    d.m_tag = "scrolled-";
    ASSERT_TRUE(d.ReadView());
    CFont& normal = g_Interface.m_fontNormal;
    CFont& bold = g_Interface.m_fontBold;
    const RECT& v = d.m_view;
    const int rowH = d.X(44);
    const RECT firstListRow{v.left, v.top + d.X(24), v.right, v.top + d.X(24) + rowH};
    const RECT paneTop{v.left, v.top, v.right, v.top + rowH};
    const int page = (v.bottom - v.top - 2 * d.X(24)) / rowH;
    ASSERT_GE(page, 2);
    ASSERT_LT(page + 3, kRows);

    // The focus walks down past the page: the list scrolls by three rows.
    d.Tap(v.left + d.X(60), firstListRow.top + rowH / 2);
    for (int k = 0; k < page + 2; ++k)
        d.Key("down");
    ASSERT_TRUE(d.m_look.Find(d.Take("list-scrolled"), firstListRow, "Row 04", normal, kWhite))
        << "the list did not scroll by three rows";
    d.Tap(v.left + d.X(60), firstListRow.top + rowH / 2);
    ASSERT_TRUE(d.m_look.Find(d.Take("list-selected"), firstListRow, "Row 04", bold, kWhite));

    // From the Details menu: General with the header (the name) at its top.
    d.Pick({"Details", "General"});
    Shot shot = d.Take("general");
    EXPECT_EQ(d.Tab(shot), 0);
    EXPECT_TRUE(d.m_look.Find(shot, paneTop, "Row 04", bold, kWhite)) << "General opened without its header";
    // Down through General's rows scrolls it; Transfers then opens at its own top.
    for (int k = 0; k < 6; ++k)
        d.Key("down");
    EXPECT_FALSE(d.m_look.Find(d.Take("general-scrolled"), paneTop, "Row 04", bold, kWhite))
        << "General did not scroll";
    d.Pick({"Details", "Transfers"});
    shot = d.Take("transfers");
    EXPECT_EQ(d.Tab(shot), 1);
    EXPECT_TRUE(d.m_look.Find(shot, paneTop, "Row 04", bold, kWhite)) << "Transfers opened without its header";

    // Closing shows the list at the rows it showed.
    d.Pick({"Close Detail"});
    shot = d.Take("list-back");
    EXPECT_TRUE(d.m_look.Find(shot, firstListRow, "Row 04", bold, kWhite)) << "the list did not come back where it was";

    // The footer's title opens the detail view too, at its top; a tap on its
    // header band closes it, and the list is where it was again.
    const int footerMid = v.bottom - d.X(24) / 2;
    d.Tap(v.left + d.X(4) + (v.right - v.left - d.X(4)) / 2, footerMid);
    shot = d.Take("title-opened");
    EXPECT_EQ(d.Tab(shot), 1);
    EXPECT_TRUE(d.m_look.Find(shot, paneTop, "Row 04", bold, kWhite)) << "the title opened the view without its header";
    d.Tap(v.left + d.X(100), v.top + d.X(10));
    EXPECT_TRUE(d.m_look.Find(d.Take("list-back-again"), firstListRow, "Row 04", bold, kWhite));
    EXPECT_EQ(app.Exit(), 0);
}

}  // namespace

namespace {

// A user scrolled far down a long list who looks at Home, Logs or Options and
// comes back finds the list at the rows and the selection they left, whether
// they went by the footer's icons, Home's rows or the soft-key menu.
TEST_F(DetailE2E, TheListComesBackWhereItWasFromTheOtherScreens)
{
    const fs::path dir = Dir("return");
    const int kRows = 40;
    const std::vector<std::string> args = StoppedRowsSetup(dir, kRows, 16 * 1024, 300);
    const Mode modes[] = {
        {"240x320", {"--screen=240x320@96"}, 240, 320, 96},
        {"480x640", {"--screen=480x640@192"}, 480, 640, 192},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.tag);
        Program app(std::string("return-") + m.tag);
        ASSERT_EQ(RunSetup(app, args), 0);
        fs::create_directories(app.DeviceRoot() / "dl");
        ASSERT_TRUE(app.Start(m.args));
        Detail d(app, m.width, m.height, m.dpi);
        d.m_tag = std::string("return-") + m.tag + "-";
        ASSERT_TRUE(d.ReadView());
        CFont& normal = g_Interface.m_fontNormal;
        CFont& bold = g_Interface.m_fontBold;
        const RECT& v = d.m_view;
        const int rowH = d.X(44);
        const RECT firstListRow{v.left, v.top + d.X(24), v.right, v.top + d.X(24) + rowH};
        const int page = (v.bottom - v.top - 2 * d.X(24)) / rowH;
        ASSERT_GE(page, 2);
        // The focus walks down from the first row until the list shows Row 21
        // at its top; that row is then tapped (selected: drawn in bold).
        const int first = 20;
        ASSERT_LT(first + page, kRows);
        d.Tap(v.left + d.X(60), firstListRow.top + rowH / 2);
        for (int k = 0; k < first + page - 1; ++k)
            d.Key("down");
        const std::string name = RowName(first);
        ASSERT_TRUE(d.m_look.Find(d.Take("scrolled"), firstListRow, name, normal, kWhite))
            << "the list did not scroll to " << name;
        d.Tap(v.left + d.X(60), firstListRow.top + rowH / 2);
        ASSERT_TRUE(d.m_look.Find(d.Take("selected"), firstListRow, name, bold, kWhite));

        auto listIsBack = [&](const std::string& how) {
            Shot shot = d.Take("back-" + how);
            EXPECT_TRUE(d.m_look.Find(shot, firstListRow, name, bold, kWhite))
                << "back " << how << ": the list is not at its rows and selection";
            EXPECT_FALSE(d.m_look.Find(shot, firstListRow, RowName(0), normal, kWhite)) << "back " << how;
        };
        // The footer's Home icon; Home's Torrents row by a tap.
        d.Tap(v.left + d.X(10), v.bottom - d.X(10));
        EXPECT_FALSE(d.m_look.Find(d.Take("home"), firstListRow, name, bold, kWhite)) << "Home was not shown";
        d.Tap(v.left + d.X(20), v.top + rowH + rowH / 2);
        listIsBack("home-tap");
        // The footer's Home icon again; Home's Torrents row by keys.
        d.Tap(v.left + d.X(10), v.bottom - d.X(10));
        d.Key("down");
        d.Key("return");
        listIsBack("home-keys");
        // Logs and Options through the soft-key menu, back the same way.
        d.Pick({"Views", "Logs"});
        d.Pick({"Views", "Torrents"});
        listIsBack("logs");
        d.Pick({"Views", "Options"});
        d.Pick({"Views", "Torrents"});
        listIsBack("options");
        // Logs by the menu, back by the Torrents icon of its footer (the
        // second from the left; the footer's icons are 22 pixels at 96 DPI,
        // 32 at 192).
        d.Pick({"Views", "Logs"});
        const int icon = m.dpi >= 192 ? 32 : 22;
        d.Tap(v.left + d.X(8) + icon + icon / 2, v.bottom - d.X(14));
        listIsBack("logs-icon");
        // A turn of the screen while away: the list keeps its rows too.
        d.Pick({"Views", "Home"});
        EXPECT_EQ(app.Do("rotate"), "");
        d.Settle();
        EXPECT_EQ(app.Do("rotate"), "");
        d.Settle();
        ASSERT_TRUE(d.ReadView());
        d.Pick({"Views", "Torrents"});
        listIsBack("turned");
        EXPECT_EQ(app.Exit(), 0);
    }
}

// ---- A save disk that fills up, and a file-size limit ----

// Writes `text` to the file `path`; whether it was taken whole.
bool WriteText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A tmpfs of `bytes` on `folder` in a mount namespace of this thread's own,
// which the programs it starts share; "" when mounted, else why not. A process
// without the right to mount takes a user namespace of its own first, which
// the kernel allows only to a process with one thread.
std::string SmallDiskOn(const fs::path& folder, std::size_t bytes)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace may be made here: ") + std::strerror(errno);
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "the user namespace's identities could not be mapped";
    }
    // Nothing mounted here reaches the machine's own mounts.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts could not be made private: ") + std::strerror(errno);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
        return std::string("no tmpfs could be mounted: ") + std::strerror(errno);
    return "";
}

// The download's stop lines in the log (each "<name> stopped: ...").
std::vector<std::string> StopLines(const Program& app, const std::string& name)
{
    std::vector<std::string> lines;
    std::istringstream in(LogText(app));
    for (std::string l; std::getline(in, l);)
        if (l.find(name + " stopped: ") != std::string::npos)
            lines.push_back(l);
    return lines;
}

// A save disk with room for half the download. The engine's first write that
// finds no room, and the reads of what it could not write, stop it: the row
// reads "Disk Full" in place of a rate and the log says why once. With room
// again the row still says it until the user acts; Pause then Resume finish
// the download.
TEST_F(DetailE2E, AFullSaveDiskReadsDiskFullUntilResumedWithRoom)
{
    const fs::path dir = Dir("full");
    Program app("full");
    fs::create_directories(app.DeviceRoot() / "dl");
    const std::string why = SmallDiskOn(app.DeviceRoot() / "dl", 1024 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "a small disk for the download needs a tmpfs in a mount namespace of its own: " << why;
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{app.DeviceRoot() / "dl"};

    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {{"big.bin", 2 * 1024 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "Big", layout, 41);
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "Big.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "Big", torrent, options));
    qvx::test::Seeder seeder(torrent, dir / "seed");
    ASSERT_EQ(RunSetup(app, {"--log", std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "Big",
                             torrent.string(), "\\dl\\"}),
              0);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    Detail d(app, 480, 640, 192);
    d.m_tag = "full-";
    ASSERT_TRUE(d.ReadView());
    const RECT row = {d.m_view.left, d.m_view.top + d.X(24), d.m_view.right, d.m_view.top + d.X(24) + d.X(44)};
    CFont& small = g_Interface.m_fontSmall;

    ASSERT_TRUE(qvx::test::Eventually([&] { return !StopLines(app, "Big.torrent").empty(); }, 120s)) << LogText(app);
    EXPECT_TRUE(d.ShowsSoon("disk-full", [&](const Shot& s) { return d.m_look.Find(s, row, "Disk Full", small, Look::PixelTest::White()); },
                            60s))
        << "the row does not read Disk Full";
    // The engine goes on failing to read back what it could not write; the row
    // keeps its reading meanwhile. (A bounded look: an "Error" that comes fails.)
    EXPECT_FALSE(d.ShowsSoon("disk-full-kept", [&](const Shot& s) {
        return !d.m_look.Find(s, row, "Disk Full", small, Look::PixelTest::White()) || d.m_look.Find(s, row, "Error", small, Look::PixelTest::White());
    }, 10s)) << "the row no longer reads Disk Full";
    std::vector<std::string> told = StopLines(app, "Big.torrent");
    ASSERT_EQ(told.size(), 1u) << LogText(app);
    EXPECT_NE(told[0].find("Big.torrent stopped: its files could not be written: the disk is full"), std::string::npos)
        << told[0];
    // Turned, the row reads the same.
    EXPECT_EQ(app.Do("rotate"), "");
    d.Settle();
    ASSERT_TRUE(d.ReadView());
    const RECT turned = {d.m_view.left, d.m_view.top + d.X(24), d.m_view.right, d.m_view.top + d.X(24) + d.X(44)};
    EXPECT_TRUE(d.m_look.Find(d.Take("disk-full-turned"), turned, "Disk Full", small, Look::PixelTest::White()));
    EXPECT_EQ(app.Do("rotate"), "");
    d.Settle();
    ASSERT_TRUE(d.ReadView());

    // Room again: the row says what stopped the download until the user acts.
    ASSERT_EQ(::mount(nullptr, (app.DeviceRoot() / "dl").c_str(), nullptr, MS_REMOUNT, "size=8388608"), 0)
        << std::strerror(errno);
    EXPECT_TRUE(d.m_look.Find(d.Take("room-again"), row, "Disk Full", small, Look::PixelTest::White()));
    d.Tap(d.m_view.left + d.X(60), (row.top + row.bottom) / 2);
    d.Pick({"Pause"});
    ASSERT_NE(d.Menu().find("Resume|"), std::string::npos);
    d.Pick({"Resume"});
    const fs::path want = dir / "seed" / "Big" / "big.bin", got = app.DeviceRoot() / "dl" / "Big" / "big.bin";
    EXPECT_TRUE(qvx::test::Eventually(
        [&] { return qvx::test::ReadFileBytes(got) == qvx::test::ReadFileBytes(want); }, 120s, 100ms))
        << LogText(app);
    EXPECT_TRUE(d.ShowsSoon("resumed", [&](const Shot& s) { return !d.m_look.Find(s, row, "Disk Full", small, Look::PixelTest::White()); },
                            30s));
    EXPECT_EQ(StopLines(app, "Big.torrent").size(), 1u) << LogText(app);
    EXPECT_EQ(app.Exit(), 0);
}

// A file-size limit below the download's file, as `prlimit --fsize` sets on a
// program a user starts, with the signal that comes with it left to its
// default action: the program stays up, the row reads as on a full disk (on
// the small screen class here; the full disk's test has the large one), and
// the log names the cause once.
TEST_F(DetailE2E, AFileSizeLimitStopsTheDownloadAndNotTheProgram)
{
    const fs::path dir = Dir("fsize");
    Program app("fsize");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {{"big.bin", 2 * 1024 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "Big", layout, 43);
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "Big.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "Big", torrent, options));
    ASSERT_EQ(RunSetup(app, {"--log", std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "Big",
                             torrent.string(), "\\dl\\"}),
              0);
    fs::create_directories(app.DeviceRoot() / "dl");

    // The program gets the signal's default action, whatever the test runner set.
    auto* const oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    const bool started = app.Start({"--screen=240x320@96"});
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(started);
    const struct rlimit limit = {1024 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    qvx::test::Seeder seeder(torrent, dir / "seed");  // data flows only now
    Detail d(app, 240, 320, 96);
    d.m_tag = "fsize-";
    ASSERT_TRUE(d.ReadView());
    const RECT row = {d.m_view.left, d.m_view.top + d.X(24), d.m_view.right, d.m_view.top + d.X(24) + d.X(44)};

    ASSERT_TRUE(qvx::test::Eventually([&] { return !StopLines(app, "Big.torrent").empty(); }, 120s)) << LogText(app);
    EXPECT_TRUE(d.ShowsSoon("fsize-full", [&](const Shot& s) {
        return d.m_look.Find(s, row, "Disk Full", g_Interface.m_fontSmall, Look::PixelTest::White());
    }, 60s)) << "the row does not read Disk Full";
    const std::vector<std::string> told = StopLines(app, "Big.torrent");
    ASSERT_EQ(told.size(), 1u) << LogText(app);
    EXPECT_NE(told[0].find("Big.torrent stopped: its files could not be written: the file is too large"), std::string::npos)
        << told[0];
    EXPECT_EQ(app.Exit(), 0);
}

}  // namespace
