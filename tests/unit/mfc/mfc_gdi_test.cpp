// The GDI wrappers: drawing through CDC into an image and reading pixels,
// the previous objects SelectObject hands back, temporary objects, the
// off-screen pattern the program paints with, and the window DCs.
#include "mfc_support.h"

#include "mfc/detail/afx_state.h"

#include <gtest/gtest.h>

namespace {

// A memory DC with a w x h bitmap, as the program's off-screen surface makes one.
struct Canvas {
    // EXPECT rather than ASSERT, because a fatal assertion cannot return early from a constructor.
    // The bitmap that the new DC starts with is kept in old so that the destructor can put it
    // back.
    Canvas(int w, int h)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
        old = dc.SelectObject(&bitmap);
    }
    // This body runs before the members are destroyed. It reselects the original bitmap, so bitmap
    // is no longer in the DC when bitmap's destructor runs, and bitmap goes before dc because
    // members die in reverse order.
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    // Stays null until the constructor's SelectObject hands back the DC's initial bitmap.
    CBitmap* old = nullptr;
};

}  // namespace

TEST(CdcDrawing, FillSolidRectLeavesItsColourAsTheBackground)
{
    Canvas c(20, 20);
    // The arguments are x, y, width and height, so 2,3,5,4 covers x 2..6 and y 3..6. That is why
    // (6,6) is the last coloured pixel and x 7 and y 7 lie outside it.
    c.dc.FillSolidRect(2, 3, 5, 4, RGB(10, 20, 30));
    EXPECT_EQ(c.dc.GetPixel(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(c.dc.GetPixel(6, 6), RGB(10, 20, 30));
    // Pixels nothing has drawn on read back as RGB(0,0,0) in a new canvas.
    EXPECT_EQ(c.dc.GetPixel(7, 6), RGB(0, 0, 0)) << "right edge excluded";
    EXPECT_EQ(c.dc.GetPixel(6, 7), RGB(0, 0, 0)) << "bottom edge excluded";
    EXPECT_EQ(c.dc.GetBkColor(), RGB(10, 20, 30)) << "the library's side effect, kept";
}

TEST(CdcDrawing, Draw3dRectEdges)
{
    Canvas c(12, 12);
    c.dc.FillSolidRect(0, 0, 12, 12, RGB(255, 255, 255));
    const COLORREF tl = RGB(200, 0, 0), br = RGB(0, 0, 200), w = RGB(255, 255, 255);
    // For CRect(1,1,11,9), top and left are drawn in tl: row 1 for x 1..9 and column 1 for y 1..7.
    // Right and bottom are drawn in br: column 10 for y 1..8 and row 8 for x 1..10. The corners
    // (10,1) and (1,8) therefore take br. Pixels at x 11 or y 9 lie outside the frame and stay
    // white.
    c.dc.Draw3dRect(CRect(1, 1, 11, 9), tl, br);
    struct Px {
        int x, y;
        COLORREF c;
    } expect[] = {
        {1, 1, tl}, {9, 1, tl}, {1, 7, tl},       // top and left
        {10, 1, br}, {10, 8, br}, {1, 8, br},     // right and bottom (the corners they share)
        {5, 5, w}, {11, 5, w}, {5, 9, w}, {0, 0, w},
    };
    // Each failure names the pixel through the streamed coordinates.
    for (const Px& p : expect)
        EXPECT_EQ(c.dc.GetPixel(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST(CdcDrawing, SelectObjectHandsBackThePreviousObjectOfItsKind)
{
    Canvas c(10, 10);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CPen* oldPen = c.dc.SelectObject(&red);
    CBrush* oldBrush = c.dc.SelectObject(&blue);
    ASSERT_NE(oldPen, nullptr);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_TRUE(oldPen->IsKindOf(RUNTIME_CLASS(CPen))) << "a temporary object of the right class";
    EXPECT_TRUE(oldBrush->IsKindOf(RUNTIME_CLASS(CBrush)));
    EXPECT_EQ(oldPen->m_hObject, GetStockObject(BLACK_PEN));
    // The outline uses the red pen and the inside uses the blue brush, so the corner pixel (1,1)
    // is red and the middle pixel (4,4) is blue.
    c.dc.Rectangle(1, 1, 8, 8);
    EXPECT_EQ(c.dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(c.dc.SelectObject(oldPen), &red) << "the permanent object comes back, not a copy";
    EXPECT_EQ(c.dc.SelectObject(oldBrush), &blue);
    // After both originals go back, the DC holds the stock pen again.
    EXPECT_EQ(c.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
}

TEST(CdcDrawing, LinesTextAndClipThroughTheWrappers)
{
    Canvas c(60, 30);
    c.dc.FillSolidRect(0, 0, 60, 30, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
    CPen* old = c.dc.SelectObject(&pen);
    // A new DC's current position is (0,0).
    EXPECT_EQ(c.dc.MoveTo(2, 2), CPoint(0, 0)) << "the previous position";
    c.dc.LineTo(10, 2);
    EXPECT_EQ(c.dc.GetPixel(9, 2), RGB(0, 128, 0));
    EXPECT_EQ(c.dc.GetPixel(10, 2), RGB(255, 255, 255)) << "the last point is not drawn";
    EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(10, 2));
    c.dc.SelectObject(old);

    // Text extent and metrics come from whatever font the DC holds. Only the width being positive
    // and the height matching tmHeight are checked.
    CSize ext = c.dc.GetTextExtent(CString(L"Wi"));
    EXPECT_GT(ext.cx, 0);
    TEXTMETRIC tm{};
    ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
    EXPECT_EQ(ext.cy, tm.tmHeight);

    // SetWindowOrg moves drawing; the clip keeps it inside.
    CPoint before = c.dc.SetWindowOrg(-20, 0);
    // With window origin (-20,0), logical x maps to device x+20.
    EXPECT_EQ(before, CPoint(0, 0));
    // The clip rectangle is given in logical units while the origin is shifted, so logical x 0..5
    // becomes device x 20..25. The fill at logical x 0..9 (device 20..29) is cut to device 20..24.
    c.dc.IntersectClipRect(0, 0, 5, 30);
    c.dc.FillSolidRect(0, 10, 10, 5, RGB(1, 2, 3));
    c.dc.SetWindowOrg(0, 0);
    CRect box;
    c.dc.GetClipBox(&box);
    // Once the origin is back at (0,0), the clip box reads in device units: (20,0,25,30).
    EXPECT_EQ(box, CRect(20, 0, 25, 30));
    // The clip is cleared before reading pixels back, because device x 25 lies outside it.
    c.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(c.dc.GetPixel(20, 12), RGB(1, 2, 3));
    EXPECT_EQ(c.dc.GetPixel(24, 12), RGB(1, 2, 3));
    EXPECT_EQ(c.dc.GetPixel(25, 12), RGB(255, 255, 255)) << "outside the clip";
}

TEST(CdcDrawing, OffScreenSurfaceCopiesToTheTargetAtTheSamePlace)
{
    // The program's off-screen pattern: a memory DC over the target's clip
    // box, window origin at the box's corner, blitted back on the way out.
    Canvas target(40, 40);
    target.dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
    // The clip box becomes (10,12,30,32), so the memory bitmap below is 20 by 20.
    target.dc.IntersectClipRect(10, 12, 30, 32);
    CRect box;
    target.dc.GetClipBox(&box);
    {
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&target.dc));
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&target.dc, box.Width(), box.Height()));
        CBitmap* oldBmp = mem.SelectObject(&bmp);
        // With the window origin at the box's corner, logical (15,15) lands at bitmap pixel (5,5).
        // Drawing code can then use target coordinates unchanged.
        mem.SetWindowOrg(box.left, box.top);
        mem.FillSolidRect(box, target.dc.GetBkColor());
        mem.FillSolidRect(15, 15, 4, 4, RGB(90, 0, 0));
        // The source point (10,12) in mem's logical units is bitmap (0,0). It is copied to target
        // (10,12), so every pixel returns to the place it was drawn for.
        target.dc.BitBlt(box.left, box.top, box.Width(), box.Height(), &mem, box.left, box.top, SRCCOPY);
        // The bitmap must leave mem before bmp is destroyed at the end of the block.
        mem.SelectObject(oldBmp);
    }
    EXPECT_EQ(target.dc.GetPixel(15, 15), RGB(90, 0, 0));
    // The 4 by 4 fill at (15,15) covers 15..18, so (18,18) is coloured and (19,19) is background.
    EXPECT_EQ(target.dc.GetPixel(18, 18), RGB(90, 0, 0));
    EXPECT_EQ(target.dc.GetPixel(19, 19), target.dc.GetBkColor());
}

TEST(GdiObjects, OwnedObjectsGoWithTheirWrapperTemporaryOnesDoNot)
{
    HGDIOBJ h;
    {
        CBrush b(RGB(1, 1, 1));
        h = b.m_hObject;
        EXPECT_EQ(GetObjectType(h), static_cast<DWORD>(OBJ_BRUSH));
        EXPECT_EQ(CGdiObject::FromHandle(h), &b) << "the attached object is found";
    }
    // GetObjectType gives 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(h), 0u) << "deleted with its wrapper";

    // A negative height asks for a character height of 12 logical units, by the LOGFONT
    // convention.
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    // The handle belongs to no wrapper, so FromHandle builds a temporary CFont for it.
    CFont* temp = CFont::FromHandle(font);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CFont)));
    LOGFONT lf{};
    EXPECT_GT(temp->GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << "a temporary wrapper leaves the object alone";
    DeleteObject(font);

    CFont f;
    HFONT detached;
    // CreatePointFont takes tenths of a point, so 90 asks for 9 points.
    ASSERT_TRUE(f.CreatePointFont(90, L"Tahoma"));
    // Detach hands the handle out and clears m_hObject, so f's destructor no longer deletes it.
    // Ownership moves to the caller.
    detached = static_cast<HFONT>(f.Detach());
    EXPECT_EQ(f.m_hObject, nullptr);
    EXPECT_EQ(GetObjectType(detached), static_cast<DWORD>(OBJ_FONT));
    DeleteObject(detached);
}

TEST(GdiObjects, RegionWrapper)
{
    CRgn a, b, c;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgnIndirect(CRect(5, 5, 15, 15)));
    // CombineRgn writes into an existing region, so c is first created empty.
    ASSERT_TRUE(c.CreateRectRgn(0, 0, 0, 0));
    // The union of (0,0,10,10) and (5,5,15,15) is not a single rectangle, hence COMPLEXREGION.
    EXPECT_EQ(c.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(c.PtInRegion(12, 12));
    EXPECT_FALSE(c.PtInRegion(12, 2));
    CRect box;
    c.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 15, 15));
    c.OffsetRgn(CPoint(1, 1));
    // After an offset of (1,1), the b part spans 6..16, so (15,15) is inside.
    EXPECT_TRUE(c.PtInRegion(15, 15));
    CRgn d;
    // CopyRgn likewise needs d to hold a region already.
    d.CreateRectRgn(0, 0, 0, 0);
    d.CopyRgn(&c);
    EXPECT_TRUE(d.EqualRgn(&c));
    int bytes = c.GetRegionData(nullptr, 0);
    // A null buffer asks only for the size. The shifted union splits into three bands (the top
    // strip of a, the overlap row and the bottom strip of b), so the size is the header plus three
    // RECTs.
    EXPECT_EQ(bytes, static_cast<int>(sizeof(RGNDATAHEADER) + 3 * sizeof(RECT)));

    Canvas canvas(20, 20);
    CBrush red(RGB(255, 0, 0));
    canvas.dc.FillRgn(&a, &red);
    EXPECT_EQ(canvas.dc.GetPixel(9, 9), RGB(255, 0, 0));
    // The fill covers only a, and its right and bottom edges are excluded, so (10,10) keeps the
    // canvas's black.
    EXPECT_EQ(canvas.dc.GetPixel(10, 10), RGB(0, 0, 0));
}

TEST(GdiObjects, GeometryHelpers)
{
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));
    // The intersection takes the larger left and top and the smaller right and bottom:
    // (25,20,30,25).
    CRect i = r & CRect(25, 0, 100, 25);
    EXPECT_EQ(i, CRect(25, 20, 30, 25));
    EXPECT_TRUE((r & CRect(0, 0, 5, 5)).IsRectNull()) << "no overlap: all zero";
    EXPECT_EQ(r | CRect(0, 0, 1, 1), CRect(0, 0, 30, 60));
    EXPECT_EQ(r | CRect(), r) << "an empty rectangle does not count";
    CRect n(30, 60, 10, 20);
    n.NormalizeRect();
    EXPECT_EQ(n, r);
    // DeflateRect(2,3) moves each side inward: 10+2, 20+3, 30-2, 60-3.
    r.DeflateRect(2, 3);
    EXPECT_EQ(r, CRect(12, 23, 28, 57));
    r.OffsetRect(CSize(-12, -23));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    CRect s;
    // Removing the full-width top band (height 4) leaves a rectangle, (0,4,10,10).
    EXPECT_TRUE(s.SubtractRect(CRect(0, 0, 10, 10), CRect(0, 0, 10, 4)));
    EXPECT_EQ(s, CRect(0, 4, 10, 10));
    EXPECT_TRUE(s.SubtractRect(CRect(0, 0, 10, 10), CRect(3, 3, 4, 4)));
    EXPECT_EQ(s, CRect(0, 0, 10, 10)) << "a hole is not a rectangle: the first one stays";
    EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
    // Building a CPoint from an LPARAM reads the low and high words as signed, so -2 survives.
    EXPECT_EQ(CPoint(MAKELPARAM(-2, 7)), CPoint(-2, 7));
}

namespace {

class CPaintingWnd : public CWnd {
public:
    // The colour OnPaint fills the whole client area with.
    COLORREF color = RGB(0, 120, 0);
    // Counts WM_PAINT deliveries. The test waits on it and then checks that a repaint adds exactly
    // one.
    int paints = 0;

protected:
    afx_msg void OnPaint()
    {
        // CPaintDC begins and ends the paint, which validates the update region. Without it,
        // WM_PAINT would keep arriving.
        CPaintDC dc(this);
        ++paints;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, color);
    }
    // Answering TRUE skips the erase, so the only drawing comes from OnPaint.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

}  // namespace

TEST(WindowDCs, PaintAndClientDCsDrawOnTheScreen)
{
    CPaintingWnd w;
    // A borderless popup at (40,60) sized 50 by 30 has its client area on screen pixels x 40..89
    // and y 60..89. Topmost keeps other windows off the pixels read back.
    ASSERT_TRUE(w.CreateEx(WS_EX_TOPMOST, nullptr, L"", WS_POPUP | WS_VISIBLE, 40, 60, 50, 30, nullptr, nullptr));
    mfctest::PumpUntil([&] { return w.paints > 0; });
    EXPECT_EQ(w.paints, 1);
    // A client DC for a null window draws on, and reads from, the whole screen.
    CClientDC screen(nullptr);
    EXPECT_EQ(screen.GetPixel(45, 65), RGB(0, 120, 0));
    EXPECT_EQ(screen.GetPixel(89, 89), RGB(0, 120, 0));
    {
        CClientDC dc(&w);
        // The braces end the client DC before the screen is read.
        dc.FillSolidRect(0, 0, 5, 5, RGB(200, 0, 200));
    }
    EXPECT_EQ(screen.GetPixel(40, 60), RGB(200, 0, 200)) << "the client DC's origin is the client corner";
    w.Invalidate(FALSE);
    // Invalidate(FALSE) skips the erase, and UpdateWindow sends WM_PAINT at once. So the count is
    // 2 and the corner is green again before the next line.
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(screen.GetPixel(40, 60), RGB(0, 120, 0));
    w.DestroyWindow();
}
