// Showing, enabling, position, size and z-order; rectangles and coordinates.
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/user_state.h"
#include "user/detail/screen.h"

#include "kernel/detail/threads.h"

#include <algorithm>
#include <optional>

using namespace pl::user;

namespace {

// Gone also covers a window still in the table whose state is Gone.
enum class Where { Gone, Here, OtherThread, OtherProcess };

// Which thread must do the work for a window: the platform runs window
// changes on the window's own thread, so its procedure sees them there.
Where Locate(HWND h, std::optional<RemoteWindow>* rw = nullptr)
{
    auto lock = LockUser();
    Window* w = FindLocked(h);
    if (!w || (w->state == WindowState::Gone))
        return Where::Gone;
    if (w->remote) {
        if (rw)
            *rw = *w->remote;
        return Where::OtherProcess;
    }
    return w->threadId == pl::CurrentThreadId() ? Where::Here : Where::OtherThread;
}

// Runs f on the window's thread and converts its LRESULT to BOOL. It returns FALSE when
// RunOnWindowThread reports failure.
template <class F>
BOOL OnWindowThread(HWND h, F&& f)
{
    LRESULT r = 0;
    if (!RunOnWindowThread(h, [f = std::forward<F>(f)]() -> LRESULT { return f(); }, &r))
        return FALSE;
    return static_cast<BOOL>(r);
}

// Moves a window within its siblings; with the user lock held.
bool ReorderLocked(Window& w, HWND after)
{
    auto* sib = SiblingsLocked(w);
    if (!sib)
        return false;
    auto before = std::find(sib->begin(), sib->end(), w.hwnd);
    size_t oldIndex = static_cast<size_t>(before - sib->begin());
    sib->erase(before);
    const bool topLevel = w.parent == nullptr;
    auto afterTopmost = [&] {
        auto it = sib->begin();
        while (it != sib->end() && FindLocked(*it) && (FindLocked(*it)->exStyle & WS_EX_TOPMOST))
            ++it;
        return it;
    };
    std::vector<HWND>::iterator pos;
    if (after == HWND_TOPMOST && topLevel) {
        w.exStyle |= WS_EX_TOPMOST;
        pos = sib->begin();
    } else if (after == HWND_NOTOPMOST && topLevel) {
        w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
        pos = afterTopmost();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        pos = topLevel && !(w.exStyle & WS_EX_TOPMOST) ? afterTopmost() : sib->begin();
    } else if (after == HWND_BOTTOM) {
        if (topLevel)
            w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
        pos = sib->end();
    } else {
        auto it = std::find(sib->begin(), sib->end(), after);
        // A known after handle places w directly below it.
        pos = it == sib->end() ? sib->begin() + static_cast<long>(std::min(oldIndex, sib->size())) : it + 1;
    }
    size_t newIndex = static_cast<size_t>(pos - sib->begin());
    sib->insert(pos, w.hwnd);
    return newIndex != oldIndex;
}

// After a window became hidden: the focus and the activation leave it.
void AfterHide(HWND h)
{
    // Works on the calling thread's queue. Unlike DestroyWindow, it does not skip the hidden
    // window's descendants when choosing the next active window.
    ThreadQueue& q = CurrentQueue();
    HWND newFocus = nullptr, newActive = nullptr;
    bool moveFocus = false, moveActive = false;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(h);
        if (!w)
            return;
        if (q.focus && (q.focus == h || IsDescendantLocked(h, q.focus))) {
            moveFocus = true;
            newFocus = w->parent;
        }
        if (q.active == h) {
            moveActive = true;
            if (w->owner)
                if (Window* o = FindLocalLocked(w->owner); o && (o->style & WS_VISIBLE))
                    newActive = w->owner;
            if (!newActive)
                for (HWND t : State().topLevel)
                    if (Window* tw = FindLocalLocked(t);
                        t != h && tw && tw->threadId == q.threadId && (tw->style & WS_VISIBLE)) {
                        newActive = t;
                        break;
                    }
        }
    }
    if (moveActive)
        SetActiveWindow(newActive);
    // The focus is checked again after the activation change, because activation can move the
    // focus.
    if (moveFocus && GetFocus() && (GetFocus() == h || IsChild(h, GetFocus())))
        SetFocus(newFocus);
}

BOOL SetWindowPosHere(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    // The WM_WINDOWPOSCHANGING handler may edit any field of wp, and from then on the edited
    // values are used.
    WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    {
        auto lock = LockUser();
        if (!FindLocalLocked(hWnd))
            return FALSE;
    }
    if (!(uFlags & SWP_NOSENDCHANGING))
        SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    UINT flags = wp.flags;
    bool moved = false, sized = false, shown = false, hidden = false, reordered = false, topLevel = false;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return FALSE;
        topLevel = !w->parent && !w->messageOnly;
        const RECT old = w->rect;
        RECT nr = old;
        if (!(flags & SWP_NOMOVE)) {
            // A move keeps the old size, and a resize keeps the new left and top. For example, an
            // old rect of {10,10,110,60} moved to (20,30) becomes {20,30,120,80}.
            nr = {wp.x, wp.y, wp.x + (old.right - old.left), wp.y + (old.bottom - old.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            nr.right = nr.left + std::max(0, wp.cx);
            nr.bottom = nr.top + std::max(0, wp.cy);
        }
        moved = nr.left != old.left || nr.top != old.top;
        sized = (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
        const bool wasVisible = IsVisibleChainLocked(*w);
        const RECT oldOnScreen = WindowScreenRectLocked(*w);
        w->rect = nr;
        if (sized)
            ClipUpdateLocked(*w);
        if (!(flags & SWP_NOZORDER))
            reordered = ReorderLocked(*w, wp.hwndInsertAfter);
        if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE) && !w->messageOnly) {
            w->style |= WS_VISIBLE;
            shown = true;
        } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
        if (!(flags & SWP_NOREDRAW)) {
            // What the window uncovered in its parent, and the window itself where it now is.
            if ((moved || sized || hidden) && wasVisible && w->parent)
                if (Window* p = FindLocked(w->parent))
                    InvalidateLocked(*p, &old, true);
            if (shown)
                InvalidateTreeLocked(*w, true);
            else if (moved || sized || reordered) {
                MarkFrameDirtyLocked(*w);
                InvalidateLocked(*w, nullptr, true);
            }
            // Whatever it covered before shows again (other windows, the desktop).
            if ((moved || sized || hidden || reordered) && wasVisible)
                ExposeLocked(oldOnScreen, hidden ? nullptr : w->hwnd);
        }
        if (hidden)
            ClearUpdateTreeLocked(*w);
        // The flags are rewritten to describe what actually changed, so the WM_WINDOWPOSCHANGED
        // handler (DefWindowProcW) sends WM_MOVE and WM_SIZE only for real changes.
        if (!moved)
            flags |= SWP_NOMOVE;
        if (!sized)
            flags |= SWP_NOSIZE;
        if (!reordered)
            flags |= SWP_NOZORDER;
        wp.flags = flags;
        wp.x = nr.left;
        wp.y = nr.top;
        wp.cx = nr.right - nr.left;
        wp.cy = nr.bottom - nr.top;
    }
    if (moved || sized || reordered || shown || hidden || (flags & SWP_FRAMECHANGED))
        SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (hidden)
        AfterHide(hWnd);
    // A top-level window becomes active unless SWP_NOACTIVATE is set and provided it ends up
    // visible.
    if (topLevel && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hWnd))
        SetActiveWindow(hWnd);
    return TRUE;
}

BOOL ShowWindowHere(HWND hWnd, int nCmdShow)
{
    bool wasVisible, child;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w || w->messageOnly)
            return FALSE;
        wasVisible = w->style & WS_VISIBLE;
        child = w->parent != nullptr;
        // Maximizing only sets the style bit. The minimize commands hide the window.
        if (nCmdShow == SW_SHOWMAXIMIZED)
            w->style |= WS_MAXIMIZE;
        else if (nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE)
            w->style &= ~static_cast<DWORD>(WS_MAXIMIZE);
    }
    const bool show = !(nCmdShow == SW_HIDE || nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED ||
                        nCmdShow == SW_SHOWMINNOACTIVE);
    // Children are never activated, and SW_SHOWNA and SW_SHOWNOACTIVATE show without activating.
    const bool activate = !child && show && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
    if (show != wasVisible) {
        SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        SetWindowPosHere(hWnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                             (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    if (activate && IsWindow(hWnd))
        SetActiveWindow(hWnd);
    // Returns whether the window was visible before the call.
    return wasVisible ? TRUE : FALSE;
}

}  // namespace

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    std::optional<RemoteWindow> rw;
    switch (Locate(hWnd, &rw)) {
    case Where::Gone: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE;
    case Where::OtherProcess: return remote::ShowWindowThere(*rw, nCmdShow);
    // The change runs on the window's own thread. For a window of another process, the request is
    // handed to that process.
    case Where::OtherThread: return OnWindowThread(hWnd, [=] { return ShowWindowHere(hWnd, nCmdShow); });
    case Where::Here: break;
    }
    return ShowWindowHere(hWnd, nCmdShow);
}

BOOL IsWindowVisible(HWND hWnd)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    // A window of another process always reads as not visible. For a local window, it and each of
    // its ancestors must be visible.
    return w && !w->remote && IsVisibleChainLocked(*w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool wasDisabled;
    {
        auto lock = LockUser();
        // Can be called from any thread of this process. The style changes under the lock, and the
        // focus handling below only happens on the window's own thread, where GetFocus applies.
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return FALSE;
        wasDisabled = w->style & WS_DISABLED;
        if (bEnable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    // No change took place, for example a window that is already disabled being disabled again, so
    // no WM_ENABLE is sent.
    if (wasDisabled == !bEnable)
        return wasDisabled ? TRUE : FALSE;
    if (!bEnable && Locate(hWnd) == Where::Here) {
        HWND f = GetFocus();
        if (f && (f == hWnd || IsChild(hWnd, f)))
            SetFocus(nullptr);  // a disabled window cannot keep the focus
    }
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    switch (Locate(hWnd)) {
    case Where::Gone: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE;
    // Windows of another process cannot be moved.
    case Where::OtherProcess: SetLastError(ERROR_ACCESS_DENIED); return FALSE;
    case Where::OtherThread:
        return OnWindowThread(hWnd, [=] { return SetWindowPosHere(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags); });
    case Where::Here: break;
    }
    return SetWindowPosHere(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    // Never reorders and never activates. With bRepaint FALSE, nothing is invalidated or exposed.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hWnd)
{
    // Does not pass SWP_NOACTIVATE, so a visible top-level window also becomes active.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    if (!w || !lpRect)
        return FALSE;
    RECT r = w->rect;
    // A child's rect is held relative to its parent's client origin and is converted to screen
    // coordinates here. If the parent cannot be found, the offset is 0.
    if (w->parent) {
        Window* p = FindLocked(w->parent);
        POINT o = p ? ClientOriginLocked(*p) : POINT{0, 0};
        r = {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }
    *lpRect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    if (!w || !lpRect)
        return FALSE;
    *lpRect = ClientRectLocked(*w);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = ClientOriginLocked(*w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = ClientOriginLocked(*w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    auto lock = LockUser();
    // A null handle stands for the screen, with an origin of 0,0.
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom) {
        Window* w = FindLocalLocked(hWndFrom);
        if (!w)
            return 0;
        from = ClientOriginLocked(*w);
    }
    if (hWndTo) {
        Window* w = FindLocalLocked(hWndTo);
        if (!w)
            return 0;
        to = ClientOriginLocked(*w);
    }
    // For example, a from origin of (100,50) and a to origin of (30,20) give an offset of (70,30),
    // so the point (5,5) becomes (75,35).
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Last error is cleared so that a zero return, meaning no offset, still reads as success. The
    // return value packs dx into the low word and dy into the high word, each cut to 16 bits.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
