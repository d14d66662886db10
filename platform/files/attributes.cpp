#include "files/detail/attributes.h"

#include "files/detail/beneath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pl::files {
namespace {

constexpr const char* kAttrName = "user.qvx.attributes";
constexpr ULONGLONG kEpochDelta = 11644473600ULL;  // seconds from 1601 to 1970
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

bool readStored(const std::string& host, DWORD& bits, bool followFinal = true)
{
    char buf[32];
    ssize_t n = followFinal ? ::getxattr(host.c_str(), kAttrName, buf, sizeof buf - 1)
                            : ::lgetxattr(host.c_str(), kAttrName, buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    buf[n] = 0;
    bits = static_cast<DWORD>(std::strtoul(buf, nullptr, 10)) & kStoredAttributes;
    return true;
}

FILETIME fromStatx(const statx_timestamp& t)
{
    return FileTimeFromTimespec(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

// The device may write the file as far as its owner's bits tell, on a file
// system known to take writes, with nothing the bits don't show (an immutable
// file, another file system mounted on it). Anything else is asked of the host:
// that look costs a call per file, and a folder of thousands of files is mostly
// its owner's own.
bool ownerMayWrite(const struct statx& stx)
{
    static const uid_t euid = ::geteuid();
    const __u64 hidden = STATX_ATTR_IMMUTABLE | STATX_ATTR_MOUNT_ROOT;
    if ((stx.stx_attributes_mask & hidden) != hidden || (stx.stx_attributes & hidden) != 0)
        return false;
    return stx.stx_uid == euid && (stx.stx_mode & 0200) != 0;
}

// Where an entry's facts are read: statx of (at, path, statFlags), and `named`, a
// path naming the same entry for the calls that take only a path (access and
// extended attributes; its final component is not followed when nofollow).
struct Where {
    int at = AT_FDCWD;
    std::string path;
    int statFlags = 0;
    std::string named;
    bool nofollow = false;
};

bool infoOfEntry(const Where& where, std::wstring_view name, bool readOnly, FileInfo& out,
                 bool fsTakesWrites = false)
{
    struct statx stx;
    if (::statx(where.at, where.path.c_str(), where.statFlags | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    if (S_ISLNK(stx.stx_mode)) {
        // A name that became a link after it was checked is not followed.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const bool dir = S_ISDIR(stx.stx_mode);
    DWORD attrs = dir ? FILE_ATTRIBUTE_DIRECTORY : 0;
    DWORD stored = dir ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    readStored(where.named, stored, !where.nofollow);
    attrs |= stored;
    if (!name.empty() && name[0] == L'.')
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    if (readOnly || (stx.stx_mode & 0222) == 0 ||
        (!(fsTakesWrites && ownerMayWrite(stx)) &&
         ::faccessat(AT_FDCWD, where.named.c_str(), W_OK, AT_EACCESS | (where.nofollow ? AT_SYMLINK_NOFOLLOW : 0)) != 0))
        attrs |= FILE_ATTRIBUTE_READONLY;
    out.attributes = attrs;
    out.size = dir ? 0 : stx.stx_size;
    out.lastWrite = fromStatx(stx.stx_mtime);
    out.lastAccess = fromStatx(stx.stx_atime);
    // Not every file system records a birth time; the last write is the best stand-in.
    out.creation = (stx.stx_mask & STATX_BTIME) ? fromStatx(stx.stx_btime) : out.lastWrite;
    return true;
}

bool infoOfPath(const std::string& host, std::wstring_view name, bool readOnly, FileInfo& out,
                bool fsTakesWrites = false)
{
    return infoOfEntry(Where{AT_FDCWD, host, 0, host, false}, name, readOnly, out, fsTakesWrites);
}

// The facts of what `fd` (O_PATH will do) refers to.
bool infoOfFd(int fd, std::wstring_view name, bool readOnly, FileInfo& out, bool fsTakesWrites = false)
{
    return infoOfEntry(Where{fd, "", AT_EMPTY_PATH, DescriptorPath(fd), false}, name, readOnly, out, fsTakesWrites);
}

// Opens `host` (O_PATH) beneath `base` the way a file call reaches it; -1 with the
// last error set when the way leads out or the entry is gone.
int openForFacts(const std::string& base, const std::string& host, bool followFinal)
{
    const int fd = host == base ? ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                : OpenBeneath(base, host, O_PATH, 0, followFinal);
    if (fd < 0)
        SetLastError(errno == ELOOP || errno == EXDEV ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return fd;
}

void finish(FileInfo& out, bool storageCard)
{
    if (storageCard)
        out.attributes |= FILE_ATTRIBUTE_TEMPORARY;
    if (out.attributes == 0)
        out.attributes = FILE_ATTRIBUTE_NORMAL;
}

void virtualInfo(FileInfo& out)
{
    out = FileInfo{};
    out.attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
}

}  // namespace

FILETIME FileTimeFromTimespec(const timespec& ts)
{
    ULONGLONG ticks = 0;
    if (ts.tv_sec >= -static_cast<time_t>(kEpochDelta))
        ticks = (static_cast<ULONGLONG>(ts.tv_sec + static_cast<time_t>(kEpochDelta))) * kTicksPerSecond +
                static_cast<ULONGLONG>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

timespec TimespecFromFileTime(const FILETIME& ft)
{
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ticks / kTicksPerSecond) - static_cast<time_t>(kEpochDelta);
    ts.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
    return ts;
}

bool InfoOf(const Resolved& r, FileInfo& out)
{
    if (r.isVirtual) {
        virtualInfo(out);
        return true;
    }
    out = FileInfo{};
    // Read from the entry reached again beneath the base, never through a folder
    // swapped for a link since Resolve looked.
    const int fd = openForFacts(r.base, r.host, r.finalIsLink);
    if (fd < 0)
        return false;
    const bool ok = infoOfFd(fd, r.name, r.readOnly, out);
    ::close(fd);
    if (!ok)
        return false;
    finish(out, r.storageCard);
    return true;
}

bool InfoOf(const ListedEntry& e, FileInfo& out)
{
    if (e.isVirtual) {
        virtualInfo(out);
        return true;
    }
    out = FileInfo{};
    bool ok;
    if (!e.folder) {
        ok = infoOfPath(e.host, e.name, e.readOnly, out, e.fsTakesWrites);  // a mount's own folder
    } else if (e.link) {
        const int fd = openForFacts(e.base, e.host, true);
        if (fd < 0)
            return false;
        ok = infoOfFd(fd, e.name, e.readOnly, out, e.fsTakesWrites);
        ::close(fd);
    } else {
        const Where where{e.folder->Get(), e.hostName, AT_SYMLINK_NOFOLLOW,
                          DescriptorPath(e.folder->Get()) + "/" + e.hostName, true};
        ok = infoOfEntry(where, e.name, e.readOnly, out, e.fsTakesWrites);
    }
    if (!ok)
        return false;
    finish(out, e.storageCard);
    return true;
}

bool InfoOfFd(int fd, FileInfo& out)
{
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    out.size = stx.stx_size;
    out.lastWrite = fromStatx(stx.stx_mtime);
    out.lastAccess = fromStatx(stx.stx_atime);
    out.creation = (stx.stx_mask & STATX_BTIME) ? fromStatx(stx.stx_btime) : out.lastWrite;
    return true;
}

bool StoreAttributes(const std::string& host, DWORD attributes)
{
    std::string v = std::to_string(attributes & kStoredAttributes);
    return ::setxattr(host.c_str(), kAttrName, v.data(), v.size(), 0) == 0;
}

void ClearStoredAttributes(const std::string& host)
{
    ::removexattr(host.c_str(), kAttrName);
}

void CopyStoredAttributes(const std::string& from, const std::string& to)
{
    DWORD bits = 0;
    if (readStored(from, bits))
        StoreAttributes(to, bits);
}

bool HostIsReadOnly(const std::string& host)
{
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace pl::files
