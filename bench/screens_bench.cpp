// A full repaint of each screen at 480 x 640 (192 DPI), as the view does it:
// the container paints the background gradient and the current screen into an
// off-screen bitmap, which is then copied to the window's surface. The Logs
// screen holds its full 1024 wrapped lines (the steady state: each paint wraps
// only what is new).
#include <afxwin.h>

#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "shell/qvxSkin.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 480, kHeight = 640;

struct Device {
    Device()
    {
        pl::gdi::SetScreenMetrics({kWidth, kHeight, 192, 192});
        ResetScreenResolutionForTests();
        g_Options.SetDefaults();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
        view.CreateEx(0, nullptr, L"view", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        qvxSkin::SetViewForTests(&view);
        for (int i = 0; i < 1024; ++i)
            g_Skin.AddLogLine(1 + i % 3, L"Tracker announce for a torrent with a fairly long name: 50 peers, next in "
                                         L"1800 seconds");
    }
    ~Device()
    {
        qvxSkin::SetViewForTests(nullptr);
        view.DestroyWindow();
    }
    CWnd view;
};

std::unique_ptr<Device> g_pDevice;

Device& TheDevice()
{
    if (!g_pDevice)
        g_pDevice = std::make_unique<Device>();
    return *g_pDevice;
}

void Repaint(benchmark::State& state, int screen)
{
    Device& device = TheDevice();
    g_Skin.SetCurrentScreen(screen);
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    CRect rc;
    device.view.GetClientRect(&rc);
    CClientDC windowDC(&device.view);
    CDC memDC;
    memDC.CreateCompatibleDC(&windowDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&windowDC, rc.Width(), rc.Height());
    CBitmap* pOld = memDC.SelectObject(&bitmap);
    for (auto _ : state) {
        g_Skin.OnPaint(rc.left, rc.top, rc.right, rc.bottom, &memDC);
        windowDC.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
    }
    memDC.SelectObject(pOld);
}

void BM_Home(benchmark::State& state) { Repaint(state, SCREEN_HOME); }
void BM_Logs(benchmark::State& state) { Repaint(state, SCREEN_LOGS); }
void BM_Options(benchmark::State& state) { Repaint(state, SCREEN_OPTIONS); }

}  // namespace

BENCHMARK(BM_Home)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Options)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The view goes before the program's global objects do.
    g_pDevice.reset();
    return 0;
}
