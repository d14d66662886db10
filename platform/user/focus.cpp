// Focus and activation (per thread) and the foreground window (per process).
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/user_state.h"

#include <optional>

using namespace pl::user;

namespace {

// Activation on the calling thread; `h` is one of its top-level windows or NULL.
HWND Activate(HWND h)
{
    ThreadQueue& q = CurrentQueue();
    HWND old;
    {
        auto lock = LockUser();
        if (h && !FindLocalLocked(h))
            return nullptr;  // went away before carried work reached its thread
        old = q.active;
        if (old == h)
            return old;
        q.active = h;
        if (h)
            State().foreground = h;
    }
    if (old && IsWindow(old))
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
    if (h) {
        SendMessageW(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    } else {
        bool focusWasInside;
        {
            auto lock = LockUser();
            focusWasInside = old && q.focus && (q.focus == old || IsDescendantLocked(old, q.focus));
        }
        if (focusWasInside)
            SetFocus(nullptr);
    }
    return old;
}

}  // namespace

HWND SetActiveWindow(HWND hWnd)
{
    ThreadQueue& q = CurrentQueue();
    HWND root = nullptr;
    if (hWnd) {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return nullptr;
        if (w->threadId != q.threadId || w->messageOnly) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return nullptr;
        }
        root = RootLocked(*w)->hwnd;
    }
    return Activate(root);
}

HWND GetActiveWindow()
{
    ThreadQueue& q = CurrentQueue();
    auto lock = LockUser();
    return q.active;
}

HWND SetFocus(HWND hWnd)
{
    ThreadQueue& q = CurrentQueue();
    HWND before;  // what the caller saw as the focus, whatever activation does on the way
    {
        auto lock = LockUser();
        before = q.focus;
    }
    if (hWnd) {
        HWND root;
        bool activate;
        {
            auto lock = LockUser();
            Window* w = FindLocalLocked(hWnd);
            if (!w)
                return nullptr;
            if (w->threadId != q.threadId || w->messageOnly) {
                SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
                return nullptr;
            }
            root = RootLocked(*w)->hwnd;
            activate = q.active != root;
        }
        if (activate)
            Activate(root);
        if (!IsWindow(hWnd))
            return nullptr;
    }
    HWND old;
    {
        auto lock = LockUser();
        old = q.focus;
        if (old == hWnd)
            return before;
        q.focus = hWnd;
    }
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    bool stillOurs;
    {
        auto lock = LockUser();
        stillOurs = hWnd && q.focus == hWnd;
    }
    if (stillOurs)
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return before;
}

HWND GetFocus()
{
    ThreadQueue& q = CurrentQueue();
    auto lock = LockUser();
    return q.focus;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    // The lowest bit asks for the window's most recent visible owned window
    // (an open dialog) instead of the window itself.
    const auto raw = reinterpret_cast<uintptr_t>(hWnd);
    const bool lowBit = raw & 1;
    hWnd = reinterpret_cast<HWND>(raw & ~static_cast<uintptr_t>(1));
    HWND target;
    DWORD tid;
    {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        if (w->remote) {
            RemoteWindow rw = *w->remote;
            lock.unlock();
            return remote::SetForegroundThere(rw, lowBit);
        }
        if (w->state != WindowState::Alive || w->messageOnly || IsDesktop(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Window* t = RootLocked(*w);
        if (lowBit) {
            for (HWND h : State().topLevel) {
                Window* o = FindLocalLocked(h);
                if (o && o->owner == t->hwnd && (o->style & WS_VISIBLE)) {
                    t = o;
                    break;
                }
            }
        }
        target = t->hwnd;
        tid = t->threadId;
        State().foreground = target;
        auto& top = State().topLevel;
        std::erase(top, target);
        auto pos = top.begin();
        if (!(t->exStyle & WS_EX_TOPMOST))
            while (pos != top.end() && FindLocked(*pos) && (FindLocked(*pos)->exStyle & WS_EX_TOPMOST))
                ++pos;
        top.insert(pos, target);
    }
    if (tid == CurrentQueue().threadId)
        Activate(target);
    else
        PostTaskToWindowThread(target, [target] { return reinterpret_cast<LRESULT>(Activate(target)); });
    NotifyForeground(target);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto lock = LockUser();
    HWND f = State().foreground;
    return f && FindLocked(f) ? f : nullptr;
}
