// qvxRegistry: single values under the program's settings keys, with the
// platform's byte counts for text.
#include <gtest/gtest.h>

#include <string>

#include "app/qvxRegistry.h"
#include "settings_test_util.h"

using namespace settings_test;

namespace {

// Each test starts and ends with the program's settings keys removed, so no value stored by one
// test can reach another.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettingsKeys(); }
    void TearDown() override { ClearSettingsKeys(); }
    qvxRegistry reg;
};

TEST_F(RegistryStoreTest, SectionKeyIsUnderTheProgramsVersionKey)
{
    EXPECT_EQ(qvxRegistry::GetSectionKey(L"Torrents"), CString(L"Software\\Tessavar\\Quorvelix\\3.0\\Torrents"));
}

TEST_F(RegistryStoreTest, MissingKeysAndValuesGiveTheDefault)
{
    EXPECT_EQ(reg.ReadDword(L"Torrents", L"dwMaxDlds", 4), 4u);
    EXPECT_EQ(reg.ReadString(L"Torrents", L"strSavePath", L"\\"), CString(L"\\"));
    EXPECT_EQ(reg.ReadString(L"Torrents", L"strSavePath"), CString(L""));
    EXPECT_DOUBLE_EQ(reg.ReadDouble(L"Torrents", L"dbl", 1.5), 1.5);
    EXPECT_EQ(reg.ReadProtectedString(L"Torrents", L"strProxyPass", L"d"), CString(L"d"));
    // Writing another value creates the section key, so the reads after it cover a present key
    // with the value itself absent.
    ASSERT_TRUE(reg.WriteDword(L"Torrents", L"other", 1));
    EXPECT_EQ(reg.ReadDword(L"Torrents", L"dwMaxDlds", 4), 4u);
    EXPECT_EQ(reg.ReadString(L"Torrents", L"strSavePath", L"\\"), CString(L"\\"));
}

// The registry counts text in UTF-16 bytes, terminator included, whatever the
// size of a WCHAR; reading takes size / 2 - 1 units and keeps the text whole.
struct TextCase {
    const wchar_t* text;
    // Counts UTF-16 units plus the terminator, times two. For example, "abc" is 3 units plus 1,
    // giving 8. U+1F600 is a surrogate pair, 2 units plus 1, giving 6. "a\U0001F600b\U0001F511" is
    // 6 units plus 1, giving 14.
    DWORD utf16Bytes;
};

// Lets a failing case be named by its byte count instead of its wide text.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.utf16Bytes << " UTF-16 bytes";
}

class RegistryTextTest : public RegistryStoreTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RegistryTextTest, StoresPlatformByteCountsAndReadsTheWholeText)
{
    const TextCase& c = GetParam();
    ASSERT_TRUE(reg.WriteString(L"General", L"dwFontName", c.text));
    const StoredValue v = QueryValue(L"General", L"dwFontName");
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(v.reportedSize, c.utf16Bytes);
    EXPECT_EQ(reg.ReadString(L"General", L"dwFontName", L"default"), CString(c.text));
}

// Kept at namespace scope so that the pointer from c_str() stays valid for as long as the
// parameter cases are used.
const std::wstring kLong(300, L'w');

INSTANTIATE_TEST_SUITE_P(Texts, RegistryTextTest,
                         ::testing::Values(TextCase{L"abc", 8}, TextCase{L"", 2}, TextCase{L"\u00fc", 4},
                                           TextCase{L"\U0001F600", 6}, TextCase{L"a\U0001F600b\U0001F511", 14},
                                           TextCase{L"C:\\\"quoted\"\\", 26}, TextCase{kLong.c_str(), 602}));

TEST_F(RegistryStoreTest, NumbersKeepAllThirtyTwoBits)
{
    // These values cover both sides of the sign bit and all bits set. The default 12345 differs
    // from each one, so a read that falls back to it fails the check.
    for (DWORD v : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(reg.WriteDword(L"Downloads", L"dwSortBy", v));
        EXPECT_EQ(reg.ReadDword(L"Downloads", L"dwSortBy", 12345), v);
        const StoredValue stored = QueryValue(L"Downloads", L"dwSortBy");
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(stored.reportedSize, 4u);
    }
}

TEST_F(RegistryStoreTest, ProtectedTextsRoundTripWithoutTheirBytesInTheHive)
{
    // The secrets cover empty text, a single character, accented letters with a surrogate pair,
    // and format specifiers.
    const wchar_t* const kSecrets[] = {L"", L"x", L"Zebra-\u00e9t\u00e9-\U0001F511-Quartz", L"%s%n%1"};
    for (const wchar_t* secret : kSecrets) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(secret)));
        ASSERT_TRUE(reg.WriteProtectedString(L"Torrents", L"strProxyPass", secret));
        EXPECT_EQ(QueryValue(L"Torrents", L"strProxyPass").type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(reg.ReadProtectedString(L"Torrents", L"strProxyPass", L"default"), CString(secret));
    }
    // Only the last secret is still stored here, and its ASCII part must not appear in the hive
    // file's bytes.
    EXPECT_EQ(HiveBytes().find("Quartz"), std::string::npos);
    // A plain reader sees no text there.
    EXPECT_EQ(reg.ReadString(L"Torrents", L"strProxyPass", L"none"), CString(L"none"));
}

TEST_F(RegistryStoreTest, ATamperedSealedValueGivesTheDefault)
{
    ASSERT_TRUE(reg.WriteProtectedString(L"Torrents", L"strProxyPass", L"secret"));
    StoredValue v = QueryValue(L"Torrents", L"strProxyPass");
    // Only the first reportedSize bytes are taken, because QueryValue's buffer holds cb * 2 +
    // sizeof(WCHAR) bytes.
    std::vector<BYTE> blob(v.data.begin(), v.data.begin() + v.reportedSize);
    ASSERT_FALSE(blob.empty());
    // Flipping one bit of the middle byte must make the read give the default, not altered text.
    blob[blob.size() / 2] ^= 0x01;
    PlantValue(L"Torrents", L"strProxyPass", REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    EXPECT_EQ(reg.ReadProtectedString(L"Torrents", L"strProxyPass", L"default"), CString(L"default"));
}

}  // namespace
