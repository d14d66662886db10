// The loopback swarm itself: a plain engine leecher downloads through it, so the
// download manager's tests can rely on the tracker, the seeder and the login
// tracker doing what they claim.
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Sandbox;

namespace {

// Uneven sizes on purpose: an empty file, files ending inside a piece, a file
// spanning pieces, nested folders.
const std::vector<qvx::test::PayloadFile> kLayout = {
    {"readme.txt", 1000},
    {"empty.bin", 0},
    {"data/a.bin", 5 * 16384 + 123},
    {"data/deep/b.bin", 3 * 1024 * 1024 + 7},
    {"c.bin", 16384},
};
constexpr std::uint64_t kSeed = 42;

// A bare engine session with the quiet settings, downloading torrents.
class Leecher {
public:
    Leecher() : m_session(lt::session_params(qvx::test::QuietSettings())) {}

    lt::torrent_handle Add(const fs::path& torrentFile, const fs::path& savePath,
                           const std::vector<std::string>& extraTrackers = {}, bool paused = false)
    {
        lt::add_torrent_params atp;
        atp.ti = std::make_shared<lt::torrent_info>(torrentFile.string());
        atp.save_path = savePath.string();
        atp.trackers = extraTrackers;
        atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
        if (paused)
            atp.flags |= lt::torrent_flags::paused;
        return m_session.add_torrent(std::move(atp));
    }

    // Takes the alerts that came (waiting up to 50 ms for one); keeps every
    // message for the failure report. A test waits through qvx::test::Eventually,
    // taking the alerts in its condition.
    void TakeAlerts()
    {
        std::vector<lt::alert*> alerts;
        m_session.wait_for_alert(50ms);
        m_session.pop_alerts(&alerts);
        for (lt::alert* a : alerts) {
            m_log += a->message() + "\n";
            if (auto* r = lt::alert_cast<lt::tracker_reply_alert>(a))
                m_peersFromTrackers += r->num_peers;
            if (auto* f = lt::alert_cast<lt::torrent_finished_alert>(a))
                m_finished.push_back(f->handle);
            if (auto* e = lt::alert_cast<lt::tracker_error_alert>(a))
                m_trackerErrors.push_back(e->failure_reason());
        }
    }

    bool Finished(const lt::torrent_handle& h)
    {
        TakeAlerts();
        return std::find(m_finished.begin(), m_finished.end(), h) != m_finished.end();
    }

    const std::string& Log() const { return m_log; }
    int PeersFromTrackers() const { return m_peersFromTrackers; }
    const std::vector<std::string>& TrackerErrors() const { return m_trackerErrors; }

private:
    lt::session m_session;
    std::string m_log;
    int m_peersFromTrackers = 0;
    std::vector<lt::torrent_handle> m_finished;
    std::vector<std::string> m_trackerErrors;
};

// Live (not zombie) processes of a process group, from /proc.
int LiveMembers(pid_t group)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::ifstream in(e.path() / "stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        // pid (comm) state ppid pgrp ...; comm may hold blanks, so parse after ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X')
            ++n;
    }
    return n;
}

TEST(Swarm, PayloadIsDeterministicAndMismatchesAreFound)
{
    const fs::path dir = Sandbox::Current().MakeDir("payload");
    qvx::test::MakePayload(dir / "one", kLayout, kSeed);
    qvx::test::MakePayload(dir / "two", kLayout, kSeed);
    EXPECT_EQ(qvx::test::ReadFileBytes(dir / "one/data/deep/b.bin"), qvx::test::ReadFileBytes(dir / "two/data/deep/b.bin"));
    EXPECT_NE(qvx::test::ReadFileBytes(dir / "one/data/a.bin").substr(0, 1000),
              qvx::test::ReadFileBytes(dir / "one/readme.txt"));
    EXPECT_EQ(qvx::test::PayloadMismatch(dir / "one", kLayout, kSeed), "");
    EXPECT_NE(qvx::test::PayloadMismatch(dir / "one", kLayout, kSeed + 1), "");

    {
        std::fstream f(dir / "two/data/deep/b.bin", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2'000'001);
        f.put('\0' == f.peek() ? '\1' : '\0');
    }
    EXPECT_NE(qvx::test::PayloadMismatch(dir / "two", kLayout, kSeed).find("differs at byte 2000001"),
              std::string::npos);
    qvx::test::MakePayload(dir / "two", kLayout, kSeed);
    fs::resize_file(dir / "two/c.bin", 100);
    EXPECT_NE(qvx::test::PayloadMismatch(dir / "two", kLayout, kSeed).find("100 bytes"), std::string::npos);
    fs::remove(dir / "two/readme.txt");
    EXPECT_NE(qvx::test::PayloadMismatch(dir / "two", kLayout, kSeed).find("missing"), std::string::npos);
}

TEST(Swarm, MultiFileTorrentDownloadsFromSeederThroughOpentracker)
{
    const fs::path dir = Sandbox::Current().MakeDir("download");
    qvx::test::MakePayload(dir / "seed/Album", kLayout, kSeed);

    qvx::test::Tracker tracker(dir / "tracker");
    qvx::test::TorrentOptions options;
    options.pieceSize = 32 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    options.isPrivate = true;
    options.comment = "loopback";
    const std::string hash = qvx::test::MakeTorrent(dir / "seed/Album", dir / "album.torrent", options);
    ASSERT_EQ(hash.size(), 40u);
    tracker.Allow(hash);

    const lt::torrent_info info((dir / "album.torrent").string());
    EXPECT_FALSE(info.info_hashes().has_v2());
    EXPECT_EQ(info.num_files(), static_cast<int>(kLayout.size()));  // v1 only: no pad files
    EXPECT_EQ(info.piece_length(), 32 * 1024);
    EXPECT_TRUE(info.priv());
    EXPECT_EQ(info.comment(), "loopback");
    ASSERT_EQ(info.trackers().size(), 1u);
    EXPECT_EQ(info.trackers()[0].url, tracker.AnnounceUrl());

    qvx::test::Seeder seeder(dir / "album.torrent", dir / "seed");

    Leecher leecher;
    const lt::torrent_handle h = leecher.Add(dir / "album.torrent", dir / "leech");
    // The wait's bound is what tells a tracker that answers the first announce
    // from one that leaves the leecher to its next (minutes away); how fast the
    // transfer runs is the machine's business.
    ASSERT_TRUE(qvx::test::Eventually([&] { return leecher.Finished(h); }, 30s, 0ms)) << leecher.Log();
    EXPECT_GE(leecher.PeersFromTrackers(), 1) << "the seeder should come from opentracker\n" << leecher.Log();
    EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(dir / "leech/Album", kLayout, kSeed), "");
    EXPECT_GT(seeder.TotalUploaded(), 3 * 1024 * 1024);
}

TEST(Swarm, OpentrackerRefusesTorrentsOffItsWhitelist)
{
    const fs::path dir = Sandbox::Current().MakeDir("refused");
    qvx::test::MakePayload(dir / "seed/Album", kLayout, kSeed);
    qvx::test::Tracker tracker(dir / "tracker");
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    qvx::test::MakeTorrent(dir / "seed/Album", dir / "album.torrent", options);

    Leecher leecher;
    leecher.Add(dir / "album.torrent", dir / "leech");
    ASSERT_TRUE(qvx::test::Eventually([&] { return leecher.TakeAlerts(), !leecher.TrackerErrors().empty(); }, 30s, 0ms)) << leecher.Log();
    EXPECT_NE(leecher.TrackerErrors().front().find("not authorized"), std::string::npos) << leecher.Log();
}

// Both ways the engine sends a tracker login: the (deprecated) per-torrent login
// call and user information in the announce URL. Each must arrive as HTTP Basic
// credentials, and the tracker's peer list must lead to the seeder.
TEST(Swarm, TrackerLoginReachesTheTracker)
{
    const fs::path dir = Sandbox::Current().MakeDir("login");
    qvx::test::MakePayload(dir / "seed/Album", kLayout, kSeed);
    qvx::test::MakeTorrent(dir / "seed/Album", dir / "album.torrent");  // no tracker: the leecher gets one
    qvx::test::SeederOptions checked;  // this seeder checks its files first instead of seed mode
    checked.seedMode = false;
    qvx::test::Seeder seeder(dir / "album.torrent", dir / "seed", checked);

    struct Case {
        const char* name;
        bool viaUrl;
        std::string user, password;
    };
    const Case cases[] = {
        {"login call", false, "alice", "s3cr:t p\xc3\xa4ss"},
        // The engine sends URL user information verbatim (no percent-decoding), so
        // only logins made of URL-safe characters can travel this way.
        {"URL user information", true, "bob", "plain-pass_1.0~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvx::test::LoginTracker tracker(seeder.Endpoint());
        const std::string url = c.viaUrl ? tracker.AnnounceUrl(c.user, c.password) : tracker.AnnounceUrl();
        Leecher leecher;
        // Added paused so that the very first announce already carries the login.
        lt::torrent_handle h = leecher.Add(dir / "album.torrent", dir / (std::string("leech-") + c.user), {url}, true);
        if (!c.viaUrl) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            h.set_tracker_login(c.user, c.password);
#pragma GCC diagnostic pop
        }
        h.resume();

        const std::string expected = qvx::test::LoginTracker::BasicCredentials(c.user, c.password);
        EXPECT_TRUE(qvx::test::Eventually([&] { return leecher.TakeAlerts(), !tracker.Requests().empty(); }, 30s, 0ms))
            << leecher.Log();
        EXPECT_TRUE(tracker.WaitForRequest([&](const auto& r) { return r.authorization == expected; }, 30s))
            << "first request's Authorization: '"
            << (tracker.Requests().empty() ? std::string("<none>") : tracker.Requests().front().authorization)
            << "', expected '" << expected << "'";
        ASSERT_FALSE(tracker.Requests().empty());
        EXPECT_EQ(tracker.Requests().front().target.substr(0, 10), "/announce?");
        ASSERT_TRUE(qvx::test::Eventually([&] { return leecher.Finished(h); }, 30s, 0ms)) << leecher.Log();
        EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(dir / (std::string("leech-") + c.user) / "Album", kLayout, kSeed), "");
    }
}

TEST(Swarm, ChildProcessesNeverOutliveTheirFixture)
{
    const fs::path dir = Sandbox::Current().MakeDir("children");

    {  // the life time ends the program
        qvx::test::ChildProcess p({"sleep", "30"}, dir, {}, 1s);
        qvx::test::Eventually([&] { return !p.Running(); });
        EXPECT_FALSE(p.Running());
        EXPECT_TRUE(qvx::test::Eventually([&] { return LiveMembers(p.Group()) == 0; }, qvx::test::kEventually, 20ms));
    }
    {  // a program that ends by itself reports its exit code
        qvx::test::ChildProcess p({"sh", "-c", "exit 7"}, dir, {}, 30s);
        qvx::test::Eventually([&] { return !p.Running(); });
        EXPECT_EQ(p.ExitCode(), 7);
    }
    pid_t group = 0;
    {  // destruction kills the whole group, background children included
        qvx::test::ChildProcess p({"sh", "-c", "sleep 30 & sleep 30"}, dir, dir / "sh.log", 60s);
        group = p.Group();
        // The shell and both sleeps, once the shell has started them.
        EXPECT_TRUE(qvx::test::Eventually([&] { return LiveMembers(group) >= 2; }));
        EXPECT_GE(LiveMembers(group), 2);
    }
    EXPECT_TRUE(qvx::test::Eventually([&] { return LiveMembers(group) == 0; }, qvx::test::kEventually, 20ms));

    // The starter dies without cleaning up (as a crashing test would): the group still goes.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(fds[0]);
        pid_t g = 0;
        try {
            auto* p = new qvx::test::ChildProcess({"sleep", "30"}, dir, {}, 60s);  // never destroyed
            g = p->Group();
        } catch (...) {
        }
        (void)!::write(fds[1], &g, sizeof g);
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t orphanGroup = 0;
    ASSERT_EQ(::read(fds[0], &orphanGroup, sizeof orphanGroup), static_cast<ssize_t>(sizeof orphanGroup));
    ::close(fds[0]);
    ::waitpid(starter, nullptr, 0);
    ASSERT_GT(orphanGroup, 0);
    EXPECT_TRUE(qvx::test::Eventually([&] { return LiveMembers(orphanGroup) == 0; }, qvx::test::kEventually, 20ms));
}

}  // namespace
