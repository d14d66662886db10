// The peer check shared by both halves of the cross-process windows.
#include "user/detail/remote.h"

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace pl::user::remote {
namespace {

bool RealPeerCredentials(int fd, uid_t* uid, pid_t* pid)
{
    // SO_PEERCRED reports the credentials of the process at the other end of a Unix socket; a
    // failed or short read yields false.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *uid = cred.uid;
    *pid = cred.pid;
    return true;
}

// Atomic so the source can be swapped while other threads check peers; a null function restores
// the real one.
std::atomic<PeerCredentialsFn> g_peerCredentials{&RealPeerCredentials};

}  // namespace

void SetPeerCredentialsSourceForTest(PeerCredentialsFn fn)
{
    g_peerCredentials = fn ? fn : &RealPeerCredentials;
}

bool PeerIsSameUser(int fd)
{
    uid_t uid;
    pid_t pid;
    return g_peerCredentials.load()(fd, &uid, &pid) && uid == ::geteuid();
}

}  // namespace pl::user::remote
