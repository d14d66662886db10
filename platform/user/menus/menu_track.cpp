// TrackPopupMenu: the popup and its submenus as topmost windows of the
// calling thread, driven by a modal loop that keeps every other message
// flowing. The loop looks at pen and key messages before they are
// dispatched (wherever the screen delivered them) and works the menu with
// them; each open level is registered with the shell registry so the
// automation channel can read and pick items. A popup taller than the screen
// shows the rows that fit between two arrows that scroll it.
#include "user/detail/menu.h"

#include "user/detail/modal_loop.h"
#include "user/detail/shell_ui.h"
#include "user/painting/style_painter.h"

#include <algorithm>
#include <memory>

namespace pl::user::menu {
namespace {

constexpr const wchar_t* kPopupClass = L"#32768";
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT kScrollFirstDelay = 300;  // ms before a held arrow repeats
constexpr UINT kScrollRepeat = 80;

class Tracker;
thread_local Tracker* t_tracker = nullptr;

class Level final : public OpenMenu {
public:
    Level(Tracker* t, HMENU m, UINT index) : tracker(t), menu(m), indexInParent(index) {}

    std::vector<MenuItemView> Items() const override;
    bool Pick(int index) override;
    void Cancel() override;

    Tracker* tracker;
    HMENU menu;
    UINT indexInParent;
    std::vector<Item> items;
    std::vector<style::PopupRow> rows;
    std::vector<RECT> layout;  // every row, one under the other
    std::vector<RECT> rects;   // client coordinates of the rows shown; empty for the others
    RECT screen{};             // the popup window's rectangle
    HWND wnd = nullptr;
    int hot = -1;
    // Scrolling, when the rows are taller than the popup.
    bool scrolls = false;
    int arrow = 0;  // height of the arrow bands
    int first = 0;  // first row shown
    int end = 0;    // one past the last row shown

    int Count() const { return static_cast<int>(rows.size()); }
    // Lays the rows out for a work area `wa` (its height bounds the popup's);
    // the popup's full size.
    SIZE Measure(const RECT& wa);
    // Puts the popup at `r` (its rows `fullHeight` tall): scrolls when they do
    // not fit, keeping the first row shown in range and the hot row in view.
    void Settle(const RECT& r, int fullHeight);
    int RowHeight(int i) const { return layout[static_cast<size_t>(i)].bottom - layout[static_cast<size_t>(i)].top; }
    int ViewTop() const { return 1 + arrow; }
    int ViewBottom() const { return screen.bottom - screen.top - 1 - arrow; }
    // Places the rows from `first` on in the view.
    void Arrange();
    // The first row that shows `last` at the bottom of the view.
    int FirstShowing(int last) const;
    // False when already there.
    bool ScrollTo(int newFirst);
    // Scrolls the least that shows `row`.
    void Reveal(int row);
    // -1 on the upper arrow, 1 on the lower one, 0 elsewhere (client point).
    int ArrowAt(POINT c) const;
};

class Tracker {
public:
    Tracker(HWND owner, UINT flags) : m_owner(owner), m_flags(flags) {}

    // Opens the top popup; false when it has no items.
    bool OpenTop(HMENU m, int x, int y, const RECT* exclude, UINT index);
    UINT Run();

    bool PickAt(Level* level, int index);
    void CancelAll() { End(0); }
    Level* LevelOf(HWND wnd) const
    {
        for (auto& l : m_levels)
            if (l->wnd == wnd)
                return l.get();
        return nullptr;
    }
    // A popup window went without the tracker closing it (its owner was
    // destroyed, which takes the owned popups along): the menu ends.
    // The held arrow scrolls again.
    void OnScrollTimer(HWND wnd);
    void OnPopupDestroyed(HWND wnd)
    {
        if (Level* l = LevelOf(wnd)) {
            l->wnd = nullptr;
            End(0);
        }
    }
    // The screen turned or the work area changed (the top popup's window was
    // told): every open level is placed again on the work area as it is now.
    void OnSettingChange(HWND wnd)
    {
        if (!m_levels.empty() && m_levels.front()->wnd == wnd)
            FitToWorkArea();
    }

private:
    bool Notify() const { return !(m_flags & TPM_NONOTIFY); }
    // Opens a level: the top one at `at` per `align` and `exclude`, a submenu
    // (`parent` given) beside row `index` of its parent.
    bool OpenLevel(HMENU m, UINT index, POINT at, UINT align, const RECT* exclude, const Level* parent = nullptr);
    void FitToWorkArea();
    void OpenSubmenu(size_t levelIndex, int row);
    void CloseFrom(size_t levelIndex);
    void SetHot(Level& l, int row);
    void End(UINT cmd)
    {
        if (m_loop.Ended())
            return;
        m_chosen = cmd;
        m_loop.End(1);
        // The end may come from inside a message another thread sent (the
        // automation picking an item): the loop's wait needs a message to
        // look again.
        if (m_loop.Running())
            PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    }
    // Message filter of the loop: true when the menu took the message.
    bool Filter(MSG& msg);
    bool OnPen(UINT message, POINT screenPt);
    void OnKey(UINT vk);
    // Level and row under a screen point; false outside every popup.
    bool HitTest(POINT pt, size_t* level, int* row) const;
    // Scrolls level `li` by a row in `dir` (-1 up, 1 down) and keeps doing so
    // while the pen holds that arrow.
    void HoldArrow(size_t li, int dir);
    void ReleaseArrow();

    HWND m_owner;
    UINT m_flags;
    std::vector<std::unique_ptr<Level>> m_levels;
    ModalLoop m_loop;
    UINT m_chosen = 0;
    bool m_penDown = false;
    Level* m_scrollLevel = nullptr;  // the popup whose arrow the pen holds
    int m_scrollDir = 0;
    RECT m_area{};  // the work area the levels were placed on
};

std::vector<style::PopupRow> RowsOf(const std::vector<Item>& items)
{
    std::vector<style::PopupRow> rows;
    for (const Item& it : items) {
        style::PopupRow r;
        r.separator = it.Separator();
        r.text = DisplayText(it.text, &r.accel);
        r.popup = it.submenu != nullptr;
        r.enabled = it.Enabled();
        r.checked = it.Checked();
        r.radio = (it.type & MFT_RADIOCHECK) != 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

bool Selectable(const Item& it)
{
    return !it.Separator();
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {  // draws the level's rows as the tracker last left them
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        Level* l = t_tracker ? t_tracker->LevelOf(hwnd) : nullptr;
        if (hdc && l) {
            RECT client;
            GetClientRect(hwnd, &client);
            if (!l->scrolls) {
                style::DrawPopupMenu(hdc, client, l->rows, l->rects, l->hot);
            } else {
                auto from = static_cast<size_t>(l->first), to = static_cast<size_t>(l->end);
                std::vector<style::PopupRow> rows(l->rows.begin() + from, l->rows.begin() + to);
                std::vector<RECT> rects(l->rects.begin() + from, l->rects.begin() + to);
                int hot = l->hot >= l->first && l->hot < l->end ? l->hot - l->first : -1;
                style::DrawPopupMenu(hdc, client, rows, rects, hot);
                style::DrawPopupScrollArrows(hdc, client, l->arrow, l->first > 0, l->end < l->Count());
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:  // the paint covers everything
        return 1;
    case WM_TIMER:
        if (wParam == kScrollTimer && t_tracker)
            t_tracker->OnScrollTimer(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:  // the owner stays active while its menu is open
        return MA_NOACTIVATE;
    case WM_SETTINGCHANGE:
        if (t_tracker)
            t_tracker->OnSettingChange(hwnd);
        return 0;
    case WM_DESTROY:
        if (t_tracker)
            t_tracker->OnPopupDestroyed(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void EnsurePopupClass()
{
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, kPopupClass, &wc))
        return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClassW(&wc);  // a second thread racing here gets ERROR_CLASS_ALREADY_EXISTS: fine
}

// Places a w x h popup at `at` per the TPM_* alignment, kept on the work area:
// a popup that would leave it on the right or at the bottom flips to the
// other side of the point when that fits, else it is pushed inside.
RECT Place(POINT at, SIZE sz, UINT align, const RECT* exclude)
{
    RECT wa = WorkArea();
    int w = std::min<int>(sz.cx, wa.right - wa.left), h = std::min<int>(sz.cy, wa.bottom - wa.top);
    int x = at.x, y = at.y;
    if (align & TPM_RIGHTALIGN)
        x -= w;
    else if (align & TPM_CENTERALIGN)
        x -= w / 2;
    if (align & TPM_BOTTOMALIGN)
        y -= h;
    else if (align & TPM_VCENTERALIGN)
        y -= h / 2;
    if (x + w > wa.right && at.x - w >= wa.left)
        x = at.x - w;
    if (y + h > wa.bottom && at.y - h >= wa.top)
        y = at.y - h;
    if (exclude && exclude->bottom > exclude->top) {
        RECT r{x, y, x + w, y + h}, overlap;
        if (IntersectRect(&overlap, &r, exclude)) {
            if (exclude->bottom + h <= wa.bottom)
                y = exclude->bottom;
            else if (exclude->top - h >= wa.top)
                y = exclude->top - h;
        }
    }
    x = std::clamp<int>(x, wa.left, wa.right - w);
    y = std::clamp<int>(y, wa.top, wa.bottom - h);
    return RECT{x, y, x + w, y + h};
}

// A submenu of `sz` beside row `row` of the popup `parent` (at `parentRect`,
// the row at `rowRect` in its client area): on its right, flipped to the left
// of the parent when it does not fit there.
RECT BesideRow(const RECT& parentRect, const RECT& rowRect, SIZE sz)
{
    POINT at{parentRect.right - 1, parentRect.top + rowRect.top - 1};
    RECT r = Place(at, sz, TPM_LEFTALIGN | TPM_TOPALIGN, nullptr);
    const RECT wa = WorkArea();
    const int w = r.right - r.left;
    if (at.x + w > wa.right && parentRect.left - w + 1 >= wa.left) {
        r.left = parentRect.left - w + 1;
        r.right = r.left + w;
    }
    return r;
}

// ---------------------------------------------------------------------------

SIZE Level::Measure(const RECT& wa)
{
    HDC measure = CreateCompatibleDC(nullptr);
    SIZE sz = style::LayoutPopupMenu(measure, rows, &layout, wa.bottom - wa.top);
    arrow = style::PopupScrollArrowHeight(measure);
    DeleteDC(measure);
    return sz;
}

void Level::Settle(const RECT& r, int fullHeight)
{
    screen = r;
    scrolls = r.bottom - r.top < fullHeight;
    first = scrolls ? std::clamp(first, 0, FirstShowing(Count() - 1)) : 0;
    Arrange();
    if (hot >= 0)
        Reveal(hot);
}

void Level::Arrange()
{
    if (!scrolls) {
        rects = layout;
        end = Count();
        return;
    }
    rects.assign(layout.size(), RECT{});
    int y = ViewTop();
    end = first;
    while (end < Count() && y + RowHeight(end) <= ViewBottom()) {
        const RECT& r = layout[static_cast<size_t>(end)];
        rects[static_cast<size_t>(end)] = RECT{r.left, y, r.right, y + RowHeight(end)};
        y += RowHeight(end);
        ++end;
    }
}

int Level::FirstShowing(int last) const
{
    int f = last, h = RowHeight(last);
    while (f > 0 && h + RowHeight(f - 1) <= ViewBottom() - ViewTop())
        h += RowHeight(--f);
    return f;
}

bool Level::ScrollTo(int newFirst)
{
    if (!scrolls)
        return false;
    newFirst = std::clamp(newFirst, 0, FirstShowing(Count() - 1));
    if (newFirst == first)
        return false;
    first = newFirst;
    Arrange();
    InvalidateRect(wnd, nullptr, FALSE);
    return true;
}

void Level::Reveal(int row)
{
    if (!scrolls || row < 0 || row >= Count())
        return;
    if (row < first)
        ScrollTo(row);
    else if (row >= end)
        ScrollTo(FirstShowing(row));
}

int Level::ArrowAt(POINT c) const
{
    if (!scrolls)
        return 0;
    if (c.y < ViewTop())
        return -1;
    if (c.y >= ViewBottom())
        return 1;
    return 0;
}

std::vector<MenuItemView> Level::Items() const
{
    std::vector<MenuItemView> out;
    for (const Item& it : items) {
        MenuItemView v;
        v.separator = it.Separator();
        v.popup = it.submenu != nullptr;
        v.id = v.separator || v.popup ? 0 : it.id;
        v.text = DisplayText(it.text);
        v.enabled = it.Enabled();
        v.checked = it.Checked();
        const RECT& r = rects[out.size()];
        if (r.bottom > r.top)
            v.rect = RECT{screen.left + r.left, screen.top + r.top, screen.left + r.right, screen.top + r.bottom};
        out.push_back(std::move(v));
    }
    return out;
}

bool Level::Pick(int index)
{
    return tracker->PickAt(this, index);
}

void Level::Cancel()
{
    tracker->CancelAll();
}

bool Tracker::OpenLevel(HMENU m, UINT index, POINT at, UINT align, const RECT* exclude, const Level* parent)
{
    if (Notify())
        SendMessageW(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(index, FALSE));
    bool valid = false;
    auto level = std::make_unique<Level>(this, m, index);
    level->items = Snapshot(m, &valid);
    if (!valid || level->items.empty())
        return false;
    level->rows = RowsOf(level->items);

    m_area = WorkArea();
    SIZE sz = level->Measure(m_area);
    level->Settle(parent ? BesideRow(parent->screen, parent->rects[index], sz) : Place(at, sz, align, exclude),
                  sz.cy);

    EnsurePopupClass();
    const RECT& r = level->screen;
    level->wnd = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, L"", WS_POPUP, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, m_owner, nullptr, nullptr, nullptr);
    if (!level->wnd)
        return false;
    Level* raw = level.get();
    m_levels.push_back(std::move(level));
    ShowWindow(raw->wnd, SW_SHOWNOACTIVATE);
    PushOpenMenu(raw->wnd, raw);
    return true;
}

bool Tracker::OpenTop(HMENU m, int x, int y, const RECT* exclude, UINT index)
{
    return OpenLevel(m, index, POINT{x, y}, m_flags, exclude);
}

void Tracker::CloseFrom(size_t levelIndex)
{
    while (m_levels.size() > levelIndex) {
        Level* l = m_levels.back().get();
        if (l == m_scrollLevel)
            ReleaseArrow();
        PopOpenMenu(l);
        HWND wnd = l->wnd;
        l->wnd = nullptr;
        if (wnd) {
            if (GetCapture() == wnd)
                ReleaseCapture();
            DestroyWindow(wnd);
        }
        m_levels.pop_back();
    }
}

void Tracker::SetHot(Level& l, int row)
{
    l.Reveal(row);
    if (l.hot == row)
        return;
    l.hot = row;
    InvalidateRect(l.wnd, nullptr, FALSE);
}

void Tracker::HoldArrow(size_t li, int dir)
{
    Level* l = m_levels[li].get();
    if (m_scrollLevel == l && m_scrollDir == dir)
        return;
    ReleaseArrow();
    CloseFrom(li + 1);  // a submenu stays beside its row only while the row stays put
    m_scrollLevel = l;
    m_scrollDir = dir;
    l->ScrollTo(l->first + dir);
    SetTimer(l->wnd, kScrollTimer, kScrollFirstDelay, nullptr);
}

void Tracker::ReleaseArrow()
{
    if (m_scrollLevel && m_scrollLevel->wnd)
        KillTimer(m_scrollLevel->wnd, kScrollTimer);
    m_scrollLevel = nullptr;
    m_scrollDir = 0;
}

void Tracker::OnScrollTimer(HWND wnd)
{
    if (!m_scrollLevel || m_scrollLevel->wnd != wnd || !m_penDown) {
        KillTimer(wnd, kScrollTimer);
        return;
    }
    if (m_scrollLevel->ScrollTo(m_scrollLevel->first + m_scrollDir))
        SetTimer(wnd, kScrollTimer, kScrollRepeat, nullptr);
    else
        KillTimer(wnd, kScrollTimer);  // at the end; the pen may go on holding
}

void Tracker::OpenSubmenu(size_t levelIndex, int row)
{
    CloseFrom(levelIndex + 1);
    Level& l = *m_levels[levelIndex];
    const Item& it = l.items[static_cast<size_t>(row)];
    if (!it.submenu || !it.Enabled())
        return;
    OpenLevel(it.submenu, static_cast<UINT>(row), POINT{}, 0, nullptr, &l);
}

void Tracker::FitToWorkArea()
{
    const RECT was = m_area, wa = WorkArea();
    m_area = wa;
    for (size_t li = 0; li < m_levels.size(); ++li) {
        Level& l = *m_levels[li];
        if (!l.wnd)
            continue;
        const SIZE sz = l.Measure(wa);
        RECT r;
        if (li == 0) {
            // The top popup keeps to the side and the edge of the work area
            // it was against (a soft key's menu stays on its key's side, just
            // above the bar); otherwise its top left corner stays, pushed
            // inside so that the whole popup shows.
            const int w = std::min<int>(sz.cx, wa.right - wa.left), h = std::min<int>(sz.cy, wa.bottom - wa.top);
            int x = l.screen.right >= was.right ? wa.right - w : l.screen.left;
            int y = l.screen.bottom >= was.bottom ? wa.bottom - h : l.screen.top;
            x = std::clamp<int>(x, wa.left, wa.right - w);
            y = std::clamp<int>(y, wa.top, wa.bottom - h);
            r = RECT{x, y, x + w, y + h};
        } else {
            // A submenu goes beside its row where the row is now (the parent,
            // settled first, shows it: it is the parent's hot row).
            const Level& parent = *m_levels[li - 1];
            RECT row = parent.rects[l.indexInParent];
            if (row.bottom <= row.top)
                row = RECT{0, parent.ViewTop(), 0, parent.ViewTop()};
            r = BesideRow(parent.screen, row, sz);
        }
        l.Settle(r, sz.cy);
        SetWindowPos(l.wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(l.wnd, nullptr, FALSE);
    }
}

bool Tracker::PickAt(Level* level, int index)
{
    size_t li = 0;
    while (li < m_levels.size() && m_levels[li].get() != level)
        ++li;
    if (li == m_levels.size() || index < 0 || static_cast<size_t>(index) >= level->items.size())
        return false;
    const Item& it = level->items[static_cast<size_t>(index)];
    if (!Selectable(it) || !it.Enabled())
        return false;
    SetHot(*level, index);
    if (it.submenu)
        OpenSubmenu(li, index);
    else
        End(it.id);
    return true;
}

bool Tracker::HitTest(POINT pt, size_t* level, int* row) const
{
    // The innermost popup is on top.
    for (size_t li = m_levels.size(); li-- > 0;) {
        const Level& l = *m_levels[li];
        if (!PtInRect(&l.screen, pt))
            continue;
        *level = li;
        *row = -1;
        POINT c{pt.x - l.screen.left, pt.y - l.screen.top};
        for (size_t i = 0; i < l.rects.size(); ++i)
            if (PtInRect(&l.rects[i], c))
                *row = static_cast<int>(i);
        return true;
    }
    return false;
}

bool Tracker::OnPen(UINT message, POINT pt)
{
    size_t li = 0;
    int row = -1;
    const bool inside = HitTest(pt, &li, &row);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        if (!inside) {  // a tap outside the menu closes it and goes nowhere else
            End(0);
            return true;
        }
        m_penDown = true;
        if (int dir = m_levels[li]->ArrowAt(POINT{pt.x - m_levels[li]->screen.left, pt.y - m_levels[li]->screen.top})) {
            HoldArrow(li, dir);
            return true;
        }
        CloseFrom(li + 1);
        SetHot(*m_levels[li], row >= 0 && Selectable(m_levels[li]->items[static_cast<size_t>(row)]) ? row : -1);
        if (row >= 0 && m_levels[li]->items[static_cast<size_t>(row)].submenu)
            OpenSubmenu(li, row);
        return true;
    case WM_MOUSEMOVE:
        if (m_penDown && !inside)
            ReleaseArrow();
        if (m_penDown && inside) {
            Level& l = *m_levels[li];
            // Dragged onto an arrow the pen scrolls; off it, it stops.
            if (int dir = l.ArrowAt(POINT{pt.x - l.screen.left, pt.y - l.screen.top})) {
                HoldArrow(li, dir);
                return true;
            }
            ReleaseArrow();
            SetHot(l, row >= 0 && Selectable(l.items[static_cast<size_t>(row)]) ? row : -1);
        }
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        bool wasDown = m_penDown;
        m_penDown = false;
        if (m_scrollLevel) {  // the end of a hold on an arrow picks nothing
            ReleaseArrow();
            return true;
        }
        if (!wasDown || !inside || row < 0)
            return true;
        Level& l = *m_levels[li];
        const Item& it = l.items[static_cast<size_t>(row)];
        if (!it.submenu && Selectable(it) && it.Enabled() && l.hot == row)
            End(it.id);
        return true;
    }
    default:
        return true;
    }
}

void Tracker::OnKey(UINT vk)
{
    if (m_levels.empty())
        return;
    size_t li = m_levels.size() - 1;
    Level& l = *m_levels[li];
    const int n = static_cast<int>(l.items.size());
    auto step = [&](int from, int dir) {
        for (int k = 1; k <= n; ++k) {
            int i = ((from + dir * k) % n + n) % n;
            if (Selectable(l.items[static_cast<size_t>(i)]))
                return i;
        }
        return -1;
    };
    switch (vk) {
    case VK_DOWN:
        SetHot(l, step(l.hot < 0 ? -1 : l.hot, 1));
        break;
    case VK_UP:
        SetHot(l, step(l.hot < 0 ? 0 : l.hot, -1));
        break;
    case VK_RIGHT:
        if (l.hot >= 0 && l.items[static_cast<size_t>(l.hot)].submenu) {
            OpenSubmenu(li, l.hot);
            if (m_levels.size() > li + 1) {
                Level& c = *m_levels.back();
                for (size_t i = 0; i < c.items.size(); ++i)
                    if (Selectable(c.items[i])) {
                        SetHot(c, static_cast<int>(i));
                        break;
                    }
            }
        }
        break;
    case VK_LEFT:
        if (li > 0)
            CloseFrom(li);
        break;
    case VK_ESCAPE:
        if (li > 0)
            CloseFrom(li);
        else
            End(0);
        break;
    case VK_RETURN:
        if (l.hot >= 0) {
            if (l.items[static_cast<size_t>(l.hot)].submenu)
                OnKey(VK_RIGHT);
            else
                PickAt(&l, l.hot);
        }
        break;
    default:
        break;
    }
}

bool Tracker::Filter(MSG& msg)
{
    if (!IsWindow(m_owner)) {
        End(0);
        return false;
    }
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.hwnd)
            ClientToScreen(msg.hwnd, &pt);
        return OnPen(msg.message, pt);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A held Enter (the key that opened the menu, perhaps) picks nothing
        // by repeating: an item is chosen by a press of its own.
        if (msg.wParam == VK_RETURN && (msg.lParam & (LPARAM(1) << 30)))
            return true;
        OnKey(static_cast<UINT>(msg.wParam));
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        return true;  // keys belong to the menu while it is open
    default:
        return false;
    }
}

UINT Tracker::Run()
{
    Tracker* outer = t_tracker;
    t_tracker = this;
    // Every pen stroke comes to the menu while it is open, also one on bare
    // screen (a tap outside closes the menu).
    if (!m_levels.empty() && m_levels.front()->wnd)
        SetCapture(m_levels.front()->wnd);
    m_loop.SetOwner(m_owner);
    m_loop.Run([this](MSG& m) { return Filter(m); });
    CloseFrom(0);
    t_tracker = outer;
    return m_chosen;
}

}  // namespace

bool IsTrackingOnThisThread()
{
    return t_tracker != nullptr;
}

UINT Track(HMENU hMenu, UINT flags, int x, int y, HWND owner, const RECT* exclude, UINT topIndex)
{
    if (!IsMenu(hMenu))
        return 0;
    DWORD tid = 0;
    if (!IsWindow(owner) || (tid = GetWindowThreadProcessId(owner, nullptr)) != GetCurrentThreadId()) {
        SetLastError(tid ? ERROR_WINDOW_OF_OTHER_THREAD : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (t_tracker) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    }
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify)
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    Tracker tracker(owner, flags);
    UINT chosen = 0;
    t_tracker = &tracker;  // WM_INITMENUPOPUP handlers see a menu being opened
    bool opened = tracker.OpenTop(hMenu, x, y, exclude, topIndex);
    t_tracker = nullptr;
    if (opened)
        chosen = tracker.Run();
    if (notify && IsWindow(owner))
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

}  // namespace pl::user::menu

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm)
{
    const RECT* exclude = lptpm && lptpm->cbSize >= sizeof(TPMPARAMS) ? &lptpm->rcExclude : nullptr;
    return static_cast<BOOL>(pl::user::menu::Track(hMenu, uFlags, x, y, hwnd, exclude, 0));
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL EndMenu()
{
    using namespace pl::user::menu;
    if (!IsTrackingOnThisThread())
        return FALSE;
    // The innermost registered level of this thread's tracker cancels them all.
    HWND wnd = nullptr;
    if (pl::user::OpenMenu* m = pl::user::CurrentOpenMenu(&wnd);
        m && wnd && GetWindowThreadProcessId(wnd, nullptr) == GetCurrentThreadId()) {
        m->Cancel();
        return TRUE;
    }
    return FALSE;
}
