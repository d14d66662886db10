// Every pane painted for a download in the middle of its transfer, with long
// values (gigabytes, megabytes per second, an IPv6 peer, a long tracker URL), at 480x640
// (192 DPI) and 240x320 (96 DPI), portrait and landscape. With QVX_DETAIL_SHOTS
// set to a folder, each picture is written there as a PNG to be looked at.
#include <cairo.h>
#include <libtorrent/peer_info.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/qvxOptions.h"
#include "detail_test_util.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"
#include "torrents/qvGraphLine.h"

namespace {

// Copies the canvas into a cairo image and saves it as a PNG file at path.
void WritePng(const gfxtest::Canvas& canvas, const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas.width(), canvas.height());
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < canvas.height(); ++y) {
        // The row address uses cairo's stride, which may exceed width × 4. It is widened to size_t
        // before the multiply so large images can't overflow int.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < canvas.width(); ++x) {
            COLORREF c = canvas.At(x, y);
            // COLORREF keeps red in its low byte, while cairo's RGB24 wants 0x00RRGGBB in a native
            // 32-bit word, so the channels are repacked.
            row[x] = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
                     GetBValue(c);
        }
    }
    // Cairo must be told about pixels written straight into its buffer before it reads them to
    // encode.
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// The screen container's background: accent at the top, half-way blend at the bottom.
void Background(gfxtest::Canvas& canvas)
{
    COLORREF top = g_Interface.m_clrAccent;
    // The blend weight of 128 gives the half-way bottom colour.
    COLORREF bottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128);
    TRIVERTEX v[2] = {};
    v[0].x = 0;
    v[0].y = 0;
    // TRIVERTEX channels are 16-bit, so each 8-bit value is shifted into the high byte: 0xFF
    // becomes 0xFF00.
    v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    v[1].x = canvas.width();
    v[1].y = canvas.height();
    v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    // One rectangle from vertex 0 (top-left) to vertex 1 (bottom-right), filled top to bottom by
    // GRADIENT_FILL_RECT_V.
    GRADIENT_RECT gr = {0, 1};
    GradientFill(canvas.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
}

}  // namespace

class DetailGallery : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(DetailGallery, EveryPane)
{
    const auto [width, height, dpi] = GetParam();
    pl::gdi::ScreenMetrics old = pl::gdi::GetScreenMetrics();
    pl::gdi::SetScreenMetrics({width, height, dpi, dpi});
    ResetScreenResolutionForTests();
    // Colours and fonts are rebuilt for this DPI before any pane is made or painted.
    g_Interface.InitColors();
    g_Interface.CreateFonts(nullptr, 0);
    CWnd view;
    view.CreateEx(0, nullptr, L"view", WS_POPUP | WS_VSCROLL, 0, 0, width, height, nullptr, nullptr);
    CRect rc;
    // rc is the client area, which a WS_VSCROLL window may give narrower than width.
    view.GetClientRect(&rc);
    CDownloadsWnd_Base::SetViewForTests(&view);

    vqvObjectSPtr<qvDownload> download(new qvDownload());
    qvDownload* dl = download.m_pObject;
    dl->m_strName = L"Debian netinst image with a fairly long torrent name.iso";
    dl->m_strSavePath = L"\\My Documents\\Downloads\\";
    dl->m_strInfoHash = L"5a8c1b2f0e3d4c6b7a8f9e0d1c2b3a4f5e6d7c8b";
    dl->m_strComment = L"Loopback test torrent";
    dl->m_strCreatedBy = L"Quorvelix";
    dl->m_strCurrentTracker = L"http://tracker.a-rather-long-host-name.example.org:6969/announce?passkey=0123456789abcdef";
    // About 3.1 GB in total with just over 1 GB done, roughly a third.
    dl->m_nTotalSize = 3LL * 1024 * 1048576 + 123456789;
    dl->m_nTotalDone = 1024LL * 1048576 + 400000;
    dl->m_nNumPieces = 12753;
    dl->m_nPieceLength = 262144;
    dl->m_nDownloadLimit = -1;
    dl->m_nUploadLimit = 51200;
    const wchar_t* names[] = {L"Album\\01 - Opening.flac", L"Album\\02 - A much longer track title than fits.flac",
                              L"Album\\cover.jpg", L"Album\\empty.txt"};
    // File 0 complete, file 1 partly done, file 2 not started, and file 3 empty with no pieces.
    // Their priorities 3, 7, 0 and 3 give three different priority icons.
    for (int i = 0; i < 4; ++i) {
        DownloadFileEntry f;
        f.m_strPath = names[i];
        f.m_nSize = i == 3 ? 0 : 1024LL * 1048576 + 41;
        f.m_nDone = i == 0 ? f.m_nSize : i == 1 ? 400000000 : 0;
        f.m_nPieces = i == 3 ? 0 : 4096;
        f.m_nPriority = i == 2 ? 0 : i == 1 ? 7 : 3;
        f.m_bChecked = i == 1;
        dl->m_Files.push_back(f);
    }
    // 192 pieces: the first 90 are set except where i % 5 == 3, so 72 are held and the last 102
    // are not.
    dl->m_PieceMap.assign(192, 0);
    for (int i = 0; i < 90; ++i)
        dl->m_PieceMap[static_cast<size_t>(i)] = i % 5 != 3;
    for (int i = 0; i < 12; ++i) {
        DownloadEvent e;
        e.m_strText = i == 0 ? L"Added" : i == 11 ? L"Tracker announce: 127.0.0.1:6969 replied with 1 peer and more text to wrap"
                                                  : L"Tracker announce OK";
        e.m_bFinished = i == 5;
        e.m_bResumeData = i == 7;
        // The minute field is i, so the twelve events have distinct times one minute apart.
        SYSTEMTIME st = {2026, 12, 1, 14, 15, static_cast<WORD>(i), 30, 0};
        SystemTimeToFileTime(&st, &e.m_Time);
        dl->m_Events.Add(e);
    }
    CDownloadsWnd_Base::SetDownloadForTests(dl, TRUE);

    CDownloadsWnd_General general;
    CDownloadsWnd_Transfers transfers;
    CDownloadsWnd_Files files;
    CDownloadsWnd_Peers peers;
    CDownloadsWnd_Pieces pieces;
    CDownloadsWnd_Speed speed;
    CDownloadsWnd_Logs logs;
    CDownloadsWnd_Trackers trackers;
    CDownloadsWnd_Base* panes[] = {&general, &transfers, &files, &peers, &pieces, &speed, &logs, &trackers};
    for (int i = 0; i < 3; ++i) {
        lt::peer_info p;
        // The first peer has the longest texts a peer shows: an IPv6 address,
        // a long client name, megabytes per second and gigabytes.
        if (i == 0)
            p.ip = lt::tcp::endpoint(boost::asio::ip::make_address("2001:db8:85a3:1234:5678:8a2e:370:7334"), 6881);
        else
            p.ip = lt::tcp::endpoint(boost::asio::ip::make_address_v4(0x7F000001u + static_cast<unsigned>(i)), 6881);
        p.client = i == 0 ? "libtorrent/2.0.8 with a long build name" : "";
        p.down_speed = i == 0 ? 12 * 1048576 + 345678 : 0;
        p.up_speed = i == 0 ? 3 * 1048576 + 4567 : 0;
        p.total_upload = i == 0 ? 987LL * 1048576 : 64000;
        p.download_queue_length = i == 0 ? 12 : 0;
        p.upload_queue_length = i == 0 ? 3 : 0;
        p.total_download = i == 0 ? 1234LL * 1048576 : 1400000;
        p.progress = i == 0 ? 1.0f : 0.3f;
        p.flags = i == 0 ? lt::peer_info::seed | lt::peer_info::supports_extensions : lt::peer_info::interesting;
        p.source = lt::peer_info::tracker;
        peers.m_Peers.push_back(p);
    }
    peers.m_pPeersOf = download;  // the cached peers are this download's
    peers.m_dwLastRefresh = GetTickCount();
    const char* names8[] = {"general", "transfers", "files", "peers", "pieces", "speed", "logs", "trackers"};
    // When the variable is unset, this is null and no PNG is written.
    const char* folder = std::getenv("QVX_DETAIL_SHOTS");
    DWORD oldStamp = g_Options.bShowTimeStamp;
    g_Options.bShowTimeStamp = 1;
    for (int tab = 0; tab < 8; ++tab) {
        g_DownloadsWnd.m_nDetailTab = tab;
        CDownloadsWnd_Base* pane = panes[tab];
        pane->OnSize(0, rc.Width(), rc.Height());
        // Focus goes on a row in the files (1) and logs (3) panes, and 0 everywhere else.
        pane->m_nFocus = tab == 2 ? 1 : tab == 6 ? 3 : 0;
        // Sixty samples are fed before the speed pane's one paint. At s = 59 the download series
        // gets 174050 and the upload series 17700, and a rescan after each sample keeps the
        // maximum current.
        if (tab == 5) {
            for (int s = 0; s < 60; ++s) {
                dl->m_nTotalDownloaded = s;
                gfxtest::Canvas scratch(rc.Width(), rc.Height());
                // Rates rise over the minute: the graph samples once per paint.
                speed.m_pGraph->m_Series.front()->AddSample(static_cast<DWORD>(s * s * 50));
                speed.m_pGraph->m_Series.back()->AddSample(static_cast<DWORD>(s * 300));
                speed.m_pGraph->RescanMax(FALSE);
            }
        }
        gfxtest::Canvas canvas(rc.Width(), rc.Height());
        // The gradient is drawn first so the pane paints over the same background the screen
        // container shows.
        Background(canvas);
        pane->Paint(CDC::FromHandle(canvas.dc()), rc);
        // The top 10 rows must hold pixels other than the colour at (width / 2, 1) after painting,
        // so a pane that draws nothing in its top strip fails.
        EXPECT_GT(detailtest::CountOther(canvas, RECT{0, 0, rc.Width(), 10}, canvas.At(rc.Width() / 2, 1)), 0)
            << names8[tab];
        if (folder) {
            std::string path = std::string(folder) + "/" + names8[tab] + "-" + std::to_string(width) + "x" +
                               std::to_string(height) + "@" + std::to_string(dpi) + ".png";
            WritePng(canvas, path);
        }
    }
    g_Options.bShowTimeStamp = oldStamp;
    CDownloadsWnd_Base::SetDownloadForTests(nullptr, FALSE);
    CDownloadsWnd_Base::SetViewForTests(nullptr);
    view.DestroyWindow();
    pl::gdi::SetScreenMetrics(old);
    ResetScreenResolutionForTests();
}

// Portrait and landscape at 192 DPI (480×640) and at 96 DPI (240×320).
INSTANTIATE_TEST_SUITE_P(Screens, DetailGallery,
                         ::testing::Values(std::make_tuple(480, 640, 192), std::make_tuple(640, 480, 192),
                                           std::make_tuple(240, 320, 96), std::make_tuple(320, 240, 96)));
