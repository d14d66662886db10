// The detail panes on a real transfer: our download manager fetches a torrent
// from a seeding engine session on 127.0.0.2 through a tracker on 127.0.0.1 (TCP), and
// the panes are painted from the live download as the view would paint them.
#include "app/qvEngineTorrent.h"
#include "app/qvxEngineSession.h"

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <gtest/gtest.h>

#include <filesystem>

#include "detail_test_util.h"
#include "engine_test_util.h"
#include "framework/qvInterface.h"
#include "sandbox.h"
#include "swarm.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/qvGraphLine.h"

namespace fs = std::filesystem;
using namespace qvx::test;
using namespace std::chrono_literals;

namespace {

// Three files of 655,367, 327,680 and 655,360 bytes, 1,638,407 in all; the extra 7 bytes keep
// a.bin off a 1 KiB multiple, so b.bin does not start on a round offset.
const std::vector<PayloadFile> kLayout = {{"a.bin", 640 * 1024 + 7}, {"b.bin", 320 * 1024}, {"c.bin", 640 * 1024}};

class DetailSwarm : public detailtest::Stage {
protected:
    void SetUp() override
    {
        Stage::SetUp();
        UseQuietOptions();
        g_Options.Transinterval = 100;
        m_dir = Sandbox::Current().MakeDir("detail-swarm");
        m_seeder = std::make_unique<Seeder>();
        // The tracker is built after the seeder because it is given the seeder's endpoint.
        m_tracker = std::make_unique<LoginTracker>(m_seeder->Endpoint(), 1800);
        MakePayload(m_dir / "seed" / "Album", kLayout, 11);
        qvx::test::TorrentOptions torrent;
        torrent.trackers = {m_tracker->AnnounceUrl()};
        m_torrent = m_dir / "Album.torrent";
        // The returned info hash is what NewAlbum gives the download, so the download and the
        // seeded torrent name the same torrent.
        m_hash = MakeTorrent(m_dir / "seed" / "Album", m_torrent, torrent);
        m_seeder->Seed(m_torrent, m_dir / "seed");
    }
    void TearDown() override
    {
        // Shutdown runs while the view hook is still set, so anything it reports lands on m_hook;
        // the manager then goes before the seeder and tracker it was talking to.
        if (m_manager) {
            m_manager->Shutdown();
            m_manager->SetViewHook(nullptr);
            m_manager.reset();
        }
        m_seeder.reset();
        m_tracker.reset();
        Stage::TearDown();
    }

    vqvObjectSPtr<qvDownload> NewAlbum()
    {
        lt::torrent_info info(m_torrent.string());
        auto download = NewDownload(L"Album", CString(Utf8ToWString(m_hash.c_str()).c_str()), L"\\Downloads\\");
        FillFromTorrent(*download, info, 3);
        // Copies the .torrent into the program's torrents folder as Album.torrent, overwriting a
        // copy left there before.
        fs::copy_file(m_torrent, HostPath(GetTorrentsFolder()) / "Album.torrent", fs::copy_options::overwrite_existing);
        return download;
    }

    qvxDownloads& Manager()
    {
        // Created on first use only, which in the test is AddDownload, after the Files pane has
        // already changed b.bin.
        if (!m_manager) {
            m_manager = std::make_unique<qvxDownloads>();
            m_manager->SetViewHook(&m_hook);
            // uTP is off in both directions, so the engine reaches the seeder over TCP only.
            lt::settings_pack tcpOnly;
            tcpOnly.set_bool(lt::settings_pack::enable_outgoing_utp, false);
            tcpOnly.set_bool(lt::settings_pack::enable_incoming_utp, false);
            m_manager->m_pEngine->Apply(tcpOnly);
        }
        return *m_manager;
    }

    int HeldCells(CDownloadsWnd_Pieces& pane)
    {
        // The background RGB(3, 4, 5) is not pure green, so an unpainted pixel is never counted as
        // a held piece.
        gfxtest::Canvas canvas(m_rcClient.Width(), m_rcClient.Height(), RGB(3, 4, 5));
        pane.Paint(CDC::FromHandle(canvas.dc()), m_rcClient);
        CRect map(0, pane.m_nRowHeight, m_rcClient.right, m_rcClient.bottom - 24);
        const int n = static_cast<int>(pane.m_pDownload.m_pObject->m_PieceMap.size());
        // Rebuilds the pane's grid from the same map rectangle (below the header row, 24 px kept
        // at the bottom) and the same 8 px cell, so the samples below hit cell centres.
        CDownloadsWnd_Pieces::Grid g = CDownloadsWnd_Pieces::GetGrid(map, 8, n);
        int held = 0;
        // Cells past the grid's capacity are not counted. With 8 columns, piece k = 10 is sampled
        // at x0 + 2*8 + 4 and y0 + 1*8 + 4, that is x0+20 and y0+12.
        for (int k = 0; k < n && k < g.nColumns * g.nRows; ++k)
            held += canvas.At(g.x0 + (k % g.nColumns) * 8 + 4, g.y0 + (k / g.nColumns) * 8 + 4) == RGB(0, 255, 0);
        return held;
    }

    fs::path m_dir;
    fs::path m_torrent;
    std::string m_hash;
    std::unique_ptr<Seeder> m_seeder;
    std::unique_ptr<LoginTracker> m_tracker;
    ScopedFastSleep m_sleeps{5};
    CountingView m_hook;
    std::unique_ptr<qvxDownloads> m_manager;
};

TEST_F(DetailSwarm, PanesFollowARealTransfer)
{
    vqvObjectSPtr<qvDownload> download = NewAlbum();
    CDownloadsWnd_Base::SetDownloadForTests(download.m_pObject, TRUE);

    // Files: Don't Download on b.bin before the download starts.
    CDownloadsWnd_Files files;
    {
        // Painted first, so the pane has laid out its rows before the click.
        gfxtest::Canvas canvas(m_rcClient.Width(), m_rcClient.Height());
        files.Paint(CDC::FromHandle(canvas.dc()), m_rcClient);
    }
    // y is the middle of the third row band, for example 50 with 20 px rows; the checked assertion
    // below shows that band is b.bin.
    files.OnLButtonDown(0, 50, files.m_nRowHeight * 2 + files.m_nRowHeight / 2);
    ASSERT_TRUE(download->m_Files[1].m_bChecked);
    files.OnCommand(32840);
    EXPECT_EQ(download->m_Files[1].m_nPriority, 0);
    EXPECT_EQ(download->m_dwStorageMode, 1u);

    // Slow enough to watch the transfer move (a per-download limit holds on
    // loopback peers too).
    download->m_nDownloadLimit = 300 * 1024;
    // Added after the limit is set, so the transfer is limited from its start.
    Manager().AddDownload(download, FALSE);

    CDownloadsWnd_Pieces pieces;
    CDownloadsWnd_Speed speed;
    // Gives the speed pane its size before its first paint.
    speed.OnSize(0, m_rcClient.Width(), m_rcClient.Height());
    std::vector<int> moments;
    DWORD topRate = 0;
    // Painting on every poll lets the graph keep taking samples; topRate keeps the largest m_nMax
    // seen across all paints.
    auto paintSpeed = [&] {
        gfxtest::Canvas canvas(m_rcClient.Width(), m_rcClient.Height());
        speed.Paint(CDC::FromHandle(canvas.dc()), m_rcClient);
        topRate = std::max(topRate, speed.m_pGraph->m_nMax);
    };
    ASSERT_TRUE(Eventually([&] { paintSpeed(); return download->GetPiecesHave() > 0; }));
    moments.push_back(HeldCells(pieces));
    // Peers: the seeder at 127.0.0.2 with its client name.
    CDownloadsWnd_Peers peers;
    // Sets the last refresh 5000 ms back, so the first paint counts as due for a refresh.
    peers.m_dwLastRefresh = GetTickCount() - 5000;
    {
        gfxtest::Canvas canvas(m_rcClient.Width(), m_rcClient.Height());
        peers.Paint(CDC::FromHandle(canvas.dc()), m_rcClient);
    }
    // The progress is streamed into the failure message, so a missing peer can be told apart from
    // a stalled download.
    ASSERT_GE(peers.m_nRows, 1) << download->GetProgress();
    EXPECT_EQ(CDownloadsWnd_Peers::GetAddressText(peers.m_Peers[0]), CString(L"127.0.0.2"));
    EXPECT_FALSE(peers.m_Peers[0].client.empty());

    ASSERT_TRUE(Eventually([&] { paintSpeed(); return download->GetProgress() > 0.5f; }, 60s));
    moments.push_back(HeldCells(pieces));

    ASSERT_TRUE(Eventually([&] { paintSpeed(); return download->m_bCompleted != FALSE; }, 90s));
    moments.push_back(HeldCells(pieces));
    // Strictly rising counts at the first piece, past half and at completion show that the map
    // followed the download.
    EXPECT_GT(moments[1], moments[0]);
    EXPECT_GT(moments[2], moments[1]);
    EXPECT_EQ(moments[2], static_cast<int>(download->m_PieceMap.size()));  // a finished download is all green
    EXPECT_GT(topRate, 0u);  // the speed curve rose during the transfer

    // The skipped file was never written; the others are complete.
    const fs::path saved = HostPath(L"\\Downloads\\") / "Album";
    const fs::path seed = m_dir / "seed" / "Album";
    EXPECT_EQ(ReadFileBytes(saved / "a.bin"), ReadFileBytes(seed / "a.bin"));
    EXPECT_EQ(ReadFileBytes(saved / "c.bin"), ReadFileBytes(seed / "c.bin"));
    EXPECT_NE(ReadFileBytes(saved / "b.bin"), ReadFileBytes(seed / "b.bin"));
    // b.bin may be missing or short; this only rules out a complete, identical copy.
    EXPECT_FALSE(fs::exists(saved / "b.bin") && fs::file_size(saved / "b.bin") == kLayout[1].size &&
                 ReadFileBytes(saved / "b.bin") == ReadFileBytes(seed / "b.bin"));

    // Logs: the download's events are the pane's rows.
    CDownloadsWnd_Logs logs;
    {
        gfxtest::Canvas canvas(m_rcClient.Width(), m_rcClient.Height());
        logs.Paint(CDC::FromHandle(canvas.dc()), m_rcClient);
    }
    EXPECT_GT(logs.m_nRows, 0);
    // One row per event.
    EXPECT_EQ(logs.m_nRows, download->m_Events.GetCount());

    // Trackers: the tracker's URL, and a forced re-announce reaches it.
    EXPECT_EQ(download->GetCurrentTracker(), CString(Utf8ToWString(m_tracker->AnnounceUrl().c_str()).c_str()));
    // Counted before the re-announce, so only a request the re-announce sends can make the count
    // grow.
    const size_t before = m_tracker->Requests().size();
    // The engine holds back an announce within the tracker's minimum interval
    // unless told to ignore it; the 0.14-era call announced at once.
    download->GetHandle().force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    EXPECT_TRUE(Eventually([&] { return m_tracker->Requests().size() > before; })) << before;
    CDownloadsWnd_Base::SetDownloadForTests(nullptr, FALSE);
}

}  // namespace
