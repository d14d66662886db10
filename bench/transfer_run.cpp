// Runs one downloader for bench/transfer and measures it: wall time, CPU time
// (user and system, from wait4's resource usage, which includes the children it
// waited for), peak resident set (ru_maxrss) and the peak of anonymous resident
// memory sampled from /proc every 20 ms. The anonymous peak matters for engines
// that map the files they write: their plain resident peak grows with the
// download's size although the memory is page cache.
//
//   transfer_run [--timeout SECONDS] [--out FILE] -- PROGRAM [ARGS...]
//
// Prints (and writes to FILE) one line:
//   wall_s=... user_s=... sys_s=... maxrss_kib=... rssanon_peak_kib=... exit=...
// exit is the program's exit code, 128+signal when killed, 124 on time-out.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

long RssAnonKib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    }
    return 0;
}

double Seconds(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    long timeout = 900;
    std::string out;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--timeout" && i + 1 < argc)
            timeout = std::stol(argv[++i]);
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            i = argc;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: transfer_run [--timeout SECONDS] [--out FILE] -- PROGRAM [ARGS...]\n");
        return 2;
    }

    const pid_t self = ::getpid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self)
            ::_exit(127);
        ::execvp(argv[i], argv + i);
        std::fprintf(stderr, "transfer_run: %s: %s\n", argv[i], std::strerror(errno));
        ::_exit(127);
    }
    ::setpgid(pid, pid);

    long anonPeak = 0;
    int status = 0;
    rusage usage{};
    bool timedOut = false;
    for (;;) {
        const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
        anonPeak = std::max(anonPeak, RssAnonKib(pid));
        if (!timedOut && std::chrono::steady_clock::now() - start > std::chrono::seconds(timeout)) {
            timedOut = true;
            ::kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);  // anything the program left behind in its group
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = timedOut ? 124 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    char line[256];
    std::snprintf(line, sizeof line, "wall_s=%.3f user_s=%.3f sys_s=%.3f maxrss_kib=%ld rssanon_peak_kib=%ld exit=%d\n",
                  wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss, anonPeak, code);
    std::fputs(line, stdout);
    if (!out.empty())
        std::ofstream(out, std::ios::trunc) << line;
    return code == 0 ? 0 : 1;
}
