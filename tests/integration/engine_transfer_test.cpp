// The download manager against real peers on loopback: opentracker and a seeding
// engine session on 127.0.0.2 (tests/support/swarm.h) on one side, our manager with its worker
// on the other, configured from the settings (listening on 127.0.0.1, DHT, LSD,
// UPnP and NAT-PMP off). The worker's sleeps run five times faster than written.
//
// Peers here are all on the loopback network, which the engine exempts from the
// session's rate limits by default; the rate-limit test puts them under the
// global limit so that a limit can be measured at all.
#include "app/qvEngineTorrent.h"
#include "app/qvxEngineSession.h"

#include "engine_test_util.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/announce_entry.hpp>
#include <libtorrent/extensions.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/torrent_info.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace qvx::test;
using namespace std::chrono_literals;

namespace {

const std::vector<PayloadFile> kAlbum = {
    {"one.bin", 300 * 1024 + 17}, {"sub/two.bin", 200 * 1024 + 5}, {"sub/three.bin", 90 * 1024}};

// One torrent with its payload, seeded on loopback.
struct Swarm {
    std::string name;
    std::vector<PayloadFile> layout;
    std::uint64_t seed = 0;
    fs::path torrent;
    std::string hash;
};

class EngineTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseQuietOptions();
        g_Options.Transinterval = 100;
        g_Options.bDebug = 1;     // level-3 lines pass ...
        g_Options.bDebugLog = 1;  // ... and go to the log file
        g_Options.bCrash = 0;     // as after a clean exit
        m_dir = Sandbox::Current().MakeDir("swarm");
        m_tracker = std::make_unique<Tracker>(m_dir / "tracker");
        m_seeder = std::make_unique<Seeder>();
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->SetViewHook(nullptr);
        m_manager.reset();
        m_seeder.reset();
        m_tracker.reset();
    }

    // Makes a payload and its torrent; seeds it unless asked not to.
    Swarm Make(const std::string& name, std::vector<PayloadFile> layout, std::vector<std::string> trackers = {},
               bool seed = true)
    {
        Swarm swarm;
        swarm.name = name;
        swarm.layout = std::move(layout);
        swarm.seed = ++m_seedCounter;
        MakePayload(m_dir / "seed" / name, swarm.layout, swarm.seed);
        qvx::test::TorrentOptions options;
        options.trackers = trackers.empty() ? std::vector<std::string>{m_tracker->AnnounceUrl()} : trackers;
        swarm.torrent = m_dir / (name + ".torrent");
        swarm.hash = MakeTorrent(m_dir / "seed" / name, swarm.torrent, options);
        m_tracker->Allow(swarm.hash);
        if (seed)
            m_seeder->Seed(swarm.torrent, m_dir / "seed");
        return swarm;
    }

    // The download the add dialog would make: the .torrent copied into the torrents
    // folder under the torrent's name, one file entry per file.
    vqvObjectSPtr<qvDownload> DownloadOf(const Swarm& swarm, const CString& savePath = L"\\Downloads\\",
                                         bool copyTorrent = true)
    {
        lt::torrent_info info(swarm.torrent.string());
        auto download = NewDownload(CString(Utf8ToWString(swarm.name.c_str()).c_str()),
                                    CString(Utf8ToWString(swarm.hash.c_str()).c_str()), savePath);
        FillFromTorrent(*download, info, 4);
        if (copyTorrent)
            CopyTorrent(swarm);
        return download;
    }

    void CopyTorrent(const Swarm& swarm)
    {
        const fs::path target = HostPath(GetTorrentsFolder()) / (swarm.name + ".torrent");
        fs::copy_file(swarm.torrent, target, fs::copy_options::overwrite_existing);
    }

    qvxDownloads& Manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<qvxDownloads>();
            m_manager->SetViewHook(&m_view);
            // TCP only, like the seeder: uTP on loopback is many times slower, and
            // a uTP attempt at a peer that refuses it delays the TCP one.
            lt::settings_pack tcpOnly;
            tcpOnly.set_bool(lt::settings_pack::enable_outgoing_utp, false);
            tcpOnly.set_bool(lt::settings_pack::enable_incoming_utp, false);
            m_manager->m_pEngine->Apply(tcpOnly);
        }
        return *m_manager;
    }

    // Ends the manager as the program does: stop, final saving, destruction.
    void EndManager()
    {
        m_manager->Shutdown();
        m_manager->SetViewHook(nullptr);
        m_manager.reset();
    }

    static bool Completed(const vqvObjectSPtr<qvDownload>& d) { return d->m_bCompleted != FALSE; }

    // What differs from the seeder's files once the engine's writes have landed:
    // a completed download's last blocks may still be on their way to the disk.
    std::string Mismatch(const Swarm& swarm, const CString& savePath = L"\\Downloads\\")
    {
        return PayloadMismatchOnceWritten(HostPath(savePath) / swarm.name, swarm.layout, swarm.seed);
    }

    // What differs now, for files the test changed itself.
    std::string MismatchNow(const Swarm& swarm)
    {
        return PayloadMismatch(HostPath(L"\\Downloads\\") / swarm.name, swarm.layout, swarm.seed);
    }

    static std::vector<std::string> EventTexts(const vqvObjectSPtr<qvDownload>& d)
    {
        std::vector<std::string> texts;
        qvMutexLock lock(d->m_Events.GetLock());
        for (int i = 0; i < d->m_Events.GetCount(); ++i)
            texts.push_back(WideToUtf8(d->m_Events.GetNodeAt(i)->m_Data.m_strText));
        return texts;
    }
    static bool HasEvent(const vqvObjectSPtr<qvDownload>& d, const std::string& prefix)
    {
        for (const std::string& text : EventTexts(d))
            if (text.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // The log file as narrow text (its lines here are ASCII).
    static std::string LogText()
    {
        const std::string bytes = ReadFileBytes(HostPath(GetDataFilePath(L"Quorvelix3.log")));
        std::string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        return text;
    }

    // How often `what` occurs in `text`.
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // Payload bytes the engine has for a download right now.
    static std::int64_t Done(const vqvObjectSPtr<qvDownload>& d)
    {
        const lt::torrent_handle handle = d->GetHandle();
        return handle.is_valid() ? handle.status().total_wanted_done : 0;
    }

    fs::path m_dir;
    std::unique_ptr<Tracker> m_tracker;
    std::unique_ptr<Seeder> m_seeder;
    ScopedFastSleep m_sleeps{5};
    CountingView m_view;
    std::unique_ptr<qvxDownloads> m_manager;
    int m_seedCounter = 0;
};

TEST_F(EngineTransferTest, DownloadCompletesWithItsDataEventsAndLogLines)
{
    const Swarm album = Make("Album", kAlbum);
    auto download = DownloadOf(album);
    Manager().AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s)) << Done(download);
    EXPECT_EQ(Mismatch(album), "");
    EXPECT_TRUE(download->m_bInSession);
    EXPECT_EQ(download->GetState(), DOWNLOAD_STATE_SEEDING);
    EXPECT_EQ(download->GetProgress(), 1.0f);
    ASSERT_TRUE(Eventually([&] { return HasEvent(download, "Saving data"); }));
    EXPECT_TRUE(HasEvent(download, "Downloading Done!"));
    EXPECT_TRUE(HasEvent(download, "Tracker Response: "));
    EXPECT_FALSE(download->m_ResumeData.empty());
    // The finished event carries its mark, the resume-data event its own.
    {
        qvMutexLock lock(download->m_Events.GetLock());
        for (int i = 0; i < download->m_Events.GetCount(); ++i) {
            const DownloadEvent& e = download->m_Events.GetNodeAt(i)->m_Data;
            if (e.m_strText == L"Downloading Done!") {
                EXPECT_TRUE(e.m_bFinished);
            }
            if (e.m_strText == L"Saving data") {
                EXPECT_TRUE(e.m_bResumeData);
            }
        }
    }
    // A finished torrent keeps at most 30 connections.
    EXPECT_EQ(download->GetHandle().max_connections(), 30);
    const std::string log = LogText();
    EXPECT_NE(log.find("Album.torrent downloading done"), std::string::npos) << log;
    EXPECT_NE(log.find("Album.torrent is saving data"), std::string::npos);
    EXPECT_NE(log.find("Tracker Response:"), std::string::npos);
    // The session figures were copied.
    EXPECT_GT(Manager().GetTotalDownload(), 0);
    EXPECT_TRUE(Eventually([&] { return m_view.invalidates > 0; }));
}

// Notes the kind of socket of every connection the engine opens to a peer.
struct ConnectWatch : lt::plugin {
    lt::feature_flags_t implemented_features() override { return alert_feature; }
    void on_alert(lt::alert const* a) override
    {
        const auto* c = lt::alert_cast<lt::peer_connect_alert>(a);
        if (!c || c->direction != lt::peer_connect_alert::direction_t::out)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_types.push_back(c->socket_type);
    }
    std::vector<lt::socket_type_t> Types()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_types;
    }
    std::mutex m_lock;
    std::vector<lt::socket_type_t> m_types;
};

// The seeder speaks TCP only, as many peers do. A first attempt over uTP would
// wait the engine's uTP connect time-out (seconds) before the TCP one: the
// download starts late.
TEST_F(EngineTransferTest, APeerThatSpeaksOnlyTcpIsReachedOverTcpAtTheFirstTry)
{
    // The manager as the program configures it: nothing switched off for the test.
    m_manager = std::make_unique<qvxDownloads>();
    m_manager->SetViewHook(&m_view);
    auto watch = std::make_shared<ConnectWatch>();
    Manager().m_pEngine->m_Session.add_extension(watch);
    Manager().StartWorker();
    ASSERT_TRUE(Eventually([&] { return Manager().m_bSessionStarted == 1; }));
    lt::settings_pack connects;
    connects.set_int(lt::settings_pack::alert_mask,
                     AlertSettingsPack(g_Options).get_int(lt::settings_pack::alert_mask) |
                         static_cast<int>(static_cast<std::uint32_t>(lt::alert_category::connect)));
    Manager().m_pEngine->Apply(connects);

    const Swarm swarm = Make("TcpOnly", kAlbum);
    auto d = DownloadOf(swarm);
    Manager().AddDownload(d, FALSE);
    ASSERT_TRUE(Eventually([&] { return Completed(d); }, 60s));
    EXPECT_EQ(Mismatch(swarm), "");
    const std::vector<lt::socket_type_t> types = watch->Types();
    ASSERT_FALSE(types.empty());
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(static_cast<int>(types[i]), static_cast<int>(lt::socket_type_t::tcp)) << "connection " << i;
    EndManager();
}

TEST_F(EngineTransferTest, StopAndRestartComesBackFromResumeDataWithoutARecheck)
{
    const Swarm album = Make("Album", kAlbum);
    {
        auto download = DownloadOf(album);
        Manager().AddDownload(download, FALSE);
        ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
        ASSERT_EQ(Mismatch(album), "");
        EndManager();  // final saving: resume data and the list file
        EXPECT_FALSE(download->m_ResumeData.empty());
    }
    // Damage one byte without changing sizes: a recheck would find it and fetch
    // the piece again from the seeder.
    const fs::path file = HostPath(L"\\Downloads\\Album\\one.bin");
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000);
        f.put('\x5a' ^ 0x7f);
    }
    ASSERT_NE(MismatchNow(album), "");

    qvxDownloads& manager = Manager();
    ASSERT_TRUE(manager.LoadList(0));
    ASSERT_EQ(manager.m_Downloads.size(), 1u);
    auto download = manager.GetDownload(0);
    EXPECT_FALSE(download->m_ResumeData.empty());
    manager.StartWorker();
    ASSERT_TRUE(Eventually([&] { return download->GetState() == DOWNLOAD_STATE_SEEDING; }))
        << download->m_bStopped << download->m_bInSession << download->m_bPaused << " state "
        << download->GetState() << " " << WideToUtf8(download->m_strName) << " " << LogText();
    std::this_thread::sleep_for(500ms);
    const lt::torrent_status status = download->GetHandle().status();
    EXPECT_EQ(status.state, lt::torrent_status::seeding);
    EXPECT_EQ(status.total_payload_download, 0);
    EXPECT_NE(MismatchNow(album), "");  // nothing was checked, nothing fetched again
}

TEST_F(EngineTransferTest, PauseResumeAndStop)
{
    const Swarm big = Make("Big", {{"big.bin", 3 * 1024 * 1024}});
    auto download = DownloadOf(big);
    download->m_nDownloadLimit = 256 * 1024;
    qvxDownloads& manager = Manager();
    manager.AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually([&] { return Done(download) > 100 * 1024; }));

    manager.PauseDownloads({download});
    EXPECT_TRUE(download->m_bPaused);
    lt::torrent_handle handle = download->GetHandle();
    ASSERT_TRUE(Eventually([&] { return bool(handle.status().flags & lt::torrent_flags::paused); }));
    EXPECT_FALSE(handle.status().flags & lt::torrent_flags::auto_managed);
    const std::int64_t paused = Done(download);
    std::this_thread::sleep_for(1500ms);
    EXPECT_LE(Done(download), paused + 64 * 1024);  // at most what was in flight
    EXPECT_LT(Done(download), big.layout[0].size);

    // Back in the engine's queue, which starts it again (the engine reconnects to
    // a peer it just left only after its reconnect delay, so no progress is awaited).
    manager.ResumeDownloads({download});
    EXPECT_FALSE(download->m_bPaused);
    ASSERT_TRUE(Eventually(
        [&] {
            const lt::torrent_flags_t flags = handle.status().flags;
            return (flags & lt::torrent_flags::auto_managed) && !(flags & lt::torrent_flags::paused);
        }));

    // Stop: out of the map at once, out of the engine once its resume data came.
    manager.StopDownloads({download});
    EXPECT_TRUE(download->m_bStopped);
    EXPECT_FALSE(download->m_bInSession);
    {
        std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
        EXPECT_TRUE(manager.m_pEngine->m_Handles.empty());
    }
    ASSERT_TRUE(Eventually([&] { return manager.m_pEngine->m_Session.get_torrents().empty(); }));
    EXPECT_FALSE(download->m_ResumeData.empty());
    lt::error_code ec;
    const lt::add_torrent_params resumed = lt::read_resume_data(download->m_ResumeData, ec);
    ASSERT_FALSE(ec);
    EXPECT_GT(resumed.have_pieces.count(), 0);

    // Resuming a stopped download adds it again, from where it stopped.
    download->m_nDownloadLimit = -1;
    manager.ResumeDownloads({download});
    EXPECT_FALSE(download->m_bStopped);
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    EXPECT_EQ(Mismatch(big), "");
}

TEST_F(EngineTransferTest, RemoveWithAndWithoutData)
{
    // Piece size 16 KiB: the skipped file shares its first and last pieces with
    // wanted ones; the engine keeps those bytes in its part file, and the skipped
    // file itself is never created.
    const Swarm drop = Make("Drop", {{"a.bin", 600 * 1024 + 100}, {"skip.bin", 100 * 1024 + 7}, {"c.bin", 300 * 1024}});
    const Swarm keep = Make("Keep", kAlbum);
    auto dropped = DownloadOf(drop);
    dropped->m_Files[1].m_nPriority = 0;
    dropped->m_nDownloadLimit = 200 * 1024;
    auto kept = DownloadOf(keep);
    qvxDownloads& manager = Manager();
    manager.AddDownload(dropped, FALSE);
    manager.AddDownload(kept, FALSE);
    ASSERT_TRUE(Eventually([&] { return Completed(kept) && Done(dropped) > 200 * 1024; }, 60s));
    EXPECT_EQ(dropped->m_dwStorageMode, 1u);  // a skipped file: sparse
    const fs::path skipped = HostPath(L"\\Downloads\\Drop\\skip.bin");
    const fs::path partFile = HostPath(L"\\Downloads\\") / ("." + drop.hash + ".parts");
    ASSERT_TRUE(Eventually([&] { return fs::exists(partFile); }));
    EXPECT_FALSE(fs::exists(skipped));

    // The torrent list marks downloads whose files stay as completed.
    manager.DeleteDownloads({dropped, kept});
    EXPECT_TRUE(manager.m_Downloads.empty());
    ASSERT_TRUE(Eventually([&] { return manager.m_bDeleteWorkerStarted == 0; }));
    EXPECT_TRUE(manager.m_pEngine->m_Session.get_torrents().empty());
    EXPECT_FALSE(fs::exists(HostPath(L"\\Downloads\\Drop\\a.bin")));
    EXPECT_FALSE(fs::exists(HostPath(L"\\Downloads\\Drop\\c.bin")));
    EXPECT_FALSE(fs::exists(skipped));
    EXPECT_FALSE(fs::exists(partFile));
    EXPECT_EQ(Mismatch(keep), "");
    EXPECT_FALSE(fs::exists(HostPath(GetTorrentsFolder()) / "Drop.torrent"));
    EXPECT_FALSE(fs::exists(HostPath(GetTorrentsFolder()) / "Keep.torrent"));
    // Nothing comes back: the engine wrote nothing after the files were deleted.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(HostPath(L"\\Downloads\\Drop\\a.bin")));
}

TEST_F(EngineTransferTest, MoveTheDataWhileItRuns)
{
    const Swarm big = Make("Moving", {{"m.bin", 2 * 1024 * 1024}, {"n/o.bin", 300 * 1024}});
    auto download = DownloadOf(big);
    download->m_nDownloadLimit = 400 * 1024;
    qvxDownloads& manager = Manager();
    manager.AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually([&] { return Done(download) > 200 * 1024; }));
    ASSERT_TRUE(download->MoveStorage(L"\\Elsewhere"));
    // The record, and the list file, name the new folder once the engine has moved
    // the data, never before and never back.
    bool early = false;
    ASSERT_TRUE(Eventually(
        [&] {
            bool moved = false;
            for (const std::string& t : EventTexts(download))
                moved = moved || t.find("Elsewhere") != std::string::npos;
            // Under the record's lock: the folder and the pending move change together.
            std::lock_guard<std::recursive_mutex> lock(download->m_Lock);
            if (!download->m_strMoveTarget.IsEmpty() && download->m_strSavePath != L"\\Downloads\\")
                early = true;
            return moved;
        }));
    EXPECT_FALSE(early);
    EXPECT_EQ(download->m_strSavePath, L"\\Elsewhere\\");
    std::this_thread::sleep_for(300ms);  // a few more refreshes
    EXPECT_EQ(download->m_strSavePath, L"\\Elsewhere\\");
    download->GetHandle().set_download_limit(-1);
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    EXPECT_EQ(Mismatch(big, L"\\Elsewhere\\"), "");
    EXPECT_FALSE(fs::exists(HostPath(L"\\Downloads\\Moving\\m.bin")));
    EXPECT_NE(LogText().find("Moving.torrent:Move Storage Event:"), std::string::npos);
}

TEST_F(EngineTransferTest, AFailedMoveOfAPausedDownloadKeepsTheFolderThatHoldsTheData)
{
    const Swarm album = Make("Stay", kAlbum);
    auto download = DownloadOf(album);
    qvxDownloads& manager = Manager();
    manager.AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    manager.PauseDownloads({download});
    // A file in the way at the target: the engine refuses to move.
    fs::create_directories(HostPath(L"\\Blocked\\Stay"));
    WriteFileBytes(HostPath(L"\\Blocked\\Stay\\one.bin"), "mine");
    ASSERT_TRUE(download->MoveStorage(L"\\Blocked"));
    // The failure is told in the user's words, with device paths.
    ASSERT_TRUE(Eventually(
        [&] {
            for (const std::string& t : EventTexts(download))
                if (t.find("was not moved to \\Blocked: files of the same names are there already") !=
                    std::string::npos)
                    return true;
            return false;
        }));
    EXPECT_TRUE(download->m_strMoveTarget.IsEmpty());
    EXPECT_EQ(download->m_strSavePath, L"\\Downloads\\");
    EXPECT_EQ(Mismatch(album), "");
    EXPECT_EQ(ReadFileBytes(HostPath(L"\\Blocked\\Stay\\one.bin")), "mine");

    // The list file names the folder that holds the data.
    EndManager();
    qvxDownloads& restarted = Manager();
    ASSERT_TRUE(restarted.LoadList(0));
    ASSERT_EQ(restarted.m_Downloads.size(), 1u);
    EXPECT_EQ(restarted.GetDownload(0)->m_strSavePath, L"\\Downloads\\");
}

TEST_F(EngineTransferTest, ALongNameWorksFromAddToRestartToRemoval)
{
    // 100 CJK characters: 300 bytes in UTF-8, over the host's limit for one name.
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xe4\xb8\xad";
    const Swarm album = Make("Long", kAlbum);
    auto download = DownloadOf(album, L"\\Downloads\\", false);
    const CString longName = CString(Utf8ToWString(name.c_str()).c_str()) + L".torrent";
    download->m_strName = longName;
    // The add copies the .torrent into the torrents folder under the download's name.
    const CString stored = GetTorrentsFolder() + longName;
    fs::create_directories(HostPath(L"\\Incoming"));
    fs::copy_file(album.torrent, HostPath(L"\\Incoming\\Long.torrent"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(CopyFileW(L"\\Incoming\\Long.torrent", stored, FALSE)) << GetLastError();
    const fs::path storedHost = HostPath(stored);
    ASSERT_TRUE(fs::exists(storedHost));
    qvxDownloads& manager = Manager();
    manager.AddDownload(download, FALSE);
    ASSERT_EQ(manager.m_Downloads.size(), 1u);
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    EXPECT_EQ(Mismatch(album), "");

    // Restart: the download comes back, its .torrent is kept, and it runs again.
    EndManager();
    qvxDownloads& restarted = Manager();
    ASSERT_TRUE(restarted.LoadList(0));
    ASSERT_EQ(restarted.m_Downloads.size(), 1u);
    auto again = restarted.GetDownload(0);
    EXPECT_EQ(again->m_strName, longName);
    EXPECT_NE(GetFileAttributesW(stored), INVALID_FILE_ATTRIBUTES);
    again->m_bStopped = FALSE;  // stopped by the load's unclean-end rule
    restarted.StartWorker();
    ASSERT_TRUE(Eventually([&] { return again->GetState() == DOWNLOAD_STATE_SEEDING; }));

    // Removal takes the stored .torrent away.
    restarted.DeleteDownloads({again});
    ASSERT_TRUE(Eventually([&] { return restarted.m_bDeleteWorkerStarted == 0; }));
    EXPECT_EQ(GetFileAttributesW(stored), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(fs::exists(storedHost));

    // A name over the device's own limit is refused at once, with a line that says so.
    auto tooLong = DownloadOf(album, L"\\Downloads\\", false);
    tooLong->m_strName = CString(std::wstring(250, L'x').c_str());
    restarted.AddDownload(tooLong, FALSE);
    EXPECT_EQ(restarted.m_Downloads.size(), 0u);
    EXPECT_NE(LogText().find("was not added: the name is too long for the device"), std::string::npos);
}

TEST_F(EngineTransferTest, QueueMovesInTheListAndInTheEngine)
{
    g_Options.dwMaxDlds = 1;
    const Swarm first = Make("First", {{"f.bin", 1024 * 1024}});
    const Swarm second = Make("Second", {{"s.bin", 1024 * 1024}});
    auto a = DownloadOf(first);
    auto b = DownloadOf(second);
    a->m_nDownloadLimit = b->m_nDownloadLimit = 64 * 1024;
    qvxDownloads& manager = Manager();
    manager.AddDownload(a, FALSE);
    manager.AddDownload(b, FALSE);
    ASSERT_TRUE(Eventually([&] { return a->m_bInSession && b->m_bInSession; }));
    EXPECT_EQ(a->GetQueuePosition(), 0);
    EXPECT_EQ(b->GetQueuePosition(), 1);
    // One download slot: the second waits.
    ASSERT_TRUE(Eventually([&] { return b->IsQueued(); }));
    b->MoveQueuePosition(1);  // top
    ASSERT_TRUE(Eventually([&] { return b->GetQueuePosition() == 0 && a->GetQueuePosition() == 1; }));
    ASSERT_TRUE(Eventually([&] { return Done(b) > 0 && !(b->GetHandle().status().flags & lt::torrent_flags::paused); }));
    manager.MoveDownloads({b}, a, TRUE);
    EXPECT_TRUE(manager.GetDownload(0) == b);
    EXPECT_TRUE(manager.GetDownload(1) == a);
}

TEST_F(EngineTransferTest, PerDownloadAndGlobalRateLimits)
{
    auto measure = [&](const vqvObjectSPtr<qvDownload>& d) {
        std::this_thread::sleep_for(2s);  // let the rate settle
        const std::int64_t start = Done(d);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(4s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return static_cast<double>(Done(d) - start) / seconds;
    };
    qvxDownloads& manager = Manager();
    // Loopback peers are put under the session's limits, as remote peers are.
    lt::ip_filter classes;
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    manager.m_pEngine->m_Session.set_peer_class_filter(classes);

    // The per-download limit, given to the engine when the download is added.
    const Swarm first = Make("PerDownload", {{"r.bin", 4 * 1024 * 1024}});
    auto limited = DownloadOf(first);
    const int perDownload = 200 * 1024;
    limited->m_nDownloadLimit = perDownload;
    manager.AddDownload(limited, FALSE);
    ASSERT_TRUE(Eventually([&] { return Done(limited) > 16 * 1024; }));
    EXPECT_EQ(limited->GetHandle().download_limit(), perDownload);
    // The limit caps the rate; how close the rate comes to it is the machine's
    // business (a busy one stays well below), so only the cap is held to.
    const double rate = measure(limited);
    EXPECT_GT(rate, 0.0);
    EXPECT_LT(rate, perDownload * 1.4);
    manager.StopDownloads({limited});

    // The global limit, pushed to the running session as the settings pages do.
    const int global = 120 * 1024;
    manager.SetDownloadRateLimit(global);
    EXPECT_EQ(manager.m_pEngine->m_Session.get_settings().get_int(lt::settings_pack::download_rate_limit), global);
    const Swarm second = Make("Global", {{"g.bin", 4 * 1024 * 1024}});
    auto open = DownloadOf(second);
    manager.AddDownload(open, FALSE);
    ASSERT_TRUE(Eventually([&] { return Done(open) > 16 * 1024; }));
    const double globalRate = measure(open);
    EXPECT_GT(globalRate, 0.0);
    EXPECT_LT(globalRate, global * 1.4);
    manager.SetDownloadRateLimit(-1);
    EXPECT_EQ(manager.m_pEngine->m_Session.get_settings().get_int(lt::settings_pack::download_rate_limit), 0);
}

TEST_F(EngineTransferTest, TrackerLoginReachesTheTracker)
{
    LoginTracker login(m_seeder->Endpoint());
    const Swarm album = Make("Private", kAlbum, {login.AnnounceUrl()});
    auto download = DownloadOf(album);
    download->m_strTrackerUser = L"alice";
    download->m_strTrackerPassword = L"s3cret";
    Manager().AddDownload(download, FALSE);
    const std::string expected = LoginTracker::BasicCredentials("alice", "s3cret");
    EXPECT_TRUE(login.WaitForRequest([&](const TrackerRequest& r) { return r.authorization == expected; }, 30s));
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    EXPECT_EQ(LogText().find("s3cret"), std::string::npos);
}

TEST_F(EngineTransferTest, FinalResumeDataCollectionStoresEveryAnswer)
{
    std::vector<vqvObjectSPtr<qvDownload>> downloads;
    qvxDownloads& manager = Manager();
    for (int i = 0; i < 4; ++i) {
        const Swarm s = Make("Part" + std::to_string(i), {{"p.bin", 2 * 1024 * 1024}});
        auto d = DownloadOf(s);
        d->m_nDownloadLimit = 128 * 1024;
        manager.AddDownload(d, FALSE);
        downloads.push_back(d);
    }
    // Pieces the engine has checked: bytes done count blocks written to pieces
    // whose check may still be pending on a busy machine, and the resume data
    // holds checked pieces only.
    ASSERT_TRUE(Eventually(
        [&] {
            for (auto& d : downloads) {
                const lt::torrent_handle handle = d->GetHandle();
                if (!handle.is_valid() || handle.status().num_pieces < 2)
                    return false;
            }
            return true;
        },
        60s));
    // As if none had been saved yet: the worker may be storing an answer meanwhile.
    for (auto& d : downloads) {
        std::lock_guard<std::recursive_mutex> lock(d->m_Lock);
        d->m_ResumeData.clear();
    }
    EndManager();
    for (auto& d : downloads) {
        SCOPED_TRACE(WideToUtf8(d->m_strName));
        ASSERT_FALSE(d->m_ResumeData.empty());
        lt::error_code ec;
        const lt::add_torrent_params resumed = lt::read_resume_data(d->m_ResumeData, ec);
        ASSERT_FALSE(ec);
        EXPECT_EQ(qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(resumed.info_hashes.v1.data())),
                  d->m_strInfoHash);
        EXPECT_GT(resumed.have_pieces.count(), 0);
    }
    EXPECT_TRUE(fs::exists(HostPath(GetDataFilePath(L"qvxDLDs.wsv"))));
}

TEST_F(EngineTransferTest, MissingTorrentStaysOutAndIsRetried)
{
    const Swarm late = Make("Late", kAlbum);
    const Swarm behind = Make("Behind", {{"b.bin", 64 * 1024}});
    const Swarm confirmed = Make("Confirmed", {{"c.bin", 64 * 1024}});
    auto first = DownloadOf(late, L"\\Downloads\\", false);
    auto second = DownloadOf(behind);
    auto third = DownloadOf(confirmed);
    qvxDownloads& manager = Manager();
    manager.AddDownload(first, FALSE);
    {
        // Listed behind it as a start's load lists it.
        std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
        manager.m_Downloads.push_back(second);
    }
    // One the user confirms behind both goes to the engine all the same.
    manager.AddDownload(third, FALSE);
    ASSERT_TRUE(Eventually(
        [&] {
            const auto s = m_sleeps.Sleeps();
            return std::count(s.begin(), s.end(), 1000u) >= 3;
        }));
    EXPECT_FALSE(first->m_bInSession);
    EXPECT_FALSE(second->m_bInSession);  // held back behind it
    EXPECT_TRUE(third->m_bInSession);
    CopyTorrent(late);
    ASSERT_TRUE(Eventually([&] { return Completed(first) && Completed(second) && Completed(third); }, 60s));
    EXPECT_EQ(Mismatch(late), "");
    EXPECT_EQ(Mismatch(behind), "");
    EXPECT_EQ(Mismatch(confirmed), "");
}

TEST_F(EngineTransferTest, FailingTrackerIsDroppedAndAFileErrorBecomesAnEvent)
{
    const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/announce";
    const Swarm album = Make("Trackers", kAlbum, {dead, m_tracker->AnnounceUrl()});
    auto download = DownloadOf(album);
    Manager().AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually(
        [&] {
            const lt::torrent_handle h = download->GetHandle();
            return h.is_valid() && h.trackers().size() == 1;
        }));
    EXPECT_EQ(download->GetHandle().trackers().front().url, m_tracker->AnnounceUrl());
    // The dead tracker can be dropped before the live one has answered: the
    // engine tries the next tracker only after the first one failed.
    EXPECT_TRUE(Eventually([&] { return HasEvent(download, "Tracker Response: "); }));
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    // A successful reply drops nothing.
    EXPECT_EQ(download->GetHandle().trackers().size(), 1u);

    // A save folder that is a file: the engine cannot write there.
    const Swarm blocked = Make("Blocked", {{"x.bin", 64 * 1024}});
    WriteFileBytes(HostPath(L"\\NotAFolder"), "file");
    auto failing = DownloadOf(blocked, L"\\NotAFolder\\");
    Manager().AddDownload(failing, FALSE);
    ASSERT_TRUE(Eventually([&] { return HasEvent(failing, "File Error!"); }))
        << failing->m_bInSession << " state " << failing->GetState() << " "
        << (failing->GetHandle().is_valid() ? failing->GetHandle().status().errc.message() : "invalid");
    EXPECT_NE(LogText().find("File Error raised for Blocked.torrent"), std::string::npos);
}

// After the engine took a download, its save folder swapped for a link leading
// outside the device: the engine opens its files by path, so the swap is caught
// before a resume, a move, and at the next pass while it runs, and the download
// stays paused until the folder is back.
TEST_F(EngineTransferTest, ASaveFolderSwappedForALinkIsCaughtAtResumeMoveAndWhileRunning)
{
    const Swarm big = Make("Swapped", {{"s.bin", 2 * 1024 * 1024}});
    auto download = DownloadOf(big);
    download->m_nDownloadLimit = 256 * 1024;
    qvxDownloads& manager = Manager();
    // Each resume here meets the seeder it just left: call it back at once rather
    // than after the engine's usual delay.
    lt::settings_pack quickReconnect;
    quickReconnect.set_int(lt::settings_pack::min_reconnect_time, 1);
    manager.m_pEngine->Apply(quickReconnect);
    manager.AddDownload(download, FALSE);
    ASSERT_TRUE(Eventually([&] { return Done(download) > 100 * 1024; }));

    // A file named like the download's, outside: what the engine would write to
    // or carry away through the link.
    const fs::path root = fs::canonical(Sandbox::Current().DeviceRoot());
    const fs::path folder = root / "Downloads", aside = root / "Downloads.real";
    const fs::path outside = Sandbox::Current().MakeDir("outside");
    fs::create_directories(outside / "Swapped");
    WriteFileBytes(outside / "Swapped" / "s.bin", "outside");
    const auto swap = [&] {
        fs::rename(folder, aside);
        fs::create_directory_symlink(outside, folder);
    };
    const auto swapBack = [&] {
        fs::remove(folder);
        fs::rename(aside, folder);
    };
    const auto outsideUntouched = [&] {
        return ReadFileBytes(outside / "Swapped" / "s.bin") == "outside" &&
               std::distance(fs::recursive_directory_iterator(outside), fs::recursive_directory_iterator()) == 2;
    };
    const lt::torrent_handle handle = download->GetHandle();
    const auto engineHolds = [&] {
        const lt::torrent_flags_t flags = handle.status().flags;
        return (flags & lt::torrent_flags::paused) && !(flags & lt::torrent_flags::auto_managed);
    };

    // Paused, swapped, resumed: the resume is refused, and the log names the folder.
    manager.PauseDownloads({download});
    ASSERT_TRUE(Eventually(engineHolds));
    swap();
    manager.ResumeDownloads({download});
    EXPECT_TRUE(download->m_bPaused);
    EXPECT_TRUE(engineHolds());
    EXPECT_EQ(Count(LogText(), "Swapped.torrent was not resumed: its save folder \\Downloads\\, or a folder on "
                               "the way to it, is now a link"),
              1u)
        << LogText();

    // A pass that took the download before the user's pause looks and says
    // nothing: the user paused it, not the link.
    EXPECT_FALSE(download->Refresh());
    EXPECT_EQ(Count(LogText(), "Swapped.torrent was paused"), 0u) << LogText();

    // A move would bring the outside file in and remove it there: refused too.
    EXPECT_FALSE(download->MoveStorage(L"\\Elsewhere"));
    EXPECT_EQ(Count(LogText(), "Swapped.torrent was not moved: its save folder \\Downloads\\"), 1u) << LogText();
    EXPECT_TRUE(download->m_strMoveTarget.IsEmpty());
    EXPECT_TRUE(outsideUntouched());

    // The folder back: the resume goes through and the download runs on.
    swapBack();
    manager.ResumeDownloads({download});
    EXPECT_FALSE(download->m_bPaused);
    ASSERT_TRUE(Eventually([&] { return !(handle.status().flags & lt::torrent_flags::paused); }));
    const std::int64_t before = Done(download);
    ASSERT_TRUE(Eventually([&] { return Done(download) > before + 64 * 1024; }))
        << "state " << handle.status().state << " error " << handle.status().errc.message() << " peers "
        << handle.status().num_peers << " flags " << static_cast<std::uint64_t>(handle.status().flags) << " paused "
        << download->m_bPaused << LogText();

    // Swapped while it runs: the next pass pauses it.
    swap();
    ASSERT_TRUE(Eventually([&] { return download->m_bPaused != FALSE; }));
    ASSERT_TRUE(Eventually(engineHolds));
    EXPECT_EQ(Count(LogText(), "Swapped.torrent was paused: its save folder \\Downloads\\"), 1u) << LogText();
    EXPECT_TRUE(outsideUntouched());

    swapBack();
    download->m_nDownloadLimit = -1;
    download->GetHandle().set_download_limit(-1);
    manager.ResumeDownloads({download});
    ASSERT_TRUE(Eventually([&] { return Completed(download); }, 60s));
    EXPECT_EQ(Mismatch(big), "");
    EXPECT_TRUE(outsideUntouched());
}

}  // namespace
