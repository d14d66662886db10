// Files of the configuration folder (registry hives, the data-protection key, the
// credential store): where the folder is, whole-file reads, atomic replacement and
// the cross-process lock that serialises read-modify-write cycles.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace pl::cfg {

// QVX_CONFIG_DIR, else $XDG_CONFIG_HOME/quorvelix, else $HOME/.config/quorvelix.
// Read from the environment on every call (tests change it).
std::string ConfigDir();

// Creates the folder and its parents (new folders 0700). errno-style code or 0.
int EnsureDir(const std::string& dir);

// Enough of a file's identity to notice that another process replaced it.
struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity StatIdentity(const std::string& path);

// Reads the whole file and the identity of what was read. A missing file is
// success with an empty text and exists == false. errno-style code or 0.
int ReadWholeFile(const std::string& path, std::string* out, FileIdentity* id);

// Replaces `path` by a file holding `data`, never leaving a partial file behind:
// writes path + ".tmp" (mode `mode`), fsyncs it, renames it over `path` and fsyncs
// the folder. The caller holds the FileLock that guards `path`, which is what makes
// the fixed temporary name safe (a killed writer's leftover is simply overwritten).
int WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

// An exclusive advisory lock (flock) on a lock file, held for the object's life.
// The kernel drops it when the process dies, so a crash never leaves it taken.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Locked() const { return m_fd >= 0; }
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Keeps a file that could not be read beside it under a name of its own,
// "<path>.damaged-YYYYMMDD-HHMMSS" (local time) with "-2", "-3", ... when that
// exists, so a later damage never overwrites a copy kept earlier. With move the
// file leaves its place, else it stays and the copy is a second link to it.
// False (errno set) when nothing could be kept; *kept names the copy.
bool KeepDamaged(const std::string& path, bool move, std::string* kept);

// ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ... for an errno value.
LONG Win32ErrorFromErrno(int err);

}  // namespace pl::cfg
