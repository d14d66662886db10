// A full repaint of each screen at 480 x 640 (192 DPI), in the view of the
// program (CMainView) placed as the frame places it: the work area between the
// host's task bar and soft-key bar (480 x 536). The Logs screen holds its full
// 1024 wrapped lines (the steady state: each paint wraps only what is new); the
// Torrents screen lists 1,000 downloads.
//
// Each screen is timed three ways:
//   BM_<screen>/0  the drawing alone: the screen container paints into one
//                  off-screen bitmap kept from frame to frame, copied to the view;
//   BM_<screen>/1  the road a paint takes in the program: the view is invalidated
//                  and painted through WM_PAINT by CMainView::OnPaint itself
//                  (BeginPaint's device context on the screen image, clipped to
//                  what shows; the off-screen surface made for that paint; the
//                  screen container's drawing; the copy onto the screen image;
//                  EndPaint);
//   BM_<screen>/2  that road and the host's composition of the frame the display
//                  shows (task bar, soft-key bar and bare screen where needed, and
//                  the copy of the screen image the front end hands on).
// QVX_BENCH_SHOTS=FOLDER keeps each screen's last frame as the display shows it.
#include <afxwin.h>

#include "bench_downloads.h"
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "host/detail/host.h"
#include "paint_roads.h"
#include "shell/CMainView.h"
#include "shell/qvxSkin.h"
#include "torrents/CDownloadsWnd.h"
#include "qvxdevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 480, kHeight = 640, kDownloads = 1000;

// The program's view without what creating it does in the program (loading the
// downloads list, starting the worker); its paints are the program's own.
class BenchView : public CMainView {
public:
    int m_nPaints = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return CWnd::OnCreate(lpCreateStruct); }
    afx_msg void OnPaint()
    {
        ++m_nPaints;
        CMainView::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BenchView, CMainView)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

void FillDownloads()
{
    bench::FillManagerList(kDownloads);
}

struct Device {
    Device()
    {
        // Nothing the view does may reach the user's own files.
        char folder[] = "/tmp/qvx-screens-bench-XXXXXX";
        if (::mkdtemp(folder)) {
            root = folder;
            pl::SetDeviceRoot(root);
        }
        pl::host::SetScreenMode({kWidth, kHeight, 192});
        ResetScreenResolutionForTests();
        g_Options.SetDefaults();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        frame.CreateEx(0, nullptr, L"Quorvelix", WS_POPUP | WS_VISIBLE, work.left, work.top, work.right - work.left,
                       work.bottom - work.top, nullptr, nullptr);
        view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER,
                    CRect(0, 0, work.right - work.left, work.bottom - work.top), &frame, AFX_IDW_PANE_FIRST);
        for (int i = 0; i < 1024; ++i)
            g_Skin.AddLogLine(1 + i % 3, L"Tracker announce for a torrent with a fairly long name: 50 peers, next in "
                                         L"1800 seconds");
        FillDownloads();
        g_Skin.RefreshDownloads();
        UpdateWindow(view.m_hWnd);
        pl::host::Snapshot();  // the bands are drawn once; later frames draw them only when they change
    }
    ~Device()
    {
        view.DestroyWindow();
        frame.DestroyWindow();
        if (!root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }
    std::string root;
    CWnd frame;
    BenchView view;
};

std::unique_ptr<Device> g_pDevice;

Device& TheDevice()
{
    if (!g_pDevice)
        g_pDevice = std::make_unique<Device>();
    return *g_pDevice;
}

void Repaint(benchmark::State& state, int screen, const char* name)
{
    Device& device = TheDevice();
    g_Skin.SetCurrentScreen(screen);
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    UpdateWindow(device.view.m_hWnd);
    const int road = static_cast<int>(state.range(0));
    if (road == 0)
        bench::TimeOffscreenPaints(state, device.view, [](CDC* pDC, const CRect& r) {
            g_Skin.OnPaint(r.left, r.top, r.right, r.bottom, pDC);
        });
    else
        bench::TimeWindowPaints(state, device.view, road, device.view.m_nPaints);
    bench::LabelRoad(state, road, device.view);
    if (const char* dir = std::getenv("QVX_BENCH_SHOTS"))
        pl::host::SavePng(pl::host::Snapshot(), std::string(dir) + "/" + name + ".png");
}

void BM_Home(benchmark::State& state) { Repaint(state, SCREEN_HOME, "home"); }
void BM_Torrents1000(benchmark::State& state) { Repaint(state, SCREEN_TORRENTS, "torrents"); }
void BM_Logs(benchmark::State& state) { Repaint(state, SCREEN_LOGS, "logs"); }
void BM_Options(benchmark::State& state) { Repaint(state, SCREEN_OPTIONS, "options"); }

}  // namespace

BENCHMARK(BM_Home)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Torrents1000)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Options)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The view goes before the program's global objects do.
    g_pDevice.reset();
    return 0;
}
