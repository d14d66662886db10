/*
 * Keeps one process-wide tag log that Note appends to and Take empties, and pumps the calling
 * thread's message queue for the window tests.
 */
#include "mfc_support.h"

#include <chrono>

namespace mfctest {
namespace {
std::string& Log()
{
    static std::string log;
    return log;
}
}  // namespace

void Note(const std::string& tag)
{
    if (!Log().empty())
        Log() += " ";
    Log() += tag;
}

std::string Take()
{
    std::string t;
    // Swapping hands back the whole log and leaves it empty, so the next Note starts without a
    // leading space.
    t.swap(Log());
    return t;
}

void Drain()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Re-posting WM_QUIT leaves the quit request for an outer message loop instead of
            // swallowing it here.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool PumpUntil(const std::function<bool()>& done)
{
    // PumpUntil gives up and returns false once 30 seconds pass without done() holding.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        Drain();
    }
    return true;
}

std::string Narrow(LPCWSTR s)
{
    std::string out;
    for (; s && *s; ++s)
        out += static_cast<char>(*s < 128 ? *s : '?');
    return out;
}

}  // namespace mfctest
