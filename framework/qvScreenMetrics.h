// The screen's resolution and the program's scaling rule: every size is given
// for a 96-DPI screen and scaled to the device, n becoming (n * dpi + 48) / 96
// (rounded to the nearest pixel), with the horizontal resolution for widths and
// x offsets and the vertical one for heights and y offsets. At 192 DPI 7 gives
// 14; at 131 DPI 10; at 96 DPI n stays n.
//
// The resolutions are read once per run (GetDeviceCaps of a screen device
// context, LOGPIXELSX / LOGPIXELSY) and kept, so a value never changes during a
// run; -1 when no device context could be had. User-interface thread only.
#pragma once

#include <windows.h>

int GetScreenDpiX();
int GetScreenDpiY();

inline int ScaleFrom96(int n, int dpi)
{
    return (n * dpi + 48) / 96;
}
inline int ScaleX(int n)
{
    return ScaleFrom96(n, GetScreenDpiX());
}
inline int ScaleY(int n)
{
    return ScaleFrom96(n, GetScreenDpiY());
}

// The screen's shape from its current system metrics (it changes when the
// screen turns), which picks a portrait or a landscape dialog layout.
enum {
    DISPLAY_MODE_LANDSCAPE = -1,  // wider than tall
    DISPLAY_MODE_SQUARE = 0,
    DISPLAY_MODE_PORTRAIT = 1,  // taller than wide
};
int GetDisplayMode();

// Forgets the kept resolutions, so that tests can run on screens of several
// resolutions in one process.
void ResetScreenResolutionForTests();
