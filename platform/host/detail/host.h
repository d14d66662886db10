// The screen host: screen modes and rotation, the bands it draws (task bar,
// soft-key bar), composing the bare screen and the bands, snapshots, idle
// detection and the window tree; the front ends and the automation channel
// build on these.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

struct ScreenMode {
    int width = 480;
    int height = 640;
    int dpi = 192;
};

// Applies a screen mode: metrics, screen rectangle, bands and work area (the
// bands are 26 pixels at 96 DPI, scaled). Existing top-level windows are
// fitted to it as by Rotate. Any thread.
void SetScreenMode(const ScreenMode& mode);
ScreenMode CurrentMode();
// Turns the screen (width and height swap): full-width top-level windows take
// the new width, those reaching the work area's bottom the new bottom, the
// rest are kept on the screen; each gets WM_SIZE through SetWindowPos, then
// every top-level window gets WM_SETTINGCHANGE (SETTINGCHANGE_RESET).
void Rotate();

// A copy of the screen as the user sees it (bands, bare screen and the wait
// indicator included), 0x00RRGGBB pixels, rows top-down. Composes on the
// windows' thread; any thread may call it.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Image Snapshot();
bool SavePng(const Image& img, const std::string& path);

// True once every thread with windows has waited for input with nothing
// queued, no window due a paint and no carried work, twice in a row
// `settleMs` apart; false when `timeoutMs` passed first. Timers do not count.
bool WaitIdle(DWORD timeoutMs, DWORD settleMs = 20);

// One line per window, top-level windows in z-order, children indented by two
// blanks per level:
//   hwnd=0x10004 class="Button" id=1 text="OK" rect=10,20,110,60 visible=1 enabled=1 focused=0
// (rect in screen coordinates; text with \" \\ \n escaped).
std::string WindowTree();

// The thread the host composes on: the one of the top-level windows.
HWND ScreenThreadWindow();

// The running host, if any.
bool Running();

}  // namespace pl::host
