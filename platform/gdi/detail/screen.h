// The device screen as the graphics layer sees it: size and resolution, set
// by the host code (the screen and its front ends) and read by
// GetSystemMetrics, GetDeviceCaps and new device contexts. Also the system
// colour table.
#pragma once
#include "detail_guard.h"
#include "wingdi.h"

namespace pl::gdi {

struct ScreenMetrics {
    int width = 480;
    int height = 640;
    int dpiX = 192;
    int dpiY = 192;
};

ScreenMetrics GetScreenMetrics();
// Takes effect for later calls; existing device contexts keep their DPI.
void SetScreenMetrics(const ScreenMetrics& m);

// n pixels at 96 DPI at the given resolution, rounded to nearest.
inline int ScaleFrom96(int n, int dpi) { return (n * dpi + 48) / 96; }

// The system colour of an index with or without SYS_COLOR_INDEX_FLAG; black
// for an unknown index.
COLORREF SysColor(int index);
// Number of system colours (indexes 0 .. count-1).
constexpr int kSysColorCount = 29;

}  // namespace pl::gdi
