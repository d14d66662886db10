// Focus and activation (per thread) and the foreground window (per process).
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/user_state.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

using namespace pl::user;

namespace {

constexpr std::wstring_view kMenuClass = L"#32768";

// True when `o` is owned by `h`, directly or through other owned windows.
bool OwnedByLocked(const Window& o, HWND h)
{
    const Window* c = &o;
    for (int guard = 0; c && c->owner && guard < 64; ++guard) {
        if (c->owner == h)
            return true;
        c = FindLocalLocked(c->owner);
    }
    return false;
}

// The window that takes the activation meant for the top-level window `h`.
// A disabled window has a modal window above it (a dialog, a message box):
// that one, the topmost visible and enabled window `h` owns at any depth,
// takes it, so that the keys and the soft-key bar always belong to what the
// user can answer. `popups` asks for that window even while `h` is enabled
// (SetForegroundWindow's low bit). Menus never take the activation.
HWND ActivationTargetLocked(HWND h, bool popups)
{
    Window* w = FindLocalLocked(h);
    if (!w || (!popups && !(w->style & WS_DISABLED)))
        return h;
    for (HWND t : State().topLevel) {
        Window* o = FindLocalLocked(t);
        if (!o || t == h || o->messageOnly || !(o->style & WS_VISIBLE) || (o->style & WS_DISABLED) ||
            o->threadId != w->threadId)
            continue;
        if (o->cls && o->cls->name == kMenuClass)
            continue;
        if (OwnedByLocked(*o, h))
            return t;
    }
    return h;
}

// Brings a top-level window to the top of its band (topmost or not), with the
// visible windows it owns kept above it in their order, as activation does:
// a dialog never ends up beneath the window it is modal to.
void RaiseLocked(HWND h)
{
    Window* w = FindLocalLocked(h);
    if (!w || w->parent || w->messageOnly)
        return;
    auto& top = State().topLevel;
    std::vector<HWND> owned;
    for (HWND t : top) {
        Window* o = FindLocalLocked(t);
        if (o && t != h && (o->style & WS_VISIBLE) && !(o->exStyle & WS_EX_TOPMOST) && OwnedByLocked(*o, h))
            owned.push_back(t);
    }
    std::erase(top, h);
    for (HWND t : owned)
        std::erase(top, t);
    auto pos = top.begin();
    if (!(w->exStyle & WS_EX_TOPMOST))
        while (pos != top.end() && FindLocked(*pos) && (FindLocked(*pos)->exStyle & WS_EX_TOPMOST))
            ++pos;
    pos = top.insert(pos, h);
    top.insert(pos, owned.begin(), owned.end());
}

// Activation on the calling thread; `h` is one of its top-level windows or NULL.
HWND Activate(HWND h)
{
    ThreadQueue& q = CurrentQueue();
    HWND old;
    {
        auto lock = LockUser();
        if (h && !FindLocalLocked(h))
            return nullptr;  // went away before carried work reached its thread
        if (h) {
            // A request made before a modal window came up (carried here from
            // another thread or process) must not take the activation from it.
            h = ActivationTargetLocked(h, false);
            State().foreground = h;
            RaiseLocked(h);
        }
        old = q.active;
        if (old == h)
            return old;
        q.active = h;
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
        // The low bit asks for the window's open dialog rather than the window;
        // a disabled window gives way to its modal window in any case.
        target = ActivationTargetLocked(t->hwnd, lowBit);
        tid = FindLocalLocked(target)->threadId;
        State().foreground = target;
        RaiseLocked(target);
    }
    // The window's thread looks again when it carries the activation out: a
    // dialog may have come up in between (Activate gives way to it).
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
