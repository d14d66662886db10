#include "framework/qvScreenMetrics.h"

namespace {

// 0: not read yet. The screen's resolution does not change while the program
// runs, so one copy serves every painter.
int g_nDpiX = 0;
int g_nDpiY = 0;

int ReadScreenResolution(int index)
{
    HDC hdc = GetDC(nullptr);  // the whole screen
    if (!hdc)
        return -1;
    int dpi = GetDeviceCaps(hdc, index);
    ReleaseDC(nullptr, hdc);
    return dpi;
}

}  // namespace

int GetScreenDpiX()
{
    if (g_nDpiX == 0)
        g_nDpiX = ReadScreenResolution(LOGPIXELSX);
    return g_nDpiX;
}

int GetScreenDpiY()
{
    if (g_nDpiY == 0)
        g_nDpiY = ReadScreenResolution(LOGPIXELSY);
    return g_nDpiY;
}

int GetDisplayMode()
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (width < height)
        return DISPLAY_MODE_PORTRAIT;
    if (width > height)
        return DISPLAY_MODE_LANDSCAPE;
    return DISPLAY_MODE_SQUARE;
}

void ResetScreenResolutionForTests()
{
    g_nDpiX = 0;
    g_nDpiY = 0;
}
