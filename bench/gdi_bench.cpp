// A full repaint of the device screen (480 x 640) the way the screens paint:
// into an off-screen bitmap, then one copy to the screen surface. Per frame: a
// vertical gradient background, ten rounded row boxes (gradient clipped to a
// region, then its one-pixel frame), 40 measured and clipped text runs and 20
// PNG icons decoded from memory and alpha-blended.
#include "wingdi.h"
#include "imaging.h"
#include "gdi/detail/surface_dc.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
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

void BM_FullRepaint(benchmark::State& state)
{
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    HDC screenDc = pl::gdi::CreateSurfaceDC(screen, POINT{0, 0});
    HDC mem = CreateCompatibleDC(screenDc);
    HBITMAP bmp = CreateCompatibleBitmap(screenDc, kWidth, kHeight);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);

    LOGFONTW lf{};
    lf.lfHeight = -26;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT normal = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&lf);
    lf.lfHeight = -22;
    lf.lfWeight = FW_NORMAL;
    HFONT small = CreateFontIndirectW(&lf);
    HBRUSH face = CreateSolidBrush(RGB(222, 226, 238));

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                     reinterpret_cast<void**>(&factory));
    const std::string icon = IconPng();

    const wchar_t* names[] = {L"ubuntu-22.04.3-desktop-amd64.iso", L"debian-12.1.0-amd64-netinst.iso",
                              L"Big Buck Bunny (1080p)", L"archlinux-2023.09.01-x86_64.iso"};
    const wchar_t* details[] = {L"D 1.2 MB/s 340.5 MB", L"Seeding", L"Paused", L"U 45.0 KB/s"};

    // With range(0) set, every run's text differs from the last frame's (rates
    // that change every second), so no measurement is reused.
    const bool changing = state.range(0) != 0;
    unsigned frame = 0;
    wchar_t rate[10][32];
    for (auto _ : state) {
        ++frame;
        RECT all{0, 0, kWidth, kHeight};
        Gradient(mem, all, RGB(60, 90, 170), RGB(141, 158, 204));
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, RGB(255, 255, 255));
        const int rowHeight = 56, top = 20;
        for (int row = 0; row < 10; ++row) {
            const LONG rowTop = top + row * (rowHeight + 4);
            RECT r{0, rowTop, kWidth, rowTop + rowHeight};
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
                    RECT dst{LONG(8 + k * (kWidth - 48)), r.top + 12, LONG(8 + k * (kWidth - 48) + info.Width),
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
                RECT clip{x, y, std::min<LONG>(x + sz.cx, kWidth - 48), y + sz.cy};
                ExtTextOutW(mem, x, y, ETO_CLIPPED, &clip, texts[k], UINT(len), nullptr);
                x = k == 0 ? 48 : x + sz.cx + 8;
                SelectObject(mem, old);
            }
        }
        BitBlt(screenDc, 0, 0, kWidth, kHeight, mem, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(screen));
    }
    state.SetLabel(changing ? "10 of the 40 texts new each frame" : "same texts every frame");

    factory->Release();
    CoUninitialize();
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteDC(screenDc);
    DeleteObject(normal);
    DeleteObject(bold);
    DeleteObject(small);
    DeleteObject(face);
    cairo_surface_destroy(screen);
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
