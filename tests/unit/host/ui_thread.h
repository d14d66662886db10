// A user-interface thread for the host tests: it makes its windows and runs a
// message loop, as the program's main thread does, while the test thread
// drives it the way the front ends and the automation channel do.
#pragma once

#include "winuser.h"

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace hosttest {

class UiThread {
public:
    UiThread();
    ~UiThread();  // posts WM_QUIT and joins

    // Runs `f` on the thread (inside its message loop) and waits for it.
    void Run(std::function<void()> f);

    // What the windows made by MakeWindow received, as "name:msg..." tags.
    std::string TakeLog();

    // A window of class "HostTest" (pen, keys, size, setting change and the
    // registered messages are logged; paints fill its colour). Must run on
    // this thread (inside Run).
    static HWND MakeWindow(const std::string& name, DWORD style, RECT r, HWND parent, COLORREF color);

private:
    void Loop();
    std::thread m_thread;
    DWORD m_tid = 0;
    std::promise<void> m_ready;
};

void Note(const std::string& tag);

}  // namespace hosttest
