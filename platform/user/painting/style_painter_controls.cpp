// How the dialog controls look: push buttons, check boxes and radio buttons,
// group boxes, static texts and the message box's pictures.
#include "user/painting/style_painter.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace pl::user::style {
namespace {

// Scales a 96-DPI length to the DC's resolution, rounding to nearest: at 144 DPI, 13 becomes (1872
// + 48) / 96 = 20.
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

// A frame `t` pixels thick just inside `r`.
void Frame(HDC hdc, const RECT& r, COLORREF c, int t)
{
    // The frame is four filled strips, each clamped to r, so a t larger than r fills it instead of
    // producing inverted rectangles. With r 10 pixels tall and t=2, the top strip covers rows 0–1
    // and the bottom strip rows 8–9.
    Fill(hdc, {r.left, r.top, r.right, std::min(r.bottom, r.top + t)}, c);
    Fill(hdc, {r.left, std::max(r.top, r.bottom - t), r.right, r.bottom}, c);
    Fill(hdc, {r.left, r.top, std::min(r.right, r.left + t), r.bottom}, c);
    Fill(hdc, {std::max(r.left, r.right - t), r.top, r.right, r.bottom}, c);
}

// A disc of diameter d in the square at (x, y), one span per pixel row.
void FillDisc(HDC hdc, int x, int y, int d, COLORREF c)
{
    // A zero or negative diameter draws nothing. The brush is created only after this check.
    if (d <= 0)
        return;
    HBRUSH b = CreateSolidBrush(c);
    const double rad = d / 2.0;
    for (int i = 0; i < d; ++i) {
        // For each pixel row, dy is the row centre's distance from the disc centre and half is the
        // chord's half-width. For d=4: rad 2, row 0 has dy -1.5, half ≈ 1.32, l=1, r=3, so pixels
        // 1 and 2 are filled.
        double dy = i + 0.5 - rad;
        double half = std::sqrt(std::max(0.0, rad * rad - dy * dy));
        int l = static_cast<int>(std::lround(rad - half)), r = static_cast<int>(std::lround(rad + half));
        // Rows where rounding gives an empty span are skipped.
        if (r > l) {
            RECT row{x + l, y + i, x + r, y + i + 1};
            FillRect(hdc, &row, b);
        }
    }
    DeleteObject(b);
}

// Keeps the DC's font, text colour and background mode for one drawing.
class TextScope {
public:
    // A NULL font leaves the DC's font alone. setColor false leaves the text colour and stores
    // CLR_INVALID, telling the destructor not to restore it. The background mode is always set
    // transparent and restored.
    TextScope(HDC hdc, HFONT font, COLORREF color, bool setColor) : m_hdc(hdc)
    {
        m_font = font ? SelectObject(hdc, font) : nullptr;
        m_mode = SetBkMode(hdc, TRANSPARENT);
        m_color = setColor ? SetTextColor(hdc, color) : CLR_INVALID;
    }
    ~TextScope()
    {
        if (m_color != CLR_INVALID)
            SetTextColor(m_hdc, m_color);
        SetBkMode(m_hdc, m_mode);
        if (m_font)
            SelectObject(m_hdc, m_font);
    }
    // Copying is disabled so the saved state is restored exactly once, when the one scope ends.
    TextScope(const TextScope&) = delete;
    TextScope& operator=(const TextScope&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_font;
    int m_mode;
    COLORREF m_color;
};

int DrawTextIn(HDC hdc, const std::wstring& text, RECT& r, UINT format)
{
    return DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Horizontal and vertical placement of a button's text from its BS_* bits.
UINT ButtonTextFormat(DWORD style, UINT horizontalDefault)
{
    UINT f = 0;
    // BS_CENTER is BS_LEFT | BS_RIGHT, so this mask isolates the two-bit horizontal field. When
    // neither bit is set, the caller's default applies.
    switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= horizontalDefault; break;
    }
    // Multiline text returns without vertical flags, because DrawText aligns vertically only on
    // single lines. DrawButtonText centres it instead.
    if (style & BS_MULTILINE)
        return f | DT_WORDBREAK;
    switch (style & BS_VCENTER) {
    case BS_TOP: f |= DT_TOP; break;
    case BS_BOTTOM: f |= DT_BOTTOM; break;
    default: f |= DT_VCENTER; break;
    }
    return f | DT_SINGLELINE;
}

// Text placed vertically in `r` by hand when word breaking (DrawText only
// centres single lines).
void DrawButtonText(HDC hdc, const std::wstring& text, RECT r, UINT format)
{
    // Measures the wrapped height on a copy with DT_CALCRECT, then moves the top down by half the
    // slack. With r 40 tall and text 24, the top moves by 8. Text taller than r keeps the original
    // top.
    if (format & DT_WORDBREAK) {
        RECT calc = r;
        DrawTextIn(hdc, text, calc, format | DT_CALCRECT);
        int h = calc.bottom - calc.top;
        r.top += std::max(0, ((r.bottom - r.top) - h) / 2);
    }
    DrawTextIn(hdc, text, r, format);
}

void FocusAround(HDC hdc, const std::wstring& text, const RECT& area, UINT format)
{
    RECT calc = area;
    // Measured without vertical flags, so calc gives only the text's width and height. Its
    // position is worked out below from the same alignment rules.
    DrawTextIn(hdc, text, calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    RECT f;
    if (format & DT_CENTER)
        f.left = area.left + ((area.right - area.left) - w) / 2;
    else if (format & DT_RIGHT)
        f.left = area.right - w;
    else
        f.left = area.left;
    f.right = f.left + w;
    // Only single-line, vertically centred text is centred here; every other case starts at the
    // area's top.
    f.top = (format & DT_SINGLELINE) && (format & DT_VCENTER) ? area.top + ((area.bottom - area.top) - h) / 2
                                                             : area.top;
    f.bottom = f.top + h;
    // Grows the box by one pixel, then clips it to area so the focus rectangle never leaves the
    // text area. An empty result draws nothing.
    InflateRect(&f, 1, 1);
    IntersectRect(&f, &f, &area);
    if (!IsRectEmpty(&f))
        DrawFocusRect(hdc, &f);
}

}  // namespace

void DrawPushButton(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style,
                    const ButtonLook& look)
{
    // t is one scaled pixel, at least 1. The default button's frame is twice that.
    const int t = std::max(1, Sx(hdc, 1));
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // A checked BS_PUSHLIKE button draws down as if pressed. Here & binds before &&, so the check
    // bit and the style bit are tested separately.
    const bool down = look.pressed || (look.check & BST_CHECKED && (style & BS_PUSHLIKE));
    Fill(hdc, r, down ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    Frame(hdc, r, frame, look.isDefault ? 2 * t : t);

    COLORREF color = !look.enabled ? GetSysColor(COLOR_GRAYTEXT)
                     : down        ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_BTNTEXT);
    RECT inner = r;
    // The text area is inset 4 units horizontally and 2 vertically inside the frame.
    InflateRect(&inner, -Sx(hdc, 4), -Sy(hdc, 2));
    UINT format = ButtonTextFormat(style, DT_CENTER);
    // The scope starts after the fills, so the font and colour apply only to the text. They are
    // restored when the function returns, after the focus rectangle.
    TextScope scope(hdc, font, color, true);
    DrawButtonText(hdc, text, inner, format);
    if (look.focused && look.enabled) {
        RECT f = r;
        // The focus rectangle is inset past even a double default frame, plus one pixel.
        InflateRect(&f, -(2 * t + 1), -(2 * t + 1));
        if (!IsRectEmpty(&f))
            DrawFocusRect(hdc, &f);
    }
}

CheckLayout CheckBoxLayout(HDC hdc, const RECT& r, DWORD style)
{
    CheckLayout l;
    // The mark is 13 scaled units square, shrunk to the smaller side of r. A negative width or
    // height clamps it to 0.
    const int size = std::min<int>(Sx(hdc, 13), std::max<int>(0, std::min(r.right - r.left, r.bottom - r.top)));
    const int gap = Sx(hdc, 4);
    int top;
    // Multiline buttons centre the mark vertically whatever their BS_TOP or BS_BOTTOM bits.
    if (style & BS_MULTILINE)
        top = r.top + ((r.bottom - r.top) - size) / 2;
    else
        switch (style & BS_VCENTER) {
        case BS_TOP: top = r.top; break;
        case BS_BOTTOM: top = r.bottom - size; break;
        default: top = r.top + ((r.bottom - r.top) - size) / 2; break;
        }
    // BS_LEFTTEXT puts the mark at the right edge. The text rectangle stops gap pixels before the
    // mark but never crosses r.left, so it cannot invert; the other side mirrors this with
    // r.right.
    if (style & BS_LEFTTEXT) {
        l.mark = {r.right - size, top, r.right, top + size};
        l.text = {r.left, r.top, std::max(r.left, l.mark.left - gap), r.bottom};
    } else {
        l.mark = {r.left, top, r.left + size, top + size};
        l.text = {std::min(r.right, l.mark.right + gap), r.top, r.right, r.bottom};
    }
    return l;
}

void DrawCheckBox(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style,
                  const ButtonLook& look)
{
    const DWORD type = style & BS_TYPEMASK;
    // Only the two radio types draw a disc. Every other BS_* type draws a square box.
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    CheckLayout l = CheckBoxLayout(hdc, r, style);
    const int t = std::max(1, Sx(hdc, 1));
    const COLORREF ink = look.enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // The face is grey while pressed or disabled, and the window colour otherwise.
    const COLORREF face = look.pressed || !look.enabled ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    const int size = l.mark.right - l.mark.left;

    // The ring is an ink disc with a face disc inset t on every side, which leaves a ring t pixels
    // thick.
    if (size > 0 && radio) {
        FillDisc(hdc, l.mark.left, l.mark.top, size, ink);
        FillDisc(hdc, l.mark.left + t, l.mark.top + t, size - 2 * t, face);
        if (look.check & BST_CHECKED) {
            // Same parity as the ring, so the dot sits exactly in its middle.
            int dot = size / 2;
            // With size 13, dot starts at 6; 13-6 is odd, so dot becomes 5 and off is 4, giving
            // 4-pixel margins on both sides.
            if ((size - dot) % 2)
                --dot;
            dot = std::max(1, dot);
            int off = (size - dot) / 2;
            FillDisc(hdc, l.mark.left + off, l.mark.top + off, dot, ink);
        }
    } else if (size > 0) {
        Fill(hdc, l.mark, face);
        Frame(hdc, l.mark, ink, t);
        if (look.check & (BST_CHECKED | BST_INDETERMINATE)) {
            // A tick on a 13-unit grid: down from (3,6) to (5,8), up to (9,4),
            // three units thick.
            COLORREF c = (look.check & BST_INDETERMINATE) ? GetSysColor(COLOR_GRAYTEXT) : ink;
            // px maps tick-grid units to pixels, rounding to nearest, and is the identity at size
            // 13. At size 26, px(3) = 84/13 = 6, so the stroke is 6 rows thick.
            auto px = [&](int u) { return (u * size + 6) / 13; };
            const POINT a{l.mark.left + px(3), l.mark.top + px(5)};
            const POINT b{l.mark.left + px(5), l.mark.top + px(7)};
            const POINT e{l.mark.left + px(10), l.mark.top + px(2)};
            const int thick = std::max(1, px(3) - px(0));
            HPEN pen = CreatePen(PS_SOLID, 1, c);
            HGDIOBJ old = SelectObject(hdc, pen);
            // Thickness comes from repeating the polyline one row lower each time. The end point
            // gets +1 because GDI lines leave out their final pixel.
            for (int k = 0; k < thick; ++k) {
                POINT pts[3] = {{a.x, a.y + k}, {b.x, b.y + k}, {e.x + 1, e.y + k - 1}};
                Polyline(hdc, pts, 3);
            }
            SelectObject(hdc, old);
            DeleteObject(pen);
        }
    }

    UINT format = ButtonTextFormat(style, DT_LEFT);
    // Grey is set only when the control is disabled. Enabled text keeps the colour the caller set.
    TextScope scope(hdc, font, GetSysColor(COLOR_GRAYTEXT), !look.enabled);
    DrawButtonText(hdc, text, l.text, format);
    // A focus rectangle is drawn only around text, so an empty caption shows none.
    if (look.focused && look.enabled && !text.empty())
        FocusAround(hdc, text, l.text, format);
}

void DrawGroupBox(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, bool enabled)
{
    // The scope opens first so the text metrics come from the font the caption is drawn in.
    TextScope scope(hdc, font, GetSysColor(COLOR_GRAYTEXT), !enabled);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    RECT box = r;
    // The frame's top edge is lowered by half a line, so it runs through the middle of the
    // caption.
    box.top += tm.tmHeight / 2;
    Frame(hdc, box, GetSysColor(COLOR_BTNSHADOW), std::max(1, Sx(hdc, 1)));
    if (text.empty())
        return;
    RECT tr{r.left + Sx(hdc, 8), r.top, r.right - Sx(hdc, 8), r.top + tm.tmHeight};
    RECT calc = tr;
    DrawTextIn(hdc, text, calc, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
    // The caption area is cut to the measured text width plus 2 units, leaving the rest of the top
    // edge visible.
    tr.right = std::min(tr.right, calc.right + Sx(hdc, 2));
    RECT gap{tr.left - Sx(hdc, 2), tr.top, tr.right, tr.bottom};
    // Painting with the DC's background colour erases the frame line behind the caption, from 2
    // units left of it to its right end. This relies on the background the caller set.
    Fill(hdc, gap, GetBkColor(hdc));
    DrawTextIn(hdc, text, tr, DT_SINGLELINE | DT_LEFT | DT_END_ELLIPSIS);
}

void DrawStaticText(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style, bool enabled)
{
    UINT format = 0;
    // SS_LEFT and every type not listed fall to the default: left-aligned and word-wrapped.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    TextScope scope(hdc, font, GetSysColor(COLOR_GRAYTEXT), !enabled);
    // A copy is taken because DrawTextW takes a non-const rectangle and r is const.
    RECT tr = r;
    DrawTextIn(hdc, text, tr, format);
}

void DrawMessageIcon(HDC hdc, const RECT& r, UINT iconType)
{
    // The picture is a square with the smaller side of r, centred in r. An empty r draws nothing.
    const int size = std::min(r.right - r.left, r.bottom - r.top);
    if (size <= 0)
        return;
    const int x = r.left + ((r.right - r.left) - size) / 2, y = r.top + ((r.bottom - r.top) - size) / 2;
    const COLORREF white = RGB(255, 255, 255);
    const wchar_t* glyph = nullptr;
    // Only the four listed types draw. Any other value returns before anything is painted.
    switch (iconType & MB_ICONMASK) {
    case MB_ICONHAND: {
        FillDisc(hdc, x, y, size, RGB(200, 30, 30));
        // A white cross of two thick diagonals.
        HPEN pen = CreatePen(PS_SOLID, 1, white);
        HGDIOBJ old = SelectObject(hdc, pen);
        // The diagonals run from 30% to 70% of the size and are size/10 wide. The k range centres
        // that width: thick 3 gives k = -1, 0, 1.
        const int a = size * 3 / 10, b = size * 7 / 10, thick = std::max(1, size / 10);
        for (int k = -thick / 2; k < thick - thick / 2; ++k) {
            POINT d1[2] = {{x + a + k, y + a}, {x + b + k, y + b}};
            POINT d2[2] = {{x + b + k, y + a}, {x + a + k, y + b}};
            Polyline(hdc, d1, 2);
            Polyline(hdc, d2, 2);
        }
        SelectObject(hdc, old);
        DeleteObject(pen);
        return;
    }
    case MB_ICONQUESTION:
        FillDisc(hdc, x, y, size, RGB(30, 90, 200));
        glyph = L"?";
        break;
    case MB_ICONEXCLAMATION: {
        // The apex is at the top centre and the base lies along the bottom row of the square.
        POINT tri[3] = {{x + size / 2, y}, {x + size - 1, y + size - 1}, {x, y + size - 1}};
        HBRUSH b = CreateSolidBrush(RGB(240, 200, 0));
        HPEN p = CreatePen(PS_SOLID, 1, RGB(240, 200, 0));
        HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, p);
        Polygon(hdc, tri, 3);
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(b);
        DeleteObject(p);
        glyph = L"!";
        break;
    }
    case MB_ICONASTERISK:
        FillDisc(hdc, x, y, size, RGB(30, 90, 200));
        glyph = L"i";
        break;
    default:
        return;
    }
    LOGFONTW lf{};
    // The glyph's character height is 70% of the icon size.
    lf.lfHeight = -(size * 7 / 10);
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT f = CreateFontIndirectW(&lf);
    {
        const bool onYellow = (iconType & MB_ICONMASK) == MB_ICONEXCLAMATION;
        // The scope sits in a block so the glyph font is deselected before DeleteObject frees it.
        TextScope scope(hdc, f, onYellow ? RGB(0, 0, 0) : white, true);
        // On the triangle, the glyph is moved down by size/8 toward the wider lower part.
        RECT tr{x, y + (onYellow ? size / 8 : 0), x + size, y + size};
        DrawTextW(hdc, glyph, 1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DeleteObject(f);
}

}  // namespace pl::user::style
