// CreateFileW and the calls on an open file.

#include "winfile.h"

#include "files/detail/attributes.h"
#include "files/detail/beneath.h"
#include "files/detail/device.h"
#include "files/detail/names.h"
#include "files/detail/openfiles.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pl::files {
namespace {

// Every registered FileObject, held by raw pointer under one mutex. Register adds an entry and the
// FileObject destructor removes it, so no entry outlives its object.
struct Shares {
    std::mutex lock;
    std::vector<FileObject*> open;
};

Shares& shares()
{
    // The table is allocated once and never deleted, so FileObject destructors that run late
    // during program exit still find a live table and mutex.
    static Shares* s = new Shares;
    return *s;
}

// Generic rights only: GENERIC_ALL reads and writes, nothing else touches data.
bool wantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL); }
bool wantsWrite(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL); }

// Null and INVALID_HANDLE_VALUE are turned away here with ERROR_INVALID_HANDLE before any lookup.
// Every other value goes to LookupHandleAs for a FileObject.
std::shared_ptr<FileObject> fileFromHandle(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return LookupHandleAs<FileObject>(h);
}

// Sets the last error and returns FALSE, so each BOOL entry point can fail in one statement.
BOOL fail(DWORD err)
{
    SetLastError(err);
    return FALSE;
}

}  // namespace

// Read and write rights are fixed here, from generic rights only. For example, GENERIC_READ |
// GENERIC_WRITE gives both, and an access of 0 gives neither, which is the attribute-only handle
// CreateFileW may open with O_PATH.
FileObject::FileObject(int fd, DWORD access, DWORD share, dev_t dev, ino_t ino)
    : m_fd(fd), m_read(wantsRead(access)), m_write(wantsWrite(access)), m_share(share), m_dev(dev), m_ino(ino)
{
}

// The object leaves the share table before its descriptor closes, so no later scan under the lock
// dereferences an object that is being destroyed.
FileObject::~FileObject()
{
    ShareTable::Unregister(*this);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Files are matched by device and inode, not by name, so two names for one file still conflict.
// The test runs both ways. For example, an open handle with GENERIC_READ and only FILE_SHARE_READ
// makes a new GENERIC_WRITE open fail, since the old share lacks FILE_SHARE_WRITE.
// FILE_SHARE_DELETE plays no part here.
bool ShareTable::Register(FileObject& f)
{
    Shares& s = shares();
    std::lock_guard guard(s.lock);
    for (FileObject* o : s.open) {
        if (o->m_dev != f.m_dev || o->m_ino != f.m_ino)
            continue;
        bool clash = (f.m_read && !(o->m_share & FILE_SHARE_READ)) || (f.m_write && !(o->m_share & FILE_SHARE_WRITE)) ||
                     (o->m_read && !(f.m_share & FILE_SHARE_READ)) || (o->m_write && !(f.m_share & FILE_SHARE_WRITE));
        if (clash) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    // The check and the insert happen under the same lock, so two racing opens cannot both pass
    // the scan.
    s.open.push_back(&f);
    f.m_registered = true;
    return true;
}

// Does nothing for an object that never registered, such as one whose Register failed, so its
// destructor can still call this.
void ShareTable::Unregister(FileObject& f)
{
    if (!f.m_registered)
        return;
    Shares& s = shares();
    std::lock_guard guard(s.lock);
    std::erase(s.open, &f);
    f.m_registered = false;
}

// A path that cannot be stat'ed counts as shared, so the answer is true. The follow flag picks
// stat, which looks through a link, or lstat, which looks at the entry itself.
bool ShareTable::EveryOpenShares(const std::string& host, DWORD shareBit, bool follow)
{
    struct stat st;
    if ((follow ? ::stat(host.c_str(), &st) : ::lstat(host.c_str(), &st)) != 0)
        return true;
    Shares& s = shares();
    std::lock_guard guard(s.lock);
    for (FileObject* o : s.open)
        if (o->m_dev == st.st_dev && o->m_ino == st.st_ino && !(o->m_share & shareBit))
            return false;
    return true;
}

// Deleting removes the entry itself, so a link is judged by its own inode and not by the inode it
// leads to.
bool ShareTable::MayDelete(const std::string& host)
{
    return EveryOpenShares(host, FILE_SHARE_DELETE, false);
}

// Reading follows links, because the data read is that of the file the link leads to.
bool ShareTable::MayRead(const std::string& host)
{
    return EveryOpenShares(host, FILE_SHARE_READ, true);
}

}  // namespace pl::files

using namespace pl::files;

// The security attributes and the template handle are accepted but never used.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    auto failed = [](DWORD err) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    };
    if (!lpFileName)
        return failed(ERROR_INVALID_PARAMETER);
    const DWORD disp = dwCreationDisposition;
    // A disposition outside CREATE_NEW..TRUNCATE_EXISTING is refused. TRUNCATE_EXISTING also
    // demands write access, because it changes the data.
    if (disp < CREATE_NEW || disp > TRUNCATE_EXISTING || (disp == TRUNCATE_EXISTING && !wantsWrite(dwDesiredAccess)))
        return failed(ERROR_INVALID_PARAMETER);
    const bool write = wantsWrite(dwDesiredAccess);
    const bool mayCreate = disp == CREATE_NEW || disp == CREATE_ALWAYS || disp == OPEN_ALWAYS;
    const bool truncates = disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING;

    Resolved r = Resolve(lpFileName);
    if (r.error)
        return failed(r.error);
    if (r.IsFixed())
        return failed(ERROR_ACCESS_DENIED);  // a folder, not a file
    // A name ending in a separator can only mean a folder. If the entry exists, the answer is
    // access denied; if it does not, the name is invalid.
    if (r.trailingSeparator)
        return failed(r.exists ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);

    bool existed = r.exists;
    if (existed) {
        struct stat st;
        // stat follows links, so a link that leads to a folder is refused here too.
        if (::stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return failed(ERROR_ACCESS_DENIED);
        if (disp == CREATE_NEW)
            return failed(ERROR_FILE_EXISTS);
        // A read-only file refuses both write access and truncation before anything is opened.
        if ((write || truncates) && (r.readOnly || HostIsReadOnly(r.host)))
            return failed(ERROR_ACCESS_DENIED);
    } else {
        // A missing name without a creating disposition, or one whose parent folder is missing,
        // fails with the code MissingError picks.
        if (!mayCreate || !r.parentExists)
            return failed(r.MissingError());
        if (r.readOnly || r.parentVirtual)
            return failed(ERROR_ACCESS_DENIED);
        if (!IsValidNewName(r.name))
            return failed(ERROR_INVALID_NAME);
    }

    int flags = O_CLOEXEC;
    if (write)
        flags |= wantsRead(dwDesiredAccess) ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    if (!r.finalIsLink)
        flags |= O_NOFOLLOW;  // the name was not a link when it was checked; keep it so
    // The mode is used only when a file is created, and the process umask trims it further.
    // FILE_ATTRIBUTE_READONLY maps to no write bits at all.
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    int fd = -1;
    if (!existed) {
        // Reached again beneath the root: a folder swapped for a link since
        // Resolve looked makes this fail instead of creating outside.
        fd = OpenBeneath(r.base, r.host, flags | O_CREAT | O_EXCL, mode, false);
        // EEXIST with OPEN_ALWAYS or CREATE_ALWAYS means another process created the file after
        // Resolve looked. The code then falls through to the plain open below as if the file had
        // existed, so truncation and ERROR_ALREADY_EXISTS still apply.
        if (fd < 0 && errno == EEXIST && disp != CREATE_NEW) {
            existed = true;  // created by someone else meanwhile
        } else if (fd < 0) {
            return failed(errno == EEXIST            ? ERROR_FILE_EXISTS
                          : errno == ELOOP || errno == EXDEV ? ERROR_ACCESS_DENIED
                                                             : ErrorFromErrno(errno));
        } else if (!NoteDeviceName(r.host, r.name)) {
            const DWORD e = GetLastError();
            ::close(fd);
            UnlinkBeneath(r.base, r.host, 0);
            return failed(e);
        }
    }
    if (fd < 0) {
        fd = OpenBeneath(r.base, r.host, flags, 0, r.finalIsLink);
        // When permission is refused and no access was asked for, an O_PATH descriptor still gives
        // a handle for querying attributes. Its FileObject can neither read nor write.
        if (fd < 0 && errno == EACCES && dwDesiredAccess == 0)
            fd = OpenBeneath(r.base, r.host, O_PATH, 0, r.finalIsLink);  // attribute-only access
        if (fd < 0)
            return failed(errno == ELOOP || errno == EXDEV ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    }
    struct stat st;
    // Only regular files become handles. A device, pipe or socket reached by the open is closed
    // and refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(ERROR_ACCESS_DENIED);
    }
    auto file = std::make_shared<FileObject>(fd, dwDesiredAccess, dwShareMode, st.st_dev, st.st_ino);
    // Registration comes before truncation, so an open that breaks another handle's sharing fails
    // without destroying that handle's data.
    if (!ShareTable::Register(*file))
        return INVALID_HANDLE_VALUE;  // the object closes the descriptor
    // Returning here drops the only reference to the object, which unregisters it and closes the
    // descriptor.
    if (truncates && existed && ::ftruncate(fd, 0) != 0)
        return failed(ErrorFromErrno(errno));
    // Hidden and system bits are kept, together with ARCHIVE, for a new file and for a
    // CREATE_ALWAYS overwrite. For example, CREATE_ALWAYS with neither bit set clears whatever a
    // hidden file had stored before.
    if (!existed || disp == CREATE_ALWAYS) {
        DWORD stored = dwFlagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        // Through the descriptor: the path may lead elsewhere by now.
        if (stored)
            StoreAttributes(DescriptorPath(fd), stored | FILE_ATTRIBUTE_ARCHIVE);
        else if (existed)
            ClearStoredAttributes(DescriptorPath(fd));
    }
    // These are advisory hints only, and their results are ignored.
    if (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    HANDLE h = pl::AddHandle(std::move(file));
    // OPEN_ALWAYS and CREATE_ALWAYS report ERROR_ALREADY_EXISTS on success when they found a file.
    // This includes the race where another process created it meanwhile.
    SetLastError(existed && (disp == CREATE_ALWAYS || disp == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    // Overlapped I/O is refused, and a null buffer is allowed only for a read of zero bytes.
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead))
        return fail(ERROR_INVALID_PARAMETER);
    if (!f->CanRead())
        return fail(ERROR_ACCESS_DENIED);
    auto* p = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    // The loop reads until the requested count or end of file, where read returns 0, and retries
    // on EINTR. A short count with TRUE therefore means end of file was reached.
    while (done < nNumberOfBytesToRead) {
        ssize_t n = ::read(f->Fd(), p + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // On an error, the bytes already read are still reported through the count.
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = done;
            return fail(errno == EIO ? ERROR_READ_FAULT : ErrorFromErrno(errno));
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite))
        return fail(ERROR_INVALID_PARAMETER);
    if (!f->CanWrite())
        return fail(ERROR_ACCESS_DENIED);
    auto* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = ::write(f->Fd(), p + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is treated as a fault, so the loop cannot spin without making
        // progress.
        if (n <= 0) {
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            return fail(n == 0 || errno == EIO ? ERROR_WRITE_FAULT : ErrorFromErrno(errno));
        }
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // With a high part, the two halves form one 64-bit distance, the low half taken as unsigned.
    // For example, a high part of -1 and a low part of -2 give -2. Without a high part, the low
    // value is sign-extended, so -1 moves back one byte.
    int64_t distance = lpDistanceToMoveHigh
                           ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                  static_cast<uint32_t>(lDistanceToMove))
                           : static_cast<int64_t>(lDistanceToMove);
    int64_t origin = 0;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        origin = ::lseek(f->Fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        origin = ::fstat(f->Fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (origin < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // Overflow is tested before the addition. For example, origin 10 with distance -11 gives -1,
    // which is reported as ERROR_NEGATIVE_SEEK.
    if ((distance > 0 && origin > std::numeric_limits<int64_t>::max() - distance) || origin + distance < 0) {
        SetLastError(distance > 0 ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = origin + distance;
    if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL) {
        SetLastError(ERROR_INVALID_PARAMETER);  // not reportable in 32 bits
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(f->Fd(), target, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    // A low part of 0xFFFFFFFF is a valid answer; callers tell it apart by this.
    SetLastError(NO_ERROR);
    // Only the low 32 bits are returned; the high part, when asked for, went out through
    // lpDistanceToMoveHigh.
    return static_cast<DWORD>(target);
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return fail(ERROR_ACCESS_DENIED);
    // The file is cut at, or extended with zeros up to, the current file position.
    off_t pos = ::lseek(f->Fd(), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->Fd(), pos) != 0)
        return fail(ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(f->Fd(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // For example, a size of 0x100000005 gives 1 in the high word and 5 as the result. A caller
    // that passes no high pointer sees only the 5.
    auto size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return fail(ERROR_ACCESS_DENIED);
    // Requires a writable handle, then flushes data and metadata through fsync.
    if (::fsync(f->Fd()) != 0)
        return fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    FileInfo info;
    if (!InfoOfFd(f->Fd(), info))
        return FALSE;
    if (lpCreationTime)
        *lpCreationTime = info.creation;
    if (lpLastAccessTime)
        *lpLastAccessTime = info.lastAccess;
    if (lpLastWriteTime)
        *lpLastWriteTime = info.lastWrite;
    return TRUE;
}

// The creation time is ignored. A null time becomes UTIME_OMIT, which leaves that timestamp as it
// was.
BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime)
{
    auto f = fileFromHandle(hFile);
    if (!f)
        return FALSE;
    if (!f->CanWrite())
        return fail(ERROR_ACCESS_DENIED);
    timespec times[2];
    times[0] = lpLastAccessTime ? TimespecFromFileTime(*lpLastAccessTime) : timespec{0, UTIME_OMIT};
    times[1] = lpLastWriteTime ? TimespecFromFileTime(*lpLastWriteTime) : timespec{0, UTIME_OMIT};
    if (::futimens(f->Fd(), times) != 0)
        return fail(ErrorFromErrno(errno));
    return TRUE;
}
