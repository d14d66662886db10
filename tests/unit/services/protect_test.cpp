// Data protection: sealed data comes back only unchanged, with the same key and
// the same entropy; the key file stays private.
#include "processes_at_once.h"
#include "sandbox.h"
#include "services/detail/protect.h"
#include "wincrypt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Wraps the string's bytes without copying them, so the blob is valid only while the string lives
// and is unchanged; the const_cast is needed because DATA_BLOB holds a non-const pointer.
DATA_BLOB Blob(const std::string& s)
{
    return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

// Copies the blob's bytes into a string, frees the buffer with LocalFree and clears the blob, so a
// second Take or free of the same blob finds nothing to release.
std::string Take(DATA_BLOB& b)
{
    std::string s(reinterpret_cast<const char*>(b.pbData), b.cbData);
    LocalFree(b.pbData);
    b = {};
    return s;
}

// Seals `data`; empty on failure.
std::string Protect(const std::string& data, const wchar_t* descr = nullptr, const std::string* entropy = nullptr)
{
    DATA_BLOB in = Blob(data), out{};
    // The entropy blob is passed only when entropy is given; otherwise a null pointer goes in,
    // which is a different case from empty entropy.
    DATA_BLOB ent = entropy ? Blob(*entropy) : DATA_BLOB{};
    if (!CryptProtectData(&in, descr, entropy ? &ent : nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    return Take(out);
}

// Unseals; false with the last error on failure.
bool Unprotect(const std::string& sealed, std::string* data, std::wstring* descr = nullptr,
               const std::string* entropy = nullptr)
{
    // The output starts with a non-null marker pointer so that, on failure, the check below proves
    // the call left the output as it was.
    DATA_BLOB in = Blob(sealed), out{0, reinterpret_cast<BYTE*>(0x1)};
    DATA_BLOB ent = entropy ? Blob(*entropy) : DATA_BLOB{};
    // The description pointer also starts at the marker, so a failure must visibly reset it to
    // null rather than leave it alone.
    LPWSTR d = reinterpret_cast<LPWSTR>(0x1);
    if (!CryptUnprotectData(&in, descr ? &d : nullptr, entropy ? &ent : nullptr, nullptr, nullptr, 0, &out)) {
        EXPECT_EQ(out.pbData, reinterpret_cast<BYTE*>(0x1));  // untouched on failure
        if (descr) {
            EXPECT_EQ(d, nullptr);
        }
        return false;
    }
    *data = Take(out);
    // The description is copied into the caller's string before LocalFree releases the buffer.
    if (descr) {
        *descr = d;
        LocalFree(d);
    }
    return true;
}

// Gives each test its own config folder, named after the test, and points QVX_CONFIG_DIR at it, so
// tests never share a key file.
class Protection : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder that does not exist yet: the first use creates it.
        configDir = qvx::test::Sandbox::Current().Top() / (std::string("config-") + info->name()) / "nested";
        ::setenv("QVX_CONFIG_DIR", configDir.c_str(), 1);
        // Called after the variable changes, so the next use reads the key from this test's folder
        // rather than from state kept from an earlier test.
        pl::protect::ResetForTests();
    }
    fs::path configDir;
};

}  // namespace

TEST_F(Protection, DataDescriptionAndEntropyRoundTrip)
{
    // One MiB of varied bytes, each the low byte of i * 7919 >> 3; for i = 1 that is 989, stored
    // as 221.
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7919 >> 3);
    const std::string entropy = "per-purpose salt";
    struct Case {
        std::string data;
        const wchar_t* descr;
        const std::string* entropy;
    };
    const Case cases[] = {
        {"", nullptr, nullptr},
        {"proxy secret \xc3\xa9", L"Proxy password \u00e9\U0001F600", nullptr},
        {std::string("\0\1\2\xff", 4), L"", &entropy},
        {big, nullptr, &entropy},
    };
    for (const Case& c : cases) {
        std::string sealed = Protect(c.data, c.descr, c.entropy);
        ASSERT_FALSE(sealed.empty());
        // The sealed size is the data size plus a fixed 37 bytes, plus four bytes per description
        // character; the empty first case gives exactly 37.
        EXPECT_EQ(sealed.size(), c.data.size() + 33 + 4 + (c.descr ? std::wcslen(c.descr) * 4 : 0));
        EXPECT_EQ(sealed.find("proxy secret"), std::string::npos);
        std::string back;
        // Preset to a non-empty value so the check below proves that a null or empty description
        // really comes back empty.
        std::wstring descr = L"unset";
        ASSERT_TRUE(Unprotect(sealed, &back, &descr, c.entropy));
        EXPECT_EQ(back, c.data);
        EXPECT_EQ(descr, c.descr ? c.descr : L"");
        // Sealing twice gives different blobs (fresh nonce each time).
        EXPECT_NE(Protect(c.data, c.descr, c.entropy), sealed);
    }
}

TEST_F(Protection, AnyChangeToTheBlobOrTheEntropyIsRefused)
{
    const std::string entropy = "salt";
    const std::string sealed = Protect("the secret", L"d", &entropy);
    ASSERT_FALSE(sealed.empty());
    std::string out;
    ASSERT_TRUE(Unprotect(sealed, &out, nullptr, &entropy));

    // Every byte of the blob is covered: magic, version, nonce, tag, ciphertext.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string bad = sealed;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        // Clears the last error first so the expected code must come from this call.
        SetLastError(0);
        EXPECT_FALSE(Unprotect(bad, &out, nullptr, &entropy)) << "byte " << i;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "byte " << i;
    }
    // A blob one byte short, one byte long, cut to 20 bytes, or empty.
    const std::string wrongs[] = {sealed.substr(0, sealed.size() - 1), sealed + "x", sealed.substr(0, 20), ""};
    for (const std::string& bad : wrongs) {
        SetLastError(0);
        EXPECT_FALSE(Unprotect(bad, &out, nullptr, &entropy)) << bad.size();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    const std::string other = "SALT";
    // Entropy differing only in case is refused, and so is leaving the entropy out.
    EXPECT_FALSE(Unprotect(sealed, &out, nullptr, &other));
    EXPECT_FALSE(Unprotect(sealed, &out, nullptr, nullptr));

    // Bad arguments.
    DATA_BLOB in = Blob(sealed), res{};
    SetLastError(0);
    // No output blob at all is a parameter error, not a data error.
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A non-zero length with a null pointer is refused before anything is sealed.
    DATA_BLOB broken{5, nullptr};
    EXPECT_FALSE(CryptProtectData(&broken, nullptr, nullptr, nullptr, nullptr, 0, &res));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Protection, TheKeyFileIsMadeOnFirstUseAndStaysPrivate)
{
    const std::string key = pl::protect::KeyFilePath();
    EXPECT_EQ(fs::path(key).parent_path(), configDir);
    EXPECT_FALSE(fs::exists(key));
    std::string out;
    // Opening with no key file fails, and the check after it shows the failure does not create
    // one.
    EXPECT_FALSE(Unprotect(std::string(64, 'x'), &out));  // no key: nothing to open, nothing created
    EXPECT_FALSE(fs::exists(key));

    const std::string sealed = Protect("x");
    ASSERT_FALSE(sealed.empty());
    struct stat st;
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // Sealing once creates the key file, 37 bytes long and readable and writable by the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 37);
    ASSERT_EQ(::stat(configDir.c_str(), &st), 0);
    // The folder created on the way has no bits for group or others.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // The key file must be the only entry, so no temporary file may be left next to it.
    for (const auto& entry : fs::directory_iterator(configDir))
        EXPECT_EQ(entry.path(), key) << "left behind: " << entry.path();

    // A key file whose mode was loosened by hand is tightened when next read.
    ::chmod(key.c_str(), 0644);
    // The reset makes the next call read the file again, and that read restores mode 0600.
    pl::protect::ResetForTests();
    ASSERT_TRUE(Unprotect(sealed, &out));
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Protection, ABlobFromAnotherKeyOrWithADamagedKeyFileIsRefused)
{
    const std::string key = pl::protect::KeyFilePath();
    const std::string sealed = Protect("made with the first key");
    ASSERT_FALSE(sealed.empty());

    // Another user (or a lost key): a new key opens nothing sealed with the old one.
    fs::remove(key);
    pl::protect::ResetForTests();
    const std::string second = Protect("made with the second key");
    ASSERT_FALSE(second.empty());
    std::string out;
    SetLastError(0);
    EXPECT_FALSE(Unprotect(sealed, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    ASSERT_TRUE(Unprotect(second, &out));

    // A damaged key file: both directions fail cleanly, and the file is left as it is.
    const std::string keyBytes = qvx::test::ReadFileBytes(key);
    // Four damaged files: cut short, one byte too long, different first five bytes, and empty.
    const std::string damaged[] = {keyBytes.substr(0, 20), keyBytes + "x", "QVXK\2" + keyBytes.substr(5), ""};
    for (const std::string& bytes : damaged) {
        qvx::test::WriteFileBytes(key, bytes);
        pl::protect::ResetForTests();
        SetLastError(0);
        EXPECT_FALSE(Unprotect(second, &out));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        // Sealing also fails and leaves the damaged key in place rather than replacing it.
        EXPECT_TRUE(Protect("y").empty());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(qvx::test::ReadFileBytes(key), bytes);
    }
    // A key with one flipped bit has the right shape but opens nothing.
    std::string flipped = keyBytes;
    // Changes one bit of a byte inside the key, so the file keeps its size and header.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x40);
    qvx::test::WriteFileBytes(key, flipped);
    pl::protect::ResetForTests();
    EXPECT_FALSE(Unprotect(second, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Four processes seal at the same moment while no key exists yet; the parent then opens every blob
// with the key it reads, which succeeds only if each child used that same key.
TEST_F(Protection, ProcessesStartingTogetherAgreeOnOneKey)
{
    const int n = 4;
    ASSERT_NO_FATAL_FAILURE(RunProcessesAtOnce(n, [&](int i) {
        std::string sealed = Protect("from child " + std::to_string(i));
        // The blobs go in the folder above configDir, so configDir itself holds only the key.
        qvx::test::WriteFileBytes(configDir.parent_path() / ("blob" + std::to_string(i)), sealed);
        return !sealed.empty();
    }));
    for (int i = 0; i < n; ++i) {
        std::string out;
        ASSERT_TRUE(
            Unprotect(qvx::test::ReadFileBytes(configDir.parent_path() / ("blob" + std::to_string(i))), &out))
            << i;
        EXPECT_EQ(out, "from child " + std::to_string(i));
    }
}
