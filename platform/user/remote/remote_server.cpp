// The listening half of the cross-process windows: one socket per process in
// the per-user runtime folder, answering FindWindowW look-ups and carrying
// WM_COPYDATA, ShowWindow and SetForegroundWindow to this process's top-level
// windows. A connection from another user is closed unanswered.
#include "kernel/detail/runtime_dir.h"
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/remote_wire.h"
#include "user/detail/user_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <system_error>
#include <map>
#include <unistd.h>

namespace pl::user {

void EnsureWindowServer()
{
    remote::EnsureServer();
}

}  // namespace pl::user

namespace pl::user::remote {
namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr int kKeepAliveMs = 1000;
// A client sends its request as soon as it is connected; one that has not
// within this time is dropped.
constexpr int kRequestTimeoutMs = 1000;
constexpr int kMaxConnections = 64;
// Connections the kernel holds until they are accepted: a client connects
// without waiting, so a burst must not find the queue full.
constexpr int kListenBacklog = 256;

struct Server {
    std::mutex lock;
    bool tried = false;
    std::string path;
    pid_t pid = 0;
};

Server& TheServer()
{
    static Server* s = new Server;
    return *s;
}

std::atomic<int> g_connections{0};

// Connections that have not sent their request yet, oldest first. When every
// place is taken, the oldest of them gives its place to the newcomer: silent
// connections, however many and however fast they come, never keep a real
// request out.
struct Waiting {
    std::mutex lock;
    std::map<uint64_t, int> fds;  // arrival number -> socket
    uint64_t next = 0;
};

Waiting& TheWaiting()
{
    static Waiting* w = new Waiting;
    return *w;
}

uint64_t StartWaiting(int fd)
{
    Waiting& w = TheWaiting();
    std::lock_guard g(w.lock);
    uint64_t n = w.next++;
    w.fds.emplace(n, fd);
    return n;
}

void StopWaiting(uint64_t n)
{
    Waiting& w = TheWaiting();
    std::lock_guard g(w.lock);
    w.fds.erase(n);
}

// Ends the wait of the oldest silent connection (its thread sees the end and
// closes it); false when no connection is waiting.
bool DropOldestWaiting()
{
    Waiting& w = TheWaiting();
    std::lock_guard g(w.lock);
    if (w.fds.empty())
        return false;
    ::shutdown(w.fds.begin()->second, SHUT_RDWR);
    w.fds.erase(w.fds.begin());
    return true;
}

void RemoveSocketAtExit()
{
    Server& s = TheServer();
    if (s.pid == ::getpid() && !s.path.empty())  // not in a forked child
        ::unlink(s.path.c_str());
}

std::string RandomToken()
{
    std::random_device rd;
    uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

void Reply(int fd, bool ok, int64_t value, uint32_t error)
{
    Writer w;
    w.U8(ok ? 1 : 0).I64(value).U32(error);
    SendFrame(fd, Op::Result, w.Data(), kIoTimeoutMs);
}

// Only the windows FindWindowW could have named take calls from outside.
bool Served(HWND h)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(h);
    return w && !w->parent && !w->messageOnly && !IsDesktop(h);
}

void HandleFind(int fd, Reader& r)
{
    bool hasClass = r.U8();
    std::wstring cls = r.WStr();
    bool hasTitle = r.U8();
    std::wstring title = r.WStr();
    if (!r.Ok())
        return;
    Writer w;
    {
        auto lock = LockUser();
        HWND h = FindTopLevelHereLocked(hasClass ? cls.c_str() : nullptr, hasTitle ? title.c_str() : nullptr);
        Window* win = h ? FindLocked(h) : nullptr;
        if (!win) {
            lock.unlock();
            SendFrame(fd, Op::NotFound, {}, kIoTimeoutMs);
            return;
        }
        w.U64(reinterpret_cast<uintptr_t>(h)).U32(static_cast<uint32_t>(::getpid())).WStr(win->cls->name).WStr(win->text);
    }
    SendFrame(fd, Op::Found, w.Data(), kIoTimeoutMs);
}

void HandleCopyData(int fd, Reader& r)
{
    auto h = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
    WPARAM wParam = static_cast<WPARAM>(r.U64());
    ULONG_PTR dwData = static_cast<ULONG_PTR>(r.U64());
    DWORD timeoutMs = r.U32();
    std::string bytes = r.Bytes(kMaxCopyData);
    if (!r.Ok())
        return;
    if (!Served(h)) {
        Reply(fd, false, 0, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    auto s = std::make_shared<SentMessage>();
    s->hwnd = h;
    s->msg = WM_COPYDATA;
    s->wParam = wParam;
    s->data.assign(bytes.begin(), bytes.end());
    s->copyData = {dwData, static_cast<DWORD>(s->data.size()), s->data.empty() ? nullptr : s->data.data()};
    s->sender = CurrentQueueRef();
    if (!QueueSentMessage(h, s)) {
        Reply(fd, false, 0, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    auto finished = [&s] {
        auto st = s->status.load();
        return st == SentMessage::Status::Done || st == SentMessage::Status::Dropped;
    };
    const uint64_t start = SteadyMs();
    auto giveUp = [&s] {
        auto expected = SentMessage::Status::Queued;
        s->status.compare_exchange_strong(expected, SentMessage::Status::Dropped);
    };
    // The handler may run a while (a dialog inside WM_COPYDATA): keep-alives
    // tell the sender that this process is still at it.
    for (;;) {
        DWORD slice = kKeepAliveMs;
        if (timeoutMs != INFINITE) {
            uint64_t spent = SteadyMs() - start;
            slice = spent >= timeoutMs ? 0 : static_cast<DWORD>(std::min<uint64_t>(slice, timeoutMs - spent));
        }
        if (WaitServing(finished, slice, false))
            break;
        if (timeoutMs != INFINITE && SteadyMs() - start >= timeoutMs) {
            giveUp();
            if (s->status.load() != SentMessage::Status::Done) {
                Reply(fd, false, 0, ERROR_TIMEOUT);
                return;
            }
            break;
        }
        if (!SendFrame(fd, Op::KeepAlive, {}, kIoTimeoutMs)) {
            giveUp();  // the sender is gone
            return;
        }
    }
    if (s->status.load() == SentMessage::Status::Done)
        Reply(fd, true, s->result, 0);
    else
        Reply(fd, false, 0, ERROR_INVALID_WINDOW_HANDLE);
}

void Serve(int fd, uint64_t arrival)
{
    struct Closer {
        int fd;
        uint64_t arrival;
        ~Closer()
        {
            StopWaiting(arrival);  // before the close, so no one shuts a reused socket
            ::close(fd);
            --g_connections;
        }
    } closer{fd, arrival};
    if (!PeerIsSameUser(fd))
        return;
    Op op;
    std::string payload;
    if (!RecvFrame(fd, &op, &payload, kMaxCopyData + 256, kRequestTimeoutMs))
        return;
    StopWaiting(arrival);
    Reader r(payload);
    switch (op) {
    case Op::Find:
        HandleFind(fd, r);
        break;
    case Op::CopyData:
        HandleCopyData(fd, r);
        break;
    case Op::Foreground: {
        uint64_t h = r.U64();
        bool lowBit = r.U8();
        if (!r.Ok())
            return;
        auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
        bool ok = Served(hwnd) &&
                  SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h) | (lowBit ? 1 : 0)));
        Reply(fd, ok, ok, ok ? 0 : ERROR_INVALID_WINDOW_HANDLE);
        break;
    }
    case Op::Show: {
        auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
        int cmd = r.I32();
        if (!r.Ok())
            return;
        LRESULT was = 0;
        bool ok = Served(hwnd) &&
                  RunOnWindowThread(hwnd, [hwnd, cmd] { return static_cast<LRESULT>(ShowWindow(hwnd, cmd)); }, &was,
                                    kIoTimeoutMs - kKeepAliveMs);
        Reply(fd, ok, was, ok ? 0 : ERROR_INVALID_WINDOW_HANDLE);
        break;
    }
    case Op::IsWindow: {
        auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U64()));
        if (!r.Ok())
            return;
        bool ok = Served(hwnd);
        Reply(fd, ok, ok, ok ? 0 : ERROR_INVALID_WINDOW_HANDLE);
        break;
    }
    default:
        break;
    }
}

void AcceptLoop(int listenFd)
{
    for (;;) {
        int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EBADF || errno == EINVAL)
                return;
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (g_connections.load() >= kMaxConnections && !DropOldestWaiting()) {
            ::close(c);  // every place holds a request being served
            continue;
        }
        ++g_connections;
        uint64_t arrival = StartWaiting(c);
        try {
            std::thread(Serve, c, arrival).detach();
        } catch (const std::system_error&) {
            StopWaiting(arrival);
            ::close(c);
            --g_connections;
        }
    }
}

}  // namespace

void EnsureServer()
{
    Server& s = TheServer();
    std::lock_guard g(s.lock);
    if (s.tried)
        return;
    s.tried = true;
    const std::string dir = pl::RuntimeDir();
    if (dir.empty()) {
        std::fprintf(stderr, "quorvelix: no private runtime folder; windows are not reachable from other processes\n");
        return;
    }
    const std::string stem = "wnd-" + std::to_string(::getpid()) + "-" + RandomToken();
    const std::string final = dir + "/" + stem + ".sock";
    const std::string temp = dir + "/." + stem + ".tmp";
    sockaddr_un addr{};
    if (temp.size() >= sizeof addr.sun_path || final.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "quorvelix: runtime folder path too long for a socket: %s\n", dir.c_str());
        return;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, temp.c_str(), temp.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Bound and listening under a temporary name, published by rename: a
    // published socket that refuses connections therefore belongs to a process
    // that is gone, and any process may remove it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(temp.c_str(), 0600) != 0 ||
        ::listen(fd, kListenBacklog) != 0 || ::rename(temp.c_str(), final.c_str()) != 0) {
        std::fprintf(stderr, "quorvelix: cannot listen on %s: %s\n", final.c_str(), std::strerror(errno));
        ::close(fd);
        ::unlink(temp.c_str());
        return;
    }
    s.path = final;
    s.pid = ::getpid();
    std::atexit(RemoveSocketAtExit);
    std::thread(AcceptLoop, fd).detach();
}

std::string ServerSocketPath()
{
    Server& s = TheServer();
    std::lock_guard g(s.lock);
    return s.pid == ::getpid() ? s.path : std::string();
}

}  // namespace pl::user::remote
