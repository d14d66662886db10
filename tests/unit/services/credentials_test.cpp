// Credential storage: what is written is read back until deleted, the store on
// disk shows nothing in the clear, and damage or concurrency loses nothing.
#include "processes_at_once.h"
#include "sandbox.h"
#include "services/detail/credentials.h"
#include "services/detail/protect.h"
#include "wincred.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The tracker password of a download, kept under its info-hash text.
BOOL Write(const std::wstring& target, const std::wstring& user, const std::string& secret,
           DWORD persist = CRED_PERSIST_LOCAL_MACHINE, DWORD flags = 0)
{
    // An empty user is passed as a null UserName. The blob points straight at secret's bytes,
    // which stay valid for the duration of the CredWriteW call.
    CREDENTIALW c{};
    c.Type = CRED_TYPE_GENERIC;
    c.TargetName = const_cast<LPWSTR>(target.c_str());
    c.UserName = user.empty() ? nullptr : const_cast<LPWSTR>(user.c_str());
    c.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    c.CredentialBlobSize = static_cast<DWORD>(secret.size());
    c.Persist = persist;
    return CredWriteW(&c, flags);
}

// Holds the fields of one read, copied out before CredFree, or the error code when the read
// failed. written is LastWritten joined into one 64-bit count.
struct Read {
    bool found = false;
    DWORD error = 0;
    std::wstring target, user;
    std::string secret;
    DWORD persist = 0;
    uint64_t written = 0;
};

Read Get(const std::wstring& target)
{
    Read r;
    // The out pointer is preset to a bogus non-null value so a failed read must be seen to set it
    // to null.
    PCREDENTIALW c = reinterpret_cast<PCREDENTIALW>(0x1);
    SetLastError(0);
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &c)) {
        EXPECT_EQ(c, nullptr);
        r.error = GetLastError();
        return r;
    }
    r.found = true;
    r.target = c->TargetName;
    r.user = c->UserName ? c->UserName : L"";
    r.secret.assign(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize);
    r.persist = c->Persist;
    r.written = (uint64_t{c->LastWritten.dwHighDateTime} << 32) | c->LastWritten.dwLowDateTime;
    EXPECT_EQ(c->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(c->AttributeCount, 0u);
    // Every field is copied out above, before the memory returned by CredReadW is released here.
    CredFree(c);
    return r;
}

const std::wstring kHash = L"0123456789abcdef0123456789abcdef01234567";

class Credentials : public ::testing::Test {
protected:
    // Each test gets its own configuration directory, named after the test and passed through
    // QVX_CONFIG_DIR. The protection state is reset, so no store or cached state carries over from
    // an earlier test.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        configDir = qvx::test::Sandbox::Current().MakeDir(std::string("config-") + info->name());
        ::setenv("QVX_CONFIG_DIR", configDir.c_str(), 1);
        pl::protect::ResetForTests();
    }
    fs::path configDir;
};

}  // namespace

TEST_F(Credentials, WriteReadOverwriteAndDelete)
{
    Read r = Get(kHash);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_NOT_FOUND));

    ASSERT_TRUE(Write(kHash, L"alice", "first password"));
    // A secret with a leading zero and a 0xff byte, with no user, checks that the blob is kept as
    // raw bytes at its full length of 8.
    ASSERT_TRUE(Write(L"other", L"", std::string("\0binary\xff", 8), CRED_PERSIST_SESSION));
    r = Get(kHash);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.target, kHash);
    EXPECT_EQ(r.user, L"alice");
    EXPECT_EQ(r.secret, "first password");
    EXPECT_EQ(r.persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_GT(r.written, 130000000000000000ull);  // after 2012, in 100-ns units since 1601

    // Target names ignore case; an overwrite replaces every field.
    ASSERT_TRUE(Write(L"0123456789ABCDEF0123456789ABCDEF01234567", L"bob", "second"));
    r = Get(kHash);
    EXPECT_EQ(r.user, L"bob");
    EXPECT_EQ(r.secret, "second");
    r = Get(L"other");
    EXPECT_EQ(r.secret, std::string("\0binary\xff", 8));
    EXPECT_EQ(r.user, L"");

    // Keeping the secret while changing the rest.
    ASSERT_TRUE(Write(kHash, L"carol", "", CRED_PERSIST_LOCAL_MACHINE, CRED_PRESERVE_CREDENTIAL_BLOB));
    r = Get(kHash);
    EXPECT_EQ(r.user, L"carol");
    EXPECT_EQ(r.secret, "second");
    SetLastError(0);
    // Preserving the blob of a target that does not exist fails with ERROR_NOT_FOUND.
    EXPECT_FALSE(Write(L"nobody", L"x", "", CRED_PERSIST_LOCAL_MACHINE, CRED_PRESERVE_CREDENTIAL_BLOB));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));

    // A restart (nothing cached) still finds them.
    pl::protect::ResetForTests();
    EXPECT_EQ(Get(kHash).secret, "second");

    // Deleting removes only this target; "other" survives.
    ASSERT_TRUE(CredDeleteW(kHash.c_str(), CRED_TYPE_GENERIC, 0));
    EXPECT_FALSE(Get(kHash).found);
    EXPECT_EQ(Get(kHash).error, static_cast<DWORD>(ERROR_NOT_FOUND));
    SetLastError(0);
    // A second delete of the same target fails with ERROR_NOT_FOUND.
    EXPECT_FALSE(CredDeleteW(kHash.c_str(), CRED_TYPE_GENERIC, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_TRUE(Get(L"other").found);
    // CredFree must accept null.
    CredFree(nullptr);
}

TEST_F(Credentials, BadArgumentsAreRefused)
{
    // big is one byte over the limit, while the secret written next is exactly at the limit and is
    // accepted.
    const std::string big(CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 'x');
    EXPECT_TRUE(Write(L"t", L"u", std::string(CRED_MAX_CREDENTIAL_BLOB_SIZE, 'x')));
    struct Case {
        const char* what;
        BOOL result;
    };
    // Each struct is copied from the previous one and changes one field, so each case breaks
    // exactly one rule.
    CREDENTIALW noTarget{};
    noTarget.Type = CRED_TYPE_GENERIC;
    noTarget.Persist = CRED_PERSIST_LOCAL_MACHINE;
    CREDENTIALW blobWithoutData = noTarget;
    blobWithoutData.TargetName = const_cast<LPWSTR>(L"t");
    blobWithoutData.CredentialBlobSize = 4;
    CREDENTIALW otherType = blobWithoutData;
    otherType.CredentialBlobSize = 0;
    otherType.Type = 2;
    CREDENTIALW noPersist = otherType;
    noPersist.Type = CRED_TYPE_GENERIC;
    noPersist.Persist = 0;
    PCREDENTIALW out;
    // Every call runs while the array is built, in this order; the loop below only checks the
    // collected results.
    const Case cases[] = {
        {"null credential", CredWriteW(nullptr, 0)},
        {"no target", CredWriteW(&noTarget, 0)},
        {"blob size without blob", CredWriteW(&blobWithoutData, 0)},
        {"other type", CredWriteW(&otherType, 0)},
        {"no persistence", CredWriteW(&noPersist, 0)},
        {"secret too big", Write(L"t", L"u", big)},
        {"empty target", Write(L"", L"u", "x")},
        {"unknown flag", Write(L"t", L"u", "x", CRED_PERSIST_LOCAL_MACHINE, 0x100)},
        {"read without out", CredReadW(L"t", CRED_TYPE_GENERIC, 0, nullptr)},
        {"read other type", CredReadW(L"t", 2, 0, &out)},
        {"read no target", CredReadW(nullptr, CRED_TYPE_GENERIC, 0, &out)},
        {"delete no target", CredDeleteW(L"", CRED_TYPE_GENERIC, 0)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.result) << c.what;
    SetLastError(0);
    EXPECT_FALSE(Write(L"t", L"u", big));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The refused oversized write left the earlier maximum-size secret of "t" in place.
    EXPECT_EQ(Get(L"t").secret.size(), static_cast<std::size_t>(CRED_MAX_CREDENTIAL_BLOB_SIZE));
}

TEST_F(Credentials, TheFileShowsNothingInTheClear)
{
    // Distinctive marker strings make any plaintext copy in the file easy to find.
    const std::string password = "hunter2-TRACKERPASS";
    const std::wstring user = L"alice-TRACKERUSER";
    ASSERT_TRUE(Write(kHash, user, password));
    const std::string path = pl::cred::StoreFilePath();
    // The store file lives directly in the test's configuration directory.
    EXPECT_EQ(fs::path(path).parent_path(), configDir);
    const std::string file = qvx::test::ReadFileBytes(path);
    ASSERT_FALSE(file.empty());

    // Look for every secret and name in every form text may take on disk.
    auto forms = [](const std::string& ascii) {
        std::string utf16, utf32;
        for (char c : ascii) {
            utf16 += c;
            utf16 += '\0';
            utf32 += c;
            utf32.append(3, '\0');
        }
        return std::vector<std::string>{ascii, utf16, utf32};
    };
    // The searches include the user name, both in full and in part, and the first 16 characters of
    // the target.
    for (const std::string& word : {std::string("hunter2"), std::string("TRACKERUSER"), std::string("alice"),
                                    std::string("0123456789abcdef")})
        for (const std::string& form : forms(word))
            EXPECT_EQ(file.find(form), std::string::npos) << word;

    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside the store after the write.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(Credentials, ADamagedStoreIsKeptAsideAndNeverCrashes)
{
    ASSERT_TRUE(Write(kHash, L"alice", "pw"));
    const std::string path = pl::cred::StoreFilePath();
    const std::string good = qvx::test::ReadFileBytes(path);

    std::string bad = good;
    // One bit is flipped in the middle byte. Together with a 10-byte truncation and plain text,
    // this gives three kinds of damage.
    bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x10);
    for (const std::string& damaged : {bad, good.substr(0, 10), std::string("not a store")}) {
        qvx::test::WriteFileBytes(path, damaged);
        Read r = Get(kHash);
        EXPECT_FALSE(r.found);
        // A damaged store reports ERROR_INVALID_DATA rather than ERROR_NOT_FOUND.
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_DATA));
        SetLastError(0);
        EXPECT_FALSE(CredDeleteW(kHash.c_str(), CRED_TYPE_GENERIC, 0));
        EXPECT_EQ(qvx::test::ReadFileBytes(path), damaged);  // a delete does not replace it
    }

    // A write starts a new store and keeps the damaged one beside it.
    ASSERT_TRUE(Write(L"new", L"bob", "pw2"));
    // Only the last damaged contents were in the file when this write ran, so only that copy is
    // kept aside.
    EXPECT_EQ(qvx::test::KeptDamagedCopies(path), std::vector<std::string>{"not a store"});
    EXPECT_EQ(Get(L"new").secret, "pw2");
    // The new store starts empty, so the credential from the damaged store is gone.
    EXPECT_FALSE(Get(kHash).found);

    // A second damage is kept beside the first, which stays as it was.
    qvx::test::WriteFileBytes(path, "damaged again");
    ASSERT_TRUE(Write(L"newer", L"carol", "pw3"));
    EXPECT_EQ(qvx::test::KeptDamagedCopies(path), (std::vector<std::string>{"not a store", "damaged again"}));
}

TEST_F(Credentials, ProcessesWritingAtOnceKeepEveryCredential)
{
    // 3 processes each write 15 targets. Every secret encodes p * 100 + i (process 2, write 7
    // gives "secret 207"), so a lost or crossed write fails one check.
    const int n = 3, each = 15;
    ASSERT_NO_FATAL_FAILURE(RunProcessesAtOnce(n, [&](int p) {
        for (int i = 0; i < each; ++i) {
            std::wstring target = L"p" + std::to_wstring(p) + L"-" + std::to_wstring(i);
            // A process stops at its first failed write and reports false.
            if (!Write(target, L"user", "secret " + std::to_string(p * 100 + i)))
                return false;
        }
        return true;
    }));
    for (int p = 0; p < n; ++p)
        for (int i = 0; i < each; ++i)
            EXPECT_EQ(Get(L"p" + std::to_wstring(p) + L"-" + std::to_wstring(i)).secret,
                      "secret " + std::to_string(p * 100 + i));
}
