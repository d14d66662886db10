/*
 * Draws the toolkit's screen parts into a DC with GDI calls: the vertical scroll bar, the window
 * frame, the task bar, the soft-key bar and the wait indicator. VScrollBarParts computes the
 * scroll bar layout once. DrawVScrollBar paints that layout, and VScrollPosForThumb inverts the
 * thumb mapping from the same layout, so drawing and dragging agree. The helpers create a brush,
 * pen or font for each call, select it, draw, restore the previous selection and delete it, so no
 * GDI object outlives a call. Sizes are given in 96-DPI units and scaled through Sx and Sy.
 */
#include "user/painting/style_painter.h"

#include <algorithm>
#include <cwchar>

namespace pl::user::style {
namespace {

// Scales a 96-DPI length to the DC's horizontal resolution, rounding to nearest: at 120 DPI, 6
// becomes (720 + 48) / 96 = 8.
int Sx(HDC hdc, int n)
{
    return (n * GetDeviceCaps(hdc, LOGPIXELSX) + 48) / 96;
}

int Sy(HDC hdc, int n)
{
    return (n * GetDeviceCaps(hdc, LOGPIXELSY) + 48) / 96;
}

void Fill(HDC hdc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void Frame(HDC hdc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(hdc, &r, b);
    DeleteObject(b);
}

// A filled triangle pointing up or down, centred in `r`.
void Arrow(HDC hdc, const RECT& r, bool up, COLORREF c)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    // The base's half-width is a quarter of the smaller side, at least 1. For a 16x16 rectangle,
    // half is 4, so the base spans cx-4 to cx+4, 2 pixels below cy, and the up tip sits 3 pixels
    // above cy.
    int half = std::max(1, std::min(w, h) / 4);
    int cx = r.left + w / 2, cy = r.top + h / 2;
    POINT pts[3];
    if (up) {
        pts[0] = {cx - half, cy + half / 2};
        pts[1] = {cx + half, cy + half / 2};
        pts[2] = {cx, cy - half / 2 - 1};
    } else {
        pts[0] = {cx - half, cy - half / 2};
        pts[1] = {cx + half, cy - half / 2};
        pts[2] = {cx, cy + half / 2 + 1};
    }
    HBRUSH b = CreateSolidBrush(c);
    HPEN p = CreatePen(PS_SOLID, 1, c);
    // Brush and pen share colour c so the outline matches the fill. The old objects are selected
    // back before deleting, because GDI will not delete an object still selected into a DC.
    HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, p);
    Polygon(hdc, pts, 3);
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(b);
    DeleteObject(p);
}

HFONT BarFont(HDC hdc)
{
    LOGFONTW lf{};
    // A negative height asks for a character height rather than a cell height: 12 units scaled to
    // the vertical DPI.
    lf.lfHeight = -Sy(hdc, 12);
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

void BarText(HDC hdc, const std::wstring& text, RECT r, UINT format, COLORREF color)
{
    HFONT f = BarFont(hdc);
    HGDIOBJ of = SelectObject(hdc, f);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, color);
    // DT_END_ELLIPSIS shortens a title too wide for r, and DT_NOPREFIX keeps '&' literal instead
    // of underlining.
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r,
              format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, of);
    DeleteObject(f);
}

}  // namespace

bool VScrollCanScroll(const ScrollBarState& sb)
{
    // The range counts positions inclusively: min 0 and max 99 give 100. Scrolling needs more
    // positions than one page, so a page of 100 or more disables the bar.
    long range = long(sb.max) - sb.min + 1;
    return sb.max > sb.min && range > long(sb.page);
}

VScrollParts VScrollBarParts(const RECT& bar, const ScrollBarState& sb)
{
    VScrollParts p;
    int w = bar.right - bar.left, h = bar.bottom - bar.top;
    if (w <= 0 || h <= 0)
        return p;
    // Each arrow button is as tall as the bar is wide, but at most half the bar. With w=16 and
    // h=20, arrow is 10, so the two buttons meet and the track is empty.
    int arrow = std::min(w, h / 2);
    p.up = {bar.left, bar.top, bar.right, bar.top + arrow};
    p.down = {bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    p.track = {bar.left, p.up.bottom, bar.right, p.down.top};
    if (!VScrollCanScroll(sb))
        return p;
    long range = long(sb.max) - sb.min + 1;
    int trackLen = p.track.bottom - p.track.top;
    // The thumb length is the page's share of the track: track 100, page 10 and range 100 give 10.
    // A page of 0 uses the bar width. The result is then raised to at least half the width.
    int thumbLen = sb.page > 0 ? int(long(trackLen) * long(sb.page) / range) : w;
    thumbLen = std::max(thumbLen, w / 2);
    // Returning here leaves the thumb empty, which DrawVScrollBar takes to mean no thumb is drawn.
    if (thumbLen >= trackLen || trackLen <= 0)
        return p;
    // maxPos is the last position that still shows a full page: max 99 with page 10 gives 90. A
    // page of 0 leaves max.
    long maxPos = long(sb.max) - std::max(long(sb.page) - 1, 0L);
    long span = maxPos - sb.min;
    // While dragging, trackPos drives the thumb instead of pos. Either is clamped to [min, maxPos]
    // and made relative to min.
    long at = std::clamp(long(sb.tracking ? sb.trackPos : sb.pos), long(sb.min), maxPos) - sb.min;
    // The offset spreads the position over the free track: a free length of 90 with at=45 of span
    // 90 puts the top 45 pixels below the track top.
    int top = p.track.top + (span > 0 ? int(long(trackLen - thumbLen) * at / span) : 0);
    p.thumb = {bar.left, top, bar.right, top + thumbLen};
    return p;
}

int VScrollPosForThumb(const RECT& bar, const ScrollBarState& sb, int thumbTop)
{
    // Rebuilds the same layout the painter uses, so the inverse mapping sees the identical track
    // and thumb.
    VScrollParts p = VScrollBarParts(bar, sb);
    long maxPos = long(sb.max) - std::max(long(sb.page) - 1, 0L);
    int thumbLen = p.thumb.bottom - p.thumb.top;
    int room = (p.track.bottom - p.track.top) - thumbLen;
    // With no thumb or no free room the position cannot change, so the current pos is returned.
    if (thumbLen <= 0 || room <= 0)
        return sb.pos;
    long off = std::clamp(long(thumbTop - p.track.top), 0L, long(room));
    long span = maxPos - sb.min;
    // Adding room/2 rounds to the nearest position. With room 90 and span 90, an offset of 45
    // gives min + 45.
    return int(sb.min + (off * span + room / 2) / room);
}

void DrawVScrollBar(HDC hdc, const RECT& bar, const ScrollBarState& sb)
{
    VScrollParts p = VScrollBarParts(bar, sb);
    bool live = VScrollCanScroll(sb);
    COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The arrows are grey whenever the bar cannot scroll.
    COLORREF glyph = live ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    Fill(hdc, p.track, GetSysColor(COLOR_SCROLLBAR));
    for (const RECT* r : {&p.up, &p.down}) {
        Fill(hdc, *r, face);
        Frame(hdc, *r, shadow);
    }
    Arrow(hdc, p.up, true, glyph);
    Arrow(hdc, p.down, false, glyph);
    // The thumb is drawn only when the layout gave it height.
    if (p.thumb.bottom > p.thumb.top) {
        Fill(hdc, p.thumb, face);
        Frame(hdc, p.thumb, shadow);
    }
}

void DrawWindowFrame(HDC hdc, const RECT& window, DWORD style, DWORD exStyle)
{
    RECT r = window;
    if (style & WS_BORDER) {
        Frame(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
        // The border takes the outer pixel, then r shrinks by one so the sunken edge sits inside
        // it.
        InflateRect(&r, -1, -1);
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
}

void DrawTaskBar(HDC hdc, const RECT& bar, const std::wstring& title)
{
    Fill(hdc, bar, GetSysColor(COLOR_ACTIVECAPTION));
    RECT t = bar;
    t.left += Sx(hdc, 6);
    t.right -= Sx(hdc, 6);
    BarText(hdc, title, t, DT_LEFT, GetSysColor(COLOR_CAPTIONTEXT));
}

void DrawSoftKeyBar(HDC hdc, const RECT& bar, const SoftKeyInfo keys[2], int pressed)
{
    COLORREF back = GetSysColor(COLOR_ACTIVECAPTION);
    Fill(hdc, bar, back);
    // mid splits the bar: the left key gets [left, mid) and the right key gets [mid, right).
    int mid = bar.left + (bar.right - bar.left) / 2;
    for (int i = 0; i < 2; ++i) {
        RECT k{i == 0 ? bar.left : mid, bar.top, i == 0 ? mid : bar.right, bar.bottom};
        // Only a present key is highlighted. A pressed value of -1 matches neither index.
        if (i == pressed && keys[i].present)
            Fill(hdc, k, GetSysColor(COLOR_HIGHLIGHT));
        if (!keys[i].present)
            continue;
        COLORREF c = keys[i].enabled ? GetSysColor(COLOR_CAPTIONTEXT) : GetSysColor(COLOR_INACTIVECAPTIONTEXT);
        BarText(hdc, keys[i].text, k, DT_CENTER, c);
    }
    // A thin divider between the keys.
    RECT div{mid, bar.top + Sy(hdc, 5), mid + 1, bar.bottom - Sy(hdc, 5)};
    Fill(hdc, div, GetSysColor(COLOR_INACTIVECAPTIONTEXT));
}

void DrawWaitIndicator(HDC hdc, POINT c)
{
    // Eight dots on a ring, darker towards the top: the device's busy wheel.
    static const int kDx[8] = {0, 7, 10, 7, 0, -7, -10, -7};
    static const int kDy[8] = {-10, -7, 0, 7, 10, 7, 0, -7};
    // Dots are at least 2 pixels wide. Shade runs from 40 at i=0 (the top dot, dy -10) to 215 at
    // i=7, giving RGB(13, 20, 40) for the darkest.
    int dot = std::max(2, Sx(hdc, 4));
    for (int i = 0; i < 8; ++i) {
        int shade = 40 + i * 25;
        int x = c.x + Sx(hdc, kDx[i]), y = c.y + Sy(hdc, kDy[i]);
        // A square of side dot centred on the scaled ring point.
        RECT r{x - dot / 2, y - dot / 2, x - dot / 2 + dot, y - dot / 2 + dot};
        Fill(hdc, r, RGB(shade / 3, shade / 2, shade));
    }
}

}  // namespace pl::user::style
