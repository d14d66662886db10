// Brushes, pens, fills, lines, frames and gradients.
#include "gdi/detail/dc.h"
#include "gdi/detail/screen.h"

#include <algorithm>
#include <cmath>

using namespace pl::gdi;

namespace {

// The on/off runs of the styled cosmetic pens, in pixels.
struct Dashes {
    const int* runs;
    int count;
    int period;
};

Dashes DashesOf(int style)
{
    // Each period is the sum of its runs: 18+6, 3+3, 9+6+3+6 and 9+3+3+3+3+3.
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return {dash, 2, 24};
    case PS_DOT: return {dot, 2, 6};
    case PS_DASHDOT: return {dashDot, 4, 24};
    case PS_DASHDOTDOT: return {dashDotDot, 6, 24};
    // Other styles have no pattern; null runs means solid.
    default: return {nullptr, 0, 0};
    }
}

// Even-numbered runs are on and odd ones off, e.g. PS_DASHDOT at i=35: pos 11, past the 9 on-run
// to 2 inside the 6 off-run, so off. Needs a non-zero period, so callers check runs first.
bool DashOn(const Dashes& d, int64_t i)
{
    int pos = int(i % d.period);
    for (int k = 0; k < d.count; ++k) {
        if (pos < d.runs[k])
            return (k & 1) == 0;
        pos -= d.runs[k];
    }
    return true;
}

// Draws the DC's pen along paths in surface coordinates.
class PenPainter {
public:
    // Pixel access opens here and closes in the destructor, so every drawing call must happen
    // while the painter is alive.
    explicit PenPainter(DC& dc)
        : m_dc(dc), m_px(dc.BeginPixels()), m_clip(dc.Clip()), m_plot(m_px, m_clip)
    {
        const Pen& pen = *dc.st.pen.get();
        m_null = pen.style == PS_NULL;
        m_color = PixelFromColor(pen.color);
        m_width = std::max(1, pen.width);
        // Dash patterns apply only to one-pixel pens; wider pens plot solid squares.
        if (m_width == 1)
            m_dashes = DashesOf(pen.style);
        m_gapColor = PixelFromColor(dc.st.bkColor);
        // Off runs are painted in the background colour only in OPAQUE mode and skipped otherwise.
        m_opaqueGaps = dc.st.bkMode == OPAQUE;
        m_window = RECT{0, 0, 0, 0};
        // m_window is the union of the clip rectangles widened by the pen width on each side, so a
        // pen square centred just outside the clip still falls within it; with an empty clip it
        // stays all zeros.
        if (!m_clip.empty()) {
            m_window = m_clip.front();
            for (const RECT& r : m_clip) {
                m_window.left = std::min(m_window.left, r.left);
                m_window.top = std::min(m_window.top, r.top);
                m_window.right = std::max(m_window.right, r.right);
                m_window.bottom = std::max(m_window.bottom, r.bottom);
            }
            m_window.left -= m_width;
            m_window.top -= m_width;
            m_window.right += m_width;
            m_window.bottom += m_width;
        }
    }
    ~PenPainter() { m_dc.EndPixels(); }

    bool Null() const { return m_null; }

    // One segment without its end point; the dash pattern runs on from the
    // previous segment.
    void Segment(int x0, int y0, int x1, int y1)
    {
        // A null pen or empty clip draws nothing and leaves the dash position unchanged.
        if (m_null || m_clip.empty())
            return;
        // Chebyshev length, e.g. (0,0) to (5,2) is 5 steps; the end point is not plotted and is
        // the first pixel of the next segment.
        int64_t steps = std::max(std::llabs(int64_t(x1) - x0), std::llabs(int64_t(y1) - y0));
        // The walk index is offset by m_run so dashes continue across segments.
        WalkLine(x0, y0, x1, y1, m_window, [&](int x, int y, int64_t i) { Plot(x, y, m_run + i); });
        m_run += steps;
    }

private:
    void Plot(int x, int y, int64_t i)
    {
        uint32_t color = m_color;
        // An off pixel is skipped in transparent mode or painted with the gap colour.
        if (m_dashes.runs && !DashOn(m_dashes, i)) {
            if (!m_opaqueGaps)
                return;
            color = m_gapColor;
        }
        if (m_width == 1) {
            m_plot.Set(x, y, color);
            return;
        }
        // A square of side m_width around the point; for even widths the extra pixel goes right
        // and down, e.g. width 4 gives lo=1 and x-1..x+2.
        int lo = (m_width - 1) / 2;
        FillSolid(m_px, m_clip, RECT{x - lo, y - lo, x - lo + m_width, y - lo + m_width}, color);
    }

    DC& m_dc;
    Pixels m_px;
    const ClipList& m_clip;
    Plotter m_plot;
    bool m_null = false;
    uint32_t m_color = 0, m_gapColor = 0;
    bool m_opaqueGaps = false;
    int m_width = 1;
    Dashes m_dashes{nullptr, 0, 0};
    RECT m_window;
    int64_t m_run = 0;
};

void FillSurfaceRect(DC& dc, const RECT& surfRect, uint32_t color)
{
    Pixels px = dc.BeginPixels();
    // surfRect is in surface coordinates and is limited by the DC clip.
    FillSolid(px, dc.Clip(), surfRect, color);
    dc.EndPixels();
}

// Interior of a polygon (surface coordinates): pixels whose centres lie
// inside by the fill rule.
void FillPolygon(DC& dc, const std::vector<POINT>& pts, bool winding, uint32_t color)
{
    const ClipList& clip = dc.Clip();
    if (pts.size() < 3 || clip.empty())
        return;
    LONG ymin = pts[0].y, ymax = pts[0].y;
    for (const POINT& p : pts) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    // Rows are limited to the clip's first top and last bottom, which relies on the clip list
    // being ordered by top.
    LONG clipTop = clip.front().top, clipBottom = clip.back().bottom;
    ymin = std::max(ymin, clipTop);
    ymax = std::min(ymax, clipBottom);
    Pixels px = dc.BeginPixels();
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    for (LONG y = ymin; y < ymax; ++y) {
        // Each row is sampled on its pixel centre line.
        double yc = y + 0.5;
        xs.clear();
        for (size_t k = 0; k < pts.size(); ++k) {
            const POINT& a = pts[k];
            const POINT& b = pts[(k + 1) % pts.size()];
            // Horizontal edges never cross a centre line.
            if (a.y == b.y)
                continue;
            bool down = b.y > a.y;
            double top = down ? a.y : b.y, bottom = down ? b.y : a.y;
            if (yc < top || yc >= bottom)
                continue;
            // Linear interpolation, e.g. a=(0,0), b=(4,8) at yc=2.5 gives x=1.25.
            double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
            // +1 for downward edges and -1 for upward ones; only winding mode uses them.
            xs.push_back({x, down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        int count = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            // After crossing k the gap to crossing k+1 is inside when the winding sum is non-zero,
            // or in alternate mode when an odd number of crossings has passed.
            count += winding ? xs[k].dir : 1;
            bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside)
                continue;
            // Columns whose centres lie in [x_k, x_k+1): ceil(x-0.5), so 1.25..3.6 gives columns 1
            // to 3 with centres 1.5, 2.5 and 3.5.
            double from = std::ceil(xs[k].x - 0.5), to = std::ceil(xs[k + 1].x - 0.5);
            // Clamped so the conversion to LONG stays in range.
            from = std::max(from, -1e9);
            to = std::min(to, 1e9);
            if (to > from)
                FillSolid(px, clip, RECT{LONG(from), y, LONG(to), y + 1}, color);
        }
    }
    dc.EndPixels();
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color)
{
    // Only the low three bytes of the colour are kept.
    return static_cast<HBRUSH>(AddObject(std::make_shared<Brush>(BS_SOLID, color & 0x00FFFFFF)));
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Accepts styles from PS_SOLID to PS_INSIDEFRAME inclusive.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (style == PS_INSIDEFRAME)
        style = PS_SOLID;
    // Styled pens exist only one pixel wide; wider ones draw solid.
    if (width > 1 && style != PS_NULL)
        style = PS_SOLID;
    // Width 0 or less becomes 1 and large widths stop at 1024.
    return static_cast<HPEN>(AddObject(std::make_shared<Pen>(style, std::clamp(width, 1, 1024), color & 0x00FFFFFF)));
}

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    auto brush = LookupBrush(hbr);
    if (!brush || !lprc)
        return 0;
    // A null brush paints nothing but still reports success.
    if (brush->style != BS_NULL)
        FillSurfaceRect(*dc, dc->SurfRect(*lprc), PixelFromColor(brush->color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    auto brush = LookupBrush(hbr);
    if (!brush || !lprc)
        return 0;
    RECT r = dc->SurfRect(*lprc);
    if (RectEmpty(r) || brush->style == BS_NULL)
        return 1;
    uint32_t c = PixelFromColor(brush->color);
    Pixels px = dc->BeginPixels();
    const ClipList& clip = dc->Clip();
    // Top and bottom rows span the full width; the side columns skip those rows, so no pixel is
    // painted twice.
    FillSolid(px, clip, RECT{r.left, r.top, r.right, r.top + 1}, c);
    FillSolid(px, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
    FillSolid(px, clip, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, c);
    FillSolid(px, clip, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, c);
    dc->EndPixels();
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* lprc)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!lprc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Pixels px = dc->BeginPixels();
    RopFill(px, dc->Clip(), dc->SurfRect(*lprc), 0x55, 0);
    dc->EndPixels();
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* lprc)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!lprc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = dc->SurfRect(*lprc);
    if (RectEmpty(r))
        return TRUE;
    Pixels px = dc->BeginPixels();
    Plotter plot(px, dc->Clip());
    // The dots sit on pixels whose device coordinates add up to an even
    // number; each border pixel is visited once so a second call undoes it.
    auto dot = [&](int x, int y) {
        // Parity uses device coordinates, e.g. with origin (0,0) the pixel (0,0) is dotted and
        // (1,0) is not.
        if (((x - dc->origin.x) + (y - dc->origin.y)) % 2 == 0)
            plot.Xor(x, y, 0x00FFFFFF);
    };
    // Loops run only over the rectangle cut to the surface plus a one-pixel margin.
    RECT vis = Intersect(r, RECT{-1, -1, px.width + 1, px.height + 1});
    for (int x = vis.left; x < vis.right; ++x) {
        dot(x, r.top);
        // The bottom row is drawn only when distinct from the top row, so each border pixel is
        // toggled once.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // Side columns exclude the top and bottom rows already toggled.
    for (int y = std::max(r.top + 1, vis.top); y < std::min(r.bottom - 1, vis.bottom); ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    dc->EndPixels();
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!qrc || (grfFlags & 0x0010 /* diagonal */)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = dc->SurfRect(*qrc);
    Pixels px = dc->BeginPixels();
    const ClipList& clip = dc->Clip();
    const bool flat = grfFlags & BF_FLAT, mono = grfFlags & BF_MONO, soft = grfFlags & BF_SOFT;
    int shrinkL = 0, shrinkT = 0, shrinkR = 0, shrinkB = 0;

    // One border layer: top/left in one colour, then right/bottom (which keep
    // the far corners) in the other.
    auto layer = [&](bool outer, UINT bits) {
        if (!bits)
            return;
        // Selects the outer or inner raised bit to match the layer.
        bool raised = bits & (outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER);
        int tl, br;
        // Mono wins over flat, which wins over 3D colours.
        if (mono) {
            tl = br = outer ? COLOR_WINDOWFRAME : COLOR_WINDOW;
        } else if (flat) {
            tl = br = outer ? COLOR_BTNSHADOW : COLOR_BTNFACE;
        } else if (outer) {
            tl = raised ? (soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT) : (soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
            br = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
        } else {
            tl = raised ? (soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT) : (soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
            br = raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
        }
        uint32_t ctl = PixelFromColor(SysColor(tl)), cbr = PixelFromColor(SysColor(br));
        // Earlier layers shrink r, so a later layer may find it empty and paint nothing.
        if (RectEmpty(r))
            return;
        if (grfFlags & BF_TOP)
            FillSolid(px, clip, RECT{r.left, r.top, r.right, r.top + 1}, ctl);
        if (grfFlags & BF_LEFT)
            FillSolid(px, clip, RECT{r.left, r.top, r.left + 1, r.bottom}, ctl);
        if (grfFlags & BF_RIGHT)
            FillSolid(px, clip, RECT{r.right - 1, r.top, r.right, r.bottom}, cbr);
        if (grfFlags & BF_BOTTOM)
            FillSolid(px, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, cbr);
        // Each flagged side moves in one pixel for the next layer and the middle fill; the
        // counters record it for BF_ADJUST.
        if (grfFlags & BF_TOP)
            ++r.top, ++shrinkT;
        if (grfFlags & BF_LEFT)
            ++r.left, ++shrinkL;
        if (grfFlags & BF_RIGHT)
            --r.right, ++shrinkR;
        if (grfFlags & BF_BOTTOM)
            --r.bottom, ++shrinkB;
    };
    // The outer layer goes first, so the inner one is drawn inside it.
    layer(true, edge & BDR_OUTER);
    layer(false, edge & BDR_INNER);
    if ((grfFlags & BF_MIDDLE) && !RectEmpty(r))
        FillSolid(px, clip, r, PixelFromColor(SysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE)));
    dc->EndPixels();
    // The pixel counts consumed by the borders are applied to the caller's rectangle.
    if (grfFlags & BF_ADJUST) {
        qrc->left += shrinkL;
        qrc->top += shrinkT;
        qrc->right -= shrinkR;
        qrc->bottom -= shrinkB;
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->SurfRect(RECT{left, top, right, bottom});
    if (RectEmpty(r))
        return TRUE;
    const Pen& pen = *dc->st.pen.get();
    const Brush& brush = *dc->st.brush.get();
    if (pen.style == PS_NULL) {
        // Without an outline the figure is one pixel narrower and shorter.
        if (brush.style != BS_NULL)
            FillSurfaceRect(*dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, PixelFromColor(brush.color));
        return TRUE;
    }
    // The brush fills only the inside of the outline.
    if (brush.style != BS_NULL)
        FillSurfaceRect(*dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, PixelFromColor(brush.color));
    PenPainter p(*dc);
    // The outline runs on the last column and row inside r, e.g. (0,0,4,3) gives corners (0,0) and
    // (3,2); segments exclude their end points, so each corner is drawn once and dashes run on
    // around the frame.
    LONG l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    p.Segment(l, t, rr, t);
    p.Segment(rr, t, rr, b);
    p.Segment(rr, b, l, b);
    p.Segment(l, b, l, t);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The previous position is returned before it is replaced.
    if (lppt)
        *lppt = dc->st.curPos;
    dc->st.curPos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    auto dc = LookupDC(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->st.curPos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    POINT from = dc->st.curPos;
    {
        // Scoped so pixel access ends before the position updates; the end point itself is not
        // drawn.
        PenPainter p(*dc);
        p.Segment(dc->SurfX(from.x), dc->SurfY(from.y), dc->SurfX(x), dc->SurfY(y));
    }
    dc->st.curPos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PenPainter p(*dc);
    // One painter for all segments keeps the dash pattern continuous.
    for (int k = 1; k < cpt; ++k)
        p.Segment(dc->SurfX(apt[k - 1].x), dc->SurfY(apt[k - 1].y), dc->SurfX(apt[k].x), dc->SurfY(apt[k].y));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Points are converted once so the fill and outline use the same surface coordinates.
    std::vector<POINT> pts(static_cast<size_t>(cpt));
    for (int k = 0; k < cpt; ++k)
        pts[size_t(k)] = POINT{dc->SurfX(apt[k].x), dc->SurfY(apt[k].y)};
    const Brush& brush = *dc->st.brush.get();
    // The interior is filled before the outline, so the outline lies on top.
    if (brush.style != BS_NULL)
        FillPolygon(*dc, pts, dc->st.polyFillMode == WINDING, PixelFromColor(brush.color));
    PenPainter p(*dc);
    for (size_t k = 0; k < pts.size(); ++k) {
        const POINT& a = pts[k];
        // The last point joins back to the first to close the figure.
        const POINT& b = pts[(k + 1) % pts.size()];
        p.Segment(a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    auto rgn = LookupAs<RegionObject>(hrgn);
    auto brush = LookupBrush(hbr);
    if (!rgn || !brush)
        return FALSE;
    if (brush->style == BS_NULL)
        return TRUE;
    uint32_t c = PixelFromColor(brush->color);
    Pixels px = dc->BeginPixels();
    const ClipList& clip = dc->Clip();
    // Region rectangles are mapped through SurfRect as logical coordinates and then limited by the
    // DC clip.
    for (const RECT& r : rgn->rgn.Rects())
        FillSolid(px, clip, dc->SurfRect(r), c);
    dc->EndPixels();
    return TRUE;
}

BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // A zero mesh count with a null mesh is accepted and draws nothing.
    if (!pVertex || (nMesh && !pMesh) || (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    // Every index is checked before any drawing, so a bad mesh leaves the surface unchanged.
    for (ULONG k = 0; k < nMesh; ++k)
        if (rects[k].UpperLeft >= nVertex || rects[k].LowerRight >= nVertex) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    Pixels px = dc->BeginPixels();
    const ClipList& clip = dc->Clip();
    for (ULONG k = 0; k < nMesh; ++k) {
        const TRIVERTEX& a = pVertex[rects[k].UpperLeft];
        const TRIVERTEX& b = pVertex[rects[k].LowerRight];
        // Normalized accepts the two vertices in any corner order.
        RECT full = Normalized(dc->SurfX(a.x), dc->SurfY(a.y), dc->SurfX(b.x), dc->SurfY(b.y));
        if (RectEmpty(full))
            continue;
        // Each vertex keeps its colour at its own side, whichever corner it is.
        bool aFirst = ulMode == GRADIENT_FILL_RECT_H ? a.x <= b.x : a.y <= b.y;
        const TRIVERTEX& first = aFirst ? a : b;
        const TRIVERTEX& last = aFirst ? b : a;
        Color16 c0{first.Red, first.Green, first.Blue}, c1{last.Red, last.Green, last.Blue};
        if (ulMode == GRADIENT_FILL_RECT_H)
            GradientH(px, clip, full, c0, c1);
        else
            GradientV(px, clip, full, c0, c1);
    }
    dc->EndPixels();
    return TRUE;
}
