// The edit control: one line that scrolls sideways, or several that wrap and
// scroll up and down. The text lives in the control's state; the window's
// own text (what the window tree shows) follows it, masked for a password
// field so that no other part of the system sees a password in the clear.
#include "user/controls/controls.h"
#include "user/controls/paint_control.h"
#include "user/detail/dialog.h"
#include "wingdi.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace pl::user {
namespace {

// The default character limit; EM_LIMITTEXT changes it.
constexpr int kDefaultLimit = 30000;

// A displayed line: where it starts in the text and how many characters it shows. A CR LF that
// ends a paragraph belongs to no line. A single-line field has one Line covering the whole text.
struct Line {
    size_t start = 0;
    size_t length = 0;  // without the line break
};

// The control's state, made at WM_NCCREATE. anchor and caret are indices into text, from 0 to its
// size; the selection lies between them in either order.
struct Edit {
    std::wstring text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;   // the moving end, where the caret is
    size_t limit = kDefaultLimit;
    bool modified = false;
    bool focused = false;
    bool dragging = false;
    // The mask character, or 0 for plain text.
    WCHAR password = 0;
    HFONT font = nullptr;
    int scrollX = 0;    // one line: pixels scrolled to the left
    int firstLine = 0;  // several lines: the top line shown
    // One level of undo: Replace saves the text before each change. EM_UNDO swaps the two texts,
    // so a second undo redoes.
    std::wstring undo;  // the text before the last change
    bool canUndo = false;
    bool scrollBar = false;   // made with WS_VSCROLL: the bar shows when the lines overflow
    // Rebuilt by Wrap after any change to the text, font, size or mask character, because LineOf,
    // painting and hit testing all index into it.
    std::vector<Line> lines;  // several lines: the wrapped lines
};

Edit* Of(HWND h)
{
    return ControlState<Edit>(h);
}

DWORD Style(HWND h)
{
    return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
}

bool Multi(HWND h)
{
    return (Style(h) & ES_MULTILINE) != 0;
}

// Sends WM_COMMAND to the parent with the control id and the code; nothing happens without a
// parent.
void Notify(HWND h, WORD code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// What is drawn for the text: the password character in place of each one.
std::wstring Shown(const Edit& e)
{
    // The masked text has the same length as the real text, so every index into one is valid in
    // the other.
    return e.password ? std::wstring(e.text.size(), e.password) : e.text;
}

// The window's own text follows the control's (masked for a password).
void SyncWindowText(HWND h, const Edit& e)
{
    // DefWindowProcW stores the window text directly. Sending WM_SETTEXT to the control instead
    // would reach its own handler and replace the real text.
    std::wstring shown = Shown(e);
    DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

// The text area: the client rectangle less a small margin.
RECT TextArea(HWND h)
{
    // A 2-pixel margin on the left and right, plus 1 pixel at the top and bottom for several
    // lines. The rectangle is never inverted: a client area narrower than 4 pixels gives zero
    // width.
    RECT rc;
    GetClientRect(h, &rc);
    const int m = 2;
    rc.left += m;
    rc.right -= m;
    if (Multi(h)) {
        rc.top += 1;
        rc.bottom -= 1;
    }
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

// A DC for measuring with the control's font.
class MeasureDC {
public:
    // Selects the control's font and restores it on destruction, then releases the DC. Copying is
    // deleted so the DC cannot be released twice. Width gives the pixel width of n characters
    // starting at from, and 0 when n is 0.
    explicit MeasureDC(HWND h) : m_h(h), m_dc(GetDC(h))
    {
        if (Edit* e = Of(h); e && e->font)
            m_old = SelectObject(m_dc, e->font);
    }
    ~MeasureDC()
    {
        if (m_old)
            SelectObject(m_dc, m_old);
        ReleaseDC(m_h, m_dc);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC dc() const { return m_dc; }
    int Width(const std::wstring& s, size_t from, size_t n) const
    {
        if (n == 0)
            return 0;
        SIZE sz{};
        GetTextExtentPoint32W(m_dc, s.c_str() + from, static_cast<int>(n), &sz);
        return sz.cx;
    }
    int LineHeight() const
    {
        TEXTMETRICW tm{};
        GetTextMetricsW(m_dc, &tm);
        return std::max<int>(1, tm.tmHeight);
    }

private:
    HWND m_h;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// Several lines: breaks at line feeds and wraps at blanks (or anywhere in a
// word longer than the line) to the text area's width.
void Wrap(HWND h, Edit& e)
{
    // A single-line field gets one Line covering the whole text and no measuring.
    e.lines.clear();
    if (!Multi(h)) {
        e.lines.push_back({0, e.text.size()});
        return;
    }
    MeasureDC m(h);
    RECT area = TextArea(h);
    const int width = std::max<int>(1, area.right - area.left);
    // The masked text is measured, so a password field wraps by the width of its mask characters.
    const std::wstring shown = Shown(e);
    size_t i = 0;
    const size_t n = shown.size();
    for (;;) {
        size_t end = shown.find(L'\n', i);
        size_t para = end == std::wstring::npos ? n : end;
        // A paragraph runs up to a line feed, less a carriage return just before it. For example,
        // in "ab\r\ncd" the first paragraph is [0,2) and the next starts at 4.
        size_t paraEnd = para > i && shown[para - 1] == L'\r' ? para - 1 : para;
        // Lay out [i, paraEnd) in lines that fit.
        size_t s = i;
        // A do-while, so an empty paragraph still gives one zero-length line.
        do {
            size_t fit = s;
            // Grows fit while the characters from s through fit still fit, so fit ends at the
            // first character that does not.
            while (fit < paraEnd && m.Width(shown, s, fit - s + 1) <= width)
                ++fit;
            if (fit >= paraEnd) {
                e.lines.push_back({s, paraEnd - s});
                s = paraEnd;
                break;
            }
            size_t brk = fit;
            // Steps back to just after the last blank before fit, and the blank stays at the end
            // of the line. For example, if "three" does not fit in "one two three", the line is
            // "one two " and the next one starts at "three".
            while (brk > s && shown[brk - 1] != L' ')
                --brk;
            // With no blank, the break falls at fit, but takes at least one character, so the loop
            // moves on even when a single character is wider than the area.
            if (brk == s)
                brk = std::max(fit, s + 1);
            e.lines.push_back({s, brk - s});
            s = brk;
        } while (s < paraEnd);
        if (end == std::wstring::npos)
            break;
        i = end + 1;
    }
    if (e.lines.empty())
        e.lines.push_back({0, 0});
}

size_t LineOf(const Edit& e, size_t pos)
{
    for (size_t i = e.lines.size(); i-- > 0;)
        if (e.lines[i].start <= pos)
            return i;
    return 0;
}

int VisibleLines(HWND h)
{
    MeasureDC m(h);
    RECT area = TextArea(h);
    // Whole lines that fit in the text area, and at least 1.
    return std::max(1, int(area.bottom - area.top) / m.LineHeight());
}

void UpdateScrollBar(HWND h, const Edit& e)
{
    // Only a multi-line field made with WS_VSCROLL has a bar. The range covers every line, and the
    // page is the number of visible lines.
    if (!Multi(h) || !e.scrollBar)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, int(e.lines.size()) - 1);
    si.nPage = UINT(VisibleLines(h));
    si.nPos = e.firstLine;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Scrolls so that the caret is in view.
void ScrollCaretIntoView(HWND h, Edit& e)
{
    // With several lines, scrolls the least amount that shows the caret's line. The top may go as
    // far as the last line.
    if (Multi(h)) {
        const int line = int(LineOf(e, e.caret));
        const int page = VisibleLines(h);
        if (line < e.firstLine)
            e.firstLine = line;
        else if (line >= e.firstLine + page)
            e.firstLine = line - page + 1;
        e.firstLine = std::clamp(e.firstLine, 0, std::max(0, int(e.lines.size()) - 1));
        UpdateScrollBar(h, e);
        return;
    }
    MeasureDC m(h);
    RECT area = TextArea(h);
    const int width = area.right - area.left;
    const std::wstring shown = Shown(e);
    // For example, a 100-pixel area, caret at x 130, text 140 wide and scrollX 0. 130 is past 99,
    // so scrollX becomes 130 - 100 + 1 + 25 = 56. The clamp to 140 - 100 + 1 then gives 41, and
    // the caret is drawn 89 pixels in.
    const int x = m.Width(shown, 0, e.caret);
    const int total = m.Width(shown, 0, shown.size());
    if (x - e.scrollX > width - 1)
        e.scrollX = x - width + 1 + width / 4;  // a quarter of the width beyond, as typing goes on
    // Moving left past the view leaves a quarter of the width shown to the caret's left.
    if (x < e.scrollX)
        e.scrollX = std::max(0, x - width / 4);
    e.scrollX = std::clamp(e.scrollX, 0, std::max(0, total - width + 1));
}

void Changed(HWND h, Edit& e, bool notify)
{
    // Lines are rebuilt first because scrolling and painting read them; then the window text
    // follows. EN_UPDATE goes out before EN_CHANGE.
    Wrap(h, e);
    ScrollCaretIntoView(h, e);
    SyncWindowText(h, e);
    InvalidateRect(h, nullptr, FALSE);
    if (notify) {
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
    }
}

size_t SelMin(const Edit& e)
{
    return std::min(e.anchor, e.caret);
}

size_t SelMax(const Edit& e)
{
    return std::max(e.anchor, e.caret);
}

void SetSel(HWND h, Edit& e, size_t anchor, size_t caret)
{
    // Both ends are clamped to the text's length. The anchor may be after the caret, which is a
    // backward selection.
    e.anchor = std::min(anchor, e.text.size());
    e.caret = std::min(caret, e.text.size());
    InvalidateRect(h, nullptr, FALSE);
}

// Characters the field refuses: ES_NUMBER takes digits only.
bool Accepts(HWND h, WCHAR c)
{
    // ES_NUMBER refuses everything but digits, including tabs and line breaks. Otherwise printable
    // characters and tabs are taken, and carriage returns and line feeds only with several lines.
    if ((Style(h) & ES_NUMBER) && !(c >= L'0' && c <= L'9'))
        return false;
    return c >= 0x20 || c == L'\t' || (Multi(h) && (c == L'\r' || c == L'\n'));
}

// Puts `in` in place of the selection, as far as the limit allows. False when
// nothing could go in.
bool Replace(HWND h, Edit& e, std::wstring in)
{
    // Cutting at the first break means pasting "ab\ncd" into one line inserts "ab". Refused
    // characters are dropped, and ES_UPPERCASE or ES_LOWERCASE changes the case of the rest.
    const DWORD style = Style(h);
    if (!Multi(h)) {
        // One line: the text ends at the first line break.
        size_t br = in.find_first_of(L"\r\n");
        if (br != std::wstring::npos)
            in.resize(br);
    }
    std::wstring filtered;
    for (WCHAR c : in) {
        if (!Accepts(h, c))
            continue;  // refused quietly: the device has no sound for it
        if (style & ES_UPPERCASE)
            c = static_cast<WCHAR>(std::towupper(c));
        else if (style & ES_LOWERCASE)
            c = static_cast<WCHAR>(std::towlower(c));
        filtered += c;
    }
    const size_t a = SelMin(e), b = SelMax(e);
    // Room is the limit less the text that stays once the selection is gone. For example, limit
    // 10, text 8 and 3 characters selected leave 5, so room is 5. A text already over the limit
    // gives 0.
    const size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
    bool truncated = false;
    if (filtered.size() > room) {
        filtered.resize(room);
        truncated = true;
    }
    // Nothing to insert and nothing selected means no change, so no undo is saved and no change
    // notification is sent.
    if (filtered.empty() && a == b) {
        if (truncated)
            Notify(h, EN_MAXTEXT);
        return false;
    }
    e.undo = e.text;
    e.canUndo = true;
    e.text.replace(a, b - a, filtered);
    // The caret lands after the inserted text with the selection collapsed.
    e.anchor = e.caret = a + filtered.size();
    e.modified = true;
    Changed(h, e, true);
    // EN_MAXTEXT comes after EN_CHANGE, once the shortened text is in place.
    if (truncated)
        Notify(h, EN_MAXTEXT);
    return true;
}

// The character index nearest to x (client coordinates) on a line.
size_t HitTestLine(HWND h, Edit& e, int line, int clientX)
{
    // The line is clamped to the existing lines. A single-line field ignores it and adds scrollX
    // to x instead.
    MeasureDC m(h);
    RECT area = TextArea(h);
    const std::wstring shown = Shown(e);
    size_t from = 0, len = shown.size();
    int x = clientX - area.left;
    if (Multi(h)) {
        line = std::clamp(line, 0, int(e.lines.size()) - 1);
        from = e.lines[size_t(line)].start;
        len = e.lines[size_t(line)].length;
    } else {
        x += e.scrollX;
    }
    size_t best = from;
    int prev = 0;
    for (size_t i = 1; i <= len; ++i) {
        int w = m.Width(shown, from, i);
        // Picks the boundary nearest to x: before character i when x is left of that character's
        // midpoint. For example, with prefix widths 6 and 14, x 2 gives from, x 5 gives from + 1,
        // and x 12 gives from + 2.
        if (x < (prev + w) / 2)
            return from + i - 1;
        prev = w;
        best = from + i;
    }
    return best;
}

// The character index nearest to a point in client coordinates.
size_t HitTest(HWND h, Edit& e, POINT pt)
{
    int line = 0;
    if (Multi(h)) {
        MeasureDC m(h);
        RECT area = TextArea(h);
        const int dy = pt.y - area.top;
        // Rows above the area round down. For example, dy -1 with 16-pixel lines is row -1, not 0;
        // HitTestLine then clamps it.
        line = e.firstLine + (dy < 0 ? -1 - (-dy - 1) / m.LineHeight() : dy / m.LineHeight());
    }
    return HitTestLine(h, e, line, pt.x);
}

POINT CaretPoint(HWND h, const Edit& e, size_t pos)
{
    // With several lines, x is measured along the position's line, with pos capped at the line's
    // end so a line break maps to that end. y is counted from firstLine and can fall outside the
    // area. A single line is centred vertically, as Paint draws it.
    MeasureDC m(h);
    RECT area = TextArea(h);
    const std::wstring shown = Shown(e);
    if (Multi(h)) {
        size_t line = LineOf(e, pos);
        const Line& l = e.lines[line];
        return {area.left + m.Width(shown, l.start, std::min(pos, l.start + l.length) - l.start),
                area.top + (int(line) - e.firstLine) * m.LineHeight()};
    }
    const int lh = m.LineHeight();
    const int top = area.top + std::max(0, int(area.bottom - area.top - lh) / 2);
    return {area.left + m.Width(shown, 0, pos) - e.scrollX, top};
}

void Paint(HWND h, HDC hdc)
{
    Edit* e = Of(h);
    if (!e)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    const DWORD style = Style(h);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    const int saved = SaveDC(hdc);
    if (e->font)
        SelectObject(hdc, e->font);
    const bool readOnly = (style & ES_READONLY) || !enabled;
    // A read-only or disabled field asks for colours as static text does.
    HBRUSH back = ControlColors(h, hdc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, back);
    COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    COLORREF backColor = GetBkColor(hdc);
    RECT area = TextArea(h);
    // Clipping keeps scrolled text out of the margins.
    IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
    SetBkMode(hdc, TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    const int lh = std::max<int>(1, tm.tmHeight);
    const std::wstring shown = Shown(*e);
    const size_t s0 = SelMin(*e), s1 = SelMax(*e);
    const bool showSel = s0 != s1 && (e->focused || (style & ES_NOHIDESEL));
    auto measure = [&](size_t from, size_t n) {
        SIZE sz{};
        if (n)
            GetTextExtentPoint32W(hdc, shown.c_str() + from, int(n), &sz);
        return int(sz.cx);
    };
    // Draws the whole run, then draws the selected part again in highlight colours over a filled
    // rectangle. Both edges are measured from the run's start.
    auto drawRun = [&](int x, int y, size_t from, size_t n) {
        if (!n)
            return;
        // The unselected text, then the selected part over a highlight.
        SetTextColor(hdc, textColor);
        ExtTextOutW(hdc, x, y, 0, nullptr, shown.c_str() + from, UINT(n), nullptr);
        if (!showSel)
            return;
        size_t a = std::max(from, s0), b = std::min(from + n, s1);
        if (a >= b)
            return;
        int xa = x + measure(from, a - from), xb = x + measure(from, b - from);
        RECT hl{xa, y, xb, y + lh};
        HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(hdc, &hl, hb);
        DeleteObject(hb);
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOutW(hdc, xa, y, 0, nullptr, shown.c_str() + a, UINT(b - a), nullptr);
    };
    if (style & ES_MULTILINE) {
        for (size_t i = size_t(std::max(0, e->firstLine)); i < e->lines.size(); ++i) {
            int y = area.top + (int(i) - e->firstLine) * lh;
            if (y >= area.bottom)
                break;
            drawRun(area.left, y, e->lines[i].start, e->lines[i].length);
        }
    } else {
        const int top = area.top + std::max(0, int(area.bottom - area.top - lh) / 2);
        int x = area.left - e->scrollX;
        // Centring or right alignment applies only while unscrolled and when the text is narrower
        // than the area. For example, a 100-pixel area and 60-pixel text move x by 39 for right
        // and 20 for centre.
        if ((style & (ES_CENTER | ES_RIGHT)) && e->scrollX == 0) {
            int free = int(area.right - area.left) - measure(0, shown.size());
            if (free > 0)
                x += (style & ES_RIGHT) ? free - 1 : free / 2;
        }
        drawRun(x, top, 0, shown.size());
    }
    (void)backColor;
    if (e->focused && enabled) {  // the caret: a steady bar, so pictures of the screen are repeatable
        POINT p = CaretPoint(h, *e, e->caret);
        RECT bar{p.x, p.y, p.x + 1, p.y + lh};
        HBRUSH cb = CreateSolidBrush(textColor);
        FillRect(hdc, &bar, cb);
        DeleteObject(cb);
    }
    RestoreDC(hdc, saved);
}

// Skips blanks to the left, then the word before them. In "one two", 7 gives 4 and 4 gives 0.
size_t WordLeft(const std::wstring& t, size_t p)
{
    while (p > 0 && t[p - 1] == L' ')
        --p;
    while (p > 0 && t[p - 1] != L' ')
        --p;
    return p;
}

size_t WordRight(const std::wstring& t, size_t p)
{
    // Skips to the word's end, then past the blanks, landing on the next word's start. In "one
    // two", 0 gives 4.
    while (p < t.size() && t[p] != L' ')
        ++p;
    while (p < t.size() && t[p] == L' ')
        ++p;
    return p;
}

// Keys that move the caret or delete; true when handled.
bool OnKey(HWND h, Edit& e, UINT vk)
{
    // Each movement key works out a target; the caret moves there, and without Shift the anchor
    // follows, so Shift extends the selection.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    size_t to = e.caret;
    const std::wstring& t = e.text;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, Left on a selection collapses it to its left end instead of moving.
        if (!shift && SelMin(e) != SelMax(e))
            to = SelMin(e);
        else
            to = ctrl ? WordLeft(t, e.caret) : (e.caret > 0 ? e.caret - 1 : 0);
        // The caret never stops between a carriage return and its line feed. Landing on the line
        // feed steps back to the return, and the Right case steps past the pair.
        if (to > 0 && to < t.size() && t[to] == L'\n' && t[to - 1] == L'\r')
            --to;
        break;
    case VK_RIGHT:
        if (!shift && SelMin(e) != SelMax(e))
            to = SelMax(e);
        else
            to = ctrl ? WordRight(t, e.caret) : std::min(t.size(), e.caret + 1);
        if (to > 0 && to < t.size() && t[to - 1] == L'\r' && t[to] == L'\n')
            ++to;
        break;
    case VK_HOME:
        // Without Ctrl, Home and End go to the start or end of the wrapped line; with Ctrl, or in
        // a single line, to the start or end of the text.
        to = ctrl || !Multi(h) ? 0 : e.lines[LineOf(e, e.caret)].start;
        break;
    case VK_END:
        if (ctrl || !Multi(h)) {
            to = t.size();
        } else {
            const Line& l = e.lines[LineOf(e, e.caret)];
            to = l.start + l.length;
        }
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(h))
            return false;
        size_t line = LineOf(e, e.caret);
        // On the first or last line the key is taken but nothing moves.
        if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= e.lines.size()))
            return true;
        POINT p = CaretPoint(h, e, e.caret);
        // The pixel column is kept by hit-testing the caret's x on the next line.
        to = HitTestLine(h, e, int(line) + (vk == VK_UP ? -1 : 1), p.x);
        break;
    }
    case VK_DELETE:
        if (Style(h) & ES_READONLY)
            return true;
        // With no selection, the character after the caret, or a whole CR LF pair, becomes the
        // selection that Replace removes.
        if (SelMin(e) == SelMax(e)) {
            if (e.caret >= t.size())
                return true;
            size_t n = (t[e.caret] == L'\r' && e.caret + 1 < t.size() && t[e.caret + 1] == L'\n') ? 2 : 1;
            e.anchor = e.caret + n;
        }
        Replace(h, e, L"");
        return true;
    default:
        return false;
    }
    e.caret = to;
    if (!shift)
        e.anchor = to;
    ScrollCaretIntoView(h, e);
    InvalidateRect(h, nullptr, FALSE);
    return true;
}

void OnChar(HWND h, Edit& e, WCHAR c)
{
    if (Style(h) & ES_READONLY)
        return;
    switch (c) {
    case 0x08:  // Backspace
        if (SelMin(e) == SelMax(e)) {
            if (e.caret == 0)
                return;
            // Backspace removes a CR LF pair in one step.
            size_t n = (e.caret >= 2 && e.text[e.caret - 1] == L'\n' && e.text[e.caret - 2] == L'\r') ? 2 : 1;
            e.anchor = e.caret - n;
        }
        Replace(h, e, L"");
        return;
    case 0x01:  // Ctrl+A
        SetSel(h, e, 0, e.text.size());
        return;
    case 0x1A:  // Ctrl+Z
        // Goes through EM_UNDO so undo is handled in one place.
        SendMessageW(h, EM_UNDO, 0, 0);
        return;
    case L'\r':
        // Enter inserts a CR LF only in a multi-line field with ES_WANTRETURN; otherwise it is
        // ignored.
        if (Multi(h) && (Style(h) & ES_WANTRETURN))
            Replace(h, e, L"\r\n");
        return;
    case L'\n':
    // Line feed, Escape and Tab are never typed in, even though Accepts takes a tab that comes
    // through EM_REPLACESEL.
    case 0x1B:
    case L'\t':
        return;
    default:
        if (c < 0x20)
            return;
        Replace(h, e, std::wstring(1, c));
        return;
    }
}

// The edit's text as the text messages give it.
LRESULT GetText(const Edit& e, WPARAM cch, LPARAM buf)
{
    // Returns the real text, not the masked window text. It is cut to cch - 1 characters plus a
    // terminator, and the result is the number copied.
    auto* out = reinterpret_cast<WCHAR*>(buf);
    if (!out || cch == 0)
        return 0;
    size_t n = std::min(e.text.size(), size_t(cch) - 1);
    e.text.copy(out, n);
    out[n] = 0;
    return LRESULT(n);
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Edit* e = Of(h);
    if (!e && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        // The state comes first so later creation messages find it through Of(h).
        auto* st = new Edit;
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(st));
        if (Style(h) & ES_PASSWORD)
            st->password = L'*';
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // WS_VSCROLL counts whether it is in the window's style or in the create structure's
        // style.
        st->scrollBar = (Style(h) & WS_VSCROLL) || (cs && (cs->style & WS_VSCROLL));
        // The initial text is the create name, unless that name is a resource ordinal.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            st->text = cs->lpszName;
        if (!Multi(h)) {
            size_t br = st->text.find_first_of(L"\r\n");
            if (br != std::wstring::npos)
                st->text.resize(br);
        }
        Wrap(h, *st);
        SyncWindowText(h, *st);
        // TRUE is returned without calling DefWindowProcW, whose WM_NCCREATE handling would set
        // the window text from the create name. SyncWindowText has already set it, masked.
        return TRUE;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(h, 0, 0);
        delete e;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SIZE:
        // A new size changes the wrap width, so the lines are rebuilt and the caret is brought
        // back into view.
        Wrap(h, *e);
        ScrollCaretIntoView(h, *e);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {  // typing, the arrows, and the dialog may select all on entry
        // A field of several lines that takes Enter takes Enter only: Escape
        // still cancels its dialog and Tab still moves on.
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        // A null lParam, a plain query, counts as Enter; with a message, only VK_RETURN is wanted.
        const bool enter = !m || m->wParam == VK_RETURN;
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               ((Multi(h) && (Style(h) & ES_WANTRETURN) && enter) ? DLGC_WANTMESSAGE : 0);
    }
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        Wrap(h, *e);
        ScrollCaretIntoView(h, *e);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT: {  // replaces the text; no undo, not modified
        // A null text gives an empty text, and a single line is cut at its first break. Selection,
        // scrolling, the modified flag and undo are all reset, and EN_UPDATE and EN_CHANGE still
        // go out.
        e->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        if (!Multi(h)) {
            size_t br = e->text.find_first_of(L"\r\n");
            if (br != std::wstring::npos)
                e->text.resize(br);
        }
        e->anchor = e->caret = 0;
        e->scrollX = 0;
        e->firstLine = 0;
        e->modified = false;
        e->canUndo = false;
        Changed(h, *e, true);
        return TRUE;
    }
    case WM_GETTEXT:
        return GetText(*e, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(e->text.size());
    case WM_SETFOCUS:
        e->focused = true;
        ScrollCaretIntoView(h, *e);
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        e->dragging = false;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {  // the pen places the caret; Shift extends
        if (GetFocus() != h)
            SetFocus(h);
        // SetFocus runs focus handlers that may destroy this control, so the state is looked up
        // again. A double click selects the word around the hit, from its start to the start of
        // the next word.
        if (!IsWindow(h) || !(e = Of(h)))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        size_t at = HitTest(h, *e, p);
        if (msg == WM_LBUTTONDBLCLK) {
            e->anchor = WordLeft(e->text, at);
            e->caret = WordRight(e->text, at);
        } else {
            e->caret = at;
            if (!(wParam & MK_SHIFT))
                e->anchor = at;
        }
        e->dragging = true;
        // The capture keeps moves outside the window coming, so a drag goes on extending the
        // selection.
        SetCapture(h);
        ScrollCaretIntoView(h, *e);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->dragging) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A drag moves only the caret; the anchor stays where the press put it.
            e->caret = HitTest(h, *e, p);
            ScrollCaretIntoView(h, *e);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->dragging) {
            e->dragging = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the drag.
        if (reinterpret_cast<HWND>(lParam) != h)
            e->dragging = false;
        return 0;
    case WM_KEYDOWN:
        if (OnKey(h, *e, static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_CHAR:
        OnChar(h, *e, static_cast<WCHAR>(wParam));
        return 0;
    case WM_VSCROLL: {
        if (!Multi(h))
            return 0;
        const int page = VisibleLines(h);
        int top = e->firstLine;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = int(e->lines.size()); break;
        default: break;
        }
        // Top stays within 0 to count minus page. For example, 20 lines with 5 visible allow 0 to
        // 15, so SB_BOTTOM lands on 15.
        e->firstLine = std::clamp(top, 0, std::max(0, int(e->lines.size()) - page));
        UpdateScrollBar(h, *e);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_CLEAR:
        Replace(h, *e, L"");
        return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:  // there is no clipboard on this device
        return 0;
    case EM_GETSEL: {
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(SelMin(*e));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(SelMax(*e));
        // The result packs both ends into 16 bits each, capped at 0xFFFF; the output pointers get
        // the full values.
        return MAKELONG(std::min<size_t>(SelMin(*e), 0xFFFF), std::min<size_t>(SelMax(*e), 0xFFFF));
    }
    case EM_SETSEL: {  // start -1 removes the selection; an end of -1 (or past the end) is the end
        const int s = static_cast<int>(wParam), f = static_cast<int>(lParam);
        if (s < 0) {
            // SetSel clamps the ends. A start after the end gives a backward selection with the
            // caret at the end.
            SetSel(h, *e, e->caret, e->caret);
            return 0;
        }
        size_t a = size_t(s), b = f < 0 ? e->text.size() : size_t(f);
        SetSel(h, *e, a, b);
        return 0;
    }
    case EM_REPLACESEL:
        Replace(h, *e, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        // wParam 0 drops the undo that Replace has just saved.
        if (!wParam)
            e->canUndo = false;
        return 0;
    case EM_SCROLLCARET:
        ScrollCaretIntoView(h, *e);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_LIMITTEXT:
        // 0 means the largest limit.
        e->limit = wParam ? size_t(wParam) : size_t(0x7FFFFFFE);
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(e->limit);
    case EM_GETMODIFY:
        return e->modified;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case EM_CANUNDO:
        return e->canUndo;
    case EM_UNDO: {
        if (!e->canUndo)
            return FALSE;
        // A swap, so undoing again brings the changed text back.
        std::swap(e->text, e->undo);
        e->anchor = e->caret = e->text.size();
        e->modified = true;
        Changed(h, *e, true);
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
        e->canUndo = false;
        return 0;
    case EM_SETPASSWORDCHAR:
        e->password = static_cast<WCHAR>(wParam);
        // A new mask character changes what is measured and shown, so the lines and window text
        // are rebuilt, with no notifications.
        Changed(h, *e, false);
        return 0;
    case EM_GETPASSWORDCHAR:
        return e->password;
    case EM_SETREADONLY:
        // Only the style bit changes; painting and typing read it each time.
        SetWindowLongPtrW(h, GWL_STYLE,
                          wParam ? (Style(h) | ES_READONLY) : (Style(h) & ~static_cast<DWORD>(ES_READONLY)));
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_GETLINECOUNT:
        return LRESULT(e->lines.size());
    case EM_GETFIRSTVISIBLELINE:
        return Multi(h) ? e->firstLine : 0;
    case EM_LINEINDEX: {
        int line = static_cast<int>(wParam);
        if (line < 0)
            line = int(LineOf(*e, e->caret));
        // -1 means the caret's line; a line past the end gives -1.
        return line < int(e->lines.size()) ? LRESULT(e->lines[size_t(line)].start) : -1;
    }
    case EM_LINELENGTH: {
        int at = static_cast<int>(wParam);
        // The argument is a character index, and the length is that of the line holding it.
        size_t line = at < 0 ? LineOf(*e, e->caret) : LineOf(*e, size_t(at));
        return LRESULT(e->lines[line].length);
    }
    case EM_LINEFROMCHAR: {
        int at = static_cast<int>(wParam);
        return LRESULT(LineOf(*e, at < 0 ? e->caret : size_t(at)));
    }
    case EM_GETLINE: {
        size_t line = size_t(wParam);
        auto* buf = reinterpret_cast<WCHAR*>(lParam);
        if (!buf || line >= e->lines.size())
            return 0;
        // The first WORD of the buffer gives its room in characters. The copy is not terminated,
        // and the result is the number of characters copied.
        size_t room = *reinterpret_cast<WORD*>(buf);
        size_t n = std::min(room, e->lines[line].length);
        e->text.copy(buf, n, e->lines[line].start);
        return LRESULT(n);
    }
    case EM_LINESCROLL:
        if (Multi(h)) {
            // With several lines, lParam scrolls by lines and may reach the last line. A single
            // line scrolls by wParam times the width of "x".
            e->firstLine = std::clamp(e->firstLine + static_cast<int>(lParam), 0,
                                      std::max(0, int(e->lines.size()) - 1));
            UpdateScrollBar(h, *e);
        } else {
            MeasureDC m(h);
            e->scrollX = std::max(0, e->scrollX + static_cast<int>(wParam) * m.Width(L"x", 0, 1));
        }
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_SCROLL:
        // Forwards the scroll action to WM_VSCROLL, which ignores single-line fields.
        SendMessageW(h, WM_VSCROLL, LOWORD(wParam), 0);
        return TRUE;
    case EM_POSFROMCHAR: {
        // Positions past the end are clamped to the text's length.
        POINT p = CaretPoint(h, *e, std::min(size_t(wParam), e->text.size()));
        return MAKELONG(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        size_t at = HitTest(h, *e, p);
        // The low word holds the character index and the high word its line.
        return MAKELONG(at, LineOf(*e, at));
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
