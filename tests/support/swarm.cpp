// The engine-free half of the loopback swarm: payloads, child processes, opentracker
// and the login-recording tracker. See swarm.h.
#include "swarm.h"
#include "eventually.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qvx::test {

// ---------------------------------------------------------------------------------
// Payloads

namespace {

// Payloads are made and compared in 1 MiB chunks; being a multiple of 8, each chunk offset keeps
// FillPayload's precondition.
constexpr std::size_t kChunk = 1 << 20;

// Stateless mixer: the result depends only on x, so every payload word can be computed from its
// position alone, in any order and in any chunking.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Bytes [offset, offset + n) of file `index`; offset is a multiple of 8.
void FillPayload(std::uint64_t seed, std::size_t index, std::uint64_t offset, char* out, std::size_t n)
{
    // base is distinct per seed and per file index, so files of one layout get different bytes.
    // Word k of a file is Mix(base + k), stored low byte first: offset 16 starts at word 2,
    // covering bytes 16 to 23.
    const std::uint64_t base = Mix(seed ^ Mix(index + 1));
    std::uint64_t word = offset / 8;
    for (std::size_t i = 0; i < n; i += 8, ++word) {
        std::uint64_t v = Mix(base + word);
        unsigned char bytes[8];
        for (int b = 0; b < 8; ++b)
            bytes[b] = static_cast<unsigned char>(v >> (8 * b));
        // A last partial word is cut: for a.bin (82043 bytes, one chunk) the final pass at i =
        // 82040 copies only 3 bytes.
        std::memcpy(out + i, bytes, std::min<std::size_t>(8, n - i));
    }
}

}  // namespace

// Content depends on a file's index in the layout, not on its path, so reordering the layout
// changes every file. Parent folders are created; a size-0 entry yields an empty truncated file
// because the chunk loop never runs. Throws when a file cannot be opened or flushed.
void MakePayload(const fs::path& folder, const std::vector<PayloadFile>& layout, std::uint64_t seed)
{
    std::vector<char> buf(kChunk);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const fs::path p = folder / layout[i].path;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write " + p.string());
        for (std::uint64_t off = 0; off < layout[i].size; off += kChunk) {
            // b.bin (3145735 bytes) is written as three full chunks at 0, 1048576 and 2097152,
            // then 7 bytes at 3145728.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, layout[i].size - off));
            FillPayload(seed, i, off, buf.data(), n);
            out.write(buf.data(), static_cast<std::streamsize>(n));
        }
        if (!out.flush())
            throw std::runtime_error("cannot write " + p.string());
    }
}

// Checks files in layout order and returns the first problem only: missing, wrong size, read
// error, or the absolute offset of the first differing byte. Empty means all match; files in the
// folder but not in the layout are ignored.
std::string PayloadMismatch(const fs::path& folder, const std::vector<PayloadFile>& layout, std::uint64_t seed)
{
    std::vector<char> want(kChunk), got(kChunk);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const fs::path p = folder / layout[i].path;
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        if (ec)
            return p.string() + ": missing";
        if (size != layout[i].size)
            return p.string() + ": " + std::to_string(size) + " bytes, expected " + std::to_string(layout[i].size);
        std::ifstream in(p, std::ios::binary);
        for (std::uint64_t off = 0; off < size; off += kChunk) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - off));
            FillPayload(seed, i, off, want.data(), n);
            if (!in.read(got.data(), static_cast<std::streamsize>(n)))
                return p.string() + ": read error at " + std::to_string(off);
            if (std::memcmp(want.data(), got.data(), n) != 0) {
                std::size_t k = 0;
                // memcmp already found a difference, so k stops inside the chunk. Flipping byte
                // 2000001 of b.bin lands in the chunk at 1048576 with k = 951425, reported as
                // 2000001.
                while (want[k] == got[k])
                    ++k;
                return p.string() + ": differs at byte " + std::to_string(off + k);
            }
        }
    }
    return {};
}

// Retries because a finished download may not have all bytes on disk yet; returns at once on a
// match, otherwise the mismatch seen at the last look after bound.
std::string PayloadMismatchOnceWritten(const fs::path& folder, const std::vector<PayloadFile>& layout,
                                       std::uint64_t seed, std::chrono::milliseconds bound)
{
    std::string mismatch;
    Eventually([&] { return (mismatch = PayloadMismatch(folder, layout, seed)).empty(); }, bound, 20ms);
    return mismatch;
}

// ---------------------------------------------------------------------------------
// Child processes

namespace {

// Any kill signal reaching the watchdog kills its whole group; SIGALRM is the lifetime alarm.
// Forward signals are relayed to the program only, and Signal() accepts no others.
constexpr std::array<int, 3> kKillSignals{SIGTERM, SIGINT, SIGALRM};
constexpr std::array<int, 3> kForwardSignals{SIGHUP, SIGUSR1, SIGUSR2};

// Resolved before fork because the forked side may not allocate. A name with a slash is used as
// given if executable; otherwise PATH (or a default list when PATH is unset or empty) is searched
// with /usr/sbin and /sbin appended. Empty when nothing is found.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    path += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    // The <= visits the entry after the last colon; start then becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs in the forked program, async-signal-safe calls only.
[[noreturn]] void ExecProgram(const char* exe, char* const* argv, const char* dir, int inFd, int outFd)
{
    // The watchdog blocked every signal, and execv keeps the signal mask, so without resetting
    // dispositions and mask the program would start with all signals blocked.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : kKillSignals)
        ::sigaction(s, &dfl, nullptr);
    for (int s : kForwardSignals)
        ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // stdin reads /dev/null and stdout and stderr share the log; exit code 127 then reaches
    // ExitCode() through the watchdog.
    if (::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(outFd, 2) < 0)
        ::_exit(127);
    // Sockets and files of the test process stay out of the program.
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    if (::chdir(dir) != 0)
        ::_exit(127);
    ::execv(exe, argv);
    ::_exit(127);
}

// Runs in the watchdog: plain system calls only, nothing that locks or allocates
// (the fork of a multi-threaded process may hold a lock another thread took).
//
// The watchdog takes its signals synchronously (all blocked, sigwaitinfo) rather than
// in handlers: in a fork of a multi-threaded process built with the thread sanitizer,
// the sanitizer stops running its wrappers and only queues an asynchronous signal for
// the handler, to be run at a wrapper the watchdog never passes again; neither a
// forwarded SIGHUP nor the life time's SIGALRM would ever act.
[[noreturn]] void RunWatchdog(pid_t parent, unsigned lifetime, const char* exe, char* const* argv, const char* dir,
                              int inFd, int outFd)
{
    ::setpgid(0, 0);
    // Signals stay pending for sigwaitinfo below instead of running handlers.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    // The program's end arrives as SIGCHLD; an inherited SIG_IGN would reap it unseen.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &dfl, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal armed just above is SIGTERM, a kill signal, so a parent's death makes the
    // loop below kill the group.
    if (::getppid() != parent)  // the starter died before the signal was armed
        ::_exit(128 + SIGTERM);

    // Forked after setpgid, so the program is born in the watchdog's group, the group that
    // kill(-pgrp) and ChildProcess address.
    pid_t program = ::fork();
    if (program < 0)
        ::_exit(127);
    if (program == 0)
        ExecProgram(exe, argv, dir, inFd, outFd);
    ::alarm(lifetime);

    // Waits for the program's end, the lifetime alarm armed just above, the parent's death signal
    // and the signals to relay.
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGCHLD);
    for (int s : kKillSignals)
        sigaddset(&awaited, s);
    for (int s : kForwardSignals)
        sigaddset(&awaited, s);
    for (;;) {
        // Looked at before each wait: a SIGCHLD that came earlier is still pending.
        int status = 0;
        const pid_t r = ::waitpid(program, &status, WNOHANG);
        // The watchdog's exit mirrors the program: its exit code, or 128 plus the signal that
        // killed it, e.g. 143 for SIGTERM.
        if (r == program)
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        // r == 0 means the program still runs; any error but EINTR ends the watchdog with 127.
        if (r < 0 && errno != EINTR)
            ::_exit(127);
        const int sig = ::sigwaitinfo(&awaited, nullptr);
        // Kills every member of the group, including the program's background children; the
        // watchdog dies in that kill, so the exit call is not reached.
        if (std::find(kKillSignals.begin(), kKillSignals.end(), sig) != kKillSignals.end()) {
            ::kill(-::getpgrp(), SIGKILL);
            ::_exit(128 + SIGKILL);
        }
        // Relayed to the program's pid only, not to its children.
        if (std::find(kForwardSignals.begin(), kForwardSignals.end(), sig) != kForwardSignals.end())
            ::kill(program, sig);
    }
}

}  // namespace

// The object keeps only the watchdog's pid; the program is the watchdog's child, so all control
// goes through the watchdog and its group. Throws on an empty command, an unknown program, an
// unopenable log or a failed fork.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& workDir, const fs::path& logFile,
                           std::chrono::seconds lifetime)
{
    if (argv.empty())
        throw std::runtime_error("ChildProcess: empty command");
    const std::string exe = FindProgram(argv[0]);
    if (exe.empty())
        throw std::runtime_error("ChildProcess: program not found: " + argv[0]);

    // Everything the forked processes touch is prepared here: after fork() only
    // async-signal-safe calls are allowed in a multi-threaded process.
    std::vector<std::string> args = argv;
    // argv pointers into args, built before fork; they stay valid because args is not changed
    // afterwards.
    std::vector<char*> cargv;
    for (auto& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string dir = workDir.string();
    const std::string out = logFile.empty() ? std::string("/dev/null") : logFile.string();
    // O_APPEND lets retries and several children share a log; O_CLOEXEC is dropped only on the
    // copies dup2 makes for fds 0 to 2.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int inFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || inFd < 0) {
        if (outFd >= 0)
            ::close(outFd);
        if (inFd >= 0)
            ::close(inFd);
        throw std::runtime_error("ChildProcess: cannot open " + out);
    }
    // At least one second: alarm(0) would set no alarm at all, so a zero lifetime becomes 1 s.
    const unsigned life = static_cast<unsigned>(std::max<std::int64_t>(1, lifetime.count()));
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0)
        RunWatchdog(parent, life, exe.c_str(), cargv.data(), dir.c_str(), inFd, outFd);
    ::close(outFd);
    ::close(inFd);
    if (pid < 0)
        throw std::runtime_error(std::string("ChildProcess: fork: ") + std::strerror(errno));
    ::setpgid(pid, pid);  // also done by the child; whichever runs first wins
    // The watchdog's pid doubles as the group id, so kill(-m_watchdog) reaches the watchdog, the
    // program and any descendant still in the group.
    m_watchdog = pid;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

// The moved-from object gets pid 0, which Running and Stop treat as empty, so its destructor kills
// nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_watchdog(std::exchange(other.m_watchdog, 0)),
      m_exitCode(std::exchange(other.m_exitCode, -1)),
      m_reaped(std::exchange(other.m_reaped, false))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The current group is stopped first, so assigning a new process, as Tracker does on each
        // attempt, leaves no earlier one running.
        Stop();
        m_watchdog = std::exchange(other.m_watchdog, 0);
        m_exitCode = std::exchange(other.m_exitCode, -1);
        m_reaped = std::exchange(other.m_reaped, false);
    }
    return *this;
}

// Reaps the watchdog without blocking. Once it is gone (or waitpid fails), the exit code is kept
// only for a normal exit, and the group is killed, since the program's background children can
// outlive both.
bool ChildProcess::Running()
{
    if (m_watchdog <= 0 || m_reaped)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_watchdog, &status, WNOHANG);
    if (r == 0)
        return true;
    m_reaped = true;
    if (r == m_watchdog && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    ::kill(-m_watchdog, SIGKILL);  // whatever the program left in its group
    return false;
}

// Signals outside kForwardSignals and a finished process give false without sending; the signal
// goes to the watchdog, which relays it.
bool ChildProcess::Signal(int sig)
{
    if (std::find(kForwardSignals.begin(), kForwardSignals.end(), sig) == kForwardSignals.end())
        return false;
    if (!Running())
        return false;
    return ::kill(m_watchdog, sig) == 0;
}

// Kills the group first, so the blocking waitpid returns promptly. A watchdog ended by SIGKILL is
// not WIFEXITED, so an exit code stored earlier stays; a second call skips the wait.
void ChildProcess::Stop()
{
    if (m_watchdog <= 0)
        return;
    ::kill(-m_watchdog, SIGKILL);
    if (!m_reaped) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(m_watchdog, &status, 0)) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        if (r == m_watchdog && WIFEXITED(status))
            m_exitCode = WEXITSTATUS(status);
    }
}

// ---------------------------------------------------------------------------------
// Sockets

namespace {

// Closes the descriptor when the scope ends; not copyable, so one descriptor is never closed
// twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// 0 on failure; callers treat port 0 as none.
int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// MSG_NOSIGNAL makes a peer that closed early produce an error return instead of a SIGPIPE that
// would end the test process.
bool SendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until `done(received)` says so, the peer closes, `limit` bytes or the deadline.
template <class Done>
std::string Receive(int fd, std::chrono::steady_clock::time_point deadline, std::size_t limit, Done done)
{
    // Returns whatever came, possibly partial. The limit is checked before each recv, so data can
    // pass it by less than one 4096-byte buffer.
    std::string data;
    char buf[4096];
    while (data.size() < limit && !done(data)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

// A plain HTTP/1.0 GET on 127.0.0.1; returns the body, or nothing when no full answer came.
std::optional<std::string> HttpGet(int port, const std::string& target, std::chrono::milliseconds timeout)
{
    // HTTP/1.0 makes the server close after answering, so Receive reads to end of stream with a
    // condition that never holds. The status code is not checked; the body is everything after the
    // first blank line, up to 1 MiB.
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd < 0)
        return std::nullopt;
    const sockaddr_in a = Loopback(port);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return std::nullopt;
    const std::string req = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    if (!SendAll(s.fd, req))
        return std::nullopt;
    const std::string resp =
        Receive(s.fd, std::chrono::steady_clock::now() + timeout, 1 << 20, [](const std::string&) { return false; });
    const std::size_t body = resp.find("\r\n\r\n");
    if (resp.compare(0, 5, "HTTP/") != 0 || body == std::string::npos)
        return std::nullopt;
    return resp.substr(body + 4);
}

// Keeps letters, digits and "-_.~" and writes other bytes as %XX in uppercase: ':' gives "%3A", a
// space "%20".
std::string PercentEncode(const std::string& bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IsInfoHashHex(const std::string& h)
{
    // Exactly 40 hex digits in either case; Lower() makes the form stored and compared.
    return h.size() == 40 && std::all_of(h.begin(), h.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string BytesFromHex(const std::string& h)
{
    std::string out;
    // Each digit pair becomes one byte; a validated 40-digit hash gives the 20 raw bytes an
    // announce needs.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Tail(const fs::path& p, std::size_t n)
{
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    // The last n bytes, so an error message carries only the end of a long log.
    return s.size() > n ? s.substr(s.size() - n) : s;
}

}  // namespace

// Binding port 0 lets the kernel choose; the port is freed again when tcp closes, so another
// program may take it before the caller binds, which is why Tracker retries. With alsoUdp the same
// number must also bind for UDP. Throws after 100 failed attempts.
int FreeLoopbackPort(bool alsoUdp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        Fd tcp(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Loopback(0);
        if (tcp.fd < 0 || ::bind(tcp.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            continue;
        const int port = BoundPort(tcp.fd);
        if (port == 0)
            continue;
        if (alsoUdp) {
            Fd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            a = Loopback(port);
            if (udp.fd < 0 || ::bind(udp.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                continue;
        }
        return port;
    }
    throw std::runtime_error("no free port on 127.0.0.1");
}

// ---------------------------------------------------------------------------------
// opentracker

namespace {

// None: no connection or no bencoded dictionary with an interval; Refused: a failure reason;
// Served: an interval.
enum class Answer { None, Refused, Served };

// Announces a peer and, when the tracker took it, takes it back with "stopped", so
// the probe leaves no peer behind. ("stopped" alone is answered for any torrent:
// opentracker checks its whitelist only when a peer joins.)
Answer ProbeTracker(int port, const std::string& infoHashHex)
{
    // Exactly 20 characters, the length a peer id must have.
    static const std::string peerId = "-QT0000-probeprobe00";
    const std::string query = "/announce?info_hash=" + PercentEncode(BytesFromHex(infoHashHex)) +
                              "&peer_id=" + PercentEncode(peerId) + "&port=9&uploaded=0&downloaded=0&left=0&numwant=0&compact=1";
    const auto body = HttpGet(port, query, 2s);
    // A bencoded dictionary starts with 'd'; "8:interval" is the bencoded key every served answer
    // holds.
    if (!body || body->empty() || body->front() != 'd')
        return Answer::None;
    if (body->find("failure reason") != std::string::npos)
        return Answer::Refused;
    if (body->find("8:interval") == std::string::npos)
        return Answer::None;
    HttpGet(port, query + "&event=stopped", 2s);
    return Answer::Served;
}

}  // namespace

// Up to 8 attempts: pick a free port, start opentracker on it with the whitelist, and probe for 5
// s. Success needs the first allowed hash served, or with no hashes a hash off the list refused
// (which shows the whitelist is in force), then every hash served.
Tracker::Tracker(const fs::path& folder, const std::vector<std::string>& infoHashes, std::chrono::seconds lifetime)
    : m_folder(fs::absolute(folder))
{
    for (const auto& h : infoHashes) {
        if (!IsInfoHashHex(h))
            throw std::runtime_error("Tracker: not an info-hash: " + h);
        m_hashes.push_back(Lower(h));
    }
    fs::create_directories(m_folder);
    // opentracker reads the whitelist as `nobody` inside its chroot when started as root.
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    WriteWhitelist();

    const fs::path log = m_folder / "opentracker.log";
    const std::string probe = m_hashes.empty() ? std::string(40, 'f') : m_hashes.front();
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_port = FreeLoopbackPort(true);
        const std::string p = std::to_string(m_port);
        m_process = ChildProcess({"opentracker", "-i", "127.0.0.1", "-p", p, "-P", p, "-d", m_folder.string(), "-w",
                                  "whitelist.txt"},
                                 m_folder, log, lifetime);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Polls only while the process lives, so a tracker that died on a taken port is dropped at
        // once.
        while (std::chrono::steady_clock::now() < deadline && m_process.Running()) {
            const Answer a = ProbeTracker(m_port, probe);
            // Another program may have taken the port: only our own process's answer counts.
            if (a != Answer::None && m_process.Running()) {
                const bool ok = m_hashes.empty() ? a == Answer::Refused : a == Answer::Served;
                if (ok) {
                    bool all = true;
                    for (const auto& h : m_hashes)
                        all = all && Serves(h, 5s);
                    if (all)
                        return;
                    // A hash is not served: this process is stopped and a new port tried.
                    break;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        m_process.Stop();
    }
    // Only the log's last 400 bytes go into the exception.
    throw std::runtime_error("opentracker did not start on 127.0.0.1: " + Tail(log, 400));
}

Tracker::~Tracker()
{
    m_process.Stop();
}

std::string Tracker::AnnounceUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/announce";
}

std::string Tracker::UdpAnnounceUrl() const
{
    return "udp://127.0.0.1:" + std::to_string(m_port) + "/announce";
}

// Writes the whole current hash list on each call.
void Tracker::WriteWhitelist() const
{
    const fs::path tmp = m_folder / "whitelist.txt.new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        // opentracker treats an empty whitelist as no whitelist and serves every
        // torrent, so the list always holds one hash that no torrent has.
        out << std::string(40, '0') << '\n';
        for (const auto& h : m_hashes)
            out << h << '\n';
        if (!out.flush())
            throw std::runtime_error("Tracker: cannot write " + tmp.string());
    }
    // Readable by others for the same reason as the folder.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    // Renamed into place so that a reload never sees half a file.
    fs::rename(tmp, m_folder / "whitelist.txt");
}

// Probes at least once even with a zero timeout; each probe may take up to 2 s per request, so the
// wait can pass the timeout.
bool Tracker::Serves(const std::string& infoHashHex, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (ProbeTracker(m_port, infoHashHex) == Answer::Served)
            return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// A repeated hash is kept once, but the list is rewritten anyway. Each look resends SIGHUP; the
// wait also ends when the signal cannot be sent, and the final Running check turns a dead tracker
// into the exception.
void Tracker::Allow(const std::string& infoHashHex)
{
    if (!IsInfoHashHex(infoHashHex))
        throw std::runtime_error("Tracker: not an info-hash: " + infoHashHex);
    const std::string h = Lower(infoHashHex);
    if (std::find(m_hashes.begin(), m_hashes.end(), h) == m_hashes.end())
        m_hashes.push_back(h);
    WriteWhitelist();
    // opentracker rereads its whitelist on SIGHUP, on a thread of its own.
    // Serves waits up to 500 ms for each answer, which paces the looks.
    if (Eventually([&] { return !m_process.Signal(SIGHUP) || Serves(h, 500ms); }, kEventually, 0ms) &&
        m_process.Running())
        return;
    throw std::runtime_error("Tracker: opentracker does not serve " + h + ": " +
                             Tail(m_folder / "opentracker.log", 400));
}

// ---------------------------------------------------------------------------------
// LoginTracker

struct LoginTracker::State {
    // Accepted only on the serving thread. The destructor closes wake[1]; poll then sees the read
    // end hang up and Serve returns.
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::string peer;  // compact: four address bytes and the port, or empty
    int interval = 1800;
    std::thread thread;
    // Guards requests only; peer and interval are set before the thread starts and only read
    // afterwards.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<TrackerRequest> requests;

    void Serve();
    void Handle(int fd);
};

namespace {

// Drops leading blanks and tabs and trailing blanks, tabs and CR; an all-blank string gives "".
std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Base64 with padding. "ab" skips the loop (0 + 2 < 2 fails): 0x616200 splits into 24, 22, 8,
// giving "YWI=".
std::string Base64(const std::string& in)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace

// One connection at a time on one thread; a slow client holds the rest back for up to Handle's 2 s
// read deadline.
void LoginTracker::State::Serve()
{
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        // A readable or hung-up wake pipe is the destructor's stop request.
        if (r < 0 || (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        if (p[0].revents & POLLIN) {
            Fd conn(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
            if (conn.fd >= 0)
                Handle(conn.fd);
        }
    }
}

// Reads headers until the blank line (2 s, 16 KiB), takes the target between the first two spaces
// and the Authorization value, matching the name in any case, with the last one winning. A
// malformed request line gets no answer and no record. The request is recorded after the reply is
// sent, so a client may hold the reply before WaitForRequest wakes.
void LoginTracker::State::Handle(int fd)
{
    const std::string head = Receive(fd, std::chrono::steady_clock::now() + 2s, 16 * 1024,
                                     [](const std::string& d) { return d.find("\r\n\r\n") != std::string::npos; });
    const std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos)
        return;
    TrackerRequest req;
    const std::string line = head.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    // With no first space, npos is passed on and find returns npos, rejected below.
    const std::size_t sp2 = line.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return;
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    for (std::size_t pos = lineEnd + 2; pos < head.size();) {
        const std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos || end == pos)
            break;
        const std::string h = head.substr(pos, end - pos);
        const std::size_t colon = h.find(':');
        if (colon != std::string::npos && Lower(h.substr(0, colon)) == "authorization")
            req.authorization = Trim(h.substr(colon + 1));
        pos = end + 2;
    }

    std::string body;
    std::string status = "200 OK";
    // Only the path before '?' is compared: "/announce?info_hash=..." is answered, "/scrape?..."
    // gets 404 and is still recorded.
    if (req.target.substr(0, req.target.find('?')) == "/announce") {
        // Keys in sorted order; peers is a compact string of 6 bytes per peer, "5:peers0:" with
        // none. Interval 1800 gives "d8:intervali1800e5:peers6:" plus the 6 bytes and "e".
        body = "d8:intervali" + std::to_string(interval) + "e5:peers" + std::to_string(peer.size()) + ":" + peer + "e";
    } else {
        status = "404 Not Found";
    }
    SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(std::move(req));
    }
    changed.notify_all();
}

// peer is "a.b.c.d:port", split at the last colon; atoi gives 0 on garbage, which the range check
// rejects. The address bytes (already in network order) and the port in network order make the
// 6-byte compact entry.
LoginTracker::LoginTracker(const std::string& peer, int intervalSeconds) : m_state(std::make_unique<State>())
{
    if (!peer.empty()) {
        const auto colon = peer.rfind(':');
        in_addr address{};
        const int port = colon == std::string::npos ? 0 : std::atoi(peer.c_str() + colon + 1);
        if (colon == std::string::npos || ::inet_pton(AF_INET, peer.substr(0, colon).c_str(), &address) != 1 ||
            port <= 0 || port > 0xffff)
            throw std::invalid_argument("LoginTracker: " + peer + " is not an IPv4 ADDRESS:PORT");
        const std::uint16_t netPort = htons(static_cast<std::uint16_t>(port));
        m_state->peer.assign(reinterpret_cast<const char*>(&address), 4);
        m_state->peer.append(reinterpret_cast<const char*>(&netPort), 2);
    }
    m_state->interval = intervalSeconds;
    m_state->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    if (m_state->listenFd < 0 || ::bind(m_state->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_state->listenFd, 16) != 0 || ::pipe2(m_state->wake, O_CLOEXEC) != 0) {
        // Taken before close, which may change errno.
        const std::string err = std::strerror(errno);
        if (m_state->listenFd >= 0)
            ::close(m_state->listenFd);
        throw std::runtime_error("LoginTracker: cannot listen on 127.0.0.1: " + err);
    }
    // The kernel chose the port at bind; it is read back for the announce URLs.
    m_port = BoundPort(m_state->listenFd);
    // The thread gets a raw State pointer; State outlives the thread because the destructor joins
    // before the unique_ptr frees it.
    m_state->thread = std::thread([s = m_state.get()] { s->Serve(); });
}

LoginTracker::~LoginTracker()
{
    ::close(m_state->wake[1]);
    // Joined before the other descriptors close, so Serve never polls a closed one.
    m_state->thread.join();
    ::close(m_state->wake[0]);
    ::close(m_state->listenFd);
}

std::string LoginTracker::AnnounceUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/announce";
}

std::string LoginTracker::AnnounceUrl(const std::string& user, const std::string& password) const
{
    // Rejects any character PercentEncode would change, so user information travels verbatim;
    // "s3cr:t p\xc3\xa4ss" holds ':' and a space and throws, which is why the test sends it
    // through the login call.
    if (PercentEncode(user) != user || PercentEncode(password) != password)
        throw std::invalid_argument("LoginTracker: the engine does not decode user information; use URL-safe logins");
    return "http://" + user + ":" + password + "@127.0.0.1:" + std::to_string(m_port) + "/announce";
}

std::vector<TrackerRequest> LoginTracker::Requests() const
{
    // A copy under the lock, so the caller may iterate while the serving thread appends.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

bool LoginTracker::WaitForRequest(const std::function<bool(const TrackerRequest&)>& pred,
                                  std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // The predicate is checked before waiting, so a request recorded before the call counts at
    // once; false on timeout.
    return m_state->changed.wait_for(lock, timeout, [&] {
        return std::any_of(m_state->requests.begin(), m_state->requests.end(), pred);
    });
}

std::string LoginTracker::BasicCredentials(const std::string& user, const std::string& password)
{
    // "a" and "b" give "a:b", bytes 0x61 0x3A 0x62, split into 24, 19, 41, 34: "Basic YTpi".
    return "Basic " + Base64(user + ":" + password);
}

}  // namespace qvx::test
