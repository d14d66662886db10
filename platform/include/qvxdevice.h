// The device's file system on the host.
//
// The device has one file system rooted at `\`. It is a view of one host folder,
// the device root: the folder given to SetDeviceRoot (the program's command-line
// option), else the environment variable QVX_DEVICE_ROOT, else the user's home
// folder. On top of it sit mounts, folders of the host shown at fixed device paths:
//   - "\Storage Card" is the first volume mounted under /media/$USER or /mnt (other
//     volumes appear at the top under their own names); the top folder of each
//     carries FILE_ATTRIBUTE_TEMPORARY, the platform's storage-card mark.
//   - "\Program Files\Quorvelix" is the folder of the running program, read-only;
//     the program file itself is seen there with ".exe" appended when its host name
//     has no extension (see GetModuleFileNameW).
//
// No device path ever leads outside the root or a mount: ".." is applied to the
// path as text and a ".." above `\` fails (ERROR_ACCESS_DENIED, empty host path);
// a symbolic link whose target lies outside is refused for every use. A component
// that is not found in its exact letter case is looked up again without regard to
// case. Host names are UTF-8; bytes that are not valid UTF-8 travel through device
// paths as U+DC80..U+DCFF, so every host name maps back unchanged.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

// The host path (UTF-8) of a device path, for handing to the engine, to C++ streams
// or to any other host interface. Parts of the path that do not exist yet are kept
// as given. Empty when the path is empty or would lead outside the device.
std::string DeviceToHostPath(LPCWSTR devicePath);

// The host path of a device path for a program that opens what lies beneath it by
// path, such as the engine: every symbolic link on the way taken by where it
// leads, so that the path holds none, and reached beneath the device root (or its
// mount) at this moment. Parts that do not exist yet are kept as given. Empty, with
// the last error set, when the path would lead outside the device
// (ERROR_ACCESS_DENIED for a link leading out).
std::string DeviceToResolvedHostPath(LPCWSTR devicePath);

// True when the host path (absolute, without "." or "..") lies beneath the device
// root or a mount and is reached from there through no symbolic link, as far as
// it exists: a program that opens files beneath it by path stays on the device,
// unless a link is planted after this look. False with ERROR_ACCESS_DENIED when a
// link is on the way; ERROR_PATH_NOT_FOUND when the path lies beneath neither
// (ERROR_BAD_PATHNAME when it is not absolute or holds "." or ".."). Also false
// when the look could not be finished, with the cause (a folder that may not be
// entered, too many open files, no memory): an unknown answer is no "no link".
bool HostPathHoldsNoLink(const std::string& hostPath);

// The device path of a host path (absolute, or relative to the process's working
// folder); empty when it lies outside the device root and every mount.
std::wstring HostToDevicePath(const std::string& hostPath);

namespace pl {

// Makes hostFolder the device root, in place of QVX_DEVICE_ROOT and the home
// folder. False (and no change) when it is not an existing folder.
bool SetDeviceRoot(const std::string& hostFolder);

// The device root in use, resolved (no symbolic links).
std::string GetDeviceRoot();

// What a look for symbolic links found.
enum class LinkLook { NoLink, Link, NotKnown };

// Looks for symbolic links from the device root (or the mount) holding hostFolder
// down to it, then beneath it on the way to each of `entries` (paths relative to
// hostFolder, '/'-separated) and at the entries themselves, as far as they exist;
// each folder is looked at once however many entries share it. An entry that is
// a file with more than one name (a hard link) counts as a link: writes to it
// reach the other name's file too. Link: the last
// error is ERROR_ACCESS_DENIED and *where (when given) the host path of the link.
// NotKnown: the look could not be finished (the folder outside the device or not
// absolute, a folder that may not be entered, too many open files, no memory);
// the last error says why and *where where it stopped.
LinkLook LookForLinks(const std::string& hostFolder, const std::vector<std::string>& entries, std::string* where);

}  // namespace pl
