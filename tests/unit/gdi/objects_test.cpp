// Handles, object lifetimes, system colours and metrics, and the surface DCs
// the window code uses.
#include "canvas.h"
#include "gdi/detail/surface_dc.h"

#include <cairo.h>

namespace {

using gditest::Canvas;

TEST(GdiObjects, StaleAndForeignHandlesFail)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HRGN rgn = CreateRectRgn(0, 0, 5, 5);
    // A brush, region, font and DC are each created and deleted at once, leaving four stale
    // handles.
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteObject(brush));
    ASSERT_TRUE(DeleteObject(rgn));
    ASSERT_TRUE(DeleteObject(font));
    ASSERT_TRUE(DeleteDC(dc));

    Canvas cv(10, 10);
    RECT r{0, 0, 10, 10};
    // The error code is cleared first so the check below sees only what FillRect set.
    SetLastError(0);
    EXPECT_EQ(FillRect(cv.dc(), &r, brush), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SelectObject(cv.dc(), brush), nullptr);
    EXPECT_EQ(SelectObject(cv.dc(), font), nullptr);
    // Both combining with a deleted region and reading its data fail.
    EXPECT_EQ(CombineRgn(rgn, rgn, rgn, RGN_OR), ERROR);
    EXPECT_EQ(GetRegionData(rgn, 0, nullptr), 0u);
    EXPECT_FALSE(DeleteObject(brush));
    // A second delete of the same DC fails, and so does every later call on it.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));
    EXPECT_FALSE(LineTo(dc, 5, 5));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    TEXTMETRICW tm;
    EXPECT_FALSE(GetTextMetricsW(dc, &tm));
    // Handles of one kind are not accepted as another, nor made-up values.
    EXPECT_EQ(SelectClipRgn(cv.dc(), reinterpret_cast<HRGN>(cv.bitmap())), ERROR);
    // A bitmap handle is turned down both as a region and as a DC.
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(cv.bitmap())));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(uintptr_t(0x1234))), 0u);
    EXPECT_FALSE(BitBlt(cv.dc(), 0, 0, 5, 5, reinterpret_cast<HDC>(uintptr_t(0x1000)), 0, 0, SRCCOPY));
    // None of the calls above painted anything.
    EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 100);
}

TEST(GdiObjects, SelectedObjectsCannotBeDeleted)
{
    Canvas cv(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(cv.dc(), pen);
    // A new DC starts with the stock black pen.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    // The pen is still selected, so the delete is refused and the pen stays usable.
    EXPECT_FALSE(DeleteObject(pen));
    // Still usable after the refusal.
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 3, 0);
    EXPECT_EQ(cv.At(1, 0), RGB(9, 9, 9));
    // A saved state holds it too.
    SaveDC(cv.dc());
    // The saved state still refers to the pen after it is deselected, so deleting it is still
    // refused.
    EXPECT_EQ(SelectObject(cv.dc(), old), pen);
    EXPECT_FALSE(DeleteObject(pen));
    // Restoring selects the pen again, so the old pen must be selected once more before the delete
    // can succeed.
    RestoreDC(cv.dc(), -1);
    SelectObject(cv.dc(), old);
    EXPECT_TRUE(DeleteObject(pen));

    // A bitmap goes into one DC at a time, and only into memory DCs.
    HDC other = CreateCompatibleDC(cv.dc());
    // The bitmap is already in the canvas's DC, so a second DC cannot take it.
    EXPECT_EQ(SelectObject(other, cv.bitmap()), nullptr);
    EXPECT_FALSE(DeleteObject(cv.bitmap()));
    DeleteDC(other);

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    RECT r{0, 0, 2, 2};
    EXPECT_TRUE(FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_TRUE(FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(cv.At(0, 0), RGB(255, 255, 255));
}

TEST(GdiObjects, MemoryDcStartsWithOnePixelAndObjectsDescribeThemselves)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 33, 17);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 17);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A compatible bitmap exposes no pixel memory through GetObjectW.
    EXPECT_EQ(bm.bmBits, nullptr);
    RECT box;
    GetClipBox(dc, &box);
    // Before a bitmap is selected, a new memory DC clips to one pixel.
    EXPECT_EQ(box, (RECT{0, 0, 1, 1}));
    HGDIOBJ first = SelectObject(dc, bmp);
    ASSERT_NE(first, nullptr);
    GetClipBox(dc, &box);
    EXPECT_EQ(box, (RECT{0, 0, 33, 17}));
    EXPECT_EQ(GetPixel(dc, 32, 16), RGB(0, 0, 0));  // new bitmaps are black
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    // Putting the first bitmap back returns bmp, which must be deselected before it can be
    // deleted.
    EXPECT_EQ(SelectObject(dc, first), bmp);
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(GetStockObject(NULL_PEN), sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_NULL));
    // With no buffer, GetObjectW returns the size the caller needs.
    EXPECT_EQ(GetObjectW(bmp, 0, nullptr), int(sizeof(BITMAP)));
    // A negative width is refused.
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bmp));

    // Bottom-up DIB sections keep the top row last in memory.
    BITMAPINFO bi{};
    // A positive height makes the DIB bottom-up. With 3 pixels per row, the top row starts at
    // pixel index 3.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(mdc, dib);
    SetPixel(mdc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(static_cast<uint32_t*>(bits)[3] & 0xFFFFFF, 0x010203u);
    SelectObject(mdc, o);
    DeleteDC(mdc);
    DeleteObject(dib);
}

TEST(GdiSystem, ColoursMetricsAndDeviceCaps)
{
    // The numeric index and the named constant give the same colour.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), GetSysColor(5));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW));
    LOGBRUSH lb{};
    GetObjectW(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
    // The system colour brush carries the current system colour.
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));

    COLORREF saved = GetSysColor(COLOR_BTNFACE);
    INT which = COLOR_BTNFACE;
    COLORREF pink = RGB(250, 200, 210);
    // This changes process-wide state, so the saved colour is put back at the end of the block for
    // later tests.
    ASSERT_TRUE(SetSysColors(1, &which, &pink));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), pink);
    Canvas cv(4, 4);
    RECT r{0, 0, 4, 4};
    // The system colour brush fetched after the change paints with the new colour.
    FillRect(cv.dc(), &r, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(cv.At(3, 3), pink);
    SetSysColors(1, &which, &saved);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
    // The test expects the small icon size to follow the DPI: 32 at 192 DPI here and 16 at 96
    // below.
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 32);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), LOGPIXELSX), 192);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), LOGPIXELSY), 192);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), HORZRES), 480);

    pl::gdi::ScreenMetrics old = pl::gdi::GetScreenMetrics();
    // The metrics are restored from old at the end of the test.
    pl::gdi::SetScreenMetrics({320, 240, 96, 96});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(fresh, LOGPIXELSX), 96);
    // Only DCs created after the change see the new DPI.
    EXPECT_EQ(GetDeviceCaps(cv.dc(), LOGPIXELSX), 192);  // existing DCs keep theirs
    DeleteDC(fresh);
    pl::gdi::SetScreenMetrics(old);
}

TEST(GdiSurfaceDc, OriginAndVisibleAreaOnAWindowSurface)
{
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80);
    pl::gdi::Region visible(RECT{0, 0, 50, 30});
    // The DC draws onto the surface with client (0,0) at screen (10,20), limited to a visible area
    // of 50 by 30.
    HDC dc = pl::gdi::CreateSurfaceDC(screen, POINT{10, 20}, &visible);
    ASSERT_NE(dc, nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 50, 30}));
    RECT all{-1000, -1000, 1000, 1000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The fill reaches far past the surface but only paints the visible area. The clip below is
    // set after the fill, so it does not limit it.
    FillRect(dc, &all, red);
    // A clip region works inside the visible area, in client coordinates.
    HRGN clip = CreateRectRgn(40, 0, 60, 10);
    SelectClipRgn(dc, clip);
    GetClipBox(dc, &box);
    // The clip is intersected with the visible area: 40..60 meets 0..50 at 40..50.
    EXPECT_EQ(box, (RECT{40, 0, 50, 10}));
    DeleteObject(clip);

    // Flushing makes Cairo's pixel memory current before the test reads it.
    cairo_surface_flush(screen);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(screen));
    int stride = cairo_image_surface_get_stride(screen) / 4;
    int red_count = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 10 && x < 60 && y >= 20 && y < 50;
            uint32_t p = px[y * stride + x];
            // The visible area maps to screen x 10..59 and y 20..49, which become opaque red.
            // Every other pixel must stay 0.
            EXPECT_EQ(p, inside ? 0xFFFF0000u : 0u) << x << "," << y;
            red_count += inside;
        }
    EXPECT_EQ(red_count, 50 * 30);
    EXPECT_EQ(pl::gdi::DCSurface(dc), screen);
    // The window moved and now shows whole: the DC follows.
    ASSERT_TRUE(pl::gdi::SetSurfaceDCArea(dc, POINT{30, 5}, nullptr));
    // The earlier clip would otherwise still limit the box.
    SelectClipRgn(dc, nullptr);
    GetClipBox(dc, &box);
    // The 100 by 80 surface seen from origin (30,5) spans -30..70 and -5..75.
    EXPECT_EQ(box, (RECT{-30, -5, 70, 75}));
    EXPECT_TRUE(DeleteDC(dc));
    // The DC has been deleted, so moving it fails.
    EXPECT_FALSE(pl::gdi::SetSurfaceDCArea(dc, POINT{0, 0}, nullptr));
    DeleteObject(red);

    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 10);
    // An A8 surface is refused, and no DC is made for it.
    EXPECT_EQ(pl::gdi::CreateSurfaceDC(a8, POINT{0, 0}), nullptr);
    cairo_surface_destroy(a8);
    cairo_surface_destroy(screen);
}

}  // namespace
