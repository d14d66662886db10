// The program file's entry: sets up the device screen (and the automation channel
// when asked), turns the remaining arguments into the device's command line and
// runs the program's entry routine.
//
//   quorvelix [--screen=WxH[@DPI]] [--landscape] [--headless] [--automation=PATH] [FILE.torrent]
//   quorvelix --help
//
// A .torrent named by a host path is handed over as the device path of that file,
// in double quotes, as the shell's file association passes it.
#include <afxwin.h>
#include <qvxdevice.h>
#include <qvxhost.h>

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <thread>

#include "framework/qvUtils.h"
#include "program/CQuorvelixApp.h"
#include "res/resource.h"

namespace {

// Termination requests take the same road as the Exit command: they are blocked in
// every thread from the very start (the engine's threads start while the global
// objects are built) and taken by one thread, which closes the main window.
__attribute__((constructor(101))) void BlockTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A write past the file-size limit the program was started under must fail
// with "file too large", which the download that wrote it shows as a full disk:
// left to its default action the signal sent with it ends the program, every
// other download and the list not yet saved with it. Set before the engine's
// threads start.
__attribute__((constructor(101))) void IgnoreFileSizeLimitSignal()
{
    signal(SIGXFSZ, SIG_IGN);
}

void PrintUsage(FILE* out)
{
    std::fputs("usage: quorvelix [OPTION]... [FILE.torrent]\n"
               "Quorvelix, a BitTorrent client for small touch screens. A .torrent file opens\n"
               "the add dialog; while Quorvelix runs, a second start hands the file over to it.\n"
               "\n",
               out);
    std::fputs(QvxHostOptionsText(), out);
    std::fputs("  --help               print this and exit\n", out);
}

// A request for help, or an option the program does not know, is answered
// before the program's global objects are built (the download manager builds
// the engine session among them), so nothing starts and no setting is read.
// The C library hands the program's arguments to these functions as to main.
__attribute__((constructor(102))) void AnswerHelpAndUnknownOptions(int argc, char** argv, char**)
{
    if (!argv)
        return;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            PrintUsage(stdout);
            std::fflush(stdout);
            std::exit(0);
        }
    }
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && !QvxHostIsOption(a)) {
            std::fprintf(stderr, "quorvelix: unknown option %s\n", a);
            PrintUsage(stderr);
            std::exit(2);
        }
    }
}

void WaitForTerminationRequests()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            continue;
        // Until the main window exists there is nothing to close: start-up goes on
        // and the request is carried out as soon as it can be.
        HWND hWnd;
        while (!(hWnd = theApp.GetMainWindowHandle()))
            Sleep(50);
        PostMessageW(hWnd, WM_CLOSE, 0, 0);
    }
}

// Descriptors the program's own start takes (the engine's event and timer
// handles and sockets, the settings hives, the fonts, the data folder, the list
// of downloads, the log file, the automation channel), with room for a first
// download and a little more: a first download from one peer ran to its end
// with 18. With fewer it stalls; then the automation channel cannot accept; then
// the data folder's message box waits for an answer that cannot come headless;
// then the settings go unread, and the next save would write over them.
const int kStartDescriptors = 22;

// Descriptors open below the limit before any of the program's own objects are
// built, or -1 when even the look at them failed for want of one. Counted this
// early because the engine's threads start while the global objects are built
// and open theirs at a time of their own: a count taken later would depend on
// how far they got.
int g_nOpenAtStart = -1;

__attribute__((constructor(101))) void CountOpenDescriptors()
{
    // A descriptor numbered at or above the limit takes none of the numbers a
    // new one can get.
    rlimit limit{};
    const long below = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? static_cast<long>(limit.rlim_cur)
                           : LONG_MAX;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        g_nOpenAtStart = (errno == EMFILE || errno == ENFILE) ? -1 : 0;
        return;
    }
    int open = 0;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == 0 && fd != own && fd < below)
            ++open;
    }
    ::closedir(dir);
    g_nOpenAtStart = open;
}

// The start ends at once, with its reason on standard error, when too many
// files are open for it to go on.
bool StartHasDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    if (g_nOpenAtStart >= 0 &&
        static_cast<rlim_t>(g_nOpenAtStart) + static_cast<rlim_t>(kStartDescriptors) <= limit.rlim_cur)
        return true;
    WCHAR format[512] = L"";
    LoadStringW(nullptr, IDS_START_TOO_MANY_OPEN_FILES, format, 512);
    CString text;
    text.Format(format, static_cast<DWORD>(limit.rlim_cur), static_cast<DWORD>(kStartDescriptors));
    std::fprintf(stderr, "quorvelix: %s\n", WideToUtf8(text).c_str());
    return false;
}

std::wstring DeviceCommandLine(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg;
        const std::string host = argv[i];
        if (!host.empty() && host[0] != '\\') {
            arg = HostToDevicePath(host);
        }
        if (arg.empty()) {
            const int n = MultiByteToWideChar(CP_UTF8, 0, host.c_str(), -1, nullptr, 0);
            arg.resize(n > 0 ? static_cast<size_t>(n) : 1);
            MultiByteToWideChar(CP_UTF8, 0, host.c_str(), -1, arg.data(), n);
            arg.resize(wcslen(arg.c_str()));
        }
        if (!line.empty())
            line += L' ';
        line += L'"' + arg + L'"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!QvxHostStart(&argc, argv))
        return 2;
    if (!StartHasDescriptors())
        return 3;
    std::thread(WaitForTerminationRequests).detach();
    static std::wstring s_cmdLine = DeviceCommandLine(argc, argv);
    return AfxWinMain(nullptr, nullptr, s_cmdLine.data(), SW_SHOW);
}
