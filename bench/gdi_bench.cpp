// A full repaint of the device screen the way the screens paint: into an
// off-screen bitmap, then one copy to the screen. Per frame: a vertical
// gradient background, ten rounded row boxes (gradient clipped to a region,
// then its one-pixel frame), 40 measured and clipped text runs and 20 PNG icons
// decoded from memory and alpha-blended. BM_FullRepaint times the drawing alone
// (480 x 640, one bitmap kept from frame to frame); BM_PaintRoad the whole road
// of a window's WM_PAINT in the work area between the host's bands.
#include "wingdi.h"
#include "imaging.h"
#include "gdi/detail/surface_dc.h"
#include "host/detail/host.h"
#include "winuser.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 480, kHeight = 640;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A 32 x 32 icon with soft (alpha) edges.
std::string IconPng()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0.1, 0.5, 0.9, 0.9);
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_rectangle(cr, 10, 14, 12, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(s, Append, &png);
    cairo_surface_destroy(s);
    return png;
}

TRIVERTEX Vertex(LONG x, LONG y, COLORREF c)
{
    return TRIVERTEX{x, y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8), 0};
}

void Gradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom)
{
    TRIVERTEX v[2] = {Vertex(r.right, r.bottom, bottom), Vertex(r.left, r.top, top)};
    GRADIENT_RECT m{0, 1};
    GradientFill(dc, v, 2, &m, 1, GRADIENT_FILL_RECT_V);
}

// A rounded box as the painters build it: a few rectangles, banded by the region calls.
HRGN RoundedBox(const RECT& r)
{
    RECT parts[] = {{r.left + 4, r.top, r.right - 4, r.top + 1},
                    {r.left + 2, r.top + 1, r.right - 2, r.top + 2},
                    {r.left + 1, r.top + 2, r.right - 1, r.top + 4},
                    {r.left, r.top + 4, r.right, r.bottom - 4},
                    {r.left + 1, r.bottom - 4, r.right - 1, r.bottom - 2},
                    {r.left + 2, r.bottom - 2, r.right - 2, r.bottom - 1},
                    {r.left + 4, r.bottom - 1, r.right - 4, r.bottom}};
    std::vector<char> buf(sizeof(RGNDATAHEADER) + sizeof parts);
    RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 7, sizeof parts, r};
    std::memcpy(buf.data(), &h, sizeof h);
    std::memcpy(buf.data() + sizeof h, parts, sizeof parts);
    return ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
}

void FrameRegion(HDC dc, HRGN rgn, HBRUSH brush)
{
    // The border: the region minus itself shrunk by one pixel on every side.
    HRGN inner = CreateRectRgn(0, 0, 0, 0), moved = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(inner, rgn, nullptr, RGN_COPY);
    const int shifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& s : shifts) {
        CombineRgn(moved, rgn, nullptr, RGN_COPY);
        OffsetRgn(moved, s[0], s[1]);
        CombineRgn(inner, inner, moved, RGN_AND);
    }
    CombineRgn(inner, rgn, inner, RGN_DIFF);
    FillRgn(dc, inner, brush);
    DeleteObject(inner);
    DeleteObject(moved);
}

// What a frame draws, and the fonts, brush and imaging factory it draws with.
struct Scene {
    Scene()
    {
        LOGFONTW lf{};
        lf.lfHeight = -26;
        lf.lfWeight = FW_NORMAL;
        lf.lfQuality = CLEARTYPE_QUALITY;
        std::wcscpy(lf.lfFaceName, L"Tahoma");
        normal = CreateFontIndirectW(&lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirectW(&lf);
        lf.lfHeight = -22;
        lf.lfWeight = FW_NORMAL;
        small = CreateFontIndirectW(&lf);
        face = CreateSolidBrush(RGB(222, 226, 238));
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                         reinterpret_cast<void**>(&factory));
        icon = IconPng();
    }
    ~Scene()
    {
        factory->Release();
        CoUninitialize();
        DeleteObject(normal);
        DeleteObject(bold);
        DeleteObject(small);
        DeleteObject(face);
    }

    // One frame of `width` x `height` into `mem`. With `changing`, every frame's
    // text differs from the last frame's (rates that change every second), so no
    // measurement is reused.
    void Paint(HDC mem, int width, int height, bool changing)
    {
        static const wchar_t* names[] = {L"ubuntu-22.04.3-desktop-amd64.iso", L"debian-12.1.0-amd64-netinst.iso",
                                         L"Big Buck Bunny (1080p)", L"archlinux-2023.09.01-x86_64.iso"};
        static const wchar_t* details[] = {L"D 1.2 MB/s 340.5 MB", L"Seeding", L"Paused", L"U 45.0 KB/s"};
        ++frame;
        RECT all{0, 0, width, height};
        Gradient(mem, all, RGB(60, 90, 170), RGB(141, 158, 204));
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, RGB(255, 255, 255));
        const int rowHeight = 56, top = 20;
        for (int row = 0; row < 10; ++row) {
            const LONG rowTop = top + row * (rowHeight + 4);
            RECT r{0, rowTop, width, rowTop + rowHeight};
            RECT box{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            HRGN rgn = RoundedBox(box);
            SelectClipRgn(mem, rgn);
            Gradient(mem, box, RGB(60, 90, 170), RGB(200, 210, 240));
            SelectClipRgn(mem, nullptr);
            FrameRegion(mem, rgn, face);
            DeleteObject(rgn);

            // Two icons per row, decoded every time as the painters do.
            for (int k = 0; k < 2; ++k) {
                IImage* image = nullptr;
                if (SUCCEEDED(factory->CreateImageFromBuffer(icon.data(), UINT(icon.size()), BufferDisposalFlagNone,
                                                             &image))) {
                    ImageInfo info{};
                    image->GetImageInfo(&info);
                    RECT dst{LONG(8 + k * (width - 48)), r.top + 12, LONG(8 + k * (width - 48) + info.Width),
                             LONG(r.top + 12 + info.Height)};
                    image->Draw(mem, &dst, nullptr);
                    image->Release();
                }
            }
            // Four text runs per row: measured, then drawn clipped.
            const wchar_t* texts[] = {names[row % 4], details[row % 4], L"700.0 MB", L"(350.2 MB 50%)"};
            if (changing) {
                std::swprintf(rate[row], 32, L"D %u.%u KB/s", frame % 1000, row);
                texts[1] = rate[row];
            }
            HFONT fonts[] = {row % 3 ? normal : bold, small, small, small};
            int x = 48;
            for (int k = 0; k < 4; ++k) {
                HGDIOBJ old = SelectObject(mem, fonts[k]);
                SIZE sz;
                int len = int(std::wcslen(texts[k]));
                GetTextExtentPoint32W(mem, texts[k], len, &sz);
                const LONG y = r.top + (k ? rowHeight / 2 : 0);
                RECT clip{x, y, std::min<LONG>(x + sz.cx, width - 48), y + sz.cy};
                ExtTextOutW(mem, x, y, ETO_CLIPPED, &clip, texts[k], UINT(len), nullptr);
                x = k == 0 ? 48 : x + sz.cx + 8;
                SelectObject(mem, old);
            }
        }
    }

    HFONT normal, bold, small;
    HBRUSH face;
    IImagingFactory* factory = nullptr;
    std::string icon;
    unsigned frame = 0;
    wchar_t rate[10][32];
};

const char* Label(bool changing)
{
    return changing ? "10 of the 40 texts new each frame" : "same texts every frame";
}

// The frame painted into one off-screen bitmap kept from frame to frame, then
// copied to a screen-sized surface: the drawing alone.
void BM_FullRepaint(benchmark::State& state)
{
    Scene scene;
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    HDC screenDc = pl::gdi::CreateSurfaceDC(screen, POINT{0, 0});
    HDC mem = CreateCompatibleDC(screenDc);
    HBITMAP bmp = CreateCompatibleBitmap(screenDc, kWidth, kHeight);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    const bool changing = state.range(0) != 0;
    for (auto _ : state) {
        scene.Paint(mem, kWidth, kHeight, changing);
        BitBlt(screenDc, 0, 0, kWidth, kHeight, mem, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(screen));
    }
    state.SetLabel(Label(changing));
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteDC(screenDc);
    cairo_surface_destroy(screen);
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frame on the road a window's paint takes in the program: the window
// is invalidated and painted through WM_PAINT (BeginPaint's device context on
// the screen image, clipped to what shows; an off-screen bitmap made for this
// paint, as the view's paints make one; the frame; the copy onto the screen
// image; EndPaint). With range(1) the host then composes the frame the display
// shows (task bar, soft-key bar and bare screen where needed, and the copy of
// the screen image the front end hands on).
Scene* g_scene = nullptr;
bool g_changing = false;
int g_paints = 0;

LRESULT CALLBACK RoadProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    ++g_paints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    g_scene->Paint(mem, rc.right, rc.bottom, g_changing);
    BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
    return 0;
}

void BM_PaintRoad(benchmark::State& state)
{
    Scene scene;
    g_scene = &scene;
    g_changing = state.range(0) != 0;
    const bool present = state.range(1) != 0;
    pl::host::SetScreenMode({kWidth, kHeight, 192});
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = RoadProc;
    wc.lpszClassName = L"PaintRoad";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"PaintRoad", L"Paint road", WS_POPUP | WS_VISIBLE, work.left, work.top,
                                work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(hwnd);
    pl::host::Snapshot();  // the bands are drawn once; later frames draw them only when they change
    g_paints = 0;
    for (auto _ : state) {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        if (present)
            benchmark::DoNotOptimize(pl::host::Snapshot());
    }
    // Every frame must have gone through the window procedure's paint.
    state.counters["paints/frame"] = double(g_paints) / double(state.iterations());
    // QVX_BENCH_SHOT=FILE.png keeps the last frame as the display would show it.
    if (const char* shot = std::getenv("QVX_BENCH_SHOT"))
        pl::host::SavePng(pl::host::Snapshot(), shot);
    state.SetLabel(std::string(Label(g_changing)) + (present ? ", composed for the display" : "") + ", " +
                   std::to_string(work.right - work.left) + "x" + std::to_string(work.bottom - work.top));
    DestroyWindow(hwnd);
    g_scene = nullptr;
}
BENCHMARK(BM_PaintRoad)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
