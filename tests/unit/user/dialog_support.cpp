/*
 * Helpers shared by the dialog tests, which keep their state in globals that each test has to
 * reset. TraceProc is the dialog procedure: it notes the messages it sees into a shared log string
 * that Log reads and empties, after first giving a handler installed by OnMessage the chance to
 * take the message. Script queues steps that a 10 ms thread timer runs one per tick, so they run
 * inside whatever modal loop is pumping messages. The owner window class notes WM_ENABLE and
 * WM_ENTERIDLE. Canvas wraps a 32-bit top-down DIB so that tests can read single pixels.
 */
#include "dialog_support.h"

#include "user/detail/input.h"

#include <deque>
#include <mutex>

namespace dlgtest {
namespace {

// Guards only g_log, because Note and Log are reached from threads other than the test's own.
std::mutex g_logLock;
std::string g_log;
Handler g_handler;
std::deque<std::function<void()>> g_steps;
// Zero means no step timer is running.
UINT_PTR g_timer = 0;
std::function<void(WPARAM, LPARAM)> g_ownerIdle;

void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // With the queue empty, the timer is stopped and cleared, so the next Script call starts a new
    // one.
    if (g_steps.empty()) {
        KillTimer(nullptr, g_timer);
        g_timer = 0;
        return;
    }
    // The step is removed before it runs. A step that enters a nested modal loop then lets later
    // ticks run the remaining steps, and a step that calls Script adds to the queue behind it.
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    step();
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ENABLE:
        Note(w ? "owner:enabled" : "owner:disabled");
        break;
    case WM_ENTERIDLE:
        Note("owner:enteridle");
        if (g_ownerIdle)
            g_ownerIdle(w, l);
        // WM_ENTERIDLE is answered here and never reaches DefWindowProcW.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(h, m, w, l);
}

}  // namespace

void Note(const std::string& tag)
{
    std::lock_guard g(g_logLock);
    if (!g_log.empty())
        g_log += ' ';
    g_log += tag;
}

std::string Log()
{
    std::lock_guard g(g_logLock);
    std::string out;
    // Swapping leaves g_log empty, so each call returns only the notes made since the previous
    // call.
    out.swap(g_log);
    return out;
}

void OnMessage(Handler h)
{
    g_handler = std::move(h);
}

INT_PTR CALLBACK TraceProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A handler that takes the message makes the procedure return TRUE and suppresses the trace
    // notes below.
    if (g_handler && g_handler(h, msg, wParam, lParam))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        Note("init(" + std::to_string(lParam) + ")");
        return TRUE;
    case WM_SETFONT:
        Note("setfont");
        return FALSE;
    case WM_SIZE:
        Note("size(" + std::to_string(LOWORD(lParam)) + "," + std::to_string(HIWORD(lParam)) + ")");
        return FALSE;
    case WM_COMMAND:
        Note("cmd(" + std::to_string(LOWORD(wParam)) + "," + std::to_string(HIWORD(wParam)) + ")");
        // IDOK and IDCANCEL end the dialog with that id as its result; every other command is only
        // noted.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(h, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

void Script(std::vector<std::function<void()>> steps)
{
    for (auto& s : steps)
        g_steps.push_back(std::move(s));
    // A null window gives a thread timer, which fires only while some loop on this thread
    // dispatches messages.
    if (!g_timer)
        g_timer = SetTimer(nullptr, 0, 10, StepTimer);
}

bool ScriptDone()
{
    return g_steps.empty();
}

void ClearScript()
{
    g_steps.clear();
}

void Tap(POINT screen)
{
    pl::user::input::PenDown(screen);
    pl::user::input::PenUp(screen);
}

void TapWindow(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    POINT pt{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    ClientToScreen(h, &pt);
    Tap(pt);
}

void Press(UINT vk)
{
    pl::user::input::Key(vk, true);
    pl::user::input::Key(vk, false);
}

void Drain()
{
    MSG m;
    // The cap stops the loop when dispatching keeps posting new messages.
    for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void OnOwnerIdle(std::function<void(WPARAM, LPARAM)> hook)
{
    g_ownerIdle = std::move(hook);
}

HWND MakeOwner()
{
    // The class is registered once and reused for every owner made afterwards.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = L"DlgTestOwner";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"DlgTestOwner", L"Owner", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                           nullptr);
}

RECT RectInParent(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring TextOf(HWND h)
{
    wchar_t buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return buf;
}

Canvas::Canvas(int w, int h, COLORREF fill) : m_w(w), m_h(h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows top-down, so pixel (x, y) sits at index y * width + x.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bmp);
    Fill(fill);
}

Canvas::~Canvas()
{
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bmp);
}

COLORREF Canvas::At(int x, int y) const
{
    uint32_t p = m_bits[size_t(y) * size_t(m_w) + size_t(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void Canvas::Fill(COLORREF c)
{
    // The pixel is laid out as 0xAARRGGBB with alpha opaque; At reads the same layout back.
    uint32_t p = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    for (int i = 0; i < m_w * m_h; ++i)
        m_bits[i] = p;
}

int Canvas::Count(const RECT& r, COLORREF c) const
{
    int n = 0;
    // The rectangle is clipped to the canvas, so parts outside it count nothing.
    for (int y = std::max<int>(0, r.top); y < std::min<int>(m_h, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(m_w, r.right); ++x)
            n += At(x, y) == c;
    return n;
}

}  // namespace dlgtest
