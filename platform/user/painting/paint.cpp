// Update regions and WM_PAINT synthesis (the paint DCs are in paint_dc.cpp).
#include "user/detail/queue.h"
#include "user/detail/user_state.h"
#include "user/detail/screen.h"
#include "gdi/detail/surface_dc.h"

#include <algorithm>

namespace pl::user {
namespace {

// The graphics library's region objects, read as rectangle lists.
bool ReadGdiRegion(HRGN rgn, std::vector<RECT>& rects)
{
    // False when the handle is not a graphics-library region.
    gdi::Region r;
    if (!gdi::RegionOf(rgn, r))
        return false;
    rects = r.Rects();
    return true;
}

// Can be replaced through SetRegionReader; with it null, InvalidateRgn invalidates the whole
// client area and ValidateRgn leaves a given region's area unvalidated.
RegionReaderFn g_regionReader = &ReadGdiRegion;

// After an update region changed: keeps the thread's count of windows due a
// paint, and wakes the thread when one became due.
void NoteRegionChange(Window& w, bool wasEmpty)
{
    // Only a change between empty and non-empty moves paintCount: an Add to an empty region counts
    // +1 and wakes the thread, and clearing a non-empty region counts -1 without waking it; an
    // emptied region also drops any pending erase.
    bool isEmpty = w.update.Empty();
    if (isEmpty)
        w.erasePending = false;
    if (wasEmpty == isEmpty || !w.queue)
        return;
    ThreadQueue& q = *w.queue;
    {
        std::lock_guard l(q.m);
        q.paintCount += isEmpty ? -1 : 1;
        if (!isEmpty) {
            q.changeBits |= QS_PAINT;
            ++q.seq;
        }
    }
    if (!isEmpty)
        Notify(q);
}

bool Paintable(const Window& w)
{
    return w.queue && !w.remote && !w.messageOnly && w.state == WindowState::Alive;
}

// A depth-first search in which a hidden window cuts off its whole subtree; a window is tested
// before its children, and only once the walk has reached the filter window, or when there is no
// filter.
HWND FindIn(HWND h, const ThreadQueue& q, HWND filter, bool underFilter)
{
    Window* w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    underFilter = underFilter || !filter || filter == h;
    if (underFilter && w->threadId == q.threadId && !w->update.Empty() && Paintable(*w))
        return h;
    for (HWND c : w->children)
        if (HWND found = FindIn(c, q, filter, underFilter))
            return found;
    return nullptr;
}

}  // namespace

void SetRegionReader(RegionReaderFn fn)
{
    g_regionReader = fn;
}

void InvalidateLocked(Window& w, const RECT* clientRect, bool erase)
{
    // An invisible window, or one that isn't alive and local, is never marked dirty.
    if (!Paintable(w) || !IsVisibleChainLocked(w))
        return;
    RECT client = ClientRectLocked(w);
    // The rectangle is clipped to the client area: client 0,0,100,50 and a request of 80,40,200,90
    // add 80,40,100,50.
    RECT r = clientRect ? IntersectR(*clientRect, client) : client;
    if (IsRectEmptyR(r))
        return;
    bool wasEmpty = w.update.Empty();
    w.update.Add(r);
    if (erase)
        w.erasePending = true;
    NoteRegionChange(w, wasEmpty);
    // Without WS_CLIPCHILDREN the parent's paint draws over its children:
    // they paint again after it (parents are painted first).
    if (!(w.style & WS_CLIPCHILDREN))
        InvalidateChildrenUnderLocked(w, r, erase);
}

void InvalidateChildrenUnderLocked(Window& w, const RECT& clientArea, bool erase)
{
    POINT po = ClientOriginLocked(w);
    for (HWND c : std::vector<HWND>(w.children)) {
        Window* cw = FindLocked(c);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        // The area is moved from the parent's client coordinates to the child's: with parent
        // origin (10,20), child origin (15,30) and hit left/top (5,10), local left/top is (0,0).
        RECT hit = IntersectR(clientArea, cw->rect);  // both in w's client coordinates
        if (IsRectEmptyR(hit))
            continue;
        POINT co = ClientOriginLocked(*cw);
        RECT local{hit.left + po.x - co.x, hit.top + po.y - co.y, hit.right + po.x - co.x,
                   hit.bottom + po.y - co.y};
        RECT cc = ClientRectLocked(*cw);
        // The hit reaches past the child's client area into its frame.
        if (local.left < 0 || local.top < 0 || local.right > cc.right || local.bottom > cc.bottom) {
            MarkFrameDirtyLocked(*cw);  // the frame is drawn with the next paint
            // When the frame is marked dirty, the whole client area is invalidated so it paints
            // together with the frame.
            if (cw->frameDirty) {
                InvalidateLocked(*cw, nullptr, erase);
                continue;
            }
        }
        InvalidateLocked(*cw, &local, erase);
    }
}

void ValidateLocked(Window& w, const RECT* clientRect)
{
    bool wasEmpty = w.update.Empty();
    if (clientRect)
        w.update.Subtract(*clientRect);
    else
        w.update.Clear();
    NoteRegionChange(w, wasEmpty);
}

void ClearUpdateLocked(Window& w)
{
    ValidateLocked(w, nullptr);
}

// Drops any part of the update region lying outside the current client rectangle.
void ClipUpdateLocked(Window& w)
{
    bool wasEmpty = w.update.Empty();
    w.update.Clip(ClientRectLocked(w));
    NoteRegionChange(w, wasEmpty);
}

void InvalidateTreeLocked(Window& w, bool erase)
{
    MarkFrameDirtyLocked(w);
    InvalidateLocked(w, nullptr, erase);
    for (HWND c : w.children)
        if (Window* cw = FindLocked(c))
            InvalidateTreeLocked(*cw, erase);
}

void ClearUpdateTreeLocked(Window& w)
{
    ClearUpdateLocked(w);
    for (HWND c : w.children)
        if (Window* cw = FindLocked(c))
            ClearUpdateTreeLocked(*cw);
}

HWND FindPaintWindowLocked(const ThreadQueue& q, HWND filter)
{
    // The filter value -1 never matches any window.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return nullptr;
    for (HWND h : State().topLevel)
        if (HWND found = FindIn(h, q, filter, false))
            return found;
    return nullptr;
}

}  // namespace pl::user

using namespace pl::user;

namespace {

// The window for an update-region call from any thread: FALSE for a window
// that is gone or on its way out.
Window* PaintTargetLocked(HWND h)
{
    // An unknown handle returns null without setting an error; a remote window or one not alive
    // sets ERROR_INVALID_WINDOW_HANDLE.
    Window* w = FindLocked(h);
    if (!w)
        return nullptr;
    if (w->remote || w->state != WindowState::Alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

}  // namespace

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    auto lock = LockUser();
    // Every top-level tree is invalidated, frames included.
    if (!hWnd) {  // every window
        for (HWND h : std::vector<HWND>(State().topLevel))
            if (Window* w = FindLocked(h))
                InvalidateTreeLocked(*w, bErase);
        return TRUE;
    }
    Window* w = PaintTargetLocked(hWnd);
    if (!w)
        return FALSE;
    InvalidateLocked(*w, lpRect, bErase);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    auto lock = LockUser();
    Window* w = PaintTargetLocked(hWnd);
    if (!w)
        return FALSE;
    ValidateLocked(*w, lpRect);
    return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase)
{
    std::vector<RECT> rects;
    // The region is read before the user lock is taken; exact is false when it can't be read.
    bool exact = !hRgn || (g_regionReader && g_regionReader(hRgn, rects));
    auto lock = LockUser();
    Window* w = PaintTargetLocked(hWnd);
    if (!w)
        return FALSE;
    if (!hRgn || !exact) {
        InvalidateLocked(*w, nullptr, bErase);  // more than asked is safe; less is not
    } else {
        for (const RECT& r : rects)
            InvalidateLocked(*w, &r, bErase);
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn)
{
    std::vector<RECT> rects;
    bool exact = !hRgn || (g_regionReader && g_regionReader(hRgn, rects));
    auto lock = LockUser();
    Window* w = PaintTargetLocked(hWnd);
    if (!w)
        return FALSE;
    // An unreadable region validates nothing, because validating too much would lose paints.
    if (!hRgn)
        ValidateLocked(*w, nullptr);
    else if (exact)
        for (const RECT& r : rects)
            ValidateLocked(*w, &r);
    return TRUE;
}

// Reports the bounds of the update region; the erase argument is ignored, and an unknown window
// gives an empty rectangle.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w) {
        if (lpRect)
            *lpRect = {0, 0, 0, 0};
        return FALSE;
    }
    RECT b = w->update.Bounds();
    if (lpRect)
        *lpRect = b;
    return w->update.Empty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    bool due;
    {
        auto lock = LockUser();
        Window* w = PaintTargetLocked(hWnd);
        if (!w)
            return FALSE;
        // Whether a paint is due is decided under the lock, and WM_PAINT is sent only after the
        // lock is released.
        due = !w->update.Empty() && IsVisibleChainLocked(*w);
    }
    if (due)
        SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}
