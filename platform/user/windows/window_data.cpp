// What a window holds: its text, its longs, its thread; and the default
// window procedure.
#include "user/detail/queue.h"
#include "user/detail/paint_dc.h"
#include "user/detail/user_state.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <unistd.h>

using namespace pl::user;

namespace {

// Returns the stored text only for a window of another process. For a local window it returns
// nullopt, and *isWindow tells the caller whether the handle exists at all.
std::optional<std::wstring> RemoteText(HWND h, bool* isWindow)
{
    auto lock = LockUser();
    Window* w = FindLocked(h);
    *isWindow = w != nullptr;
    if (w && w->remote)
        return w->text;
    return std::nullopt;
}

}  // namespace

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        if (w->remote) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // The text goes through WM_SETTEXT so the window procedure can handle it. The lock is released
    // before the send.
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    // A zero-size or null buffer is left untouched. Otherwise an empty string is written first, so
    // every later failure still leaves a terminated buffer.
    lpString[0] = L'\0';
    bool isWindow;
    if (auto text = RemoteText(hWnd, &isWindow)) {  // another process's window: its text as found
        // For example, the text "Hello" with nMaxCount 4 copies "Hel" and returns 3.
        size_t n = std::min(text->size(), static_cast<size_t>(nMaxCount - 1));
        std::wmemcpy(lpString, text->data(), n);
        lpString[n] = L'\0';
        return static_cast<int>(n);
    }
    if (!isWindow)
        return 0;
    LRESULT r = SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString));
    // Keeps the procedure's answer within the buffer: -1 becomes 0, and 10 with nMaxCount 4
    // becomes 3. The terminator is then written at that index.
    r = std::clamp<LRESULT>(r, 0, nMaxCount - 1);
    lpString[r] = L'\0';
    return static_cast<int>(r);
}

int GetWindowTextLengthW(HWND hWnd)
{
    bool isWindow;
    if (auto text = RemoteText(hWnd, &isWindow))
        return static_cast<int>(text->size());
    if (!isWindow)
        return 0;
    // A negative answer from the procedure is reported as 0.
    return static_cast<int>(std::max<LRESULT>(0, SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)));
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return 0;
    if (w->remote) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Last error is reset on success, so a stored value of 0 can be told apart from a failure.
    SetLastError(ERROR_SUCCESS);
    switch (nIndex) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child reports its parent, and a top-level window reports its owner.
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_ID: return w->parent ? static_cast<LONG_PTR>(w->id) : reinterpret_cast<LONG_PTR>(w->menu);
    // The style is passed through LONG, so a style with the high bit set (such as WS_POPUP) comes
    // back sign-extended and negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA: return w->userData;
    default:
        // Any other index is a byte offset into the class extra bytes. With 16 extra bytes and an
        // 8-byte LONG_PTR, offsets 0 to 8 are valid and 9 fails. memcpy allows offsets that are
        // not aligned.
        if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

namespace {

// Reads the old value, lets WM_STYLECHANGING edit ss.styleNew, and stores whatever the handler
// left. It looks the window up again because the handler may destroy it. Any nIndex other than
// GWL_STYLE is treated as the extended style. It returns the old value, sign-extended through
// LONG.
LONG_PTR SetStyle(HWND hWnd, int nIndex, LONG_PTR value)
{
    STYLESTRUCT ss{};
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return 0;
        ss.styleOld = nIndex == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return 0;
        if (nIndex == GWL_EXSTYLE) {
            w->exStyle = ss.styleNew;
        } else {
            // Visibility is compared across the whole ancestor chain, so a window whose parent is
            // hidden counts as not visible both before and after the change.
            bool wasVisible = IsVisibleChainLocked(*w);
            w->style = ss.styleNew;
            bool isVisible = IsVisibleChainLocked(*w);
            // A hidden window keeps no update region; one that appears is painted whole.
            if (wasVisible && !isVisible)
                ClearUpdateTreeLocked(*w);
            else if (!wasVisible && isVisible)
                InvalidateTreeLocked(*w, true);
        }
    }
    SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    SetLastError(ERROR_SUCCESS);
    return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
}

}  // namespace

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        return SetStyle(hWnd, nIndex, dwNewLong);
    // Every index other than the two style indices is changed directly under the lock, without
    // sending messages.
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWnd);
    if (!w)
        return 0;
    if (IsDesktop(hWnd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    LONG_PTR old;
    switch (nIndex) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        return old;
    case GWL_HWNDPARENT: {
        if (w->parent) {  // a child's parent changes through SetParent only
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        auto owner = reinterpret_cast<HWND>(dwNewLong);
        // A null owner clears ownership. A non-null owner must be a window of this process and
        // must not be the window itself.
        if (owner && (!FindLocalLocked(owner) || owner == hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = owner;
        SetLastError(ERROR_SUCCESS);
        return old;
    }
    case GWL_ID:
        if (w->parent) {
            old = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT_PTR>(dwNewLong);
        } else {
            old = reinterpret_cast<LONG_PTR>(w->menu);
            w->menu = reinterpret_cast<HMENU>(dwNewLong);
        }
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = dwNewLong;
        return old;
    default:
        // Uses the same byte-offset bounds as GetWindowLongPtrW. It returns the old bytes and then
        // overwrites them.
        if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
            std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
            return old;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return 0;
    // For a window of another process, the process id comes from its remote record and the thread
    // id reads 0. For a local window, it is this process's id and the creating thread.
    if (lpdwProcessId)
        *lpdwProcessId = w->remote ? w->remote->processId : static_cast<DWORD>(::getpid());
    return w->remote ? 0 : w->threadId;
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: {  // the creation text becomes the window text
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Names given as an integer resource are not copied as text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            auto lock = LockUser();
            if (Window* w = FindLocked(hWnd))
                w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        // A null lParam clears the text.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        return TRUE;
    }
    case WM_GETTEXT: {  // wParam: buffer size in characters, terminating zero included
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0)
            return 0;
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        if (!w) {
            out[0] = L'\0';
            return 0;
        }
        // For example, a wParam of 1 copies nothing and writes only the terminator.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        std::wmemcpy(out, w->text.data(), n);
        out[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = LockUser();
        Window* w = FindLocked(hWnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:  // closing a window means destroying it
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {  // painting nothing still validates
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:  // nonzero: the class brush covered the background
        return DefEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_NCPAINT:  // border, client edge and scroll bar
        DrawFrameNow(hWnd);
        return 0;
    case WM_CANCELMODE:  // a window that holds the pen lets it go
        if (GetCapture() == hWnd)
            ReleaseCapture();
        return 0;
    case WM_WINDOWPOSCHANGED: {  // what moved or changed size is told with WM_MOVE / WM_SIZE
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        // The move and size are read from the stored window, not from wp. SetWindowPosHere sets
        // SWP_NOMOVE and SWP_NOSIZE for parts that did not change, so only real changes produce
        // messages.
        if (!wp)
            return 0;
        RECT client;
        POINT origin;
        bool maximized;
        {
            auto lock = LockUser();
            Window* w = FindLocalLocked(hWnd);
            if (!w)
                return 0;
            client = ClientRectLocked(*w);
            RECT in = NonClientInsets(w->style, w->exStyle, w->parent != nullptr);
            origin = {w->rect.left + in.left, w->rect.top + in.top};
            maximized = w->style & WS_MAXIMIZE;
        }
        if (!(wp->flags & SWP_NOMOVE))
            SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!(wp->flags & SWP_NOSIZE))
            SendMessageW(hWnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(client.right, client.bottom));
        return 0;
    }
    case WM_ACTIVATE:  // an activated window takes the focus
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(hWnd);
        return 0;
    case WM_HELP:
    case WM_CONTEXTMENU: {  // a child passes these to its parent, a top-level window to its owner
        HWND up;
        {
            auto lock = LockUser();
            Window* w = FindLocalLocked(hWnd);
            if (!w)
                return 0;
            up = w->parent ? w->parent : w->owner;
        }
        // WM_HELP with nowhere to go answers FALSE, and WM_CONTEXTMENU answers 0.
        return up ? SendMessageW(up, Msg, wParam, lParam) : (Msg == WM_HELP ? FALSE : 0);
    }
    case WM_NCHITTEST: {
        // The coordinates are signed, so points left of or above the origin work. Any point inside
        // the window rect is reported as client area, with the right and bottom edges excluded.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r;
        if (!GetWindowRect(hWnd, &r))
            return HTNOWHERE;
        return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom ? HTCLIENT : HTNOWHERE;
    }
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_QUERYENDSESSION:
        return TRUE;
    default:
        return 0;
    }
}
