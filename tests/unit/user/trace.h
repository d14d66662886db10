// A window class whose procedure writes what it receives into a log, so that
// tests can assert the order of messages as one string ("a:create a:size ...").
#pragma once

#include "winuser.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace usertest {

class Log {
public:
    void Add(const std::string& tag)
    {
        std::lock_guard l(m_lock);
        if (!m_text.empty())
            m_text += ' ';
        m_text += tag;
    }
    std::string Take()
    {
        std::lock_guard l(m_lock);
        std::string t;
        t.swap(m_text);
        return t;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

Log& TheLog();

// The short tag of a traced message, or nullptr for messages not traced.
const char* TagOf(UINT msg, WPARAM wParam);

// A reaction of one named window to one message: returning true answers the
// message with *result instead of the default procedure.
using Reaction = std::function<bool(HWND, WPARAM, LPARAM, LRESULT* result)>;
void React(const std::string& window, UINT msg, Reaction r);
void ClearReactions();

// The traced class "QvxTrace"; each window's name comes in lpParam.
void RegisterTraceClass();
HWND MakeWindow(const char* name, DWORD style = WS_OVERLAPPED, HWND parent = nullptr, int id = 0,
                RECT rect = {0, 0, 100, 100}, DWORD exStyle = 0);
std::string NameOf(HWND h);

// Keeps the calling thread's messages moving until `done` holds; false when
// `limit` passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Dispatches everything waiting (sent and posted messages, paints) and
// returns how many messages were dispatched.
int Drain();

}  // namespace usertest
