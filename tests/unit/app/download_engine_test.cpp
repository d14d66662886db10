// The download record on a real engine session bound to 127.0.0.1 with the quiet
// settings (no DHT, LSD, UPnP or NAT-PMP) and no peers: accessors over a valid
// handle, refresh, pause and resume rules, failing trackers, queue positions,
// moving storage, the tracker login, and seed resume data that the engine accepts
// without checking the files.
#include "app/qvDownload.h"

#include "app/qvEngineTorrent.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "kernel/detail/clock.h"
#include "qvxdevice.h"
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/announce_entry.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::PayloadFile;
using qvx::test::Sandbox;

namespace {

// Content made for a test: the payload under <device folder>\payload\<name>, its
// torrent, and the folder to hand to the engine as save path.
struct Content {
    fs::path saveHost;   // host folder holding the torrent's root
    CString saveDevice;  // the same as a device path, ending in "\"
    fs::path torrentFile;
    std::shared_ptr<lt::torrent_info> info;
};

class DownloadEngineTest : public ::testing::Test {
protected:
    void SetUp() override { Start(qvx::test::QuietSettings()); }

    void Start(lt::settings_pack pack)
    {
        session.reset();
        session = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
    }

    // withData false: the files are removed once the torrent is made, so the
    // torrent downloads (and keeps its place in the download queue).
    Content Make(const std::string& name, const std::vector<PayloadFile>& layout, int pieceSize = 16384,
                 const std::vector<std::string>& trackers = {}, bool singleFile = false, bool withData = true)
    {
        Content c;
        fs::path folder = Sandbox::Current().DeviceRoot() / ("eng-" + name);
        fs::remove_all(folder);
        c.saveHost = folder / "payload";
        c.saveDevice = CString(HostToDevicePath(c.saveHost.string()).c_str()) + L"\\";
        qvx::test::TorrentOptions options;
        options.pieceSize = pieceSize;
        options.trackers = trackers;
        fs::path content = c.saveHost / name;
        if (singleFile) {
            qvx::test::MakePayload(c.saveHost, {{name, layout.at(0).size}}, 7);
        } else {
            qvx::test::MakePayload(content, layout, 7);
        }
        c.torrentFile = folder / (name + ".torrent");
        qvx::test::MakeTorrent(content, c.torrentFile, options);
        lt::error_code ec;
        c.info = std::make_shared<lt::torrent_info>(c.torrentFile.string(), ec);
        EXPECT_FALSE(ec) << ec.message();
        if (!withData)
            fs::remove_all(c.saveHost);
        return c;
    }

    lt::torrent_handle Add(const Content& c, lt::torrent_flags_t flags)
    {
        lt::add_torrent_params atp;
        atp.ti = c.info;
        atp.save_path = c.saveHost.string();
        atp.flags = flags;
        return session->add_torrent(std::move(atp));
    }

    // Pops alerts until `done` says so (it sees every alert, and nullptr between
    // batches) or the time is up.
    bool Pump(const std::function<bool(lt::alert*)>& done, std::chrono::milliseconds timeout)
    {
        std::vector<lt::alert*> alerts;
        // The engine's wait for an alert paces the polling.
        return qvx::test::Eventually(
            [&] {
                session->wait_for_alert(20ms);
                session->pop_alerts(&alerts);
                for (lt::alert* a : alerts) {
                    if (done(a))
                        return true;
                }
                // Also asked without an alert, for conditions polled from the engine.
                return done(nullptr);
            },
            timeout, 0ms);
    }

    template <class A>
    bool WaitFor(std::chrono::milliseconds timeout = qvx::test::kEventually)
    {
        return Pump([](lt::alert* a) { return lt::alert_cast<A>(a) != nullptr; }, timeout);
    }

    // The states a torrent passes through until it seeds; empty when it never does.
    std::vector<int> StatesUntilSeeding(const lt::torrent_handle& h)
    {
        std::vector<int> states;
        bool seeding = false;
        Pump([&](lt::alert* a) {
            auto* changed = lt::alert_cast<lt::state_changed_alert>(a);
            if (changed && changed->handle == h) {
                states.push_back(changed->state);
                seeding = changed->state == lt::torrent_status::seeding;
            }
            return seeding;
        }, qvx::test::kEventually);
        if (!seeding)
            states.clear();
        return states;
    }

    bool WaitForState(const lt::torrent_handle& h, lt::torrent_status::state_t state,
                      std::chrono::milliseconds timeout = qvx::test::kEventually)
    {
        return qvx::test::Eventually([&] { return h.status().state == state; }, timeout);
    }

    std::unique_ptr<lt::session> session;
};

const std::vector<PayloadFile> kTwoFiles = {{"a.bin", 40000}, {"sub/b.bin", 30000}};

// The engine adds a download from its stored resume data the way the download
// manager does: the record's flags and folder win over what the data carries,
// except the seed mode.
lt::add_torrent_params AddParamsFromResumeData(const qvDownload& d, const Content& c)
{
    lt::error_code ec;
    lt::add_torrent_params atp = lt::read_resume_data(d.m_ResumeData, ec);
    EXPECT_FALSE(ec) << ec.message();
    atp.ti = c.info;
    atp.save_path = EnginePathFromDevicePath(d.m_strSavePath);
    atp.flags &= lt::torrent_flags::seed_mode;
    return atp;
}

TEST_F(DownloadEngineTest, AccessorsReadTheCacheWhileTheHandleIsValid)
{
    Content c = Make("acc", kTwoFiles);
    lt::torrent_handle h = Add(c, lt::torrent_flags::paused);
    qvDownload d;
    d.m_Files.resize(1);  // the engine's file count wins while valid
    d.m_nTotalSize = 70000;
    d.m_nTotalDone = 1;
    d.m_nPiecesHave = 1;
    d.AttachHandle(h);
    ASSERT_TRUE(d.m_bInSession);
    EXPECT_EQ(d.GetHandle(), h);

    lt::torrent_status& cached = d.m_pEngine->m_Status;
    cached.list_peers = 11;
    cached.list_seeds = 12;
    cached.num_peers = 13;
    cached.num_seeds = 14;
    cached.num_pieces = 3;
    cached.total_done = 999;
    cached.total_payload_download = 888;
    cached.total_payload_upload = 777;
    cached.progress = 0.5f;
    cached.state = lt::torrent_status::finished;
    cached.current_tracker = "http://127.0.0.1:2/announce";
    cached.next_announce = std::chrono::seconds(3725);

    struct Row {
        const char* name;
        long long got;
        long long expected;
    } rows[] = {
        {"GetListPeers", d.GetListPeers(), 11},
        {"GetListSeeds", d.GetListSeeds(), 12},
        {"GetNumPeers", d.GetNumPeers(), 13},
        {"GetNumSeeds", d.GetNumSeeds(), 14},
        {"GetPiecesHave", d.GetPiecesHave(), 3},
        {"GetLastPiecesHave", d.GetLastPiecesHave(), 3},
        {"GetTotalDone", d.GetTotalDone(), 999},
        {"GetTotalDownloaded", d.GetTotalDownloaded(), 888},
        {"GetTotalUploaded", d.GetTotalUploaded(), 777},
        {"GetState", d.GetState(), 4},
        {"GetFileCount", d.GetFileCount(), 2},
        {"IsCompleted", d.IsCompleted(), 1},
        {"IsFinishedOrSeeding", d.IsFinishedOrSeeding(), 1},
        {"IsActive (finished)", d.IsActive(), 0},
        {"IsInactive (finished, no rates)", d.IsInactive(), 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected) << row.name;
    EXPECT_FLOAT_EQ(d.GetProgress(), 0.5f);
    EXPECT_STREQ(d.GetCurrentTracker(), L"http://127.0.0.1:2/announce");
    EXPECT_STREQ(d.m_strCurrentTracker, L"http://127.0.0.1:2/announce");
    // The "stores first" accessors left the values in the members.
    EXPECT_EQ(d.m_nTotalDone, 999);
    EXPECT_EQ(d.m_nPiecesHave, 3);

    struct Announce {
        long long microseconds;
        LPCWSTR text;
    } announces[] = {
        {3725LL * 1000000, L"01:02:05"},
        {59999999, L"00:00:59"},
        {0, L"00:00:00"},
        {100LL * 3600 * 1000000, L"100:00:00"},
    };
    for (const Announce& a : announces) {
        cached.next_announce = std::chrono::microseconds(a.microseconds);
        EXPECT_STREQ(d.GetNextAnnounceText(), a.text) << a.microseconds;
    }

    // The torrent leaves the engine: the copy of the handle turns invalid and
    // every accessor falls back, without an exception.
    session->remove_torrent(h);
    ASSERT_TRUE(WaitFor<lt::torrent_removed_alert>());
    ASSERT_TRUE(qvx::test::Eventually([&] { return !d.GetHandle().is_valid(); }));
    EXPECT_EQ(d.GetNumPeers(), 0);
    EXPECT_EQ(d.GetState(), 0);
    EXPECT_EQ(d.GetFileCount(), 1);
    EXPECT_EQ(d.GetQueuePosition(), 0);
    EXPECT_EQ(d.GetTotalDone(), 999);  // the remembered value
    EXPECT_STREQ(d.GetNextAnnounceText(), L"");
    d.Pause();
    d.Resume();
    d.ApplyFilePriorities();
    d.SkipFailingTracker("anything");
    d.Refresh();

    d.DetachHandle();
    EXPECT_FALSE(d.m_bInSession);
    EXPECT_FALSE(d.GetHandle().is_valid());
}

TEST_F(DownloadEngineTest, RefreshCopiesStatusFileProgressAndPieceMap)
{
    // One file of four 16 KiB pieces with pieces 1 and 3 damaged on disk: the check
    // finds pieces 0 and 2.
    Content c = Make("refresh", {{"one.bin", 4 * 16384}}, 16384, {}, true);
    {
        std::fstream f(c.saveHost / "refresh", std::ios::in | std::ios::out | std::ios::binary);
        for (int piece : {1, 3}) {
            f.seekp(piece * 16384 + 100);
            f.put('\x5a').put('\xa5');
        }
    }
    lt::torrent_handle h = Add(c, {});
    ASSERT_TRUE(WaitForState(h, lt::torrent_status::downloading));

    qvDownload d;
    DownloadFileEntry entry;
    entry.m_strPath = L"refresh";
    entry.m_nSize = 4 * 16384;
    entry.m_nPieces = 4;
    d.m_Files = {entry};
    d.m_PieceMap.assign(4, 0);
    d.AttachHandle(h);
    d.Refresh();
    EXPECT_EQ(d.GetState(), DOWNLOAD_STATE_DOWNLOADING);
    EXPECT_EQ(d.m_nPiecesHave, 2);
    EXPECT_EQ(d.GetPiecesHave(), 2);
    EXPECT_EQ(d.m_PieceMap, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(d.m_Files[0].m_nDone, 2 * 16384);
    EXPECT_EQ(d.m_Files[0].m_nPiecesDone, 2);
    EXPECT_TRUE(d.IsActive());
    EXPECT_TRUE(d.IsInactive());  // active, but nothing moves
}

// Flags of the torrent in the engine before and after Pause / Resume, and whether
// Pause asked for resume data.
TEST_F(DownloadEngineTest, PauseAndResumeRules)
{
    using namespace lt::torrent_flags;
    struct Row {
        const char* name;
        int activeLimit;  // the engine queue's slots: 0 keeps auto-managed torrents queued
        lt::torrent_flags_t before;
        bool pause;  // else Resume
        lt::torrent_flags_t after;
        bool resumeDataAsked;
    } rows[] = {
        {"pause running auto-managed", 8, auto_managed, true, paused, true},
        // Left auto-managed, the queue would start it behind the user's back.
        {"pause queued auto-managed", 0, auto_managed | paused, true, paused, true},
        {"pause user-paused", 0, paused, true, paused, false},
        {"resume user-paused", 0, paused, false, auto_managed | paused, false},
        {"resume queued auto-managed", 0, auto_managed | paused, false, auto_managed | paused, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        lt::settings_pack pack;
        pack.set_int(lt::settings_pack::active_downloads, row.activeLimit);
        pack.set_int(lt::settings_pack::active_limit, row.activeLimit);
        session->apply_settings(pack);
        Content c = Make("pause" + std::to_string(n++), kTwoFiles, 16384, {}, false, false);
        lt::torrent_handle h = Add(c, row.before);
        ASSERT_TRUE(Pump([&](lt::alert*) { return (h.flags() & (auto_managed | paused)) == row.before; }, 30s))
            << row.name;

        qvDownload d;
        d.m_bStopped = TRUE;
        d.AttachHandle(h);
        if (row.pause)
            d.Pause();
        else
            d.Resume();
        EXPECT_EQ(!!d.m_bPaused, row.pause) << row.name;
        EXPECT_EQ(!!d.m_bStopped, row.pause) << row.name;  // Resume clears it too
        EXPECT_EQ(h.flags() & (auto_managed | paused), row.after) << row.name;
        bool asked = Pump([&](lt::alert* a) {
            auto* r = lt::alert_cast<lt::save_resume_data_alert>(a);
            return r && r->handle == h;
        }, row.resumeDataAsked ? 5000ms : 300ms);
        EXPECT_EQ(asked, row.resumeDataAsked) << row.name;
        session->remove_torrent(h);
    }
}

TEST_F(DownloadEngineTest, SkipFailingTrackerAbc)
{
    const std::string A = "http://127.0.0.1:9/announce";
    const std::string B = "http://127.0.0.1:11/announce";
    const std::string C = "http://127.0.0.1:13/announce";
    Content c = Make("trackers", kTwoFiles, 16384, {A, B, C}, false, false);
    lt::torrent_handle h = Add(c, lt::torrent_flags::paused);
    qvDownload d;
    d.AttachHandle(h);
    DWORD now = 0xFFFFF000u;  // close to the wrap of the tick counter
    pl::SetTickSourceForTests([&] { return now; });

    auto urls = [&] {
        std::vector<std::string> list;
        for (const lt::announce_entry& e : h.trackers())
            list.push_back(e.url);
        return list;
    };
    auto restore = [&] {
        std::vector<lt::announce_entry> all;
        for (const std::string& u : {A, B, C})
            all.emplace_back(u);
        h.replace_trackers(all);
    };

    // A text that names no tracker changes nothing, and records nothing.
    d.SkipFailingTracker("tracker error: connection refused");
    EXPECT_EQ(urls(), (std::vector<std::string>{A, B, C}));
    EXPECT_TRUE(d.m_TrackerFailTicks.empty());

    // B fails: A and C stay, B's failure is recorded at B's position.
    d.SkipFailingTracker("(" + B + ") connection refused");
    EXPECT_EQ(urls(), (std::vector<std::string>{A, C}));
    ASSERT_EQ(d.m_TrackerFailTicks.size(), 3u);
    EXPECT_EQ(d.m_TrackerFailTicks[0], qvDownload::NO_FAILURE);
    EXPECT_EQ(d.m_TrackerFailTicks[1], now);
    EXPECT_EQ(d.m_TrackerFailTicks[2], qvDownload::NO_FAILURE);

    // The full list comes back (as at the next add); A fails across the wrap of the
    // tick counter, 9 minutes after B: B is still left out.
    restore();
    now += 9 * 60 * 1000;
    ASSERT_LT(now, 0x100000u);
    d.SkipFailingTracker("(" + A + ") timed out");
    EXPECT_EQ(urls(), (std::vector<std::string>{C}));
    EXPECT_EQ(d.m_TrackerFailTicks[0], now);

    // With A, C left and A failed recently, C failing would leave nothing: no change.
    h.replace_trackers({lt::announce_entry(A), lt::announce_entry(C)});
    now += 1000;
    d.SkipFailingTracker("(" + C + ") timed out");
    EXPECT_EQ(urls(), (std::vector<std::string>{A, C}));
    EXPECT_EQ(d.m_TrackerFailTicks[2], qvDownload::NO_FAILURE);

    // Ten minutes after B's failure it is trusted again.
    restore();
    now = 0xFFFFF000u + 600000;
    d.SkipFailingTracker("(" + C + ") timed out");
    EXPECT_EQ(urls(), (std::vector<std::string>{B}));

    // After a tracker was dropped the engine's positions shift; failures stay
    // with their tracker: with [A, C] left after B failed, A failing keeps C.
    qvDownload e;
    e.AttachHandle(h);
    restore();
    now = 5000;
    e.SkipFailingTracker("(" + B + ")");
    EXPECT_EQ(urls(), (std::vector<std::string>{A, C}));
    now += 1000;
    e.SkipFailingTracker("(" + A + ")");
    EXPECT_EQ(urls(), (std::vector<std::string>{C}));

    // A single tracker is never dropped.
    h.replace_trackers({lt::announce_entry(A)});
    now += 1000000;
    e.SkipFailingTracker("(" + A + ")");
    EXPECT_EQ(urls(), (std::vector<std::string>{A}));

    pl::SetTickSourceForTests(nullptr);
}

TEST_F(DownloadEngineTest, QueuePositionsAndIsQueued)
{
    lt::settings_pack pack = qvx::test::QuietSettings();
    pack.set_int(lt::settings_pack::active_downloads, 0);
    pack.set_int(lt::settings_pack::active_limit, 0);
    Start(pack);
    DWORD saved = g_Options.dwMaxDlds;
    g_Options.dwMaxDlds = 4;

    std::vector<vqvObjectSPtr<qvDownload>> downloads;
    for (int i = 0; i < 6; ++i) {
        Content c = Make("queue" + std::to_string(i), {{"x.bin", 20000 + static_cast<std::uint64_t>(i)}}, 16384, {},
                         false, false);
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->AttachHandle(Add(c, lt::torrent_flags::paused | lt::torrent_flags::auto_managed));
        downloads.push_back(d);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(downloads[i]->GetQueuePosition(), i);
        EXPECT_EQ(!!downloads[i]->IsQueued(), i >= 4) << i;
    }
    // How: 1 top, 3 bottom, 0 up, 2 down.
    downloads[5]->MoveQueuePosition(1);
    EXPECT_EQ(downloads[5]->GetQueuePosition(), 0);
    downloads[5]->MoveQueuePosition(3);
    EXPECT_EQ(downloads[5]->GetQueuePosition(), 5);
    downloads[5]->MoveQueuePosition(0);
    EXPECT_EQ(downloads[5]->GetQueuePosition(), 4);
    downloads[5]->MoveQueuePosition(2);
    EXPECT_EQ(downloads[5]->GetQueuePosition(), 5);
    downloads[5]->MoveQueuePosition(9);
    EXPECT_EQ(downloads[5]->GetQueuePosition(), 5);

    // A seed stands outside the download queue (position -1): not waiting for a slot.
    Content seedContent = Make("queue-seed", {{"s.bin", 20000}});
    qvDownload seed;
    seed.m_strSavePath = seedContent.saveDevice;
    seed.BuildSeedResumeData(*seedContent.info, seedContent.saveDevice);
    seed.AttachHandle(session->add_torrent(AddParamsFromResumeData(seed, seedContent)));
    ASSERT_TRUE(WaitForState(seed.GetHandle(), lt::torrent_status::seeding));
    EXPECT_EQ(seed.GetQueuePosition(), -1);
    EXPECT_FALSE(seed.IsQueued());

    g_Options.dwMaxDlds = saved;
}

TEST_F(DownloadEngineTest, SeedResumeDataSeedsWithoutChecking)
{
    struct Row {
        const char* name;
        std::vector<PayloadFile> layout;
        int pieceSize;
        bool singleFile;
    } rows[] = {
        {"256 KiB pieces, several files", {{"a.bin", 700000}, {"d/b.bin", 333333}, {"c.bin", 1}}, 256 * 1024, false},
        // The seeding dialog passes a lone file's own path as the source.
        {"16 KiB pieces, one file", {{"single.bin", 100000}}, 16384, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        std::string name = "seed" + std::to_string(n++);
        Content c = Make(name, row.layout, row.pieceSize, {}, row.singleFile);
        qvDownload d;
        d.m_strSavePath = c.saveDevice;
        CString source = c.saveDevice;
        if (row.singleFile)
            source += CString(name.c_str());
        d.BuildSeedResumeData(*c.info, source);
        ASSERT_FALSE(d.m_ResumeData.empty()) << row.name;

        lt::torrent_handle h = session->add_torrent(AddParamsFromResumeData(d, c));
        std::vector<int> states = StatesUntilSeeding(h);
        ASSERT_FALSE(states.empty()) << row.name;
        for (int state : states)
            EXPECT_NE(state, lt::torrent_status::checking_files) << row.name;
        lt::torrent_status st = h.status();
        EXPECT_TRUE(st.is_seeding) << row.name;
        EXPECT_TRUE(st.flags & lt::torrent_flags::seed_mode) << row.name;
        EXPECT_EQ(st.total_wanted_done, st.total_wanted) << row.name;
        session->remove_torrent(h);
    }

    // The same files without seed resume data are hashed first: the check above
    // would have seen it.
    Content c = Make("seed-control", {{"a.bin", 700000}}, 256 * 1024);
    lt::torrent_handle h = Add(c, {});
    std::vector<int> states = StatesUntilSeeding(h);
    EXPECT_NE(std::find(states.begin(), states.end(), lt::torrent_status::checking_files), states.end());
}

TEST_F(DownloadEngineTest, MoveStorageThroughTheEngineNeverReplacesFiles)
{
    Content c = Make("mv", kTwoFiles);
    qvDownload d;
    d.m_strSavePath = c.saveDevice;
    d.BuildSeedResumeData(*c.info, c.saveDevice);
    lt::torrent_handle h = session->add_torrent(AddParamsFromResumeData(d, c));
    d.AttachHandle(h);
    ASSERT_TRUE(WaitForState(h, lt::torrent_status::seeding));

    fs::path target = Sandbox::Current().DeviceRoot() / "eng-mv-target";
    fs::create_directories(target);
    CString targetDevice = CString(HostToDevicePath(target.string()).c_str());
    // The record names the new folder only once the engine has moved the data.
    EXPECT_TRUE(d.MoveStorage(targetDevice));
    EXPECT_STREQ(d.m_strSavePath, c.saveDevice);
    EXPECT_STREQ(d.m_strMoveTarget, targetDevice + L"\\");
    std::string movedTo;
    ASSERT_TRUE(Pump([&](lt::alert* a) {
        auto* moved = lt::alert_cast<lt::storage_moved_alert>(a);
        if (moved)
            movedTo = moved->storage_path();
        return moved != nullptr;
    }, 30s));
    d.Refresh();  // a refresh during the move leaves the record alone
    EXPECT_STREQ(d.m_strSavePath, c.saveDevice);
    d.MoveStorageDone(true, movedTo);
    EXPECT_STREQ(d.m_strSavePath, targetDevice + L"\\");
    EXPECT_TRUE(d.m_strMoveTarget.IsEmpty());
    EXPECT_EQ(qvx::test::PayloadMismatch(target / "mv", kTwoFiles, 7), "");

    // Back to the first folder, where a file is now in the way: the engine refuses,
    // and the record keeps the folder that holds the data.
    fs::create_directories(c.saveHost / "mv");
    std::ofstream(c.saveHost / "mv" / "a.bin") << "mine";
    EXPECT_TRUE(d.MoveStorage(c.saveDevice));
    ASSERT_TRUE(WaitFor<lt::storage_moved_failed_alert>());
    d.MoveStorageDone(false, "");
    EXPECT_STREQ(d.m_strSavePath, targetDevice + L"\\");
    EXPECT_EQ(qvx::test::ReadFileBytes(c.saveHost / "mv" / "a.bin"), "mine");
    EXPECT_EQ(qvx::test::PayloadMismatch(target / "mv", kTwoFiles, 7), "");
    d.Refresh();
    EXPECT_STREQ(d.m_strSavePath, targetDevice + L"\\");
}

TEST_F(DownloadEngineTest, FilePrioritiesReachTheEngine)
{
    Content c = Make("prio", kTwoFiles, 16384, {}, false, false);
    lt::torrent_handle h = Add(c, lt::torrent_flags::paused);
    qvDownload d;
    d.m_dwStorageMode = 2;
    d.m_Files.resize(2);
    d.AttachHandle(h);
    const int values[] = {7, 0};
    d.SetFilePriorities(values, 2);
    // The engine applies priorities through its disk thread: wait for them.
    std::vector<lt::download_priority_t> got;
    Pump([&](lt::alert*) {
        got = h.get_file_priorities();
        return got.size() == 2 && got[0] == lt::download_priority_t(7);
    }, 30s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(got[0])), 7);
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(got[1])), 0);
    EXPECT_EQ(d.m_dwStorageMode, 1u);
}

TEST_F(DownloadEngineTest, TrackerLoginIsSentOnlyWithUserAndPassword)
{
    struct Row {
        const char* name;
        LPCWSTR user;
        LPCWSTR password;
        bool sent;
    } rows[] = {
        {"both", L"alice", L"s3cret-\u00e9", true},
        {"empty password", L"alice", L"", false},
        {"empty user", L"", L"s3cret", false},
    };
    int n = 0;
    for (const Row& row : rows) {
        qvx::test::LoginTracker tracker("");
        Content c = Make("login" + std::to_string(n++), kTwoFiles, 16384, {tracker.AnnounceUrl()}, false, false);
        lt::torrent_handle h = Add(c, lt::torrent_flags::paused);
        qvDownload d;
        d.m_strTrackerUser = row.user;
        d.m_strTrackerPassword = row.password;
        d.AttachHandle(h);
        d.ApplyTrackerLogin();
        h.resume();
        ASSERT_TRUE(tracker.WaitForRequest([](const qvx::test::TrackerRequest&) { return true; }, 30s)) << row.name;
        std::string expected = row.sent ? qvx::test::LoginTracker::BasicCredentials(
                                              WideToUtf8(row.user), WideToUtf8(row.password))
                                        : std::string();
        EXPECT_EQ(tracker.Requests().front().authorization, expected) << row.name;
        session->remove_torrent(h);
    }
}

}  // namespace
