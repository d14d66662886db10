// The Torrents screen's list on the real program where one download could be
// taken for another: a download handed over by a second start and added at the
// top of the queue while a row has the focus, the detail view open on a
// download that finishes and so leaves the "Download" filter, and two
// downloads of one name side by side. What counts is what the keys and the remove command act on,
// checked in the soft-key menu's offer, the files on disk and the downloads
// list the program saves at exit.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::CentreOf;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TreeLine;

void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    app.Do("wait-idle");
}

void PressEnter(Program& app)
{
    Act(app, "key RETURN down");
    Act(app, "key RETURN up");
}

// The caption of the first visible top-level window that is a dialog ("" when
// the top window is none).
std::string TopDialog(Program& app)
{
    std::istringstream in(app.Tree());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ' ' || line.find(" visible=1") == std::string::npos)
            continue;
        std::smatch m;
        if (std::regex_search(line, m, std::regex("class=\"#32770\" id=0 text=\"([^\"]*)\"")))
            return m[1].str();
        return "";
    }
    return "";
}

// The soft-key menu (closed again) offers `item`.
bool Offers(Program& app, const std::string& item, std::string* menu = nullptr)
{
    const std::string items = "|" + app.SoftKeyMenu();
    if (menu)
        *menu = items;
    return items.find("|" + item + "|") != std::string::npos;
}

// Names of the saved downloads, in list order (a dump line is the name and
// five numbers; a name may hold spaces).
std::vector<std::string> SavedNames(const Program& app)
{
    std::istringstream in(qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, {"--dump"}));
    std::vector<std::string> names;
    for (std::string l; std::getline(in, l);) {
        size_t end = l.size();
        for (int field = 0; field < 5 && end != std::string::npos && end > 0; ++field)
            end = l.rfind(' ', end - 1);
        names.push_back(end == std::string::npos ? l : l.substr(0, end));
    }
    return names;
}

// The focus stays on its download when a download handed over by a second
// start is added at the top of the queue above it: Enter then unmarks the row
// the user had marked and focused, not the one that moved under the focus, and
// Remove takes that download.
TEST(ListsE2E, TheFocusStaysOnItsDownloadWhenAnAddLandsAboveIt)
{
    Program app("focus-follows");
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("focus-follows");
    std::vector<std::string> args = {"--stopped", std::to_string(qvx::test::FreeLoopbackPort(true)), "4"};
    for (const char* name : {"a1", "b2", "c3"}) {
        qvx::test::MakePayload(dir / "seed" / name, {{"part.bin", 100000}}, 7);
        const fs::path torrent = dir / (std::string(name) + ".torrent");
        qvx::test::MakeTorrent(dir / "seed" / name, torrent, {});
        args.insert(args.end(), {name, torrent.string(), "\\dl\\"});
    }
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
    ASSERT_EQ(status, 0);
    fs::create_directories(app.DeviceRoot() / "dl");
    const fs::path handed = app.DeviceRoot() / "in" / "handed.torrent";
    qvx::test::MakePayload(app.DeviceRoot() / "in" / "payload", {{"handed.bin", 50000}}, 8);
    qvx::test::MakeTorrent(app.DeviceRoot() / "in" / "payload" / "handed.bin", handed, {});

    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    // Rows of 88 pixels below a header of 48: c3, the third row, marked and focused.
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 .*rect=");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    const int x = std::stoi(m[1]) + 200, top = std::stoi(m[2]) + 48;
    Act(app, "tap " + std::to_string(x) + " " + std::to_string(top + 88 * 2 + 44));
    ASSERT_TRUE(Offers(app, "Remove"));

    // Added at the top of the queue: the rows below it move down by one.
    ASSERT_EQ(app.RunSecond({handed.string()}), 255);
    ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "Add Torrent Download"; })) << app.Tree();
    app.Pick({"Miscellaneous"});
    ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "Miscellaneous"; })) << app.Tree();
    const std::string top_of_queue = TreeLine(app.Tree(), " id=1022 text=\"Top of queue\" rect=");
    ASSERT_NE(top_of_queue, "") << app.Tree();
    Act(app, "tap " + CentreOf(top_of_queue));
    Act(app, "softkey right");  // OK
    ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "Add Torrent Download"; })) << app.Tree();
    app.Pick({"OK"});
    ASSERT_TRUE(Eventually([&] { return TopDialog(app).empty(); })) << app.Tree();
    app.Do("wait-idle");

    // Enter unmarks c3: nothing is marked, and no command on a selection is offered.
    PressEnter(app);
    std::string menu;
    EXPECT_FALSE(Offers(app, "Remove", &menu)) << menu;
    // Enter again marks it, and Remove (keeping the files) takes it alone.
    PressEnter(app);
    app.Pick({"Remove"});
    for (const char* answer : {"Yes", "No"}) {
        ASSERT_TRUE(Eventually([&] { return app.Do("msgbox").rfind("error", 0) != 0; }));
        Act(app, std::string("answer ") + answer);
    }
    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> saved = SavedNames(app);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], "handed.bin.torrent");
    EXPECT_EQ(saved[1], "a1.torrent");
    EXPECT_EQ(saved[2], "b2.torrent");
}

// The detail view open on X under the "Download" filter while X finishes
// (from a seeder on 127.0.0.2): the next rebuild of the rows, which a handed
// over download brings, leaves X out of the filter, and the view closes rather
// than staying open with nothing to show. Hand-overs are repeated until the
// program has seen X finished, within a bound.
TEST(ListsE2E, TheDetailViewClosesWhenItsDownloadLeavesTheFilter)
{
    Program app("detail-leaves-filter");
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("detail-leaves-filter");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {{"x.bin", 600000}};
    qvx::test::MakePayload(dir / "seed" / "x", layout, 5);
    qvx::test::TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "x.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "x", torrent, options));
    qvx::test::SeederOptions seeding;
    seeding.uploadRateLimit = 100 * 1024;  // some seconds: the view is open before it ends
    qvx::test::Seeder seeder(torrent, dir / "seed", seeding);
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "x", torrent.string(),
                                 "\\dl\\"},
                                &status);
    ASSERT_EQ(status, 0);
    fs::create_directories(app.DeviceRoot() / "dl");
    const int kHandOvers = 15;
    std::vector<fs::path> handed;
    for (int i = 0; i < kHandOvers; ++i) {
        const fs::path payload = app.DeviceRoot() / "in" / ("p" + std::to_string(i));
        const std::string file = "handed" + std::to_string(i) + ".bin";
        qvx::test::MakePayload(payload, {{file, 3000u + static_cast<unsigned>(i)}}, 40u + static_cast<unsigned>(i));
        handed.push_back(app.DeviceRoot() / "in" / ("h" + std::to_string(i) + ".torrent"));
        qvx::test::MakeTorrent(payload / file, handed.back(), {});
    }

    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 .*rect=");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    const int left = std::stoi(m[1]), top = std::stoi(m[2]);
    Act(app, "tap " + std::to_string(left + 8 + 26 + 11) + " " + std::to_string(top + 21));  // "Download"
    Act(app, "tap " + std::to_string(left + 200) + " " + std::to_string(top + 48 + 44));
    app.Pick({"Details", "General"});
    ASSERT_TRUE(Offers(app, "Close Detail"));
    ASSERT_EQ(qvx::test::PayloadMismatchOnceWritten(app.DeviceRoot() / "dl" / "x", layout, 5,
                                                    std::chrono::seconds(60)),
              "");

    bool closed = false;
    for (int i = 0; i < kHandOvers && !closed; ++i) {
        ASSERT_EQ(app.RunSecond({handed[size_t(i)].string()}), 255);
        ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "Add Torrent Download"; })) << app.Tree();
        app.Pick({"OK"});
        ASSERT_TRUE(Eventually([&] { return TopDialog(app).empty(); })) << app.Tree();
        app.Do("wait-idle");
        closed = !Offers(app, "Close Detail");
    }
    EXPECT_TRUE(closed) << "the detail view stayed open on a download no longer a row";
    // The list's own menu, under its filter: no selected row, so no command on one.
    std::string menu;
    EXPECT_TRUE(Offers(app, "Filter", &menu)) << menu;
    EXPECT_FALSE(Offers(app, "Remove", &menu)) << menu;
    ASSERT_EQ(app.Exit(), 0);
}

// Two torrents of one name, each in a folder of its own, side by side: Remove
// with the files on the second takes its files and its stored .torrent only.
TEST(ListsE2E, RemovingOneOfTwoDownloadsOfOneNameTakesOnlyItsFiles)
{
    Program app("same-name-remove");
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("same-name-remove");
    const std::vector<qvx::test::PayloadFile> layout = {{"data.bin", 120000}};
    std::vector<std::string> args = {"--stopped", std::to_string(qvx::test::FreeLoopbackPort(true)), "4"};
    for (const char* folder : {"a", "b"}) {
        qvx::test::MakePayload(dir / folder / "same", layout, folder[0]);
        const fs::path torrent = dir / (std::string(folder) + ".torrent");
        qvx::test::MakeTorrent(dir / folder / "same", torrent, {});
        const std::string name = folder[0] == 'a' ? "same.torrent" : "same (2).torrent";
        args.insert(args.end(), {name, torrent.string(), std::string("\\") + folder + "\\"});
        fs::create_directories(app.DeviceRoot() / folder);
        fs::copy(dir / folder / "same", app.DeviceRoot() / folder / "same", fs::copy_options::recursive);
    }
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
    ASSERT_EQ(status, 0);

    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 .*rect=");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    Act(app, "tap " + std::to_string(std::stoi(m[1]) + 200) + " " + std::to_string(std::stoi(m[2]) + 48 + 88 + 44));
    app.Pick({"Remove"});
    for (const char* answer : {"Yes", "Yes"}) {
        ASSERT_TRUE(Eventually([&] { return app.Do("msgbox").rfind("error", 0) != 0; }));
        Act(app, std::string("answer ") + answer);
    }
    ASSERT_EQ(app.Exit(), 0);

    EXPECT_EQ(qvx::test::PayloadMismatch(app.DeviceRoot() / "a" / "same", layout, 'a'), "");
    EXPECT_FALSE(fs::exists(app.DeviceRoot() / "b" / "same" / "data.bin"));
    EXPECT_EQ(SavedNames(app), std::vector<std::string>{"same.torrent"});
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "same.torrent"));
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "same (2).torrent"));
}

}  // namespace
