// The overall download and upload limits of the Bandwidth page, measured on the
// real program against peers on the local network's side of the engine: a
// seeder it downloads from and a leecher it seeds to, both on 127.0.0.2, found
// through opentracker on 127.0.0.1. Each rate is taken where the limit acts on
// it: the bytes the program has written into its file, and the bytes the
// leecher has received.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Program;
using qvx::test::TreeLine;

using Clock = std::chrono::steady_clock;

// Bytes of `got` already equal to `want`, in 16 KiB blocks that are not all
// zero: data the program has received, whatever size the engine gave the file.
std::uint64_t Received(const fs::path& want, const fs::path& got)
{
    const std::string a = qvx::test::ReadFileBytes(want), b = qvx::test::ReadFileBytes(got);
    std::uint64_t n = 0;
    for (size_t at = 0; at < a.size() && at < b.size(); at += 16384) {
        const size_t len = std::min<size_t>(16384, a.size() - at);
        if (at + len <= b.size() && a.compare(at, len, b, at, len) == 0 &&
            b.compare(at, len, std::string(len, '\0')) != 0)
            n += len;
    }
    return n;
}

// Bytes per second of `bytes` over `window`, from the first moment it reached
// `start` bytes (which waits for data to flow at all: false when none came).
bool RateOver(const std::function<std::uint64_t()>& bytes, std::uint64_t start, std::chrono::seconds window,
              double* rate)
{
    if (!qvx::test::Eventually([&] { return bytes() >= start; }, 120s, 20ms))
        return false;
    const std::uint64_t first = bytes();
    const auto from = Clock::now();
    std::this_thread::sleep_for(window);  // the measurement itself, not a wait for a condition
    const std::uint64_t last = bytes();
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    *rate = static_cast<double>(last - first) / seconds;
    return true;
}

void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    ASSERT_EQ(app.Do("wait-idle"), "");
}

// The overall limits set as a user sets them: Options, the Bandwidth row, both
// fields (upload first, then download after a Tab), OK.
void SetOverallLimits(Program& app, int uploadKB, int downloadKB)
{
    Act(app, "softkey right");
    Act(app, "pick Views");
    Act(app, "pick Options");
    for (int row = 0; row < 3; ++row)
        Act(app, "key DOWN");
    Act(app, "key RETURN");
    ASSERT_TRUE(qvx::test::Eventually(
        [&] { return !TreeLine(app.Tree(), "class=\"#32770\" id=0 text=\"Bandwidth Settings\"").empty(); }))
        << app.Tree();
    // A field entered as the first control or by Tab has its text selected:
    // what is typed replaces it.
    Act(app, "text " + std::to_string(uploadKB));
    Act(app, "key TAB");
    Act(app, "text " + std::to_string(downloadKB));
    Act(app, "softkey right");
    ASSERT_EQ(TreeLine(app.Tree(), "class=\"#32770\""), "") << app.Tree();
}

class LimitsE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }
};

// 30 KB/s each way from the Bandwidth page, both peers on 127.0.0.2: the seeder
// sends as fast as it can, the leecher takes all it is given.
TEST_F(LimitsE2E, TheOverallLimitsHoldForPeersOnTheLocalNetwork)
{
    const int limitKB = 30;
    const double most = 1.1 * limitKB * 1024;
    const fs::path dir = Dir("limits");
    qvx::test::Tracker tracker(dir / "tracker");
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    const std::vector<qvx::test::PayloadFile> downLayout = {{"down.bin", 4 * 1024 * 1024}};
    const std::vector<qvx::test::PayloadFile> upLayout = {{"up.bin", 4 * 1024 * 1024}};
    qvx::test::MakePayload(dir / "seed" / "Down", downLayout, 31);
    const fs::path downTorrent = dir / "Down.torrent", upTorrent = dir / "Up.torrent";
    tracker.Allow(qvx::test::MakeTorrent(dir / "seed" / "Down", downTorrent, options));
    qvx::test::MakePayload(dir / "mine" / "Up", upLayout, 32);
    tracker.Allow(qvx::test::MakeTorrent(dir / "mine" / "Up", upTorrent, options));

    // The program downloads "Down" and seeds "Up", whose files it has.
    Program app("limits");
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                {"--log", std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "Down", downTorrent.string(),
                                 "\\dl\\", "Up", upTorrent.string(), "\\dl\\"},
                                &status);
    ASSERT_EQ(status, 0);
    qvx::test::MakePayload(app.DeviceRoot() / "dl" / "Up", upLayout, 32);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    SetOverallLimits(app, limitKB, limitKB);
    // Taken from the stored settings at the next start. (Set on the page during
    // the engine's first two seconds, they would reach the engine only then.)
    ASSERT_EQ(app.Exit(), 0);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    // The peers come after the limits: nothing flowed before them.
    qvx::test::Seeder seeder(downTorrent, dir / "seed");  // on 127.0.0.2
    lt::session leecher{lt::session_params(qvx::test::QuietSettings("127.0.0.2"))};
    lt::add_torrent_params leech;
    leech.ti = std::make_shared<lt::torrent_info>(upTorrent.string());
    leech.save_path = (dir / "leech").string();
    leech.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    const lt::torrent_handle fetch = leecher.add_torrent(std::move(leech));

    const fs::path want = dir / "seed" / "Down" / "down.bin", got = app.DeviceRoot() / "dl" / "Down" / "down.bin";
    double down = 0, up = 0;
    std::thread upMeasure([&] {
        RateOver([&] { return static_cast<std::uint64_t>(fetch.status().total_payload_download); }, 16 * 1024, 15s,
                 &up);
    });
    const bool downFlowed = RateOver([&] { return Received(want, got); }, 16 * 1024, 15s, &down);
    upMeasure.join();
    // Held to the limit, the download is far from done after its window.
    EXPECT_LT(Received(want, got), fs::file_size(want)) << "the whole download came at once";
    EXPECT_TRUE(downFlowed) << "nothing came from the seeder";
    EXPECT_GT(up, 0.0) << "the leecher received nothing";
    EXPECT_LE(down, most) << "download from 127.0.0.2 at " << down / 1024 << " KB/s";
    EXPECT_LE(up, most) << "upload to 127.0.0.2 at " << up / 1024 << " KB/s\n" << qvx::test::LogText(app);
    std::printf("[ measured ] download %.1f KB/s, upload %.1f KB/s (limit %d KB/s each)\n", down / 1024, up / 1024,
                limitKB);

    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwDownloadRateLimit"), "dword:00007800");
    EXPECT_EQ(app.Setting("Torrents", "dwUploadRateLimit"), "dword:00007800");
}

}  // namespace
