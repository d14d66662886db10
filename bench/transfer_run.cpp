// Runs one client for bench/transfer and measures it: wall time, CPU time (user
// and system, from wait4's resource usage, which includes the children it waited
// for), peak resident set (ru_maxrss) and the peak of anonymous resident memory
// sampled from /proc every 20 ms. The anonymous peak matters for engines that map
// the files they write: their plain resident peak grows with the download's size
// although the memory is page cache.
//
//   transfer_run [--timeout SECONDS] [--out FILE] [--report FILE] [--measure PID]
//                [--peer PID] -- PROGRAM [ARGS...]
//
// With --report (the transfer report PROGRAM writes, see transfer_common.h) it
// also tells the transfer phase, from the first to the last payload byte: its
// length, the time to the first byte from PROGRAM's start and from the torrent's
// add, the measured process's processor time within the phase and the share of the
// phase its busiest thread was running (1.0: a whole core), and the same for
// --peer (the other side, e.g. the seeders: whether they had time to spare).
// --measure samples another process (a seeder serving PROGRAM) in place of
// PROGRAM for the memory and phase figures; CPU from wait4 stays PROGRAM's.
//
// Prints (and writes to FILE) one line of key=value pairs; exit is the program's
// exit code, 128+signal when killed, 124 on time-out.
#include "transfer_common.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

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

// Processor ticks (user + system) of each thread of a process.
struct Sample {
    std::int64_t ns = 0;
    std::map<long, long> ticks;
};

void ReadThreads(pid_t pid, Sample& s, std::map<long, std::string>& names)
{
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(base.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::ifstream in(base + "/" + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            else if (i == 15)
                stime = std::stol(field);
        }
        const long tid = std::atol(e->d_name);
        s.ticks[tid] = utime + stime;
        names[tid] = stat.substr(open + 1, close - open - 1);
    }
    ::closedir(d);
}

// Each thread's ticks at time t: its last value seen at or before t.
std::map<long, long> TicksAt(const std::vector<Sample>& samples, std::int64_t t)
{
    std::map<long, long> at;
    for (const Sample& s : samples) {
        if (s.ns > t)
            break;
        for (const auto& [tid, ticks] : s.ticks)
            at[tid] = ticks;
    }
    return at;
}

struct PhaseCpu {
    double seconds = 0;  // the process's processor time in the phase
    double busiest = 0;  // its busiest thread's share of the phase
    std::string busiestName;
};

PhaseCpu CpuIn(const std::vector<Sample>& samples, const std::map<long, std::string>& names, std::int64_t from,
               std::int64_t to)
{
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto a = TicksAt(samples, from), b = TicksAt(samples, to);
    PhaseCpu cpu;
    const double phase = static_cast<double>(to - from) / 1e9;
    for (const auto& [tid, ticks] : b) {
        const auto before = a.find(tid);
        const double s = static_cast<double>(ticks - (before == a.end() ? 0 : before->second)) / hz;
        cpu.seconds += s;
        if (phase > 0 && s / phase > cpu.busiest) {
            cpu.busiest = s / phase;
            const auto n = names.find(tid);
            cpu.busiestName = n == names.end() ? "?" : n->second;
            std::replace(cpu.busiestName.begin(), cpu.busiestName.end(), ' ', '_');
        }
    }
    return cpu;
}

std::map<std::string, std::int64_t> ReadReport(const std::string& file)
{
    std::map<std::string, std::int64_t> r;
    std::ifstream in(file);
    std::string kv;
    while (in >> kv) {
        const auto eq = kv.find('=');
        if (eq != std::string::npos)
            r[kv.substr(0, eq)] = std::stoll(kv.substr(eq + 1));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    long timeout = 900;
    std::string out, report;
    pid_t measure = 0, peer = 0;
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
        else if (a == "--report" && i + 1 < argc)
            report = argv[++i];
        else if (a == "--measure" && i + 1 < argc)
            measure = static_cast<pid_t>(std::stol(argv[++i]));
        else if (a == "--peer" && i + 1 < argc)
            peer = static_cast<pid_t>(std::stol(argv[++i]));
        else
            i = argc;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: transfer_run [--timeout SECONDS] [--out FILE] [--report FILE] [--measure PID] "
                             "[--peer PID] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    if (!report.empty())
        std::filesystem::remove(report);

    const pid_t self = ::getpid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::int64_t start = qvx::bench::MonoNs();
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
    const pid_t measured = measure ? measure : pid;

    long anonPeak = 0;
    int status = 0;
    rusage usage{};
    bool timedOut = false;
    std::vector<Sample> mine, theirs;
    std::map<long, std::string> myNames, theirNames;
    for (;;) {
        const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
        anonPeak = std::max(anonPeak, RssAnonKib(measured));
        if (!report.empty()) {
            mine.emplace_back().ns = qvx::bench::MonoNs();
            ReadThreads(measured, mine.back(), myNames);
            if (peer) {
                theirs.emplace_back().ns = mine.back().ns;
                ReadThreads(peer, theirs.back(), theirNames);
            }
        }
        if (!timedOut && qvx::bench::MonoNs() - start > timeout * 1000000000LL) {
            timedOut = true;
            ::kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);  // anything the program left behind in its group
    const double wall = static_cast<double>(qvx::bench::MonoNs() - start) / 1e9;
    const int code = timedOut ? 124 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    char line[1024];
    int n = std::snprintf(line, sizeof line, "wall_s=%.3f user_s=%.3f sys_s=%.3f maxrss_kib=%ld rssanon_peak_kib=%ld exit=%d",
                          wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss, anonPeak, code);
    if (!report.empty()) {
        auto rep = ReadReport(report);
        if (rep["first_ns"] > 0 && rep["last_ns"] > rep["first_ns"]) {
            const PhaseCpu me = CpuIn(mine, myNames, rep["first_ns"], rep["last_ns"]);
            const PhaseCpu them = CpuIn(theirs, theirNames, rep["first_ns"], rep["last_ns"]);
            const double phase = static_cast<double>(rep["last_ns"] - rep["first_ns"]) / 1e9;
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                               " bytes=%lld phase_s=%.3f ttfb_s=%.3f add_ttfb_s=%.3f phase_cpu_s=%.3f busiest=%.3f"
                               " busiest_thread=%s peer_cpu=%.3f peer_busiest=%.3f",
                               static_cast<long long>(rep["bytes"]), phase,
                               static_cast<double>(rep["first_ns"] - rep["start_ns"]) / 1e9,
                               static_cast<double>(rep["first_ns"] - rep["add_ns"]) / 1e9, me.seconds, me.busiest,
                               me.busiestName.empty() ? "?" : me.busiestName.c_str(), them.seconds / phase,
                               them.busiest);
        }
    }
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\n");
    std::fputs(line, stdout);
    if (!out.empty())
        std::ofstream(out, std::ios::trunc) << line;
    return code == 0 ? 0 : 1;
}
