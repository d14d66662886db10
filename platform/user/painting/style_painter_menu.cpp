// How popup menus look: rows of text on the menu colour inside a 1-pixel
// frame, a tick or a dot for checked items, an arrow for submenus, a thin line
// for separators, the touched row in the highlight colours. Sizes are given
// at 96 DPI and scaled to the DC.
#include "user/painting/style_painter.h"

#include <algorithm>
#include <cwchar>

namespace pl::user::style {
namespace {

// Scales a 96-DPI length to the DC's horizontal resolution, rounding to nearest. Layout and
// drawing both use it, so their gutters match.
int Sx(HDC hdc, int n)
{
    return (n * GetDeviceCaps(hdc, LOGPIXELSX) + 48) / 96;
}

int Sy(HDC hdc, int n)
{
    return (n * GetDeviceCaps(hdc, LOGPIXELSY) + 48) / 96;
}

// Layout and drawing each create this font with identical settings, so measured widths match the
// drawn text.
HFONT MenuFont(HDC hdc)
{
    LOGFONTW lf{};
    lf.lfHeight = -Sy(hdc, 12);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

struct Metrics {
    int rowHeight, sepHeight, checkGutter, arrowGutter, pad, accelGap, minWidth;
};

Metrics MetricsFor(HDC hdc, int textHeight)
{
    // In units scaled to the DC: row height is text + 8, separator 7, check gutter 18, arrow
    // gutter 14, pad 4, gap before the accelerator 16, and minimum width 80.
    return {textHeight + Sy(hdc, 8), Sy(hdc, 7), Sx(hdc, 18), Sx(hdc, 14), Sx(hdc, 4), Sx(hdc, 16), Sx(hdc, 80)};
}

void Fill(HDC hdc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void Shape(HDC hdc, const POINT* pts, int n, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    HPEN p = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, p);
    Polygon(hdc, pts, n);
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(b);
    DeleteObject(p);
}

// A tick in the square `r`, its strokes `t` pixels thick.
void Tick(HDC hdc, const RECT& r, COLORREF c)
{
    int s = std::min(r.right - r.left, r.bottom - r.top);
    int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
    // Strokes are a sixth of the square thick. For s=12, t=2 and the points are (2,6), (5,9) and
    // (11,2), repeated one row lower.
    int t = std::max(1, s / 6);
    HPEN p = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ op = SelectObject(hdc, p);
    for (int k = 0; k < t; ++k) {
        POINT pts[3] = {{x + s / 6, y + s / 2 + k}, {x + s * 5 / 12, y + s * 3 / 4 + k}, {x + s * 5 / 6 + 1, y + s / 4 + k - 1}};
        Polyline(hdc, pts, 3);
    }
    SelectObject(hdc, op);
    DeleteObject(p);
}

void Dot(HDC hdc, const RECT& r, COLORREF c)
{
    // The dot is an octagon approximating a disc whose radius is a third of the smaller side. A
    // 12-pixel box gives s=4 and q=2.
    int s = std::min(r.right - r.left, r.bottom - r.top) / 3;
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int q = std::max(1, s / 2);
    POINT pts[8] = {{cx - q, cy - s}, {cx + q, cy - s}, {cx + s, cy - q}, {cx + s, cy + q},
                    {cx + q, cy + s}, {cx - q, cy + s}, {cx - s, cy + q}, {cx - s, cy - q}};
    Shape(hdc, pts, 8, c);
}

void RightArrow(HDC hdc, const RECT& r, COLORREF c)
{
    // The arrow's half-height is a quarter of the smaller side, at least 2. The tip gets +1
    // because the outline pen leaves out its end pixel.
    int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT pts[3] = {{cx - s / 2, cy - s}, {cx + s / 2 + 1, cy}, {cx - s / 2, cy + s}};
    Shape(hdc, pts, 3, c);
}

// A triangle pointing up (`up`) or down, centred in `r`.
void VerticalArrow(HDC hdc, const RECT& r, bool up, COLORREF c)
{
    int s = std::max(2, (r.bottom - r.top) / 4);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int tip = up ? cy - s / 2 - 1 : cy + s / 2 + 1, base = up ? cy + s / 2 : cy - s / 2;
    POINT pts[3] = {{cx - s, base}, {cx, tip}, {cx + s, base}};
    Shape(hdc, pts, 3, c);
}

}  // namespace

SIZE LayoutPopupMenu(HDC hdc, const std::vector<PopupRow>& rows, std::vector<RECT>* rects, int maxHeight)
{
    HFONT font = MenuFont(hdc);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    Metrics m = MetricsFor(hdc, tm.tmHeight);
    int textWidth = 0, accelWidth = 0;
    // Only non-separator rows are measured, with the menu font. The font is deselected before it
    // is deleted.
    for (const PopupRow& r : rows) {
        if (r.separator)
            continue;
        SIZE sz{};
        GetTextExtentPoint32W(hdc, r.text.c_str(), static_cast<int>(r.text.size()), &sz);
        textWidth = std::max<int>(textWidth, sz.cx);
        if (!r.accel.empty()) {
            GetTextExtentPoint32W(hdc, r.accel.c_str(), static_cast<int>(r.accel.size()), &sz);
            accelWidth = std::max<int>(accelWidth, sz.cx);
        }
    }
    SelectObject(hdc, oldFont);
    DeleteObject(font);

    // At 96 DPI, text 100 wide with an accelerator 40 wide gives 18 + 100 + 16 + 40 + 14 + 4 =
    // 192. With no accelerators, the gap is left out too.
    int width = m.checkGutter + textWidth + (accelWidth ? m.accelGap + accelWidth : 0) + m.arrowGutter + m.pad;
    width = std::max(width, m.minWidth) + 2;  // the frame
    // The total includes the 2 frame pixels. If it exceeds maxHeight, rows shrink to text + 2 and
    // separators to 3, which may still not fit.
    if (maxHeight > 0) {
        int total = 2;
        for (const PopupRow& r : rows)
            total += r.separator ? m.sepHeight : m.rowHeight;
        if (total > maxHeight) {
            m.rowHeight = tm.tmHeight + Sy(hdc, 2);
            m.sepHeight = Sy(hdc, 3);
        }
    }
    // Rows start at y=1 inside the top frame pixel and span x from 1 to width-1. A null rects only
    // computes the size.
    int y = 1;
    if (rects)
        rects->clear();
    for (const PopupRow& r : rows) {
        int h = r.separator ? m.sepHeight : m.rowHeight;
        if (rects)
            rects->push_back(RECT{1, y, width - 1, y + h});
        y += h;
    }
    // The height is the last row's bottom plus the bottom frame pixel.
    return SIZE{width, y + 1};
}

void DrawPopupMenu(HDC hdc, const RECT& client, const std::vector<PopupRow>& rows, const std::vector<RECT>& rects,
                   int hot)
{
    Fill(hdc, client, GetSysColor(COLOR_MENU));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    // The one-pixel frame matches the one LayoutPopupMenu reserved.
    FrameRect(hdc, &client, frame);
    DeleteObject(frame);

    HFONT font = MenuFont(hdc);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // Gutters come from the same metrics as the layout. Row heights are taken from rects, so
    // compact layouts are drawn as laid out.
    Metrics m = MetricsFor(hdc, tm.tmHeight);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(hdc);
    // Drawing stops at whichever of rows and rects is shorter.
    for (size_t i = 0; i < rows.size() && i < rects.size(); ++i) {
        const PopupRow& row = rows[i];
        RECT r = rects[i];
        if (row.separator) {
            int y = (r.top + r.bottom) / 2;
            RECT line{r.left + m.pad, y, r.right - m.pad, y + 1};
            Fill(hdc, line, GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        // A hot value of -1, or any index past the rows, highlights nothing.
        const bool isHot = static_cast<int>(i) == hot;
        if (isHot)
            Fill(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
        COLORREF ink = !row.enabled ? GetSysColor(COLOR_GRAYTEXT)
                       : isHot      ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(hdc, ink);
        if (row.checked) {
            // The mark's square lies between pad and checkGutter. Its side is the smaller of that
            // width and the text height, centred vertically in the row.
            RECT box{r.left + m.pad, r.top, r.left + m.checkGutter, r.bottom};
            int s = std::min(box.right - box.left, tm.tmHeight);
            box.top = r.top + (r.bottom - r.top - s) / 2;
            box.bottom = box.top + s;
            if (row.radio)
                Dot(hdc, box, ink);
            else
                Tick(hdc, box, ink);
        }
        RECT text{r.left + m.checkGutter, r.top, r.right - m.arrowGutter, r.bottom};
        DrawTextW(hdc, row.text.c_str(), static_cast<int>(row.text.size()), &text,
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The accelerator is drawn right-aligned into the same rectangle as the text, without an
        // ellipsis.
        if (!row.accel.empty())
            DrawTextW(hdc, row.accel.c_str(), static_cast<int>(row.accel.size()), &text,
                      DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (row.popup)
            RightArrow(hdc, RECT{r.right - m.arrowGutter, r.top, r.right, r.bottom}, ink);
    }
    // Restores the text colour saved before the loop changed it row by row.
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

int PopupScrollArrowHeight(HDC hdc)
{
    // 14 units scaled to the vertical resolution.
    return Sy(hdc, 14);
}

void DrawPopupScrollArrows(HDC hdc, const RECT& client, int height, bool canUp, bool canDown)
{
    // Both bands lie inside the 1-pixel frame, one at the top and one at the bottom, each height
    // pixels tall.
    const RECT bands[2] = {{client.left + 1, client.top + 1, client.right - 1, client.top + 1 + height},
                           {client.left + 1, client.bottom - 1 - height, client.right - 1, client.bottom - 1}};
    const bool can[2] = {canUp, canDown};
    for (int i = 0; i < 2; ++i) {
        const RECT& b = bands[i];
        Fill(hdc, b, GetSysColor(COLOR_MENU));
        // A shadow line on each band's inner side separates it from the rows.
        RECT edge = i == 0 ? RECT{b.left, b.bottom - 1, b.right, b.bottom} : RECT{b.left, b.top, b.right, b.top + 1};
        Fill(hdc, edge, GetSysColor(COLOR_BTNSHADOW));
        VerticalArrow(hdc, b, i == 0, GetSysColor(can[i] ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
    }
}

}  // namespace pl::user::style
