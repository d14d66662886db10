#include "kernel/detail/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pl {
namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Makes `dir` (its parent must exist) or accepts it when it is already a private
// folder of ours; tightens its mode when it is ours but open to others.
bool MakePrivateDir(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        errno = EACCES;
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

}  // namespace

std::string RuntimeDir()
{
    std::string dir = Env("QVX_RUNTIME_DIR");
    if (!dir.empty()) {
        // Chosen by whoever runs us: made private when we make it, taken as it
        // is otherwise.
        std::error_code ec;
        bool made = std::filesystem::create_directories(dir, ec);
        if (ec) {
            errno = ec.value();
            return {};
        }
        if (made)
            ::chmod(dir.c_str(), 0700);
        return dir;
    }
    std::string xdg = Env("XDG_RUNTIME_DIR");
    dir = !xdg.empty() ? xdg + "/quorvelix" : "/tmp/quorvelix-" + std::to_string(::getuid());
    return MakePrivateDir(dir) ? dir : std::string();
}

}  // namespace pl
