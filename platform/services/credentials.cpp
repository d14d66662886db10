// Credential storage: every credential in one file, sealed whole with the user's
// data-protection key and replaced atomically under a lock file, so that several
// processes can read and change it.
//
// The sealed content: "QVXC", a u32 version (1), a u32 count, then per credential:
// u32 Type, u32 Flags, u32 Persist, u64 LastWritten, the strings TargetName,
// Comment, TargetAlias, UserName (u32 length in characters, then u32 per
// character), and the secret (u32 length, then its bytes). Integers little-endian.
#include "registry/detail/config_files.h"
#include "services/detail/credentials.h"
#include "services/detail/protect.h"
#include "text/detail/fold.h"
#include "wincred.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace pl::cred {
namespace {

constexpr char kMagic[4] = {'Q', 'V', 'X', 'C'};
constexpr uint32_t kVersion = 1;
constexpr std::string_view kContext = "credentials";
constexpr std::size_t kMaxCredentials = 100000;

struct Entry {
    DWORD type = CRED_TYPE_GENERIC;
    DWORD flags = 0;
    DWORD persist = CRED_PERSIST_LOCAL_MACHINE;
    uint64_t lastWritten = 0;
    std::wstring target, comment, alias, user;
    std::string secret;
};

struct Store {
    std::vector<Entry> entries;
    ~Store()
    {
        for (Entry& e : entries)
            protect::Wipe(e.secret);
    }
};

std::mutex& ProcessLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string StorePath()
{
    return cfg::ConfigDir() + "/credentials.dat";
}

// --- encoding ---------------------------------------------------------------

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v)
{
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}

void PutText(std::string& out, const std::wstring& s)
{
    PutU32(out, static_cast<uint32_t>(s.size()));
    for (wchar_t c : s)
        PutU32(out, static_cast<uint32_t>(c));
}

class Reader {
public:
    explicit Reader(std::string_view s) : m_s(s) {}
    bool U32(uint32_t* v)
    {
        if (m_s.size() - m_i < 4)
            return false;
        *v = 0;
        for (int i = 3; i >= 0; --i)
            *v = (*v << 8) | static_cast<unsigned char>(m_s[m_i + static_cast<std::size_t>(i)]);
        m_i += 4;
        return true;
    }
    bool U64(uint64_t* v)
    {
        uint32_t lo, hi;
        if (!U32(&lo) || !U32(&hi))
            return false;
        *v = (uint64_t{hi} << 32) | lo;
        return true;
    }
    bool Text(std::wstring* s)
    {
        uint32_t n;
        if (!U32(&n) || n > (m_s.size() - m_i) / 4)
            return false;
        s->resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t c = 0;
            if (!U32(&c))
                return false;
            (*s)[i] = static_cast<wchar_t>(c);
        }
        return true;
    }
    bool Bytes(std::string* s)
    {
        uint32_t n;
        if (!U32(&n) || n > m_s.size() - m_i)
            return false;
        s->assign(m_s.substr(m_i, n));
        m_i += n;
        return true;
    }
    bool Magic()
    {
        if (m_s.size() < sizeof kMagic || std::memcmp(m_s.data(), kMagic, sizeof kMagic) != 0)
            return false;
        m_i = sizeof kMagic;
        return true;
    }
    bool AtEnd() const { return m_i == m_s.size(); }

private:
    std::string_view m_s;
    std::size_t m_i = 0;
};

std::string Encode(const Store& store)
{
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(store.entries.size()));
    for (const Entry& e : store.entries) {
        PutU32(out, e.type);
        PutU32(out, e.flags);
        PutU32(out, e.persist);
        PutU64(out, e.lastWritten);
        PutText(out, e.target);
        PutText(out, e.comment);
        PutText(out, e.alias);
        PutText(out, e.user);
        PutU32(out, static_cast<uint32_t>(e.secret.size()));
        out += e.secret;
    }
    return out;
}

bool Decode(std::string_view in, Store* store)
{
    Reader r(in);
    uint32_t version, count;
    if (!r.Magic() || !r.U32(&version) || version != kVersion || !r.U32(&count) || count > kMaxCredentials)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        uint32_t type, flags, persist;
        if (!r.U32(&type) || !r.U32(&flags) || !r.U32(&persist) || !r.U64(&e.lastWritten) || !r.Text(&e.target) ||
            !r.Text(&e.comment) || !r.Text(&e.alias) || !r.Text(&e.user) || !r.Bytes(&e.secret))
            return false;
        e.type = type;
        e.flags = flags;
        e.persist = persist;
        store->entries.push_back(std::move(e));
    }
    return r.AtEnd();
}

// --- the file -----------------------------------------------------------------

// ERROR_SUCCESS (a missing file is an empty store) or ERROR_INVALID_DATA when the
// file does not open with this user's key or is not a store.
DWORD Load(Store* store)
{
    std::string sealed;
    cfg::FileIdentity id;
    // A read error other than a missing file comes back as the Win32 code for its errno, and the
    // store is left untouched.
    if (int err = cfg::ReadWholeFile(StorePath(), &sealed, &id))
        return cfg::Win32ErrorFromErrno(err);
    // A missing file is not an error: the store stays empty, so the first write creates the file.
    if (!id.exists)
        return ERROR_SUCCESS;
    std::string plain;
    // Unseal's code is passed through unchanged; a blob that does not open with this user's key
    // gives ERROR_INVALID_DATA, the code Modify looks for.
    DWORD rc = protect::Unseal(sealed, kContext, &plain);
    // Decode appends entries as it goes, so a failure halfway leaves some in the store; clearing
    // them means the caller never sees half a store.
    if (rc == ERROR_SUCCESS && !Decode(plain, store)) {
        store->entries.clear();
        rc = ERROR_INVALID_DATA;
    }
    // The decoded bytes hold every secret, so they are wiped on each path, the successful one
    // included.
    protect::Wipe(plain);
    return rc;
}

DWORD Save(const Store& store)
{
    std::string plain = Encode(store);
    std::string sealed;
    DWORD rc = protect::Seal(plain, kContext, &sealed);
    // The plain encoding is wiped before the seal's result is checked, so a failed seal leaves no
    // copy behind either.
    protect::Wipe(plain);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The file is written with mode 0600, readable and writable by the owner only.
    return cfg::Win32ErrorFromErrno(cfg::WriteFileAtomic(StorePath(), sealed, 0600));
}

// Compares target names without regard to case, character by character through pl::ToUpper after a
// length check, so "Mail" and "MAIL" name the same credential.
bool SameTarget(const std::wstring& a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (pl::ToUpper(a[i]) != pl::ToUpper(b[i]))
            return false;
    return true;
}

// Returns the first entry whose target matches under SameTarget; the pointer is valid only until
// store.entries changes.
Entry* FindEntry(Store& store, std::wstring_view target)
{
    for (Entry& e : store.entries)
        if (SameTarget(e.target, target))
            return &e;
    return nullptr;
}

uint64_t NowFileTime()
{
    // Converts the realtime clock to a FILETIME count. 11644473600 is the number of seconds from
    // 1601 to 1970, so a tv_sec of 0 gives 116444736000000000.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // 100-ns intervals since 1601-01-01 (UTC).
    return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// A null pointer becomes an empty string. CredReadW turns an empty field back into null, so the
// store cannot tell null from empty.
std::wstring Str(LPCWSTR s)
{
    return s ? std::wstring(s) : std::wstring();
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Runs `change` on the stored credentials under the store's lock and saves them.
// With `mayReplaceDamaged`, a store that cannot be opened is set aside and the
// change applies to a new, empty one.
template <class Change>
DWORD Modify(bool mayReplaceDamaged, Change&& change)
{
    // The process mutex is taken first and the lock file second; both are held across load, change
    // and save, so no other writer can slip in between the read and the write.
    std::lock_guard guard(ProcessLock());
    const std::string path = StorePath();
    // The directory must exist before the lock file can be created inside it.
    if (int err = cfg::EnsureDir(cfg::ConfigDir()))
        return cfg::Win32ErrorFromErrno(err);
    cfg::FileLock lock(path + ".lock");
    if (!lock.Locked())
        return cfg::Win32ErrorFromErrno(lock.Error());
    Store store;
    DWORD rc = Load(&store);
    // Only ERROR_INVALID_DATA leads to replacement; I/O and permission errors from Load end the
    // call and leave the file alone.
    if (rc == ERROR_INVALID_DATA && mayReplaceDamaged) {
        // The store cannot be opened (damaged, or the key is gone). Writing a new
        // one must not destroy it: it is kept aside in case the key comes back.
        std::string keep;
        // If the damaged file cannot be set aside, nothing is written and the caller gets
        // ERROR_INVALID_DATA.
        if (!cfg::KeepDamaged(path, true, &keep))
            return ERROR_INVALID_DATA;
        std::fprintf(stderr, "credentials: %s could not be opened; it was kept as %s and a new store started\n",
                     path.c_str(), keep.c_str());
        rc = ERROR_SUCCESS;
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    bool changed = false;
    // The change reports through *changed; when it fails or changes nothing (a delete that finds
    // no match), the file is not rewritten.
    rc = change(store, &changed);
    if (rc == ERROR_SUCCESS && changed)
        rc = Save(store);
    return rc;
}

}  // namespace

std::string StoreFilePath()
{
    return StorePath();
}

}  // namespace pl::cred

using namespace pl::cred;

BOOL CredWriteW(PCREDENTIALW Credential, DWORD Flags)
{
    // Only generic credentials without attributes are taken. Every length is checked against the
    // CRED_MAX limits, a blob size needs a blob pointer, and the only flag allowed is
    // CRED_PRESERVE_CREDENTIAL_BLOB.
    if (!Credential || Credential->Type != CRED_TYPE_GENERIC || !Credential->TargetName ||
        !Credential->TargetName[0] || std::wcslen(Credential->TargetName) > CRED_MAX_GENERIC_TARGET_NAME_LENGTH ||
        Credential->Persist < CRED_PERSIST_SESSION || Credential->Persist > CRED_PERSIST_ENTERPRISE ||
        Credential->AttributeCount != 0 || Credential->CredentialBlobSize > CRED_MAX_CREDENTIAL_BLOB_SIZE ||
        (Credential->CredentialBlobSize && !Credential->CredentialBlob) ||
        (Credential->UserName && std::wcslen(Credential->UserName) > CRED_MAX_USERNAME_LENGTH) ||
        (Credential->Comment && std::wcslen(Credential->Comment) > CRED_MAX_STRING_LENGTH) ||
        (Credential->TargetAlias && std::wcslen(Credential->TargetAlias) > CRED_MAX_STRING_LENGTH) ||
        (Flags & ~DWORD{CRED_PRESERVE_CREDENTIAL_BLOB}))
        return Fail(ERROR_INVALID_PARAMETER);
    // With this flag the stored secret is kept and only the other fields are replaced, so an
    // existing entry is required.
    const bool preserve = (Flags & CRED_PRESERVE_CREDENTIAL_BLOB) != 0;

    // The new entry is built outside any lock; only the lookup, the timestamp and the replacement
    // happen inside Modify.
    Entry fresh;
    fresh.type = Credential->Type;
    fresh.flags = Credential->Flags;
    fresh.persist = Credential->Persist;
    fresh.target = Credential->TargetName;
    fresh.comment = Str(Credential->Comment);
    fresh.alias = Str(Credential->TargetAlias);
    fresh.user = Str(Credential->UserName);
    if (Credential->CredentialBlobSize)
        fresh.secret.assign(reinterpret_cast<const char*>(Credential->CredentialBlob), Credential->CredentialBlobSize);

    // A preserving write needs the old secret, so an unreadable store is not swapped for an empty
    // one; the call fails with ERROR_INVALID_DATA instead.
    DWORD rc = Modify(!preserve, [&](Store& store, bool* changed) -> DWORD {
        Entry* old = FindEntry(store, fresh.target);
        if (preserve) {
            if (!old)
                return ERROR_NOT_FOUND;
            fresh.secret = old->secret;
        }
        // The timestamp is taken under the lock, at the moment the entry goes into the store.
        fresh.lastWritten = NowFileTime();
        if (old) {
            // The old secret is wiped before move assignment replaces it, so its bytes do not
            // linger in released memory.
            pl::protect::Wipe(old->secret);
            *old = std::move(fresh);
        } else {
            // A new target is appended, so entries keep the order in which they were first
            // written.
            store.entries.push_back(std::move(fresh));
        }
        *changed = true;
        return ERROR_SUCCESS;
    });
    // fresh is moved from only when the change succeeds; on ERROR_NOT_FOUND or a failed load it
    // still holds the caller's secret, and this wipe clears it.
    pl::protect::Wipe(fresh.secret);
    return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

BOOL CredReadW(LPCWSTR TargetName, DWORD Type, DWORD, PCREDENTIALW* Credential)
{
    if (!Credential)
        return Fail(ERROR_INVALID_PARAMETER);
    *Credential = nullptr;
    if (!TargetName || !TargetName[0] || Type != CRED_TYPE_GENERIC)
        return Fail(ERROR_INVALID_PARAMETER);

    // A store that cannot be opened fails the read with ERROR_INVALID_DATA; only writes set a
    // damaged store aside.
    Store store;
    {
        std::lock_guard guard(ProcessLock());
        // The file is only ever replaced whole, so reading needs no lock file.
        if (DWORD rc = Load(&store))
            return Fail(rc);
    }
    // The search runs on this call's own copy after the mutex is released.
    const Entry* e = FindEntry(store, TargetName);
    if (!e)
        return Fail(ERROR_NOT_FOUND);

    // One block: the record, then the strings, then the secret.
    const std::wstring* texts[] = {&e->target, &e->comment, &e->alias, &e->user};
    // Each string takes its characters plus a terminator. Example: target "ab", the other three
    // strings empty and a 5-byte secret gives sizeof(CREDENTIALW) + 6 * sizeof(WCHAR) + 5.
    std::size_t size = sizeof(CREDENTIALW);
    for (const std::wstring* t : texts)
        size += (t->size() + 1) * sizeof(WCHAR);
    size += e->secret.size();
    // calloc zeroes the block, so fields not set below, such as AttributeCount and Attributes,
    // read as zero.
    auto* block = static_cast<char*>(std::calloc(1, size));
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    auto* c = reinterpret_cast<CREDENTIALW*>(block);
    char* at = block + sizeof(CREDENTIALW);
    LPWSTR copies[4];
    // The strings go right after the record in the order target, comment, alias, user, each copied
    // with its terminator; at ends up just past the last one.
    for (int i = 0; i < 4; ++i) {
        copies[i] = reinterpret_cast<LPWSTR>(at);
        std::memcpy(at, texts[i]->c_str(), (texts[i]->size() + 1) * sizeof(WCHAR));
        at += (texts[i]->size() + 1) * sizeof(WCHAR);
    }
    c->Flags = e->flags;
    c->Type = e->type;
    c->TargetName = copies[0];
    c->Comment = e->comment.empty() ? nullptr : copies[1];
    c->TargetAlias = e->alias.empty() ? nullptr : copies[2];
    c->UserName = e->user.empty() ? nullptr : copies[3];
    // The 64-bit count is split into the two FILETIME halves, low word first.
    c->LastWritten.dwLowDateTime = static_cast<DWORD>(e->lastWritten);
    c->LastWritten.dwHighDateTime = static_cast<DWORD>(e->lastWritten >> 32);
    c->Persist = e->persist;
    c->CredentialBlobSize = static_cast<DWORD>(e->secret.size());
    // The secret sits after the last string; an empty secret gives a null blob and a size of 0.
    c->CredentialBlob = e->secret.empty() ? nullptr : reinterpret_cast<LPBYTE>(at);
    if (!e->secret.empty())
        std::memcpy(at, e->secret.data(), e->secret.size());
    *Credential = c;
    return TRUE;
}

BOOL CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD)
{
    if (!TargetName || !TargetName[0] || Type != CRED_TYPE_GENERIC)
        return Fail(ERROR_INVALID_PARAMETER);
    // A delete never replaces a damaged store: with false, an unreadable file fails the call and
    // stays in place.
    DWORD rc = Modify(false, [&](Store& store, bool* changed) -> DWORD {
        for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
            if (SameTarget(it->target, TargetName)) {
                pl::protect::Wipe(it->secret);
                // The loop returns right after erase, since the iterator is no longer valid; only
                // the first matching entry is removed.
                store.entries.erase(it);
                *changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_NOT_FOUND;
    });
    return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

void CredFree(PVOID Buffer)
{
    if (!Buffer)
        return;
    // The secret sits inside the block: clear the whole block before it goes.
    auto* c = static_cast<CREDENTIALW*>(Buffer);
    // The blob pointer is null whenever the secret is empty, so only a real secret is cleansed.
    if (c->CredentialBlob && c->CredentialBlobSize)
        OPENSSL_cleanse(c->CredentialBlob, c->CredentialBlobSize);
    std::free(Buffer);
}
