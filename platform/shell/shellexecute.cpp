// ShellExecuteEx: the device shell's document launch, handed to the host's opener.

#include "winshell.h"

#include "files/detail/device.h"
#include "qvxdevice.h"
#include "text/detail/utf.h"
#include "winfile.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Passed to posix_spawn so that the opener inherits this process's environment.
extern char** environ;

namespace {

std::string Utf8(LPCWSTR text)
{
    return text ? pl::Utf8FromWide(text) : std::string();
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size())
            return false;
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

bool SameNoCase(const std::string& a, const char* b)
{
    return a.size() == std::char_traits<char>::length(b) && StartsWithNoCase(a, b);
}

// An argument the opener takes as a location, never as one of its options, and
// with nothing a terminal or a log line would misread.
bool PlainArgument(const std::string& s)
{
    // A leading '-' would be read as an option, and control characters are refused as well.
    if (s.empty() || s[0] == '-')
        return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string ParentFolder(const std::string& path)
{
    // "/opt/app/prog" gives "/opt/app"; a path with no slash gives "."; and "/prog" gives "",
    // which makes the help target "/page".
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The opener's argument for a request, or an error code.
DWORD Target(const SHELLEXECUTEINFO& info, std::string& target)
{
    const std::string file = Utf8(info.lpFile);
    const std::string params = Utf8(info.lpParameters);
    // Browser and mail requests pass their parameters through unchanged, once the scheme has been
    // checked.
    if (SameNoCase(file, ":mspie")) {
        if (!StartsWithNoCase(params, "http://") && !StartsWithNoCase(params, "https://"))
            return ERROR_NO_ASSOCIATION;
        target = params;
    } else if (SameNoCase(file, ":msinbox")) {
        if (!StartsWithNoCase(params, "mailto:"))
            return ERROR_NO_ASSOCIATION;
        target = params;
    } else if (SameNoCase(file, "\\windows\\peghelp.exe")) {
        // "page.htm#anchor": a page of the program's own folder, nothing else.
        std::string page = params.substr(0, params.find('#'));
        // "help.htm#top" splits into "help.htm" and "#top"; with no '#', find returns npos, the
        // whole string is the page, and the anchor is empty.
        std::string anchor = params.size() > page.size() ? params.substr(page.size()) : std::string();
        // Refusing slashes of either kind and dot names keeps the page inside the program's own
        // folder.
        if (page.empty() || page.find('/') != std::string::npos || page.find('\\') != std::string::npos ||
            page == "." || page == "..")
            return ERROR_FILE_NOT_FOUND;
        std::string host = ParentFolder(pl::files::ProgramHostPath()) + "/" + page;
        struct stat st;
        if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return ERROR_FILE_NOT_FOUND;
        target = "file://" + host + anchor;
    } else {
        // Any other file is opened by its own path only: parameters are refused, and the device
        // path is resolved to a host path that must be an existing regular file.
        if (!params.empty() || !info.lpFile || !*info.lpFile)
            return ERROR_NO_ASSOCIATION;
        pl::files::Resolved r = pl::files::Resolve(info.lpFile);
        if (r.error)
            return r.error;
        if (!r.exists)
            return ERROR_FILE_NOT_FOUND;
        struct stat st;
        if (r.host.empty() || ::stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return ERROR_FILE_NOT_FOUND;
        target = r.host;
    }
    // This check applies to the target of every branch, including URLs that were passed through as
    // given.
    return PlainArgument(target) ? ERROR_SUCCESS : ERROR_NO_ASSOCIATION;
}

std::string FindOpener()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Empty PATH entries are skipped by the end > start test, so "::/usr/bin" and a trailing ':'
    // are both handled.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/xdg-open";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO lpExecInfo)
{
    // cbSize must match this build's structure exactly.
    if (!lpExecInfo || lpExecInfo->cbSize != sizeof(SHELLEXECUTEINFO) || !lpExecInfo->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpExecInfo->hProcess = nullptr;
    std::string target;
    if (DWORD error = Target(*lpExecInfo, target)) {
        lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(31));  // SE_ERR_NOASSOC
        SetLastError(error);
        return FALSE;
    }

    // When this variable names a file, the launch is appended to it as one line and nothing is
    // spawned; the mutex keeps this process's lines from interleaving.
    if (const char* log = std::getenv("QVX_SHELL_LAUNCH_LOG"); log && *log) {
        static std::mutex lock;
        std::lock_guard<std::mutex> hold(lock);
        FILE* f = std::fopen(log, "a");
        if (!f) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        std::fprintf(f, "xdg-open\t%s\n", target.c_str());
        std::fclose(f);
        lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    const std::string opener = FindOpener();
    if (opener.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // No shell is involved, so the target reaches the opener as a single argument.
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn reports failure through its return value, not through errno.
    if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Collected in the background so the opener leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        // Retries only on EINTR; any other failure ends the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
