// Windows across processes: a second process (tests/unit/user/user_ipc_helper)
// finds our window and hands it WM_COPYDATA, we find its window and call it,
// the two send to each other at once, and the socket rules hold.
#include "trace.h"
#include "kernel/detail/runtime_dir.h"
#include "user/detail/remote.h"
#include "user/detail/remote_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace usertest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The helper process, its stdout read as it comes.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        args.insert(args.begin(), QVX_USER_HELPER);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QVX_USER_HELPER, &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        m_fd = fds[0];
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~Child()
    {
        Kill();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    pid_t Pid() const { return m_pid; }
    const std::string& Output()
    {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0)
            m_out.append(buf, static_cast<size_t>(n));
        return m_out;
    }
    bool Said(const std::string& line) { return Output().find(line + "\n") != std::string::npos; }
    // Waits for a line while this thread's messages keep moving.
    bool WaitFor(const std::string& line) { return PumpUntil([&] { return Said(line); }); }
    // The exit status, or -1 when it did not end in time.
    int Wait()
    {
        int status = -1;
        bool ended = PumpUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
        if (!ended)
            return -1;
        m_pid = -1;
        Output();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_out;
};

std::vector<std::string> SocketsOf(pid_t pid)
{
    std::vector<std::string> out;
    std::string prefix = "wnd-" + std::to_string(pid) + "-";
    for (auto& e : fs::directory_iterator(pl::RuntimeDir()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(e.path());
    return out;
}

struct Received {
    ULONG_PTR dwData = 0;
    std::string bytes;
    int count = 0;
};
Received g_received;

LRESULT CALLBACK HomeProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_received.dwData = cds->dwData;
        g_received.bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        ++g_received.count;
        return static_cast<LRESULT>(cds->cbData) * 2;
    }
    return DefWindowProcW(h, msg, wParam, lParam);
}

HWND MakeHome(const wchar_t* cls)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = HomeProc;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowW(cls, L"Quorvelix", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

class Remote : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received = {};
        RegisterTraceClass();
    }
    void TearDown() override { pl::user::remote::SetPeerCredentialsSourceForTest(nullptr); }
};

}  // namespace

TEST_F(Remote, ASecondStartHandsItsTextOverAndBringsTheFirstForward)
{
    HWND frame = MakeHome(L"AfxQVX3");
    ASSERT_TRUE(frame);
    HWND dlg = MakeWindow("dlg", WS_POPUP | WS_VISIBLE, frame);
    HWND other = MakeWindow("other", WS_VISIBLE);
    ASSERT_EQ(GetForegroundWindow(), other);

    const std::string text = "\"/My Documents/a b.torrent\"";
    Child second({"send", "AfxQVX3", text, "0"});
    ASSERT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(g_received.count, 1);
    EXPECT_EQ(g_received.bytes, text);
    EXPECT_EQ(g_received.dwData, 0u);
    EXPECT_TRUE(second.Said("result " + std::to_string(text.size() * 2))) << second.Output();
    EXPECT_TRUE(second.Said("fg 1")) << second.Output();
    EXPECT_EQ(GetForegroundWindow(), dlg) << "the lowest bit brings the open dialog forward";
    Drain();
    EXPECT_EQ(GetActiveWindow(), dlg);

    struct stat st{};
    std::string own = pl::user::remote::ServerSocketPath();
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(own.rfind(pl::RuntimeDir() + "/wnd-" + std::to_string(::getpid()) + "-", 0), 0u);
    DestroyWindow(other);
    DestroyWindow(frame);
}

TEST_F(Remote, AWindowOfAnotherProcessTakesCopyDataShowAndForeground)
{
    Child peer({"serve", "QvxPeerWnd", "Peer Title", "30"});
    ASSERT_TRUE(peer.WaitFor("ready")) << peer.Output();
    HWND h = FindWindowW(L"qvxpeerwnd", nullptr);
    ASSERT_TRUE(h);
    EXPECT_EQ(FindWindowW(nullptr, L"PEER TITLE"), h) << "the same window, the same handle";
    EXPECT_EQ(FindWindowW(L"QvxPeerWnd", L"Another Title"), nullptr);
    EXPECT_EQ(FindWindowW(L"NoSuchClass", nullptr), nullptr);
    wchar_t buf[32];
    EXPECT_EQ(GetWindowTextW(h, buf, 32), 10);
    EXPECT_STREQ(buf, L"Peer Title");
    EXPECT_EQ(GetClassNameW(h, buf, 32), 10);
    EXPECT_STREQ(buf, L"QvxPeerWnd");
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(peer.Pid()));
    EXPECT_TRUE(IsWindow(h));

    char hello[] = "hello";
    COPYDATASTRUCT cds{42, 5, hello};
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1005);
    EXPECT_TRUE(peer.WaitFor("copydata 42 5 hello"));
    std::string big(1 << 20, 'z');
    COPYDATASTRUCT bigCds{1, static_cast<DWORD>(big.size()), big.data()};
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bigCds)), 1000 + (1 << 20));
    DWORD_PTR res = 0;
    EXPECT_TRUE(SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &res));
    EXPECT_EQ(res, 1005u);

    EXPECT_TRUE(ShowWindow(h, SW_HIDE)) << "it was visible";
    EXPECT_TRUE(peer.WaitFor("show 0"));
    EXPECT_TRUE(SetForegroundWindow(h));
    EXPECT_TRUE(peer.WaitFor("activate"));

    SetLastError(0);
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    char bye[] = "bye";
    COPYDATASTRUCT quit{99, 3, bye};
    SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit));
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
    EXPECT_FALSE(IsWindow(h));
    SetLastError(0);
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(SocketsOf(peer.Pid() > 0 ? peer.Pid() : pid).empty()) << "a process takes its socket with it";
}

TEST_F(Remote, TwoProcessesSendingToEachOtherAtOnceBothFinish)
{
    HWND home = MakeHome(L"QvxHome");
    ASSERT_TRUE(home);
    Child echo({"echo", "QvxEcho", "QvxHome", "30"});
    ASSERT_TRUE(echo.WaitFor("ready")) << echo.Output();
    HWND h = FindWindowW(L"QvxEcho", nullptr);
    ASSERT_TRUE(h);
    char ping[] = "ping";
    COPYDATASTRUCT cds{1, 4, ping};
    // Inside its WM_COPYDATA the other process sends to us; we must take that
    // while we wait for our own answer.
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1004);
    EXPECT_EQ(g_received.bytes, "back");
    EXPECT_EQ(g_received.dwData, 7u);
    EXPECT_TRUE(echo.WaitFor("echoed 8")) << echo.Output();
    DestroyWindow(home);
}

TEST_F(Remote, TheSocketOfADeadProcessIsRemovedAndOthersAreLeftAlone)
{
    Child doomed({"serve", "QvxDoomed", "x", "30"});
    ASSERT_TRUE(doomed.WaitFor("ready")) << doomed.Output();
    pid_t pid = doomed.Pid();
    auto files = SocketsOf(pid);
    ASSERT_EQ(files.size(), 1u);
    doomed.Kill();  // no chance to clean up after itself
    ASSERT_TRUE(fs::exists(files[0]));

    // Not a socket, or not answering as a socket would: not ours to judge.
    fs::path plain = fs::path(pl::RuntimeDir()) / "wnd-1-0000000000000000.sock";
    { std::ofstream(plain) << "x"; }

    EXPECT_EQ(FindWindowW(L"QvxDoomed", nullptr), nullptr);
    EXPECT_FALSE(fs::exists(files[0])) << "a socket nobody listens on any more is removed";
    EXPECT_TRUE(fs::exists(plain));
}

TEST_F(Remote, PeersOfAnotherUserAreNeverTrusted)
{
    Child guarded({"serve", "QvxGuarded", "x", "30"});
    ASSERT_TRUE(guarded.WaitFor("ready")) << guarded.Output();
    HWND home = MakeHome(L"QvxHome2");
    ASSERT_TRUE(home);

    using pl::user::remote::SetPeerCredentialsSourceForTest;
    SetPeerCredentialsSourceForTest([](int, uid_t* uid, pid_t* pid) {
        *uid = ::geteuid() + 1;
        *pid = 1;
        return true;
    });
    // As a client: the other process's socket is not talked to.
    EXPECT_EQ(FindWindowW(L"QvxGuarded", nullptr), nullptr);
    EXPECT_EQ(SocketsOf(guarded.Pid()).size(), 1u) << "refused, not removed";
    // As a server: the other process gets no answer and our window nothing.
    Child intruder({"send", "QvxHome2", "let me in", "0"});
    EXPECT_EQ(intruder.Wait(), 0);
    EXPECT_TRUE(intruder.Said("notfound")) << intruder.Output();
    EXPECT_EQ(g_received.count, 0);

    SetPeerCredentialsSourceForTest([](int, uid_t*, pid_t*) { return false; });  // credentials unreadable
    EXPECT_EQ(FindWindowW(L"QvxGuarded", nullptr), nullptr);

    SetPeerCredentialsSourceForTest(nullptr);
    EXPECT_NE(FindWindowW(L"QvxGuarded", nullptr), nullptr);
    DestroyWindow(home);
}

TEST_F(Remote, MalformedRequestsGetNoAnswerAndDoNoHarm)
{
    using namespace pl::user::remote;
    HWND home = MakeHome(L"QvxSturdy");
    ASSERT_TRUE(home);
    HWND child = MakeWindow("child", WS_CHILD, home, 3);
    const std::string path = ServerSocketPath();
    ASSERT_FALSE(path.empty());

    auto header = [](uint32_t magic, uint32_t op, uint32_t len) {
        uint32_t h[3] = {magic, op, len};
        return std::string(reinterpret_cast<const char*>(h), sizeof h);
    };
    auto handle = [](HWND h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); };
    struct Case {
        const char* name;
        std::string bytes;
        bool answered;  // a Result with ok = 0 instead of a closed connection
    };
    const Case cases[] = {
        {"bad magic", header(0x12345678, 1, 0), false},
        {"length over the limit", header(kMagic, 2, 0xFFFFFFFF), false},
        {"payload cut short", header(kMagic, 1, 100) + std::string(10, 'x'), false},
        {"unknown operation", header(kMagic, 77, 0), false},
        {"string longer than its frame",
         header(kMagic, 1, 9) + Writer().U8(1).U32(1000).Data() + std::string(4, 'a'), false},
        {"copy data longer than its frame",
         [&] {
             std::string p = Writer().U64(handle(home)).U64(0).U64(0).U32(100).U32(50).Data() + "abc";
             return header(kMagic, 2, static_cast<uint32_t>(p.size())) + p;
         }(),
         false},
        {"copy data to a child window",
         [&] {
             std::string p = Writer().U64(handle(child)).U64(0).U64(0).U32(100).Bytes("abc", 3).Data();
             return header(kMagic, 2, static_cast<uint32_t>(p.size())) + p;
         }(),
         true},
        {"show on a made-up handle",
         [&] {
             std::string p = Writer().U64(0x7FFF0000).I32(SW_HIDE).Data();
             return header(kMagic, 4, static_cast<uint32_t>(p.size())) + p;
         }(),
         true},
    };
    for (const Case& c : cases) {
        int fd = ConnectUnix(path);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        if (c.name == std::string("payload cut short"))
            ::shutdown(fd, SHUT_WR);
        Op op;
        std::string payload;
        bool got = false;
        // The server runs on other threads; this one keeps its messages moving.
        PumpUntil([&] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return false;
            got = RecvFrame(fd, &op, &payload, 256, 100);
            return true;
        });
        EXPECT_EQ(got, c.answered) << c.name;
        if (got) {
            Reader r(payload);
            EXPECT_EQ(op, Op::Result) << c.name;
            EXPECT_EQ(r.U8(), 0) << c.name;
        }
        ::close(fd);
    }
    EXPECT_EQ(g_received.count, 0);
    EXPECT_TRUE(IsWindowVisible(home));

    // And a well-formed request still gets its answer.
    int fd = ConnectUnix(path);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendFrame(fd, Op::Find, Writer().U8(1).WStr(L"qvxsturdy").U8(0).WStr(L"").Data(), 1000));
    Op op;
    std::string payload;
    ASSERT_TRUE(RecvFrame(fd, &op, &payload, 4096, 5000));
    EXPECT_EQ(op, Op::Found);
    EXPECT_EQ(Reader(payload).U64(), handle(home));
    ::close(fd);
    DestroyWindow(home);
}

namespace {

// Holds the server's first step (reading the peer's credentials) for every
// connection that has sent nothing, until the test opens the gate: silent
// connections stay silent, and in their places, for as long as the test needs,
// while a connection that has sent its request (or was dropped) goes on.
// Whether a request is starved then shows by its answer, not by how fast a
// loaded machine runs the server.
std::atomic<bool> g_gateOpen{true};

bool HeldCredentials(int fd, uid_t* uid, pid_t* pid)
{
    while (!g_gateOpen) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 10) != 0)
            break;
    }
    ucred c{};
    socklen_t n = sizeof c;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0)
        return false;
    *uid = c.uid;
    *pid = c.pid;
    return true;
}

// Silent connections cannot keep a real request out: with 100 of them open
// (more than the places the window socket has), a Find is answered, and the
// silent ones are dropped.
TEST_F(Remote, SilentConnectionsDoNotStarveARealRequest)
{
    using namespace pl::user::remote;
    HWND home = MakeHome(L"QvxBusy");
    ASSERT_TRUE(home);
    const std::string path = ServerSocketPath();
    ASSERT_FALSE(path.empty());
    // Each silent connection ends without an answer.
    auto endsUnanswered = [](std::vector<int>& fds) {
        for (int fd : fds) {
            pollfd p{fd, POLLIN, 0};
            EXPECT_EQ(::poll(&p, 1, 30000), 1);
            char b;
            EXPECT_EQ(::read(fd, &b, 1), 0);
            ::close(fd);
        }
        fds.clear();
    };
    SetPeerCredentialsSourceForTest(HeldCredentials);
    std::vector<int> silent;
    for (int round = 0; round < 2; ++round) {
        g_gateOpen = false;
        // Connected before the request, so the server takes them in first.
        for (int i = 0; i < 100; ++i) {
            int fd = ConnectUnix(path);
            ASSERT_GE(fd, 0) << i << ": " << std::strerror(errno);
            silent.push_back(fd);
        }
        int fd = ConnectUnix(path);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendFrame(fd, Op::Find, Writer().U8(1).WStr(L"QvxBusy").U8(0).WStr(L"").Data(), 1000));
        Op op = Op::NotFound;
        std::string payload;
        // No place frees by itself while the flood is held: a request made to
        // wait for one gets no answer.
        const bool answered = RecvFrame(fd, &op, &payload, 4096, 30000);
        g_gateOpen = true;
        ::close(fd);
        ASSERT_TRUE(answered) << round;
        EXPECT_EQ(op, Op::Found) << round;
        endsUnanswered(silent);
    }
    SetPeerCredentialsSourceForTest(nullptr);
    DestroyWindow(home);
}

}  // namespace
