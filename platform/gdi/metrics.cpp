// System colours, system metrics and the screen seam.
#include "gdi/detail/gdiobj.h"
#include "gdi/detail/screen.h"

#include <atomic>
#include <mutex>

namespace pl::gdi {
namespace {

std::mutex g_lock;
ScreenMetrics g_screen;

// A light scheme in the manner of the handheld platform's default theme.
std::atomic<COLORREF> g_colors[kSysColorCount] = {
    RGB(200, 200, 200),  // 0 scroll bar
    RGB(0, 64, 128),     // 1 background
    RGB(16, 88, 176),    // 2 active caption
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(255, 255, 255),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(192, 192, 192),  // 10 active border
    RGB(192, 192, 192),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(49, 106, 197),   // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(222, 226, 238),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(64, 64, 64),     // 21 3-D dark shadow
    RGB(238, 240, 246),  // 22 3-D light
    RGB(0, 0, 0),        // 23 tooltip text
    RGB(255, 255, 225),  // 24 tooltip background
    RGB(222, 226, 238),  // 25 static
    RGB(0, 0, 0),        // 26 static text
    RGB(90, 150, 220),   // 27 active caption gradient
    RGB(192, 192, 192),  // 28 inactive caption gradient
};

int ColorIndex(int index)
{
    int i = index & ~SYS_COLOR_INDEX_FLAG;
    return (i >= 0 && i < kSysColorCount) ? i : -1;
}

}  // namespace

ScreenMetrics GetScreenMetrics()
{
    std::lock_guard guard(g_lock);
    return g_screen;
}

void SetScreenMetrics(const ScreenMetrics& m)
{
    std::lock_guard guard(g_lock);
    g_screen = m;
}

COLORREF SysColor(int index)
{
    int i = ColorIndex(index);
    return i < 0 ? RGB(0, 0, 0) : g_colors[i].load();
}

}  // namespace pl::gdi

using namespace pl::gdi;

DWORD GetSysColor(int nIndex)
{
    return SysColor(nIndex);
}

HBRUSH GetSysColorBrush(int nIndex)
{
    int i = ColorIndex(nIndex);
    if (i < 0)
        return nullptr;
    return static_cast<HBRUSH>(SysColorBrushHandle(i));
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues)
{
    if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int k = 0; k < cElements; ++k) {
        int i = ColorIndex(lpaElements[k]);
        if (i < 0)
            continue;
        COLORREF c = lpaRgbValues[k] & 0x00FFFFFF;
        g_colors[i] = c;
        RefreshSysColorBrush(i, c);
    }
    return TRUE;
}

int GetSystemMetrics(int nIndex)
{
    ScreenMetrics m = GetScreenMetrics();
    auto X = [&](int n) { return ScaleFrom96(n, m.dpiX); };
    auto Y = [&](int n) { return ScaleFrom96(n, m.dpiY); };
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return m.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return m.height;
    // The task bar at the top and the soft-key bar at the bottom take 26 each.
    case SM_CYFULLSCREEN: return m.height - 2 * Y(26);
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CMONITORS: return 1;
    case SM_CXVSCROLL:
    case SM_CXHTHUMB:
    case SM_CXHSCROLL: return X(13);
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CYVSCROLL: return Y(13);
    case SM_CYCAPTION: return Y(26);
    case SM_CYMENU: return Y(26);
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return X(3);
    case SM_CYDLGFRAME: return Y(3);
    case SM_CXEDGE: return X(2);
    case SM_CYEDGE: return Y(2);
    case SM_CXICON:
    case SM_CXCURSOR: return X(32);
    case SM_CYICON:
    case SM_CYCURSOR: return Y(32);
    case SM_CXSMICON: return X(16);
    case SM_CYSMICON: return Y(16);
    case SM_CXICONSPACING: return X(75);
    case SM_CYICONSPACING: return Y(75);
    case SM_CXDOUBLECLK: return X(4);
    case SM_CYDOUBLECLK: return Y(4);
    case SM_MOUSEPRESENT:
    case SM_DEBUG:
    case SM_SWAPBUTTON: return 0;
    default: return 0;
    }
}
