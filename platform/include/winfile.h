// Files and folders of the device.
//
// Paths are device paths: `\` separates folders (`/` is taken as well), and every
// path starts at the root of the one device file system; a bare name ("x.dat")
// names a file in the root. There is no current folder and no drive letter.
// Names are compared without regard to case; names beginning with '.' are hidden.
// Every call reports failure the platform's way: FALSE, INVALID_HANDLE_VALUE,
// INVALID_FILE_ATTRIBUTES or INVALID_SET_FILE_POINTER, with GetLastError set.
// Handles from CreateFileW are released with CloseHandle, find handles with
// FindClose. See qvxdevice.h for how device paths map onto host folders.
#pragma once

#include "wintypes.h"

// Access rights (CreateFileW dwDesiredAccess).
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

// Share modes: what other opens of the same file may do while this one is open.
// Enforced between the handles of this process only.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions.
#define CREATE_NEW 1         // fails with ERROR_FILE_EXISTS when the file exists
#define CREATE_ALWAYS 2      // truncates an existing file (last error ERROR_ALREADY_EXISTS)
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4        // creates when missing (last error ERROR_ALREADY_EXISTS when not)
#define TRUNCATE_EXISTING 5  // needs GENERIC_WRITE

// Attributes.
#define FILE_ATTRIBUTE_READONLY 0x00000001u   // no write permission on the host
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u     // name starts with '.', or recorded by SetFileAttributesW
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_INROM 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u     // no other attribute
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u  // on the top folder of a storage card
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Flags (CreateFileW dwFlagsAndAttributes, beside the attributes).
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

// SetFilePointer.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct OVERLAPPED;  // asynchronous I/O is not offered; pass NULL
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;    // UTC
    FILETIME ftLastAccessTime;  // UTC
    FILETIME ftLastWriteTime;   // UTC
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;                // object store id; always 0
    WCHAR cFileName[MAX_PATH];  // bare name, never "." or ".."
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATA;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;

// Opening and creating. hTemplateFile and the security attributes are ignored.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Reading and writing at the file pointer. ReadFile at the end of the file
// succeeds with 0 bytes; WriteFile writes everything or fails.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);

// Moves the file pointer. With lpDistanceToMoveHigh the distance is the signed 64-bit
// value high:low and the new high part is stored back; without it the distance is
// the signed 32-bit lDistanceToMove. Returns the new low part; on failure
// INVALID_SET_FILE_POINTER with a last error other than NO_ERROR.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);  // at the file pointer
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL FlushFileBuffers(HANDLE hFile);  // to stable storage
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// Null pointers leave a time unchanged; the creation time cannot be set on the host
// and is ignored.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

// Searching a folder. The last component of lpFileName may hold the wildcards
// '*' and '?', matched without regard to case; "*.*" matches every name (also one
// without a dot) and a pattern ending in "." matches names without a dot. A search
// of the root also returns the storage cards and the program's folder.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);  // ERROR_NO_MORE_FILES at the end
BOOL FindClose(HANDLE hFindFile);

DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// READONLY clears or restores write permission; HIDDEN, SYSTEM and ARCHIVE are
// recorded with the file where the host file system can keep them (a name that
// starts with '.' stays hidden); NORMAL alone clears them all.
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

// Copies a file with its attributes and last-write time. The target appears
// complete or not at all.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Moves or renames a file or a folder, across storage cards too. Never replaces an
// existing target (ERROR_ALREADY_EXISTS); a change of letter case only is allowed.
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// MoveFileExW flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u  // accepted; moves between storage cards always copy
#define MOVEFILE_WRITE_THROUGH 0x00000008u
// MoveFileW with options. MOVEFILE_REPLACE_EXISTING lets a file replace an
// existing file (not a folder, nor a read-only file) in one step: whoever opens the
// target name meanwhile finds the old file or the new one, never none. With
// MOVEFILE_WRITE_THROUGH the call returns once the move is on stable storage (the
// folders involved are flushed); FALSE with the last error when that flush fails,
// even though the move itself took place. Other flags: ERROR_INVALID_PARAMETER.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL DeleteFileW(LPCWSTR lpFileName);  // a read-only file is not deleted (ERROR_ACCESS_DENIED)
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);  // only an empty folder (ERROR_DIR_NOT_EMPTY)
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                         ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes);

// The device path of a module's file. The program itself (hModule NULL, or the
// program's instance handle) is "\Program Files\Quorvelix\<program>.exe". Returns the
// length copied without the terminating zero; when the buffer is too small the
// text is cut, terminated, nSize is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The names without the W, as the client spells them.
inline HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                         DWORD flags, HANDLE tmpl)
{
    return CreateFileW(name, access, share, sa, disposition, flags, tmpl);
}
inline HANDLE FindFirstFile(LPCWSTR name, LPWIN32_FIND_DATAW data) { return FindFirstFileW(name, data); }
inline BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATAW data) { return FindNextFileW(h, data); }
inline DWORD GetFileAttributes(LPCWSTR name) { return GetFileAttributesW(name); }
inline BOOL GetFileAttributesEx(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    return GetFileAttributesExW(name, level, info);
}
inline BOOL SetFileAttributes(LPCWSTR name, DWORD attributes) { return SetFileAttributesW(name, attributes); }
inline BOOL CopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists) { return CopyFileW(from, to, failIfExists); }
inline BOOL MoveFile(LPCWSTR from, LPCWSTR to) { return MoveFileW(from, to); }
inline BOOL MoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) { return MoveFileExW(from, to, flags); }
inline BOOL DeleteFile(LPCWSTR name) { return DeleteFileW(name); }
inline BOOL CreateDirectory(LPCWSTR name, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryW(name, sa); }
inline BOOL RemoveDirectory(LPCWSTR name) { return RemoveDirectoryW(name); }
inline BOOL GetDiskFreeSpaceEx(LPCWSTR dir, ULARGE_INTEGER* avail, ULARGE_INTEGER* total, ULARGE_INTEGER* free)
{
    return GetDiskFreeSpaceExW(dir, avail, total, free);
}
inline DWORD GetModuleFileName(HMODULE module, LPWSTR name, DWORD size) { return GetModuleFileNameW(module, name, size); }
