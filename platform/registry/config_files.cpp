/*
 * Implements the configuration folder's file helpers with POSIX calls: finding the folder from the
 * environment, creating it, reading a file together with the identity of what was read, and
 * replacing a file through a temporary name and rename. Functions report failure as an errno value
 * or 0, which Win32ErrorFromErrno turns into a Win32 code for callers of registry-style APIs.
 * FileLock serialises processes around a read-modify-write cycle, and KeepDamaged sets an
 * unreadable file aside under a unique name.
 */
#include "registry/detail/config_files.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pl::cfg {

namespace {

std::string FromEnv(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give an empty string, which callers treat as absent.
    return v ? std::string(v) : std::string();
}

FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    // Nanoseconds are kept so a rewrite within the same second still changes the identity.
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    return id;
}

std::string ParentOf(const std::string& path)
{
    // E.g. "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // A write may take fewer bytes than asked, so the rest is retried; EINTR repeats the call
        // and any other error returns errno.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

std::string ConfigDir()
{
    std::string dir = FromEnv("QVX_CONFIG_DIR");
    if (!dir.empty())
        return dir;
    dir = FromEnv("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to HOME, then to /tmp.
    if (dir.empty() || dir.front() != '/') {  // a relative value is to be ignored
        dir = FromEnv("HOME");
        if (dir.empty())
            dir = "/tmp";
        dir += "/.config";
    }
    return dir + "/quorvelix";
}

int EnsureDir(const std::string& dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string parent = ParentOf(dir);
    // Parents are created first, recursively, stopping at the root or ".".
    if (parent != dir && parent != "/" && parent != ".") {
        if (int err = EnsureDir(parent))
            return err;
    }
    // EEXIST is accepted because another process may create the folder between stat and mkdir.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

FileIdentity StatIdentity(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return IdentityOf(st);
}

int ReadWholeFile(const std::string& path, std::string* out, FileIdentity* id)
{
    out->clear();
    *id = {};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st;
    // The identity comes from the open descriptor, so it describes the file actually read even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return err;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            // A failed read leaves no partial text, and *id stays empty.
            out->clear();
            return err;
        }
        if (n == 0)
            break;
        out->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    *id = IdentityOf(st);
    return 0;
}

int WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode)
{
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return errno;
    // A leftover temporary file keeps the mode it was created with; make sure.
    int err = ::fchmod(fd, mode) != 0 ? errno : 0;
    if (!err)
        err = WriteAll(fd, data);
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    // Renaming only after fsync means readers see the old file or the complete new one.
    if (!err && ::rename(tmp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename is durable only once the folder's entry is on disk.
    int dfd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not reported; the file is already replaced.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

FileLock::FileLock(const std::string& lockPath)
{
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    // flock blocks until the lock is free; EINTR retries, any other error closes the file and
    // leaves Locked() false with the code in Error().
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            m_error = errno;
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

bool KeepDamaged(const std::string& path, bool move, std::string* kept)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    // link() never replaces an existing name, so two processes keeping copies at
    // once each get their own.
    for (int n = 1; n < 1000; ++n) {
        // The first try uses the base name, later ones append -2, -3 and so on, up to 999 tries.
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (::link(path.c_str(), name.c_str()) == 0) {
            // If removing the original fails, the new link is removed too and errno is restored to
            // the unlink's error.
            if (move && ::unlink(path.c_str()) != 0) {
                int err = errno;
                ::unlink(name.c_str());
                errno = err;
                return false;
            }
            if (kept)
                *kept = name;
            return true;
        }
        // Only a name clash moves on to the next number.
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

LONG Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;  // a file-size limit is a full disk to the caller
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOTDIR: return ERROR_DIRECTORY;
    // Any errno not listed maps to ERROR_CANTWRITE.
    default: return ERROR_CANTWRITE;
    }
}

}  // namespace pl::cfg
