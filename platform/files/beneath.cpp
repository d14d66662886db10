#include "files/detail/beneath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace pl::files {
namespace {

std::function<void()>& raceHook()
{
    static std::function<void()> hook;
    return hook;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::string parentOf(const std::string& host)
{
    size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// `path` relative to `base` ("." for the base itself); false when outside.
bool relativeTo(const std::string& path, const std::string& base, std::string* rel)
{
    if (path == base) {
        // One character put in, not a literal copied: GCC 12 misjudges the
        // inlined copy of a literal into a string as overlapping (-Wrestrict).
        rel->assign(1, '.');
        return true;
    }
    const std::string prefix = base == "/" ? "/" : base + "/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    *rel = path.substr(prefix.size());
    return true;
}

std::atomic<bool> g_noOpenat2{false};  // the kernel said ENOSYS once

std::function<int(LinkLookStep)>& lookFaultHook()
{
    static std::function<int(LinkLookStep)> hook;
    return hook;
}

// The errno a test makes this step of a look for links fail with; 0 to go on.
int lookFault(LinkLookStep step)
{
    const auto& hook = lookFaultHook();
    return hook ? hook(step) : 0;
}

// The first `count` of `comps` joined with '/', and a final '/'.
std::string RelativeTo(const std::vector<std::string>& comps, size_t count)
{
    std::string rel;
    for (size_t i = 0; i < count; ++i) {
        rel += comps[i];
        rel += '/';
    }
    return rel;
}

// Whether `name` in the folder `dirfd` is a symbolic link: 1 yes, 0 no (or not
// there), -1 with errno set when it cannot be told.
int isLinkAt(int dirfd, const char* name)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(st.st_mode) ? 1 : 0;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

// As isLinkAt, and a file that has more than one name counts as a link too:
// whatever is written to it lands in the other name's file as well, wherever
// that one lies.
int isLinkOrSharedAt(int dirfd, const char* name)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(st.st_mode) || (!S_ISDIR(st.st_mode) && st.st_nlink > 1) ? 1 : 0;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

// Opens rel beneath dirfd following no link at all.
int openNoLinks(int dirfd, const std::string& rel, int flags, mode_t mode)
{
    if (!g_noOpenat2) {
        struct open_how how = {};
        how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (int tries = 0;; ++tries) {
            long fd = ::syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
            if (fd >= 0)
                return static_cast<int>(fd);
            if ((errno == EAGAIN || errno == EINTR) && tries < 100)
                continue;  // a rename elsewhere raced the lookup; try again
            if (errno != ENOSYS)
                return -1;
            g_noOpenat2 = true;
            break;
        }
    }
    // One component at a time, none of them a link. rel is canonical: no "..".
    Fd cur(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (cur.Get() < 0)
        return -1;
    size_t start = 0;
    for (;;) {
        size_t slash = rel.find('/', start);
        const std::string comp = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (comp == "..") {
            errno = EXDEV;
            return -1;
        }
        if (slash == std::string::npos)
            return ::openat(cur.Get(), comp.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (!comp.empty() && comp != ".") {
            Fd next(::openat(cur.Get(), comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.Get() < 0) {
                // With O_PATH a link met here reads as "not a folder": say what it is.
                if (errno == ENOTDIR && isLinkAt(cur.Get(), comp.c_str()) == 1)
                    errno = ELOOP;
                return -1;
            }
            cur.Reset(next.Release());
        }
        start = slash + 1;
    }
}

// Opens the canonical path `canon` (beneath base) following no link.
int openCanonical(const std::string& base, const std::string& canon, int flags, mode_t mode)
{
    std::string rel;
    if (!relativeTo(canon, base, &rel)) {
        errno = EXDEV;
        return -1;
    }
    Fd baseFd(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.Get() < 0)
        return -1;
    if (auto& hook = raceHook())
        hook();
    return openNoLinks(baseFd.Get(), rel, flags, mode);
}

}  // namespace

int OpenParentBeneath(const std::string& base, const std::string& host, std::string* name)
{
    const size_t slash = host.rfind('/');
    *name = slash == std::string::npos ? host : host.substr(slash + 1);
    const std::string parent = realPath(parentOf(host));
    if (parent.empty())
        return -1;
    return openCanonical(base, parent, O_PATH | O_DIRECTORY, 0);
}

int OpenBeneath(const std::string& base, const std::string& host, int flags, mode_t mode, bool followFinal)
{
    if (followFinal) {
        const std::string target = realPath(host);
        if (target.empty())
            return -1;
        return openCanonical(base, target, flags, mode);
    }
    std::string name;
    Fd parent(OpenParentBeneath(base, host, &name));
    if (parent.Get() < 0)
        return -1;
    return ::openat(parent.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool UnlinkBeneath(const std::string& base, const std::string& host, int flags)
{
    std::string name;
    Fd parent(OpenParentBeneath(base, host, &name));
    return parent.Get() >= 0 && ::unlinkat(parent.Get(), name.c_str(), flags) == 0;
}

bool MkdirBeneath(const std::string& base, const std::string& host, mode_t mode)
{
    std::string name;
    Fd parent(OpenParentBeneath(base, host, &name));
    return parent.Get() >= 0 && ::mkdirat(parent.Get(), name.c_str(), mode) == 0;
}

std::string ResolveBeneath(const std::string& base, const std::string& host)
{
    // The deepest part that exists, made canonical and reached again beneath base.
    std::string head = host;
    std::string tail;
    for (;;) {
        const std::string canon = realPath(head);
        if (!canon.empty()) {
            Fd fd(openCanonical(base, canon, O_PATH, 0));
            if (fd.Get() < 0)
                return {};
            return tail.empty() ? canon : (canon == "/" ? canon + tail : canon + "/" + tail);
        }
        // A link that loops is refused; anything else missing or in the way
        // (a file where a folder should be, a folder that may not be entered)
        // is kept as text: what then opens it fails by itself.
        if (errno == ELOOP)
            return {};
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0 || head.size() <= base.size()) {
            errno = EXDEV;
            return {};
        }
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
        head.erase(slash);
    }
}

namespace {

// The part of `rel` (canonical, beneath dirfd) up to and including its first
// link, for naming it; all of `rel` when none is found (one swapped back since).
std::string firstLinkOf(int dirfd, const std::string& rel)
{
    Fd cur(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    while (cur.Get() >= 0 && start <= rel.size()) {
        const size_t slash = rel.find('/', start);
        const size_t end = slash == std::string::npos ? rel.size() : slash;
        const std::string comp = rel.substr(start, end - start);
        if (!comp.empty() && comp != ".") {
            if (isLinkAt(cur.Get(), comp.c_str()) == 1)
                return rel.substr(0, end);
            cur.Reset(::openat(cur.Get(), comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return rel;
}

std::string joined(const std::string& folder, const std::string& rel)
{
    if (rel.empty() || rel == ".")
        return folder;
    return folder == "/" ? folder + rel : folder + "/" + rel;
}

// Opens `host` (beneath base, as written) following no link, for walking on from
// it. Returns the descriptor (-1 when nothing is there to walk from: missing, or
// a file in the way) and 0, or an errno: ELOOP / EXDEV for a link on the way,
// another one when the walk could not be finished; *at then names where.
int openFolderToLook(const std::string& base, const std::string& host, Fd* out, std::string* at)
{
    std::string rel;
    if (!relativeTo(host, base, &rel)) {
        *at = host;
        return EXDEV;
    }
    int err = lookFault(LinkLookStep::Base);
    Fd baseFd(err ? -1 : ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.Get() < 0) {
        // The base's own path is the device's configuration, not a link planted
        // beneath it: whatever stops it from opening is an unknown answer.
        err = err ? err : errno;
        *at = base;
        return err == ELOOP || err == EXDEV ? EIO : err;
    }
    err = lookFault(LinkLookStep::Folder);
    Fd fd(err ? -1 : openNoLinks(baseFd.Get(), rel, O_PATH, 0));
    if (fd.Get() < 0) {
        err = err ? err : errno;
        // The walk stops at the first link (ELOOP, or EXDEV for a way out). A
        // missing part or a file in the way is no link: what opens the path
        // there fails or creates by itself. Anything else is not known.
        if (err == ENOENT || err == ENOTDIR)
            return 0;
        *at = err == ELOOP || err == EXDEV ? joined(base, firstLinkOf(baseFd.Get(), rel)) : host;
        return err;
    }
    // The walk without openat2 opens a final link itself rather than failing.
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) {
        *at = host;
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        *at = host;
        return ELOOP;
    }
    if (S_ISDIR(st.st_mode))
        *out = std::move(fd);
    return 0;
}

}  // namespace

bool HoldsNoLinkBeneath(const std::string& base, const std::string& host, std::string* at)
{
    std::string where;
    Fd fd;
    const int err = openFolderToLook(base, host, &fd, &where);
    if (at)
        *at = where;
    errno = err;
    return err == 0;
}

bool EntriesHoldNoLinkBeneath(const std::string& base, const std::string& folder,
                              const std::vector<std::string>& given, std::string* at)
{
    std::string where;
    const auto fail = [&](int err, const std::string& place) {
        if (at)
            *at = place;
        errno = err;
        return false;
    };
    Fd top;
    if (int err = openFolderToLook(base, folder, &top, &where))
        return fail(err, where);
    if (top.Get() < 0)
        return true;  // nothing there yet: no entry beneath it exists either

    // Sorted, the entries that share folders come together: each folder is
    // opened once, from the one above it, and kept while the next entry needs it.
    // A list given sorted (a download's, at every pass) is walked as it is.
    std::vector<std::string> copy;
    if (!std::is_sorted(given.begin(), given.end())) {
        copy = given;
        std::sort(copy.begin(), copy.end());
    }
    const std::vector<std::string>& entries = copy.empty() ? given : copy;
    std::vector<std::string> openNames;  // the folders open below `folder`
    std::vector<Fd> open;                // their descriptors, `top` first
    open.push_back(std::move(top));
    std::vector<std::string> comps;
    // A folder found missing (or a file where it would be), "a/b/": the entries
    // beneath it that follow in the sorted list are not there either.
    std::string absent;
    for (size_t n = 0; n < entries.size(); ++n) {
        const std::string& entry = entries[n];
        if (n > 0 && entry == entries[n - 1])
            continue;
        if (!absent.empty() && entry.compare(0, absent.size(), absent) == 0 && entry.find("..") == std::string::npos)
            continue;
        comps.clear();
        for (size_t start = 0; start <= entry.size();) {
            size_t slash = entry.find('/', start);
            if (slash == std::string::npos)
                slash = entry.size();
            std::string comp = entry.substr(start, slash - start);
            if (comp == "..")
                return fail(EXDEV, joined(folder, entry));
            if (!comp.empty() && comp != ".")
                comps.push_back(std::move(comp));
            start = slash + 1;
        }
        if (comps.empty())
            continue;
        size_t keep = 0;
        while (keep < openNames.size() && keep + 1 < comps.size() && openNames[keep] == comps[keep])
            ++keep;
        openNames.resize(keep);
        open.resize(keep + 1);
        const auto pathTo = [&](size_t count) {
            std::string rel;
            for (size_t i = 0; i < count; ++i) {
                if (i)
                    rel += '/';
                rel += comps[i];
            }
            return joined(folder, rel);
        };
        bool reached = true;
        for (size_t i = keep; i + 1 < comps.size(); ++i) {
            int err = lookFault(LinkLookStep::Entry);
            const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            Fd next(err ? -1 : ::openat(open.back().Get(), comps[i].c_str(), flags));
            if (next.Get() < 0) {
                err = err ? err : errno;
                if (err == ENOENT) {
                    reached = false;  // not made yet: nothing beneath it either
                    absent = RelativeTo(comps, i + 1);
                    break;
                }
                if (err == ENOTDIR || err == ELOOP) {
                    // A link opened with O_PATH | O_NOFOLLOW reads as "not a folder".
                    const int link = isLinkAt(open.back().Get(), comps[i].c_str());
                    if (link == 1)
                        return fail(ELOOP, pathTo(i + 1));
                    if (link == 0) {
                        reached = false;  // a file in the way: the engine's open fails there
                        absent = RelativeTo(comps, i + 1);
                        break;
                    }
                    err = errno;
                }
                return fail(err, pathTo(i + 1));
            }
            openNames.push_back(comps[i]);
            open.push_back(std::move(next));
        }
        if (!reached)
            continue;
        const int err = lookFault(LinkLookStep::Entry);
        const int link = err ? -1 : isLinkOrSharedAt(open.back().Get(), comps.back().c_str());
        if (link == 1)
            return fail(ELOOP, pathTo(comps.size()));
        if (link < 0)
            return fail(err ? err : errno, pathTo(comps.size()));
    }
    return true;
}

void SetLinkLookFaultForTests(std::function<int(LinkLookStep)> hook)
{
    lookFaultHook() = std::move(hook);
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

void SetBeneathRaceHookForTests(std::function<void()> hook)
{
    raceHook() = std::move(hook);
}

}  // namespace pl::files
