#include "kernel/detail/named_mutex.h"
#include "kernel/detail/runtime_dir.h"
#include "wintypes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pl {
namespace {

int OpenRecord(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int Flock(int fd, int op)
{
    int rc;
    do
        rc = ::flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

unsigned long ErrorFromErrno(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace

NamedMutexFile::~NamedMutexFile()
{
    ::close(m_fd);  // drops the shared lock
}

std::string NamedMutexFileName(std::wstring_view name)
{
    // FNV-1a, 128 bits, over the name's code points (4 bytes each, little end first).
    unsigned __int128 h = (unsigned __int128)0x6c62272e07bb0142ULL << 64 | 0x62b821756295c58dULL;
    const unsigned __int128 prime = (unsigned __int128)0x0000000001000000ULL << 64 | 0x000000000000013BULL;
    for (wchar_t c : name) {
        auto u = static_cast<uint32_t>(c);
        for (int i = 0; i < 4; ++i) {
            h ^= (u >> (8 * i)) & 0xFF;
            h *= prime;
        }
    }
    static const char hex[] = "0123456789abcdef";
    std::string out = "mutex-";
    for (int i = 31; i >= 0; --i)
        out += hex[unsigned(h >> (4 * i)) & 0xF];
    return out;
}

std::unique_ptr<NamedMutexFile> OpenNamedMutexFile(std::wstring_view name, bool& existed, unsigned long& error)
{
    std::string dir = RuntimeDir();
    if (dir.empty()) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    const std::string base = dir + "/" + NamedMutexFileName(name);
    int guard = OpenRecord(base + ".guard");
    if (guard < 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    int fd = OpenRecord(base);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        ::close(guard);
        return nullptr;
    }
    // Under the guard nobody else converts locks, so "exclusive lock granted" means
    // no other process holds the name, and the conversion below is not racy.
    Flock(guard, LOCK_EX);
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        existed = false;
    } else if (errno == EWOULDBLOCK) {
        existed = true;
    } else {
        error = ErrorFromErrno(errno);
        ::close(fd);
        ::close(guard);
        return nullptr;
    }
    Flock(fd, LOCK_SH);  // holders outside the guard hold shared locks only: never blocks long
    ::close(guard);
    return std::make_unique<NamedMutexFile>(fd);
}

}  // namespace pl
