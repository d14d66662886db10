// The calling half of the cross-process windows: FindWindowW's look-up in the
// other processes of the user, and the calls carried to the windows it found.
#include "kernel/detail/runtime_dir.h"
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/remote_wire.h"
#include "user/detail/user_state.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pl::user::remote {
namespace {

constexpr int kFindTimeoutMs = 2000;
// A peer that neither answers nor sends a keep-alive for this long is gone.
constexpr int kSilenceMs = 5000;

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Connects to another process's socket. Only a socket file of our own user is
// touched; one that refuses connections is a leftover of a process that is
// gone (sockets are published only once they listen) and is removed.
int OpenPeer(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return -1;
    int fd = ConnectUnix(path);
    if (fd < 0) {
        if (errno == ECONNREFUSED)
            ::unlink(path.c_str());
        return -1;
    }
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> PeerSockets()
{
    std::vector<std::string> out;
    const std::string dir = pl::RuntimeDir();
    if (dir.empty())
        return out;
    const std::string own = ServerSocketPath();
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.rfind("wnd-", 0) == 0 && EndsWith(name, ".sock")) {
                std::string path = dir + "/" + name;
                if (path != own)
                    out.push_back(std::move(path));
            }
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Result {
    bool ok = false;
    int64_t value = 0;
    uint32_t error = 0;
};

// One request and its result. Keep-alives extend the wait, up to the caller's
// time-out (plus the silence allowance) when it gave one.
bool Call(const std::string& path, Op op, const std::string& payload, DWORD timeoutMs, Result* out)
{
    Fd c{OpenPeer(path)};
    if (c.fd < 0 || !SendFrame(c.fd, op, payload, kSilenceMs))
        return false;
    const uint64_t start = SteadyMs();
    for (;;) {
        Op rop;
        std::string rp;
        if (!RecvFrame(c.fd, &rop, &rp, 256, kSilenceMs))
            return false;
        if (rop == Op::KeepAlive) {
            if (timeoutMs != INFINITE && SteadyMs() - start > uint64_t{timeoutMs} + kSilenceMs)
                return false;
            continue;
        }
        if (rop != Op::Result)
            return false;
        Reader r(rp);
        out->ok = r.U8() != 0;
        out->value = r.I64();
        out->error = r.U32();
        return r.Ok();
    }
}

// Call() on a helper thread while the caller keeps handling messages sent to
// it: the other process may be sending to this very thread at the same time,
// and its request waits on us.
bool CallServing(const std::string& path, Op op, std::string payload, DWORD timeoutMs, Result* out)
{
    struct Shared {
        std::atomic<bool> done{false};
        bool ok = false;
        Result result;
    };
    auto sh = std::make_shared<Shared>();
    auto q = CurrentQueueRef();
    std::thread t([sh, q, path, op, payload = std::move(payload), timeoutMs] {
        sh->ok = Call(path, op, payload, timeoutMs, &sh->result);
        sh->done = true;
        Notify(*q);
    });
    WaitServing([&sh] { return sh->done.load(); }, INFINITE);
    t.join();
    *out = sh->result;
    return sh->ok;
}

HWND ProxyFor(const std::string& path, uint64_t handle, DWORD pid, std::wstring cls, std::wstring title)
{
    auto lock = LockUser();
    for (auto& [key, w] : State().windows) {
        if (w->remote && w->remote->socketPath == path && w->remote->remoteHandle == handle) {
            w->text = std::move(title);
            return w->hwnd;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = std::move(cls);
    auto w = std::make_shared<Window>();
    w->cls = c;
    w->text = std::move(title);
    w->style = WS_VISIBLE;
    w->remote = std::make_unique<RemoteWindow>(RemoteWindow{path, handle, pid});
    return AddWindowLocked(w);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

HWND FindWindowElsewhere(LPCWSTR className, LPCWSTR title)
{
    Writer w;
    w.U8(className ? 1 : 0).WStr(className ? className : L"").U8(title ? 1 : 0).WStr(title ? title : L"");
    for (const std::string& path : PeerSockets()) {
        Fd c{OpenPeer(path)};
        if (c.fd < 0 || !SendFrame(c.fd, Op::Find, w.Data(), kFindTimeoutMs))
            continue;
        Op op;
        std::string payload;
        if (!RecvFrame(c.fd, &op, &payload, 64 * 1024, kFindTimeoutMs) || op != Op::Found)
            continue;
        Reader r(payload);
        uint64_t handle = r.U64();
        DWORD pid = r.U32();
        std::wstring cls = r.WStr();
        std::wstring text = r.WStr();
        if (r.Ok() && handle)
            return ProxyFor(path, handle, pid, std::move(cls), std::move(text));
    }
    return nullptr;
}

LRESULT SendCopyData(const RemoteWindow& rw, WPARAM wParam, const COPYDATASTRUCT* cds, DWORD timeoutMs,
                     bool* handled)
{
    *handled = false;
    if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxCopyData)
        return Fail(ERROR_INVALID_PARAMETER);
    Writer w;
    w.U64(rw.remoteHandle).U64(wParam).U64(cds->dwData).U32(timeoutMs).Bytes(cds->lpData, cds->cbData);
    Result res;
    if (!CallServing(rw.socketPath, Op::CopyData, w.Data(), timeoutMs, &res))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);  // the process is gone or stopped answering
    if (!res.ok)
        return Fail(res.error);
    *handled = true;
    return static_cast<LRESULT>(res.value);
}

BOOL ShowWindowThere(const RemoteWindow& rw, int nCmdShow)
{
    Writer w;
    w.U64(rw.remoteHandle).I32(nCmdShow);
    Result res;
    if (!CallServing(rw.socketPath, Op::Show, w.Data(), INFINITE, &res))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!res.ok)
        return Fail(res.error);
    return res.value ? TRUE : FALSE;
}

BOOL SetForegroundThere(const RemoteWindow& rw, bool lowBit)
{
    Writer w;
    w.U64(rw.remoteHandle).U8(lowBit ? 1 : 0);
    Result res;
    if (!CallServing(rw.socketPath, Op::Foreground, w.Data(), INFINITE, &res))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return res.ok ? TRUE : Fail(res.error);
}

bool IsWindowThere(const RemoteWindow& rw)
{
    Writer w;
    w.U64(rw.remoteHandle);
    Result res;
    return Call(rw.socketPath, Op::IsWindow, w.Data(), INFINITE, &res) && res.ok;
}

HWND FindTopLevelHereLocked(LPCWSTR className, LPCWSTR title)
{
    for (HWND h : State().topLevel) {
        Window* w = FindLocalLocked(h);
        if (!w || w->messageOnly)
            continue;
        bool classOk = !className ||
                       (IS_INTRESOURCE(className)
                            ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                            : EqualNoCase(w->cls->name, className));
        if (classOk && (!title || EqualNoCase(w->text, title)))
            return h;
    }
    return nullptr;
}

}  // namespace pl::user::remote

HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    {
        auto lock = pl::user::LockUser();
        if (HWND h = pl::user::remote::FindTopLevelHereLocked(lpClassName, lpWindowName))
            return h;
    }
    if (lpClassName && IS_INTRESOURCE(lpClassName))
        return nullptr;  // atoms mean nothing in another process
    return pl::user::remote::FindWindowElsewhere(lpClassName, lpWindowName);
}
