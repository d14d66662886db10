// The real program started under a limit of open files too low for its start:
// the start ends at once with its reason and exit code, never hangs at a
// message box nothing can answer, and leaves the user's settings as they were.
// A start the limit lets through has what it needs: its window, its settings,
// its data folder and a first download from a peer on 127.0.0.2.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Program;

TEST(OpenFiles, AStartShortOfDescriptorsEndsWithItsReason)
{
    // 14 and 15: the fonts and the data folder could not be looked at (then a
    // message box waited for ever). Lower limits leave the sanitizer build's
    // own checks too few descriptors before the program's code runs at all.
    for (const int limit : {14, 15}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Program app("open-files-" + std::to_string(limit));
        // The shortage would fail the sanitizer's type check.
        const qvx::test::NoSanitizerTypeCheck typeCheckOff(
            qvx::test::Sandbox::Current().MakeDir("ubsan-" + std::to_string(limit)));
        qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n\"bDebug\"=dword:00000001\n");
        const std::string hive = app.UserHive();
        const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
        int status = -1;
        // A start that hung would be ended after 120 s and give 137.
        const std::string out = qvx::test::RunInEnvironment(
            app, "/bin/sh",
            {"-c", "exec timeout -s KILL 120 prlimit \"$1\" \"$0\" --headless 2>&1", qvx::test::ProgramPath(), nofile},
            &status);
        EXPECT_EQ(status, 3) << out;
        EXPECT_NE(out.find("quorvelix: Quorvelix cannot start: too many open files. The limit of open files is " +
                           std::to_string(limit) + ";"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("data folder"), std::string::npos) << out;
        EXPECT_EQ(app.UserHive(), hive);
    }
}

// The lowest limit the start goes ahead under is found by trying upwards (a
// refusal ends at once); the descriptors inherited from the test count against
// it as they would against a user's start. Under that limit the program comes
// up with nothing to answer, runs a download to its end and exits cleanly.
TEST(OpenFiles, AStartLetThroughHasWhatItNeedsForAFirstDownload)
{
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("let-through");
    qvx::test::Tracker tracker(dir / "tracker");
    const std::vector<qvx::test::PayloadFile> layout = {{"a.bin", 300 * 1024}, {"b.bin", 200 * 1024 + 3}};
    qvx::test::MakePayload(dir / "seed" / "pair", layout, 81);
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    const fs::path torrent = dir / "pair.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "pair", torrent, options));
    qvx::test::Seeder seeder(torrent, dir / "seed");

    Program app("let-through");
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "pair", torrent.string(),
                                 "\\dl\\"},
                                &status);
    ASSERT_EQ(status, 0);
    fs::create_directories(app.DeviceRoot() / "dl");

    // The refused starts would fail the sanitizer's type check.
    const qvx::test::NoSanitizerTypeCheck typeCheckOff(qvx::test::Sandbox::Current().MakeDir("let-through-ubsan"));
    int limit = 16;
    for (; limit <= 64; ++limit) {
        app.SetOpenFilesLimit(limit);
        if (app.Start())
            break;
        // 2: the automation channel could not be opened, which comes first.
        const int refused = app.Wait(10s);
        ASSERT_TRUE(refused == 2 || refused == 3) << "limit " << limit << ": " << refused;
    }
    ASSERT_LE(limit, 64);
    std::printf("the start goes ahead from a limit of %d open files\n", limit);
    SCOPED_TRACE("limit " + std::to_string(limit));

    EXPECT_EQ(app.Do("msgbox").rfind("error", 0), 0u) << app.Do("msgbox");
    EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(app.DeviceRoot() / "dl" / "pair", layout, 81, 90s), "")
        << qvx::test::LogText(app);
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("General", "bCrash"), "dword:00000000");
}

}  // namespace
