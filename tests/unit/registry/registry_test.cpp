// The registry functions in one process: types and sizes, missing keys and values,
// key creation, names, the classes root, and what reaches the hive files.
#include "registry/detail/registry_internal.h"
#include "sandbox.h"
#include "winkernel.h"
#include "winreg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drops every cached hive and handle: what the next process would see.
void Restart()
{
    pl::reg::ResetForTests();
}

// Lets a pointer to any value pass as the BYTE data RegSetValueExW takes.
const BYTE* Bytes(const void* p)
{
    return static_cast<const BYTE*>(p);
}

DWORD WideBytes(const std::wstring& s)
{
    // In the caller's own WCHAR units with the terminator: L"dflt" gives 5 * sizeof(WCHAR).
    return static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR));
}

HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr)
{
    HKEY k = nullptr;
    // EXPECT rather than ASSERT lets the test go on; on failure k stays nullptr. disposition may
    // be null when not needed.
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, disposition), ERROR_SUCCESS);
    return k;
}

HKEY Open(HKEY root, const wchar_t* path)
{
    HKEY k = nullptr;
    // The path goes into the failure message so a failing open names its key.
    EXPECT_EQ(RegOpenKeyExW(root, path, 0, KEY_READ, &k), ERROR_SUCCESS) << path;
    return k;
}

// Reads a string the way the header recommends: size first, then S / 2 WCHARs.
bool ReadString(HKEY k, const wchar_t* name, std::wstring* out, DWORD* type = nullptr)
{
    DWORD t = 0, cb = 0;
    if (RegQueryValueExW(k, name, nullptr, &t, nullptr, &cb) != ERROR_SUCCESS)
        return false;
    // cb / 2 elements plus one spare, all '#', so any element the registry did not write stays
    // visible.
    std::vector<WCHAR> buf(cb / 2 + 1, L'#');
    DWORD real = static_cast<DWORD>(buf.size() * sizeof(WCHAR));
    if (RegQueryValueExW(k, name, nullptr, &t, reinterpret_cast<LPBYTE>(buf.data()), &real) != ERROR_SUCCESS)
        return false;
    // The size reported with data must match the size-only answer, though the buffer offered more.
    EXPECT_EQ(real, cb);
    if (type)
        *type = t;
    *out = buf.data();
    return true;
}

std::string HiveText(HKEY root)
{
    // Raw file bytes, for tests that compare exact hive text or check it did not change.
    return qvx::test::ReadFileBytes(pl::reg::HiveFilePath(root));
}

// Each test gets its own configuration folder, a warning list filled through the hook, and a reset
// registry.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A configuration folder of its own, so that the tests also pass when run in one process.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Kept so a test can check the hive file lands in this folder.
        configDir = qvx::test::Sandbox::Current().MakeDir(std::string("config-") + info->name());
        ::setenv("QVX_CONFIG_DIR", configDir.c_str(), 1);
        // The hook captures this, so TearDown clears it before the fixture and its list go away.
        pl::reg::SetWarningHook([this](const std::string& m) { warnings.push_back(m); });
        // After setenv, so the next registry call uses the new folder.
        Restart();
    }
    void TearDown() override { pl::reg::SetWarningHook(nullptr); }
    std::vector<std::string> warnings;
    fs::path configDir;
};

}  // namespace

TEST_F(Registry, EveryTypeRoundTripsAcrossARestart)
{
    // Non-ASCII characters, one outside the 16-bit range, a quote and a backslash, all of which
    // must survive the hive text.
    const std::wstring sz = L"Tahoma \u00e9\u4e2d \U0001F600 \"q\" \\";
    const std::wstring expand = L"%HOME%\\files";
    // sizeof multi is 15 elements: "one" 4, "two" 4, "three" 6 with their nulls, plus the array's
    // terminator.
    const wchar_t multi[] = L"one\0two\0three\0";  // plus the array's own terminator
    // All 32 bits set here, and only the top and bottom bits of the QWORD, so a lost half or a
    // sign change shows.
    const DWORD dword = 0xFFFFFFFF;
    const unsigned char binary[] = {0, 1, 0x7f, 0x80, 0xff};
    const uint64_t qword = 0x8000000000000001ull;

    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\Torrents");
    ASSERT_EQ(RegSetValueExW(k, L"sz", 0, REG_SZ, Bytes(sz.c_str()), WideBytes(sz)), ERROR_SUCCESS);
    // The empty string is sent as its terminator alone, one WCHAR.
    ASSERT_EQ(RegSetValueExW(k, L"empty", 0, REG_SZ, Bytes(L""), sizeof(WCHAR)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"expand", 0, REG_EXPAND_SZ, Bytes(expand.c_str()), WideBytes(expand)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"multi", 0, REG_MULTI_SZ, Bytes(multi), sizeof multi), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"dword", 0, REG_DWORD, Bytes(&dword), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"binary", 0, REG_BINARY, Bytes(binary), sizeof binary), ERROR_SUCCESS);
    // A zero-length binary value with no data pointer; it reads back with size 0 below.
    ASSERT_EQ(RegSetValueExW(k, L"nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"qword", 0, REG_QWORD, Bytes(&qword), 8), ERROR_SUCCESS);
    // A null name writes the default value, which the read below finds under the empty name.
    ASSERT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, Bytes(L"dflt"), WideBytes(L"dflt")), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);

    Restart();
    // Different case in two parts of the path: key names match regardless of case.
    k = Open(HKEY_CURRENT_USER, L"SOFTWARE\\tessavar\\Quorvelix\\3.0\\torrents");
    std::wstring s;
    DWORD type = 0;
    ASSERT_TRUE(ReadString(k, L"sz", &s, &type));
    EXPECT_EQ(s, sz);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_TRUE(ReadString(k, L"empty", &s, &type));
    EXPECT_EQ(s, L"");
    ASSERT_TRUE(ReadString(k, L"expand", &s, &type));
    EXPECT_EQ(s, expand);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    ASSERT_TRUE(ReadString(k, L"", &s, &type));
    EXPECT_EQ(s, L"dflt");

    WCHAR mbuf[32];
    DWORD cb = sizeof mbuf;
    ASSERT_EQ(RegQueryValueExW(k, L"multi", nullptr, &type, reinterpret_cast<LPBYTE>(mbuf), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // 15 elements times 2, 30 bytes: the size counts UTF-16 bytes whatever the width of WCHAR.
    EXPECT_EQ(cb, sizeof(L"one\0two\0three\0") / sizeof(WCHAR) * 2);  // UTF-16 count, both terminators
    EXPECT_EQ(std::wstring(mbuf, 15), std::wstring(L"one\0two\0three\0\0", 15));

    DWORD d = 0;
    cb = sizeof d;
    ASSERT_EQ(RegQueryValueExW(k, L"dword", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(cb, 4u);
    // The all-ones DWORD read as a signed LONG is -1, so no bit was lost.
    EXPECT_EQ(static_cast<LONG>(d), -1);

    unsigned char bbuf[16] = {};
    cb = sizeof bbuf;
    ASSERT_EQ(RegQueryValueExW(k, L"binary", nullptr, &type, bbuf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(cb, sizeof binary);
    EXPECT_EQ(std::memcmp(bbuf, binary, sizeof binary), 0);

    // Set to 99 first so that 0 can only come from the call.
    cb = 99;
    ASSERT_EQ(RegQueryValueExW(k, L"nothing", nullptr, &type, bbuf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 0u);

    uint64_t q = 0;
    cb = sizeof q;
    ASSERT_EQ(RegQueryValueExW(k, L"qword", nullptr, &type, reinterpret_cast<LPBYTE>(&q), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_QWORD));
    EXPECT_EQ(q, qword);
    RegCloseKey(k);
}

TEST_F(Registry, StringByteCountsWorkBothWaysAndNeverOverrunTheCallersBuffer)
{
    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Sizes");
    const std::wstring abc = L"abc";

    // Both ways of counting a terminated string store the whole string.
    struct SetCase {
        const wchar_t* name;
        DWORD cb;
    };
    // Four counts for the same "abc": with and without the terminator, in either unit, and a
    // 64-element buffer whose tail is nulls; each must read back as exactly "abc".
    const SetCase sets[] = {
        {L"native count", WideBytes(abc)},         // (len + 1) * sizeof(WCHAR)
        {L"platform count", (3 + 1) * 2},         // (len + 1) * 2
        {L"no terminator counted", 3 * sizeof(WCHAR)},
        {L"whole buffer", 64 * sizeof(WCHAR)},
    };
    // Zero-filled after "abc", so every count stays inside the array.
    WCHAR padded[64] = L"abc";
    for (const SetCase& c : sets) {
        ASSERT_EQ(RegSetValueExW(k, c.name, 0, REG_SZ, Bytes(padded), c.cb), ERROR_SUCCESS) << c.name;
        std::wstring s;
        ASSERT_TRUE(ReadString(k, c.name, &s)) << c.name;
        EXPECT_EQ(s, abc) << c.name;
    }

    struct SizeCase {
        std::wstring text;
        DWORD utf16Bytes;
    };
    // UTF-16 bytes with the terminator: "" is 2, "abc" 8, the two 16-bit characters 3 units or 6
    // bytes, and 'a' plus an emoji 1 + 2 + 1 units, 8 bytes.
    const SizeCase sizes[] = {
        {L"", 2},
        {L"abc", 8},
        {L"\u00e9\u4e2d", 6},
        {L"a\U0001F600", 8},  // a surrogate pair counts 4 bytes
    };
    for (const SizeCase& c : sizes) {
        ASSERT_EQ(RegSetValueExW(k, L"v", 0, REG_SZ, Bytes(c.text.c_str()), WideBytes(c.text)), ERROR_SUCCESS);
        // 12345 must be overwritten by the size-only query.
        DWORD type = 0, cb = 12345;
        ASSERT_EQ(RegQueryValueExW(k, L"v", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, c.utf16Bytes);

        // A buffer one WCHAR short: ERROR_MORE_DATA with the real need, buffer untouched.
        std::vector<WCHAR> buf(c.text.size() + 1, L'#');
        // One element short of the text plus terminator; for "" that is zero bytes.
        cb = static_cast<DWORD>(c.text.size() * sizeof(WCHAR));
        EXPECT_EQ(RegQueryValueExW(k, L"v", nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &cb),
                  ERROR_MORE_DATA);
        // With a buffer given, the need comes back as WideBytes in the caller's units, which
        // differs from the UTF-16 count when WCHAR is wider than two bytes.
        EXPECT_EQ(cb, WideBytes(c.text));
        // The untouched '#' shows a short buffer receives nothing.
        EXPECT_EQ(buf[0], L'#');

        // Exactly enough.
        cb = WideBytes(c.text);
        ASSERT_EQ(RegQueryValueExW(k, L"v", nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &cb),
                  ERROR_SUCCESS);
        // After a successful read cb is back to the UTF-16 count.
        EXPECT_EQ(cb, c.utf16Bytes);
        EXPECT_EQ(std::wstring(buf.data()), c.text);

        // A loop that grows a byte buffer to the reported size gets there.
        std::vector<BYTE> bytes;
        cb = 0;
        LONG rc;
        int rounds = 0;
        // Starting with no buffer: the size query succeeds, the loop grows to cb, and a MORE_DATA
        // answer grows it again. For 'a' plus an emoji with a 4-byte WCHAR: 8 bytes, then 12, then
        // success; the rounds check bounds the loop.
        while ((rc = RegQueryValueExW(k, L"v", nullptr, &type, bytes.empty() ? nullptr : bytes.data(), &cb)) ==
                   ERROR_MORE_DATA ||
               bytes.size() < cb) {
            bytes.resize(cb);
            ASSERT_LT(++rounds, 4);
        }
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(std::wstring(reinterpret_cast<const WCHAR*>(bytes.data())), c.text);
    }

    // A string value given fewer than 2 bytes keeps them as they are: a reader that
    // wants at least one character sees it is not a text.
    ASSERT_EQ(RegSetValueExW(k, L"zero", 0, REG_SZ, Bytes(L"x"), 0), ERROR_SUCCESS);
    // Counts of 0 and 1 byte are stored as given with type REG_SZ, not padded to a terminator.
    ASSERT_EQ(RegSetValueExW(k, L"one", 0, REG_SZ, Bytes(L"x"), 1), ERROR_SUCCESS);
    DWORD cb = 7, type = 0;
    ASSERT_EQ(RegQueryValueExW(k, L"zero", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 0u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(RegQueryValueExW(k, L"one", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 1u);

    // A number read into too small a buffer.
    const DWORD d = 42;
    ASSERT_EQ(RegSetValueExW(k, L"d", 0, REG_DWORD, Bytes(&d), 4), ERROR_SUCCESS);
    WORD small = 0;
    cb = sizeof small;
    // A four-byte DWORD into a two-byte buffer: MORE_DATA, cb set to 4, small left at 0.
    EXPECT_EQ(RegQueryValueExW(k, L"d", nullptr, &type, reinterpret_cast<LPBYTE>(&small), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(small, 0);
    // Type only, no size asked.
    type = 0;
    EXPECT_EQ(RegQueryValueExW(k, L"d", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // Data and size may both be null to learn only the type; data without a size pointer is
    // refused.
    EXPECT_EQ(RegQueryValueExW(k, L"d", nullptr, &type, reinterpret_cast<LPBYTE>(&small), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(k);
}

TEST_F(Registry, MissingKeysValuesAndHandlesAreReportedThePlatformsWay)
{
    // Non-null first, so the test shows a failed open sets it to nullptr.
    HKEY k = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nope", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);

    k = Create(HKEY_CURRENT_USER, L"Software\\Here");
    DWORD type, cb = 0;
    EXPECT_EQ(RegQueryValueExW(k, L"absent", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    // A null name means the default value, which this key does not have.
    EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(k, L"absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Nope"), ERROR_FILE_NOT_FOUND);

    // A handle whose key was deleted under it.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Here"), ERROR_SUCCESS);
    const DWORD one = 1;
    // The handle is still open, but writes, reads and subkey creation through it now report
    // ERROR_KEY_DELETED.
    EXPECT_EQ(RegSetValueExW(k, L"x", 0, REG_DWORD, Bytes(&one), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(k, L"x", nullptr, &type, nullptr, &cb), ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(k, L"child", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_KEY_DELETED);

    // Closed, foreign and unsupported handles.
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // The same handle closed twice: the second close and later use report ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(k, L"x", nullptr, &type, nullptr, &cb), ERROR_INVALID_HANDLE);
    // A value the registry never handed out.
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x80000003), nullptr, 0, 0, &sub), ERROR_INVALID_HANDLE);
    // The predefined root can be closed and flushed without error.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // Reading never creates a hive file.
    EXPECT_FALSE(fs::exists(pl::reg::HiveFilePath(HKEY_LOCAL_MACHINE)));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Clock", 0, KEY_READ, &sub),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(pl::reg::HiveFilePath(HKEY_LOCAL_MACHINE)));
}

TEST_F(Registry, CreateKeyMakesTheWholePathAndTellsNewFromExisting)
{
    DWORD disposition = 0;
    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\General", &disposition);
    // None of the five levels existed, so all are created and the disposition says new.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    k = Create(HKEY_CURRENT_USER, L"software\\TESSAVAR\\quorvelix\\3.0\\general", &disposition);
    // The same path in other case opens the existing key.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);

    // Relative to an open key, and with stray separators.
    HKEY parent = Open(HKEY_CURRENT_USER, L"Software\\Tessavar");
    // Relative to the open parent, with leading and trailing separators ignored; only Views is
    // new.
    k = Create(parent, L"\\Quorvelix\\3.0\\Views\\", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    RegCloseKey(parent);

    // Empty keys and the first spelling of each name survive a restart.
    Restart();
    // Views holds no values and must still exist after a restart.
    RegCloseKey(Open(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\Views"));
    HKEY ver = Open(HKEY_CURRENT_USER, L"SOFTWARE\\Tessavar\\Quorvelix\\3.0");
    WCHAR name[8];
    DWORD cch = 8;
    ASSERT_EQ(RegEnumKeyExW(ver, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // Subkeys come in creation order with their first spelling, "General", though the second
    // create used "general".
    EXPECT_EQ(std::wstring(name), L"General");
    // The character count without the terminator.
    EXPECT_EQ(cch, 7u);
    cch = 8;
    ASSERT_EQ(RegEnumKeyExW(ver, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"Views");
    cch = 8;
    EXPECT_EQ(RegEnumKeyExW(ver, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    cch = 3;
    // 3 cannot hold "General" plus its null, so the call reports ERROR_MORE_DATA.
    EXPECT_EQ(RegEnumKeyExW(ver, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(ver);

    // Names too long for the platform.
    HKEY bad = nullptr;
    std::wstring longName(256, L'x');
    // A 256-character name is refused and no key is made.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, 0, nullptr, &bad, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ValueNamesIgnoreCaseKeepTheirFirstSpellingAndEnumerateInCreationOrder)
{
    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Names");
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExW(k, L"dwMaxDlds", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"bDHT", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"", 0, REG_SZ, Bytes(L"d"), WideBytes(L"d")), ERROR_SUCCESS);
    // Matches dwMaxDlds regardless of case: the data is replaced, the spelling and place are kept.
    ASSERT_EQ(RegSetValueExW(k, L"DWMAXDLDS", 0, REG_DWORD, Bytes(&two), 4), ERROR_SUCCESS);

    DWORD d = 0, cb = 4, type;
    ASSERT_EQ(RegQueryValueExW(k, L"dwmaxdlds", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, 2u);

    Restart();
    k = Open(HKEY_CURRENT_USER, L"Software\\Names");
    // Creation order, with the default value as an empty name; only three entries, since DWMAXDLDS
    // added none.
    const wchar_t* expected[] = {L"dwMaxDlds", L"bDHT", L""};
    for (DWORD i = 0; i < 3; ++i) {
        // Four elements hold each value here: a DWORD, or "d" with its terminator.
        WCHAR name[16], data[4];
        DWORD cch = 16;
        cb = sizeof data;
        ASSERT_EQ(RegEnumValueW(k, i, name, &cch, nullptr, &type, reinterpret_cast<LPBYTE>(data), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::wstring(name), expected[i]);
    }
    WCHAR name[16];
    DWORD cch = 16;
    EXPECT_EQ(RegEnumValueW(k, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Deleting by another spelling works; a null name deletes the default value.
    ASSERT_EQ(RegDeleteValueW(k, L"BDHT"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(k, nullptr), ERROR_SUCCESS);  // the default value
    EXPECT_EQ(RegQueryValueExW(k, L"", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    Restart();
    k = Open(HKEY_CURRENT_USER, L"Software\\Names");
    cch = 16;
    // Only dwMaxDlds remains after the restart: index 0 exists, index 1 does not.
    ASSERT_EQ(RegEnumValueW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumValueW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(Registry, DeleteKeyRefusesAKeyWithSubKeys)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\A\\B"));
    // A key with subkeys is refused; deleting the child first, in any case, lets the parent go.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"software\\a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A"), ERROR_SUCCESS);
    Restart();
    HKEY k;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\A", 0, 0, &k), ERROR_FILE_NOT_FOUND);
    RegCloseKey(Open(HKEY_CURRENT_USER, L"Software"));
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);
}

// The program's file association: default values under the classes root, written
// with one count and read back into a fixed 260-character buffer.
TEST_F(Registry, ClassesRootHoldsTheFileAssociationInItsOwnHive)
{
    const std::wstring program = L"/opt/quorvelix/Quorvelix";
    const std::wstring open = L"\"" + program + L"\" \"%1\"";
    struct Entry {
        const wchar_t* key;
        std::wstring text;
    };
    // "torrentfile\\shell" has empty text, so its key gets no default value and reading it later
    // gives ERROR_FILE_NOT_FOUND.
    const Entry entries[] = {
        {L".torrent", L"torrentfile"},
        {L"torrentfile", L"Torrent File"},
        {L"torrentfile\\shell", L""},
        {L"torrentfile\\shell\\Open\\command", open},
        {L"torrentfile\\shell\\OpenDoc\\command", open},
        {L"torrentfile\\DefaultIcon", program + L",-128"},
    };
    for (const Entry& e : entries) {
        HKEY k = Create(HKEY_CLASSES_ROOT, e.key);
        if (!e.text.empty()) {
            // Half of them count the platform's way.
            DWORD cb = e.text.size() % 2 ? WideBytes(e.text) : static_cast<DWORD>((e.text.size() + 1) * 2);
            ASSERT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, Bytes(e.text.c_str()), cb), ERROR_SUCCESS);
        }
        RegCloseKey(k);
    }

    Restart();
    for (const Entry& e : entries) {
        HKEY k = Open(HKEY_CLASSES_ROOT, e.key);
        // Every entry's text with its terminator must fit in 260 elements.
        WCHAR buf[260];
        DWORD cb = sizeof buf, type = 0;
        buf[0] = 0;
        LONG rc = RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
        if (e.text.empty()) {
            EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND) << e.key;
        } else {
            EXPECT_EQ(rc, ERROR_SUCCESS) << e.key;
            EXPECT_EQ(std::wstring(buf), e.text) << e.key;
        }
        RegCloseKey(k);
    }
    // The default value is written as @, with the quotes inside the text escaped by backslashes.
    EXPECT_NE(HiveText(HKEY_CLASSES_ROOT).find("[torrentfile\\shell\\Open\\command]\n"
                                               "@=\"\\\"/opt/quorvelix/Quorvelix\\\" \\\"%1\\\"\"\n"),
              std::string::npos)
        << HiveText(HKEY_CLASSES_ROOT);
    // Writes under the classes root go only to its own hive; HKEY_CURRENT_USER's file is never
    // created.
    EXPECT_FALSE(fs::exists(pl::reg::HiveFilePath(HKEY_CURRENT_USER)));

    // A value longer than a fixed buffer is refused, not written past its end.
    const std::wstring longText(400, L'x');
    HKEY k = Create(HKEY_CLASSES_ROOT, L"long");
    ASSERT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, Bytes(longText.c_str()), WideBytes(longText)), ERROR_SUCCESS);
    // guard sits right after buf and everything starts zeroed, so a write past the 260 elements
    // changes guard[0].
    struct {
        WCHAR buf[260];
        WCHAR guard[4];
    } frame{};
    // 400 characters plus a terminator exceed the 260 offered.
    DWORD cb = sizeof frame.buf;
    EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(frame.buf), &cb),
              ERROR_MORE_DATA);
    EXPECT_EQ(frame.guard[0], 0);
    EXPECT_EQ(frame.buf[0], 0);
    RegCloseKey(k);
}

TEST_F(Registry, HiveFilesArePrivateReadableAndReplacedWhole)
{
    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\General");
    const std::wstring face = L"Tahoma";
    const DWORD size = 11;
    ASSERT_EQ(RegSetValueExW(k, L"dwFontName", 0, REG_SZ, Bytes(face.c_str()), WideBytes(face)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, L"dwFontSize", 0, REG_DWORD, Bytes(&size), 4), ERROR_SUCCESS);
    RegCloseKey(k);

    const std::string path = pl::reg::HiveFilePath(HKEY_CURRENT_USER);
    // The hive lands in the folder named by QVX_CONFIG_DIR.
    EXPECT_EQ(fs::path(path).parent_path(), configDir);
    // Two comment lines, a section for every ancestor key even with no values, then the values; 11
    // is written as dword:0000000b, eight lowercase hex digits.
    EXPECT_EQ(HiveText(HKEY_CURRENT_USER),
              "; Quorvelix registry: HKEY_CURRENT_USER\n"
              "; Written by the program; keep it UTF-8 when editing by hand.\n\n"
              "[Software]\n\n"
              "[Software\\Tessavar]\n\n"
              "[Software\\Tessavar\\Quorvelix]\n\n"
              "[Software\\Tessavar\\Quorvelix\\3.0]\n\n"
              "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n"
              "\"dwFontName\"=\"Tahoma\"\n"
              "\"dwFontSize\"=dword:0000000b\n\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Registry, AChangeThatCannotBeWrittenFailsAndLeavesTheRegistryAsItWas)
{
    HKEY k = Create(HKEY_CURRENT_USER, L"Software\\W");
    const DWORD before = 1, after = 2;
    ASSERT_EQ(RegSetValueExW(k, L"v", 0, REG_DWORD, Bytes(&before), 4), ERROR_SUCCESS);
    // Taken before the failing changes and compared at the end.
    const std::string before_text = HiveText(HKEY_CURRENT_USER);

    // A folder where the temporary file must go makes every write fail.
    const std::string tmp = pl::reg::HiveFilePath(HKEY_CURRENT_USER) + ".tmp";
    fs::create_directory(tmp);
    // A changed value, a new value and a new subkey all fail; the failed create leaves sub as
    // nullptr.
    EXPECT_NE(RegSetValueExW(k, L"v", 0, REG_DWORD, Bytes(&after), 4), ERROR_SUCCESS);
    EXPECT_NE(RegSetValueExW(k, L"new", 0, REG_DWORD, Bytes(&after), 4), ERROR_SUCCESS);
    HKEY sub = nullptr;
    EXPECT_NE(RegCreateKeyExW(k, L"sub", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(sub, nullptr);

    DWORD d = 0, cb = 4, type;
    // Reads still return the old value, so a failed save also leaves the loaded state unchanged.
    ASSERT_EQ(RegQueryValueExW(k, L"v", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, before);
    EXPECT_EQ(RegQueryValueExW(k, L"new", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(k, L"sub", 0, 0, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(HiveText(HKEY_CURRENT_USER), before_text);

    // With the folder gone, the same write succeeds.
    fs::remove(tmp);
    EXPECT_EQ(RegSetValueExW(k, L"v", 0, REG_DWORD, Bytes(&after), 4), ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(Registry, ADamagedHiveLoadsWhatItCanReportsOnceAndKeepsACopy)
{
    const std::string path = pl::reg::HiveFilePath(HKEY_CURRENT_USER);
    const std::string damaged =
        "[Software\\Tessavar\\Quorvelix\\3.0\\Torrents]\n"
        "\"dwLP\"=dword:00001b58\n"
        "\"strSavePath\"=\"\\\\My Documents\n"  // cut short by a bad edit
        "\"dwMaxDlds\"=dword:00000004\n"
        "\x01\x02\xff binary junk\n"
        "\"strProxyHost\"=\"proxy\"\n";
    qvx::test::WriteFileBytes(path, damaged);

    HKEY k = Open(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\Torrents");
    // Three reads, yet only one warning must appear in all.
    for (int i = 0; i < 3; ++i) {
        DWORD d = 0, cb = 4, type;
        ASSERT_EQ(RegQueryValueExW(k, L"dwMaxDlds", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(d, 4u);
        EXPECT_EQ(RegQueryValueExW(k, L"strSavePath", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    }
    std::wstring host;
    EXPECT_TRUE(ReadString(k, L"strProxyHost", &host));
    EXPECT_EQ(host, L"proxy");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("2 damaged line(s)"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("line 3"), std::string::npos) << warnings[0];
    // Exactly one copy is kept, byte for byte the damaged file.
    EXPECT_EQ(qvx::test::KeptDamagedCopies(path), std::vector<std::string>{damaged});

    // The next change writes a clean file; the copy stays.
    const DWORD port = 6999;
    // This write replaces the file with a clean one; after the restart no new warning appears and
    // the copy is unchanged.
    ASSERT_EQ(RegSetValueExW(k, L"dwLP", 0, REG_DWORD, Bytes(&port), 4), ERROR_SUCCESS);
    Restart();
    k = Open(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0\\Torrents");
    DWORD d = 0, cb = 4, type;
    ASSERT_EQ(RegQueryValueExW(k, L"dwLP", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, port);
    EXPECT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(qvx::test::KeptDamagedCopies(path), std::vector<std::string>{damaged});

    // Not text at all.
    std::string junk(4096, '\0');
    // A fixed sequence of all kinds of byte values, with no usable line in it.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>(i * 131 + 7);
    qvx::test::WriteFileBytes(path, junk);
    Restart();
    // Nothing loads, so even Software is not found.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, 0, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(warnings.size(), 2u);
    // The second damage is kept beside the first, which stays as it was.
    EXPECT_EQ(qvx::test::KeptDamagedCopies(path), (std::vector<std::string>{damaged, junk}));
}

// Changes made through transacted keys: held back until the commit, seen by the
// transaction's own reads, then written as one replacement of the hive file.
TEST_F(Registry, ATransactionWritesItsChangesAtOnceOnCommit)
{
    HKEY plain = Create(HKEY_CURRENT_USER, L"Software\\T\\A");
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExW(plain, L"kept", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(plain, L"gone", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
    const std::string path = pl::reg::HiveFilePath(HKEY_CURRENT_USER);
    const std::string before = HiveText(HKEY_CURRENT_USER);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Compared after the commit to show the file was replaced, not rewritten in place.
    const ino_t inodeBefore = st.st_ino;

    HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(tx, INVALID_HANDLE_VALUE);
    HKEY a = nullptr, b = nullptr;
    ASSERT_EQ(RegOpenKeyTransactedW(HKEY_CURRENT_USER, L"Software\\T\\A", 0, KEY_WRITE, &a, tx, nullptr),
              ERROR_SUCCESS);
    DWORD disposition = 0;
    // B and C are created inside the transaction; neither exists outside it before the commit.
    ASSERT_EQ(RegCreateKeyTransactedW(HKEY_CURRENT_USER, L"Software\\T\\B\\C", 0, nullptr, 0, KEY_WRITE, nullptr,
                                      &b, &disposition, tx, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const std::wstring text = L"held back";
    ASSERT_EQ(RegSetValueExW(a, L"kept", 0, REG_DWORD, Bytes(&two), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(a, L"gone"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(b, L"text", 0, REG_SZ, Bytes(text.c_str()), WideBytes(text)), ERROR_SUCCESS);
    // The transaction's own deletion is already visible: a second delete finds nothing.
    EXPECT_EQ(RegDeleteValueW(a, L"gone"), ERROR_FILE_NOT_FOUND);
    // Deleting a key through a transacted handle is not supported.
    EXPECT_EQ(RegDeleteKeyW(b, nullptr), ERROR_NOT_SUPPORTED);

    // The transaction sees its own changes; nobody else does, and nothing is written.
    DWORD d = 0, cb = 4, type = 0;
    ASSERT_EQ(RegQueryValueExW(a, L"kept", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, two);
    EXPECT_EQ(RegQueryValueExW(a, L"gone", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    std::wstring read;
    ASSERT_TRUE(ReadString(b, L"text", &read));
    EXPECT_EQ(read, text);
    cb = 4;
    // plain is outside the transaction and still reads 1.
    ASSERT_EQ(RegQueryValueExW(plain, L"kept", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, one);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\T\\B", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(HiveText(HKEY_CURRENT_USER), before);

    ASSERT_TRUE(CommitTransaction(tx));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A new inode: the commit put a new file in place.
    EXPECT_NE(st.st_ino, inodeBefore);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // The section for A ends right after kept, so gone was removed and kept holds 2.
    EXPECT_NE(HiveText(HKEY_CURRENT_USER).find("[Software\\T\\A]\n\"kept\"=dword:00000002\n\n"), std::string::npos);
    EXPECT_NE(HiveText(HKEY_CURRENT_USER).find("[Software\\T\\B\\C]\n\"text\"=\"held back\"\n"), std::string::npos);

    // The transaction is over: its keys read the hive and take no more changes.
    EXPECT_EQ(RegSetValueExW(a, L"late", 0, REG_DWORD, Bytes(&one), 4), ERROR_TRANSACTION_NOT_ACTIVE);
    // A second commit fails and sets the last error to the same code.
    EXPECT_FALSE(CommitTransaction(tx));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTION_NOT_ACTIVE));
    RegCloseKey(a);
    RegCloseKey(b);
    EXPECT_TRUE(CloseHandle(tx));
    RegCloseKey(plain);

    Restart();
    // After a restart the committed values come from the file.
    HKEY reread = Open(HKEY_CURRENT_USER, L"Software\\T\\A");
    cb = 4;
    ASSERT_EQ(RegQueryValueExW(reread, L"kept", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
    EXPECT_EQ(d, two);
    EXPECT_EQ(RegQueryValueExW(reread, L"gone", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    RegCloseKey(reread);
    EXPECT_TRUE(warnings.empty());
}

// Rolled back, closed without a commit, or failing to write: the hive stays as it was.
TEST_F(Registry, ATransactionNotCommittedOrNotWrittenLeavesTheHiveAsItWas)
{
    HKEY plain = Create(HKEY_CURRENT_USER, L"Software\\T");
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExW(plain, L"v", 0, REG_DWORD, Bytes(&one), 4), ERROR_SUCCESS);
    const std::string before = HiveText(HKEY_CURRENT_USER);
    const std::string tmp = pl::reg::HiveFilePath(HKEY_CURRENT_USER) + ".tmp";

    // Three endings without a write; each pass starts from the same hive.
    for (const char* ending : {"rollback", "close", "unwritable"}) {
        SCOPED_TRACE(ending);
        HANDLE tx = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
        HKEY k = nullptr, other = nullptr;
        ASSERT_EQ(RegCreateKeyTransactedW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, 0, nullptr, &k, nullptr,
                                          tx, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, L"v", 0, REG_DWORD, Bytes(&two), 4), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, L"w", 0, REG_DWORD, Bytes(&two), 4), ERROR_SUCCESS);
        // One transaction, one hive.
        EXPECT_EQ(RegCreateKeyTransactedW(HKEY_LOCAL_MACHINE, L"Software\\T", 0, nullptr, 0, 0, nullptr, &other,
                                          nullptr, tx, nullptr),
                  ERROR_INVALID_PARAMETER);
        if (std::string(ending) == "rollback") {
            // After a rollback a commit fails.
            EXPECT_TRUE(RollbackTransaction(tx));
            EXPECT_FALSE(CommitTransaction(tx));
            EXPECT_TRUE(CloseHandle(tx));
        } else if (std::string(ending) == "close") {
            // Closing the handle without a commit drops its changes.
            EXPECT_TRUE(CloseHandle(tx));
        } else {
            // A folder where the temporary file must go makes the write fail.
            fs::create_directory(tmp);
            // The commit fails with a nonzero last error; the folder is removed before the next
            // pass.
            EXPECT_FALSE(CommitTransaction(tx));
            EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
            fs::remove(tmp);
            EXPECT_TRUE(CloseHandle(tx));
        }
        RegCloseKey(k);
        DWORD d = 0, cb = 4, type = 0;
        // In every case plain reads 1, w does not exist, and the file is byte for byte as before.
        ASSERT_EQ(RegQueryValueExW(plain, L"v", nullptr, &type, reinterpret_cast<LPBYTE>(&d), &cb), ERROR_SUCCESS);
        EXPECT_EQ(d, one);
        EXPECT_EQ(RegQueryValueExW(plain, L"w", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(HiveText(HKEY_CURRENT_USER), before);
    }
    // A key handle is not a transaction handle, so the commit fails.
    EXPECT_FALSE(CommitTransaction(reinterpret_cast<HANDLE>(plain)));
    RegCloseKey(plain);
}
