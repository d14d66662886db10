// Special folders: where the device's well-known folders live inside the root.

#include "winshell.h"

#include "qvxdevice.h"
#include "winfile.h"

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string homeFolder()
{
    return env("HOME");
}

// $XDG_DATA_HOME; the XDG base-directory rules say a relative value is to be ignored.
std::string dataHome()
{
    std::string d = env("XDG_DATA_HOME");
    if (!d.empty() && d[0] == '/')
        return d;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

bool isFolder(const std::string& host)
{
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_DOCUMENTS_DIR from the environment or the user-dirs file, whose values are
// "$HOME/..." or absolute; a value equal to the home folder means "not set".
std::string documentsFolder()
{
    std::string home = homeFolder();
    std::string d = env("XDG_DOCUMENTS_DIR");
    if (d.empty()) {
        std::string config = env("XDG_CONFIG_HOME");
        if (config.empty() || config[0] != '/')
            config = home.empty() ? std::string() : home + "/.config";
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        while (std::getline(in, line)) {
            if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
                continue;
            d = line.substr(key.size(), line.size() - key.size() - 1);
            if (d.compare(0, 5, "$HOME") == 0)
                d = home + d.substr(5);
        }
    }
    if (d.empty() || d[0] != '/' || d == home || d == home + "/")
        d = home.empty() ? std::string() : home + "/Documents";
    return isFolder(d) ? d : std::string();
}

std::wstring deviceOf(const std::string& host)
{
    return host.empty() ? std::wstring() : HostToDevicePath(host);
}

// Creates every missing folder along a device path.
bool createChain(const std::wstring& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\')
            continue;
        std::wstring part = path.substr(0, i);
        if (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(part.c_str(), nullptr))
            return false;
    }
    return true;
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR lpszPath, int nFolder, BOOL fCreate)
{
    if (!lpszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring path;
    bool create = fCreate;
    switch (nFolder) {
    case CSIDL_APPDATA:
        path = deviceOf(dataHome());
        if (path.empty() || path == L"\\")
            path = L"\\Application Data";
        create = true;  // it exists on every device; the data folder is made inside it
        break;
    case CSIDL_PERSONAL:
        path = deviceOf(documentsFolder());
        if (path.empty())
            path = L"\\";
        break;
    case CSIDL_WINDOWS:
        path = L"\\Windows";
        break;
    case CSIDL_PROGRAM_FILES:
        path = L"\\Program Files";
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (path.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (create && path != L"\\" && !createChain(path))
        return FALSE;
    std::wmemcpy(lpszPath, path.c_str(), path.size() + 1);
    return TRUE;
}
