// The registries of shell objects the screen shows: soft-key bars, open
// popup menus, message boxes.
#include "user/detail/shell_ui.h"

#include "user/detail/screen.h"

#include <algorithm>
#include <map>
#include <mutex>

using namespace pl::user;

namespace {

// A process-wide registry guarded by one mutex. Soft-key bars are held by shared pointer for each
// owner window. Menus and message boxes are kept as stacks whose last entry is the current one;
// those raw pointers are not owned here.
struct Registry {
    std::mutex m;
    std::map<HWND, std::shared_ptr<SoftKeyBar>> bars;
    std::vector<std::pair<HWND, OpenMenu*>> menus;
    std::vector<std::pair<HWND, OpenMessageBox*>> boxes;
};

Registry& R()
{
    // Allocated once and never freed, in the same way as the user state.
    static auto* r = new Registry;
    return *r;
}

void FitAboveBar(HWND owner)
{
    RECT wr;
    // Only top-level windows: GetParent would name an owned dialog's owner.
    if (!GetWindowRect(owner, &wr) || (GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD))
        return;
    RECT wa = WorkArea();
    // Only a window that straddles the work area's bottom is shortened, so that its bottom meets
    // it; its top and width are kept. For example, top 0 and bottom 320 with the work area ending
    // at 294 becomes 294 high. A window lying wholly below the work area is left alone.
    if (wr.bottom > wa.bottom && wr.top < wa.bottom)
        SetWindowPos(owner, nullptr, 0, 0, wr.right - wr.left, wa.bottom - wr.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

namespace pl::user {

void SetSoftKeyBar(HWND owner, std::shared_ptr<SoftKeyBar> bar)
{
    bool fit = false;
    {
        std::lock_guard l(R().m);
        // A null bar removes the owner's entry. Only setting a bar resizes the owner, and that is
        // done after the registry lock is released.
        if (bar) {
            R().bars[owner] = std::move(bar);
            fit = true;
        } else {
            R().bars.erase(owner);
        }
    }
    if (fit)
        FitAboveBar(owner);
    NoteScreenDamage();
}

std::shared_ptr<SoftKeyBar> SoftKeyBarOf(HWND owner)
{
    std::lock_guard l(R().m);
    auto it = R().bars.find(owner);
    return it == R().bars.end() ? nullptr : it->second;
}

void SoftKeyBarChanged(HWND)
{
    NoteScreenDamage();
}

HWND SoftKeyBarOwnerShown()
{
    HWND h = GetForegroundWindow();
    // Walks from the foreground window up its owner chain, at most 64 steps. The first window with
    // a registered bar decides the result, and owners further up are not tried.
    for (int guard = 0; h && guard < 64; ++guard) {
        {
            std::lock_guard l(R().m);
            // A disabled owner has a modal window above it: its keys must
            // not act, so the bar shows empty.
            if (R().bars.count(h))
                return IsWindow(h) && IsWindowEnabled(h) ? h : nullptr;
        }
        h = GetWindow(h, GW_OWNER);
    }
    return nullptr;
}

RECT SoftKeyBarRect()
{
    auto lock = LockUser();
    RECT s = State().screen;
    RECT app = AppAreaLocked();
    // The bar fills the band from the bottom of the application area to the bottom of the screen.
    // It is empty when the application area reaches the screen's bottom.
    if (app.bottom >= s.bottom)
        return {0, 0, 0, 0};
    return {s.left, app.bottom, s.right, s.bottom};
}

RECT SoftKeyRect(int index)
{
    RECT bar = SoftKeyBarRect();
    // The bar is split into two halves. With an odd width the right key gets the extra pixel, so
    // width 241 gives 120 and 121. Any index other than 0 or 1 gets an empty rect.
    int mid = bar.left + (bar.right - bar.left) / 2;
    if (index == 0)
        return {bar.left, bar.top, mid, bar.bottom};
    if (index == 1)
        return {mid, bar.top, bar.right, bar.bottom};
    return {0, 0, 0, 0};
}

void PushOpenMenu(HWND hwnd, OpenMenu* menu)
{
    {
        std::lock_guard l(R().m);
        R().menus.emplace_back(hwnd, menu);
    }
    NoteScreenDamage();
}

void PopOpenMenu(OpenMenu* menu)
{
    {
        std::lock_guard l(R().m);
        // Removes every entry for this menu wherever it sits in the stack, not only the top one.
        std::erase_if(R().menus, [menu](const auto& e) { return e.second == menu; });
    }
    NoteScreenDamage();
}

OpenMenu* CurrentOpenMenu(HWND* hwnd)
{
    std::lock_guard l(R().m);
    if (R().menus.empty())
        return nullptr;
    // hwnd is optional, and it is left untouched when the stack is empty.
    if (hwnd)
        *hwnd = R().menus.back().first;
    return R().menus.back().second;
}

void PushMessageBox(HWND hwnd, OpenMessageBox* box)
{
    std::lock_guard l(R().m);
    R().boxes.emplace_back(hwnd, box);
}

void PopMessageBox(OpenMessageBox* box)
{
    std::lock_guard l(R().m);
    std::erase_if(R().boxes, [box](const auto& e) { return e.second == box; });
}

OpenMessageBox* CurrentMessageBox(HWND* hwnd)
{
    std::lock_guard l(R().m);
    if (R().boxes.empty())
        return nullptr;
    if (hwnd)
        *hwnd = R().boxes.back().first;
    return R().boxes.back().second;
}

}  // namespace pl::user
