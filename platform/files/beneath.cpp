#include "files/detail/beneath.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
            if (next.Get() < 0)
                return -1;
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

bool HoldsNoLinkBeneath(const std::string& base, const std::string& host)
{
    std::string rel;
    if (!relativeTo(host, base, &rel)) {
        errno = EXDEV;
        return false;
    }
    Fd baseFd(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.Get() < 0)
        return true;  // no base to walk from: no link met either
    Fd fd(openNoLinks(baseFd.Get(), rel, O_PATH, 0));
    if (fd.Get() >= 0) {
        // The walk without openat2 opens a final link itself rather than failing.
        struct stat st;
        if (::fstat(fd.Get(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return false;
        }
        return true;
    }
    // The walk stops at the first link (ELOOP, or EXDEV for a way out). Anything
    // else (a missing part, a file in the way, a folder that may not be entered)
    // met no link: what opens the path there fails or creates by itself.
    return errno != ELOOP && errno != EXDEV;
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
