/*
 * Exercises the utility helpers: byte-size, byte-count and duration text, rate-limit unit
 * conversion, UTF-8 and code-page conversion, data-folder lookup, directory-chain creation, clock
 * offset and registry default strings. Folder tests clear the folder caches before and after and
 * point the data-folder setting at a local string, then clear it. Device paths starting with a
 * backslash land under the sandbox's device root, which the tests inspect with std::filesystem.
 */
#include "framework/qvUtils.h"

#include "sandbox.h"

#include <gtest/gtest.h>
#include <winfile.h>
#include <winreg.h>

#include <filesystem>

// The cases pin the unit switch: up to 1024 bytes stays in B, 1025 already gives 1 KB, 1048575
// bytes is about 1023.999 KB and shows as 1024 KB, and 5 × 2^40 bytes expects "?" as its unit.
TEST(qvUtils, FormatByteSize)
{
    struct Case {
        INT64 bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 B"},           {1000, L"1000 B"},        {1024, L"1024 B"},     {1025, L"1 KB"},
        {1536, L"1.5 KB"},     {1048575, L"1024 KB"},    {1023488, L"999.5 KB"}, {123456789, L"118 MB"},
        {5LL << 40, L"5 ?"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatByteSize(c.bytes, TRUE), c.text) << c.bytes;
    // With FALSE the exact count is shown with thousands separators instead of a larger unit.
    EXPECT_STREQ(FormatByteSize(1234567, FALSE), L"1,234,567 B");
}

TEST(qvUtils, FormatByteCountExact)
{
    EXPECT_STREQ(FormatByteCountExact(0), L"0 B");
    EXPECT_STREQ(FormatByteCountExact(1050), L"1,050 B");
    EXPECT_STREQ(FormatByteCountExact(1234567), L"1,234,567 B");
    EXPECT_STREQ(FormatByteCountExact(100), L"100 B");
}

// Hours keep counting past 24: 89999 s is still 24:59:59, and only 90000 s (25 h) shows a day
// part. 200000 s is 2 days (172800 s) plus 27200 s, which is 07:33:20.
TEST(qvUtils, FormatDuration)
{
    struct Case {
        DWORD seconds;
        const wchar_t* text;
    } cases[] = {{0, L"00:00:00"},      {3661, L"01:01:01"},         {86400, L"24:00:00"},
                 {89999, L"24:59:59"},  {90000, L"1 d 01:00:00"},    {200000, L"2 d 07:33:20"}};
    for (const auto& c : cases)
        EXPECT_STREQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// Only 1 to 1000 KB become byte limits (× 1024); 0 and anything above 1000 map to -1. Back to KB
// the division floors and -1 gives 0.
TEST(qvUtils, RateLimitUnits)
{
    EXPECT_EQ(KilobytesToBytesLimit(0), -1);
    EXPECT_EQ(KilobytesToBytesLimit(1), 1024);
    EXPECT_EQ(KilobytesToBytesLimit(1000), 1024000);
    EXPECT_EQ(KilobytesToBytesLimit(1001), -1);
    EXPECT_EQ(BytesToKilobytes(-1), 0);
    EXPECT_EQ(BytesToKilobytes(1023), 0);
    EXPECT_EQ(BytesToKilobytes(2048), 2);
}

TEST(qvUtils, TextConversions)
{
    // The clef lies outside the 16-bit range, so it arrives as a surrogate pair and must come out
    // as one four-byte sequence.
    EXPECT_EQ(WideToUtf8(L"Grüße 𝄞"), "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9d\x84\x9e");
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(nullptr), "");
    EXPECT_EQ(WideToMultiByte(CString(L"ab"), 0), "ab");
    EXPECT_EQ(Utf8ToWString("Gr\xc3\xbc\xc3\x9f" "e"), L"Grüße");
    // Everything up to and including the last slash of either kind is kept; a name without any
    // separator gives an empty string.
    EXPECT_STREQ(StripFileName(L"\\My Documents\\a.torrent"), L"\\My Documents\\");
    EXPECT_STREQ(StripFileName(L"dir/sub\\x/y.txt"), L"dir/sub\\x/");
    EXPECT_STREQ(StripFileName(L"bare.txt"), L"");
}

// A set folder is used as given, with a trailing backslash added, and is not created on the
// device.
TEST(qvUtils, DataFolderFromTheSettingIsNotCreated)
{
    ResetFolderCachesForTests();
    CString setting = L"\\Custom\\Place";
    SetDataFolderSetting(&setting);
    EXPECT_STREQ(GetDataFolder(), L"\\Custom\\Place\\");
    EXPECT_EQ(GetFileAttributesW(L"\\Custom\\Place"), INVALID_FILE_ATTRIBUTES);
    // The setting points at a local string that dies with this test, so it must be cleared before
    // returning.
    SetDataFolderSetting(nullptr);
    ResetFolderCachesForTests();
}

// An empty setting gives the default folder under the app-data folder; it is created on disk and
// written back into the setting.
TEST(qvUtils, DefaultDataFolderIsCreatedAndStoredInTheSetting)
{
    ResetFolderCachesForTests();
    CString setting;
    SetDataFolderSetting(&setting);
    CString folder = GetDataFolder();
    EXPECT_EQ(folder, GetAppDataFolder() + L"Quorvelx\\");
    EXPECT_EQ(setting, folder);
    // The trailing backslash is cut off before asking for attributes.
    DWORD attributes = GetFileAttributesW(folder.Left(folder.GetLength() - 1));
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    CString torrents = GetTorrentsFolder();
    EXPECT_EQ(torrents, folder + L"Torrents\\");
    EXPECT_NE(GetFileAttributesW(torrents.Left(torrents.GetLength() - 1)), INVALID_FILE_ATTRIBUTES);
    SetDataFolderSetting(nullptr);
    ResetFolderCachesForTests();
}

// A data file still at the device root is copied into the data folder and the original stays; a
// later call must not copy over a file already there.
TEST(qvUtils, DataFileAtTheRootIsCopiedOnce)
{
    ResetFolderCachesForTests();
    CString setting = L"\\DataHere";
    SetDataFolderSetting(&setting);
    auto root = qvx::test::Sandbox::Current().DeviceRoot();
    qvx::test::WriteFileBytes(root / "legacy.dat", "old");

    CString path = GetDataFilePath(L"legacy.dat");
    EXPECT_STREQ(path, L"\\DataHere\\legacy.dat");
    EXPECT_EQ(qvx::test::ReadFileBytes(root / "DataHere" / "legacy.dat"), "old");
    EXPECT_TRUE(std::filesystem::exists(root / "legacy.dat"));

    qvx::test::WriteFileBytes(root / "DataHere" / "legacy.dat", "changed");
    GetDataFilePath(L"legacy.dat");
    EXPECT_EQ(qvx::test::ReadFileBytes(root / "DataHere" / "legacy.dat"), "changed");
    SetDataFolderSetting(nullptr);
    ResetFolderCachesForTests();
}

// The last part is taken as a file name, so only the folders before it are made.
TEST(qvUtils, CreateDirectoryChainCreatesEveryFolderButTheLast)
{
    auto root = qvx::test::Sandbox::Current().DeviceRoot();
    EXPECT_TRUE(CreateDirectoryChain(L"\\chain\\one\\two\\file.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "chain" / "one" / "two"));
    EXPECT_FALSE(std::filesystem::exists(root / "chain" / "one" / "two" / "file.txt"));
}

// The stored offset is in minutes and is subtracted: 480 moves noon back 8 hours, and -60 stored
// as a DWORD moves it forward 1 hour.
TEST(qvUtils, ApplyGmtOffset)
{
    struct Case {
        DWORD offset;
        double hoursMoved;
    } cases[] = {{480, -8.0}, {static_cast<DWORD>(-60), 1.0}};
    for (const auto& c : cases) {
        // Each case clears the caches before writing its value so the new offset is read, not the
        // last case's one.
        ResetFolderCachesForTests();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Clock", 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"GMT_OFFSET", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.offset), 4);
        RegCloseKey(key);

        COleDateTime noon(2024, 5, 1, 12, 0, 0);
        COleDateTime moved = ApplyGmtOffset(noon);
        // m_dt counts days, so the difference times 24 gives hours.
        EXPECT_NEAR((moved.m_dt - noon.m_dt) * 24.0, c.hoursMoved, 1e-6);
        EXPECT_EQ(moved.GetStatus(), COleDateTime::valid);
    }
    ResetFolderCachesForTests();
}

// The size passed is in bytes: four characters fit "abc" with its zero exactly, three must fail
// and leave an empty string.
TEST(qvUtils, RegGetDefaultStringTakesAValueThatExactlyFillsTheBuffer)
{
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"qvxtest.fill", L"abc");
    WCHAR buffer[8];
    // "abc" and its zero fill four characters.
    const DWORD unit = sizeof(WCHAR);
    struct Case {
        DWORD bytes;
        BOOL ok;
        const wchar_t* text;
    } cases[] = {{4 * unit, TRUE, L"abc"}, {8 * unit, TRUE, L"abc"}, {3 * unit, FALSE, L""}};
    for (const Case& c : cases) {
        // Filling with 'x' makes a missing terminator or an untouched buffer show up in the string
        // check.
        std::fill(std::begin(buffer), std::end(buffer), L'x');
        EXPECT_EQ(RegGetDefaultString(HKEY_CLASSES_ROOT, L"qvxtest.fill", buffer, c.bytes), c.ok) << c.bytes;
        EXPECT_STREQ(buffer, c.text) << c.bytes;
    }
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"qvxtest.empty", L"");
    // An empty default value counts as failure, the same as a missing key.
    EXPECT_FALSE(RegGetDefaultString(HKEY_CLASSES_ROOT, L"qvxtest.empty", buffer, sizeof(buffer)));
    EXPECT_FALSE(RegGetDefaultString(HKEY_CLASSES_ROOT, L"qvxtest.none", buffer, sizeof(buffer)));
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"qvxtest.fill");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"qvxtest.empty");
}
