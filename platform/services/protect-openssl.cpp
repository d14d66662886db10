// The user's data-protection key and AES-256-GCM sealing over OpenSSL, and the
// CryptProtectData / CryptUnprotectData functions on top of them.
#include "services/detail/protect.h"

#include "registry/detail/config_files.h"
#include "wincrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pl::protect {
namespace {

// The crypto library cleans itself up at exit, from a handler it registers the
// first time it is used; a program's global object that protects data from its
// destructor (the settings save once more when they go) would then call into a
// library already shut down. Starting the library before any other global object
// is built puts its clean-up after the last of them is destroyed.
__attribute__((constructor(101))) void StartCryptoBeforeGlobalObjects()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
    unsigned char warm;
    // The random generator keeps state of its own, made on first use.
    RAND_bytes(&warm, 1);
}

constexpr char kBlobMagic[4] = {'Q', 'V', 'X', 'P'};
constexpr unsigned char kBlobVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kHeaderSize = sizeof kBlobMagic + 1;
constexpr std::size_t kBlobOverhead = kHeaderSize + kNonceSize + kTagSize;
// Bigger inputs are refused rather than pushed through OpenSSL's int lengths.
constexpr std::size_t kMaxPlain = 64u << 20;

// Key file: "QVXK", a version byte (1), 32 key bytes.
constexpr char kKeyMagic[4] = {'Q', 'V', 'X', 'K'};
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kKeyFileSize = sizeof kKeyMagic + 1 + kKeySize;

struct KeyCache {
    std::mutex lock;
    std::string path;  // the file the key came from; empty when none is held
    std::array<unsigned char, kKeySize> key{};
    std::string warned;  // damaged key file already reported
};

KeyCache& Cache()
{
    static KeyCache* c = new KeyCache;
    return *c;
}

void Forget(KeyCache& c)
{
    OPENSSL_cleanse(c.key.data(), c.key.size());
    c.path.clear();
}

DWORD ReadKeyFile(int fd, const std::string& path, KeyCache& c)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return cfg::Win32ErrorFromErrno(errno);
    // Only a regular file of this user's may hold the key; tighten its mode if a
    // copy or an editor loosened it.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return ERROR_ACCESS_DENIED;
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    unsigned char buf[kKeyFileSize + 1];
    std::size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == sizeof buf)
            break;
    }
    if (got != kKeyFileSize || std::memcmp(buf, kKeyMagic, sizeof kKeyMagic) != 0 || buf[4] != 1) {
        OPENSSL_cleanse(buf, sizeof buf);
        if (c.warned != path)
            std::fprintf(stderr,
                         "data protection: the key file %s is damaged; protected values stay unreadable until it "
                         "is restored\n",
                         path.c_str());
        c.warned = path;
        return ERROR_INVALID_DATA;
    }
    std::memcpy(c.key.data(), buf + 5, kKeySize);
    OPENSSL_cleanse(buf, sizeof buf);
    c.path = path;
    return ERROR_SUCCESS;
}

// Writes a new key where none exists. The file is complete before it appears
// under its name (written aside, then linked), and linking fails when another
// process got there first, in which case its key is the one to use.
DWORD CreateKeyFile(const std::string& path)
{
    const std::string dir = cfg::ConfigDir();
    if (int err = cfg::EnsureDir(dir))
        return cfg::Win32ErrorFromErrno(err);
    unsigned char file[kKeyFileSize];
    std::memcpy(file, kKeyMagic, sizeof kKeyMagic);
    file[4] = 1;
    if (RAND_bytes(file + 5, static_cast<int>(kKeySize)) != 1)
        return ERROR_NOT_ENOUGH_MEMORY;

    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());  // created 0600
    if (fd < 0) {
        OPENSSL_cleanse(file, sizeof file);
        return cfg::Win32ErrorFromErrno(errno);
    }
    int err = 0;
    errno = 0;
    if (::fchmod(fd, 0600) != 0 || ::write(fd, file, sizeof file) != static_cast<ssize_t>(sizeof file) ||
        ::fsync(fd) != 0)
        err = errno ? errno : EIO;
    OPENSSL_cleanse(file, sizeof file);
    ::close(fd);
    if (!err && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        err = errno;
    ::unlink(tmp.c_str());
    if (err)
        return cfg::Win32ErrorFromErrno(err);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ERROR_SUCCESS;
}

// The key into `out`, read (and with `create`, made) on first use.
DWORD GetKey(bool create, std::array<unsigned char, kKeySize>* out)
{
    KeyCache& c = Cache();
    std::lock_guard guard(c.lock);
    const std::string path = KeyFilePath();
    if (c.path != path) {
        Forget(c);
        for (int attempt = 0; attempt < 2 && c.path.empty(); ++attempt) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                DWORD rc = ReadKeyFile(fd, path, c);
                ::close(fd);
                if (rc != ERROR_SUCCESS)
                    return rc;
                break;
            }
            if (errno != ENOENT)
                return cfg::Win32ErrorFromErrno(errno);
            // Without a key nothing was ever sealed: there is nothing to open.
            if (!create)
                return ERROR_INVALID_DATA;
            if (DWORD rc = CreateKeyFile(path))
                return rc;
        }
        if (c.path.empty())
            return ERROR_INVALID_DATA;
    }
    *out = c.key;
    return ERROR_SUCCESS;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* U(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}
unsigned char* U(char* p)
{
    return reinterpret_cast<unsigned char*>(p);
}

}  // namespace

std::string KeyFilePath()
{
    return cfg::ConfigDir() + "/protect.key";
}

void ResetForTests()
{
    KeyCache& c = Cache();
    std::lock_guard guard(c.lock);
    Forget(c);
    c.warned.clear();
}

void Wipe(std::string& s)
{
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

DWORD Seal(std::string_view plain, std::string_view context, std::string* blob)
{
    if (plain.size() > kMaxPlain || context.size() > kMaxPlain)
        return ERROR_INVALID_PARAMETER;
    std::array<unsigned char, kKeySize> key;
    if (DWORD rc = GetKey(true, &key))
        return rc;

    std::string out(kBlobOverhead + plain.size(), '\0');
    std::memcpy(out.data(), kBlobMagic, sizeof kBlobMagic);
    out[4] = static_cast<char>(kBlobVersion);
    unsigned char* nonce = U(out.data()) + kHeaderSize;
    unsigned char* tag = nonce + kNonceSize;
    unsigned char* cipher = tag + kTagSize;

    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && RAND_bytes(nonce, static_cast<int>(kNonceSize)) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(out.data()), kHeaderSize) == 1 &&
              (context.empty() ||
               EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(context.data()), static_cast<int>(context.size())) ==
                   1) &&
              (plain.empty() ||
               EVP_EncryptUpdate(ctx.get(), cipher, &len, U(plain.data()), static_cast<int>(plain.size())) == 1) &&
              EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
        return ERROR_INVALID_DATA;
    *blob = std::move(out);
    return ERROR_SUCCESS;
}

DWORD Unseal(std::string_view blob, std::string_view context, std::string* plain)
{
    if (blob.size() < kBlobOverhead || blob.size() - kBlobOverhead > kMaxPlain || context.size() > kMaxPlain ||
        std::memcmp(blob.data(), kBlobMagic, sizeof kBlobMagic) != 0 ||
        static_cast<unsigned char>(blob[4]) != kBlobVersion)
        return ERROR_INVALID_DATA;
    std::array<unsigned char, kKeySize> key;
    if (DWORD rc = GetKey(false, &key))
        return rc == ERROR_INVALID_DATA || rc == ERROR_ACCESS_DENIED ? ERROR_INVALID_DATA : rc;

    const unsigned char* nonce = U(blob.data()) + kHeaderSize;
    unsigned char tag[kTagSize];
    std::memcpy(tag, nonce + kNonceSize, kTagSize);
    const unsigned char* cipher = nonce + kNonceSize + kTagSize;
    const std::size_t n = blob.size() - kBlobOverhead;

    std::string out(n, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(blob.data()), kHeaderSize) == 1 &&
              (context.empty() ||
               EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(context.data()), static_cast<int>(context.size())) ==
                   1) &&
              (n == 0 || EVP_DecryptUpdate(ctx.get(), U(out.data()), &len, cipher, static_cast<int>(n)) == 1) &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), U(out.data()) + n, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        Wipe(out);
        return ERROR_INVALID_DATA;
    }
    *plain = std::move(out);
    return ERROR_SUCCESS;
}

}  // namespace pl::protect

// ---------------------------------------------------------------------------
// CryptProtectData / CryptUnprotectData
//
// What is sealed: the description's length in characters (u32, little-endian),
// its characters (u32 each), then the data. The context authenticated with it
// is "dpapi" followed by the caller's entropy.

namespace {

using pl::protect::Wipe;

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

bool BlobOk(const DATA_BLOB* b)
{
    return b && (b->cbData == 0 || b->pbData);
}

std::string Context(const DATA_BLOB* entropy)
{
    std::string context = "dpapi";
    if (entropy && entropy->cbData)
        context.append(reinterpret_cast<const char*>(entropy->pbData), entropy->cbData);
    return context;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut)
{
    if (!BlobOk(pDataIn) || !pDataOut || (pOptionalEntropy && !BlobOk(pOptionalEntropy)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::wstring_view descr = szDataDescr ? std::wstring_view(szDataDescr) : std::wstring_view();
    std::string plain;
    PutU32(plain, static_cast<uint32_t>(descr.size()));
    for (wchar_t c : descr)
        PutU32(plain, static_cast<uint32_t>(c));
    plain.append(reinterpret_cast<const char*>(pDataIn->pbData), pDataIn->cbData);

    std::string blob;
    DWORD rc = pl::protect::Seal(plain, Context(pOptionalEntropy), &blob);
    Wipe(plain);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, blob.size()));
    if (!out)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(out, blob.data(), blob.size());
    pDataOut->pbData = out;
    pDataOut->cbData = static_cast<DWORD>(blob.size());
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* pDataOut)
{
    if (ppszDataDescr)
        *ppszDataDescr = nullptr;
    if (!BlobOk(pDataIn) || !pDataOut || (pOptionalEntropy && !BlobOk(pOptionalEntropy)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string plain;
    DWORD rc = pl::protect::Unseal(
        std::string_view(reinterpret_cast<const char*>(pDataIn->pbData), pDataIn->cbData), Context(pOptionalEntropy),
        &plain);
    if (rc != ERROR_SUCCESS)
        return Fail(rc);
    // Authentic, so well formed; checked all the same.
    const uint32_t chars = plain.size() >= 4 ? GetU32(plain.data()) : 0;
    if (plain.size() < 4 || chars > (plain.size() - 4) / 4) {
        Wipe(plain);
        return Fail(ERROR_INVALID_DATA);
    }
    const std::size_t dataAt = 4 + std::size_t{chars} * 4;
    const std::size_t dataSize = plain.size() - dataAt;
    auto* data = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, dataSize));
    LPWSTR descr = nullptr;
    if (data && ppszDataDescr)
        descr = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (std::size_t{chars} + 1) * sizeof(WCHAR)));
    if (!data || (ppszDataDescr && !descr)) {
        LocalFree(data);
        Wipe(plain);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (dataSize)
        std::memcpy(data, plain.data() + dataAt, dataSize);
    if (descr) {
        for (uint32_t i = 0; i < chars; ++i)
            descr[i] = static_cast<wchar_t>(GetU32(plain.data() + 4 + std::size_t{i} * 4));
        descr[chars] = 0;
        *ppszDataDescr = descr;
    }
    Wipe(plain);
    pDataOut->pbData = data;
    pDataOut->cbData = static_cast<DWORD>(dataSize);
    return TRUE;
}
