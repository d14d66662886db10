// The Torrents screen's list with 1,000 downloads: a full paint of the list at
// 480 x 640 (192 DPI) into an off-screen bitmap, a rebuild (filter), a sort
// (the manager's list following), and a queue move of 1,000 selected rows.
#include "bench_downloads.h"
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "torrents/CDownloadsWnd.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kDownloads = 1000;

void Fill()
{
    bench::FillManagerList(kDownloads);
}

// Sets the screen to 480 x 640 at 192 DPI, makes the colours and fonts, then selects a 32-bit DIB
// section into a memory DC, so each benchmark paints off-screen without a window.
struct Screen {
    Screen()
    {
        pl::gdi::SetScreenMetrics({480, 640, 192, 192});
        ResetScreenResolutionForTests();
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 480;
        // A negative height makes the DIB top-down, so row 0 is the top of the list as on screen.
        bi.bmiHeader.biHeight = -640;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Screen()
    {
        // The original object goes back into the DC before the DC and bitmap are deleted, because
        // the bitmap must not be deleted while it is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
};

void BM_PaintList(benchmark::State& state)
{
    Screen screen;
    // Each benchmark fills the manager's list before its first Rebuild, so the window's rows come
    // from the 1,000 downloads.
    Fill();
    g_DownloadsWnd.Rebuild();
    // Selecting row 2 makes the paint include a selected row.
    g_DownloadsWnd.SetItemSelected(2, TRUE);
    CDC* pDC = CDC::FromHandle(screen.dc);
    for (auto _ : state)
        g_DownloadsWnd.OnPaint(pDC, CRect(0, 0, 480, 640));
}
BENCHMARK(BM_PaintList)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state)
{
    Screen screen;
    Fill();
    // The filter is set before each Rebuild, and the loop ends back on filter 0, so every
    // iteration starts from the same state.
    for (auto _ : state) {
        g_DownloadsWnd.m_nFilter = 1;
        g_DownloadsWnd.Rebuild();
        g_DownloadsWnd.m_nFilter = 0;
        g_DownloadsWnd.Rebuild();
    }
    state.SetLabel("two rebuilds per iteration (Download filter, then All)");
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

void BM_SortBySize(benchmark::State& state)
{
    Screen screen;
    Fill();
    g_DownloadsWnd.Rebuild();
    for (auto _ : state)
        g_DownloadsWnd.OnSortCommand(32794);  // toggles the direction each time
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state)
{
    Screen screen;
    Fill();
    g_DownloadsWnd.Rebuild();
    for (auto _ : state)
        g_DownloadsWnd.OnSortCommand(32793);
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

void BM_QueueMoveAllSelected(benchmark::State& state)
{
    Screen screen;
    Fill();
    g_DownloadsWnd.Rebuild();
    g_DownloadsWnd.SelectAll(TRUE);
    // Flipping how between 0 and 1 makes the iterations alternate between the two moves.
    int how = 0;
    for (auto _ : state) {
        g_DownloadsWnd.MoveSelectedInQueue(how == 0 ? 3 : 1);  // bottom, then top
        how ^= 1;
    }
}
BENCHMARK(BM_QueueMoveAllSelected)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
