// The device root and its mounts, and the mapping of device paths onto host paths.
//
// ".." is applied to the device path as text before anything touches the host, so
// it can never climb out; symbolic links are checked one component at a time
// against the folder (root or mount) the path lives in. The checks are a mapping,
// not a sandbox against other local processes racing to swap folders for links.

#include "files/detail/device.h"

#include "files/detail/beneath.h"
#include "files/detail/names.h"
#include "qvxdevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pl::files {
namespace {

// One device path prefix and the host folder it stands for. Entries come from AddMount specs, from
// the program's own folder and from scanned volumes, in that order.
struct Mount {
    std::vector<std::wstring> prefix;  // device components, display case
    std::string host;                  // resolved host folder
    // Copied into Resolved::readOnly for every path at or below the prefix.
    bool readOnly = false;
    // Set for every scanned volume and taken from the spec for added mounts. It is only reported
    // for the mount's top folder and its listing entry.
    bool storageCard = false;
    // The program file is shown with ".exe" when its host name has no extension.
    std::wstring aliasDevice;
    // Set only when the program's host name has no dot. It is matched only as the first component
    // directly beneath the mount.
    std::string aliasHost;
};

// An immutable snapshot handed out by shared_ptr, so a caller keeps a consistent view while a
// later snapshot() replaces the cached one.
struct Config {
    std::string root;
    // Ties in length keep their insertion order, because buildConfig uses stable_sort.
    std::vector<Mount> mounts;  // longest device prefix first
};

// Even with no settings changed, the mounts are rebuilt at most this often, so volumes plugged in
// meanwhile appear within about two seconds.
constexpr auto kRescanAfter = std::chrono::seconds(2);

// Settings plus the cached Config built from them. Every field is read or written only under lock.
struct State {
    std::mutex lock;
    std::string rootOverride;
    std::vector<MountSpec> added;
    // Tells an explicitly empty list, which means no scanning, apart from never having set one,
    // which means /media/<user> and /mnt.
    bool scanFoldersSet = false;
    std::vector<std::string> scanFolders;
    // Bumped by each setter so that the next snapshot() rebuilds even inside the rescan interval.
    unsigned generation = 0;
    std::shared_ptr<const Config> cached;
    // Holds the root as wanted, not as resolved, so a change to the override or to QVX_DEVICE_ROOT
    // forces a rebuild.
    std::string cachedRootKey;
    // No generation starts equal to this, which backs up the null check on cached for the first
    // snapshot.
    unsigned cachedGeneration = ~0u;
    std::chrono::steady_clock::time_point cachedAt;
};

// Allocated once and never freed, so code running during static destruction still finds the lock
// and the settings.
State& state()
{
    static State* s = new State;  // used by static destructors that close files
    return *s;
}

// Splits on either slash and drops empty pieces. L"\\A\\\\B\\" gives {A, B}, and a path made only
// of separators gives nothing.
std::vector<std::wstring> splitDevice(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    size_t i = 0;
    // Runs while i == size so the last piece is taken; i then becomes size + 1 and the loop ends.
    while (i <= path.size()) {
        size_t j = path.find_first_of(L"\\/", i);
        if (j == std::wstring_view::npos)
            j = path.size();
        if (j > i)
            parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Adds no second slash: joinHost("/", "x") is "/x" and joinHost("", "x") is "x".
std::string joinHost(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Tests whole components only. "/a/b" is within "/a", but "/ab" is not. Both paths must already be
// canonical, since nothing here removes "." or "..".
bool within(const std::string& path, const std::string& base)
{
    if (base == "/")
        return !path.empty() && path[0] == '/';
    return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                            path[base.size()] == '/');
}

// Empty for every failure, a missing path included, so callers treat empty as unresolvable.
std::string realPath(const std::string& p)
{
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf))
        return buf;
    return {};
}

// Absolute and free of "." and ".." (as text); symbolic links resolved as far as the
// path exists.
std::string canonicalHost(const std::string& p)
{
    // A relative path is taken from the current folder. If getcwd fails the result is empty.
    std::string abs = p;
    if (abs.empty() || abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        abs = joinHost(cwd, abs);
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos)
            j = abs.size();
        std::string part = abs.substr(i, j - i);
        // A ".." at the top is dropped, so "/../x" becomes "/x", as the kernel does.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    // Resolve the deepest existing ancestor, keep the rest as text.
    for (size_t keep = parts.size() + 1; keep-- > 0;) {
        std::string head = "/";
        for (size_t k = 0; k < keep; ++k)
            head = joinHost(head, parts[k]);
        std::string real = realPath(head);
        if (real.empty())
            continue;
        for (size_t k = keep; k < parts.size(); ++k)
            real = joinHost(real, parts[k]);
        return real;
    }
    // Reached only when even "/" fails to resolve.
    return "/";
}

// Names the per-user scan folder /media/<user>. An empty result drops that folder from the
// defaults.
std::string userName()
{
    if (const char* u = std::getenv("USER"); u && *u)
        return u;
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res)
        return pw.pw_name;
    return {};
}

// Gives the default device root. The current folder, then "/", are used when neither HOME nor the
// passwd entry gives one.
std::string homeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && pw.pw_dir)
        return pw.pw_dir;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? cwd : "/";
}

// Which root is wanted, and whether it came from the environment (then it is
// created when missing: tests and scripts point it at a fresh folder).
std::string wantedRoot(const State& s, bool& fromEnv)
{
    fromEnv = false;
    // The SetDeviceRoot override wins over the environment, which wins over the home folder. Only
    // the environment case sets fromEnv.
    if (!s.rootOverride.empty())
        return s.rootOverride;
    if (const char* e = std::getenv("QVX_DEVICE_ROOT"); e && *e) {
        fromEnv = true;
        return e;
    }
    return homeFolder();
}

// The running executable, split into its resolved folder and its file name.
struct ProgramFile {
    std::string folder;  // resolved
    std::string name;
};

const ProgramFile& programFile()
{
    // Never destroyed: files are opened and named from the destructors of
    // global objects, which may run after a local static made later than them
    // would be gone.
    static const ProgramFile& pf = *new ProgramFile([] {
        ProgramFile f;
        // The resolved executable link gives the real folder. When that fails, the current folder
        // and the short invocation name stand in.
        std::string exe = realPath("/proc/self/exe");
        if (exe.empty()) {
            f.folder = canonicalHost(".");
            f.name = program_invocation_short_name ? program_invocation_short_name : "quorvelix";
        } else {
            size_t slash = exe.rfind('/');
            // For an executable directly in "/", slash is 0 and the folder stays "/" rather than
            // empty.
            f.folder = slash == 0 ? "/" : exe.substr(0, slash);
            f.name = exe.substr(slash + 1);
        }
        return f;
    }());
    return pf;
}

// Rebuilt on every call from the cached ProgramFile. The folder appears read-only at \Program
// Files\Quorvelix, and a host name "app" is shown there as the decoded name plus ".exe".
Mount programMount()
{
    const ProgramFile& pf = programFile();
    Mount m;
    m.prefix = {L"Program Files", L"Quorvelix"};
    m.host = pf.folder;
    m.readOnly = true;
    // Any dot in the host name counts as an extension, so no alias is made.
    if (pf.name.find('.') == std::string::npos) {
        m.aliasHost = pf.name;
        m.aliasDevice = DecodeHostName(pf.name) + L".exe";
    }
    return m;
}

// Volumes: folders under the scan folders that are mount points (another device
// than the scan folder) and readable.
void scanVolumes(const std::vector<std::string>& folders, std::vector<Mount>& out)
{
    // Only the first volume found across all scan folders is called "Storage Card". Later ones
    // keep their decoded folder names.
    bool first = true;
    for (const auto& folder : folders) {
        struct stat top;
        // A scan folder that is missing or not a folder is skipped without error.
        if (::stat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode))
            continue;
        DIR* d = ::opendir(folder.c_str());
        if (!d)
            continue;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            // Hidden names are skipped along with "." and "..".
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
        // Sorting makes the choice of the first volume the same on every rescan.
        std::sort(names.begin(), names.end());
        for (const auto& n : names) {
            std::string p = joinHost(folder, n);
            struct stat st;
            // A subfolder counts as a volume only when it lies on another device than the scan
            // folder itself.
            if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev == top.st_dev)
                continue;
            // Volumes the process cannot list and enter are left out.
            if (::access(p.c_str(), R_OK | X_OK) != 0)
                continue;
            Mount m;
            // Resolved so that the same volume reached by two paths compares equal in
            // buildConfig's sameHost check.
            m.host = realPath(p);
            if (m.host.empty())
                continue;
            m.storageCard = true;
            m.prefix = {first ? std::wstring(L"Storage Card") : DecodeHostName(n)};
            first = false;
            out.push_back(std::move(m));
        }
    }
}

std::shared_ptr<const Config> buildConfig(State& s, const std::string& wanted, bool fromEnv)
{
    auto cfg = std::make_shared<Config>();
    // The wanted root is resolved. A missing root from the environment is created first. Otherwise
    // the textual canonical form is kept, even for a folder that does not exist.
    cfg->root = realPath(wanted);
    if (cfg->root.empty() && fromEnv) {
        std::error_code ec;
        std::filesystem::create_directories(wanted, ec);
        cfg->root = realPath(wanted);
    }
    if (cfg->root.empty())
        cfg->root = canonicalHost(wanted);

    std::vector<Mount> all;
    // Specs whose device path has no components are dropped.
    for (const auto& spec : s.added) {
        Mount m;
        m.prefix = splitDevice(spec.devicePath);
        if (m.prefix.empty())
            continue;
        m.host = canonicalHost(spec.hostFolder);
        m.readOnly = spec.readOnly;
        m.storageCard = spec.storageCard;
        all.push_back(std::move(m));
    }
    // Placed after the added mounts, so an added mount at the same device path wins in the
    // duplicate pass below.
    all.push_back(programMount());
    std::vector<std::string> folders = s.scanFolders;
    // Without SetMountScanFolders, the defaults are /media/<user> (when a user name is known) and
    // /mnt.
    if (!s.scanFoldersSet) {
        folders.clear();
        if (std::string u = userName(); !u.empty())
            folders.push_back("/media/" + u);
        folders.push_back("/mnt");
    }
    std::vector<Mount> scanned;
    scanVolumes(folders, scanned);
    for (auto& m : scanned) {
        // A volume named like an earlier mount gets a number, as a second card would.
        std::wstring base = m.prefix[0];
        for (int n = 2;; ++n) {
            bool clash = std::any_of(all.begin(), all.end(), [&](const Mount& o) {
                return EqualNoCase(o.prefix[0], m.prefix[0]);
            });
            if (!clash)
                break;
            m.prefix[0] = base + L" " + std::to_wstring(n);
        }
        // A volume whose resolved folder is already mounted under another device path is dropped
        // after its renaming.
        bool sameHost = std::any_of(all.begin(), all.end(), [&](const Mount& o) { return o.host == m.host; });
        if (!sameHost)
            all.push_back(std::move(m));
    }
    // First of equal device paths wins (added ones come first).
    for (const auto& m : all) {
        bool dup = std::any_of(cfg->mounts.begin(), cfg->mounts.end(), [&](const Mount& o) {
            if (o.prefix.size() != m.prefix.size())
                return false;
            for (size_t i = 0; i < o.prefix.size(); ++i)
                if (!EqualNoCase(o.prefix[i], m.prefix[i]))
                    return false;
            return true;
        });
        if (!dup)
            cfg->mounts.push_back(m);
    }
    // Longest prefix first lets Resolve and ListFolder take the first match as the most specific
    // mount.
    std::stable_sort(cfg->mounts.begin(), cfg->mounts.end(),
                     [](const Mount& a, const Mount& b) { return a.prefix.size() > b.prefix.size(); });
    return cfg;
}

// The lock is held across a rebuild, so callers arriving meanwhile wait and then share the same
// Config.
std::shared_ptr<const Config> snapshot()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    bool fromEnv = false;
    std::string wanted = wantedRoot(s, fromEnv);
    auto now = std::chrono::steady_clock::now();
    if (!s.cached || s.cachedRootKey != wanted || s.cachedGeneration != s.generation ||
        now - s.cachedAt >= kRescanAfter) {
        s.cached = buildConfig(s, wanted, fromEnv);
        s.cachedRootKey = wanted;
        s.cachedGeneration = s.generation;
        s.cachedAt = now;
    }
    return s.cached;
}

// Compares the first n components without regard to case. It is false when either list is shorter
// than n, so a prefix never matches a shorter path.
bool prefixMatches(const std::vector<std::wstring>& prefix, const std::vector<std::wstring>& parts, size_t n)
{
    if (n > prefix.size() || n > parts.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!EqualNoCase(prefix[i], parts[i]))
            return false;
    return true;
}

// The first n parts lead towards a mount without reaching it.
const Mount* virtualPrefixOf(const Config& cfg, const std::vector<std::wstring>& parts, size_t n)
{
    // Returns the first mount in config order, which is the longest, whose prefix goes on past n.
    // Parts {"program files"} with n = 1 find the program mount, so "Program Files" shows as a
    // virtual folder.
    for (const auto& m : cfg.mounts)
        if (m.prefix.size() > n && prefixMatches(m.prefix, parts, n))
            return &m;
    return nullptr;
}

// The whole device name kept beside the host entry at hostPath, when it maps back
// to that entry's host name.
bool keptDeviceName(const std::string& hostPath, std::string_view hostName, std::wstring& out)
{
    // An attribute longer than the buffer makes lgetxattr fail, and the name then falls back to
    // decoding the host name.
    char value[1024];
    // lgetxattr reads the attribute of a link itself, not of its target.
    ssize_t n = ::lgetxattr(hostPath.c_str(), kLongNameAttribute, value, sizeof(value));
    if (n <= 0)
        return false;
    std::wstring name = DecodeHostName(std::string_view(value, static_cast<size_t>(n)));
    if (HostNameOf(name) != hostName)
        return false;  // copied or renamed by something else: the host name holds
    out = std::move(name);
    return true;
}

// Looks for a name in a host folder without regard to case; the smallest match in
// byte order when several differ only by case.
bool findNoCase(const std::string& dir, const std::wstring& name, std::string& found)
{
    // Compares device names, stored long names included, rather than raw host names. Each call
    // reads the whole folder.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        // With "ABC" and "abc" both matching, "ABC" is chosen, because it is smaller in byte
        // order.
        if (EqualNoCase(DeviceNameOf(dir, n), name) && (!any || n < found)) {
            found = n;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

}  // namespace

// The attribute is consulted only for host names in the long-name form. All other names are
// decoded directly.
std::wstring DeviceNameOf(const std::string& folderHost, std::string_view hostName)
{
    std::wstring name;
    if (IsLongNameForm(hostName) && keptDeviceName(joinHost(folderHost, std::string(hostName)), hostName, name))
        return name;
    return DecodeHostName(hostName);
}

// An encoded name within kHostNameMaxBytes needs nothing stored. Only longer names write the
// attribute.
bool NoteDeviceName(const std::string& hostPath, std::wstring_view deviceName)
{
    const std::string whole = EncodeHostName(deviceName);
    if (whole.size() <= kHostNameMaxBytes)
        return true;
    if (::lsetxattr(hostPath.c_str(), kLongNameAttribute, whole.data(), whole.size(), 0) != 0) {
        // A file system that refuses the attribute makes the whole name too long for it.
        SetLastError(errno == ENOTSUP || errno == EPERM ? ERROR_FILENAME_EXCED_RANGE : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

// A negative descriptor means the dup in ListFolder failed and there is nothing to close.
FolderFd::~FolderFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A missing entry whose parent exists is "file not found". A missing folder on the way is "path
// not found".
DWORD Resolved::MissingError() const
{
    return parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// A spec with the same device path, equal in length and in case-blind components, is replaced
// rather than added again.
void AddMount(const MountSpec& spec)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    auto parts = splitDevice(spec.devicePath);
    std::erase_if(s.added, [&](const MountSpec& o) {
        auto op = splitDevice(o.devicePath);
        return op.size() == parts.size() && prefixMatches(op, parts, parts.size());
    });
    s.added.push_back(spec);
    ++s.generation;
}

// Bumping generation makes the next snapshot drop these mounts without waiting for the rescan
// interval.
void ClearAddedMounts()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.added.clear();
    ++s.generation;
}

// The root goes back to QVX_DEVICE_ROOT, or to the home folder when that is unset.
void ResetDeviceRoot()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.rootOverride.clear();
    ++s.generation;
}

// Passing an empty list turns volume scanning off, because scanFoldersSet stays true.
void SetMountScanFolders(std::vector<std::string> folders)
{
    State& s = state();
    std::lock_guard guard(s.lock);
    s.scanFolders = std::move(folders);
    s.scanFoldersSet = true;
    ++s.generation;
}

Resolved Resolve(std::wstring_view devicePath)
{
    Resolved r;
    // Any non-empty path holds at least the root, even one made only of separators.
    if (devicePath.empty()) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    std::vector<std::wstring> parts;
    for (auto& p : splitDevice(devicePath)) {
        if (p == L".")
            continue;
        // Applied to the device components as text, so "\A\..\..\B" stops with access denied
        // instead of reaching the root's parent.
        if (p == L"..") {
            if (parts.empty()) {
                r.error = ERROR_ACCESS_DENIED;  // above the root
                return r;
            }
            parts.pop_back();
            continue;
        }
        // The device's own limit for one name; longer names than the host allows
        // within it are mapped (HostNameOf).
        if (p.size() > kDeviceNameMaxChars) {
            r.error = ERROR_FILENAME_EXCED_RANGE;
            return r;
        }
        parts.push_back(std::move(p));
    }
    wchar_t lastChar = devicePath.back();
    // "\\" alone leaves no parts, and then has no trailing separator: it is just the root.
    r.trailingSeparator = (lastChar == L'\\' || lastChar == L'/') && !parts.empty();

    auto cfg = snapshot();
    const Mount* mount = nullptr;
    // Mounts are sorted longest first, so the first match is the most specific one.
    for (const auto& m : cfg->mounts) {
        if (prefixMatches(m.prefix, parts, m.prefix.size())) {
            mount = &m;
            break;
        }
    }
    std::string cur = cfg->root;
    size_t start = 0;
    if (mount) {
        cur = mount->host;
        start = mount->prefix.size();
        r.readOnly = mount->readOnly;
        // The typed spelling of the prefix is replaced by the mount's display case, so r.parts
        // reads "Program Files" however it was typed.
        std::copy(mount->prefix.begin(), mount->prefix.end(), parts.begin());
    }
    // Every link met below must resolve inside this folder.
    const std::string base = cur;
    r.base = base;
    r.parts = parts;
    // The path names the root or a mount's top folder itself, and nothing is looked up on the
    // host.
    if (start == parts.size()) {
        r.host = cur;
        r.exists = r.parentExists = true;
        if (mount) {
            r.isMountTop = true;
            r.storageCard = mount->storageCard;
            r.name = parts.back();
            // The last component of the host folder. For a mount at "/" this is empty.
            r.hostName = cur.substr(cur.rfind('/') + 1);
        } else {
            r.isRoot = true;
        }
        return r;
    }

    // True while cur is a made-up path along a mount prefix that the host does not hold. No
    // lookups are done there.
    bool inVirtual = false;
    for (size_t i = start; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::wstring comp = parts[i];
        std::string hostName = HostNameOf(comp);
        std::string candidate = joinHost(cur, hostName);
        struct stat st;
        bool found = false;
        if (!inVirtual) {
            // The exact host name is tried first. The case-blind search runs only when that entry
            // is missing.
            if (::lstat(candidate.c_str(), &st) == 0) {
                found = true;
            } else if (errno != ENOENT && errno != ENOTDIR) {
                r.error = ErrorFromErrno(errno);
                return r;
            } else {
                // The ".exe" alias applies only to the first component directly under its mount.
                if (mount && i == start && !mount->aliasDevice.empty() && EqualNoCase(comp, mount->aliasDevice)) {
                    hostName = mount->aliasHost;
                    comp = mount->aliasDevice;
                    found = true;
                } else if (findNoCase(cur, comp, hostName)) {
                    comp = DeviceNameOf(cur, hostName);
                    found = true;
                }
                if (found) {
                    candidate = joinHost(cur, hostName);
                    // Checked again, because the entry found by name may have gone meanwhile.
                    found = ::lstat(candidate.c_str(), &st) == 0;
                }
            }
        }
        if (!found) {
            // Only outside a mount can a missing component lead towards a mount, such as "Program
            // Files" under the root.
            const Mount* toward = mount ? nullptr : virtualPrefixOf(*cfg, parts, i + 1);
            if (toward) {
                comp = toward->prefix[i];
                r.parts[i] = comp;
                if (last) {
                    r.isVirtual = r.exists = r.parentExists = true;
                    r.parentVirtual = inVirtual;
                    r.readOnly = true;
                    r.host = candidate;
                    r.hostName = hostName;
                    r.name = comp;
                    return r;
                }
                inVirtual = true;
                cur = candidate;
                continue;
            }
            // A missing entry: the host path is still built for creating it. parentExists is set
            // only when the missing one is last, so "\A\B\c" with A missing gives
            // ERROR_PATH_NOT_FOUND.
            r.host = candidate;
            for (size_t k = i + 1; k < parts.size(); ++k)
                r.host = joinHost(r.host, HostNameOf(parts[k]));
            r.hostName = last ? hostName : HostNameOf(parts.back());
            r.name = parts.back();
            r.parentExists = last;
            r.parentVirtual = last && inVirtual;
            return r;
        }
        r.parts[i] = comp;
        bool isDir = S_ISDIR(st.st_mode);
        // A link must resolve inside base. A dangling or escaping link is refused even as the last
        // component.
        if (S_ISLNK(st.st_mode)) {
            std::string target = realPath(candidate);
            if (target.empty() || !within(target, base)) {
                r.error = ERROR_ACCESS_DENIED;
                return r;
            }
            struct stat tst;
            // The folder test follows the link, so a link to a folder can stand in the middle of a
            // path.
            isDir = ::stat(target.c_str(), &tst) == 0 && S_ISDIR(tst.st_mode);
            if (last)
                r.finalIsLink = true;
        }
        if ((!last || r.trailingSeparator) && !isDir) {
            // A file where a folder is needed: nothing below it exists.
            r.host = candidate;
            for (size_t k = i + 1; k < parts.size(); ++k)
                r.host = joinHost(r.host, HostNameOf(parts[k]));
            r.hostName = HostNameOf(parts.back());
            r.name = parts.back();
            // No entry is reached at all, so no link is reported as the final one.
            r.finalIsLink = false;
            return r;
        }
        // cur keeps the link's own path, not its target, so later components are looked up through
        // the link, whose target has been checked.
        cur = candidate;
        inVirtual = false;
        if (last) {
            r.host = cur;
            r.hostName = hostName;
            r.name = comp;
            r.exists = r.parentExists = true;
        }
    }
    return r;
}

bool ListFolder(const Resolved& folder, std::vector<ListedEntry>& out)
{
    out.clear();
    if (folder.error) {
        SetLastError(folder.error);
        return false;
    }
    if (!folder.exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    auto cfg = snapshot();
    const auto& parts = folder.parts;
    const Mount* mount = nullptr;
    for (const auto& m : cfg->mounts) {
        if (prefixMatches(m.prefix, parts, m.prefix.size())) {
            mount = &m;
            break;
        }
    }
    const std::string base = mount ? mount->host : cfg->root;
    // The alias name applies only when listing the mount's own top folder.
    const bool atMountTop = mount && mount->prefix.size() == parts.size();

    // A virtual folder has no host folder. Only the mount entries added below fill its listing.
    if (!folder.isVirtual) {
        // Reached again beneath the base: a folder swapped for a link leading out
        // since Resolve looked is refused, not listed.
        // Opened without O_DIRECTORY, which would report a link in its place as
        // "not a folder"; O_NONBLOCK so that a pipe there cannot hold the call.
        int fd = folder.host == base ? ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                     : OpenBeneath(base, folder.host, O_RDONLY | O_NONBLOCK, 0, folder.finalIsLink);
        // The descriptor is checked to be a folder, which also catches a file opened in its place.
        struct stat fst;
        if (fd >= 0 && (::fstat(fd, &fst) != 0 || !S_ISDIR(fst.st_mode))) {
            ::close(fd);
            fd = -1;
            errno = ENOTDIR;
        }
        if (fd < 0) {
            // ELOOP and EXDEV mean a link or a crossing on the way was refused, and they become
            // access denied.
            SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY
                         : errno == ELOOP || errno == EXDEV ? ERROR_ACCESS_DENIED
                                                            : ErrorFromErrno(errno));
            return false;
        }
        // The dup outlives closedir and is shared by every entry, so each entry can still reach
        // the folder later. If the dup fails, Get() is negative and the original descriptor is
        // closed.
        auto held = std::make_shared<const FolderFd>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        DIR* d = held->Get() >= 0 ? ::fdopendir(fd) : nullptr;
        if (!d) {
            SetLastError(ErrorFromErrno(errno));
            ::close(fd);
            return false;
        }
        // Names are looked at through the folder that was opened, not its path.
        const std::string opened = DescriptorPath(held->Get());
        struct statvfs vfs;
        // Asked once per folder, not once per entry.
        const bool fsTakesWrites = ::fstatvfs(::dirfd(d), &vfs) == 0 && !(vfs.f_flag & ST_RDONLY);
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..")
                continue;
            ListedEntry entry;
            // Built from the path Resolve gave, while names and links are looked at through the
            // opened descriptor.
            entry.host = joinHost(folder.host, std::string(n));
            entry.name = (atMountTop && !mount->aliasHost.empty() && n == mount->aliasHost) ? mount->aliasDevice
                                                                                           : DeviceNameOf(opened, n);
            entry.readOnly = folder.readOnly;
            // Only links need a look of their own; the type the folder reports spares
            // one call per entry when the file system gives it.
            bool link = e->d_type == DT_LNK;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(held->Get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;  // gone meanwhile
                link = S_ISLNK(st.st_mode);
            }
            if (link) {
                // A link leading out of the base, or a dangling link, is left out of the listing
                // entirely.
                std::string target = realPath(joinHost(opened, std::string(n)));
                if (target.empty() || !within(target, base))
                    continue;
            }
            entry.fsTakesWrites = fsTakesWrites && !link;  // a link's file may live elsewhere
            entry.folder = held;
            entry.hostName = std::string(n);
            entry.base = base;
            entry.link = link;
            out.push_back(std::move(entry));
        }
        ::closedir(d);
    }

    // Mounts below this folder add entries. A direct child mount replaces or adds its top folder,
    // and a deeper one adds one read-only virtual folder for its next component.
    for (const auto& m : cfg->mounts) {
        if (m.prefix.size() <= parts.size() || !prefixMatches(m.prefix, parts, parts.size()))
            continue;
        const std::wstring& child = m.prefix[parts.size()];
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const ListedEntry& e) { return EqualNoCase(e.name, child); });
        if (m.prefix.size() == parts.size() + 1) {
            ListedEntry entry{child, m.host, m.readOnly, m.storageCard, false};
            if (same != out.end())
                *same = std::move(entry);  // a mount hides the host entry of its name
            else
                out.push_back(std::move(entry));
        } else if (same == out.end()) {
            // Has no host path, and is added only when no host entry or earlier mount already
            // shows that name.
            out.push_back(ListedEntry{child, {}, true, false, true});
        }
    }
    return true;
}

// The resolved folder joined with the executable's host name, without the ".exe" alias.
std::string ProgramHostPath()
{
    const ProgramFile& pf = programFile();
    return joinHost(pf.folder, pf.name);
}

// Example: an executable "app" gives "\Program Files\Quorvelix\" followed by the decoded name plus
// ".exe".
std::wstring ProgramDevicePath()
{
    Mount m = programMount();
    std::wstring path;
    for (const auto& p : m.prefix)
        path += L"\\" + p;
    return path + L"\\" + (m.aliasDevice.empty() ? DecodeHostName(programFile().name) : m.aliasDevice);
}

// Any errno not listed, like a mapped one without a closer code, becomes ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_GEN_FAILURE;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace pl::files

// Empty on a resolution error, without setting a last error. A missing file still yields the host
// path it would have.
std::string DeviceToHostPath(LPCWSTR devicePath)
{
    if (!devicePath)
        return {};
    pl::files::Resolved r = pl::files::Resolve(devicePath);
    return r.error ? std::string() : r.host;
}

std::string DeviceToResolvedHostPath(LPCWSTR devicePath)
{
    using namespace pl::files;
    if (!devicePath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    // Virtual folders are refused, and the host path is resolved again beneath its base, so links
    // met on the way must stay inside.
    Resolved r = Resolve(devicePath);
    if (r.error || r.isVirtual) {
        SetLastError(r.error ? r.error : ERROR_ACCESS_DENIED);  // a virtual folder has no host folder
        return {};
    }
    std::string host = ResolveBeneath(r.base, r.host);
    if (host.empty())
        SetLastError(errno == ELOOP || errno == EXDEV ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return host;
}

pl::LinkLook pl::LookForLinks(const std::string& hostFolder, const std::vector<std::string>& entries,
                              std::string* where)
{
    using namespace pl::files;
    // Trailing slashes are trimmed, except for a lone "/".
    std::string p = hostFolder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (where)
        *where = p;
    // Only absolute paths free of "." and ".." components are accepted, since the base test below
    // compares text.
    if (p.empty() || p[0] != '/' || p.find("/./") != std::string::npos || p.find("/../") != std::string::npos ||
        p.ends_with("/.") || p.ends_with("/..")) {
        SetLastError(ERROR_BAD_PATHNAME);
        return LinkLook::NotKnown;
    }
    auto cfg = snapshot();
    std::string base;
    // The longest mount host containing the path is the base. The root takes over on equal or
    // greater length.
    for (const auto& m : cfg->mounts)
        if (within(p, m.host) && m.host.size() > base.size())
            base = m.host;
    if (within(p, cfg->root) && cfg->root.size() >= base.size())
        base = cfg->root;
    if (base.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return LinkLook::NotKnown;
    }
    // With no entries the whole path is checked. Otherwise only the named entries inside the
    // folder are checked.
    if (entries.empty() ? HoldsNoLinkBeneath(base, p, where) : EntriesHoldNoLinkBeneath(base, p, entries, where))
        return LinkLook::NoLink;
    // ELOOP or EXDEV means a link was found. Any other failure leaves the answer unknown.
    if (errno == ELOOP || errno == EXDEV) {
        SetLastError(ERROR_ACCESS_DENIED);
        return LinkLook::Link;
    }
    SetLastError(ErrorFromErrno(errno));
    return LinkLook::NotKnown;
}

// A path outside the root and every mount, or any failure, counts as holding a link.
bool HostPathHoldsNoLink(const std::string& hostPath)
{
    return pl::LookForLinks(hostPath, {}, nullptr) == pl::LinkLook::NoLink;
}

std::wstring HostToDevicePath(const std::string& hostPath)
{
    using namespace pl::files;
    if (hostPath.empty())
        return {};
    // Canonical first, so a path through a link, or with "..", is compared with the resolved mount
    // and root folders.
    std::string p = canonicalHost(hostPath);
    if (p.empty())
        return {};
    auto cfg = snapshot();
    const Mount* best = nullptr;
    // The longest mount host containing the path wins. A root at least as long replaces it on the
    // next line.
    for (const auto& m : cfg->mounts)
        if (within(p, m.host) && (!best || m.host.size() > best->host.size()))
            best = &m;
    if (best && within(p, cfg->root) && cfg->root.size() >= best->host.size())
        best = nullptr;  // the root itself is the closer home
    std::string rest;
    std::wstring device;
    if (best) {
        for (const auto& part : best->prefix)
            device += L"\\" + part;
        // rest keeps its leading slash. For a base of "/" nothing is cut.
        rest = p.substr(best->host == "/" ? 0 : best->host.size());
    } else if (within(p, cfg->root)) {
        rest = p.substr(cfg->root == "/" ? 0 : cfg->root.size());
    } else {
        return {};
    }
    bool first = true;
    std::string folderHost = best ? best->host : cfg->root;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos)
            j = rest.size();
        if (j > i) {
            std::string part = rest.substr(i, j - i);
            // A host name holding a backslash would split into two device components.
            if (part.find('\\') != std::string::npos)
                return {};  // no device path can name it
            // Only the first component under the mount may be the program's ".exe" alias. Later
            // ones get their device names from the host folder they sit in.
            std::wstring name = (first && best && !best->aliasHost.empty() && part == best->aliasHost)
                                    ? best->aliasDevice
                                    : DeviceNameOf(folderHost, part);
            device += L"\\" + name;
            folderHost = joinHost(folderHost, part);
            first = false;
        }
        i = j + 1;
    }
    // The root itself, or a mount's top folder, yields no further parts. The root maps to "\".
    return device.empty() ? L"\\" : device;
}

namespace pl {

// The folder must already exist, unlike an environment root, which buildConfig creates. The
// resolved path is stored and bumps the generation.
bool SetDeviceRoot(const std::string& hostFolder)
{
    std::string real = files::realPath(hostFolder);
    struct stat st;
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    auto& s = files::state();
    std::lock_guard guard(s.lock);
    s.rootOverride = real;
    ++s.generation;
    return true;
}

// Goes through snapshot(), so it reports the root in use, possibly a canonical path that does not
// exist.
std::string GetDeviceRoot()
{
    return files::snapshot()->root;
}

}  // namespace pl
