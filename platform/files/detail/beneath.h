// Reaching a resolved host path without leaving the folder it must stay beneath.
//
// Resolve checks a path's links when it runs; another process may swap a folder
// for a link leading out right after. Every call that creates, opens, moves or
// deletes therefore reaches its target again from a descriptor of the base
// folder, following no link on the way (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS; on kernels without it, a walk of O_NOFOLLOW opens). Links
// inside the base that Resolve accepted are first replaced by where they lead
// (realpath, checked to stay beneath); a link appearing after that makes the
// call fail (errno ELOOP or EXDEV) rather than follow it.
#pragma once
#include "detail_guard.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pl::files {

// A descriptor of the folder that holds `host` (O_PATH), reached beneath `base`,
// and the final component's host name. -1 with errno set on failure.
int OpenParentBeneath(const std::string& base, const std::string& host, std::string* name);

// Opens `host` itself beneath `base`. followFinal: the final component may be a
// link (one Resolve accepted); else a link there fails (ELOOP, or EEXIST with
// O_CREAT | O_EXCL). -1 with errno set on failure.
int OpenBeneath(const std::string& base, const std::string& host, int flags, mode_t mode, bool followFinal);

// unlinkat / mkdirat of `host` beneath `base`; false with errno set.
bool UnlinkBeneath(const std::string& base, const std::string& host, int flags);
bool MkdirBeneath(const std::string& base, const std::string& host, mode_t mode);

// The canonical form of `host` (no link, no "." or ".."), checked to be reached
// beneath `base` through no link at this moment. The part that does not exist yet
// is kept as given after the deepest existing folder. Empty with errno set when
// the way leads out (ELOOP or EXDEV) or cannot be walked.
std::string ResolveBeneath(const std::string& base, const std::string& host);

// False, with errno ELOOP or EXDEV, when the walk from `base` to `host`, as
// written, meets a link; true when it meets none (the walk may end early: a part
// missing, a file in the way). The answer fails closed: a walk that cannot be
// finished (the base not opened, a folder that may not be entered, too many open
// files, no memory) is false with that errno, for nothing is known beyond it.
// *at, when given, names the link or the place the walk stopped.
bool HoldsNoLinkBeneath(const std::string& base, const std::string& host, std::string* at = nullptr);

// As HoldsNoLinkBeneath for `folder`, then on from it to each of `entries` (paths
// relative to it, '/'-separated): every folder on their way and the entries
// themselves; an entry that is a file with more than one name (a hard link)
// counts as a link (ELOOP). Each folder is opened once however many entries lie
// beneath it, and a part not there yet ends that entry's walk (nothing beneath
// it exists).
// A ".." in an entry is a way out (EXDEV).
bool EntriesHoldNoLinkBeneath(const std::string& base, const std::string& folder,
                              const std::vector<std::string>& entries, std::string* at = nullptr);

// The steps of a look for links a test can make fail with an errno of its choice
// (the hook returns 0 to let a step go on): opening the base, walking to the
// folder, and each open or look beneath it.
enum class LinkLookStep { Base, Folder, Entry };
void SetLinkLookFaultForTests(std::function<int(LinkLookStep)> hook);

// A path naming what the descriptor refers to, for the calls that have no
// descriptor form (chmod, access, extended attributes of an O_PATH descriptor).
std::string DescriptorPath(int fd);

// Called after a path has been made canonical and before it is opened beneath
// its base: a test plants a link there to stand for a racing process.
void SetBeneathRaceHookForTests(std::function<void()> hook);

}  // namespace pl::files
