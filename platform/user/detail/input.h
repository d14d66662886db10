// Where the front ends (SDL window, automation channel, tests) hand the
// device's input to the window code. Any thread may call these; the input is
// queued for the windows' threads in the order it comes.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <cstdint>

namespace pl::user::input {

// The pen, in screen coordinates. Pen-down picks the window under the point
// (or the capture window, or the scroll bar, or a soft key) and keeps it until
// pen-up; moves while the pen is up are ignored. `hold` makes the stroke a
// tap-and-hold at once (a right click): SHRecognizeGesture then reports the
// gesture without waiting.
void PenDown(POINT pt, bool hold = false);
void PenMove(POINT pt);
void PenUp(POINT pt);
bool PenIsDown();

// A key going down or up. VK_F1 / VK_F2 (the soft keys) press the keys of
// the shown soft-key bar when there is one; other keys go to the focus
// window of the foreground window's thread as WM_KEYDOWN / WM_KEYUP (which
// TranslateMessage turns into WM_CHAR).
void Key(UINT vk, bool down);
// A typed character: WM_CHAR to the focus window.
void Char(WCHAR c);
// Presses soft key 0 (left) or 1 (right) of the shown bar; false when there
// is no bar. The press is queued as input of the bar owner's thread, behind
// the taps and keys given before it, and carried out there (a missing or
// disabled key does nothing) when DispatchMessage meets it.
bool PressSoftKey(int index);

// The queued form of a soft-key press: hwnd is the bar's owner, wParam the key.
constexpr UINT kSoftKeyPressMessage = 0x03FE;
// Carries out a queued press on the owner's thread.
void RunSoftKeyPress(HWND owner, int index);

// The window key input goes to, or NULL.
HWND KeyTarget();

// How long the pen must stay still for tap-and-hold (default 500 ms), and
// how many gestures were recognised so far (the automation's hold waits on
// it).
void SetHoldTime(DWORD ms);
uint64_t GestureCount();

}  // namespace pl::user::input
