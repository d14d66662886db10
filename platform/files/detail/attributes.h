// Attributes, times and sizes of host files as the device reports them.
#pragma once
#include "detail_guard.h"
#include "winfile.h"

#include "files/detail/device.h"

#include <ctime>
#include <string>
#include <string_view>

namespace pl::files {

struct FileInfo {
    DWORD attributes = 0;
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    ULONGLONG size = 0;
};

// HIDDEN, SYSTEM and ARCHIVE are kept with the file (an extended attribute) when
// set through the API; without a record a file is ARCHIVE and a folder nothing.
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool InfoOf(const Resolved& r, FileInfo& out);          // r must exist; last error set on failure
bool InfoOf(const ListedEntry& e, FileInfo& out);
bool InfoOfFd(int fd, FileInfo& out);                   // times and size only

// Records the stored attributes of a host file; false when the host file system
// cannot keep them (they are then simply not kept).
bool StoreAttributes(const std::string& host, DWORD attributes);
void ClearStoredAttributes(const std::string& host);
// Copies the record, if any, from one host file to another.
void CopyStoredAttributes(const std::string& from, const std::string& to);

// The file is read-only as the device sees it: no write bit, or no write access.
bool HostIsReadOnly(const std::string& host);

FILETIME FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(const FILETIME& ft);

}  // namespace pl::files
