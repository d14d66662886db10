/*
 * Frames and encodes the messages sent over Unix sockets between processes. A frame is three
 * 32-bit words in host byte order (magic, op, payload length) followed by the payload. SendFrame
 * and RecvFrame move whole frames with non-blocking send and recv, polling against one deadline
 * per frame. Writer and Reader encode a string as a count followed by one 32-bit word per wchar_t,
 * and a blob as a count followed by raw bytes; Reader marks itself failed when a count is too
 * large or overruns the input.
 */
#include "user/detail/remote_wire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pl::user::remote {
namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps deadlines from moving when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WaitFd(int fd, short events, int64_t deadline)
{
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        // Each poll waits at most 60 s, which keeps the value within int; the loop recomputes the
        // time left. A positive result includes error and hang-up events, which the next send or
        // recv then reports.
        int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

bool WriteAll(int fd, const char* p, size_t n, int64_t deadline)
{
    while (n > 0) {
        if (!WaitFd(fd, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, char* p, size_t n, int64_t deadline)
{
    while (n > 0) {
        if (!WaitFd(fd, POLLIN, deadline))
            return false;
        ssize_t r = ::recv(fd, p, n, MSG_DONTWAIT);
        // Zero means the peer closed before the full count arrived.
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

Writer& Writer::WStr(std::wstring_view s)
{
    // Longer strings are cut, so the count never exceeds the limit the Reader enforces.
    if (s.size() > kMaxString)
        s = s.substr(0, kMaxString);
    U32(static_cast<uint32_t>(s.size()));
    for (wchar_t c : s)
        U32(static_cast<uint32_t>(c));
    return *this;
}

Writer& Writer::Bytes(const void* p, uint32_t n)
{
    U32(n);
    return Raw(p, n);
}

std::wstring Reader::WStr()
{
    uint32_t n = U32();
    // The size check runs in size_t, so a huge count cannot wrap; it runs before reserve, so a
    // bogus count allocates nothing.
    if (!m_ok || n > kMaxString || m_in.size() < size_t{n} * 4) {
        m_ok = false;
        return {};
    }
    std::wstring s;
    s.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        s.push_back(static_cast<wchar_t>(U32()));
    return s;
}

std::string Reader::Bytes(uint32_t maxLen)
{
    uint32_t n = U32();
    // Checked before copying, so a count larger than the input or maxLen fails without allocating.
    if (!m_ok || n > maxLen || m_in.size() < n) {
        m_ok = false;
        return {};
    }
    std::string s(m_in.substr(0, n));
    m_in.remove_prefix(n);
    return s;
}

bool SendFrame(int fd, Op op, const std::string& payload, int timeoutMs)
{
    uint32_t head[3] = {kMagic, static_cast<uint32_t>(op), static_cast<uint32_t>(payload.size())};
    std::string frame(reinterpret_cast<const char*>(head), sizeof head);
    frame += payload;
    return WriteAll(fd, frame.data(), frame.size(), NowMs() + timeoutMs);
}

bool RecvFrame(int fd, Op* op, std::string* payload, uint32_t maxLen, int timeoutMs)
{
    // One deadline covers both header and payload, so timeoutMs bounds the whole frame.
    int64_t deadline = NowMs() + timeoutMs;
    uint32_t head[3];
    if (!ReadAll(fd, reinterpret_cast<char*>(head), sizeof head, deadline))
        return false;
    // The length is checked before allocating; the op is not checked here, so callers compare it
    // themselves.
    if (head[0] != kMagic || head[2] > maxLen)
        return false;
    payload->assign(head[2], '\0');
    if (!ReadAll(fd, payload->data(), payload->size(), deadline))
        return false;
    *op = static_cast<Op>(head[1]);
    return true;
}

int ConnectUnix(const std::string& path)
{
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Non-blocking, a Unix socket's connect never waits: it is queued in the
    // peer's backlog, or refused (no listener), or EAGAIN (backlog full).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno; OpenPeer reads ECONNREFUSED from it to remove a stale socket.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace pl::user::remote
