// The hive file format on its own: every kind of value and name survives a write
// and a read, and damaged input is skipped line by line without harm.
#include "registry/detail/config_files.h"
#include "registry/detail/hive.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <random>

using namespace pl::reg;

namespace {

// Builds a value held as wide text; Bytes below builds a raw byte value and leaves isText at its
// default.
Value Text(DWORD type, std::wstring text)
{
    Value v;
    v.type = type;
    v.isText = true;
    v.text = std::move(text);
    return v;
}

Value Bytes(DWORD type, std::string bytes)
{
    Value v;
    v.type = type;
    v.bytes = std::move(bytes);
    return v;
}

// Compares names and values, then walks both subkey maps in step; this needs the size check first
// and both maps iterating in the same key order.
bool SameTree(const Key& a, const Key& b)
{
    if (a.name != b.name || a.values != b.values || a.subkeys.size() != b.subkeys.size())
        return false;
    for (auto ia = a.subkeys.begin(), ib = b.subkeys.begin(); ia != a.subkeys.end(); ++ia, ++ib)
        if (ia->first != ib->first || !SameTree(*ia->second, *ib->second))
            return false;
    return true;
}

}  // namespace

TEST(HiveFormat, EveryValueKindAndAwkwardNameSurvivesWriteAndRead)
{
    Key root;
    root.SetValue(L"", Text(1, L"root default"));
    Key& k = root.Ensure(L"Software").Ensure(L"Tessavar").Ensure(L"Quorvelix").Ensure(L"3.0");
    k.SetValue(L"", Text(1, L"default"));
    k.SetValue(L"plain", Text(1, L"Tahoma"));
    k.SetValue(L"empty", Text(1, L""));
    k.SetValue(L"escapes", Text(1, L"q\"uote\\back\nline\rret\ttab\x01\x7f end"));
    k.SetValue(L"unicode", Text(1, L"caf\u00e9 \u4e2d\u6587 \U0001F600"));
    // A lone surrogate, a unit beyond the Unicode range and an all-ones unit are not scalar
    // values, yet must still survive the round trip.
    k.SetValue(L"not scalar", Text(1, std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b',
                                                   static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)}));
    k.SetValue(L"expand", Text(2, L"%HOME%\\files"));
    // The explicit length of 12 keeps the embedded NULs: "one" plus NUL is 4 units and "two \"2\""
    // plus NUL is 8.
    k.SetValue(L"multi", Text(7, std::wstring(L"one\0two \"2\"\0", 12)));
    k.SetValue(L"multi empty", Text(7, L""));
    k.SetValue(L"dword", Bytes(4, std::string("\xff\xff\xff\xff", 4)));
    // A dword with only two bytes must keep its length rather than being padded.
    k.SetValue(L"short dword", Bytes(4, std::string("\x01\x02", 2)));
    k.SetValue(L"binary", Bytes(3, std::string("\x00\x01\xfe\xff", 4)));
    k.SetValue(L"empty binary", Bytes(3, ""));
    k.SetValue(L"qword", Bytes(11, std::string("\x01\0\0\0\0\0\0\x80", 8)));
    k.SetValue(L"raw string byte", Bytes(1, "A"));
    k.SetValue(L"none", Bytes(0, ""));
    k.SetValue(L"name \"with\" = and \\", Text(1, L"x"));
    k.Ensure(L"Empty key");
    k.Ensure(L"100% [odd] key \u00e9\t");
    k.Ensure(L" spaced ").Ensure(L"deeper");

    const std::string text = SerializeHive(root, "HKEY_CURRENT_USER");
    ParseReport report;
    auto back = ParseHive(text, &report);
    EXPECT_EQ(report.badLines, 0u) << text;
    EXPECT_TRUE(SameTree(root, *back)) << text;
    // Writing the parsed tree again must give byte-identical text, so the output is a fixed point
    // of read and write.
    EXPECT_EQ(SerializeHive(*back, "HKEY_CURRENT_USER"), text);

    // What a person editing the file sees.
    EXPECT_NE(text.find("[Software\\Tessavar\\Quorvelix\\3.0]\n@=\"default\"\n\"plain\"=\"Tahoma\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"dword\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("\"binary\"=hex:00,01,fe,ff\n"), std::string::npos);
    EXPECT_NE(text.find("\"multi\"=multi:\"one\",\"two \\\"2\\\"\"\n"), std::string::npos);
    EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos);
    // Header characters such as %, brackets and tab appear as %{hex}, while é is written as UTF-8
    // bytes.
    EXPECT_NE(text.find("[Software\\Tessavar\\Quorvelix\\3.0\\100%{25} %{5b}odd%{5d} key \xc3\xa9%{9}]"),
              std::string::npos);
}

TEST(HiveFormat, DamagedLinesAreSkippedAndTheRestIsKept)
{
    struct Case {
        std::string line;
    };
    const Case bad[] = {
        {"garbage"},
        {"\"a\"=dword:xyz"},
        {"\"a\"="},
        {"\"a\"=\"unterminated"},
        {"\"a\"=\"bad \\q escape\""},
        {"\"a\"=\"nul \\u{0} inside\""},
        {"\"a\"=\"\\u{zz}\""},
        {"\"a\"=hex:1,2,zz"},
        {"\"a\"=hex(4:01"},
        {"\"a\"=\"x\" trailing"},
        {"\"a\"=multi:\"x\" \"y\""},
        {"\"unterminated name=\"x\""},
        {"@ \"x\""},
        {"\"a\"=expand:nothing"},
        {std::string("\"a\"=\"raw \0 NUL\"", 15)},
        {std::string("\"a\0b\"=\"x\"", 9)},
    };
    for (const Case& c : bad) {
        std::string text = "[Good]\n\"before\"=dword:00000001\n";
        text += c.line;
        text += "\n\"after\"=\"kept\"\n";
        ParseReport report;
        auto root = ParseHive(text, &report);
        EXPECT_EQ(report.badLines, 1u) << c.line;
        EXPECT_EQ(report.firstBadLine, 3u) << c.line;
        // The key was written as "Good", so this lookup shows that Find ignores case.
        Key* good = root->Find(L"good");
        ASSERT_NE(good, nullptr) << c.line;
        EXPECT_NE(good->FindValue(L"before"), nullptr) << c.line;
        ASSERT_NE(good->FindValue(L"after"), nullptr) << c.line;
        EXPECT_EQ(good->FindValue(L"after")->text, L"kept");
        // Exactly two values shows that the bad line added nothing to the key.
        EXPECT_EQ(good->values.size(), 2u) << c.line;
    }
}

TEST(HiveFormat, ValuesUnderADamagedHeaderOrBeforeAnyHeaderAreDropped)
{
    const std::string text =
        "\xEF\xBB\xBF; comment\r\n"
        "\"orphan\"=\"x\"\r\n"
        "[a\\\\b]\r\n"
        "\"lost\"=\"x\"\r\n"
        "[a\\%{zz}]\r\n"
        "\"lost too\"=\"x\"\r\n"
        "[unclosed\r\n"
        "[A\\B]\r\n"
        "# comment\r\n"
        "\"v\"=dword:2a\r\n"
        "[a\\b]\r\n"
        "\"w\"=\"merged\"\r\n";
    ParseReport report;
    auto root = ParseHive(text, &report);
    EXPECT_EQ(report.badLines, 6u);
    EXPECT_EQ(report.firstBadLine, 2u);
    // The damaged headers created nothing; [A\B] and [a\b] are one key named as first seen.
    ASSERT_EQ(root->subkeys.size(), 1u);
    Key* a = root->Find(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, L"A");
    ASSERT_EQ(a->subkeys.size(), 1u);
    Key* b = a->Find(L"B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, L"B");
    ASSERT_EQ(b->values.size(), 2u);
    // dword:2a is stored as four little-endian bytes, and the lookup with "V" finds "v" regardless
    // of case.
    EXPECT_EQ(b->FindValue(L"V")->bytes, std::string("\x2a\0\0\0", 4));
    EXPECT_EQ(b->FindValue(L"w")->text, L"merged");
}

TEST(HiveFormat, MutatedFilesNeverCrashAndReachAStableFormAfterOneWrite)
{
    Key root;
    Key& k = root.Ensure(L"Software").Ensure(L"Test");
    k.SetValue(L"s", Text(1, L"some \"text\" \u00e9"));
    k.SetValue(L"m", Text(7, std::wstring(L"a\0b\0", 4)));
    k.SetValue(L"d", Bytes(4, std::string("\1\2\3\4", 4)));
    k.SetValue(L"b", Bytes(3, "xyz"));
    k.Ensure(L"%sub]");
    const std::string seed = SerializeHive(root, "T");

    // The fixed seed makes the 3000 mutated files the same on every run.
    std::mt19937 rng(12345);
    const char alphabet[] = "[]\\\"@=:,%{}u0123456789abcdefxhmultidwordexpand \n\r\t;#\xc3\xa9\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        // Each round makes 1 to 8 edits. Each edit either replaces a byte, erases 1 to 4 bytes, or
        // inserts one character from an alphabet rich in the format's own syntax.
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            // Subtracting 1 from sizeof keeps the string's terminating NUL out of the choices.
            case 0: text[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            case 1: text.erase(at, 1 + rng() % 4); break;
            default: text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
            }
        }
        // Whatever the damage, text written from the first parse must parse with no bad lines and
        // write back unchanged.
        auto once = ParseHive(text);
        const std::string written = SerializeHive(*once, "T");
        ParseReport report;
        auto twice = ParseHive(written, &report);
        ASSERT_EQ(report.badLines, 0u) << text;
        ASSERT_EQ(SerializeHive(*twice, "T"), written) << text;
    }
}

// What a failed write reports: a full disk, a quota and a file-size limit all
// read as a full disk to the caller, never as an unknown write error.
TEST(ConfigFiles, WriteErrorsMapToThePlatformsCodes)
{
    struct Case {
        int err;
        LONG code;
    } cases[] = {
        {0, ERROR_SUCCESS},           {ENOSPC, ERROR_DISK_FULL},    {EDQUOT, ERROR_DISK_FULL},
        {EFBIG, ERROR_DISK_FULL},     {EACCES, ERROR_ACCESS_DENIED}, {EROFS, ERROR_ACCESS_DENIED},
        {ENOENT, ERROR_PATH_NOT_FOUND}, {EIO, ERROR_CANTWRITE},
    };
    // Each errno must map to its listed code, with 0 reading as success.
    for (const Case& c : cases)
        EXPECT_EQ(pl::cfg::Win32ErrorFromErrno(c.err), c.code) << c.err;
}
