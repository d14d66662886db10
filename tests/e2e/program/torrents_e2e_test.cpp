// The Torrents screen's list on the real program, driven as a user would:
// taps on rows (with Shift and Control), a drag, the filter tabs and the sort
// button, the soft-key and sort menus, and the remove questions. Downloads
// come from a downloads list prepared before the start (torrents_setup) and,
// where data must flow, from opentracker and a seeding engine session on
// 127.0.0.1. What the user did is checked where it shows: the menus the
// program offers, the files on disk, and the downloads list it saves at exit.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Program;
using qvx::test::TreeLine;

// Runs the setup helper with the program's environment; its output.
std::string RunSetup(const Program& app, const std::vector<std::string>& args, int* status = nullptr)
{
    return qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, status);
}

struct Content {
    std::string name;
    fs::path torrent;
    std::vector<qvx::test::PayloadFile> layout;
    std::string hash;
};

// The screen geometry of the list at 480x640@192: the view's rectangle comes
// from the window tree, the list's sizes are the painted ones (header and
// footer 48 pixels, rows 88).
struct ListGeometry {
    int left = 0, top = 0, right = 0, bottom = 0;
    int RowY(int row) const { return top + 48 + 88 * row + 44; }
    int TabX(int tab) const { return left + 8 + 26 * tab + 11; }
    int TabY() const { return top + 21; }
};

class TorrentsE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }

    Content Make(const fs::path& dir, const std::string& name, std::uint64_t size,
                 const std::vector<std::string>& trackers = {})
    {
        Content c;
        c.name = name;
        c.layout = {{"part1.bin", size / 2}, {"part2.bin", size - size / 2}};
        qvx::test::MakePayload(dir / "seed" / name, c.layout, size);
        qvx::test::TorrentOptions options;
        options.pieceSize = 64 * 1024;
        options.trackers = trackers;
        c.torrent = dir / (name + ".torrent");
        c.hash = qvx::test::MakeTorrent(dir / "seed" / name, c.torrent, options);
        return c;
    }

    // Settings and the downloads list of the home; every download saves into \dl\.
    void Prepare(Program& app, const std::vector<Content>& contents, int maxDownloads = 4, bool stopped = false)
    {
        std::vector<std::string> args = {std::to_string(qvx::test::FreeLoopbackPort(true)),
                                         std::to_string(maxDownloads)};
        if (stopped)
            args.insert(args.begin(), "--stopped");
        for (const Content& c : contents) {
            args.push_back(c.name);
            args.push_back(c.torrent.string());
            args.push_back("\\dl\\");
        }
        int status = -1;
        RunSetup(app, args, &status);
        ASSERT_EQ(status, 0);
        fs::create_directories(app.DeviceRoot() / "dl");
    }

    // "name paused stopped completed upload download" per download, list order.
    std::vector<std::string> Saved(const Program& app)
    {
        std::istringstream in(RunSetup(app, {"--dump"}));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    ListGeometry Geometry(Program& app)
    {
        ListGeometry g;
        std::smatch m;
        std::string line = TreeLine(app.Tree(), "id=59648 .*rect=");
        std::regex re("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)");
        if (std::regex_search(line, m, re)) {
            g.left = std::stoi(m[1]);
            g.top = std::stoi(m[2]);
            g.right = std::stoi(m[3]);
            g.bottom = std::stoi(m[4]);
        }
        return g;
    }

    void Tap(Program& app, int x, int y)
    {
        ASSERT_EQ(app.Do("tap " + std::to_string(x) + " " + std::to_string(y)), "");
        app.Do("wait-idle");
    }

    // The soft-key menu's items as "text|text|..." (separators as "-"), closed again.
    std::string SoftKeyMenu(Program& app)
    {
        app.Do("softkey right");
        app.Do("wait-idle");
        std::string items = app.Do("menu");
        app.Do("cancel-menu");
        app.Do("wait-idle");
        std::string out;
        std::istringstream in(items);
        std::regex re("text=\"([^\"]*)\".*separator=(\\d)");
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_search(l, m, re))
                out += (m[2] == "1" ? std::string("-") : m[1].str()) + "|";
        }
        return out;
    }

    // Picks a soft-key menu item by its text (a submenu item after its popup).
    // Waits for a message box and answers it; its text.
    std::string Answer(Program& app, const std::string& button)
    {
        std::string box;
        qvx::test::Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; });
        app.Do("answer " + button);
        app.Do("wait-idle");
        return box;
    }

    static bool Has(const std::string& menu, const std::string& item)
    {
        return ("|" + menu).find("|" + item + "|") != std::string::npos;
    }
};

TEST_F(TorrentsE2E, SelectionByTapShiftControlAndDragReachesTheCommands)
{
    fs::path dir = Dir("select");
    std::vector<Content> contents;
    for (const char* n : {"alpha", "beta", "gamma", "delta"})
        contents.push_back(Make(dir, n, 100000));
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "tap R", "shift R", "ctrl R", "drag R1 R2"
        const char* resumed;             // which rows a Resume reaches, as 0/1 per row
    };
    const Case cases[] = {
        {"tap then shift-tap", {"tap 0", "shift 2"}, "1110"},
        {"tap then control-taps", {"tap 0", "ctrl 2", "ctrl 3", "ctrl 0"}, "0011"},
        // The pen going down on a row selects it alone; the drag adds the rows it
        // passes, also when a loaded program takes its moves merged.
        {"drag over three rows", {"tap 0", "drag 1 3"}, "0111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program app(std::string("select-") + std::to_string(&c - cases));
        // Every download starts stopped, so Resume shows which are selected.
        Prepare(app, contents, 4, true);
        ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
        ListGeometry g = Geometry(app);
        const int x = g.left + 200;
        for (const std::string& step : c.steps) {
            std::istringstream in(step);
            std::string what;
            int a = 0, b = 0;
            in >> what >> a >> b;
            if (what == "tap") {
                Tap(app, x, g.RowY(a));
            } else if (what == "shift" || what == "ctrl") {
                app.Do(std::string("key ") + (what == "shift" ? "shift" : "control") + " down");
                Tap(app, x, g.RowY(a));
                app.Do(std::string("key ") + (what == "shift" ? "shift" : "control") + " up");
            } else {
                app.Do("drag " + std::to_string(x) + " " + std::to_string(g.RowY(a)) + " " + std::to_string(x) + " " +
                       std::to_string(g.RowY(b)) + " 12");
                app.Do("wait-idle");
            }
        }
        std::string menu = SoftKeyMenu(app);
        EXPECT_TRUE(Has(menu, "Resume")) << menu;
        app.Pick({"Resume"});
        ASSERT_EQ(app.Exit(), 0);
        std::vector<std::string> saved = Saved(app);
        ASSERT_EQ(saved.size(), 4u);
        std::string resumed;
        for (const std::string& line : saved) {
            std::istringstream in(line);
            std::string name;
            int paused = 0, stopped = 0;
            in >> name >> paused >> stopped;
            resumed += stopped ? '0' : '1';
        }
        EXPECT_EQ(resumed, c.resumed);
    }
}

TEST_F(TorrentsE2E, FilterTabsSortMenuAndSoftKeyMenuStates)
{
    fs::path dir = Dir("sort");
    std::vector<Content> contents = {Make(dir, "beta", 100000), Make(dir, "alpha", 300000),
                                     Make(dir, "gamma", 200000)};
    Program app("sort");
    Prepare(app, contents);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ListGeometry g = Geometry(app);
    app.Shot("torrents-queued-480x640");

    // Nothing selected: no commands on downloads, but Select All with rows there.
    std::string menu = SoftKeyMenu(app);
    EXPECT_FALSE(Has(menu, "Stop")) << menu;
    EXPECT_TRUE(Has(menu, "Select All")) << menu;
    // One row: the commands, the detail tabs; Resume only for a stopped or paused one.
    Tap(app, g.left + 200, g.RowY(1));
    menu = SoftKeyMenu(app);
    EXPECT_TRUE(Has(menu, "Stop") && Has(menu, "Pause") && Has(menu, "Remove") && Has(menu, "Details")) << menu;
    EXPECT_FALSE(Has(menu, "Resume")) << menu;
    app.Pick({"Stop"});
    menu = SoftKeyMenu(app);
    EXPECT_TRUE(Has(menu, "Resume")) << menu;
    // Two rows: no detail tabs.
    app.Do("key control down");
    Tap(app, g.left + 200, g.RowY(2));
    app.Do("key control up");
    menu = SoftKeyMenu(app);
    EXPECT_FALSE(Has(menu, "Details")) << menu;

    // Filter tabs by tap: "Upload" shows nothing (no Select All), "InActive"
    // shows the stopped one, "All" everything.
    Tap(app, g.TabX(2), g.TabY());
    EXPECT_FALSE(Has(SoftKeyMenu(app), "Select All"));
    Tap(app, g.TabX(4), g.TabY());
    EXPECT_TRUE(Has(SoftKeyMenu(app), "Select All"));
    app.Shot("torrents-inactive-filter");
    Tap(app, g.TabX(0), g.TabY());

    // The sort button opens the sort menu with the current column checked.
    Tap(app, g.right - 60, g.TabY());
    std::string sortMenu = app.Do("menu");
    EXPECT_NE(sortMenu.find("text=\"File Name\" enabled=1 checked=1"), std::string::npos) << sortMenu;
    EXPECT_NE(sortMenu.find("text=\"Date\""), std::string::npos) << sortMenu;
    app.Shot("torrents-sort-menu");
    ASSERT_EQ(app.Do("pick \"Size\""), "");
    app.Do("wait-idle");
    ASSERT_EQ(app.Exit(), 0);
    // The first sort of a run is descending, and the list file keeps the order.
    std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].substr(0, 5), "alpha");
    EXPECT_EQ(saved[1].substr(0, 5), "gamma");
    EXPECT_EQ(saved[2].substr(0, 4), "beta");
    EXPECT_EQ(app.Setting("Downloads", "dwSortBy"), "dword:00000001");
}

// Data flows from a loopback seeder; with one download slot, moving the last
// download to the top of the queue makes the engine fetch it next, and pause
// and stop show in the menus and in the saved list.
TEST_F(TorrentsE2E, TransfersQueueMovesPauseAndStop)
{
    fs::path dir = Dir("queue");
    qvx::test::Tracker tracker(dir / "tracker");
    std::vector<Content> contents;
    for (const char* n : {"alpha", "beta", "gamma"})
        contents.push_back(Make(dir, n, 6 * 1024 * 1024, {tracker.AnnounceUrl()}));
    qvx::test::SeederOptions options;
    options.uploadRateLimit = 512 * 1024;
    qvx::test::Seeder seeder(options);
    for (const Content& c : contents) {
        tracker.Allow(c.hash);
        seeder.Seed(c.torrent, dir / "seed");
    }

    Program app("queue");
    Prepare(app, contents, 1);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ListGeometry g = Geometry(app);
    const fs::path dl = app.DeviceRoot() / "dl";
    auto bytes = [&](const std::string& name) {
        std::uintmax_t n = 0;
        std::error_code ec;
        for (const char* f : {"part1.bin", "part2.bin"})
            if (fs::exists(dl / name / f, ec))
                n += fs::file_size(dl / name / f, ec);
        return n;
    };
    // The first download of the queue gets the one slot.
    ASSERT_TRUE(qvx::test::Eventually([&] { return bytes("alpha") > 0; }, 60s));
    std::this_thread::sleep_for(1500ms);  // rates and progress on screen
    app.Shot("torrents-downloading-480x640");
    EXPECT_EQ(bytes("gamma"), 0u);

    // gamma waits for a slot: the queue moves are offered for it once the worker
    // has handed it to the engine (one download a pass after the start); Move To Top.
    Tap(app, g.left + 200, g.RowY(2));
    std::string menu;
    EXPECT_TRUE(qvx::test::Eventually([&] { return Has(menu = SoftKeyMenu(app), "Queue"); }, 60s)) << menu;
    app.Pick({"Queue", "Move To Top"});
    EXPECT_TRUE(qvx::test::Eventually([&] { return bytes("gamma") > 0; }, 60s)) << "gamma never started";
    EXPECT_EQ(bytes("beta"), 0u);

    // Pause the selected (gamma): Resume is offered; Stop alpha.
    app.Pick({"Pause"});
    EXPECT_TRUE(Has(SoftKeyMenu(app), "Resume"));
    Tap(app, g.left + 200, g.RowY(1));  // alpha is second now
    app.Pick({"Stop"});
    app.Shot("torrents-paused-stopped-480x640");
    ASSERT_EQ(app.Exit(), 0);
    std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 3u);
    // Name, paused, stopped (the stored copy's name rule gives every name its
    // ".torrent"; alpha may have finished before it was stopped).
    EXPECT_EQ(saved[0].substr(0, 17), "gamma.torrent 1 0");
    EXPECT_EQ(saved[1].substr(0, 17), "alpha.torrent 0 1");
    EXPECT_EQ(saved[2].substr(0, 16), "beta.torrent 0 0");
}

TEST_F(TorrentsE2E, RemoveWithAndWithoutTheFiles)
{
    fs::path dir = Dir("remove");
    std::vector<Content> contents = {Make(dir, "alpha", 300000), Make(dir, "beta", 300000),
                                     Make(dir, "gamma", 300000)};
    Program app("remove");
    Prepare(app, contents);
    // Unfinished data of all three on the device: every file but the last byte.
    for (const Content& c : contents) {
        fs::copy(dir / "seed" / c.name, app.DeviceRoot() / "dl" / c.name, fs::copy_options::recursive);
        fs::resize_file(app.DeviceRoot() / "dl" / c.name / "part2.bin", c.layout[1].size - 1);
    }
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ListGeometry g = Geometry(app);
    const fs::path dl = app.DeviceRoot() / "dl";

    // alpha with its files.
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Remove"});
    EXPECT_NE(Answer(app, "yes").find("delete the selected item"), std::string::npos);
    EXPECT_NE(Answer(app, "yes").find("delete the file(s) too"), std::string::npos);
    // beta, keeping them (now the first row).
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Remove"});
    Answer(app, "yes");
    Answer(app, "no");
    // gamma: No at the first question keeps it.
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Remove"});
    Answer(app, "no");
    app.Shot("torrents-after-remove-480x640");
    ASSERT_EQ(app.Exit(), 0);

    EXPECT_FALSE(fs::exists(dl / "alpha" / "part1.bin"));
    EXPECT_FALSE(fs::exists(dl / "alpha" / "part2.bin"));
    EXPECT_TRUE(fs::exists(dl / "beta" / "part1.bin"));
    EXPECT_TRUE(fs::exists(dl / "beta" / "part2.bin"));
    std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].substr(0, 5), "gamma");
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "alpha.torrent"));
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "beta.torrent"));
}

// Bytes of `got` that already hold what `want` holds, in 16 KiB blocks (the
// engine's request size): what the client has received and written. File
// sizes say nothing here, as the engine may give a file its full size at once.
std::uintmax_t ReceivedBytes(const fs::path& want, const fs::path& got)
{
    std::ifstream a(want, std::ios::binary), b(got, std::ios::binary);
    if (!a || !b)
        return 0;
    std::uintmax_t n = 0;
    std::vector<char> x(16384), y(16384);
    for (;;) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        const std::streamsize ra = a.gcount();
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        const std::streamsize rb = b.gcount();
        if (ra <= 0)
            break;
        if (rb == ra && std::equal(x.begin(), x.begin() + ra, y.begin()))
            n += static_cast<std::uintmax_t>(ra);
        if (rb < ra)
            break;
    }
    return n;
}

// A download limit typed into the rate dialog holds on the wire. The download
// waits stopped while the limit is set: the dialog is reached from the context
// menu (tap-and-hold on the row, Details, Transfers) and the pane's soft-key
// menu; back on the list, Resume from the context menu starts it. The seeder
// sends as fast as loopback allows.
TEST_F(TorrentsE2E, ContextMenuAndADownloadLimitSetInTheRateDialogHoldOnTheWire)
{
    fs::path dir = Dir("rate");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::uintmax_t total = 16 * 1024 * 1024;
    Content c = Make(dir, "album", total, {tracker.AnnounceUrl()});
    qvx::test::Seeder seeder;
    tracker.Allow(c.hash);
    seeder.Seed(c.torrent, dir / "seed");

    Program app("rate");
    Prepare(app, {c}, 4, true);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ListGeometry g = Geometry(app);
    const std::string row0 = std::to_string(g.left + 200) + " " + std::to_string(g.RowY(0));
    auto received = [&] {
        std::uintmax_t n = 0;
        for (const auto& f : c.layout)
            n += ReceivedBytes(dir / "seed" / c.name / f.path, app.DeviceRoot() / "dl" / c.name / f.path);
        return n;
    };

    // Tap-and-hold on the unselected row selects it and opens the context menu.
    ASSERT_EQ(app.Do("hold " + row0), "");
    app.Do("wait-idle");
    std::string menu = app.Do("menu");
    for (const char* item : {"Stop", "Pause", "Resume", "Remove", "Details", "Deselect All", "Select All"})
        EXPECT_NE(menu.find(std::string("text=\"") + item + "\""), std::string::npos) << item << "\n" << menu;
    app.Shot("torrents-context-menu-480x640");
    ASSERT_EQ(app.Do("pick Details"), "");
    app.Do("wait-idle");
    // The context menu's detail tabs leave out Trackers.
    std::string tabs = app.Do("menu");
    EXPECT_NE(tabs.find("text=\"Transfers\""), std::string::npos) << tabs;
    EXPECT_EQ(tabs.find("text=\"Trackers\""), std::string::npos) << tabs;
    ASSERT_EQ(app.Do("pick Transfers"), "");
    app.Do("wait-idle");

    // The Transfers pane's soft-key menu opens the rate dialog.
    app.Pick({"Set Download Limit..."});
    ASSERT_TRUE(qvx::test::Eventually([&] { return !TreeLine(app.Tree(), "class=\"#32770\"").empty(); }));
    EXPECT_NE(TreeLine(app.Tree(), " id=1003 .*text=\"Download Limit\""), "") << app.Tree();
    const std::string field = TreeLine(app.Tree(), " id=1001 ");
    ASSERT_NE(field, "");
    ASSERT_EQ(app.Do("tap " + qvx::test::CentreOf(field)), "");
    ASSERT_EQ(app.Do("key END"), "");
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(app.Do("key BACK"), "");
    ASSERT_EQ(app.Do("text 200"), "");
    app.Do("wait-idle");
    EXPECT_NE(TreeLine(app.Tree(), " id=1001 .*text=\"200\""), "") << app.Tree();
    app.Shot("torrents-rate-dialog-480x640");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_TRUE(qvx::test::Eventually([&] { return TreeLine(app.Tree(), "class=\"#32770\"").empty(); }));

    // Back on the list, Resume from the context menu.
    app.Pick({"Close Detail"});
    ASSERT_EQ(app.Do("hold " + row0), "");
    app.Do("wait-idle");
    ASSERT_EQ(app.Do("pick Resume"), "");
    app.Do("wait-idle");

    // Past the start (two seconds' worth at the limit), the bytes written over
    // a window; each count is timed at the middle of its reading.
    ASSERT_TRUE(qvx::test::Eventually([&] { return received() >= 400 * 1024; })) << "the download did not get going";
    auto sample = [&] {
        const auto before = std::chrono::steady_clock::now();
        const std::uintmax_t n = received();
        return std::make_pair(before + (std::chrono::steady_clock::now() - before) / 2, n);
    };
    const auto [t0, b0] = sample();
    std::this_thread::sleep_for(8s);
    const auto [t1, b1] = sample();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    ASSERT_LT(b1, total) << "the download finished inside the window";
    const double ratio = static_cast<double>(b1 - b0) / seconds / (200.0 * 1024);
    RecordProperty("download_rate_ratio", std::to_string(ratio));
    std::printf("download limit 200 KB/s: %.0f bytes in %.2f s, %.3f x the limit\n", static_cast<double>(b1 - b0),
                seconds, ratio);
    // The limit caps the rate; a busy machine keeps it well below, so only the
    // cap is held to here, and the exact limit is read from the saved list below.
    EXPECT_GT(ratio, 0.0);
    EXPECT_LE(ratio, 1.2);
    app.Shot("torrents-downloading-limited-480x640");

    ASSERT_EQ(app.Exit(), 0);
    std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 1u);
    // "name paused stopped completed upload download"
    EXPECT_NE(saved[0].find(" 0 0 0 "), std::string::npos) << saved[0];
    EXPECT_EQ(saved[0].substr(saved[0].rfind(' ') + 1), "204800") << saved[0];
}

}  // namespace

namespace {

// The rate dialog keeps what is typed: a number above the range means no
// limit however many digits it has, as 2000 does. Each round sets 250 KB/s
// first, so that a dialog which kept the old limit shows it.
TEST_F(TorrentsE2E, RateDialogTakesEveryNumberAboveTheRangeAsNoLimit)
{
    fs::path dir = Dir("rate-typed");
    Content c = Make(dir, "typed", 200000);
    Program app("rate-typed");
    Prepare(app, {c}, 4, true);
    auto setLimit = [&](const std::string& digits, const std::string& shot) {
        app.Pick({"Set Download Limit..."});
        ASSERT_TRUE(qvx::test::Eventually([&] { return !TreeLine(app.Tree(), "class=\"#32770\"").empty(); }));
        const std::string field = TreeLine(app.Tree(), " id=1001 ");
        ASSERT_NE(field, "");
        ASSERT_EQ(app.Do("tap " + qvx::test::CentreOf(field)), "");
        ASSERT_EQ(app.Do("key END"), "");
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(app.Do("key BACK"), "");
        for (char digit : digits)
            ASSERT_EQ(app.Do(std::string("key ") + digit), "");
        app.Do("wait-idle");
        EXPECT_NE(TreeLine(app.Tree(), " id=1001 .*text=\"" + digits + "\""), "") << app.Tree();
        if (!shot.empty())
            app.Shot(shot);
        ASSERT_EQ(app.Do("softkey right"), "");  // OK
        ASSERT_TRUE(qvx::test::Eventually([&] { return TreeLine(app.Tree(), "class=\"#32770\"").empty(); }));
    };
    const struct {
        const char* typed;
        const char* screen;
    } rounds[] = {{"3000000000", "--screen=480x640@192"}, {"99999999999", "--screen=240x320@96"}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.typed);
        ASSERT_TRUE(app.Start({r.screen}));
        ListGeometry g = Geometry(app);
        const int rowY = std::string(r.screen).find("@96") != std::string::npos ? g.top + 24 + 22 : g.RowY(0);
        ASSERT_EQ(app.Do("hold " + std::to_string(g.left + 60) + " " + std::to_string(rowY)), "");
        app.Do("wait-idle");
        ASSERT_EQ(app.Do("pick Details"), "");
        app.Do("wait-idle");
        ASSERT_EQ(app.Do("pick Transfers"), "");
        app.Do("wait-idle");
        setLimit("250", "");
        setLimit(r.typed, std::string("rate-typed-") + r.typed);
        ASSERT_EQ(app.Exit(), 0);
        std::vector<std::string> saved = Saved(app);
        ASSERT_EQ(saved.size(), 1u);
        // "name paused stopped completed upload download": no download limit.
        EXPECT_EQ(saved[0].substr(saved[0].rfind(' ') + 1), "-1") << saved[0];
    }
}

// The remove questions are modal to the list: while each is open, taps on other
// rows and on a filter tab change nothing, and the command removes exactly the
// downloads selected when Remove was chosen. The questions are answered by
// tapping their buttons.
TEST_F(TorrentsE2E, RemoveActsOnTheDownloadsChosenWhileItsQuestionsAreOpen)
{
    fs::path dir = Dir("remove-modal");
    std::vector<Content> contents;
    for (const char* n : {"a1", "b2", "c3", "d4"})
        contents.push_back(Make(dir, n, 200000));
    Program app("remove-modal");
    Prepare(app, contents, 4, true);
    for (const Content& c : contents) {
        fs::copy(dir / "seed" / c.name, app.DeviceRoot() / "dl" / c.name, fs::copy_options::recursive);
        fs::resize_file(app.DeviceRoot() / "dl" / c.name / "part2.bin", c.layout[1].size - 1);
    }
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ListGeometry g = Geometry(app);
    const int x = g.left + 200;
    // a1 and c3 chosen.
    Tap(app, x, g.RowY(0));
    app.Do("key control down");
    Tap(app, x, g.RowY(2));
    app.Do("key control up");

    // Waits for the question with `text` and, while it is open, taps the other
    // rows and the "Download" filter tab; then taps its button.
    auto answer = [&](const std::string& text, const std::string& button) {
        std::string box;
        qvx::test::Eventually([&] { return (box = app.Do("msgbox")).find(text) != std::string::npos; });
        ASSERT_NE(box.find(text), std::string::npos) << box;
        EXPECT_NE(box.find("caption=\"Quorvelix\""), std::string::npos) << box;
        for (int row : {1, 3})
            Tap(app, x, g.RowY(row));
        Tap(app, g.TabX(1), g.TabY());
        // The box is still the one open, and the window under it refuses input.
        EXPECT_NE(app.Do("msgbox").find(text), std::string::npos);
        const std::string frame = TreeLine(app.Tree(), "class=\"AfxQVX3\"");
        EXPECT_NE(frame.find("enabled=0"), std::string::npos) << frame;
        const std::string yes = TreeLine(app.Tree(), " id=\\d+ text=\"" + button + "\" rect=");
        ASSERT_NE(yes, "") << app.Tree();
        ASSERT_EQ(app.Do("tap " + qvx::test::CentreOf(yes)), "");
        app.Do("wait-idle");
    };
    app.Pick({"Remove"});
    answer("delete the selected item", "Yes");
    answer("delete the file(s) too", "Yes");  // a1 with its files
    answer("delete the file(s) too", "No");   // c3 keeps them
    app.Do("wait-idle");
    EXPECT_EQ(app.Do("msgbox").rfind("error", 0), 0u);
    ASSERT_EQ(app.Exit(), 0);

    const fs::path dl = app.DeviceRoot() / "dl";
    EXPECT_FALSE(fs::exists(dl / "a1" / "part1.bin"));
    EXPECT_FALSE(fs::exists(dl / "a1" / "part2.bin"));
    for (const char* kept : {"b2", "c3", "d4"}) {
        EXPECT_TRUE(fs::exists(dl / kept / "part1.bin")) << kept;
        EXPECT_TRUE(fs::exists(dl / kept / "part2.bin")) << kept;
    }
    std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].substr(0, 2), "b2");
    EXPECT_EQ(saved[1].substr(0, 2), "d4");
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "a1.torrent"));
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "c3.torrent"));
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "b2.torrent"));
}

}  // namespace
