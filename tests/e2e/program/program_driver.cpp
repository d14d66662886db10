// The end-to-end driver of the real program.
#include "program_driver.h"

#include "sandbox.h"

#include <gtest/gtest.h>


#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qvx::test {

using namespace std::chrono_literals;

// Returns the build named by QVX_PROGRAM_UNDER_TEST when that variable is set and not empty;
// otherwise it returns the path built in as QVX_PROGRAM.
std::string ProgramPath()
{
    // A benchmark may run another build of the program (an earlier one, to compare).
    if (const char* other = std::getenv("QVX_PROGRAM_UNDER_TEST"); other && *other)
        return other;
    return QVX_PROGRAM;
}

std::string QvxctlPath()
{
    return QVX_QVXCTL;
}

Program::Program(const std::string& name) : Program(Sandbox::Current().MakeDir(name), true) {}

// Creates the device root, config and runtime folders under the home folder, and limits the
// runtime folder to its owner. It writes the default hkcu.reg only when none exists, so a test can
// store its own settings before it builds the Program.
Program::Program(const std::filesystem::path& home, bool) : m_home(home)
{
    std::filesystem::create_directories(DeviceRoot());
    std::filesystem::create_directories(ConfigDir());
    std::filesystem::create_directories(RuntimeDir());
    ::chmod(RuntimeDir().c_str(), 0700);
    if (!std::filesystem::exists(ConfigDir() / "hkcu.reg"))
        StoreSettings(ConfigDir(), "");
}

// Overwrites hkcu.reg. The caller's `values` come first and the fixed Torrents section follows
// them.
void StoreSettings(const std::filesystem::path& configDir, const std::string& values)
{
    std::filesystem::create_directories(configDir);
    // The engine stays on loopback whatever else a test stores: listening on
    // 127.0.0.1 only, and no DHT, local discovery or port mapping, which would
    // reach out to the network on their own (the machine's wired adapter counts
    // as being on a local network).
    std::ofstream(configDir / "hkcu.reg") << "; Quorvelix registry: HKEY_CURRENT_USER\n\n"
                                          << values << "\n[Software\\Tessavar\\Quorvelix\\3.0\\Torrents]\n"
                                          << "\"bDHT\"=dword:00000000\n"
                                             "\"bfbDHT\"=dword:00000000\n"
                                             "\"bLSD\"=dword:00000000\n"
                                             "\"bUpnp\"=dword:00000000\n"
                                             "\"bNatPmp\"=dword:00000000\n"
                                             "\"strLPAddress\"=\"127.0.0.1\"\n";
}

// Closes the automation socket. A program that was started but never reaped is killed and then
// reaped, so it does not outlive the test.
Program::~Program()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::filesystem::path Program::DataFolder() const
{
    return DeviceRoot() / ".local/share/Quorvelx";
}

std::vector<std::string> Program::Environment() const
{
    // HOME and the XDG folders point into the sandbox, so everything the program writes stays
    // under the home folder. DataFolder lies inside XDG_DATA_HOME.
    return {
        "QVX_DEVICE_ROOT=" + DeviceRoot().string(),
        "QVX_CONFIG_DIR=" + ConfigDir().string(),
        "QVX_RUNTIME_DIR=" + RuntimeDir().string(),
        "HOME=" + DeviceRoot().string(),
        "XDG_CONFIG_HOME=" + ConfigDir().string(),
        "XDG_DATA_HOME=" + (DeviceRoot() / ".local/share").string(),
        "XDG_RUNTIME_DIR=" + RuntimeDir().string(),
    };
}

namespace {

// A wait status as Program::Wait gives it: the exit status, or 128 + n for a signal n.
int ExitCode(int status)
{
    // Example: an exit with status 3 gives 3, and a death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The pointers lead into the buffers of `strings`, so `strings` must outlive the result and must
// not be resized. The trailing nullptr ends the array as execve requires.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts a program that dies with the test: a test that CTest kills at its
// time-out must not leave a program running (and listening) behind it.
// Everything the child touches is prepared before the fork.
// The child's limit of open files is `openFilesLimit` when above 0.
pid_t SpawnTiedChild(std::vector<std::string> argv, std::vector<std::string> env, int stdoutFd = -1,
                     int openFilesLimit = 0)
{
    // Building both arrays before fork keeps allocation out of the child. After fork in a threaded
    // process, only async-signal-safe calls are allowed there.
    std::vector<char*> cargv = CStrings(argv);
    std::vector<char*> cenv = CStrings(env);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)  // the test ended before the signal was armed
        ::_exit(127);
    // The child's standard output is redirected to `stdoutFd`, which is how RunInEnvironment
    // captures it. The status 127 also marks a failed execve.
    if (stdoutFd >= 0 && ::dup2(stdoutFd, 1) < 0)
        ::_exit(127);
    if (openFilesLimit > 0) {
        // Both the soft limit and the hard limit are set, so the program cannot raise the soft
        // limit again.
        const rlimit limit{static_cast<rlim_t>(openFilesLimit), static_cast<rlim_t>(openFilesLimit)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(127);
    }
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
}

}  // namespace

// Starts from the sandbox variables and adds each inherited variable whose name is not already
// there. It matches on "NAME=", so an inherited HOME is dropped while HOMEPATH would be kept.
// DISPLAY, WAYLAND_DISPLAY and QVX_AUTOMATION are never passed on.
std::vector<std::string> Program::ChildEnvironment() const
{
    std::vector<std::string> env = Environment();
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string name = kv.substr(0, kv.find('='));
        bool ours = false;
        for (const auto& o : env)
            ours = ours || o.compare(0, name.size() + 1, name + "=") == 0;
        // A display would open a desktop window; the tests are headless anyway.
        if (!ours && name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QVX_AUTOMATION")
            env.push_back(kv);
    }
    return env;
}

pid_t Program::Spawn(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return SpawnTiedChild(std::move(argv), ChildEnvironment(), -1, m_nOpenFilesLimit);
}

// Always adds --headless and --automation before the caller's arguments. It resets the exit state
// and the buffered reply bytes, so the same Program can be started again after it has ended.
bool Program::Start(const std::vector<std::string>& args, std::chrono::milliseconds limit)
{
    std::vector<std::string> all = {"--headless", "--automation=" + Socket()};
    all.insert(all.end(), args.begin(), args.end());
    std::filesystem::remove(Socket());
    m_exited = false;
    m_status = -1;
    m_pending.clear();
    const std::string bound = " within " + std::to_string(limit.count()) + " ms";
    auto refused = [&](const std::string& what) {
        std::cerr << "Program::Start(" << m_home.filename().string() << "): " << what << "\n";
        return false;
    };
    auto ended = [&] { return "the program ended with status " + std::to_string(m_status); };
    m_pid = Spawn(all);
    if (m_pid <= 0)
        return refused("could not spawn " + ProgramPath());
    if (!Connect(limit))
        return refused(m_exited ? ended() + " before its automation channel opened"
                                : "no automation channel" + bound);
    // The automation channel opens before the program has made its window.
    const bool window = Eventually(
        [&] { return Do("tree").find("class=\"AfxQVX3\"") != std::string::npos || Wait(0ms) != -1; }, limit);
    if (!Running())
        return refused(ended() + " before its main window came");
    if (!window)
        return refused("no main window" + bound);
    // An empty answer means the program is idle. The || returns true without logging anything, and
    // otherwise logs the answer and returns false.
    const std::string idle = Do("wait-idle " + std::to_string(limit.count()));
    return idle.empty() || refused("not idle: " + idle);
}

// Polls every 20 ms until `limit`. Each try first reaps the child without blocking, so a program
// that dies early ends the wait with m_exited set and the result false. Otherwise a fresh socket
// is tried and closed again on failure.
bool Program::Connect(std::chrono::milliseconds limit)
{
    bool connected = false;
    Eventually(
        [&] {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                m_status = ExitCode(status);
                return true;
            }
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The zeroed sockaddr and the length less one keep sun_path terminated by a null.
            std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                m_fd = fd;
                connected = true;
                return true;
            }
            ::close(fd);
            return false;
        },
        limit, 20ms);
    return connected;
}

// Sends one command line, then collects reply lines until "ok", returning them each with a
// newline, or "" when there were none. A line starting "error: " is returned alone. Example:
// "a\nb\nok\n" gives "a\nb\n". Bytes read past the end of the reply stay in m_pending for the next
// call. MSG_NOSIGNAL turns a closed peer into "error: send" instead of SIGPIPE.
std::string Program::Do(const std::string& command)
{
    if (m_fd < 0)
        return "error: not connected";
    // The channel's own bound for a bare wait-idle is 5 s: a loaded machine may
    // need longer, and the answer comes as soon as the program is idle anyway.
    const std::string line = (command == "wait-idle" ? "wait-idle " + std::to_string(kIdleLimitMs) : command) + "\n";
    if (::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "error: send";
    std::string out;
    for (;;) {
        size_t nl;
        while ((nl = m_pending.find('\n')) != std::string::npos) {
            std::string l = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            if (l == "ok")
                return out;
            if (l.rfind("error: ", 0) == 0)
                return l;
            out += l + "\n";
        }
        char buf[4096];
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return "error: closed";
        m_pending.append(buf, static_cast<size_t>(n));
    }
}

// Runs the control tool on this program's socket and returns its standard output. The dup2 copy on
// fd 1 does not carry O_CLOEXEC, so the child keeps it while the original ends close on exec. The
// parent closes its write end so the read sees EOF once the child exits. `*status` is -1 when the
// spawn failed.
std::string Program::Ctl(const std::vector<std::string>& args, int* status)
{
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return "";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    std::vector<std::string> argv = {QvxctlPath(), "--socket", Socket()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while (rc == 0 && (n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int st = 0;
    if (rc == 0)
        ::waitpid(pid, &st, 0);
    if (status)
        *status = rc != 0 ? -1 : ExitCode(st);
    return out;
}

// Returns the PNG's path only when the screenshot command answered with nothing, and "" otherwise.
std::string Program::Shot(const std::string& name)
{
    const std::filesystem::path dir = Sandbox::Current().Top() / "shots";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    return Do("screenshot " + path) == "" ? path : "";
}

// Opens the right soft-key menu, then picks each item of `path` in order. The first item whose
// pick answers anything fails the test, and the menu's lines are printed.
void Program::Pick(const std::vector<std::string>& path)
{
    ASSERT_EQ(Do("softkey right"), "");
    Do("wait-idle");
    for (const std::string& item : path) {
        ASSERT_EQ(Do("pick \"" + item + "\""), "") << item << "\n" << Do("menu");
        Do("wait-idle");
    }
}

// Opens the right soft-key menu, reads it and cancels it again. It returns each item text followed
// by '|', for example "Stop|Remove|", which callers search with find.
std::string Program::SoftKeyMenu()
{
    Do("softkey right");
    Do("wait-idle");
    const std::string items = Do("menu");
    Do("cancel-menu");
    Do("wait-idle");
    std::string out;
    std::istringstream in(items);
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_search(l, m, std::regex("text=\"([^\"]*)\"")))
            out += m[1].str() + "|";
    return out;
}

// The answers to the menu commands are ignored. If Exit was never picked, Wait runs out and gives
// -1.
int Program::Exit(std::chrono::milliseconds limit)
{
    Do("softkey right");
    Do("wait-idle");
    Do("pick \"Exit\"");
    return Wait(limit);
}

void Program::Signal(int sig)
{
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, sig);
}

// Returns -1 when no program was started or none ended within `limit`. After the first reap it
// returns the stored status and closes the socket, since nothing more can be answered.
int Program::Wait(std::chrono::milliseconds limit)
{
    if (m_pid <= 0)
        return -1;
    if (m_exited)
        return m_status;
    int status = 0;
    if (!Eventually([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
        return -1;
    m_exited = true;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_status = ExitCode(status);
    return m_status;
}

// Starts another instance without an automation channel and returns its exit code. If it has not
// ended within `limit`, it is killed and reaped, and the result is -1.
int Program::RunSecond(const std::vector<std::string>& args, std::chrono::milliseconds limit)
{
    std::vector<std::string> all = {"--headless"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = Spawn(all);
    if (pid <= 0)
        return -1;
    int status = 0;
    if (Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit))
        return ExitCode(status);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Joins every regular file named hkcu*.reg anywhere under the config folder, in directory
// iteration order. It gives "" when the folder is absent.
std::string Program::UserHive() const
{
    std::string all;
    if (!std::filesystem::exists(ConfigDir()))
        return all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ConfigDir())) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.rfind("hkcu", 0) == 0 && e.path().extension() == ".reg")
            all += ReadFileBytes(e.path());
    }
    return all;
}

// Finds the section header, cuts its block at the next line that starts with '[', and returns the
// raw text after "name"= on the first matching line. Example: "bDHT"=dword:00000000 gives
// dword:00000000. It gives "" when the section or the name is absent.
std::string Program::Setting(const std::string& section, const std::string& name) const
{
    const std::string hive = UserHive();
    const std::string key = "Software\\Tessavar\\Quorvelix\\3.0\\" + section;
    size_t at = hive.find(key + "]");
    if (at == std::string::npos)
        return "";
    size_t next = hive.find("\n[", at);
    const std::string block = hive.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::istringstream in(block);
    std::string line;
    const std::string prefix = "\"" + name + "\"=";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "";
}

std::string LogText(const Program& app)
{
    std::string text;
    const std::string bytes = ReadFileBytes(app.DataFolder() / "Quorvelix3.log");
    // Takes two bytes per character, low byte first. A character whose high byte is not zero
    // becomes '?'. Example: bytes 'A',0,'x',1 give "A?". An odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

std::string TopCaption(Program& app)
{
    std::smatch m;
    const std::string tree = app.Tree();
    // The caption of the first visible dialog line (#32770, id=0) in the tree, or "" when none
    // shows.
    static const std::regex re("\\n?hwnd=\\S+ class=\"#32770\" id=0 text=\"([^\"]*)\" [^\\n]*visible=1");
    return std::regex_search(tree, m, re) ? m[1].str() : "";
}

std::string TreeLine(const std::string& tree, const std::string& pattern)
{
    std::smatch m;
    // `pattern` is a regular expression, so callers escape quotes and backslashes. The match
    // widens to the whole line holding it.
    std::regex re("[^\\n]*" + pattern + "[^\\n]*");
    return std::regex_search(tree, m, re) ? m.str() : "";
}

std::string CentreOf(const std::string& line)
{
    std::smatch m;
    // "0 0" when the line has no rect. Example: rect=10,20,31,41 gives "20 30".
    if (!std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
        return "0 0";
    const int l = std::stoi(m[1]), t = std::stoi(m[2]), r = std::stoi(m[3]), b = std::stoi(m[4]);
    return std::to_string((l + r) / 2) + " " + std::to_string((t + b) / 2);
}

// Runs `exe` with the program's environment and returns its standard output, read to EOF before
// the child is reaped. Unlike ExitCode, a signal death gives -1 here.
std::string RunInEnvironment(const Program& app, const std::string& exe, const std::vector<std::string>& args,
                             int* status)
{
    if (status)
        *status = -1;
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0)
        return "";
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = SpawnTiedChild(std::move(argv), app.ChildEnvironment(), pipeFd[1]);
    if (pid < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return "";
    }
    close(pipeFd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Appends a suppression of every vptr check to UBSAN_OPTIONS, keeping any options already set.
// Example: "halt_on_error=1" becomes "halt_on_error=1:suppressions=<folder>/ubsan-no-vptr.supp".
// Programs spawned while it lives inherit this through environ.
NoSanitizerTypeCheck::NoSanitizerTypeCheck(const std::filesystem::path& folder)
{
    const std::filesystem::path suppressions = folder / "ubsan-no-vptr.supp";
    std::ofstream(suppressions) << "vptr:*\n";
    const char* const given = std::getenv("UBSAN_OPTIONS");
    m_had = given != nullptr;
    m_saved = given ? given : "";
    const std::string options = m_saved + (m_saved.empty() ? "" : ":") + "suppressions=" + suppressions.string();
    ::setenv("UBSAN_OPTIONS", options.c_str(), 1);
}

// Puts back the earlier value, or removes the variable when there was none before.
NoSanitizerTypeCheck::~NoSanitizerTypeCheck()
{
    if (m_had)
        ::setenv("UBSAN_OPTIONS", m_saved.c_str(), 1);
    else
        ::unsetenv("UBSAN_OPTIONS");
}

}  // namespace qvx::test
