// Socket start-up: the host's sockets need none, so this only keeps the count of
// starts and the platform's answers, and lets a test make the start fail.
#include "services/detail/winsock.h"
#include "winsock.h"

#include <atomic>
#include <cstring>

namespace pl::winsock {
namespace {

std::atomic<int> g_forcedError{0};
std::atomic<int> g_starts{0};
thread_local int t_lastError = 0;

}  // namespace

void ForceStartupFailureForTests(int error)
{
    g_forcedError = error;
}

}  // namespace pl::winsock

using namespace pl::winsock;

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    int error = g_forcedError.load();
    const BYTE major = LOBYTE(wVersionRequested), minor = HIBYTE(wVersionRequested);
    if (!error && (major < 1 || (major == 1 && minor < 1)))
        error = WSAVERNOTSUPPORTED;
    if (!error && !lpWSAData)
        error = WSAEFAULT;
    if (error) {
        t_lastError = error;
        return error;
    }
    const WORD version = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : wVersionRequested;
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wVersion = version;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(lpWSAData->szDescription, "Quorvelix sockets");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = 0;
    lpWSAData->iMaxUdpDg = 0;
    ++g_starts;
    return 0;
}

int WSACleanup()
{
    int n = g_starts.load();
    while (n > 0 && !g_starts.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0) {
        t_lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    return 0;
}

int WSAGetLastError()
{
    return t_lastError;
}
