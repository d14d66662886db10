// Windows that paint one colour and log what they receive, and reading the
// screen image, for the painting, input and scroll-bar tests.
#pragma once

#include "wingdi.h"
#include "winuser.h"

#include "gdi/detail/region.h"
#include "user/detail/screen.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <map>
#include <string>

namespace screentest {

// A window of the class "ScreenTest": paints its client area in its colour on
// WM_PAINT (and logs "name:paint"), logs pen, key, scroll and notify
// messages as "name:down(x,y)", "name:move(x,y)", "name:up(x,y)",
// "name:key(vk)", "name:keyup(vk)", "name:char(c)", "name:vscroll(code,pos)",
// "name:notify(code)", "name:capturechanged", "name:size(w,h)", "name:erase".
struct Painter {
    Painter(std::string n = "", COLORREF c = RGB(255, 0, 0), bool whole = true,
            std::function<void(HWND, POINT)> down = {})
        : name(std::move(n)), color(c), paintWholeClient(whole), onDown(std::move(down))
    {
    }
    std::string name;
    COLORREF color;
    bool paintWholeClient;
    // Called on WM_LBUTTONDOWN after logging (tap-and-hold tests).
    std::function<void(HWND, POINT)> onDown;
};

void RegisterClasses();
HWND Make(Painter p, DWORD style, RECT r, HWND parent = nullptr, int id = 0, DWORD exStyle = 0,
          HBRUSH background = nullptr);
std::string Log();  // takes the log
void Note(const std::string& s);

// Dispatches messages until none is waiting.
void Drain();
// Keeps dispatching until `done` (within qvx::test::kEventually).
bool PumpUntil(const std::function<bool()>& done);

// The screen pixel (0x00RRGGBB read back as COLORREF).
COLORREF ScreenAt(int x, int y);

}  // namespace screentest

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
