// The screen image, visible regions, exposure and hit testing.
#include "user/detail/screen.h"

#include "user/detail/queue.h"

#include <atomic>

namespace pl::user {
namespace {

// The screen image, the reserved top and bottom bands, and desktop area awaiting repaint, all used
// under the user lock.
struct ScreenState {
    cairo_surface_t* surface = nullptr;
    ScreenBands bands;
    gdi::Region desktopDirty;
};

ScreenState& S()
{
    static ScreenState* s = new ScreenState;  // guarded by the user lock; never destroyed
    return *s;
}

// Bumped by NoteScreenDamage and read through ScreenDamage without the user lock.
std::atomic<uint64_t> g_damage{0};

bool Shows(const Window& w)
{
    // Only the window's own WS_VISIBLE is checked, not its parents'; proxies for other processes'
    // windows take no screen area.
    return (w.style & WS_VISIBLE) && !w.messageOnly && !w.remote && w.state != WindowState::Gone;
}

RECT ClientScreenRectLocked(const Window& w)
{
    POINT o = ClientOriginLocked(w);
    RECT c = ClientRectLocked(w);
    // The client rect starts at 0,0, so its right and bottom are the width and height added to the
    // origin.
    return {o.x, o.y, o.x + c.right, o.y + c.bottom};
}

bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A static control without SS_NOTIFY answers HTTRANSPARENT: taps go through it.
bool LetsPenThrough(const Window& w)
{
    constexpr DWORD kSsNotify = 0x00000100L;
    return w.cls && EqualNoCase(w.cls->name, L"static") && !(w.style & kSsNotify);
}

RECT OffsetR(RECT r, LONG dx, LONG dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void ExposeTreeLocked(Window& w, const RECT& area, HWND except)
{
    if (w.hwnd == except || !Shows(w))
        return;
    RECT wr = gdi::Intersect(WindowScreenRectLocked(w), area);
    if (gdi::RectEmpty(wr))
        return;
    RECT cr = ClientScreenRectLocked(w);
    RECT ci = gdi::Intersect(cr, area);
    POINT o = ClientOriginLocked(w);
    // True when the exposed part reaches outside the client rect: with client {10,30,110,130} and
    // exposed {0,0,50,50}, the frame is hit, so the frame is marked and the whole window
    // invalidated; otherwise only the exposed client part, moved to client coordinates, is
    // invalidated.
    bool frameHit = !(wr.left >= cr.left && wr.top >= cr.top && wr.right <= cr.right && wr.bottom <= cr.bottom);
    if (frameHit) {
        MarkFrameDirtyLocked(w);
        InvalidateLocked(w, nullptr, true);  // the frame is drawn by the next paint
    } else if (!gdi::RectEmpty(ci)) {
        RECT local = OffsetR(ci, -o.x, -o.y);
        InvalidateLocked(w, &local, true);
    }
    for (HWND c : std::vector<HWND>(w.children))
        if (Window* cw = FindLocked(c))
            ExposeTreeLocked(*cw, area, except);
}

}  // namespace

ScreenBands Bands()
{
    auto lock = LockUser();
    return S().bands;
}

void SetBandsLocked(const ScreenBands& b)
{
    S().bands = b;
    RECT s = State().screen;
    // E.g. screen {0,0,600,800} with bands 40 and 60 gives work area {0,40,600,740}.
    State().workArea = {s.left, s.top + b.top, s.right, s.bottom - b.bottom};
}

cairo_surface_t* ScreenSurfaceLocked()
{
    auto& st = S();
    RECT r = State().screen;
    int w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
    // A change in screen size discards the image. A new image starts white and marks the whole
    // desktop dirty so it gets redrawn; sizes are at least 1 so cairo never gets a zero dimension.
    if (st.surface &&
        (cairo_image_surface_get_width(st.surface) != w || cairo_image_surface_get_height(st.surface) != h))
        ResetScreenSurfaceLocked();
    if (!st.surface) {
        st.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(st.surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(st.surface);
        st.desktopDirty = gdi::Region(RECT{0, 0, w, h});
    }
    return st.surface;
}

void ResetScreenSurfaceLocked()
{
    auto& st = S();
    if (st.surface)
        cairo_surface_destroy(st.surface);
    st.surface = nullptr;
}

RECT AppAreaLocked()
{
    RECT s = State().screen;
    const ScreenBands& b = S().bands;
    // Same formula as the work area, but computed from the current screen on each call.
    return {s.left, s.top + b.top, s.right, s.bottom - b.bottom};
}

RECT WindowScreenRectLocked(const Window& w)
{
    // A top-level rect is already in screen coordinates; a child's is relative to its parent's
    // client origin, taken as 0,0 if the parent no longer resolves.
    if (!w.parent)
        return w.rect;
    Window* p = FindLocked(w.parent);
    POINT o = p ? ClientOriginLocked(*p) : POINT{0, 0};
    return OffsetR(w.rect, o.x, o.y);
}

gdi::Region VisibleRegionLocked(const Window& w, bool client)
{
    // Walks up from w. At each level it removes every shown sibling listed before the current
    // window, since earlier entries are treated as in front, then clips to the parent's client
    // area. It stops once nothing is left, and a parent handle that no longer resolves makes the
    // result empty.
    if (w.messageOnly || w.remote || w.state != WindowState::Alive || !IsVisibleChainLocked(w))
        return {};
    RECT base = client ? ClientScreenRectLocked(w) : WindowScreenRectLocked(w);
    gdi::Region vis(gdi::Intersect(base, AppAreaLocked()));
    const Window* cur = &w;
    while (cur && !vis.Empty()) {
        Window* parent = cur->parent ? FindLocked(cur->parent) : nullptr;
        if (cur->parent && !parent)
            return {};
        const std::vector<HWND>& sibs = parent ? parent->children : State().topLevel;
        for (HWND h : sibs) {
            if (h == cur->hwnd)
                break;
            Window* s = FindLocked(h);
            if (s && Shows(*s))
                vis = gdi::Region::Combine(vis, gdi::Region(WindowScreenRectLocked(*s)), gdi::Region::Op::Diff);
        }
        if (parent)
            vis = gdi::Region::Combine(vis, gdi::Region(ClientScreenRectLocked(*parent)), gdi::Region::Op::And);
        cur = parent;
    }
    // Only with WS_CLIPCHILDREN are shown children cut out; without it their area stays in this
    // window's region.
    if (w.style & WS_CLIPCHILDREN)
        for (HWND h : w.children)
            if (Window* c = FindLocked(h); c && Shows(*c))
                vis = gdi::Region::Combine(vis, gdi::Region(WindowScreenRectLocked(*c)), gdi::Region::Op::Diff);
    return vis;
}

void ExposeLocked(const RECT& screenRect, HWND except)
{
    // Every window in the area is invalidated, and the desktop's dirty area grows by the whole
    // area, even where windows cover it.
    RECT area = gdi::Intersect(screenRect, State().screen);
    if (gdi::RectEmpty(area))
        return;
    for (HWND t : std::vector<HWND>(State().topLevel))
        if (Window* w = FindLocked(t))
            ExposeTreeLocked(*w, area, except);
    auto& st = S();
    st.desktopDirty = gdi::Region::Combine(st.desktopDirty, gdi::Region(area), gdi::Region::Op::Or);
}

gdi::Region TakeDesktopDirtyLocked()
{
    gdi::Region r;
    // The swap returns what accumulated and leaves it empty, so each dirty area is taken once.
    std::swap(r, S().desktopDirty);
    return r;
}

uint64_t ScreenDamage()
{
    return g_damage.load();
}

void NoteScreenDamage()
{
    ++g_damage;
}

HWND WindowFromPointLocked(POINT pt, HWND* disabledRoot)
{
    // Takes the first shown top-level in the list that contains pt, then descends into the first
    // shown, enabled child that does not let taps through until none contains pt or pt lies on a
    // frame. A disabled top-level yields null and is reported through disabledRoot; a disabled
    // child is skipped, so the hit goes to whatever lies beneath it. Points in the bands hit
    // nothing.
    if (disabledRoot)
        *disabledRoot = nullptr;
    if (!Contains(AppAreaLocked(), pt))
        return nullptr;
    Window* cur = nullptr;
    for (HWND t : State().topLevel) {
        Window* w = FindLocked(t);
        if (w && Shows(*w) && Contains(w->rect, pt)) {
            cur = w;
            break;
        }
    }
    if (!cur)
        return nullptr;
    if (cur->style & WS_DISABLED) {
        if (disabledRoot)
            *disabledRoot = cur->hwnd;
        return nullptr;
    }
    for (;;) {
        if (!Contains(ClientScreenRectLocked(*cur), pt))
            return cur->hwnd;  // on its frame
        Window* next = nullptr;
        for (HWND h : cur->children) {
            Window* c = FindLocked(h);
            if (!c || !Shows(*c) || (c->style & WS_DISABLED) || LetsPenThrough(*c))
                continue;
            if (Contains(WindowScreenRectLocked(*c), pt)) {
                next = c;
                break;
            }
        }
        if (!next)
            return cur->hwnd;
        cur = next;
    }
}

void MarkFrameDirtyLocked(Window& w)
{
    RECT in = NonClientInsets(w.style, w.exStyle, w.parent != nullptr);
    // Windows with no non-client border keep frameDirty unchanged.
    if (in.left || in.top || in.right || in.bottom)
        w.frameDirty = true;
}

}  // namespace pl::user
