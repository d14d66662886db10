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
#include <cstdlib>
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

    // A screenshot of the program, also copied to the folder QVX_FAILS_SHOTS
    // names, when it is set.
    static void Shot(Program& app, const std::string& name)
    {
        const std::string path = app.Shot(name);
        ASSERT_NE(path, "");
        if (const char* dir = std::getenv("QVX_FAILS_SHOTS"))
            fs::copy_file(path, fs::path(dir) / fs::path(path).filename(), fs::copy_options::overwrite_existing);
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
    Shot(app, std::string("again-finished-") + sc.tag);

    // part1 wanted again, as a user does it.
    HoldAndPick(app, RowPoint(app, sc, 1), "Normal Priority");
    ASSERT_FALSE(HasFatalFailure());
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] { return qvx::test::PayloadMismatch(data, layout, 51) == ""; }, 30s))
        << qvx::test::PayloadMismatch(data, layout, 51) << "\n" << LogText(app);
    std::printf("%s: %.1f s from Normal Priority to the end of the wait for part1\n", sc.tag,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    Shot(app, std::string("again-complete-") + sc.tag);
    ASSERT_EQ(app.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, WantedAgainE2E, ::testing::Values(kSmall, kLarge),
                         [](const ::testing::TestParamInfo<ScreenClass>& info) {
                             return std::string(info.param.dpi == 96 ? "Small" : "Large");
                         });

// ---------------------------------------------------------------------------------
// Move Data to a disk too small

class MoveToFullDiskE2E : public FailsE2E, public ::testing::WithParamInterface<ScreenClass> {};

// A complete download of 12 MiB (three files) moved to \small, a disk of
// 8 MiB: the engine copies the first file, runs out of room in the second and
// gives up. The user is told in a message box naming the folder and the
// cause; the log has one line, with device paths only; nothing of the move is
// left at \small, while a file that was there before stays; the download
// goes on from \dl, where its files are whole, and it seeds them to a new
// peer. The box is looked at upright and turned.
TEST_P(MoveToFullDiskE2E, AMoveToAFullDiskIsToldAndLeavesNothingBehind)
{
    const ScreenClass sc = GetParam();
    Program app(std::string("move-full-") + sc.tag);
    const fs::path small = app.DeviceRoot() / "small";
    const std::string why = PrivateFileSystem(small, 8 * 1024 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "a small disk needs a private mount namespace, which this machine refuses (" << why << ")";
    struct Unmount {
        fs::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{small};
    qvx::test::WriteFileBytes(small / "before.txt", "here before the move");

    const fs::path dir = Dir(std::string("move-full-") + sc.tag);
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {
        {"f01.bin", 4 * 1024 * 1024}, {"f02.bin", 4 * 1024 * 1024}, {"f03.bin", 4 * 1024 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "multi", layout, 61);
    qvx::test::TorrentOptions options;
    options.pieceSize = 256 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "multi.torrent";
    const std::string hash = qvx::test::MakeTorrent(dir / "seed" / "multi", torrent, options);
    tracker.Allow(hash);
    Prepare(app, {"--log"}, {{"multi", torrent}});
    ASSERT_FALSE(HasFatalFailure());
    qvx::test::MakePayload(app.DeviceRoot() / "dl" / "multi", layout, 61);
    ASSERT_TRUE(app.Start({sc.option}));

    // aria2c on 127.0.0.2 learns of the program from the tracker and fetches
    // the whole download: it seeds.
    const auto fetch = [&](const std::string& when) {
        const fs::path peer = Dir(std::string("move-full-peer-") + when + "-" + sc.tag);
        qvx::test::ChildProcess aria2(
            {"aria2c", "--dir=" + peer.string(), "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
             "--enable-peer-exchange=false", "--disable-ipv6=true", "--interface=127.0.0.2", "--seed-time=0",
             "--bt-stop-timeout=60", "--bt-tracker-interval=1",
             "--listen-port=" + std::to_string(qvx::test::FreeLoopbackPort()), "--console-log-level=warn",
             "--summary-interval=0", torrent.string()},
            peer, peer / "aria2.log", 90s);
        EXPECT_TRUE(Eventually([&] { return !aria2.Running(); }, 90s)) << when;
        EXPECT_EQ(aria2.ExitCode(), 0) << when << "\n" << qvx::test::ReadFileBytes(peer / "aria2.log") << LogText(app);
        EXPECT_EQ(qvx::test::PayloadMismatch(peer / "multi", layout, 61), "") << when;
    };
    fetch("before");

    // Details > General > Move Data..., the folder \small.
    Act(app, "tap " + ListRowPoint(app, sc, 0));
    app.Pick({"Details", "General"});
    app.Pick({"Move Data..."});
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select Folder"; })) << app.Tree();
    qvx::test::steps::TapOn(app, "item depth=1 text=\"small\"");
    ASSERT_EQ(app.Do("softkey right"), "");
    const std::string box = MessageBoxText(app, 60s);
    EXPECT_NE(box.find("multi.torrent was not moved to \\\\small: the disk is full."), std::string::npos) << box;
    app.Do("wait-idle");  // the box's button paints after the box
    Shot(app, std::string("move-full-") + sc.tag);
    Act(app, "rotate");
    Shot(app, std::string("move-full-turned-") + sc.tag);
    Act(app, "rotate");
    ASSERT_EQ(app.Do("answer ok"), "");
    app.Do("wait-idle");

    // Nothing of the move is left; what was there stays.
    EXPECT_EQ(BytesUnder(small), fs::file_size(small / "before.txt"));
    EXPECT_FALSE(fs::exists(small / "multi"));
    const std::string log = LogText(app);
    const std::vector<std::string> told = LinesWith(log, "was not moved");
    ASSERT_EQ(told.size(), 1u) << log;
    EXPECT_NE(told[0].find("multi.torrent was not moved to \\small: the disk is full; its files stay in \\dl"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(told[0].find(app.Home().string()), std::string::npos) << "a host path: " << told[0];
    EXPECT_EQ(LinesWith(log, "stopped:").size(), 0u) << log;

    // It goes on from \dl: whole there, and seeded to a new peer.
    EXPECT_EQ(qvx::test::PayloadMismatch(app.DeviceRoot() / "dl" / "multi", layout, 61), "");
    fetch("after");
    ASSERT_EQ(app.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, MoveToFullDiskE2E, ::testing::Values(kSmall, kLarge),
                         [](const ::testing::TestParamInfo<ScreenClass>& info) {
                             return std::string(info.param.dpi == 96 ? "Small" : "Large");
                         });

// ---------------------------------------------------------------------------------
// A stored .torrent that goes missing

// Two stopped downloads, gone and behind; gone's stored .torrent is removed
// while the program runs, and both are resumed. The log names gone and the
// missing file once; gone still holds behind back, and the list file, which
// does not change, is not written again while the worker tries gone over and
// over (watched over a span of several tries: what does not happen can only
// be watched for a while). At the next start gone is left out, and the log
// says so once.
TEST_F(FailsE2E, AMissingStoredTorrentIsNamedOnceAndTheListIsNotRewritten)
{
    const fs::path dir = Dir("gone");
    std::vector<std::pair<std::string, fs::path>> listed;
    for (const char* name : {"gone", "behind"}) {
        qvx::test::MakePayload(dir / "seed" / name, {{"f.bin", 20000}}, 71);
        qvx::test::MakeTorrent(dir / "seed" / name, dir / (std::string(name) + ".torrent"));
        listed.emplace_back(name, dir / (std::string(name) + ".torrent"));
    }
    Program app("gone");
    Prepare(app, {"--stopped", "--log"}, listed);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.Start({kLarge.option}));
    const fs::path list = app.DataFolder() / "qvxDLDs.wsv";
    ASSERT_TRUE(fs::exists(list));

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, app.DataFolder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    fs::remove(app.DataFolder() / "Torrents" / "gone.torrent");
    app.Pick({"Select All"});
    app.Pick({"Resume"});
    const std::string line = "gone.torrent cannot be started: its torrent file ";
    ASSERT_TRUE(Eventually([&] { return Count(LogText(app), line) == 1; }, 60s)) << LogText(app);
    // The worker tries again about every 1.3 s.
    int writes = 0;
    const auto end = std::chrono::steady_clock::now() + 8s;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()));
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "qvxDLDs.wsv")
                    ++writes;
                at += sizeof(inotify_event) + e->len;
            }
        }
    }
    ::close(watch);
    std::printf("list file written %d times in 8 s while gone.torrent was missing\n", writes);
    EXPECT_LE(writes, 1);
    const std::string log = LogText(app);
    EXPECT_EQ(Count(log, line), 1u) << log;
    const std::vector<std::string> told = LinesWith(log, line);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\\Torrents\\gone.torrent is missing"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find(app.Home().string()), std::string::npos) << "a host path: " << told[0];
    Shot(app, "gone-480x640");
    ASSERT_EQ(app.Exit(), 0);

    ASSERT_TRUE(app.Start({kLarge.option}));
    ASSERT_EQ(app.Exit(), 0);
    const std::string after = LogText(app);
    EXPECT_EQ(Count(after, "gone.torrent was left out of your downloads: its torrent file "), 1u) << after;
    const std::vector<std::string> saved = Dump(app);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind("behind.torrent ", 0), 0u) << saved[0];
}

}  // namespace
