/*
 * Paints the separator line and the rounded selection frame declared in the header. Both are built
 * from GDI primitives: a horizontal GradientFill per band, and a frame made by qvRegion from a
 * rounded region. Colours come from g_Interface and sizes from ScaleX and ScaleY.
 */
#include "framework/qvDraw.h"

#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"

namespace {

TRIVERTEX Vertex(int x, int y, COLORREF c)
{
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    // Gradient vertices take 16-bit channels, so each 8-bit channel moves into the high byte: red
    // 255 becomes 0xFF00.
    v.Red = COLOR16(GetRValue(c) << 8);
    v.Green = COLOR16(GetGValue(c) << 8);
    v.Blue = COLOR16(GetBValue(c) << 8);
    v.Alpha = 0;
    return v;
}

void HorizontalGradient(HDC hdc, int x1, int y1, int x2, int y2, COLORREF c1, COLORREF c2)
{
    TRIVERTEX vertices[2] = {Vertex(x1, y1, c1), Vertex(x2, y2, c2)};
    // One rectangle running from vertex 0 (top left) to vertex 1 (bottom right), shaded left to
    // right.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(hdc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
}

}  // namespace

void DrawGradientLine(HDC hdc, int left, int top, int right, int bottom, BOOL bAtTop, COLORREF clrLeft,
                      COLORREF clrMiddle, COLORREF clrRight)
{
    const int s = ScaleY(1);
    const int y = bAtTop ? top : bottom;
    const int middle = right / 2;
    HorizontalGradient(hdc, left + ScaleX(4), y - s, middle, y, clrLeft, clrMiddle);
    HorizontalGradient(hdc, middle, y - s, right, y, clrMiddle, clrRight);
}

void DrawRoundedFrame(HDC hdc, LPCRECT pRect, BOOL bSelected)
{
    if (!pRect)
        return;
    RECT rc = *pRect;
    rc.left -= ScaleX(2);
    HRGN rgn = RoundRectRegion(rc.left, rc.top, rc.right, rc.bottom, ScaleX(6), ScaleY(6));
    if (!rgn)
        return;
    HBRUSH brush = CreateSolidBrush(bSelected ? g_Interface.m_clrFrameSelected : g_Interface.m_clrFrame);
    if (brush) {
        // The frame is one pixel wide and one pixel high along the inside of the rounded region's
        // edge.
        FillRegionFrame(hdc, rgn, brush, 1, 1);
        DeleteObject(brush);
    }
    DeleteObject(rgn);
}
