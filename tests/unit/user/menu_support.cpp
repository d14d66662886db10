/*
 * Gives the menu tests two tools: Dump writes a menu handle out as a compact string and recurses
 * into submenus, and Owner is a popup window whose procedure records menu-related messages as
 * space-separated words in its log. OwnerProc finds its Owner through the window's user data,
 * which it stores from the create parameter while WM_NCCREATE is handled; the Owner constructor
 * passes `this` as that parameter. Tests read the log with Take, which empties it, and pump
 * messages with Drain or PumpUntil. An onMessage handler can claim a message before the logging
 * switch sees it.
 */
#include "menu_support.h"

#include "eventually.h"
#include "user/detail/menu.h"

#include <chrono>

namespace menutest {
namespace {

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c == L'\t' ? '\t' : static_cast<char>(c < 128 ? c : '?');
    return s;
}

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_NCCREATE has stored the pointer, so any message that arrives before it goes
    // straight to DefWindowProcW.
    auto* o = reinterpret_cast<Owner*>(GetWindowLongPtrW(h, GWL_USERDATA));
    if (msg == WM_NCCREATE) {
        o = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(o));
    }
    // A handler that returns true gets 0 back and nothing is logged, which lets tests take over
    // timers or WM_INITMENUPOPUP.
    if (o && o->onMessage && o->onMessage(msg, wParam, lParam))
        return 0;
    if (o) {
        switch (msg) {
        case WM_COMMAND:
            // LOWORD is the command id and HIWORD its source: the tests expect 1 from an
            // accelerator and 0 from a menu or soft key.
            o->Note("command(" + std::to_string(LOWORD(wParam)) + "," + std::to_string(HIWORD(wParam)) + ")");
            return 0;
        case WM_INITMENUPOPUP:
            // Counts the popup's items at the moment of the message; LOWORD(lParam) is its
            // position in the parent, e.g. 4 for the submenu at TestMenu's fifth row.
            o->Note("initpopup(" + std::to_string(GetMenuItemCount(reinterpret_cast<HMENU>(wParam))) + "," +
                    std::to_string(LOWORD(lParam)) + ")");
            return 0;
        case WM_ENTERMENULOOP: o->Note("enterloop"); return 0;
        case WM_EXITMENULOOP: o->Note("exitloop"); return 0;
        case WM_PAINT: {
            // BeginPaint and EndPaint run even when nothing is logged, so the window is validated
            // and WM_PAINT does not keep coming.
            if (o->logPaints)
                o->Note("paint");
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_TIMER:
            o->Note("timer(" + std::to_string(wParam) + ")");
            return 0;
        default: break;
        }
    }
    return DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

// Items come from Snapshot in menu order. A submenu replaces "=id" with its own recursive dump in
// braces, and the marks follow in a fixed order: "(radio)" when the check uses MFT_RADIOCHECK,
// otherwise "(checked)", then "(grayed)".
std::string Dump(HMENU m)
{
    std::string out;
    for (const auto& it : pl::user::menu::Snapshot(m)) {
        // Commas go only between items, so an empty menu dumps as "".
        if (!out.empty())
            out += ",";
        if (it.Separator()) {
            out += "-";
            continue;
        }
        out += Narrow(it.text);
        // Appended piece by piece: GCC 12 warns falsely about "x" + string in Release.
        if (it.submenu) {
            out += '{';
            out += Dump(it.submenu);
            out += '}';
        } else {
            out += '=';
            out += std::to_string(it.id);
        }
        if (it.Checked())
            out += (it.type & MFT_RADIOCHECK) ? "(radio)" : "(checked)";
        if (!it.Enabled())
            out += "(grayed)";
    }
    return out;
}

Owner::Owner()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"MenuTestOwner";
    RegisterClassW(&wc);
    // Passing `this` as the create parameter is what links the window to this Owner in OwnerProc.
    hwnd = CreateWindowExW(0, L"MenuTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                           nullptr, this);
    SetFocus(hwnd);
    // Creation and focus leave messages queued; they are handled here and the log is cleared, so
    // each test starts from an empty log.
    Drain();
    log.clear();
}

Owner::~Owner()
{
    // A test may already have destroyed the window itself.
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
}

std::string Owner::Take()
{
    std::string t;
    // The swap leaves the log empty, so each Take returns only what was noted since the previous
    // one.
    t.swap(log);
    return t;
}

void Owner::Note(const std::string& s)
{
    // One space goes between entries, none before the first.
    if (!log.empty())
        log += " ";
    log += s;
}

void Drain()
{
    MSG m;
    // Handles every message already queued for any window of the thread and returns without
    // waiting for more.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A WM_QUIT found here is posted again and the loop stops, so a later message loop still
        // sees the quit.
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool PumpUntil(const std::function<bool()>& done)
{
    // The wait for messages (up to 10 ms) paces the looks.
    return qvx::test::Eventually(
        [&] {
            if (done())
                return true;
            // MWMO_INPUTAVAILABLE also wakes the wait for input that is already queued, not only
            // for new input.
            MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            Drain();
            return done();
        },
        qvx::test::kEventually, std::chrono::milliseconds(0));
}

}  // namespace menutest
