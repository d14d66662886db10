// Windows of other processes of the same user: the client half (FindWindowW's
// look-up in other processes and the calls carried to them) and the server
// half (the listening socket that answers them). One request per connection,
// framed as in remote_wire.h.
#pragma once
#include "detail_guard.h"
#include "user/detail/window.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace pl::user::remote {

// Peer credentials of a connected socket (SO_PEERCRED). Tests replace the
// source to play a peer of another user; nullptr restores the real one.
using PeerCredentialsFn = bool (*)(int fd, uid_t* uid, pid_t* pid);
void SetPeerCredentialsSourceForTest(PeerCredentialsFn fn);
// True only for a peer running as our own effective user.
bool PeerIsSameUser(int fd);

// Client half. The first matching top-level window among the other processes'
// (in the order of their socket names), as a local proxy handle; NULL when none.
HWND FindWindowElsewhere(LPCWSTR className, LPCWSTR title);
// A sent WM_COPYDATA; the caller keeps handling messages sent to it while it
// waits. *handled false (last error set) when it did not get through.
LRESULT SendCopyData(const RemoteWindow& rw, WPARAM wParam, const COPYDATASTRUCT* cds, DWORD timeoutMs,
                     bool* handled);
BOOL ShowWindowThere(const RemoteWindow& rw, int nCmdShow);
BOOL SetForegroundThere(const RemoteWindow& rw, bool lowBit);
bool IsWindowThere(const RemoteWindow& rw);

// Server half: listens once the process has a top-level window; the socket
// file goes at exit. Its path, empty while not listening.
void EnsureServer();
std::string ServerSocketPath();

// This process's top-level window matching FindWindowW's rules (class and
// title NULL = any, compared without regard to case), or NULL; with the user
// lock held.
HWND FindTopLevelHereLocked(LPCWSTR className, LPCWSTR title);

// Largest WM_COPYDATA payload carried between processes.
constexpr uint32_t kMaxCopyData = 16u << 20;

}  // namespace pl::user::remote
