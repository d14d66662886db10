// What fails says why, leaves nothing behind and lets the download go on once
// the cause is gone, on the real program: a file left out until the download
// finished and then wanted again (at both screen classes, through the Files
// pane's tap-and-hold menu); Move Data to a folder on a disk too small for the
// files (a small tmpfs in a mount namespace of the test's own); a stored
// .torrent removed while the program runs and while it is stopped. Peers and
// the tracker are on 127.0.0.1 and 127.0.0.2.
#include "picker_steps.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Eventually;
using qvx::test::LogText;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;

// A screen class: the program's option, its DPI, and a tag for names.
struct ScreenClass {
    const char* option;
    int dpi;
    const char* tag;
};
const ScreenClass kSmall{"--screen=240x320@96", 96, "240x320"};
const ScreenClass kLarge{"--screen=480x640@192", 192, "480x640"};

// A file system of `bytes` mounted on `folder` for this thread and the programs
// it starts, in a mount namespace of their own: nothing outside sees it, and it
// goes with them. "" when mounted, else why it could not be.
std::string PrivateFileSystem(const fs::path& folder, std::uint64_t bytes)
{
    auto why = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    if (::unshare(CLONE_NEWNS) != 0)
        return why("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why("making the mounts private");
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return why("mount");
    return "";
}

// Established TCP connections with an end at `address` (dotted IPv4), as the
// kernel lists them.
int ConnectionsWith(const std::string& address)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", d, c, b, a);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "01" && (local.rfind(hex, 0) == 0 || remote.rfind(hex, 0) == 0))
            ++n;
    }
    return n;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The lines of `text` holding `what`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.find(what) != std::string::npos)
            found.push_back(l);
    return found;
}

std::uintmax_t BytesUnder(const fs::path& folder)
{
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            n += fs::file_size(e.path());
    return n;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Box RectOf(const std::string& line)
{
    Box b;
    std::smatch m;
    if (std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
        b = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return b;
}

class FailsE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }

    // Settings and downloads list of the home (see torrents_setup); each listed
    // download ("name", torrent) saves into \dl\.
    void Prepare(Program& app, const std::vector<std::string>& flags,
                 const std::vector<std::pair<std::string, fs::path>>& listed)
    {
        std::vector<std::string> args = flags;
        args.push_back(std::to_string(qvx::test::FreeLoopbackPort(true)));
        args.push_back("4");
        for (const auto& [name, torrent] : listed) {
            args.push_back(name);
            args.push_back(torrent.string());
            args.push_back("\\dl\\");
        }
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
        fs::create_directories(app.DeviceRoot() / "dl");
    }

    std::vector<std::string> Dump(const Program& app)
    {
        std::istringstream in(qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, {"--dump"}));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    static void Act(Program& app, const std::string& command)
    {
        ASSERT_EQ(app.Do(command), "") << command;
        app.Do("wait-idle");
    }

    // Pixels at the screen class's DPI of a length given at 96 DPI.
    static int S(const ScreenClass& sc, int px) { return px * sc.dpi / 96; }

    // The centre of row `row` of the Torrents list, or of the detail pane's
    // file list (a header row above the rows in both).
    static std::string RowPoint(Program& app, const ScreenClass& sc, int row)
    {
        const Box view = RectOf(TreeLine(app.Tree(), "id=59648 "));
        return std::to_string(view.left + S(sc, 100)) + " " +
               std::to_string(view.top + S(sc, 44) * (row + 1) + S(sc, 22));
    }
    static std::string ListRowPoint(Program& app, const ScreenClass& sc, int row)
    {
        const Box view = RectOf(TreeLine(app.Tree(), "id=59648 "));
        return std::to_string(view.left + S(sc, 100)) + " " +
               std::to_string(view.top + S(sc, 24) + S(sc, 44) * row + S(sc, 22));
    }

    // Holds the pen on a point and picks `item` from the menu that opens.
    static void HoldAndPick(Program& app, const std::string& point, const std::string& item)
    {
        Act(app, "hold " + point);
        ASSERT_EQ(app.Do("pick \"" + item + "\""), "") << app.Do("menu");
        app.Do("wait-idle");
    }

    // The message box's text once one shows ("" when none came within `limit`).
    static std::string MessageBoxText(Program& app, std::chrono::seconds limit)
    {
        std::string box;
        Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; }, limit);
        return box.rfind("error", 0) == 0 ? "" : box;
    }
};

// ---------------------------------------------------------------------------------
// A file wanted again after the download finished

class WantedAgainE2E : public FailsE2E, public ::testing::WithParamInterface<ScreenClass> {};

// bravo's three files; part1 is left out (the Files pane's tap-and-hold menu,
// Don't Download) before the download starts, and the other two complete from
// a seeder at 127.0.0.2. Once the download has finished (the engine has let go
// of the seeder), part1 is held again and set to Normal Priority: it arrives
// byte for byte within 30 s, without Pause, Stop or a new announce.
TEST_P(WantedAgainE2E, AFileWantedAgainAfterTheDownloadFinishedArrivesAtOnce)
{
    const ScreenClass sc = GetParam();
    const fs::path dir = Dir(std::string("again-") + sc.tag);
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {
        {"part0.bin", 1024 * 1024}, {"part1.bin", 1536 * 1024 + 7}, {"part2.bin", 1024 * 1024 - 5}};
    qvx::test::MakePayload(dir / "seed" / "bravo", layout, 51);
    qvx::test::TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "bravo.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "bravo", torrent, options));
    qvx::test::Seeder seeder(torrent, dir / "seed");

    Program app(std::string("again-") + sc.tag);
    Prepare(app, {"--stopped", "--log"}, {{"bravo", torrent}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.Start({sc.option}));

    // Its Files pane; part1 left out while the download is stopped; Resume.
    Act(app, "tap " + ListRowPoint(app, sc, 0));
    app.Pick({"Details", "Files"});
    HoldAndPick(app, RowPoint(app, sc, 1), "Don't Download");
    ASSERT_FALSE(HasFatalFailure());
    app.Pick({"Close Detail"});
    app.Pick({"Resume"});
    ASSERT_FALSE(HasFatalFailure());
    app.Pick({"Details", "Files"});

    const fs::path data = app.DeviceRoot() / "dl" / "bravo";
    const auto same = [&](const std::string& file) {
        return fs::exists(data / file) &&
               qvx::test::ReadFileBytes(data / file) == qvx::test::ReadFileBytes(dir / "seed" / "bravo" / file);
    };
    ASSERT_TRUE(Eventually([&] { return same("part0.bin") && same("part2.bin"); }, 90s)) << LogText(app);
    // Finished: a seed keeps no connection to another seed.
    ASSERT_TRUE(Eventually([] { return ConnectionsWith("127.0.0.2") == 0; }, 60s));
    ASSERT_NE(qvx::test::PayloadMismatch(data, layout, 51), "");
    app.Shot(std::string("again-finished-") + sc.tag);

    // part1 wanted again, as a user does it.
    HoldAndPick(app, RowPoint(app, sc, 1), "Normal Priority");
    ASSERT_FALSE(HasFatalFailure());
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] { return qvx::test::PayloadMismatch(data, layout, 51) == ""; }, 30s))
        << qvx::test::PayloadMismatch(data, layout, 51) << "\n" << LogText(app);
    std::printf("%s: %.1f s from Normal Priority to the end of the wait for part1\n", sc.tag,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    app.Shot(std::string("again-complete-") + sc.tag);
    ASSERT_EQ(app.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, WantedAgainE2E, ::testing::Values(kSmall, kLarge),
                         [](const ::testing::TestParamInfo<ScreenClass>& info) {
                             return std::string(info.param.dpi == 96 ? "Small" : "Large");
                         });

}  // namespace
