// The combo box as a drop-down list: a field showing the chosen item with an
// arrow button; a tap opens the list below the field (above it when the
// screen has no room), a tap on an item chooses it. The window keeps the
// field's height; the height it was made with is the open list's room. A
// list longer than its room shows a scroll bar that the pen works (arrows,
// track and thumb), and a pen dragged past its top or bottom edge scrolls it.
#include "user/controls/controls.h"
#include "user/controls/paint_control.h"
#include "user/detail/dialog.h"
#include "user/style_painter.h"
#include "wingdi.h"
#include "wintext.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace pl::user {
namespace {

constexpr wchar_t kListClass[] = L"QvxComboList";

struct Item {
    std::wstring text;
    LPARAM data = 0;
};

// Per-control state, made at WM_NCCREATE and freed at WM_NCDESTROY, with its pointer kept at
// offset 0 of the window's extra bytes. cur is the chosen item's index, or -1 for none; Insert and
// CB_DELETESTRING shift it so that it keeps naming the same item.
struct Combo {
    std::vector<Item> items;
    int cur = -1;
    HFONT font = nullptr;
    // Starts at 100, is replaced by the create height at WM_NCCREATE, and later by any height
    // given to the window through WM_WINDOWPOSCHANGING.
    int droppedHeight = 100;  // the room below the field the template gave
    bool focused = false;
    // While set, WM_WINDOWPOSCHANGING lets the height through as it is instead of storing it as
    // the list's room.
    bool sizing = false;  // the control sets its own height
    HWND list = nullptr;  // the open list
    // Copied from cur when the list opens; CloseList makes it the choice only when it closes with
    // chosen set.
    int hot = -1;         // the item marked in the open list
    int top = 0;          // first item shown in the open list
    bool tracking = false;  // the pen went down on the field
    bool thumbDrag = false;  // the pen drags the open list's scroll thumb
    // For example, the pen pressed at y 57 on a thumb whose top is at 50 gives 7, so later moves
    // ask for a thumb top of y minus 7 and the thumb does not jump under the pen.
    int thumbGrab = 0;       // pen y minus the thumb's top when the drag began
};

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has set the slot back to 0.
Combo* Of(HWND h)
{
    return ControlState<Combo>(h);
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word, and does
// nothing without a parent. The parent's handler runs before this returns and may destroy the
// control, so callers check IsWindow afterwards.
void Notify(HWND h, int code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), WORD(code)), reinterpret_cast<LPARAM>(h));
}

int TextHeight(HFONT font)
{
    // Measured on a screen DC; with no font set, the DC's default font is measured. The result is
    // at least 1.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max<int>(1, tm.tmHeight);
}

int ItemHeight(const Combo& c)
{
    // For example, a 16-pixel font gives 20-pixel rows in the open list.
    return TextHeight(c.font) + 4;
}

int FieldHeight(const Combo& c)
{
    // Four pixels taller than a list row: a 16-pixel font gives a 24-pixel field.
    return TextHeight(c.font) + 8;
}

// Keeps the window at the field's height.
void FitHeight(HWND h, Combo& c)
{
    // The current width is kept and only the height changes; SWP_NOMOVE leaves the position alone.
    RECT r;
    GetWindowRect(h, &r);
    // SetWindowPos sends WM_WINDOWPOSCHANGING before it returns, so the flag must be set around
    // the call, or the field's own height would be taken as new list room.
    c.sizing = true;
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    c.sizing = false;
}

void PaintField(HWND h, HDC hdc)
{
    Combo* c = Of(h);
    if (!c)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // SaveDC and RestoreDC undo the font and colour changes below, so a DC handed in by
    // WM_PRINTCLIENT comes back as it was.
    const int saved = SaveDC(hdc);
    if (c->font)
        SelectObject(hdc, c->font);
    HBRUSH back = ControlColors(h, hdc, WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, back);
    // The text colour is whatever ControlColors left in the DC, or gray text when the control is
    // disabled.
    COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
    // The frame and the arrow button on the right (a square of the field's height).
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(hdc, &rc, frame);
    // The button is as wide as the client area is tall, so it is square.
    const int side = rc.bottom - rc.top;
    RECT button{rc.right - side, rc.top, rc.right, rc.bottom};
    RECT face{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(hdc, &button, frame);
    DeleteObject(frame);
    // The arrow: a small triangle pointing down, in the text colour.
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // For example, a 22-pixel side gives a half of 4: four one-pixel rows, 8, 6, 4 and 2 pixels
    // wide, each one pixel narrower on both sides, starting 2 pixels above the centre.
    const int half = std::max(2, side / 5);
    HBRUSH arrow = CreateSolidBrush(enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    for (int i = 0; i < half; ++i) {
        RECT row{cx - half + i, cy - half / 2 + i, cx + half - i, cy - half / 2 + i + 1};
        FillRect(hdc, &row, arrow);
    }
    DeleteObject(arrow);
    // The chosen item, highlighted while the field has the focus.
    RECT text{rc.left + 1, rc.top + 1, button.left, rc.bottom - 1};
    // While the list is open, its marked row shows the highlight and the field does not.
    if (c->focused && c->cur >= 0 && !c->list) {
        HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(hdc, &text, hl);
        DeleteObject(hl);
        textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // A cur past the end draws no text instead of reading outside the items.
    if (c->cur >= 0 && c->cur < int(c->items.size())) {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, textColor);
        RECT t = text;
        t.left += 3;
        DrawTextW(hdc, c->items[size_t(c->cur)].text.c_str(), -1, &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    RestoreDC(hdc, saved);
}

// ---- The open list -----------------------------------------------------------

int VisibleItems(HWND list, const Combo& c)
{
    // Counts whole rows that fit in the list's client height, and at least 1. For example, an
    // 80-pixel client area with 20-pixel rows gives 4.
    RECT r;
    GetClientRect(list, &r);
    return std::max(1, int(r.bottom - r.top) / ItemHeight(c));
}

bool ListScrolls(HWND list, const Combo& c)
{
    return int(c.items.size()) > VisibleItems(list, c);
}

// The open list's scroll bar, inside its frame on the right; empty when every
// item fits.
RECT ListBar(HWND list, const Combo& c)
{
    // The bar is the system scroll-bar width, but never more than half the list's width. It is
    // inset one pixel from the top, bottom and right so it stays inside the frame. The empty
    // rectangle at the right edge lets PaintList use bar.left as the rows' right edge in both
    // cases.
    RECT r;
    GetClientRect(list, &r);
    if (!ListScrolls(list, c))
        return RECT{r.right, r.top, r.right, r.top};
    const int w = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), (r.right - r.left) / 2);
    return RECT{r.right - 1 - w, r.top + 1, r.right - 1, r.bottom - 1};
}

ScrollBarState ListBarState(HWND list, const Combo& c)
{
    // The range runs over all items and the page is one screenful, so with the thumb at its lowest
    // the position is count minus page. pos and trackPos are both top because the list scrolls
    // while the thumb is dragged.
    ScrollBarState sb;
    sb.min = 0;
    sb.max = std::max(0, int(c.items.size()) - 1);
    sb.page = VisibleItems(list, c);
    sb.pos = c.top;
    sb.trackPos = c.top;
    sb.tracking = c.thumbDrag;
    return sb;
}

void ScrollListTo(HWND list, Combo& c, int top)
{
    // Top ranges from 0 to count minus visible rows, and never below 0. For example, 10 items with
    // 4 visible allow 0 to 6. The list is repainted only when top actually moves.
    top = std::clamp(top, 0, std::max(0, int(c.items.size()) - VisibleItems(list, c)));
    if (top == c.top)
        return;
    c.top = top;
    InvalidateRect(list, nullptr, FALSE);
}

void PaintList(HWND list, HDC hdc)
{
    // The owner field's handle comes from the list's extra bytes, which OpenList fills after
    // creation. Until then only the background is painted.
    HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0));
    Combo* c = owner ? Of(owner) : nullptr;
    RECT rc;
    GetClientRect(list, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    if (!c)
        return;
    const int saved = SaveDC(hdc);
    if (c->font)
        SelectObject(hdc, c->font);
    SetBkMode(hdc, TRANSPARENT);
    const int ih = ItemHeight(*c);
    const RECT bar = ListBar(list, *c);
    // Item i is drawn at (i - top) rows down: with top 3 and 20-pixel rows, item 5 covers y 40 to
    // 60. The loop stops at the first row that starts at or below the bottom, so a partly visible
    // last row is still drawn.
    for (int i = c->top; i < int(c->items.size()); ++i) {
        RECT row{rc.left, rc.top + (i - c->top) * ih, bar.left, rc.top + (i - c->top + 1) * ih};
        if (row.top >= rc.bottom)
            break;
        if (i == c->hot) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &row, hl);
            DeleteObject(hl);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT t = row;
        t.left += 4;
        DrawTextW(hdc, c->items[size_t(i)].text.c_str(), -1, &t,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // The DC is restored before the bar and frame are drawn, so neither uses the item font or the
    // last text colour.
    RestoreDC(hdc, saved);
    if (bar.right > bar.left)
        style::DrawVScrollBar(hdc, bar, ListBarState(list, *c));
    // The frame is drawn last, over the row and bar edges.
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(hdc, &rc, frame);
    DeleteObject(frame);
}

void CloseList(HWND h, Combo& c, bool chosen)
{
    if (!c.list)
        return;
    // c.list is cleared before DestroyWindow, so messages sent during the destroy, and any nested
    // CloseList, see the list as already closed.
    HWND list = c.list;
    c.list = nullptr;
    c.thumbDrag = false;
    // Capture is released only when the list still holds it.
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    // Choosing the item that is already chosen sends no CBN_SELCHANGE, but CBN_SELENDOK still
    // follows.
    if (chosen && c.hot >= 0 && c.hot != c.cur) {
        c.cur = c.hot;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SELCHANGE);
    } else {
        InvalidateRect(h, nullptr, FALSE);
    }
    // The parent's CBN_SELCHANGE handler may have destroyed the control, so the closing
    // notifications go out only while h is still a window.
    if (IsWindow(h)) {
        Notify(h, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
        Notify(h, CBN_CLOSEUP);
    }
}

void EnsureHotVisible(HWND list, Combo& c)
{
    // Scrolls the least amount that brings hot into view. For example, with top 0, 4 rows visible
    // and hot 6, top becomes 3. A hot of -1 scrolls to the top. The list is always repainted.
    const int n = VisibleItems(list, c);
    if (c.hot < c.top)
        c.top = std::max(0, c.hot);
    else if (c.hot >= c.top + n)
        c.top = c.hot - n + 1;
    c.top = std::clamp(c.top, 0, std::max(0, int(c.items.size()) - n));
    InvalidateRect(list, nullptr, FALSE);
}

LRESULT CALLBACK ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until OpenList has stored the owner; every case below then does nothing.
    HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrW(list, 0));
    Combo* c = owner ? Of(owner) : nullptr;
    switch (msg) {
    case WM_MOUSEACTIVATE:  // the dialog stays active while its list is open
        return MA_NOACTIVATE;
    case WM_PAINT:
        return PaintControl(list, wParam, PaintList);
    case WM_PRINTCLIENT:
        PaintList(list, reinterpret_cast<HDC>(wParam));
        return 0;
    // PaintList fills the whole client area itself, so erasing is skipped.
    case WM_ERASEBKGND:
        return 1;
    // The list holds the capture from OpenList, so these messages arrive wherever the pen is, in
    // the list's client coordinates; points outside rc are normal.
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {  // a tap outside closes the list; one on an item chooses it
        if (!c)
            return 0;
        RECT rc;
        GetClientRect(list, &rc);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool inside = PtInRect(&rc, p) != FALSE;
        // Only a press outside closes the list. A move outside may scroll it, and a release
        // outside does nothing.
        if (msg == WM_LBUTTONDOWN && !inside) {
            CloseList(owner, *c, false);
            return 0;
        }
        // The scroll bar: the thumb follows the pen; an arrow moves by an item,
        // the track by a page. None of it chooses or closes.
        const RECT bar = ListBar(list, *c);
        // Once a thumb drag starts, every pen message goes to the thumb, even outside the bar,
        // until the release ends the drag.
        if (c->thumbDrag) {
            if (msg == WM_LBUTTONUP)
                c->thumbDrag = false;
            ScrollListTo(list, *c, style::VScrollPosForThumb(bar, ListBarState(list, *c), p.y - c->thumbGrab));
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        }
        // Moves and releases over the bar are swallowed as well, so they neither change the marked
        // row nor choose.
        if (PtInRect(&bar, p)) {
            if (msg == WM_LBUTTONDOWN) {
                const auto parts = style::VScrollBarParts(bar, ListBarState(list, *c));
                const int page = VisibleItems(list, *c);
                if (PtInRect(&parts.thumb, p)) {
                    c->thumbDrag = true;
                    c->thumbGrab = p.y - parts.thumb.top;
                } else if (PtInRect(&parts.up, p)) {
                    ScrollListTo(list, *c, c->top - 1);
                } else if (PtInRect(&parts.down, p)) {
                    ScrollListTo(list, *c, c->top + 1);
                } else {
                    // A press on the track above the thumb moves up a page of visible rows, and
                    // one below moves down a page; ScrollListTo clamps the result.
                    ScrollListTo(list, *c, p.y < parts.thumb.top ? c->top - page : c->top + page);
                }
            }
            return 0;
        }
        // A pen dragged past the top or bottom edge scrolls the items after it.
        if (msg == WM_MOUSEMOVE && !inside && p.x >= rc.left && p.x < rc.right && !c->items.empty() &&
            (p.y < rc.top || p.y >= rc.bottom)) {
            const int step = p.y < rc.top ? -1 : 1;
            ScrollListTo(list, *c, c->top + step);
            const int first = c->top, last = std::min(int(c->items.size()), c->top + VisibleItems(list, *c)) - 1;
            c->hot = step < 0 ? first : last;
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        }
        if (inside) {
            // The row under the pen: with top 3, y 45 and 20-pixel rows, the index is 5. A point
            // below the last item gives an index past the end, and the marked row stays as it was.
            int i = c->top + int(p.y - rc.top) / ItemHeight(*c);
            if (i >= 0 && i < int(c->items.size()) && i != c->hot) {
                c->hot = i;
                InvalidateRect(list, nullptr, FALSE);
            }
        }
        // The release chooses the marked row: either the one just set or, below the last item, the
        // one marked before.
        if (msg == WM_LBUTTONUP && inside)
            CloseList(owner, *c, true);
        return 0;
    }
    // Losing the capture does not close the list.
    case WM_CAPTURECHANGED:
        return 0;
    default:
        return DefWindowProcW(list, msg, wParam, lParam);
    }
}

void EnsureListClass()
{
    WNDCLASSW wc{};
    // With a null instance, the lookup finds the class once it is registered, so only the first
    // call registers it.
    if (GetClassInfoW(nullptr, kListClass, &wc))
        return;
    wc.lpfnWndProc = ListProc;
    // One LONG_PTR of extra bytes holds the owner field's handle.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = kListClass;
    wc.style = CS_SAVEBITS;
    RegisterClassW(&wc);
}

void OpenList(HWND h, Combo& c)
{
    // Opening an open or disabled combo does nothing.
    if (c.list || !IsWindowEnabled(h))
        return;
    // The row count is worked out after this notification, so items the parent adds in its handler
    // are counted. The handler may also destroy the control, hence the IsWindow check.
    Notify(h, CBN_DROPDOWN);
    if (!IsWindow(h))
        return;
    EnsureListClass();
    RECT field;
    GetWindowRect(h, &field);
    const int ih = ItemHeight(c);
    // For example, droppedHeight 100, a 24-pixel field and 20-pixel rows give 76 pixels of room
    // and at most 3 rows. Fewer items give fewer rows, and no items still give 1 row.
    const int room = std::max(ih, c.droppedHeight - FieldHeight(c));
    int rows = std::max(1, std::min(int(c.items.size()), room / ih));
    // Starts as the whole screen; SPI_GETWORKAREA replaces it with the work area.
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    // Below the field, else above it; where neither side holds the whole list
    // (a landscape screen), the roomier side takes as many rows as fit there
    // and the list scrolls.
    const int below = int(screen.bottom - field.bottom), above = int(field.top - screen.top);
    bool up = false;
    // The 2 extra pixels are the list's border. For example, 3 rows of 20 need 62 pixels. With 40
    // below and 200 above, the list opens upward with all 3 rows. With 40 below and 30 above, it
    // stays below with (40 - 2) / 20 = 1 row and scrolls.
    if (rows * ih + 2 > below) {
        up = above >= rows * ih + 2 || above > below;
        rows = std::max(1, std::min(rows, ((up ? above : below) - 2) / ih));
    }
    const int height = rows * ih + 2;
    // Opening upward, the list's bottom meets the field's top.
    const int top = up ? int(field.top) - height : int(field.bottom);
    // The popup is owned by the field's top-level window.
    HWND root = GetAncestor(h, GA_ROOT);
    // Marking starts at the current choice and the view at the first item; EnsureHotVisible then
    // scrolls the choice into view.
    c.hot = c.cur;
    c.top = 0;
    c.list = CreateWindowExW(WS_EX_TOPMOST, kListClass, L"", WS_POPUP | WS_BORDER, field.left, top,
                             field.right - field.left, height, root, nullptr, nullptr, nullptr);
    if (!c.list)
        return;
    SetWindowLongPtrW(c.list, 0, reinterpret_cast<LONG_PTR>(h));
    if (c.hot >= 0)
        EnsureHotVisible(c.list, c);
    // Shown without activation, so the focus stays in the field. The field's WM_KEYDOWN handles
    // the keys while the list is open.
    ShowWindow(c.list, SW_SHOWNOACTIVATE);
    // The capture sends presses outside the list to ListProc, which closes the list on them.
    SetCapture(c.list);
    // Repaints the field so that its focus highlight goes away while the list is open.
    InvalidateRect(h, nullptr, FALSE);
}

int Find(const Combo& c, int start, LPCWSTR s, bool exact)
{
    // Both the wanted text and each item are lowered with towlower, so the match ignores case. A
    // prefix search with an empty string matches the first item it looks at.
    if (!s || c.items.empty())
        return CB_ERR;
    std::wstring want = s;
    for (auto& ch : want)
        ch = static_cast<wchar_t>(std::towlower(ch));
    const int n = int(c.items.size());
    for (int k = 1; k <= n; ++k) {
        // The search begins after start and wraps around. With 5 items and start 3, the order is
        // 4, 0, 1, 2, 3. A start outside 0..n-1 searches from 0.
        int i = (start + k) % n;
        if (start < 0 || start >= n)
            i = k - 1;
        std::wstring t = c.items[size_t(i)].text;
        for (auto& ch : t)
            ch = static_cast<wchar_t>(std::towlower(ch));
        if (exact ? t == want : t.compare(0, want.size(), want) == 0)
            return i;
    }
    return CB_ERR;
}

int Insert(HWND h, Combo& c, int at, LPCWSTR text, bool sorted)
{
    // A sorted insert goes after every item that compares less than or equal, ignoring case, so
    // equal texts keep the order they came in. An unsorted position outside 0..count appends. The
    // result is the index the item now has.
    Item it{text ? text : L"", 0};
    if (sorted) {
        at = 0;
        while (at < int(c.items.size()) && lstrcmpiW(c.items[size_t(at)].text.c_str(), it.text.c_str()) <= 0)
            ++at;
    } else if (at < 0 || at > int(c.items.size())) {
        at = int(c.items.size());
    }
    c.items.insert(c.items.begin() + at, it);
    // For example, cur 2 and an insert at 2 make cur 3, still the same item.
    if (c.cur >= at)
        ++c.cur;
    InvalidateRect(h, nullptr, FALSE);
    return at;
}

// The user moves the choice by a step (keys while the list is closed).
void Step(HWND h, Combo& c, int to)
{
    // The target is clamped to the items, and CBN_SELCHANGE is sent only when the choice actually
    // moves. For example, Up on item 0 stays at 0 and notifies nothing.
    if (c.items.empty())
        return;
    to = std::clamp(to, 0, int(c.items.size()) - 1);
    if (to == c.cur)
        return;
    c.cur = to;
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_SELCHANGE);
}

}  // namespace

LRESULT CALLBACK ComboBoxWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Combo* c = Of(h);
    // Before WM_NCCREATE and after WM_NCDESTROY there is no state, so every message is left to the
    // default handling.
    if (!c && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        // The state is made first because later creation messages, WM_CREATE among them, reach the
        // cases below through Of(h).
        auto* st = new Combo;
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(st));
        // WS_VSCROLL in a template is meant for the open list, which scrolls itself.
        SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
        // The height the window was created with becomes the list's room before WM_CREATE shrinks
        // the window to the field. A negative height gives 0.
        if (const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam))
            st->droppedHeight = std::max(0, cs->cy);
        return DefWindowProcW(h, msg, wParam, lParam);
    }
    case WM_CREATE:
        FitHeight(h, *c);
        return 0;
    case WM_NCDESTROY:
        // The list is destroyed directly rather than through CloseList, so no notifications go out
        // while the control is being destroyed.
        if (c->list) {
            HWND list = c->list;
            c->list = nullptr;
            DestroyWindow(list);
        }
        SetWindowLongPtrW(h, 0, 0);
        delete c;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {  // a new height is the open list's room; the field keeps its own
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // FitHeight's own resize passes through untouched. Any other size change stores the height
        // as room. For example, a resize to 150 makes droppedHeight 150 while the window keeps the
        // field's height.
        if (!c->sizing && !(wp->flags & SWP_NOSIZE)) {
            c->droppedHeight = wp->cy;
            wp->cy = FieldHeight(*c);
        }
        return 0;
    }
    case WM_GETDLGCODE:  // the arrows choose; every key while the list is open
        return DLGC_WANTARROWS | (c->list ? DLGC_WANTALLKEYS : 0);
    case WM_PRINTCLIENT:
        PaintField(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, PaintField);
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        // The font handle is only kept: the control never deletes it. The field's height is
        // refitted to it.
        c->font = reinterpret_cast<HFONT>(wParam);
        FitHeight(h, *c);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(c->font);
    case WM_SETFOCUS:
        c->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        c->focused = false;
        CloseList(h, *c, false);
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (!wParam)
            CloseList(h, *c, false);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // SetFocus runs focus handlers that may destroy this control, so the state is looked up
        // again after it.
        if (GetFocus() != h)
            SetFocus(h);
        if (!IsWindow(h) || !(c = Of(h)))
            return 0;
        // A tap on the field toggles the list.
        if (c->list)
            CloseList(h, *c, false);
        else
            OpenList(h, *c);
        return 0;
    case WM_KEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam);
        // While the list is open, every key is swallowed. Up and Down move only the marked row,
        // and the choice changes only on Enter or F4.
        if (c->list) {
            switch (vk) {
            case VK_UP:
            case VK_DOWN:
                c->hot = std::clamp(c->hot + (vk == VK_UP ? -1 : 1), 0, int(c->items.size()) - 1);
                EnsureHotVisible(c->list, *c);
                return 0;
            case VK_RETURN:
                CloseList(h, *c, true);
                return 0;
            case VK_ESCAPE:
                CloseList(h, *c, false);
                return 0;
            case VK_F4:
                CloseList(h, *c, true);
                return 0;
            default:
                return 0;
            }
        }
        switch (vk) {
        case VK_UP:
        case VK_LEFT:
            // With nothing chosen, Up or Left chooses the first item.
            Step(h, *c, c->cur < 0 ? 0 : c->cur - 1);
            return 0;
        case VK_DOWN:
            // Alt+Down opens the list; the high bit of GetKeyState means Alt is down.
            if (GetKeyState(VK_MENU) < 0) {
                OpenList(h, *c);
                return 0;
            }
            [[fallthrough]];
        case VK_RIGHT:
            // With nothing chosen, cur + 1 is 0, so Down and Right choose the first item.
            Step(h, *c, c->cur + 1);
            return 0;
        case VK_HOME:
            Step(h, *c, 0);
            return 0;
        case VK_END:
            Step(h, *c, int(c->items.size()) - 1);
            return 0;
        case VK_F4:
            OpenList(h, *c);
            return 0;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }
    case WM_CHAR: {  // a letter chooses the next item starting with it
        WCHAR ch[2] = {static_cast<WCHAR>(wParam), 0};
        // Control characters below 0x20 are ignored. Because the search starts after the current
        // item, pressing the same letter again cycles through the items that start with it.
        if (ch[0] < 0x20)
            return 0;
        int i = Find(*c, c->cur, ch, false);
        if (i != CB_ERR)
            Step(h, *c, i);
        return 0;
    }
    case WM_GETTEXT: {  // the chosen item's text
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (!out || !wParam)
            return 0;
        std::wstring t = c->cur >= 0 ? c->items[size_t(c->cur)].text : L"";
        // At most wParam - 1 characters are copied, then a terminator; the result is the number
        // copied.
        size_t n = std::min(t.size(), size_t(wParam) - 1);
        t.copy(out, n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return c->cur >= 0 ? LRESULT(c->items[size_t(c->cur)].text.size()) : 0;
    case WM_SETTEXT: {  // chooses the item with that text, if there is one
        // An exact, case-insensitive match searched from the first item. The choice changes
        // without a notification.
        int i = Find(*c, -1, reinterpret_cast<LPCWSTR>(lParam), true);
        if (i == CB_ERR)
            return CB_ERR;
        c->cur = i;
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case CB_ADDSTRING:
        // CBS_SORT is read from the style on each add.
        return Insert(h, *c, -1, reinterpret_cast<LPCWSTR>(lParam),
                      (GetWindowLongPtrW(h, GWL_STYLE) & CBS_SORT) != 0);
    case CB_INSERTSTRING:
        return Insert(h, *c, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_DELETESTRING: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= int(c->items.size()))
            return CB_ERR;
        // Deleting the chosen item clears the choice, and deleting one before it shifts the choice
        // down. The result is the count that remains.
        c->items.erase(c->items.begin() + i);
        if (c->cur == i)
            c->cur = -1;
        else if (c->cur > i)
            --c->cur;
        InvalidateRect(h, nullptr, FALSE);
        return LRESULT(c->items.size());
    }
    case CB_RESETCONTENT:
        CloseList(h, *c, false);
        c->items.clear();
        c->cur = -1;
        InvalidateRect(h, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return LRESULT(c->items.size());
    case CB_GETCURSEL:
        return c->cur;
    case CB_SETCURSEL: {  // no notification; -1 (or an index past the end) clears the choice
        const int i = static_cast<int>(wParam);
        // For example, with 5 items, index 7 clears the choice and returns CB_ERR, and -1 returns
        // -1 as well.
        c->cur = (i >= 0 && i < int(c->items.size())) ? i : -1;
        InvalidateRect(h, nullptr, FALSE);
        return c->cur == i ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
        const int i = static_cast<int>(wParam);
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (i < 0 || i >= int(c->items.size()) || !out)
            return CB_ERR;
        const std::wstring& t = c->items[size_t(i)].text;
        // The caller's buffer must hold CB_GETLBTEXTLEN plus one characters, since no size comes
        // with the message.
        t.copy(out, t.size());
        out[t.size()] = 0;
        return LRESULT(t.size());
    }
    case CB_GETLBTEXTLEN: {
        const int i = static_cast<int>(wParam);
        return (i < 0 || i >= int(c->items.size())) ? CB_ERR : LRESULT(c->items[size_t(i)].text.size());
    }
    case CB_GETITEMDATA: {
        const int i = static_cast<int>(wParam);
        return (i < 0 || i >= int(c->items.size())) ? CB_ERR : c->items[size_t(i)].data;
    }
    case CB_SETITEMDATA: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= int(c->items.size()))
            return CB_ERR;
        c->items[size_t(i)].data = lParam;
        return CB_OKAY;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return Find(*c, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        // A prefix match searched after wParam. The choice is set without a notification, and the
        // index or CB_ERR is returned.
        int i = Find(*c, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
        if (i != CB_ERR) {
            c->cur = i;
            InvalidateRect(h, nullptr, FALSE);
        }
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            OpenList(h, *c);
        else
            CloseList(h, *c, false);
        // Opening or closing, the result is TRUE.
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->list != nullptr;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return CB_ERR;
        GetWindowRect(h, r);
        // The rectangle starts at the field's top and is the full height given to the window, with
        // at least the field's height. It is not where the list actually opens.
        r->bottom = r->top + std::max(c->droppedHeight, FieldHeight(*c));
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
        // wParam -1 asks for the field's height; any other value asks for a list row's height.
        return static_cast<int>(wParam) == -1 ? FieldHeight(*c) : ItemHeight(*c);
    case CB_SETITEMHEIGHT:
    // Accepted and ignored.
    case CB_SETEXTENDEDUI:
    case CB_LIMITTEXT:
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return FALSE;
    case CB_GETTOPINDEX:
        return c->top;
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
