// The device root, its mounts and the resolution of device paths to host paths.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pl::files {

// A host folder shown at a fixed device path.
struct MountSpec {
    std::wstring devicePath;  // e.g. L"\\Storage Card" or L"\\Program Files\\Quorvelix"
    std::string hostFolder;
    bool readOnly = false;
    bool storageCard = false;  // its top folder carries FILE_ATTRIBUTE_TEMPORARY
};

// Mounts added here come before the scanned ones and replace one at the same
// device path. For tests and for the program's own set-up.
void AddMount(const MountSpec& spec);
void ClearAddedMounts();
// Forgets a root given to pl::SetDeviceRoot (back to QVX_DEVICE_ROOT or home).
void ResetDeviceRoot();
// Where volumes are looked for (default /media/$USER and /mnt); an empty list
// turns the scan off.
void SetMountScanFolders(std::vector<std::string> folders);

// What a device path names.
struct Resolved {
    DWORD error = 0;                  // the path is unusable (escape, bad name, refused link)
    std::string host;                 // host path, with the missing tail as given
    std::string base;                 // the host folder the path must stay beneath (root or mount)
    std::vector<std::wstring> parts;  // device components, in their found letter case
    std::string hostName;             // final component as on the host
    std::wstring name;                // final component as the device shows it
    bool exists = false;              // the final component exists on the host (or is a mount/virtual)
    bool parentExists = false;        // the folder that holds it exists
    bool parentVirtual = false;       // ... and is a folder made of mount paths only
    bool readOnly = false;            // inside a read-only mount
    bool isRoot = false;
    bool isMountTop = false;          // the top folder of a mount
    bool storageCard = false;         // isMountTop of a storage card
    bool isVirtual = false;           // a folder on the way to a mount, with no host folder
    bool finalIsLink = false;         // the final component is a (contained) symbolic link
    bool trailingSeparator = false;
    // Root, mount tops and virtual folders cannot be removed, renamed or replaced.
    bool IsFixed() const { return isRoot || isMountTop || isVirtual; }
    // The error for "the final component is missing".
    DWORD MissingError() const;
};

Resolved Resolve(std::wstring_view devicePath);

// A folder descriptor (O_PATH) shared by the entries of one listing, closed when
// the last of them goes.
class FolderFd {
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd();
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// One entry of a folder listing.
struct ListedEntry {
    std::wstring name;      // as the device shows it
    std::string host;       // host path; empty for a virtual folder
    bool readOnly = false;  // inside (or is) a read-only mount
    bool storageCard = false;
    bool isVirtual = false;
    bool fsTakesWrites = false;  // the host file system was writable when listed
    // The listed folder as it was opened beneath its base, and the entry's host
    // name in it: its facts are read from there, never through the path again.
    // Empty for mounts and virtual folders.
    std::shared_ptr<const FolderFd> folder{};
    std::string hostName{};
    std::string base{};  // the folder the entry must stay beneath
    bool link = false;  // a link that led beneath `base` when listed
};

// The entries of an existing folder (never "." or ".."), mounts and virtual
// folders included; symbolic links that lead outside are left out. The folder is
// opened beneath its base: one swapped for a link leading out is not listed. False when the
// folder cannot be read (last error set).
bool ListFolder(const Resolved& folder, std::vector<ListedEntry>& out);

// The device name of the entry hostName in the host folder folderHost: the whole
// name kept beside an over-long one (see HostNameOf), else the decoded host name.
std::wstring DeviceNameOf(const std::string& folderHost, std::string_view hostName);
// Keeps deviceName beside the host entry hostPath (which has, or is about to get,
// the host name HostNameOf(deviceName)) when that name is over-long; nothing to do
// (true) otherwise. False when the host's file system cannot keep it (last error
// set).
bool NoteDeviceName(const std::string& hostPath, std::wstring_view deviceName);

// The host path of the running program and its device path.
std::string ProgramHostPath();
std::wstring ProgramDevicePath();

// Win32 error for an errno value.
DWORD ErrorFromErrno(int err);

}  // namespace pl::files
