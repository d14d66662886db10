// Pen and keys: from the front ends to the windows' queues; capture, key
// state, tap-and-hold recognition.
#include "user/detail/input.h"

#include "aygshell.h"
#include "user/detail/paint_dc.h"
#include "user/detail/queue.h"
#include "user/detail/screen.h"
#include "user/detail/shell_ui.h"
#include "user/painting/style_painter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace pl::user;

namespace {

enum class Mode { None, Window, ScrollBar, SoftKey };

struct PenState {
    std::mutex m;
    std::condition_variable cv;
    bool down = false;
    bool hold = false;     // recognise tap-and-hold at once (right click)
    bool swallow = false;  // a gesture took this stroke: its moves and pen-up are dropped
    POINT downPt{}, pt{};
    std::chrono::steady_clock::time_point downTime;
    uint64_t stroke = 0;
    Mode mode = Mode::None;
    HWND target = nullptr;
    RECT bar{};   // the scroll bar being dragged, screen coordinates
    int grab = 0;  // pen offset from the thumb's top
};

PenState& Pen()
{
    static auto* p = new PenState;
    return *p;
}

HWND g_capture = nullptr;  // guarded by the user lock
// The top-level window whose thread took each held key's press (null: none),
// guarded by the user lock.
HWND g_pressRoot[256];
std::atomic<uint64_t> g_gestures{0};
std::atomic<DWORD> g_holdMs{500};
std::atomic<bool> g_toggled[256];

LPARAM ClientPointLocked(HWND h, POINT screen)
{
    Window* w = FindLocalLocked(h);
    if (!w)
        return 0;
    POINT o = ClientOriginLocked(*w);
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x - o.x)),
                      static_cast<WORD>(static_cast<SHORT>(screen.y - o.y)));
}

WPARAM KeyFlags(bool penDown)
{
    WPARAM f = penDown ? MK_LBUTTON : 0;
    if (IsKeyDown(VK_SHIFT))
        f |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL))
        f |= MK_CONTROL;
    return f;
}

// The scroll bar's rectangle of a window in screen coordinates, or empty.
RECT ScrollBarScreenRectLocked(const Window& w)
{
    if (!(w.style & WS_VSCROLL))
        return {0, 0, 0, 0};
    RECT wr = WindowScreenRectLocked(w);
    RECT in = NonClientInsets(w.style, w.exStyle, w.parent != nullptr);
    int sbw = GetSystemMetrics(SM_CXVSCROLL);
    return {wr.right - in.right, wr.top + in.top, wr.right - in.right + sbw, wr.bottom - in.bottom};
}

void PostScroll(HWND h, int code, int pos)
{
    PostMessageW(h, WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
}

// The window that gets a stroke's later messages: the capture window while
// one is set, else the window the pen went down on.
HWND StrokeTargetLocked(HWND implicitTarget)
{
    if (g_capture && FindLocalLocked(g_capture))
        return g_capture;
    return implicitTarget;
}

// A tap on a top-level window that is not active activates it first, as the
// device does (WM_MOUSEACTIVATE may refuse). Runs on the window's thread
// before the pen message (carried work comes before input).
void ActivateOnTap(HWND root, HWND target)
{
    PostTaskToWindowThread(root, [root, target]() -> LRESULT {
        if (GetActiveWindow() == root || !IsWindowVisible(root))
            return 0;
        LRESULT r = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT)
            SetForegroundWindow(root);
        return 0;
    });
}

void RedrawBarOnItsThread(HWND h)
{
    PostTaskToWindowThread(h, [h]() -> LRESULT {
        DrawScrollBarNow(h);
        return 0;
    });
}

}  // namespace

namespace pl::user::input {

void SetHoldTime(DWORD ms)
{
    g_holdMs = ms;
}

uint64_t GestureCount()
{
    return g_gestures.load();
}

bool PenIsDown()
{
    std::lock_guard l(Pen().m);
    return Pen().down;
}

void PenDown(POINT pt, bool hold)
{
    PenState& p = Pen();
    SetCursorPos(pt);
    SetKeyDown(VK_LBUTTON, true);
    {
        std::lock_guard l(p.m);
        p.down = true;
        p.hold = hold;
        p.swallow = false;
        p.downPt = p.pt = pt;
        p.downTime = std::chrono::steady_clock::now();
        ++p.stroke;
        p.mode = Mode::None;
        p.target = nullptr;
    }
    p.cv.notify_all();

    RECT softKeys = SoftKeyBarRect();
    if (PtInRect(&softKeys, pt)) {
        {
            std::lock_guard l(p.m);
            p.mode = Mode::SoftKey;
        }
        PressSoftKey(pt.x < softKeys.left + (softKeys.right - softKeys.left) / 2 ? 0 : 1);
        return;
    }

    HWND target = nullptr, root = nullptr, disabledRoot = nullptr;
    bool onBar = false;
    ScrollBarState sb;
    RECT bar{};
    LPARAM at = 0;
    {
        auto lock = LockUser();
        if (g_capture && FindLocalLocked(g_capture)) {
            target = g_capture;
        } else {
            g_capture = nullptr;
            target = WindowFromPointLocked(pt, &disabledRoot);
            if (Window* w = target ? FindLocalLocked(target) : nullptr) {
                bar = ScrollBarScreenRectLocked(*w);
                onBar = PtInRect(&bar, pt);
                sb = w->vscroll;
            }
        }
        if (Window* w = target ? FindLocalLocked(target) : nullptr) {
            root = RootLocked(*w)->hwnd;
            at = ClientPointLocked(target, pt);
        }
    }
    if (!target) {
        // A tap on a window that a modal window disables does nothing there,
        // but brings that modal window forward, should it be hidden.
        if (disabledRoot)
            SetForegroundWindow(disabledRoot);
        return;
    }
    ActivateOnTap(root, target);
    if (!onBar) {
        {
            std::lock_guard l(p.m);
            p.mode = Mode::Window;
            p.target = target;
        }
        PostInputMessage(target, WM_LBUTTONDOWN, KeyFlags(true), at);
        return;
    }
    if (!style::VScrollCanScroll(sb))
        return;
    RECT local{0, 0, bar.right - bar.left, bar.bottom - bar.top};
    auto parts = style::VScrollBarParts(local, sb);
    POINT lp{pt.x - bar.left, pt.y - bar.top};
    if (PtInRect(&parts.thumb, lp)) {
        {
            auto lock = LockUser();
            if (Window* w = FindLocalLocked(target)) {
                w->vscroll.tracking = true;
                w->vscroll.trackPos = w->vscroll.pos;
            }
        }
        std::lock_guard l(p.m);
        p.mode = Mode::ScrollBar;
        p.target = target;
        p.bar = bar;
        p.grab = lp.y - parts.thumb.top;
        return;
    }
    int code = PtInRect(&parts.up, lp)     ? SB_LINEUP
               : PtInRect(&parts.down, lp) ? SB_LINEDOWN
               : lp.y < parts.thumb.top    ? SB_PAGEUP
                                           : SB_PAGEDOWN;
    PostScroll(target, code, 0);
    PostScroll(target, SB_ENDSCROLL, 0);
}

void PenMove(POINT pt)
{
    PenState& p = Pen();
    Mode mode;
    HWND target;
    RECT bar;
    int grab;
    {
        std::lock_guard l(p.m);
        if (!p.down)
            return;  // touch-like: no moves while the pen is up
        p.pt = pt;
        if (p.swallow)
            return;
        mode = p.mode;
        target = p.target;
        bar = p.bar;
        grab = p.grab;
    }
    p.cv.notify_all();
    SetCursorPos(pt);
    if (mode == Mode::Window) {
        HWND to;
        LPARAM at;
        {
            auto lock = LockUser();
            to = StrokeTargetLocked(target);
            at = ClientPointLocked(to, pt);
        }
        PostInputMessage(to, WM_MOUSEMOVE, KeyFlags(true), at);
    } else if (mode == Mode::ScrollBar) {
        int pos;
        bool changed = false;
        {
            auto lock = LockUser();
            Window* w = FindLocalLocked(target);
            if (!w)
                return;
            RECT local{0, 0, bar.right - bar.left, bar.bottom - bar.top};
            pos = style::VScrollPosForThumb(local, w->vscroll, pt.y - bar.top - grab);
            changed = pos != w->vscroll.trackPos;
            w->vscroll.trackPos = pos;
        }
        if (changed) {
            PostScroll(target, SB_THUMBTRACK, pos);
            RedrawBarOnItsThread(target);
        }
    }
}

void PenUp(POINT pt)
{
    PenState& p = Pen();
    Mode mode;
    HWND target;
    bool swallowed;
    {
        std::lock_guard l(p.m);
        if (!p.down)
            return;
        p.down = false;
        p.pt = pt;
        swallowed = p.swallow;
        mode = p.mode;
        target = p.target;
        p.mode = Mode::None;
        p.target = nullptr;
    }
    p.cv.notify_all();
    SetCursorPos(pt);
    SetKeyDown(VK_LBUTTON, false);
    if (mode == Mode::ScrollBar) {
        int pos = 0;
        {
            auto lock = LockUser();
            Window* w = FindLocalLocked(target);
            if (!w)
                return;
            pos = w->vscroll.trackPos;
            w->vscroll.tracking = false;
        }
        PostScroll(target, SB_THUMBPOSITION, pos);
        PostScroll(target, SB_ENDSCROLL, 0);
        RedrawBarOnItsThread(target);
        return;
    }
    if (mode != Mode::Window || swallowed)
        return;
    HWND to;
    LPARAM at;
    {
        auto lock = LockUser();
        to = StrokeTargetLocked(target);
        at = ClientPointLocked(to, pt);
    }
    PostInputMessage(to, WM_LBUTTONUP, KeyFlags(false), at);
}

HWND KeyTarget()
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(State().foreground);
    if (!w || !(w->style & WS_VISIBLE)) {
        w = nullptr;
        for (HWND t : State().topLevel)
            if (Window* c = FindLocalLocked(t); c && (c->style & WS_VISIBLE)) {
                w = c;
                break;
            }
    }
    if (!w || !w->queue)
        return nullptr;
    HWND to = w->hwnd;
    if (w->queue->focus && FindLocalLocked(w->queue->focus))
        to = w->queue->focus;
    else if (w->queue->active && FindLocalLocked(w->queue->active))
        to = w->queue->active;
    // A disabled window (or one inside a disabled window) takes no keys.
    Window* t = FindLocalLocked(to);
    return t && IsEnabledChainLocked(*t) ? to : nullptr;
}

void Key(UINT vk, bool down)
{
    vk &= 0xFF;
    bool was = IsKeyDown(static_cast<int>(vk));
    SetKeyDown(static_cast<int>(vk), down);
    if (down && !was)
        g_toggled[vk] = !g_toggled[vk];
    if ((vk == VK_TSOFT1 || vk == VK_TSOFT2) && SoftKeyBarOwnerShown()) {
        if (down && !was)
            PressSoftKey(vk == VK_TSOFT1 ? 0 : 1);
        return;
    }
    HWND to = KeyTarget();
    {
        // A key press is one press: its repeats and its release belong to the
        // window that took the press. When a modal window came up meanwhile
        // (the press opened a dialog, a menu or a question), they go nowhere,
        // so the key that opened a dialog cannot also act inside it.
        auto lock = LockUser();
        Window* t = to ? FindLocalLocked(to) : nullptr;
        HWND root = t ? RootLocked(*t)->hwnd : nullptr;
        if (down && !was) {
            g_pressRoot[vk] = root;
        } else {
            const bool same = root && g_pressRoot[vk] == root;
            if (!down)
                g_pressRoot[vk] = nullptr;
            if (!same)
                return;
        }
    }
    if (!to)
        return;
    LPARAM lp = 1;
    if (was)
        lp |= LPARAM(1) << 30;
    if (!down)
        lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    PostInputMessage(to, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}

void Char(WCHAR c)
{
    if (HWND to = KeyTarget())
        PostInputMessage(to, WM_CHAR, static_cast<WPARAM>(c), 1);
}

bool PressSoftKey(int index)
{
    HWND owner = SoftKeyBarOwnerShown();
    if (!owner || !SoftKeyBarOf(owner) || index < 0 || index > 1)
        return false;
    // Queued with the pen and key input, so that it cannot overtake a tap
    // given before it; read and pressed on the owner's thread, where the
    // bar's state belongs.
    return PostInputMessage(owner, kSoftKeyPressMessage, static_cast<WPARAM>(index), 0) != FALSE;
}

void RunSoftKeyPress(HWND owner, int index)
{
    auto bar = SoftKeyBarOf(owner);
    if (!bar || index < 0 || index > 1)
        return;
    // A press queued before a modal window came up over the bar's owner (a
    // second tap while the first one's dialog opened) belongs to no key the
    // user can see now.
    if (!IsWindowEnabled(owner))
        return;
    SoftKeyInfo k = bar->Key(index);
    if (k.present && k.enabled)
        bar->Press(index);
}

}  // namespace pl::user::input

HWND SetCapture(HWND hWnd)
{
    HWND old;
    {
        auto lock = LockUser();
        if (!FindLocalLocked(hWnd))
            return nullptr;
        old = g_capture && FindLocalLocked(g_capture) ? g_capture : nullptr;
        g_capture = hWnd;
    }
    if (old && old != hWnd)
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        auto lock = LockUser();
        old = g_capture && FindLocalLocked(g_capture) ? g_capture : nullptr;
        g_capture = nullptr;
    }
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto lock = LockUser();
    return g_capture && FindLocalLocked(g_capture) ? g_capture : nullptr;
}

SHORT GetKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255)
        return 0;
    SHORT s = 0;
    if (IsKeyDown(nVirtKey))
        s = static_cast<SHORT>(0x8000);
    if (g_toggled[nVirtKey])
        s |= 1;
    return s;
}

SHORT GetAsyncKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255)
        return 0;
    return IsKeyDown(nVirtKey) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    *lpPoint = CursorPos();
    return TRUE;
}

HWND WindowFromPoint(POINT Point)
{
    auto lock = LockUser();
    return WindowFromPointLocked(Point);
}

DWORD SHRecognizeGesture(SHRGINFO* shrg)
{
    if (!shrg || shrg->cbSize < 20 || !IsWindow(shrg->hwndClient))
        return 0;
    PenState& p = Pen();
    {
        std::unique_lock l(p.m);
        if (!p.down || p.swallow)
            return 0;
        const uint64_t stroke = p.stroke;
        const POINT start = p.downPt;
        DWORD ms = g_holdMs.load() * ((shrg->dwFlags & SHRG_LONGDELAY) ? 2 : 1);
        auto deadline = p.downTime + std::chrono::milliseconds(ms);
        const int slop = std::max(GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK));
        for (;;) {
            if (!p.down || p.stroke != stroke)
                return 0;
            if (std::abs(p.pt.x - start.x) > slop || std::abs(p.pt.y - start.y) > slop)
                return 0;
            if (p.hold || std::chrono::steady_clock::now() >= deadline)
                break;
            p.cv.wait_until(l, deadline);
        }
        p.swallow = true;
    }
    ++g_gestures;
    if (shrg->dwFlags & SHRG_RETURNCMD)
        return GN_CONTEXTMENU;
    HWND to = (shrg->dwFlags & SHRG_NOTIFYPARENT) ? GetParent(shrg->hwndClient) : shrg->hwndClient;
    if (to) {
        NMRGINFO info{};
        info.hdr.hwndFrom = shrg->hwndClient;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(shrg->hwndClient));
        info.hdr.code = GN_CONTEXTMENU;
        info.ptAction = shrg->ptDown;
        ClientToScreen(shrg->hwndClient, &info.ptAction);
        SendMessageW(to, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    }
    return GN_CONTEXTMENU;
}
