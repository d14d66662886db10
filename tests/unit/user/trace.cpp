/*
 * Provides a second logging window class, "QvxTrace". Each window's name is the char pointer
 * passed as its create parameter and is kept in GWL_USERDATA. TraceProc logs the messages that
 * TagOf knows to TheLog as "name:tag". It then runs any Reaction registered with React for that
 * window name and message, and the Reaction can answer the message in place of DefWindowProcW.
 * Drain and PumpUntil run the queue, and Drain leaves WM_QUIT queued for the test to see.
 */
#include "trace.h"

#include "eventually.h"

#include <cstdio>

namespace usertest {
namespace {

// Guards g_reactions; React, ClearReactions and TraceProc all take it.
std::mutex g_reactLock;
// Keyed by window name and message, so each pair has one reaction and a later React replaces the
// earlier one.
std::map<std::pair<std::string, UINT>, Reaction> g_reactions;

LRESULT CALLBACK TraceProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Only the pointer is stored, so the name string must outlive the window.
        SetWindowLongPtrW(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    std::string name = NameOf(h);
    // Messages without a tag are not logged but still reach their reactions.
    if (const char* tag = TagOf(msg, wParam))
        TheLog().Add(name + ":" + tag);
    Reaction r;
    {
        std::lock_guard l(g_reactLock);
        auto it = g_reactions.find({name, msg});
        if (it != g_reactions.end())
            r = it->second;
    }
    LRESULT result = 0;
    // A reaction returns true to supply the result itself; returning false passes the message on
    // to DefWindowProcW.
    if (r && r(h, wParam, lParam, &result))
        return result;
    return DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

Log& TheLog()
{
    static Log log;
    return log;
}

const char* TagOf(UINT msg, WPARAM wParam)
{
    switch (msg) {
    case WM_NCCREATE: return "nccreate";
    case WM_CREATE: return "create";
    case WM_SIZE: return "size";
    case WM_MOVE: return "move";
    // WM_SHOWWINDOW and WM_ENABLE carry the new state in wParam, and WM_ACTIVATE carries it in the
    // low word.
    case WM_SHOWWINDOW: return wParam ? "show" : "hide";
    case WM_DESTROY: return "destroy";
    case WM_NCDESTROY: return "ncdestroy";
    case WM_ACTIVATE: return LOWORD(wParam) == WA_INACTIVE ? "deactivate" : "activate";
    case WM_SETFOCUS: return "setfocus";
    case WM_KILLFOCUS: return "killfocus";
    case WM_ENABLE: return wParam ? "enable" : "disable";
    case WM_PAINT: return "paint";
    case WM_COPYDATA: return "copydata";
    case WM_STYLECHANGING: return "stylechanging";
    case WM_STYLECHANGED: return "stylechanged";
    case WM_USER + 1: return "user1";
    case WM_USER + 2: return "user2";
    case WM_USER + 3: return "user3";
    case WM_USER + 4: return "user4";
    case WM_USER + 9: return "user9";
    default: return nullptr;
    }
}

// Reactions are found by window name, so they also apply to windows created after this call.
void React(const std::string& window, UINT msg, Reaction r)
{
    std::lock_guard l(g_reactLock);
    g_reactions[{window, msg}] = std::move(r);
}

void ClearReactions()
{
    std::lock_guard l(g_reactLock);
    g_reactions.clear();
}

void RegisterTraceClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = TraceProc;
    wc.lpszClassName = L"QvxTrace";
    wc.cbWndExtra = DLGWINDOWEXTRA;
    RegisterClassW(&wc);  // once per process; later calls fail harmlessly
}

// The name goes in as the create parameter, which TraceProc stores at WM_NCCREATE so that every
// later message can be logged under that name.
HWND MakeWindow(const char* name, DWORD style, HWND parent, int id, RECT rect, DWORD exStyle)
{
    RegisterTraceClass();
    return CreateWindowExW(exStyle, L"QvxTrace", L"", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, const_cast<char*>(name));
}

std::string NameOf(HWND h)
{
    auto* name = reinterpret_cast<const char*>(GetWindowLongPtrW(h, GWL_USERDATA));
    return name ? name : "?";
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // The wait for messages (up to 10 ms) paces the looks.
    return qvx::test::Eventually(
        [&] {
            // Checking first returns at once when the condition already holds, without waiting.
            if (done())
                return true;
            MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            Drain();
            return done();
        },
        limit, std::chrono::milliseconds(0));
}

// Returns how many messages were dispatched; a WM_QUIT it stops at is not counted.
int Drain()
{
    int n = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // leave it for the test
            // Without the break, the message just posted again would be taken by the next peek,
            // and the loop would never end.
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}

}  // namespace usertest
