// Links on a download's paths, on the real program: a file of the torrent that
// already has a second name outside refuses the start, and the row says so until
// Resume starts it once the second name is gone; a folder beneath the torrent's
// own and a file not made yet, each swapped for a link leading outside while the
// download runs, get no byte and pause it; a few seconds' shortage of file
// descriptors leaves a running download running. Peers are a loopback seeder on
// 127.0.0.2 and a tracker; what is checked is what shows: the log file, the
// row's menu and its screenshot, the files inside and outside the device.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <libtorrent/torrent_info.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Eventually;
using qvx::test::LogText;
using qvx::test::Program;
using qvx::test::TreeLine;

struct Content {
    std::string name;  // the download's name (and its data's top entry)
    fs::path torrent;
    std::vector<qvx::test::PayloadFile> layout;  // relative to the top entry's folder
    std::string hash;
};

class LinksE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }

    // A torrent of `layout` under dir/seed/<name> (a one-file torrent when the
    // layout's one path is `name` itself), announced to `tracker`.
    Content Make(const fs::path& dir, const std::string& name, const std::vector<qvx::test::PayloadFile>& layout,
                 std::uint64_t seed, const std::string& tracker)
    {
        Content c;
        c.name = name;
        c.layout = layout;
        const bool single = layout.size() == 1 && layout[0].path == name;
        qvx::test::MakePayload(single ? dir / "seed" : dir / "seed" / name, layout, seed);
        qvx::test::TorrentOptions options;
        options.pieceSize = 16 * 1024;
        options.trackers = {tracker};
        c.torrent = dir / (name + ".torrent");
        c.hash = qvx::test::MakeTorrent(dir / "seed" / name, c.torrent, options);
        return c;
    }

    // Settings and downloads list of the home (see torrents_setup): the log file
    // written, every listed download saving into \dl\.
    void Prepare(Program& app, const std::vector<Content>& listed, const std::vector<std::string>& flags = {})
    {
        std::vector<std::string> args = {"--log"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(std::to_string(qvx::test::FreeLoopbackPort(true)));
        args.push_back("4");
        for (const Content& c : listed) {
            args.push_back(c.name);
            args.push_back(c.torrent.string());
            args.push_back("\\dl\\");
        }
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
        fs::create_directories(app.DeviceRoot() / "dl");
    }

    // The log file as the program wrote it (its lines on the Logs screen aside).
    static std::string LogFile(const Program& app) { return LogText(app); }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // Bytes of `got` already equal to `want` (16 KiB blocks, not all zero).
    static std::uintmax_t Received(const fs::path& want, const fs::path& got)
    {
        const std::string a = qvx::test::ReadFileBytes(want), b = qvx::test::ReadFileBytes(got);
        std::uintmax_t n = 0;
        for (size_t at = 0; at < a.size() && at < b.size(); at += 16384) {
            const size_t len = std::min<size_t>(16384, a.size() - at);
            if (at + len <= b.size() && a.compare(at, len, b, at, len) == 0 &&
                b.compare(at, len, std::string(len, '\0')) != 0)
                n += len;
        }
        return n;
    }

    // Bytes in the regular files beneath `folder` (links not followed).
    static std::uintmax_t BytesIn(const fs::path& folder)
    {
        std::uintmax_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file() && !e.is_symlink())
                n += fs::file_size(e.path());
        return n;
    }

    // The Torrents list at 480x640@192: header 48 pixels, rows 88.
    static int RowY(Program& app, int row, int* left)
    {
        std::smatch m;
        const std::string line = TreeLine(app.Tree(), "id=59648 .*rect=");
        int top = 0;
        *left = 0;
        if (std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),"))) {
            *left = std::stoi(m[1]);
            top = std::stoi(m[2]);
        }
        return top + 48 + 88 * row + 44;
    }

    static void SelectRow(Program& app, int row)
    {
        int left = 0;
        const int y = RowY(app, row, &left);
        ASSERT_EQ(app.Do("tap " + std::to_string(left + 200) + " " + std::to_string(y)), "");
        app.Do("wait-idle");
    }
};

// A file already at one of the torrent's paths with a second name outside the
// device: the engine would write through it into the outside file. The start is
// refused with a line naming it, for a one-file torrent and for a file deep in a
// folder torrent, and the outside files keep their bytes. The row reads "Error"
// and offers Resume; once the second name is gone, Resume starts the download.
TEST_F(LinksE2E, AFileWithASecondNameRefusesTheStartAndResumeStartsItOnceGone)
{
    const fs::path dir = Dir("hard");
    qvx::test::Tracker tracker(dir / "tracker");
    const Content single = Make(dir, "single.bin", {{"single.bin", 64 * 1024}}, 41, tracker.AnnounceUrl());
    const Content multi = Make(dir, "multi", {{"a/f0.bin", 48 * 1024}, {"sub/deep/f1.bin", 48 * 1024}}, 42,
                               tracker.AnnounceUrl());
    tracker.Allow(single.hash);
    tracker.Allow(multi.hash);
    qvx::test::Seeder seeder;
    seeder.Seed(single.torrent, dir / "seed");
    seeder.Seed(multi.torrent, dir / "seed");

    Program app("hard");
    Prepare(app, {single, multi});
    ASSERT_FALSE(HasFatalFailure());
    // The outside files, each of the size of the torrent's file, with bytes of
    // their own; their second names where the torrent's files go.
    const fs::path outside = Dir("hard-outside");
    const std::string victim(64 * 1024, 'v'), victim2(48 * 1024, 'w');
    qvx::test::WriteFileBytes(outside / "victim.bin", victim);
    qvx::test::WriteFileBytes(outside / "victim2.bin", victim2);
    fs::create_directories(app.DeviceRoot() / "dl" / "multi" / "sub" / "deep");
    fs::create_hard_link(outside / "victim.bin", app.DeviceRoot() / "dl" / "single.bin");
    fs::create_hard_link(outside / "victim2.bin", app.DeviceRoot() / "dl" / "multi" / "sub" / "deep" / "f1.bin");

    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    const std::vector<std::string> lines = {
        "single.bin.torrent could not be started: \\dl\\single.bin, where its files go, is a link",
        "multi.torrent could not be started: \\dl\\multi\\sub\\deep\\f1.bin, where its files go, is a link"};
    for (const std::string& line : lines)
        EXPECT_TRUE(Eventually([&] { return Count(LogFile(app), line) == 1; }, 60s)) << line << "\n" << LogFile(app);
    app.Do("wait-idle");
    EXPECT_TRUE(qvx::test::ReadFileBytes(outside / "victim.bin") == victim) << "the outside file was written";
    EXPECT_TRUE(qvx::test::ReadFileBytes(outside / "victim2.bin") == victim2) << "the outside file was written";

    // The row of the one-file torrent: kept from starting, it reads its error
    // (the screenshot shows it) and offers Resume, not Pause alone.
    app.Pick({"Views", "Torrents"});
    SelectRow(app, 0);
    app.Shot("links-hard-refused-480x640");
    EXPECT_NE(app.SoftKeyMenu().find("Resume|"), std::string::npos) << app.SoftKeyMenu();

    // Resumed with the second name still there: refused again, nothing written.
    app.Pick({"Resume"});
    EXPECT_TRUE(Eventually([&] { return Count(LogFile(app), lines[0]) == 2; }, 60s)) << LogFile(app);
    EXPECT_TRUE(qvx::test::ReadFileBytes(outside / "victim.bin") == victim) << "the outside file was written";

    // The second name gone, Resume on the row starts it, with no Stop before.
    fs::remove(app.DeviceRoot() / "dl" / "single.bin");
    SelectRow(app, 0);
    app.Pick({"Resume"});
    const fs::path want = dir / "seed" / "single.bin", got = app.DeviceRoot() / "dl" / "single.bin";
    EXPECT_TRUE(Eventually([&] { return Received(want, got) == fs::file_size(want); }, 120s))
        << Received(want, got) << "\n" << LogFile(app);
    EXPECT_TRUE(qvx::test::ReadFileBytes(outside / "victim.bin") == victim) << "the outside file was written";
    EXPECT_TRUE(qvx::test::ReadFileBytes(outside / "victim2.bin") == victim2) << "the outside file was written";
    ASSERT_EQ(app.Exit(), 0);
}

// A folder torrent fetched in order from a slow seeder. While it runs, the
// folder that holds its last files is swapped for a link leading outside the
// device, before the engine has reached it: the worker's next pass pauses the
// download with a line naming the link, and nothing reaches the outside. Put
// back and resumed, it runs on; then a file not made yet is made a link leading
// outside: the same. With the link gone, the download completes inside.
TEST_F(LinksE2E, AFolderOrFileSwappedForALinkWhileDownloadingGetsNoByte)
{
    const fs::path dir = Dir("swap");
    qvx::test::Tracker tracker(dir / "tracker");
    std::vector<qvx::test::PayloadFile> layout;
    for (const char* folder : {"a", "b", "c", "d"})
        for (int i = 0; i < 8; ++i)
            layout.push_back({std::string(folder) + "/f" + std::to_string(i) + ".bin", 64 * 1024});
    const Content multi = Make(dir, "multi", layout, 43, tracker.AnnounceUrl());
    tracker.Allow(multi.hash);
    qvx::test::SeederOptions slow;
    slow.uploadRateLimit = 96 * 1024;  // 22 s for all, in order: the last folder comes after 16 s
    qvx::test::Seeder seeder(slow);
    seeder.Seed(multi.torrent, dir / "seed");

    // The folder holding the torrent's last file, and the last file outside it:
    // the engine, fetching in order, comes to them last.
    const lt::torrent_info info(multi.torrent.string());
    const lt::file_storage& files = info.files();
    std::vector<std::string> order;  // relative to the torrent's own folder
    for (lt::file_index_t i : files.file_range())
        order.push_back(fs::path(files.file_path(i)).lexically_relative(multi.name).generic_string());
    const std::string lastFolder = fs::path(order.back()).parent_path().generic_string();
    std::string lastFile;
    for (auto it = order.rbegin(); it != order.rend() && lastFile.empty(); ++it)
        if (fs::path(*it).parent_path().generic_string() != lastFolder)
            lastFile = *it;
    ASSERT_FALSE(lastFile.empty());

    Program app("swap");
    Prepare(app, {multi}, {"--sequential"});
    ASSERT_FALSE(HasFatalFailure());
    const fs::path outside = Dir("swap-outside");
    const fs::path top = app.DeviceRoot() / "dl" / "multi";
    const auto received = [&] {
        std::uintmax_t n = 0;
        for (const auto& f : layout)
            n += Received(dir / "seed" / "multi" / f.path, top / f.path);
        return n;
    };
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    app.Pick({"Views", "Torrents"});
    ASSERT_TRUE(Eventually([&] { return received() >= 128 * 1024; }, 60s)) << received() << "\n" << LogFile(app);

    // The folder, swapped for a link while the engine writes the first ones.
    const fs::path folder = top / lastFolder, aside = top / (lastFolder + ".real");
    fs::create_directories(folder);
    fs::rename(folder, aside);
    fs::create_directory_symlink(outside, folder);
    const std::string folderLine =
        "multi.torrent was paused: \\dl\\multi\\" + lastFolder + ", where its files go, is now a link";
    EXPECT_TRUE(Eventually([&] { return Count(LogFile(app), folderLine) == 1; }, 30s)) << folderLine << "\n"
                                                                                       << LogFile(app);
    SelectRow(app, 0);
    EXPECT_NE(app.SoftKeyMenu().find("Resume|"), std::string::npos);
    app.Do("wait-idle");
    EXPECT_EQ(BytesIn(outside), 0u);
    std::printf("folder swapped after %ju of %ju bytes\n", received(), static_cast<std::uintmax_t>(32 * 64 * 1024));

    // Put back and resumed; then the file, not made yet, made a link outside.
    fs::remove(folder);
    fs::rename(aside, folder);
    app.Pick({"Resume"});
    const fs::path file = top / lastFile;
    ASSERT_FALSE(fs::exists(fs::symlink_status(file))) << "the engine reached " << lastFile << " already";
    fs::create_directories(file.parent_path());
    fs::create_symlink(outside / "planted.bin", file);
    std::string fileLine = "multi.torrent was paused: \\dl\\multi\\" + lastFile + ", where its files go, is now a link";
    std::replace(fileLine.begin(), fileLine.end(), '/', '\\');
    EXPECT_TRUE(Eventually([&] { return Count(LogFile(app), fileLine) == 1; }, 30s)) << fileLine << "\n"
                                                                                   << LogFile(app);
    app.Do("wait-idle");
    EXPECT_EQ(BytesIn(outside), 0u);
    EXPECT_FALSE(fs::exists(outside / "planted.bin"));
    app.Shot("links-swapped-paused-480x640");

    // The link gone, Resume: the whole torrent lands inside.
    fs::remove(file);
    SelectRow(app, 0);
    app.Pick({"Resume"});
    EXPECT_TRUE(Eventually([&] { return received() == 32u * 64 * 1024; }, 120s)) << received() << "\n"
                                                                                << LogFile(app);
    EXPECT_EQ(BytesIn(outside), 0u);
    ASSERT_EQ(app.Exit(), 0);
}

// The program short of file descriptors for 3 s while a download runs (its soft
// limit set below the descriptors it holds): the worker's looks for links fail
// meanwhile, which is no link; the download goes on and completes, and no line
// says it was paused.
TEST_F(LinksE2E, AShortShortageOfFileDescriptorsLeavesTheDownloadRunning)
{
    const fs::path dir = Dir("nofile");
    const qvx::test::NoSanitizerTypeCheck typeCheckOff(dir);  // the shortage would fail it
    qvx::test::Tracker tracker(dir / "tracker");
    std::vector<qvx::test::PayloadFile> layout;
    for (int i = 0; i < 4; ++i)
        layout.push_back({"part/f" + std::to_string(i) + ".bin", 256 * 1024});
    const Content multi = Make(dir, "multi", layout, 44, tracker.AnnounceUrl());
    tracker.Allow(multi.hash);
    qvx::test::SeederOptions slow;
    slow.uploadRateLimit = 128 * 1024;  // 8 s for all
    qvx::test::Seeder seeder(slow);
    seeder.Seed(multi.torrent, dir / "seed");

    Program app("nofile");
    Prepare(app, {multi});
    ASSERT_FALSE(HasFatalFailure());
    const fs::path top = app.DeviceRoot() / "dl" / "multi";
    const auto received = [&] {
        std::uintmax_t n = 0;
        for (const auto& f : layout)
            n += Received(dir / "seed" / "multi" / f.path, top / f.path);
        return n;
    };
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ASSERT_TRUE(Eventually([&] { return received() >= 64 * 1024; }, 60s)) << received() << "\n" << LogFile(app);

    rlimit before{};
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_NOFILE, nullptr, &before), 0);
    rlimit shortage = before;
    shortage.rlim_cur = 8;  // fewer than the program holds open: every new descriptor is refused
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_NOFILE, &shortage, nullptr), 0);
    // The shortage itself lasts 3 s, whatever the program does meanwhile
    // (the worker's pass comes every 0.3 s).
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_NOFILE, &before, nullptr), 0);

    const std::uintmax_t total = 4u * 256 * 1024;
    EXPECT_TRUE(Eventually([&] { return received() == total; }, 120s)) << received() << "\n" << LogFile(app);
    EXPECT_EQ(Count(LogFile(app), "multi.torrent was paused"), 0u) << LogFile(app);
    EXPECT_EQ(Count(LogFile(app), "could not be looked at for links"), 0u) << LogFile(app);
    ASSERT_EQ(app.Exit(), 0);
}

}  // namespace
