// A paint of each detail pane on the 480 x 640 (192 DPI) screen, in a view
// placed as the frame places the program's view (the work area between the
// host's task bar and soft-key bar); the Peers pane with 200 peers, the Pieces
// pane with a torrent of 100,000 pieces, the Speed pane after an hour of samples.
// Each pane is timed three ways:
//   /0  the drawing alone, into one off-screen bitmap kept from frame to frame,
//       copied to the view;
//   /1  the road of a paint in the program: the view invalidated and painted
//       through WM_PAINT as the program's view paints (BeginPaint's device
//       context on the screen image, an off-screen surface made for that paint,
//       the pane, the copy onto the screen image, EndPaint);
//   /2  that road and the host's composition of the frame the display shows.
#include <afxwin.h>

#include <libtorrent/peer_info.hpp>

#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "host/detail/host.h"
#include "paint_roads.h"
#include "kernel/detail/clock.h"
#include "torrents/CDownloadsWnd_Files.h"
#include "torrents/CDownloadsWnd_General.h"
#include "torrents/CDownloadsWnd_Logs.h"
#include "torrents/CDownloadsWnd_Peers.h"
#include "torrents/CDownloadsWnd_Pieces.h"
#include "torrents/CDownloadsWnd_Speed.h"
#include "torrents/CDownloadsWnd_Trackers.h"
#include "torrents/CDownloadsWnd_Transfers.h"
#include "torrents/qvGraphLine.h"
#include "drawing/CMemDC.h"
#include "qvxdevice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 480, kHeight = 640;
DWORD g_now = 1000000;

// A view that paints the way the program's view does: the paint device context,
// an off-screen surface over it for this paint, the current painter.
class RoadView : public CWnd {
public:
    std::function<void(CDC*, const CRect&)> m_painter;
    int m_nPaints = 0;

protected:
    afx_msg void OnPaint()
    {
        ++m_nPaints;
        CPaintDC dc(this);
        CMemDC mem(&dc);
        CRect rc;
        GetClientRect(&rc);
        if (m_painter)
            m_painter(&mem, rc);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoadView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

struct Device {
    Device()
    {
        // Nothing the panes do may reach the user's own files.
        char folder[] = "/tmp/qvx-detail-bench-XXXXXX";
        if (::mkdtemp(folder)) {
            root = folder;
            pl::SetDeviceRoot(root);
        }
        pl::host::SetScreenMode({kWidth, kHeight, 192});
        ResetScreenResolutionForTests();
        pl::SetTickSourceForTests([] { return g_now; });
        g_Options.SetDefaults();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        view.CreateEx(0, nullptr, L"view", WS_POPUP | WS_VISIBLE | WS_VSCROLL, work.left, work.top,
                      work.right - work.left, work.bottom - work.top, nullptr, nullptr);
        CDownloadsWnd_Base::SetViewForTests(&view);
        download = new qvDownload();
        qvDownload* dl = download.m_pObject;
        dl->m_strName = L"A torrent with a long name that needs two lines in the header band.iso";
        dl->m_strSavePath = L"\\My Documents\\Downloads\\";
        dl->m_strInfoHash = L"0123456789abcdef0123456789abcdef01234567";
        dl->m_strComment = L"A comment of some length, as torrents often carry one";
        dl->m_strCurrentTracker = L"http://127.0.0.1:6969/announce";
        for (int i = 0; i < 40; ++i) {
            DownloadFileEntry f;
            f.m_strPath.Format(L"folder\\sub folder\\file number %d.bin", i);
            f.m_nSize = 1000000 + i;
            f.m_nDone = 500000;
            f.m_nPieces = 4;
            f.m_nPriority = i % 4 == 0 ? 0 : 3;
            f.m_bChecked = i % 3 == 0;
            dl->m_Files.push_back(f);
        }
        dl->m_PieceMap.resize(100000);
        for (size_t i = 0; i < dl->m_PieceMap.size(); ++i)
            dl->m_PieceMap[i] = (i * 7919) % 3 == 0;
        for (int i = 0; i < 200; ++i) {
            DownloadEvent e;
            e.m_strText.Format(L"Tracker announce %d: 50 peers, next announce in 1800 seconds", i);
            dl->m_Events.Add(e);
        }
        CDownloadsWnd_Base::SetDownloadForTests(dl, TRUE);
    }
    ~Device()
    {
        CDownloadsWnd_Base::SetDownloadForTests(nullptr, FALSE);
        CDownloadsWnd_Base::SetViewForTests(nullptr);
        view.DestroyWindow();
        pl::SetTickSourceForTests({});
        if (!root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }
    std::string root;
    RoadView view;
    vqvObjectSPtr<qvDownload> download;
};

Device& TheDevice()
{
    static Device device;
    return device;
}

// `layout`: lay the pane out for the view first (a pane already laid out and
// filled, such as the Speed pane's hour of samples, keeps what it holds).
void Repaint(benchmark::State& state, CDownloadsWnd_Base& pane, bool layout = true)
{
    Device& device = TheDevice();
    CRect rc;
    device.view.GetClientRect(&rc);
    if (layout)
        pane.OnSize(0, rc.Width(), rc.Height());
    const int road = static_cast<int>(state.range(0));
    if (road == 0) {
        bench::TimeOffscreenPaints(state, device.view, [&pane](CDC* pDC, const CRect& r) {
            pDC->FillSolidRect(&r, RGB(0, 0, 0));
            pane.Paint(pDC, r);
        });
    } else {
        device.view.m_painter = [&pane](CDC* pDC, const CRect& r) {
            pDC->FillSolidRect(&r, RGB(0, 0, 0));
            pane.Paint(pDC, r);
        };
        UpdateWindow(device.view.m_hWnd);
        pl::host::Snapshot();  // the bands are drawn once; later frames draw them only when they change
        bench::TimeWindowPaints(state, device.view, road, device.view.m_nPaints);
        device.view.m_painter = nullptr;
    }
    bench::LabelRoad(state, road, device.view);
}

void BM_General(benchmark::State& state)
{
    CDownloadsWnd_General pane;
    Repaint(state, pane);
}
void BM_Transfers(benchmark::State& state)
{
    CDownloadsWnd_Transfers pane;
    Repaint(state, pane);
}
void BM_Files(benchmark::State& state)
{
    CDownloadsWnd_Files pane;
    Repaint(state, pane);
}
void BM_Peers200(benchmark::State& state)
{
    CDownloadsWnd_Peers pane;
    for (int i = 0; i < 200; ++i) {
        lt::peer_info p;
        p.ip = lt::tcp::endpoint(boost::asio::ip::make_address_v4(0x7F000001u + static_cast<unsigned>(i)), 6881);
        p.client = "Peer client 1.0";
        p.down_speed = (i * 37) % 5000;
        p.up_speed = (i * 11) % 700;
        p.total_download = i * 100000;
        p.progress = static_cast<float>(i) / 200.0f;
        p.flags = lt::peer_info::interesting | lt::peer_info::supports_extensions;
        p.source = lt::peer_info::tracker;
        pane.m_Peers.push_back(p);
    }
    pane.m_nSortColumn = 2;
    pane.m_nSortDirection = 1;
    pane.SortPeers();
    pane.m_dwLastRefresh = g_now;  // the cached list is drawn: no refresh in between
    Repaint(state, pane);
}
void BM_PeersSort200(benchmark::State& state)
{
    CDownloadsWnd_Peers pane;
    std::vector<lt::peer_info> peers(200);
    for (int i = 0; i < 200; ++i) {
        peers[static_cast<size_t>(i)].ip =
            lt::tcp::endpoint(boost::asio::ip::make_address_v4(0x0A000001u + static_cast<unsigned>(i * 7919 % 200)), 1);
        peers[static_cast<size_t>(i)].down_speed = (i * 7919) % 1000;
    }
    for (auto _ : state) {
        pane.m_Peers = peers;
        pane.m_nSortColumn = static_cast<int>(state.range(0));
        pane.m_nSortDirection = 1;
        pane.SortPeers();
    }
}
void BM_Pieces100k(benchmark::State& state)
{
    CDownloadsWnd_Pieces pane;
    Repaint(state, pane);
}
void BM_SpeedAfterAnHour(benchmark::State& state)
{
    Device& device = TheDevice();
    CDownloadsWnd_Speed pane;
    CRect rc;
    device.view.GetClientRect(&rc);
    pane.OnSize(0, rc.Width(), rc.Height());
    device.download.m_pObject->m_nTotalSize = 1;
    CDC* screen = CDC::FromHandle(::GetDC(device.view.m_hWnd));
    for (int i = 0; i < 3600; ++i) {  // one sample a second for an hour
        g_now += 1000;
        pane.Paint(screen, rc);
    }
    ::ReleaseDC(device.view.m_hWnd, screen->GetSafeHdc());
    Repaint(state, pane, false);
    state.counters["samples"] = static_cast<double>(pane.m_pGraph->m_nSampleCount);
}
void BM_Logs(benchmark::State& state)
{
    CDownloadsWnd_Logs pane;
    Repaint(state, pane);
}
void BM_Trackers(benchmark::State& state)
{
    CDownloadsWnd_Trackers pane;
    Repaint(state, pane);
}

}  // namespace

BENCHMARK(BM_General)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transfers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Files)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peers200)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeersSort200)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pieces100k)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeedAfterAnHour)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trackers)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
