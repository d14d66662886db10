// Creating and destroying windows, IsWindow, the desktop window and the hooks
// the class library and the host install.
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/user_state.h"
#include "user/detail/screen.h"

#include "kernel/detail/threads.h"

#include <algorithm>

namespace pl::user {
namespace {

// Per-thread hook that CreateWindowExW calls once for each window, after the window is in the
// table and before WM_NCCREATE. Because it is thread_local, a hook set on one thread sees only the
// windows created on that thread. A null fn means there is no hook.
struct CreateHook {
    CreateHookFn fn = nullptr;
    void* context = nullptr;
};
thread_local CreateHook t_createHook;

// One observer for the whole process, shared by all threads; a null value means NotifyForeground
// does nothing.
ForegroundObserverFn g_foregroundObserver = nullptr;

// Returns the owning pointer to the window rather than a raw one, so the caller can keep the
// object alive after it leaves the table. The caller must hold the user lock. An unknown handle
// yields null.
std::shared_ptr<Window> RefLocked(HWND h)
{
    auto& s = State();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    return it == s.windows.end() ? nullptr : it->second;
}

// Recurses through the whole child tree. Once a window is marked Destroying, DestroyWindow on it
// or on any descendant fails with ERROR_INVALID_WINDOW_HANDLE, so handlers running during teardown
// cannot start a second destruction.
void MarkDestroyingLocked(Window& w)
{
    w.state = WindowState::Destroying;
    for (HWND c : w.children)
        if (Window* cw = FindLocked(c))
            MarkDestroyingLocked(*cw);
}

// Returns a copy taken under the lock, so the recursive senders below can send messages with the
// lock released. A handle no longer in the table gives an empty list.
std::vector<HWND> ChildrenOf(HWND h)
{
    auto lock = LockUser();
    Window* w = FindLocked(h);
    return w ? w->children : std::vector<HWND>{};
}

// WM_DESTROY: the window first, then its children.
void SendDestroyTree(HWND h)
{
    SendMessageW(h, WM_DESTROY, 0, 0);
    // The child list is read only after WM_DESTROY has returned, so children that the handler
    // created or removed are taken into account.
    for (HWND c : ChildrenOf(h))
        SendDestroyTree(c);
}

// WM_NCDESTROY: the children first, then the window, which then leaves the table.
void FinishTree(HWND h)
{
    for (HWND c : ChildrenOf(h))
        FinishTree(c);
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    // The lock is taken only after WM_NCDESTROY has been handled. keep holds a reference across
    // RemoveWindowLocked so the Window outlives its own removal. If a handler already removed the
    // window, RefLocked returns null and nothing happens.
    auto lock = LockUser();
    if (auto keep = RefLocked(h))
        RemoveWindowLocked(*keep);
}

// The thread's next window to activate when `leaving` goes: its owner when
// that is visible, else the topmost visible window of the thread.
HWND NextActiveLocked(HWND leaving, DWORD tid)
{
    Window* w = FindLocked(leaving);
    if (w && w->owner)
        if (Window* o = FindLocalLocked(w->owner); o && o->threadId == tid && (o->style & WS_VISIBLE))
            return o->hwnd;
    // The scan runs from the front of topLevel, where CreateWindowExW and ReorderLocked put the
    // highest windows, so the first match is the highest one. The leaving window and anything
    // under it are skipped.
    for (HWND h : State().topLevel) {
        Window* t = FindLocalLocked(h);
        if (h != leaving && t && t->threadId == tid && (t->style & WS_VISIBLE) && !IsDescendantLocked(leaving, h))
            return h;
    }
    return nullptr;
}

// The client size and client origin are read under the lock, and both messages are sent after the
// lock is released, because the handlers may call back into these functions. For example, a rect
// left of 100 with a left non-client inset of 8 gives an x of 108 in WM_MOVE.
void SendSizeAndMove(HWND h)
{
    RECT client;
    POINT origin;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(h);
        if (!w)
            return;
        client = ClientRectLocked(*w);
        RECT in = NonClientInsets(w->style, w->exStyle, w->parent != nullptr);
        origin = {w->rect.left + in.left, w->rect.top + in.top};
    }
    SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessageW(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

}  // namespace

void SetThreadCreateHook(CreateHookFn fn, void* context)
{
    t_createHook = {fn, context};
}

void SetForegroundObserver(ForegroundObserverFn fn)
{
    g_foregroundObserver = fn;
}

void NotifyForeground(HWND h)
{
    if (auto fn = g_foregroundObserver)
        fn(h);
}

RECT ScreenRect()
{
    auto lock = LockUser();
    return State().screen;
}

void SetScreenRect(const RECT& r)
{
    auto lock = LockUser();
    State().screen = r;
    // Keeps the desktop window's rect in step with the screen. Before the desktop exists there is
    // nothing to update; DesktopLocked copies the screen when it creates it.
    if (Window* d = FindLocked(State().desktop))
        d->rect = r;
}

RECT WorkArea()
{
    auto lock = LockUser();
    return State().workArea;
}

void SetWorkArea(const RECT& r)
{
    auto lock = LockUser();
    State().workArea = r;
}

// Creates the desktop window on the first call and returns the same handle afterwards. The caller
// must hold the user lock. The class object is built here just for this window.
HWND DesktopLocked()
{
    auto& s = State();
    if (!s.desktop) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = L"#32769";
        cls->proc = DefWindowProcW;
        auto w = std::make_shared<Window>();
        w->cls = cls;
        w->proc = DefWindowProcW;
        w->style = WS_VISIBLE | WS_CLIPCHILDREN;
        w->rect = s.screen;
        w->messageOnly = true;  // never in the top-level list, never painted
        s.desktop = AddWindowLocked(w);
    }
    return s.desktop;
}

bool IsDesktop(HWND h)
{
    // A null handle never matches, even before the desktop exists. The shown callers hold the user
    // lock while calling this.
    return h && h == State().desktop;
}

// Destroys a window whose WM_NCCREATE failed: only WM_NCDESTROY reaches it.
void AbandonCreation(HWND h)
{
    {
        // The window is marked Destroying before the lock is dropped, so a DestroyWindow issued
        // from its WM_NCDESTROY handler returns FALSE instead of re-entering.
        auto lock = LockUser();
        if (Window* w = FindLocked(h))
            MarkDestroyingLocked(*w);
    }
    FinishTree(h);
}

}  // namespace pl::user

using namespace pl::user;

HWND GetDesktopWindow()
{
    auto lock = LockUser();
    return DesktopLocked();
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    auto queue = CurrentQueueRef();
    // HWND_MESSAGE makes a message-only window. It has no parent and no owner, it never enters
    // topLevel, and WS_CHILD is ignored for it.
    const bool messageOnly = hWndParent == HWND_MESSAGE;
    const bool child = (dwStyle & WS_CHILD) && !messageOnly;
    HWND h;
    {
        auto lock = LockUser();
        // Passing the desktop as parent is the same as passing none, so the new window becomes
        // top-level.
        HWND parentH = messageOnly || IsDesktop(hWndParent) ? nullptr : hWndParent;
        auto cls = FindClassLocked(lpClassName);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        HWND owner = nullptr;
        if (child && !parentH) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        // A parent must be a window of this process. If it is not, creation fails without setting
        // a last error. A non-child window given a parent is owned by that parent's root window,
        // not by the parent itself.
        if (parentH) {
            Window* p = FindLocalLocked(parentH);
            if (!p)
                return nullptr;
            if (!child)
                owner = RootLocked(*p)->hwnd;
        }
        auto w = std::make_shared<Window>();
        w->cls = cls;
        w->proc = cls->proc;
        w->instance = hInstance;
        // WS_VISIBLE is cleared here. ShowWindow at the end applies it after WM_CREATE, so the
        // window appears through the usual show path.
        w->style = messageOnly ? (dwStyle & ~(WS_VISIBLE | WS_CHILD)) : (dwStyle & ~WS_VISIBLE);
        w->exStyle = dwExStyle;
        w->messageOnly = messageOnly;
        if (child) {
            w->parent = parentH;
            w->id = reinterpret_cast<UINT_PTR>(hMenu);
        } else {
            w->owner = owner;
            w->menu = hMenu;
        }
        if (!child && !messageOnly) {
            const RECT& wa = State().workArea;
            // For a top-level window, CW_USEDEFAULT fills the work area. With a work area of
            // {0,0,1920,1040}, the window becomes 0,0 with a size of 1920x1040. Y is ignored
            // whenever X is defaulted, and the height whenever the width is.
            if (X == CW_USEDEFAULT) {
                X = wa.left;
                Y = wa.top;
            }
            if (nWidth == CW_USEDEFAULT) {
                nWidth = wa.right - wa.left;
                nHeight = wa.bottom - wa.top;
            }
        } else {
            if (X == CW_USEDEFAULT)
                X = Y = 0;
            if (nWidth == CW_USEDEFAULT)
                nWidth = nHeight = 0;
        }
        // Negative sizes become zero. For example, X=10 with nWidth=-5 gives left = right = 10.
        w->rect = {X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
        // The extra bytes are sized from the class's cbWndExtra and start zeroed.
        w->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
        w->threadId = queue->threadId;
        w->queue = queue;
        h = AddWindowLocked(w);
        ++cls->windows;
        if (child) {
            FindLocked(parentH)->children.push_back(h);  // new children go to the bottom
        } else if (!messageOnly) {
            // topLevel keeps its topmost windows first. A new non-topmost window goes directly
            // after the last topmost one: [T1,T2,N1] becomes [T1,T2,new,N1]. A new topmost window
            // goes to the very front.
            auto& top = State().topLevel;
            auto pos = top.begin();
            if (!(dwExStyle & WS_EX_TOPMOST))
                while (pos != top.end() && FindLocked(*pos) && (FindLocked(*pos)->exStyle & WS_EX_TOPMOST))
                    ++pos;
            top.insert(pos, h);
        }
    }
    if (!child && !messageOnly)
        EnsureWindowServer();

    // cs carries the caller's hWndParent (possibly HWND_MESSAGE or the desktop) and the position
    // and size after CW_USEDEFAULT has been resolved.
    CREATESTRUCTW cs{lpParam,  hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                     lpWindowName, lpClassName, dwExStyle};
    if (auto hook = t_createHook; hook.fn)
        hook.fn(h, cs, hook.context);
    // Any handler may destroy the window, so each step re-checks IsWindow. A zero from WM_NCCREATE
    // sends only WM_NCDESTROY. A -1 from WM_CREATE runs the full DestroyWindow.
    if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (IsWindow(h))
            AbandonCreation(h);
        return nullptr;
    }
    if (!IsWindow(h))
        return nullptr;
    if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!IsWindow(h))
        return nullptr;
    SendSizeAndMove(h);
    if ((dwStyle & WS_VISIBLE) && !messageOnly)
        ShowWindow(h, SW_SHOW);
    // The handle is returned only if the window survived its own show.
    return IsWindow(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hWnd)
{
    const DWORD tid = pl::CurrentThreadId();
    std::shared_ptr<Window> keep;
    std::vector<HWND> owned;
    {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        // Only the creating thread can destroy a window, and never a window of another process.
        if (w->remote || w->threadId != tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->state != WindowState::Alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // already on its way out
            return FALSE;
        }
        keep = RefLocked(hWnd);
        // Owned windows on this thread are gathered under the lock and then destroyed with the
        // lock released, because DestroyWindow sends messages. Each of those calls destroys its
        // own owned windows first.
        for (auto& [key, other] : State().windows)
            if (other->owner == hWnd && other->state == WindowState::Alive && other->threadId == tid)
                owned.push_back(other->hwnd);
    }
    for (HWND o : owned)
        DestroyWindow(o);

    ThreadQueue& q = CurrentQueue();
    HWND newFocus = nullptr, newActive = nullptr;
    bool moveFocus = false, moveActive = false;
    {
        auto lock = LockUser();
        // The window is looked up again because the handlers of the owned windows may already have
        // destroyed it.
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return FALSE;
        // w->rect is held in the parent's client coordinates (GetWindowRect adds the parent's
        // client origin), so it can be passed as the parent's area to repaint.
        if ((w->style & WS_VISIBLE) && w->parent && IsVisibleChainLocked(*w))
            if (Window* p = FindLocked(w->parent))
                InvalidateLocked(*p, &w->rect, true);
        if (IsVisibleChainLocked(*w))  // what it covered shows again
            ExposeLocked(WindowScreenRectLocked(*w), hWnd);
        w->style &= ~WS_VISIBLE;
        ClearUpdateTreeLocked(*w);
        if (q.focus && (q.focus == hWnd || IsDescendantLocked(hWnd, q.focus))) {
            moveFocus = true;
            // Focus inside the dying subtree moves to the parent. For a top-level window the
            // parent is null, so the focus is cleared.
            newFocus = w->parent;
        }
        if (q.active == hWnd) {
            moveActive = true;
            newActive = NextActiveLocked(hWnd, tid);
        }
    }
    if (moveActive)
        SetActiveWindow(newActive);
    {
        auto lock = LockUser();
        // Activation has already moved, and WM_ACTIVATE in DefWindowProcW calls SetFocus. The
        // focus test is repeated so a focus that already left the subtree is not moved again.
        moveFocus = moveFocus && q.focus && (q.focus == hWnd || IsDescendantLocked(hWnd, q.focus));
    }
    if (moveFocus)
        SetFocus(newFocus);
    {
        auto lock = LockUser();
        if (Window* w = FindLocalLocked(hWnd))
            MarkDestroyingLocked(*w);
        else
            return TRUE;  // a handler above destroyed it already
    }
    // The whole subtree is marked Destroying first. WM_DESTROY then goes down the tree and
    // WM_NCDESTROY comes back up, removing each window from the table.
    SendDestroyTree(hWnd);
    FinishTree(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    // For a window of another process, the remote record is copied under the lock and the other
    // process is asked with the lock released. For a local window, being in the table is enough.
    std::optional<RemoteWindow> rw;
    {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        if (!w->remote)
            return TRUE;
        rw = *w->remote;
    }
    return remote::IsWindowThere(*rw) ? TRUE : FALSE;
}
