// The state the user library shares between threads: the window table, the
// z-order of top-level windows, the classes, the thread queues and the
// foreground window, all behind one lock. Window procedures are never called
// with it held.
#pragma once
#include "detail_guard.h"
#include "user/detail/window.h"

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pl::user {

struct UserState {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    // Handles are multiples of 4 (the lowest bit is free for SetForegroundWindow)
    // and never reused, so a stale handle cannot reach a new window.
    uintptr_t nextHandle = 0x10000;
    std::vector<HWND> topLevel;  // this process's top-level windows, z-order, top first
    HWND foreground = nullptr;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    RECT screen{0, 0, 480, 640};
    RECT workArea{0, 0, 480, 640};
    HWND desktop = nullptr;  // made on first use
};

UserState& State();  // never destroyed
std::unique_lock<std::mutex> LockUser();

// With the user lock held. The window behind a handle, or null with
// ERROR_INVALID_WINDOW_HANDLE. A window being destroyed is still found (its
// handle is valid until WM_NCDESTROY returns), and so is a remote one.
Window* FindLocked(HWND h);
// Only a window of this process that is not being destroyed.
Window* FindLocalLocked(HWND h);
// Registers a new window and gives it its handle.
HWND AddWindowLocked(std::shared_ptr<Window> w);
// Takes a window out of the table and out of its parent's or the top-level
// list; posted messages, input, timers and its update region go with it.
void RemoveWindowLocked(Window& w);

// Siblings of a window: its parent's children, or the top-level list.
std::vector<HWND>* SiblingsLocked(Window& w);
bool IsDescendantLocked(HWND ancestor, HWND h);  // h below ancestor (not equal)
// A window and its ancestors all have WS_VISIBLE.
bool IsVisibleChainLocked(const Window& w);
// Neither a window nor any of its ancestors has WS_DISABLED: it takes input.
bool IsEnabledChainLocked(const Window& w);
Window* RootLocked(Window& w);
// The desktop window: no thread, no procedure calls, the screen as rectangle.
HWND DesktopLocked();
bool IsDesktop(HWND h);

RECT ClientRectLocked(const Window& w);  // {0, 0, width, height}
// Screen position of the client area's top left corner.
POINT ClientOriginLocked(const Window& w);

// Class lookup by name or atom (MAKEINTATOM), case-insensitively.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom);

// The atom table shared by class names and registered messages: 0xC000-0xFFFF,
// one number per case-insensitive name.
ATOM AddAtomName(std::wstring_view name);
ATOM FindAtomName(std::wstring_view name);
std::wstring FoldCase(std::wstring_view s);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

// Painting (paint.cpp), with the user lock held. Invalidation of a window
// that is hidden (or under a hidden ancestor) is dropped.
void InvalidateLocked(Window& w, const RECT* clientRect, bool erase);
// Marks the children of `w` under an area of its client area (its client
// coordinates); their frames are redrawn with the next paint where touched.
void InvalidateChildrenUnderLocked(Window& w, const RECT& clientArea, bool erase);
void ValidateLocked(Window& w, const RECT* clientRect);
void ClearUpdateLocked(Window& w);
// Drops what lies outside the client area (after a resize).
void ClipUpdateLocked(Window& w);
// Marks the window and its visible descendants whole (on show).
void InvalidateTreeLocked(Window& w, bool erase);
void ClearUpdateTreeLocked(Window& w);
// The first window of the thread due a WM_PAINT (parents before children,
// top windows first), matching the GetMessage window filter.
HWND FindPaintWindowLocked(const ThreadQueue& q, HWND filter);

// Tells the host's observer (outside every lock).
void NotifyForeground(HWND h);
// Destroys a window whose WM_NCCREATE failed (only WM_NCDESTROY reaches it).
void AbandonCreation(HWND h);

// The listening socket for FindWindowW from other processes (remote_server.cpp):
// started once the process has a top-level window.
void EnsureWindowServer();

}  // namespace pl::user
