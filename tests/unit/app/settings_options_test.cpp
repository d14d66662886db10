// The settings object: its registrations, loading and saving through the
// registry, the type rules of stored values and the loaded-before-saved rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/qvxOptions.h"
#include "app/qvxRegistry.h"
#include "framework/qvUtils.h"
#include "settings_test_util.h"

using namespace settings_test;

namespace {

// The all-ones DWORD that the table gives as the default of every limit setting, and that the load
// cases expect back unchanged when it is stored.
const DWORD kNoLimit = 0xFFFFFFFF;

// The registrations as the program defines them, in their order, written out
// independently of the code under test.
struct Registration {
    // Exactly one of number and text is non-null in every entry, because NUM and TXT each set one
    // and leave the other null; the tests branch on number to tell the two kinds apart.
    const wchar_t* name;
    DWORD qvxOptions::*number;
    CString qvxOptions::*text;
    // Only meaningful when number is set; TXT entries carry 0 here.
    DWORD numberDefault;
    const wchar_t* textDefault;
};

// Both macros take the bare member name and build a pointer to member, so the table can read and
// write that member on any qvxOptions object.
#define NUM(name, member, def) {name, &qvxOptions::member, nullptr, def, nullptr}
#define TXT(name, member, def) {name, nullptr, &qvxOptions::member, 0, def}

// Its order is part of what is checked: the registration test pairs kTable[i] with settings[i],
// and the round-trip test walks it twice to pair the values it set with the values it reads back.
// It holds 62 entries, 9 of them texts and 53 numbers.
const Registration kTable[] = {
    NUM(L"General.bCrash", bCrash, 1),
    NUM(L"Views.dwCurrSelect", dwCurrSelect, 0),
    NUM(L"Views.dwHomeDLDS", dwHomeDLDS, 0),
    NUM(L"General.dwFontSize", dwFontSize, 11),
    TXT(L"General.dwFontName", dwFontName, L"Tahoma"),
    NUM(L"General.bClearType", bClearType, 1),
    TXT(L"General.strDataFolder", strDataFolder, L""),
    NUM(L"General.bDontSaveLog", bDontSaveLog, 0),
    NUM(L"General.bDebugLog", bDebugLog, 0),
    NUM(L"General.bDebug", bDebug, 0),
    NUM(L"General.dwMaxLogSize", dwMaxLogSize, 2097152),
    NUM(L"General.bShowTimeStamp", bShowTimeStamp, 1),
    NUM(L"General.bVerbose", bVerbose, 1),
    NUM(L"General.bAutoScroll", bAutoScroll, 1),
    NUM(L"General.Transinterval", Transinterval, 300),
    NUM(L"General.AutoSave", AutoSave, 120000),
    NUM(L"Torrents.dwC", dwC, 256),
    NUM(L"Torrents.dwCE", dwCE, 30),
    NUM(L"Torrents.dwWR", dwWR, 5),
    NUM(L"Torrents.dwBPS", dwBPS, 0),
    NUM(L"Torrents.dwBPE", dwBPE, 0),
    NUM(L"Torrents.dwAT", dwAT, 2),
    NUM(L"Torrents.bDHT", bDHT, 1),
    NUM(L"Torrents.bfbDHT", bfbDHT, 0),
    NUM(L"Torrents.dwLP", dwLP, 6881),
    TXT(L"Torrents.strLPAddress", strLPAddress, L""),
    NUM(L"Torrents.dwPT", dwPT, 0),
    TXT(L"Torrents.strProxyHost", strProxyHost, L""),
    TXT(L"Torrents.strProxyName", strProxyName, L""),
    TXT(L"Torrents.strProxyPass", strProxyPass, L""),
    NUM(L"Torrents.dwPP", dwPP, 8080),
    NUM(L"Torrents.bLSD", bLSD, 1),
    NUM(L"Torrents.bUpnp", bUpnp, 1),
    NUM(L"Torrents.bNatPmp", bNatPmp, 1),
    NUM(L"Torrents.bUpex", bUpex, 1),
    NUM(L"Torrents.bMetaData", bMetaData, 1),
    NUM(L"Torrents.bBan", bBan, 1),
    TXT(L"Torrents.strSavePath", strSavePath, L"\\"),
    TXT(L"Torrents.strLastSavePath", strLastSavePath, L"\\"),
    NUM(L"Torrents.dwTorrentDownloadRateLimit", dwTorrentDownloadRateLimit, kNoLimit),
    NUM(L"Torrents.dwTorrentUploadRateLimit", dwTorrentUploadRateLimit, kNoLimit),
    NUM(L"Torrents.dwTorrentMaxConnection", dwTorrentMaxConnection, 30),
    NUM(L"Torrents.dwTorrentMaxUploads", dwTorrentMaxUploads, kNoLimit),
    NUM(L"Torrents.dwTorrentRatio", dwTorrentRatio, 1),
    NUM(L"Torrents.dwUploadRateLimit", dwUploadRateLimit, kNoLimit),
    NUM(L"Torrents.dwDownloadRateLimit", dwDownloadRateLimit, kNoLimit),
    NUM(L"Torrents.dwPollInterval", dwPollInterval, 2),
    NUM(L"Torrents.dwHalfOpen", dwHalfOpen, kNoLimit),
    NUM(L"Torrents.dwMaxConns", dwMaxConns, 100),
    NUM(L"Torrents.dwMaxDlds", dwMaxDlds, 4),
    NUM(L"Torrents.dwMaxSeeding", dwMaxSeeding, 2),
    NUM(L"Torrents.dwMaxActives", dwMaxActives, 6),
    NUM(L"Torrents.dwUploadSlotLimit", dwUploadSlotLimit, kNoLimit),
    NUM(L"Torrents.bMD", bMD, 0),
    TXT(L"Torrents.strMD", strMD, L"\\"),
    NUM(L"Torrents.dwAQLimit", dwAQLimit, 100),
    NUM(L"Torrents.dwPeerSort", dwPeerSort, 2),
    NUM(L"Torrents.dwSG", dwSG, 5),
    NUM(L"Downloads.dwSortBy", dwSortBy, 0),
    NUM(L"Torrents.dwOutEncPolicy", dwOutEncPolicy, 1),
    NUM(L"Torrents.dwInEncPolicy", dwInEncPolicy, 1),
    NUM(L"Torrents.dwOutEncMethod", dwOutEncMethod, 2),
};

#undef NUM
#undef TXT

// Everything before the first point, e.g. "Torrents.dwLP" gives "Torrents"; every name in kTable
// has a point, which this relies on.
std::wstring Section(const wchar_t* fullName)
{
    const wchar_t* dot = std::wcschr(fullName, L'.');
    return std::wstring(fullName, dot);
}

// Everything after the first point, e.g. "Torrents.dwLP" gives "dwLP".
std::wstring ValueName(const wchar_t* fullName)
{
    return std::wcschr(fullName, L'.') + 1;
}

// Clearing before and after every test keeps values stored by one test from being loaded by the
// next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettingsKeys(); }
    void TearDown() override { ClearSettingsKeys(); }
};

// Checks each registration against the independent table: name, which pointer is bound, default
// value and the protected flag.
TEST_F(SettingsTest, RegistersTheSixtyTwoSettingsInOrderWithTheirDefaultsAndMembers)
{
    qvxOptions opts;
    const auto& settings = opts.GetSettings();
    // An assert rather than an expect, so the loop below never indexes settings beyond its end.
    ASSERT_EQ(settings.size(), std::size(kTable));
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const Registration& r = kTable[i];
        const SettingEntry& e = *settings[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e.m_strName, CString(r.name)) << "position " << i + 1;
        // None of the program's own registrations uses the double pointer; only the hand-made
        // entry in the double test does.
        EXPECT_EQ(e.m_pdblValue, nullptr);
        if (r.number) {
            // Pointer equality shows that the entry is bound to this object's own member, so
            // loading through the entry changes the member.
            EXPECT_EQ(e.m_pdwValue, &(opts.*r.number));
            EXPECT_EQ(e.m_pstrValue, nullptr);
            EXPECT_EQ(opts.*r.number, r.numberDefault);
        } else {
            EXPECT_EQ(e.m_pstrValue, &(opts.*r.text));
            EXPECT_EQ(e.m_pdwValue, nullptr);
            EXPECT_EQ(opts.*r.text, CString(r.textDefault));
        }
        // Exactly one registration, the proxy password, is marked protected.
        EXPECT_EQ(e.m_bProtected, std::wstring(r.name) == L"Torrents.strProxyPass");
    }
    EXPECT_EQ(opts.m_nPendingFocus, 0);
    EXPECT_FALSE(opts.m_bCancelUrlDownload);
    // A fresh object counts as not loaded, which is what keeps its saves from writing anything
    // (see the never-loaded test).
    EXPECT_FALSE(opts.m_bLoaded);
}

// A size equal to the table after SetDefaults shows the registrations were rebuilt rather than
// appended a second time.
TEST_F(SettingsTest, SetDefaultsRegistersAfreshAndRestoresDefaults)
{
    qvxOptions opts;
    opts.dwMaxDlds = 9;
    opts.strSavePath = L"\\Elsewhere";
    opts.m_nPendingFocus = 4;
    opts.SetDefaults();
    EXPECT_EQ(opts.GetSettings().size(), std::size(kTable));
    EXPECT_EQ(opts.dwMaxDlds, 4u);
    EXPECT_EQ(opts.strSavePath, CString(L"\\"));
    EXPECT_EQ(opts.m_nPendingFocus, 0);
}

// With no keys present, Load must keep every default and create nothing, and the first save must
// write all four sections with every value.
TEST_F(SettingsTest, FirstStartKeepsEveryDefaultAndTheFirstSaveCreatesTheFourKeysWithEveryValue)
{
    {
        qvxOptions opts;
        opts.Load();
        EXPECT_TRUE(opts.m_bLoaded);
        for (const Registration& r : kTable) {
            SCOPED_TRACE(r.name);
            if (r.number) {
                EXPECT_EQ(opts.*r.number, r.numberDefault);
            } else {
                EXPECT_EQ(opts.*r.text, CString(r.textDefault));
            }
        }
        for (const wchar_t* section : kSections)
            EXPECT_FALSE(KeyExists(section)) << "loading must not create keys";
        // The save runs inside the scope, so the destructor's save has also run before the
        // registry is checked below.
        opts.Save();
    }
    for (const wchar_t* section : kSections)
        EXPECT_TRUE(KeyExists(section)) << section;
    for (const Registration& r : kTable) {
        SCOPED_TRACE(r.name);
        const StoredValue v = QueryValue(Section(r.name).c_str(), ValueName(r.name).c_str());
        ASSERT_TRUE(v.found);
        // The password goes in as REG_BINARY; its bytes are not checked here, only its type.
        if (std::wstring(r.name) == L"Torrents.strProxyPass") {
            EXPECT_EQ(v.type, static_cast<DWORD>(REG_BINARY));
        } else if (r.number) {
            ASSERT_EQ(v.type, static_cast<DWORD>(REG_DWORD));
            // A DWORD value must report exactly 4 bytes; the memcpy below reads those 4.
            EXPECT_EQ(v.reportedSize, 4u);
            DWORD stored = 0;
            std::memcpy(&stored, v.data.data(), 4);
            // A clean save always leaves the crash flag clear.
            EXPECT_EQ(stored, std::wstring(r.name) == L"General.bCrash" ? 0u : r.numberDefault);
        } else {
            ASSERT_EQ(v.type, static_cast<DWORD>(REG_SZ));
            const std::wstring def = r.textDefault;
            // E.g. the default "Tahoma" gives (6 + 1) * 2 = 14 bytes, and an empty default gives
            // 2.
            EXPECT_EQ(v.reportedSize, (def.size() + 1) * 2) << "UTF-16 count, terminator included";
            EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(v.data.data())), def);
        }
    }
}

// Every member gets a value other than its default, is saved by one object and is read back by
// another, so nothing can pass just by staying at the default.
TEST_F(SettingsTest, EveryStoredMemberRoundTripsThroughTheRegistry)
{
    // Distinct non-default values for every member: numbers across the range,
    // texts with separators, quotes, non-ASCII and a character beyond the BMP.
    const wchar_t* const kTexts[] = {L"Verdana",          L"\\My Documents\\Data\\", L"",
                                     L"10.0.0.7",         L"proxy.example",          L"user \"q\"",
                                     L"p\u00e4ss \U0001F511", L"\\Storage Card\\Torrents", L"\\Last\\\u00fcber",
                                     L"\\md"};
    // Includes the extremes 0, 0x80000000 and 0xFFFFFFFF; the seven values are cycled over all 53
    // numbers.
    const DWORD kNumbers[] = {0, 1, 0xFFFFFFFF, 7, 0x80000000, 65535, 123456789};
    std::vector<CString> texts;
    std::vector<DWORD> numbers;
    {
        qvxOptions opts;
        opts.Load();
        // Separate counters for texts and numbers, so the check loop below, which counts the same
        // way, pairs each member with the value it was given.
        size_t t = 0, n = 0;
        for (const Registration& r : kTable) {
            if (r.number) {
                // E.g. bDebug is the eighth number, so it gets kNumbers[7 % 7] = 0, which equals
                // its default 0 and is turned into 0x5A by the XOR below.
                DWORD v = kNumbers[n++ % std::size(kNumbers)];
                // A value equal to the default would look correct even if the save were lost, so
                // it is changed.
                if (v == r.numberDefault)
                    v ^= 0x5A;
                // These two pick from a list: only a value on it comes back.
                if (std::wstring(r.name) == L"Views.dwCurrSelect")
                    v = 3;
                // 11 is a sort column that Load keeps, as one of the load cases below shows.
                if (std::wstring(r.name) == L"Downloads.dwSortBy")
                    v = 11;
                opts.*r.number = v;
                numbers.push_back(v);
            } else {
                // E.g. strLPAddress, the third text, gets kTexts[2], the empty string, which
                // equals its default and so becomes "x".
                CString v = kTexts[t++ % std::size(kTexts)];
                if (v == CString(r.textDefault))
                    v += L"x";
                opts.*r.text = v;
                texts.push_back(v);
            }
        }
        opts.Save();
    }
    // A second object whose members start at their defaults, so every value it shows came from the
    // registry.
    qvxOptions reloaded;
    reloaded.Load();
    size_t t = 0, n = 0;
    for (const Registration& r : kTable) {
        SCOPED_TRACE(r.name);
        if (r.number) {
            // The crash flag is always stored as 0 by a full save, whatever it was set to.
            const DWORD expected = std::wstring(r.name) == L"General.bCrash" ? 0u : numbers[n];
            EXPECT_EQ(reloaded.*r.number, expected);
            ++n;
        } else {
            EXPECT_EQ(reloaded.*r.text, texts[t]);
            ++t;
        }
    }
}

// A double setting is stored as REG_SZ text and parsed on load; text that does not parse leaves
// the member as it was.
TEST_F(SettingsTest, DoubleSettingsRoundTripAsTextAndUnparsableTextKeepsTheDefault)
{
    qvxOptions opts;
    double value = 2.5e-3;
    // The third constructor argument is the double pointer; the DWORD and text pointers are null.
    SettingEntry entry(L"Torrents.dblTest", nullptr, &value, nullptr);
    opts.SaveSetting(entry);
    const StoredValue stored = QueryValue(L"Torrents", L"dblTest");
    ASSERT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    // The stored form is %e with six digits after the point.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(stored.data.data())), L"2.500000e-03");

    // Zeroing first shows that the load, not the earlier value, put 2.5e-3 back.
    value = 0;
    opts.LoadSetting(entry);
    EXPECT_DOUBLE_EQ(value, 2.5e-3);

    const wchar_t junk[] = L"not a number";
    // The size includes the terminator, since sizeof covers the whole array.
    PlantValue(L"Torrents", L"dblTest", REG_SZ, junk, sizeof(junk));
    value = 7.0;
    opts.LoadSetting(entry);
    EXPECT_DOUBLE_EQ(value, 7.0);
}

// Without a point the name has no section, so the save must create no key and the load must leave
// the value untouched.
TEST_F(SettingsTest, ANameWithoutAPointIsNeitherLoadedNorSaved)
{
    qvxOptions opts;
    DWORD value = 42;
    SettingEntry entry(L"NoSection", &value, nullptr, nullptr);
    opts.SaveSetting(entry);
    for (const wchar_t* section : kSections)
        EXPECT_FALSE(KeyExists(section));
    // The value is not stored under an empty section name either.
    EXPECT_FALSE(QueryValue(L"", L"NoSection").found);
    opts.LoadSetting(entry);
    EXPECT_EQ(value, 42u);
}

// Stored values that are not what the setting expects.
struct LoadCase {
    // Shown by PrintTo as the name of the case in the test output.
    const char* what;
    const wchar_t* section;
    const wchar_t* name;
    DWORD type;
    // An empty vector is planted as a null pointer with size 0.
    std::vector<BYTE> data;
    // As in Registration, exactly one of number and text is set, and it chooses which member and
    // which expected value are checked.
    DWORD qvxOptions::*number;
    CString qvxOptions::*text;
    DWORD expectedNumber;
    const wchar_t* expectedText;
};

// Found by gtest through argument lookup, so a failing case prints its description instead of raw
// bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<BYTE> Bytes(const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return std::vector<BYTE>(b, b + n);
}

std::vector<BYTE> Dword(DWORD v)
{
    return Bytes(&v, sizeof v);
}

// Includes the terminator: L"7000" gives (4 + 1) * sizeof(wchar_t) bytes.
std::vector<BYTE> Text(const wchar_t* s)
{
    return Bytes(s, (std::wcslen(s) + 1) * sizeof(wchar_t));
}

// Inherits the key clearing, so each case starts with only its one planted value.
class SettingsLoadCaseTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

// Plants one value, then loads a fresh object; every other setting stays at its default.
TEST_P(SettingsLoadCaseTest, TakesOnlyFittingValues)
{
    const LoadCase& c = GetParam();
    PlantValue(c.section, c.name, c.type, c.data.empty() ? nullptr : c.data.data(),
               static_cast<DWORD>(c.data.size()));
    qvxOptions opts;
    opts.Load();
    if (c.number) {
        EXPECT_EQ(opts.*c.number, c.expectedNumber);
    } else {
        EXPECT_EQ(opts.*c.text, CString(c.expectedText));
    }
}

// Four bytes, the size of a DWORD, so the case shows the type is checked and not only the size.
const std::vector<BYTE> kBinary4 = {1, 2, 3, 4};
// Eight bytes, the size of a REG_QWORD value.
const std::vector<BYTE> kQword = {0x58, 0x1B, 0, 0, 0, 0, 0, 0};
// One byte: too short to hold even a two-byte terminator.
const std::vector<BYTE> kOneByte = {'x'};

// The cases show that Load takes a value only when its type fits the member exactly, keeps numbers
// as stored except the start screen and sort column, which fall back to 0 outside their lists,
// finds value names regardless of case, and reads a password stored as plain REG_SZ.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoadCaseTest,
    ::testing::Values(
        LoadCase{"port stored as text is ignored", L"Torrents", L"dwLP", REG_SZ, Text(L"7000"), &qvxOptions::dwLP,
                 nullptr, 6881, nullptr},
        LoadCase{"limit 0xFFFFFFFF reads as no limit", L"Torrents", L"dwUploadRateLimit", REG_DWORD,
                 Dword(0xFFFFFFFF), &qvxOptions::dwUploadRateLimit, nullptr, kNoLimit, nullptr},
        LoadCase{"stored zero limit", L"Torrents", L"dwUploadRateLimit", REG_DWORD, Dword(0),
                 &qvxOptions::dwUploadRateLimit, nullptr, 0, nullptr},
        LoadCase{"four binary bytes are not a number", L"Torrents", L"dwMaxDlds", REG_BINARY, kBinary4,
                 &qvxOptions::dwMaxDlds, nullptr, 4, nullptr},
        LoadCase{"a QWORD is not a DWORD", L"Torrents", L"dwMaxDlds", REG_QWORD, kQword, &qvxOptions::dwMaxDlds,
                 nullptr, 4, nullptr},
        LoadCase{"out-of-range numbers are used as they stand", L"Torrents", L"dwMaxDlds", REG_DWORD, Dword(20),
                 &qvxOptions::dwMaxDlds, nullptr, 20, nullptr},
        LoadCase{"a start screen beyond Options gives Home", L"Views", L"dwCurrSelect", REG_DWORD, Dword(7),
                 &qvxOptions::dwCurrSelect, nullptr, 0, nullptr},
        LoadCase{"a start screen of -1 gives Home", L"Views", L"dwCurrSelect", REG_DWORD, Dword(0xFFFFFFFF),
                 &qvxOptions::dwCurrSelect, nullptr, 0, nullptr},
        LoadCase{"the Options screen is kept", L"Views", L"dwCurrSelect", REG_DWORD, Dword(3),
                 &qvxOptions::dwCurrSelect, nullptr, 3, nullptr},
        LoadCase{"a sort column beyond Date gives File Name", L"Downloads", L"dwSortBy", REG_DWORD, Dword(13),
                 &qvxOptions::dwSortBy, nullptr, 0, nullptr},
        LoadCase{"the Date column is kept", L"Downloads", L"dwSortBy", REG_DWORD, Dword(11), &qvxOptions::dwSortBy,
                 nullptr, 11, nullptr},
        LoadCase{"a listen port below 6000", L"Torrents", L"dwLP", REG_DWORD, Dword(80), &qvxOptions::dwLP,
                 nullptr, 80, nullptr},
        LoadCase{"value names are not case-sensitive", L"Torrents", L"DWMAXDLDS", REG_DWORD, Dword(3),
                 &qvxOptions::dwMaxDlds, nullptr, 3, nullptr},
        LoadCase{"an empty text is an empty save folder", L"Torrents", L"strSavePath", REG_SZ, Text(L""), nullptr,
                 &qvxOptions::strSavePath, 0, L""},
        LoadCase{"a text of one byte keeps the default", L"Torrents", L"strSavePath", REG_SZ, kOneByte, nullptr,
                 &qvxOptions::strSavePath, 0, L"\\"},
        LoadCase{"a text of no bytes keeps the default", L"Torrents", L"strSavePath", REG_SZ, {}, nullptr,
                 &qvxOptions::strSavePath, 0, L"\\"},
        LoadCase{"a number where a text belongs keeps the default", L"Torrents", L"strSavePath", REG_DWORD,
                 Dword(5), nullptr, &qvxOptions::strSavePath, 0, L"\\"},
        LoadCase{"an expandable text is not REG_SZ", L"General", L"dwFontName", REG_EXPAND_SZ, Text(L"Arial"),
                 nullptr, &qvxOptions::dwFontName, 0, L"Tahoma"},
        LoadCase{"a text beyond the BMP", L"General", L"dwFontName", REG_SZ, Text(L"F\U0001F600nt"), nullptr,
                 &qvxOptions::dwFontName, 0, L"F\U0001F600nt"},
        LoadCase{"a plain stored proxy password is read as it stands", L"Torrents", L"strProxyPass", REG_SZ,
                 Text(L"hunter2"), nullptr, &qvxOptions::strProxyPass, 0, L"hunter2"},
        LoadCase{"a damaged sealed proxy password keeps the default", L"Torrents", L"strProxyPass", REG_BINARY,
                 kBinary4, nullptr, &qvxOptions::strProxyPass, 0, L""}));

// An object that was never loaded must leave the hive byte for byte as it was, through both the
// explicit save and the destructor's save.
TEST_F(SettingsTest, SettingsThatWereNeverLoadedAreNeverWritten)
{
    const DWORD stored = 17;
    PlantValue(L"Torrents", L"dwMaxDlds", REG_DWORD, &stored, sizeof stored);
    const std::string before = HiveBytes();
    {
        qvxOptions opts;  // a start that ends before the settings are loaded
        opts.dwMaxDlds = 99;
        opts.strSavePath = L"\\Changed";
        opts.Save();
        // ...and the destructor saves once more.
    }
    EXPECT_EQ(HiveBytes(), before);
    DWORD now = 0;
    std::memcpy(&now, QueryValue(L"Torrents", L"dwMaxDlds").data.data(), 4);
    EXPECT_EQ(now, 17u);
    // Nothing created the General key, so no section was written at all.
    EXPECT_FALSE(KeyExists(L"General"));
}

// With no explicit Save, the destructor's save must still store the changed setting and a crash
// flag of 0.
TEST_F(SettingsTest, CleanSaveClearsTheCrashFlagAndTheDestructorSavesAgain)
{
    {
        qvxOptions opts;
        opts.Load();
        opts.bCrash = 1;  // the downloads list was loaded
        opts.dwSG = 8;
        // No explicit Save: the destructor's save is the one at exit.
    }
    const StoredValue crash = QueryValue(L"General", L"bCrash");
    ASSERT_TRUE(crash.found);
    DWORD value = 1;
    std::memcpy(&value, crash.data.data(), 4);
    EXPECT_EQ(value, 0u);
    DWORD sg = 0;
    std::memcpy(&sg, QueryValue(L"Torrents", L"dwSG").data.data(), 4);
    EXPECT_EQ(sg, 8u);

    qvxOptions opts;
    opts.Load();
    opts.bCrash = 1;
    opts.Save();
    // Save clears the member too, not only the stored value.
    EXPECT_EQ(opts.bCrash, 0u);
}

// The save while the program runs stores what a settings page changed, but
// not the crash mark: a run killed afterwards must still read as one that did
// not end cleanly. Before Load it writes nothing.
TEST_F(SettingsTest, ASaveWhileRunningKeepsTheStoredCrashMark)
{
    const DWORD dirty = 1;
    PlantValue(L"General", L"bCrash", REG_DWORD, &dirty, sizeof dirty);
    const std::string before = HiveBytes();
    {
        qvxOptions unloaded;
        unloaded.dwSG = 3;
        // SaveNow on an object that was never loaded leaves the hive unchanged, like Save.
        unloaded.SaveNow();
        EXPECT_EQ(HiveBytes(), before);
    }
    qvxOptions opts;
    opts.Load();
    opts.bCrash = 0;  // whatever the member holds, the stored mark stays
    opts.dwSG = 8;
    opts.SaveNow();
    DWORD crash = 0, sg = 0;
    std::memcpy(&crash, QueryValue(L"General", L"bCrash").data.data(), 4);
    std::memcpy(&sg, QueryValue(L"Torrents", L"dwSG").data.data(), 4);
    // The planted mark 1 survives even though the member holds 0, while dwSG is stored.
    EXPECT_EQ(crash, 1u);
    EXPECT_EQ(sg, 8u);
    EXPECT_EQ(opts.bCrash, 0u);
    opts.m_bLoaded = FALSE;  // no exit save from the destructor
}

// Searches the raw hive bytes for the password in the forms it could take if stored unsealed, then
// checks that a reload still gives the original back.
TEST_F(SettingsTest, TheProxyPasswordIsNeverStoredInTheClear)
{
    // The non-ASCII characters make the UTF-8 form differ from the UTF-16 one, so both searches
    // below are needed.
    const CString password = L"S3cr3t-P\u00e4ssw\u00f6rd";
    const std::string utf8 = "S3cr3t-P\xc3\xa4ssw\xc3\xb6rd";
    {
        qvxOptions opts;
        opts.Load();
        opts.strProxyHost = L"proxy.local";
        opts.strProxyPass = password;
        opts.Save();
    }
    const std::string hive = HiveBytes();
    ASSERT_FALSE(hive.empty());
    // Shows the hive text is searchable at all, so the misses below mean something.
    EXPECT_NE(hive.find("proxy.local"), std::string::npos) << "the hive is where the settings are";
    EXPECT_EQ(hive.find("S3cr3t"), std::string::npos);
    EXPECT_EQ(hive.find(utf8), std::string::npos);
    // Nor as the hex bytes of a binary value ("53,33,63,72,33,74" is "S3cr3t").
    EXPECT_EQ(hive.find("53,33,63,72,33,74"), std::string::npos);
    // The same hex search with the zero bytes that a two-byte encoding puts between characters.
    EXPECT_EQ(hive.find("53,00,33,00,63,00"), std::string::npos);
    EXPECT_EQ(QueryValue(L"Torrents", L"strProxyPass").type, static_cast<DWORD>(REG_BINARY));

    qvxOptions reloaded;
    reloaded.Load();
    // Load unseals the binary value back to the exact text that was saved.
    EXPECT_EQ(reloaded.strProxyPass, password);
}

TEST_F(SettingsTest, APlainStoredPasswordIsReadAndSealedAtTheNextSave)
{
    // sizeof the literal counts the terminator, as a REG_SZ value stored this way would.
    PlantValue(L"Torrents", L"strProxyPass", REG_SZ, L"plainpass", sizeof(L"plainpass"));
    ASSERT_NE(HiveBytes().find("plainpass"), std::string::npos);
    {
        qvxOptions opts;
        opts.Load();
        EXPECT_EQ(opts.strProxyPass, CString(L"plainpass"));
        // The save writes the password again, sealed as a binary value, in place of the plain
        // text.
        opts.Save();
    }
    EXPECT_EQ(HiveBytes().find("plainpass"), std::string::npos);
    qvxOptions reloaded;
    reloaded.Load();
    EXPECT_EQ(reloaded.strProxyPass, CString(L"plainpass"));
}

// An empty password saves and loads back as empty rather than as some non-empty sealed form.
TEST_F(SettingsTest, AnEmptyPasswordStaysEmpty)
{
    {
        qvxOptions opts;
        opts.Load();
        opts.Save();
    }
    qvxOptions reloaded;
    // A non-empty member before Load shows that Load overwrote it with the stored empty text.
    reloaded.strProxyPass = L"not loaded yet";
    reloaded.Load();
    EXPECT_EQ(reloaded.strProxyPass, CString(L""));
}

// The foundation library reads the data folder through the settings object that
// was constructed last and is still alive.
TEST_F(SettingsTest, TheDataFolderSettingIsBoundToTheLivingSettingsObject)
{
    // Kept so that the global object is left as it was found.
    const CString globalFolder = g_Options.strDataFolder;
    g_Options.strDataFolder = L"\\GlobalData\\";
    // GetDataFolder caches its result, so the cache is cleared before each reading that must
    // reflect a new binding.
    ResetFolderCachesForTests();
    {
        auto first = std::make_unique<qvxOptions>();
        auto second = std::make_unique<qvxOptions>();
        second->strDataFolder = L"\\Second";
        // The folder comes back with a trailing backslash added: "\Second" gives "\Second\".
        EXPECT_EQ(GetDataFolder(), CString(L"\\Second\\"));
        first.reset();  // out of order: the newest stays bound
        ResetFolderCachesForTests();
        EXPECT_EQ(GetDataFolder(), CString(L"\\Second\\"));
        second.reset();
    }
    ResetFolderCachesForTests();
    // Once both objects are destroyed, the folder is read through g_Options again.
    EXPECT_EQ(GetDataFolder(), CString(L"\\GlobalData\\"));
    g_Options.strDataFolder = globalFolder;
    ResetFolderCachesForTests();
}

}  // namespace
