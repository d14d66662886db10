// The window object and its class: what the table behind every HWND holds.
// The window toolkit builds on these (painting, input, controls, menus,
// dialogs); fields it adds belong here, guarded like the others by the user
// lock (user_state.h).
#pragma once
#include "detail_guard.h"
#include "winuser.h"
#include "user/detail/update_region.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::user {

class ThreadQueue;

struct WindowClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCWSTR menuName = nullptr;  // a resource id, or menuNameText.c_str()
    std::wstring menuNameText;
    std::vector<BYTE> extra;
    int windows = 0;  // windows of the class that exist
};

// A top-level window of another process of the same user, found by FindWindowW.
struct RemoteWindow {
    std::string socketPath;  // the listening socket of its process
    uint64_t remoteHandle = 0;
    DWORD processId = 0;
};

// The standard vertical scroll bar of a window (WS_VSCROLL), kept by the
// screen code (scrollbar.cpp).
struct ScrollBarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;        // the pen drags the thumb
    bool disableNoScroll = false; // SIF_DISABLENOSCROLL kept the bar while not needed
};

enum class WindowState : uint8_t {
    Alive,
    Destroying,  // DestroyWindow began: posts and invalidation are refused
    Gone,        // out of the table; only stray references remain
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;  // GWL_WNDPROC; starts as the class's
    HINSTANCE instance = nullptr;
    DWORD style = 0;    // WS_VISIBLE and WS_DISABLED are the visible / enabled flags
    DWORD exStyle = 0;
    UINT_PTR id = 0;     // GWL_ID of a child window
    HMENU menu = nullptr;  // a top-level window's menu
    HWND parent = nullptr;  // null for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first
    std::wstring text;
    RECT rect{};  // window rectangle in the parent's client coordinates (screen for top-level)
    LONG_PTR userData = 0;    // GWL_USERDATA
    std::vector<BYTE> extra;  // the class's cbWndExtra bytes (DWLP_* of dialogs live here)
    bool messageOnly = false;

    // Painting: client coordinates; visible windows only.
    UpdateRegion update;
    bool erasePending = false;

    // The window's thread: its procedure runs there and its messages queue there.
    DWORD threadId = 0;
    std::shared_ptr<ThreadQueue> queue;

    WindowState state = WindowState::Alive;
    std::unique_ptr<RemoteWindow> remote;  // set for a window of another process

    // Screen (painting, scroll bar): the frame (border, edge, scroll bar) is
    // drawn with the next BeginPaint when set.
    bool frameDirty = false;
    ScrollBarState vscroll;
};

// Thickness of the frame around the client area, per side (see winuser.h).
RECT NonClientInsets(DWORD style, DWORD exStyle, bool child);

// What the calling thread's next CreateWindowExW calls: the class library
// attaches its object to the new window here, before WM_NCCREATE (the platform
// does this with a creation hook). Stays set until cleared with nullptr.
using CreateHookFn = void (*)(HWND hwnd, const CREATESTRUCTW& cs, void* context);
void SetThreadCreateHook(CreateHookFn fn, void* context);

// Called after SetForegroundWindow made a window the foreground window, so the
// host can bring its screen forward. It runs outside every lock, on the thread
// that called SetForegroundWindow: for a request from another process, one of
// the socket's connection threads.
using ForegroundObserverFn = void (*)(HWND hwnd);
void SetForegroundObserver(ForegroundObserverFn fn);

// The screen (the desktop window's rectangle) and the part of it top-level
// windows get for CW_USEDEFAULT; the host sets both (default 480 x 640).
RECT ScreenRect();
void SetScreenRect(const RECT& r);
RECT WorkArea();
void SetWorkArea(const RECT& r);

// How InvalidateRgn / ValidateRgn read a region: the graphics library installs
// it. Fills `rects` and returns true, or false for a handle it does not know.
using RegionReaderFn = bool (*)(HRGN rgn, std::vector<RECT>& rects);
void SetRegionReader(RegionReaderFn fn);

}  // namespace pl::user
