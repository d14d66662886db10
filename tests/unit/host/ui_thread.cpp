/*
 * Runs a message loop on a thread of its own and lets other threads run code on it: Run posts a
 * kRun thread message that carries pointers to a callable and a promise, and Loop calls the
 * callable and then sets the promise. MakeWindow enters each window it creates in a shared map
 * with a name and a fill colour. Proc paints that colour and appends a tag for each message it
 * handles to a shared log, which TakeLog empties. One mutex guards both the map and the log, and
 * every access to either takes it.
 */
#include "ui_thread.h"

#include "aygshell.h"
#include "wingdi.h"

#include <cstdio>
#include <map>

namespace hosttest {
namespace {

// Not recursive, so code that holds it must not call Note or NameOf, or do anything that sends a
// message to Proc.
std::mutex g_lock;
std::string g_log;
// An entry lives from MakeWindow until WM_NCDESTROY; messages for unmapped windows log under "?".
std::map<HWND, std::pair<std::string, COLORREF>> g_windows;
const UINT kRun = WM_APP + 1;

std::string NameOf(HWND h)
{
    std::lock_guard l(g_lock);
    auto it = g_windows.find(h);
    return it == g_windows.end() ? "?" : it->second.first;
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    static const UINT uiMetric = RegisterWindowMessageW(SH_UIMETRIC_CHANGE);
    std::string n = NameOf(h);
    auto pt = [&] {
        char b[32];
        std::snprintf(b, sizeof b, "(%d,%d)", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return std::string(b);
    };
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // operator[] below would add a black entry for an unmapped window; the brush work runs
        // after the lock is released.
        COLORREF c;
        {
            std::lock_guard l(g_lock);
            c = g_windows[h].second;
        }
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        Note(n + ":down" + pt());
        // With SHRG_RETURNCMD the recogniser returns its result instead of sending it, and a
        // GN_CONTEXTMENU result is logged as a hold.
        SHRGINFO rg{20, h, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, SHRG_RETURNCMD};
        if (SHRecognizeGesture(&rg) == GN_CONTEXTMENU)
            Note(n + ":hold");
        return 0;
    }
    case WM_LBUTTONUP: Note(n + ":up" + pt()); return 0;
    case WM_MOUSEMOVE: Note(n + ":move" + pt()); return 0;
    case WM_KEYDOWN: Note(n + ":key(" + std::to_string(wp) + ")"); return 0;
    case WM_CHAR: Note(n + ":char(" + std::string(1, char(wp)) + ")"); return 0;
    case WM_SIZE: Note(n + ":size(" + std::to_string(LOWORD(lp)) + "," + std::to_string(HIWORD(lp)) + ")"); return 0;
    case WM_SETTINGCHANGE: Note(n + ":settingchange(" + std::to_string(wp) + ")"); return 0;
    case WM_NCDESTROY: {
        std::lock_guard l(g_lock);
        g_windows.erase(h);
        break;
    }
    default:
        if (msg == uiMetric) {
            Note(n + ":uimetric");
            return 1;
        }
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void Note(const std::string& tag)
{
    std::lock_guard l(g_lock);
    if (!g_log.empty())
        g_log += ' ';
    g_log += tag;
}

UiThread::UiThread()
{
    // Waits until Loop has made the queue and set m_tid, because a later Run or the destructor
    // posts to that id, which is 0 until then.
    auto ready = m_ready.get_future();
    m_thread = std::thread([this] { Loop(); });
    ready.wait();
}

UiThread::~UiThread()
{
    PostThreadMessageW(m_tid, WM_QUIT, 0, 0);
    m_thread.join();
}

void UiThread::Loop()
{
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // make the queue
    m_tid = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"HostTest";
    RegisterClassW(&wc);
    m_ready.set_value();
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // kRun is a thread message, so hwnd is null; the callable and the promise are still alive
        // because Run is blocked on that promise.
        if (m.hwnd == nullptr && m.message == kRun) {
            auto* f = reinterpret_cast<std::function<void()>*>(m.lParam);
            (*f)();
            reinterpret_cast<std::promise<void>*>(m.wParam)->set_value();
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Whatever is left goes with the thread.
    std::vector<HWND> left;
    {
        // Handles are copied out first because DestroyWindow leads to WM_NCDESTROY, which takes
        // this same lock and erases from the map.
        std::lock_guard l(g_lock);
        for (auto& [h, v] : g_windows)
            left.push_back(h);
    }
    // Children go with their parents, and IsWindow then skips their stale handles in the list.
    for (HWND h : left)
        if (IsWindow(h) && !GetParent(h))
            DestroyWindow(h);
}

// f and done live on the caller's stack and only their addresses are posted, so the wait must
// outlast Loop's use of them; called on the UI thread itself it would wait forever.
void UiThread::Run(std::function<void()> f)
{
    std::promise<void> done;
    auto fut = done.get_future();
    PostThreadMessageW(m_tid, kRun, reinterpret_cast<WPARAM>(&done), reinterpret_cast<LPARAM>(&f));
    fut.wait();
}

std::string UiThread::TakeLog()
{
    std::lock_guard l(g_lock);
    std::string t;
    t.swap(g_log);
    return t;
}

HWND UiThread::MakeWindow(const std::string& name, DWORD style, RECT r, HWND parent, COLORREF color)
{
    std::wstring title(name.begin(), name.end());
    // The window is created hidden and shown only after its map entry exists, so the first paint
    // finds the colour.
    HWND h = CreateWindowExW(0, L"HostTest", title.c_str(), style & ~WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    {
        std::lock_guard l(g_lock);
        g_windows[h] = {name, color};
    }
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return h;
}

}  // namespace hosttest
