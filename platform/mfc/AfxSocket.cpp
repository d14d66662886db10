// AfxSocketInit: WSAStartup once per run, WSACleanup at exit.
#include "afxsock.h"

#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_lock;
bool g_started = false;
}  // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData)
{
    std::lock_guard l(g_lock);
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return FALSE;
    if (lpwsaData)
        *lpwsaData = data;
    if (g_started) {
        WSACleanup();  // one start is enough for the whole run
        return TRUE;
    }
    g_started = true;
    std::atexit([] { WSACleanup(); });
    return TRUE;
}
