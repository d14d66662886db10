/*
 * Provides a window class whose procedure logs what each window receives into one shared string,
 * and paints the window from a Painter looked up by its handle. Make points g_creating at its
 * Painter while CreateWindowExW runs; Proc copies that Painter into the map at WM_NCCREATE and
 * removes it at WM_NCDESTROY. g_lock guards both the log and the map. Log hands back everything
 * noted since the previous call. Drain and PumpUntil run the queued messages, and ScreenAt reads a
 * pixel back from the screen surface.
 */
#include "screen_support.h"

#include "eventually.h"
#include "aygshell.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace screentest {
namespace {

// Guards g_log and the Painters map, which Proc and Note reach.
std::mutex g_lock;
std::string g_log;
// A function-local static, so the map is built on first use.
std::map<HWND, Painter>& Painters()
{
    static std::map<HWND, Painter> m;
    return m;
}

// The returned pointer outlives the lock. A std::map element does not move, so the pointer stays
// valid until WM_NCDESTROY erases that entry.
Painter* Of(HWND h)
{
    std::lock_guard l(g_lock);
    auto it = Painters().find(h);
    return it == Painters().end() ? nullptr : &it->second;
}

// GET_X_LPARAM and GET_Y_LPARAM are signed, so a captured stroke that leaves the window logs
// negative coordinates such as (-15,-25).
std::string Pt(LPARAM lp)
{
    char b[32];
    std::snprintf(b, sizeof b, "(%d,%d)", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    return b;
}

// Set only while Make's CreateWindowExW runs, and it points at Make's own parameter.
Painter* g_creating = nullptr;

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Copied at WM_NCCREATE so the messages after it find the Painter; a message handled before
    // then logs the name "?".
    if (msg == WM_NCCREATE && g_creating) {
        std::lock_guard l(g_lock);
        Painters()[h] = *g_creating;
    }
    Painter* p = Of(h);
    std::string n = p ? p->name : "?";
    switch (msg) {
    // BeginPaint limits the DC to the update region and to what nothing covers. The fill then
    // covers the whole client area, so the screen shows which parts that limit let through.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Note(n + ":paint");
        if (p && p->paintWholeClient) {
            RECT rc;
            GetClientRect(h, &rc);
            HBRUSH b = CreateSolidBrush(p->color);
            FillRect(dc, &rc, b);
            DeleteObject(b);
        }
        EndPaint(h, &ps);
        return 0;
    }
    // Falls through to DefWindowProcW, which erases with the class brush.
    case WM_ERASEBKGND: Note(n + ":erase"); break;
    case WM_LBUTTONDOWN:
        Note(n + ":down" + Pt(lp));
        if (p && p->onDown)
            p->onDown(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_MOUSEMOVE: Note(n + ":move" + Pt(lp)); return 0;
    case WM_LBUTTONUP: Note(n + ":up" + Pt(lp)); return 0;
    case WM_KEYDOWN: Note(n + ":key(" + std::to_string(wp) + ")"); return 0;
    case WM_KEYUP: Note(n + ":keyup(" + std::to_string(wp) + ")"); return 0;
    case WM_CHAR: Note(n + ":char(" + std::string(1, static_cast<char>(wp)) + ")"); return 0;
    case WM_VSCROLL:
        Note(n + ":vscroll(" + std::to_string(LOWORD(wp)) + "," + std::to_string(HIWORD(wp)) + ")");
        return 0;
    case WM_NOTIFY: Note(n + ":notify(" + std::to_string(reinterpret_cast<NMHDR*>(lp)->code) + ")"); return 0;
    case WM_CAPTURECHANGED: Note(n + ":capturechanged"); return 0;
    case WM_SIZE: Note(n + ":size(" + std::to_string(LOWORD(lp)) + "," + std::to_string(HIWORD(lp)) + ")"); return 0;
    // The entry is dropped here, so Of returns null for any message after it.
    case WM_NCDESTROY: {
        std::lock_guard l(g_lock);
        Painters().erase(h);
        break;
    }
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

// Entries are separated by one space, giving logs such as "top:down(1,2) top:up(1,2)".
void Note(const std::string& s)
{
    std::lock_guard l(g_lock);
    if (!g_log.empty())
        g_log += ' ';
    g_log += s;
}

// Swapping empties the log, so each call returns only what was noted since the previous one.
std::string Log()
{
    std::lock_guard l(g_lock);
    std::string t;
    t.swap(g_log);
    return t;
}

// Calling it again fails to register and is ignored, which is why Make can call it every time.
void RegisterClasses()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"ScreenTest";
    RegisterClassW(&wc);
}

HWND Make(Painter p, DWORD style, RECT r, HWND parent, int id, DWORD exStyle, HBRUSH background)
{
    RegisterClasses();
    const wchar_t* cls = L"ScreenTest";
    std::wstring bgName;
    if (background) {
        // One class per background brush.
        bgName = L"ScreenTestBg" + std::to_wstring(reinterpret_cast<uintptr_t>(background));
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hbrBackground = background;
        wc.lpszClassName = bgName.c_str();
        RegisterClassW(&wc);
        cls = bgName.c_str();
    }
    // Cleared right after creation, so windows made by other code never pick up a Painter.
    g_creating = &p;
    HWND h = CreateWindowExW(exStyle, cls, std::wstring(p.name.begin(), p.name.end()).c_str(), style, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    g_creating = nullptr;
    return h;
}

void Drain()
{
    MSG m;
    // The cap of 10000 messages stops the loop even if a window keeps posting to itself.
    for (int guard = 0; guard < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool PumpUntil(const std::function<bool()>& done)
{
    // Drains before each check, retrying every millisecond until qvx::test::kEventually runs out.
    return qvx::test::Eventually(
        [&] {
            Drain();
            return done();
        },
        qvx::test::kEventually, std::chrono::milliseconds(1));
}

COLORREF ScreenAt(int x, int y)
{
    cairo_surface_t* s;
    {
        // The lock is held only to fetch the surface; the pixel is read after it is released.
        auto lock = pl::user::LockUser();
        s = pl::user::ScreenSurfaceLocked();
    }
    // Flushing first makes drawing that cairo still holds visible in the image data.
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Row y starts y * stride bytes in, and x indexes 32-bit pixels within that row.
    uint32_t px = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

}  // namespace screentest
