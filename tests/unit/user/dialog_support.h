// Helpers of the dialog manager's tests: a dialog procedure that logs what it
// gets as a string of tags, scripted steps that run while a modal loop waits,
// pen and key input through the screen's input entry, and a memory canvas.
#pragma once

#include "winuser.h"
#include "wingdi.h"

#include "dialog_data/dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dlgtest {

// The log of tags, taken (and cleared) by Log().
void Note(const std::string& tag);
std::string Log();

// A dialog procedure that logs "init(<lParam>)", "cmd(<id>,<code>)",
// "setfont", "size(<w>,<h>)", "activate(<0|1>)", "enteridle" and answers
// IDOK / IDCANCEL with EndDialog; OnMessage lets a test answer any message
// first (return true: handled, the proc returns TRUE).
INT_PTR CALLBACK TraceProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;
void OnMessage(Handler h);

// Steps run one by one, each when the calling thread's queue has gone idle
// (a thread timer), so a test can act inside a modal loop.
void Script(std::vector<std::function<void()>> steps);
bool ScriptDone();
void ClearScript();  // drops the steps not run yet

// Input as the device delivers it (screen coordinates for the pen).
void Tap(POINT screen);
void TapWindow(HWND h);  // at the centre of its client area
void Press(UINT vk);     // down and up

// Dispatches every waiting message of the thread.
void Drain();

// A plain top-level window to own dialogs (class "DlgTestOwner"); it logs
// "owner:enabled", "owner:disabled" and "owner:enteridle", and calls the
// idle hook (wParam, lParam of WM_ENTERIDLE) when one is set.
HWND MakeOwner();
void OnOwnerIdle(std::function<void(WPARAM, LPARAM)> hook);

// Window rectangle relative to the parent's client area.
RECT RectInParent(HWND h);

std::wstring TextOf(HWND h);

class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 0, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc; }
    COLORREF At(int x, int y) const;
    void Fill(COLORREF c);
    // Pixels of `c` inside r.
    int Count(const RECT& r, COLORREF c) const;
    int width() const { return m_w; }
    int height() const { return m_h; }

private:
    int m_w, m_h;
    HBITMAP m_bmp = nullptr;
    HGDIOBJ m_old = nullptr;
    HDC m_dc = nullptr;
    uint32_t* m_bits = nullptr;
};

}  // namespace dlgtest

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
