// Attributes, copy, move, delete and folders.

#include "winfile.h"

#include "files/detail/attributes.h"
#include "files/detail/beneath.h"
#include "files/detail/device.h"
#include "files/detail/fileops.h"
#include "files/detail/names.h"
#include "files/detail/openfiles.h"
#include "qvxdevice.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace pl::files {
namespace {

std::atomic<bool> g_simulateCrossDevice{false};

BOOL fail(DWORD err)
{
    SetLastError(err);
    return FALSE;
}

std::string parentOf(const std::string& host)
{
    size_t slash = host.rfind('/');
    return slash == 0 ? "/" : host.substr(0, slash);
}

std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

bool within(const std::string& path, const std::string& base)
{
    return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                            (base == "/" || path[base.size()] == '/'));
}

// The last component of a device path as the caller wrote it (letter case kept).
std::wstring givenName(std::wstring_view path)
{
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.remove_suffix(1);
    size_t sep = path.find_last_of(L"\\/");
    return std::wstring(sep == std::wstring_view::npos ? path : path.substr(sep + 1));
}

// Renames within one file system without ever replacing the target; errno set on
// failure.
bool placeNoReplaceAt(int fromDir, const char* from, int toDir, const char* to, bool isDir)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing
    // target; folders cannot be linked, so they are checked first.
    if (!isDir) {
        if (::linkat(fromDir, from, toDir, to, 0) != 0)
            return false;
        ::unlinkat(fromDir, from, 0);
        return true;
    }
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from, toDir, to) == 0;
}

// A folder descriptor of the parent of a host path reached beneath its base,
// closed when it goes.
struct ParentBeneath {
    ParentBeneath(const std::string& base, const std::string& host) : fd(OpenParentBeneath(base, host, &name)) {}
    ~ParentBeneath()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ParentBeneath(const ParentBeneath&) = delete;
    ParentBeneath& operator=(const ParentBeneath&) = delete;
    std::string name;
    int fd;
};

// EXDEV stays a rename's own answer (two file systems); a way there that turned
// into a link leading out reads as ELOOP.
bool wayFailed()
{
    if (errno == EXDEV)
        errno = ELOOP;
    return false;
}

// Renames src to dst, both reached beneath their bases; with noReplace an
// existing target is kept (EEXIST). errno set on failure.
bool renameBeneath(const Resolved& src, const std::string& from, const Resolved& dst, const std::string& to,
                   bool noReplace, bool isDir)
{
    ParentBeneath a(src.base, from);
    if (a.fd < 0)
        return wayFailed();
    ParentBeneath b(dst.base, to);
    if (b.fd < 0)
        return wayFailed();
    if (noReplace)
        return placeNoReplaceAt(a.fd, a.name.c_str(), b.fd, b.name.c_str(), isDir);
    return ::renameat(a.fd, a.name.c_str(), b.fd, b.name.c_str()) == 0;
}

// A path that changed into a link leading out is refused like one found by Resolve.
DWORD beneathError(int err)
{
    return err == ELOOP || err == EXDEV ? ERROR_ACCESS_DENIED : ErrorFromErrno(err);
}

bool renameNoReplace(const Resolved& src, const Resolved& dst, const std::string& to, bool isDir)
{
    if (g_simulateCrossDevice.load()) {
        errno = EXDEV;
        return false;
    }
    return renameBeneath(src, src.host, dst, to, true, isDir);
}

bool copyData(int in, int out)
{
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            break;
        return false;
    }
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// A descriptor closed when it goes.
struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// Copies the bytes of the open regular file `in` (whose facts are `st`) into the
// new file `out`, then its permissions, times and stored attributes; `out` is
// closed when closeOut. errno set on failure.
bool copyOpenFile(int in, const struct stat& st, int& out, bool closeOut)
{
    bool ok = copyData(in, out);
    int e = errno;
    if (ok) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, st.st_mode & 0777);
        CopyStoredAttributes(DescriptorPath(in), DescriptorPath(out));
    }
    if (closeOut) {
        if (::close(out) != 0 && ok) {
            ok = false;
            e = errno;
        }
        out = -1;
    }
    errno = e;
    return ok;
}

// The names in an open folder, "." and ".." left out; false with errno set.
bool namesIn(int dirFd, std::vector<std::string>& names)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    return true;
}

// Removes the entry `name` of the folder `dir` and, for a folder, all it holds;
// links are removed, never followed. Failures are ignored.
void removeTreeAt(int dir, const std::string& name)
{
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        Descriptor sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::string> names;
        if (sub.fd >= 0 && namesIn(sub.fd, names))
            for (const auto& n : names)
                removeTreeAt(sub.fd, n);
        ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    } else {
        ::unlinkat(dir, name.c_str(), 0);
    }
}

// Copies the entry `from` of the folder `fromDir` (a file, link or folder tree) to
// the new entry `to` of `toDir`, which must not exist. Every entry is reached from
// its folder's descriptor and no link is followed. On failure whatever was made is
// removed and errno kept.
bool copyTreeAt(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    struct stat st;
    if (::fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(st.st_mode)) {
        Descriptor in(::openat(fromDir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (in.fd < 0)
            return false;
        struct stat ist;
        if (::fstat(in.fd, &ist) != 0)
            return false;
        if (!S_ISREG(ist.st_mode)) {
            errno = EPERM;
            return false;
        }
        Descriptor out(::openat(toDir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0)
            return false;
        if (!copyOpenFile(in.fd, ist, out.fd, true)) {
            const int e = errno;
            ::unlinkat(toDir, to.c_str(), 0);
            errno = e;
            return false;
        }
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = ::readlinkat(fromDir, from.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return false;
        target[n] = 0;
        return ::symlinkat(target.data(), toDir, to.c_str()) == 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = EPERM;  // devices, pipes and sockets do not travel
        return false;
    }
    Descriptor src(::openat(fromDir, from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (src.fd < 0)
        return false;
    if (::mkdirat(toDir, to.c_str(), 0700) != 0)
        return false;
    const auto undo = [&] {
        const int e = errno;
        removeTreeAt(toDir, to);
        errno = e;
        return false;
    };
    Descriptor dst(::openat(toDir, to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (dst.fd < 0 || !namesIn(src.fd, names))
        return undo();
    for (const auto& n : names)
        if (!copyTreeAt(src.fd, n, dst.fd, n))
            return undo();
    ::fchmod(dst.fd, st.st_mode & 0777);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(dst.fd, times);
    CopyStoredAttributes(DescriptorPath(src.fd), DescriptorPath(dst.fd));
    return true;
}

// A name for a temporary entry in a host folder; hidden, so a listing that races
// with the copy does not show it.
std::string tempName(const char* what)
{
    static std::atomic<unsigned> counter{0};
    char buf[64];
    std::snprintf(buf, sizeof buf, ".qvx-%s-%d-%u", what, static_cast<int>(::getpid()), counter.fetch_add(1));
    return buf;
}

// The move between file systems: copy beside the target, put it in place (so the
// target appears whole or not at all), then remove the source; both ends reached
// beneath their bases and walked from folder descriptors. `replace`: an existing
// target file is replaced, else kept (EEXIST). When the source cannot be removed
// the move still succeeds and the source stays, as the platform does for a copied
// move. errno set on failure (ELOOP for a way that turned into a link).
bool moveAcross(const Resolved& src, const Resolved& dst, const std::string& to, bool isDir, bool replace)
{
    ParentBeneath a(src.base, src.host);
    if (a.fd < 0)
        return wayFailed();
    ParentBeneath b(dst.base, to);
    if (b.fd < 0)
        return wayFailed();
    const std::string tmp = tempName("move");
    if (!copyTreeAt(a.fd, a.name, b.fd, tmp))
        return false;
    const bool placed = replace ? ::renameat(b.fd, tmp.c_str(), b.fd, b.name.c_str()) == 0
                                : placeNoReplaceAt(b.fd, tmp.c_str(), b.fd, b.name.c_str(), isDir);
    if (!placed) {
        const int e = errno;
        removeTreeAt(b.fd, tmp);
        errno = e;
        return false;
    }
    removeTreeAt(a.fd, a.name);
    return true;
}

}  // namespace

void SimulateCrossDevice(bool on)
{
    g_simulateCrossDevice = on;
}

}  // namespace pl::files

using namespace pl::files;

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    Resolved r = Resolve(lpFileName);
    if (r.error || !r.exists) {
        SetLastError(r.error ? r.error : r.MissingError());
        return INVALID_FILE_ATTRIBUTES;
    }
    FileInfo info;
    if (!InfoOf(r, info))
        return INVALID_FILE_ATTRIBUTES;
    return info.attributes;
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (!lpFileName || !lpFileInformation || fInfoLevelId != GetFileExInfoStandard)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved r = Resolve(lpFileName);
    if (r.error || !r.exists)
        return fail(r.error ? r.error : r.MissingError());
    FileInfo info;
    if (!InfoOf(r, info))
        return FALSE;
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    out->dwFileAttributes = info.attributes;
    out->ftCreationTime = info.creation;
    out->ftLastAccessTime = info.lastAccess;
    out->ftLastWriteTime = info.lastWrite;
    out->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(info.size);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    if (!lpFileName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved r = Resolve(lpFileName);
    if (r.error || !r.exists)
        return fail(r.error ? r.error : r.MissingError());
    if (r.IsFixed() || r.readOnly)
        return fail(ERROR_ACCESS_DENIED);
    // The mode and the stored bits are changed on the entry reached again beneath
    // the base, through its descriptor: a folder swapped for a link since Resolve
    // looked makes the call fail instead of changing a file outside.
    const int fd = OpenBeneath(r.base, r.host, O_PATH, 0, r.finalIsLink);
    if (fd < 0)
        return fail(beneathError(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(ErrorFromErrno(errno));
    if (S_ISLNK(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);  // became a link after it was checked
    const std::string named = DescriptorPath(fd);
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(0222);
    else if ((mode & 0222) == 0)
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(named.c_str(), mode) != 0)
        return fail(ErrorFromErrno(errno));
    DWORD stored = dwFileAttributes & kStoredAttributes;
    DWORD usual = S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    // Kept where the file system can keep them; otherwise the call still succeeds,
    // like setting an attribute that a storage card's file system ignores.
    if (stored == usual)
        ClearStoredAttributes(named);
    else
        StoreAttributes(named, stored);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    if (!lpFileName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved r = Resolve(lpFileName);
    if (r.error)
        return fail(r.error);
    if (r.IsFixed())
        return fail(ERROR_ACCESS_DENIED);
    if (!r.exists)
        return fail(r.MissingError());
    if (r.trailingSeparator)
        return fail(ERROR_INVALID_NAME);
    if (r.readOnly)
        return fail(ERROR_ACCESS_DENIED);
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0)
        return fail(ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(st.st_mode) && HostIsReadOnly(r.host))
        return fail(ERROR_ACCESS_DENIED);
    if (!ShareTable::MayDelete(r.host))
        return fail(ERROR_SHARING_VIOLATION);
    if (!UnlinkBeneath(r.base, r.host, 0))
        return fail(beneathError(errno));
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (!lpPathName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved r = Resolve(lpPathName);
    if (r.error)
        return fail(r.error);
    if (r.exists)
        return fail(ERROR_ALREADY_EXISTS);
    if (!r.parentExists)
        return fail(ERROR_PATH_NOT_FOUND);
    if (r.readOnly || r.parentVirtual)
        return fail(ERROR_ACCESS_DENIED);
    if (!IsValidNewName(r.name))
        return fail(ERROR_INVALID_NAME);
    if (!MkdirBeneath(r.base, r.host, 0777))
        return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : beneathError(errno));
    if (!NoteDeviceName(r.host, r.name)) {
        DWORD e = GetLastError();
        UnlinkBeneath(r.base, r.host, AT_REMOVEDIR);
        return fail(e);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    if (!lpPathName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved r = Resolve(lpPathName);
    if (r.error)
        return fail(r.error);
    if (r.IsFixed())
        return fail(ERROR_ACCESS_DENIED);
    if (!r.exists)
        return fail(r.MissingError());
    if (r.readOnly)
        return fail(ERROR_ACCESS_DENIED);
    struct stat st;
    if (::lstat(r.host.c_str(), &st) != 0)
        return fail(ErrorFromErrno(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(ERROR_DIRECTORY);
    if (!UnlinkBeneath(r.base, r.host, AT_REMOVEDIR))
        return fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : beneathError(errno));
    return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved src = Resolve(lpExistingFileName);
    if (src.error)
        return fail(src.error);
    if (!src.exists)
        return fail(src.MissingError());
    if (src.IsFixed())
        return fail(ERROR_ACCESS_DENIED);
    // Both ends are reached again beneath their bases and used through
    // descriptors from then on: a folder swapped for a link leading out since
    // Resolve looked makes the copy fail, never read or write a file outside.
    Descriptor in(OpenBeneath(src.base, src.host, O_RDONLY | O_NONBLOCK, 0, src.finalIsLink));
    if (in.fd < 0)
        return fail(errno == ENOENT ? src.MissingError() : beneathError(errno));
    struct stat sst;
    if (::fstat(in.fd, &sst) != 0 || !S_ISREG(sst.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (!ShareTable::MayRead(src.host))
        return fail(ERROR_SHARING_VIOLATION);

    Resolved dst = Resolve(lpNewFileName);
    if (dst.error)
        return fail(dst.error);
    if (dst.IsFixed() || dst.readOnly || dst.parentVirtual)
        return fail(dst.exists && bFailIfExists ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    if (dst.trailingSeparator)
        return fail(ERROR_INVALID_NAME);
    if (!dst.parentExists)
        return fail(ERROR_PATH_NOT_FOUND);
    if (!dst.exists && !IsValidNewName(dst.name))
        return fail(ERROR_INVALID_NAME);
    ParentBeneath parent(dst.base, dst.host);
    if (parent.fd < 0)
        return fail(beneathError(errno));
    if (dst.exists) {
        if (bFailIfExists)
            return fail(ERROR_FILE_EXISTS);
        Descriptor old(OpenBeneath(dst.base, dst.host, O_PATH, 0, dst.finalIsLink));
        if (old.fd < 0)
            return fail(beneathError(errno));
        struct stat dstat;
        if (::fstat(old.fd, &dstat) != 0)
            return fail(ErrorFromErrno(errno));
        if (S_ISDIR(dstat.st_mode) || S_ISLNK(dstat.st_mode) || HostIsReadOnly(DescriptorPath(old.fd)))
            return fail(ERROR_ACCESS_DENIED);
        if (dstat.st_dev == sst.st_dev && dstat.st_ino == sst.st_ino)
            return fail(ERROR_SHARING_VIOLATION);  // a file cannot replace itself
        if (!ShareTable::MayDelete(dst.host))
            return fail(ERROR_SHARING_VIOLATION);
    }

    // Copy beside the target and rename into place: a failed copy leaves the old
    // target (or none) rather than a half-written file.
    const std::string tmp = tempName("copy");
    const auto dropTemp = [&] { ::unlinkat(parent.fd, tmp.c_str(), 0); };
    Descriptor out(::openat(parent.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0)
        return fail(ErrorFromErrno(errno));
    if (!copyOpenFile(in.fd, sst, out.fd, true)) {
        const int e = errno;
        dropTemp();
        return fail(ErrorFromErrno(e));
    }
    if (!NoteDeviceName(DescriptorPath(parent.fd) + "/" + tmp, dst.name)) {
        DWORD e = GetLastError();
        dropTemp();
        return fail(e);
    }
    bool placed = bFailIfExists ? placeNoReplaceAt(parent.fd, tmp.c_str(), parent.fd, parent.name.c_str(), false)
                                : ::renameat(parent.fd, tmp.c_str(), parent.fd, parent.name.c_str()) == 0;
    if (!placed) {
        int e = errno;
        dropTemp();
        return fail(e == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(e));
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    if (!lpExistingFileName || !lpNewFileName)
        return fail(ERROR_INVALID_PARAMETER);
    Resolved src = Resolve(lpExistingFileName);
    if (src.error)
        return fail(src.error);
    if (!src.exists)
        return fail(src.MissingError());
    if (src.IsFixed() || src.readOnly)
        return fail(ERROR_ACCESS_DENIED);
    Resolved dst = Resolve(lpNewFileName);
    if (dst.error)
        return fail(dst.error);
    if (dst.IsFixed())
        return fail(ERROR_ALREADY_EXISTS);
    if (dst.readOnly || dst.parentVirtual)
        return fail(ERROR_ACCESS_DENIED);
    if (!dst.parentExists)
        return fail(ERROR_PATH_NOT_FOUND);

    struct stat sst;
    if (::lstat(src.host.c_str(), &sst) != 0)
        return fail(ErrorFromErrno(errno));
    const bool isDir = S_ISDIR(sst.st_mode);
    if (!ShareTable::MayDelete(src.host))
        return fail(ERROR_SHARING_VIOLATION);

    std::string target = dst.host;
    if (dst.exists) {
        if (dst.host != src.host)
            return fail(ERROR_ALREADY_EXISTS);
        // The target is the source itself, found by its name in another letter case:
        // a change of case only.
        std::wstring wanted = givenName(lpNewFileName);
        if (!IsValidNewName(wanted))
            return fail(ERROR_INVALID_NAME);
        target = parentOf(src.host) + "/" + HostNameOf(wanted);
        if (target == src.host)
            return NoteDeviceName(target, wanted);
        if (!renameBeneath(src, src.host, src, target, false, isDir))
            return fail(beneathError(errno));
        return NoteDeviceName(target, wanted);
    }
    if (!IsValidNewName(dst.name))
        return fail(ERROR_INVALID_NAME);
    if (isDir) {
        // A folder cannot go inside itself.
        std::string srcReal = realPath(src.host);
        std::string dstParentReal = realPath(parentOf(dst.host));
        if (!srcReal.empty() && within(dstParentReal, srcReal))
            return fail(ERROR_ACCESS_DENIED);
    }
    // An over-long name keeps its whole form beside the entry, which a rename
    // carries along; a failure to keep it leaves the entry under its short form.
    if (renameNoReplace(src, dst, target, isDir))
        return NoteDeviceName(target, dst.name);
    if (errno != EXDEV)
        return fail(errno == EEXIST || errno == ENOTEMPTY ? ERROR_ALREADY_EXISTS : beneathError(errno));
    if (!moveAcross(src, dst, target, isDir, false))
        return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : beneathError(errno));
    return NoteDeviceName(target, dst.name);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                         ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes)
{
    Resolved r = Resolve(lpDirectoryName && *lpDirectoryName ? lpDirectoryName : L"\\");
    if (r.error)
        return fail(r.error);
    if (!r.exists)
        return fail(ERROR_PATH_NOT_FOUND);
    std::string host = r.isVirtual ? DeviceToHostPath(L"\\") : r.host;
    struct statvfs vfs;
    if (::statvfs(host.c_str(), &vfs) != 0)
        return fail(ErrorFromErrno(errno));
    const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
    return TRUE;
}

namespace {

// Flushes a host file or folder to stable storage; errno set on failure.
bool syncHostPath(const std::string& host, bool folder)
{
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return false;
    int rc = ::fsync(fd);
    int e = errno;
    ::close(fd);
    errno = e;
    return rc == 0;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName ||
        (dwFlags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)))
        return fail(ERROR_INVALID_PARAMETER);
    Resolved src = Resolve(lpExistingFileName);
    Resolved dst = Resolve(lpNewFileName);

    // Only a file replaces another name; everything else (no target, a change of
    // case, a folder, a bad path) is MoveFileW's business and its answer.
    bool replace = false;
    if ((dwFlags & MOVEFILE_REPLACE_EXISTING) && !src.error && src.exists && !src.IsFixed() && !dst.error &&
        dst.exists && !dst.IsFixed() && dst.host != src.host) {
        struct stat sst;
        replace = ::lstat(src.host.c_str(), &sst) == 0 && !S_ISDIR(sst.st_mode);
    }
    if (!replace) {
        if (!MoveFileW(lpExistingFileName, lpNewFileName))
            return FALSE;
    } else {
        if (src.readOnly || dst.readOnly || dst.parentVirtual)
            return fail(ERROR_ACCESS_DENIED);
        struct stat dstat;
        if (::stat(dst.host.c_str(), &dstat) != 0)
            return fail(ErrorFromErrno(errno));
        if (S_ISDIR(dstat.st_mode) || HostIsReadOnly(dst.host))
            return fail(ERROR_ACCESS_DENIED);
        if (!ShareTable::MayDelete(src.host) || !ShareTable::MayDelete(dst.host))
            return fail(ERROR_SHARING_VIOLATION);
        const bool across = g_simulateCrossDevice.load();
        if (across || !renameBeneath(src, src.host, dst, dst.host, false, false)) {
            if (!across && errno != EXDEV)
                return fail(beneathError(errno));
            // Between file systems: a whole copy beside the target replaces it in
            // one rename, then the source goes.
            if (!moveAcross(src, dst, dst.host, false, true))
                return fail(beneathError(errno));
        }
        if (!NoteDeviceName(dst.host, dst.name))
            return FALSE;
    }

    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        // The file's own bytes (a copy between file systems wrote new ones), then
        // the folder entries that the move changed.
        Resolved now = Resolve(lpNewFileName);
        struct stat st;
        if (!now.error && now.exists && ::lstat(now.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            !syncHostPath(now.host, false))
            return fail(ErrorFromErrno(errno));
        const std::string to = parentOf(now.error ? dst.host : now.host);
        const std::string from = parentOf(src.host);
        if (!syncHostPath(to, true) || (from != to && !syncHostPath(from, true)))
            return fail(ErrorFromErrno(errno));
    }
    return TRUE;
}
