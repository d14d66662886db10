// The registry functions over file-backed hives (see winreg.h for the contract
// and registry/detail/hive.h for the file format).
//
// Each hive is kept in memory as the tree last read from its file. Reads first
// check whether another process replaced the file and re-read it if so. A change
// takes the hive's lock file, re-reads the newest file, applies itself, writes the
// whole hive atomically and releases the lock; a change that cannot be written is
// dropped by reading the file again. One mutex serialises the process's callers.
//
// A transaction holds its changes back as a list of steps; the commit replays
// them on the newest tree under the hive's lock and writes the hive once, so
// several values reach the disk in one atomic file replacement.
#include "kernel/detail/handles.h"
#include "registry/detail/config_files.h"
#include "registry/detail/hive.h"
#include "registry/detail/registry_internal.h"
#include "winreg.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace pl::reg {
namespace {

enum HiveId { kClassesRoot, kCurrentUser, kLocalMachine, kHiveCount };
constexpr const char* kFileNames[kHiveCount] = {"hkcr.reg", "hkcu.reg", "hklm.reg"};
constexpr const char* kTitles[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

std::function<void(const std::string&)>& WarningHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

void Warn(const std::string& message)
{
    if (auto& hook = WarningHook())
        hook(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

class HiveStore {
public:
    explicit HiveStore(HiveId id)
        : m_id(id), m_dir(cfg::ConfigDir()), m_path(m_dir + "/" + kFileNames[id]), m_root(std::make_unique<Key>())
    {
    }

    const std::string& Path() const { return m_path; }

    // Brings the tree up to date with the file.
    Key& Refresh()
    {
        // ctime is left out: keeping a damaged file (a hard link) changes it.
        cfg::FileIdentity now = cfg::StatIdentity(m_path);
        now.ctimeSec = now.ctimeNsec = 0;
        if (!m_loaded || !(now == m_identity))
            Load();
        return *m_root;
    }

    // Runs `change` on the newest state of the hive under the hive's lock and
    // writes the hive when the change reports that it altered something.
    template <class Change>
    LONG Modify(Change&& change)
    {
        if (int err = cfg::EnsureDir(m_dir))
            return cfg::Win32ErrorFromErrno(err);
        cfg::FileLock lock(m_path + ".lock");
        if (!lock.Locked())
            return cfg::Win32ErrorFromErrno(lock.Error());
        Key& root = Refresh();
        bool changed = false;
        LONG rc = change(root, &changed);
        if (rc != ERROR_SUCCESS) {
            m_loaded = false;  // a change of several steps may have left some behind
            return rc;
        }
        if (!changed)
            return rc;
        if (int err = cfg::WriteFileAtomic(m_path, SerializeHive(root, kTitles[m_id]), 0600)) {
            m_loaded = false;  // the next use re-reads the file: the change is gone
            return cfg::Win32ErrorFromErrno(err);
        }
        m_identity = cfg::StatIdentity(m_path);
        m_identity.ctimeSec = m_identity.ctimeNsec = 0;
        return ERROR_SUCCESS;
    }

private:
    void Load()
    {
        std::string text;
        cfg::FileIdentity id;
        if (int err = cfg::ReadWholeFile(m_path, &text, &id)) {
            // Unreadable: keep what we had rather than pretend the hive is empty.
            if (m_warnedError != err)
                Warn("registry: cannot read " + m_path + ": " + std::strerror(err));
            m_warnedError = err;
            if (!m_loaded)
                m_root = std::make_unique<Key>();
            m_loaded = true;
            return;
        }
        m_warnedError = 0;
        id.ctimeSec = id.ctimeNsec = 0;
        ParseReport report;
        m_root = ParseHive(text, &report);
        m_identity = id;
        m_loaded = true;
        if (report.badLines && !(m_warnedDamage == id)) {
            m_warnedDamage = id;
            // The next save drops what could not be read; keep the damaged file
            // beside the hive so nothing typed by hand is lost for good.
            std::string keep;
            bool kept = cfg::KeepDamaged(m_path, false, &keep);
            Warn("registry: skipped " + std::to_string(report.badLines) + " damaged line(s) in " + m_path +
                 " (first at line " + std::to_string(report.firstBadLine) + ")" +
                 (kept ? "; the file as read is kept as " + keep : std::string()));
        }
    }

    HiveId m_id;
    std::string m_dir;
    std::string m_path;
    std::unique_ptr<Key> m_root;
    cfg::FileIdentity m_identity;
    cfg::FileIdentity m_warnedDamage;
    int m_warnedError = 0;
    bool m_loaded = false;
};

// One held-back change of a transaction.
struct Step {
    enum Kind { kEnsureKey, kSetValue, kEraseValue } kind;
    std::vector<std::wstring> path;
    std::wstring name;
    Value value;
};

bool SamePath(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b, std::size_t n)
{
    if (a.size() < n || b.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (FoldName(a[i]) != FoldName(b[i]))
            return false;
    return true;
}

// The object behind a transaction's HANDLE. Its members are guarded by the
// registry's mutex.
class Transaction : public pl::KernelObject {
public:
    bool active = true;
    bool enlisted = false;
    HiveId hive = kCurrentUser;
    std::vector<Step> steps;

    void OnClose() override;

    // Binds the transaction to the hive of its first key.
    LONG Enlist(HiveId id)
    {
        if (!active)
            return ERROR_TRANSACTION_NOT_ACTIVE;
        if (enlisted && id != hive)
            return ERROR_INVALID_PARAMETER;
        enlisted = true;
        hive = id;
        return ERROR_SUCCESS;
    }

    // The key at `path` (or one below it) is created by a held-back step.
    bool CreatesKey(const std::vector<std::wstring>& path) const
    {
        for (const Step& s : steps)
            if (s.kind == Step::kEnsureKey && SamePath(s.path, path, path.size()))
                return true;
        return false;
    }

    // The latest held-back step on the value, or null.
    const Step* LastStepOn(const std::vector<std::wstring>& path, std::wstring_view name) const
    {
        const std::wstring folded = FoldName(name);
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (it->kind != Step::kEnsureKey && it->path.size() == path.size() &&
                SamePath(it->path, path, path.size()) && FoldName(it->name) == folded)
                return &*it;
        return nullptr;
    }
};

struct OpenKey {
    HiveId hive;
    std::vector<std::wstring> path;
    std::shared_ptr<Transaction> tx;  // set for a key opened within a transaction
};

struct Registry {
    std::mutex lock;
    std::unique_ptr<HiveStore> hives[kHiveCount];
    std::map<uintptr_t, OpenKey> handles;
    uintptr_t next = 0x40000;  // handles are never reused within a process

    HiveStore& Hive(HiveId id)
    {
        if (!hives[id])
            hives[id] = std::make_unique<HiveStore>(id);
        return *hives[id];
    }
};

Registry& Reg()
{
    static Registry* r = new Registry;  // used by static destructors of the client
    return *r;
}

void Transaction::OnClose()
{
    // Closing a transaction that was not committed drops its changes.
    std::lock_guard guard(Reg().lock);
    active = false;
    steps.clear();
}

// Whether the key of a transacted handle exists, as its transaction sees it.
bool TransactedKeyExists(Registry& r, const OpenKey& key)
{
    return FindPath(r.Hive(key.hive).Refresh(), key.path) || key.tx->CreatesKey(key.path);
}

// Replays a transaction's steps on the newest tree of its hive.
LONG ApplySteps(Key& root, const std::vector<Step>& steps, bool* changed)
{
    for (const Step& s : steps) {
        if (s.kind == Step::kEnsureKey) {
            Key* at = &root;
            for (const auto& part : s.path) {
                bool created = false;
                at = &at->Ensure(part, &created);
                *changed = *changed || created;
            }
            continue;
        }
        Key* at = FindPath(root, s.path);
        if (!at)
            return ERROR_KEY_DELETED;  // another process removed it meanwhile
        if (s.kind == Step::kSetValue) {
            const Value* old = at->FindValue(s.name);
            if (!old || !(*old == s.value)) {
                at->SetValue(s.name, s.value);
                *changed = true;
            }
        } else if (at->EraseValue(s.name)) {
            *changed = true;
        }
    }
    return ERROR_SUCCESS;
}

bool Predefined(HKEY h, HiveId* id)
{
    if (h == HKEY_CLASSES_ROOT)
        *id = kClassesRoot;
    else if (h == HKEY_CURRENT_USER)
        *id = kCurrentUser;
    else if (h == HKEY_LOCAL_MACHINE)
        *id = kLocalMachine;
    else
        return false;
    return true;
}

// The key a handle names; false for an unknown handle.
bool Resolve(Registry& r, HKEY h, OpenKey* out)
{
    HiveId id;
    if (Predefined(h, &id)) {
        *out = OpenKey{id, {}, nullptr};
        return true;
    }
    auto it = r.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == r.handles.end())
        return false;
    *out = it->second;
    return true;
}

// The key a handle names and its node in the newest state of the hive.
LONG FindOpenKey(Registry& r, HKEY h, OpenKey* base, Key** key)
{
    if (!Resolve(r, h, base))
        return ERROR_INVALID_HANDLE;
    *key = FindPath(r.Hive(base->hive).Refresh(), base->path);
    return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Runs `change` on the key at `path` in the newest state of the hive, under the
// hive's lock; ERROR_KEY_DELETED when another process removed the key meanwhile.
template <class Change>
LONG ModifyKey(HiveStore& hive, const std::vector<std::wstring>& path, Change&& change)
{
    return hive.Modify([&](Key& root, bool* changed) -> LONG {
        Key* at = FindPath(root, path);
        return at ? change(*at, changed) : ERROR_KEY_DELETED;
    });
}

HKEY NewHandle(Registry& r, OpenKey key)
{
    uintptr_t h = r.next;
    r.next += 4;
    r.handles.emplace(h, std::move(key));
    return reinterpret_cast<HKEY>(h);
}

// "a\b\c" → {a, b, c}; empty parts (doubled or edge separators) are ignored.
LONG SplitSubKey(LPCWSTR sub, std::vector<std::wstring>* parts)
{
    parts->clear();
    if (!sub)
        return ERROR_SUCCESS;
    std::wstring_view s(sub);
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = s.size();
        if (end > start) {
            if (end - start > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
            parts->emplace_back(s.substr(start, end - start));
        }
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

std::wstring_view ValueName(LPCWSTR name)
{
    return name ? std::wstring_view(name) : std::wstring_view();
}

wchar_t WideAt(const BYTE* data, std::size_t i)
{
    wchar_t w;
    std::memcpy(&w, data + i * sizeof(wchar_t), sizeof w);
    return w;
}

// The stored form of what RegSetValueExW was given (see winreg.h for the rule on
// string byte counts).
Value MakeValue(DWORD type, const BYTE* data, DWORD cb)
{
    Value v;
    v.type = type;
    const bool stringType = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (!stringType || cb < 2 || !data) {
        if (data && cb)
            v.bytes.assign(reinterpret_cast<const char*>(data), cb);
        return v;
    }
    v.isText = true;
    const bool multi = type == REG_MULTI_SZ;
    // The terminator lies within cb / sizeof(WCHAR) characters for a caller that
    // counts real bytes, and within cb / 2 for one that counts the platform's
    // UTF-16 bytes; the scan stops at the first one either way.
    const std::size_t safe = cb / sizeof(wchar_t);
    const std::size_t bound = cb / 2;
    std::size_t end = std::wstring::npos;
    for (std::size_t i = 0; i < bound; ++i) {
        if (WideAt(data, i) == 0 && (!multi || i == 0 || WideAt(data, i - 1) == 0)) {
            end = i;
            break;
        }
    }
    // Unterminated: keep only what lies inside the caller's own byte count.
    const std::size_t n = end != std::wstring::npos ? end : safe;
    v.text.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        v.text[i] = WideAt(data, i);
    if (multi) {
        // Keep the canonical "a\0b\0" form: no empty strings, each one terminated.
        std::wstring canon;
        std::size_t start = 0;
        while (start < v.text.size()) {
            std::size_t stop = v.text.find(L'\0', start);
            if (stop == std::wstring::npos)
                stop = v.text.size();
            if (stop > start) {
                canon.append(v.text, start, stop - start);
                canon.push_back(L'\0');
            }
            start = stop + 1;
        }
        v.text = std::move(canon);
    }
    return v;
}

// Copies a value's data to the caller (RegQueryValueExW / RegEnumValueW rules).
LONG CopyOut(const Value& v, LPBYTE data, LPDWORD cb)
{
    if (!cb)
        return ERROR_SUCCESS;
    const DWORD reported = v.ReportedSize();
    if (!data) {
        *cb = reported;
        return ERROR_SUCCESS;
    }
    if (v.isText) {
        const std::size_t need = (v.text.size() + 1) * sizeof(wchar_t);
        if (*cb < need) {
            *cb = static_cast<DWORD>(need);
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, v.text.data(), v.text.size() * sizeof(wchar_t));
        const wchar_t zero = 0;
        std::memcpy(data + v.text.size() * sizeof(wchar_t), &zero, sizeof zero);
    } else {
        if (*cb < v.bytes.size()) {
            *cb = reported;
            return ERROR_MORE_DATA;
        }
        if (!v.bytes.empty())
            std::memcpy(data, v.bytes.data(), v.bytes.size());
    }
    *cb = reported;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's WCHAR buffer (the enumeration functions' rules).
LONG CopyName(const std::wstring& name, LPWSTR out, LPDWORD cch)
{
    if (*cch < name.size() + 1) {
        *cch = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

void ResetForTests()
{
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    for (auto& h : r.hives)
        h.reset();
    r.handles.clear();
}

void SetWarningHook(std::function<void(const std::string&)> hook)
{
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    WarningHook() = std::move(hook);
}

std::string HiveFilePath(HKEY predefined)
{
    HiveId id;
    if (!Predefined(predefined, &id))
        return {};
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.Hive(id).Path();
}

}  // namespace pl::reg

using namespace pl::reg;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    if (!Resolve(r, hKey, &base))
        return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> sub;
    if (LONG rc = SplitSubKey(lpSubKey, &sub))
        return rc;
    Key* k = FindPath(r.Hive(base.hive).Refresh(), base.path);
    if (!k)
        return ERROR_KEY_DELETED;
    if (!FindPath(*k, sub))
        return ERROR_FILE_NOT_FOUND;
    base.path.insert(base.path.end(), sub.begin(), sub.end());
    *phkResult = NewHandle(r, std::move(base));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    if (!Resolve(r, hKey, &base))
        return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> sub;
    if (LONG rc = SplitSubKey(lpSubKey, &sub))
        return rc;
    if (base.path.size() + sub.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;

    HiveStore& hive = r.Hive(base.hive);
    Key* k = FindPath(hive.Refresh(), base.path);
    if (!k)
        return ERROR_KEY_DELETED;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (!FindPath(*k, sub)) {
        LONG rc = ModifyKey(hive, base.path, [&](Key& key, bool* changed) -> LONG {
            Key* at = &key;
            for (const auto& part : sub) {
                bool created = false;
                at = &at->Ensure(part, &created);
                *changed = *changed || created;
            }
            disposition = *changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (lpdwDisposition)
        *lpdwDisposition = disposition;
    base.path.insert(base.path.end(), sub.begin(), sub.end());
    *phkResult = NewHandle(r, std::move(base));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    Key* k;
    const Value* v = nullptr;
    if (Resolve(r, hKey, &base) && base.tx) {
        if (const Step* s = base.tx->LastStepOn(base.path, ValueName(lpValueName))) {
            v = s->kind == Step::kSetValue ? &s->value : nullptr;
        } else if (Key* at = FindPath(r.Hive(base.hive).Refresh(), base.path)) {
            v = at->FindValue(ValueName(lpValueName));
        } else if (!base.tx->CreatesKey(base.path)) {
            return ERROR_KEY_DELETED;
        }
    } else {
        if (LONG rc = FindOpenKey(r, hKey, &base, &k))
            return rc;
        v = k->FindValue(ValueName(lpValueName));
    }
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = v->type;
    return CopyOut(*v, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    std::wstring_view name = ValueName(lpValueName);
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    Value value = MakeValue(dwType, lpData, cbData);

    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    Key* k;
    if (Resolve(r, hKey, &base) && base.tx) {
        if (LONG rc = base.tx->Enlist(base.hive))
            return rc;
        if (!TransactedKeyExists(r, base))
            return ERROR_KEY_DELETED;
        base.tx->steps.push_back(Step{Step::kSetValue, base.path, std::wstring(name), std::move(value)});
        return ERROR_SUCCESS;
    }
    if (LONG rc = FindOpenKey(r, hKey, &base, &k))
        return rc;
    HiveStore& hive = r.Hive(base.hive);
    // Settings are saved whole at every exit; most values come back unchanged and
    // need no rewrite of the file.
    if (const Value* old = k->FindValue(name); old && *old == value)
        return ERROR_SUCCESS;
    return ModifyKey(hive, base.path, [&](Key& at, bool* changed) -> LONG {
        const Value* old = at.FindValue(name);
        *changed = !old || !(*old == value);
        if (*changed)
            at.SetValue(name, value);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    std::wstring_view name = ValueName(lpValueName);
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    Key* k;
    if (Resolve(r, hKey, &base) && base.tx) {
        if (LONG rc = base.tx->Enlist(base.hive))
            return rc;
        bool exists = false;
        if (const Step* s = base.tx->LastStepOn(base.path, name)) {
            exists = s->kind == Step::kSetValue;
        } else if (Key* at = FindPath(r.Hive(base.hive).Refresh(), base.path)) {
            exists = at->FindValue(name) != nullptr;
        } else if (!base.tx->CreatesKey(base.path)) {
            return ERROR_KEY_DELETED;
        }
        if (!exists)
            return ERROR_FILE_NOT_FOUND;
        base.tx->steps.push_back(Step{Step::kEraseValue, base.path, std::wstring(name), Value{}});
        return ERROR_SUCCESS;
    }
    if (LONG rc = FindOpenKey(r, hKey, &base, &k))
        return rc;
    HiveStore& hive = r.Hive(base.hive);
    if (!k->FindValue(name))
        return ERROR_FILE_NOT_FOUND;
    return ModifyKey(hive, base.path, [&](Key& at, bool* changed) -> LONG {
        *changed = at.EraseValue(name);
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    if (!Resolve(r, hKey, &base))
        return ERROR_INVALID_HANDLE;
    if (base.tx)
        return ERROR_NOT_SUPPORTED;
    std::vector<std::wstring> sub;
    if (LONG rc = SplitSubKey(lpSubKey, &sub))
        return rc;
    std::vector<std::wstring> path = base.path;
    path.insert(path.end(), sub.begin(), sub.end());
    if (path.empty())
        return ERROR_ACCESS_DENIED;  // a hive's own key cannot go
    HiveStore& hive = r.Hive(base.hive);
    if (!FindPath(hive.Refresh(), base.path))
        return ERROR_KEY_DELETED;
    return hive.Modify([&](Key& root, bool* changed) -> LONG {
        std::vector<std::wstring> parentPath(path.begin(), path.end() - 1);
        Key* parent = FindPath(root, parentPath);
        Key* target = parent ? parent->Find(path.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        *changed = parent->EraseSubkey(path.back());
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime)
{
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    Key* k;
    if (LONG rc = FindOpenKey(r, hKey, &base, &k))
        return rc;
    if (dwIndex >= k->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = std::next(k->subkeys.begin(), static_cast<std::ptrdiff_t>(dwIndex));
    if (LONG rc = CopyName(it->second->name, lpName, lpcchName))
        return rc;
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = 0;
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    Key* k;
    if (LONG rc = FindOpenKey(r, hKey, &base, &k))
        return rc;
    if (dwIndex >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& [name, value] = k->values[dwIndex];
    if (LONG rc = CopyName(name, lpValueName, lpcchValueName))
        return rc;
    if (lpType)
        *lpType = value.type;
    return CopyOut(value, lpData, lpcbData);
}

LONG RegCloseKey(HKEY hKey)
{
    HiveId id;
    if (Predefined(hKey, &id))
        return ERROR_SUCCESS;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    return r.handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey)
{
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    return Resolve(r, hKey, &base) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES, LPVOID, DWORD, DWORD, DWORD, DWORD, LPWSTR)
{
    return pl::AddHandle(std::make_shared<Transaction>());
}

namespace {

// Ends the transaction behind `handle` and hands its held-back steps to
// `finish`, all under the registry's lock; FALSE when the handle is no
// transaction or the transaction has ended already.
template <class Finish>
BOOL EndTransaction(HANDLE handle, Finish finish)
{
    auto tx = pl::LookupHandleAs<Transaction>(handle);
    if (!tx)
        return FALSE;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    if (!tx->active) {
        SetLastError(ERROR_TRANSACTION_NOT_ACTIVE);
        return FALSE;
    }
    tx->active = false;
    return finish(r, tx->hive, std::exchange(tx->steps, {}));
}

}  // namespace

BOOL CommitTransaction(HANDLE TransactionHandle)
{
    return EndTransaction(TransactionHandle, [](Registry& r, HiveId hive, std::vector<Step> steps) -> BOOL {
        if (steps.empty())
            return TRUE;
        LONG rc = r.Hive(hive).Modify([&](Key& root, bool* changed) { return ApplySteps(root, steps, changed); });
        if (rc != ERROR_SUCCESS) {
            SetLastError(static_cast<DWORD>(rc));
            return FALSE;
        }
        return TRUE;
    });
}

BOOL RollbackTransaction(HANDLE TransactionHandle)
{
    return EndTransaction(TransactionHandle, [](Registry&, HiveId, std::vector<Step>) -> BOOL { return TRUE; });
}

namespace {

// What creating and opening a key in a transaction share: the transaction, the
// parent key enlisted in it and still there, and the full path of the key asked
// for. The caller holds the registry's lock.
LONG BeginTransactedKey(Registry& r, HKEY hKey, LPCWSTR lpSubKey, HANDLE hTransaction, OpenKey* key)
{
    auto tx = pl::LookupHandleAs<Transaction>(hTransaction);
    if (!tx)
        return ERROR_INVALID_HANDLE;
    if (!Resolve(r, hKey, key))
        return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> sub;
    if (LONG rc = SplitSubKey(lpSubKey, &sub))
        return rc;
    if (key->path.size() + sub.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    if (LONG rc = tx->Enlist(key->hive))
        return rc;
    key->tx = tx;
    if (!TransactedKeyExists(r, *key))
        return ERROR_KEY_DELETED;
    key->path.insert(key->path.end(), sub.begin(), sub.end());
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                             PHKEY phkResult, LPDWORD lpdwDisposition, HANDLE hTransaction, PVOID)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    if (LONG rc = BeginTransactedKey(r, hKey, lpSubKey, hTransaction, &base))
        return rc;
    auto& tx = base.tx;
    const bool existed = TransactedKeyExists(r, base);
    // Kept even for a key that exists: should another process remove it before
    // the commit, the commit creates it again, as this call promised.
    tx->steps.push_back(Step{Step::kEnsureKey, base.path, std::wstring(), Value{}});
    if (lpdwDisposition)
        *lpdwDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = NewHandle(r, std::move(base));
    return ERROR_SUCCESS;
}

LONG RegOpenKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult, HANDLE hTransaction, PVOID)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Registry& r = Reg();
    std::lock_guard guard(r.lock);
    OpenKey base;
    if (LONG rc = BeginTransactedKey(r, hKey, lpSubKey, hTransaction, &base))
        return rc;
    if (!TransactedKeyExists(r, base))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(r, std::move(base));
    return ERROR_SUCCESS;
}
