#include "text/detail/utf.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

const std::wstring kMixed = L"A\u00e9\u20ac\U0001F600z";  // 1, 2, 3 and 4 UTF-8 bytes

TEST(Utf16, EncodesBmpAndSurrogatePairs)
{
    EXPECT_EQ(pl::Utf16LEFromWide(L"A\u00e9"), Bytes({0x41, 0, 0xE9, 0}));
    EXPECT_EQ(pl::Utf16LEFromWide(L"\U0001F600"), Bytes({0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(pl::Utf16LEFromWide(L"\U0010FFFF"), Bytes({0xFF, 0xDB, 0xFF, 0xDF}));
    EXPECT_EQ(pl::Utf16Length(kMixed), 6u);
}

TEST(Utf16, InvalidWideValuesBecomeReplacement)
{
    std::wstring bad;
    bad.push_back(static_cast<wchar_t>(0xD800));
    bad.push_back(static_cast<wchar_t>(0x110000));
    EXPECT_EQ(pl::Utf16LEFromWide(bad), Bytes({0xFD, 0xFF, 0xFD, 0xFF}));
}

TEST(Utf16, RoundTripsNonBmp)
{
    EXPECT_EQ(pl::WideFromUtf16LE(pl::Utf16LEFromWide(kMixed)), kMixed);
}

// Cutting the bytes of "A😀z" anywhere never loses the complete characters
// before the cut and never yields more than one replacement for the broken end.
TEST(Utf16, EveryTruncationBoundary)
{
    const std::string full = pl::Utf16LEFromWide(L"A\U0001F600z");
    ASSERT_EQ(full.size(), 8u);
    const std::wstring R(1, static_cast<wchar_t>(0xFFFD));
    const std::wstring expected[] = {
        L"",       // 0
        R,         // 1: odd byte
        L"A",      // 2
        L"A" + R,  // 3: odd byte
        L"A" + R,  // 4: lone high surrogate
        L"A" + R + R,  // 5: lone high surrogate, odd byte
        L"A\U0001F600",
        L"A\U0001F600" + R,
        L"A\U0001F600z",
    };
    for (size_t cut = 0; cut <= full.size(); ++cut)
        EXPECT_EQ(pl::WideFromUtf16LE(std::string_view(full).substr(0, cut)), expected[cut]) << "cut " << cut;
}

TEST(Utf16, LoneSurrogatesBecomeReplacement)
{
    const std::wstring R(1, static_cast<wchar_t>(0xFFFD));
    EXPECT_EQ(pl::WideFromUtf16LE(Bytes({0x00, 0xDC, 0x41, 0x00})), R + L"A");  // low without high
    EXPECT_EQ(pl::WideFromUtf16LE(Bytes({0x00, 0xD8, 0x41, 0x00})), R + L"A");  // high without low
    EXPECT_EQ(pl::WideFromUtf16LE(Bytes({0x00, 0xD8, 0x00, 0xD8, 0x00, 0xDC})), R + L"\U00010000");
}

TEST(Utf8, RoundTrip)
{
    EXPECT_EQ(pl::Utf8FromWide(kMixed), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(pl::WideFromUtf8(pl::Utf8FromWide(kMixed)), kMixed);
}

TEST(Utf8, MalformedInputBecomesReplacementPerSubpart)
{
    const std::wstring R(1, static_cast<wchar_t>(0xFFFD));
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"\x80", R},                        // stray continuation
        {"\xC0\xAF", R + R},                // overlong '/'
        {"\xE0\x80\xAF", R + R + R},        // overlong three-byte
        {"\xED\xA0\x80", R + R + R},        // encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},                // truncated four-byte sequence: one subpart
        {"\xE2\x82x", R + L"x"},            // truncated, then ASCII survives
        {"a\xFF" "b", L"a" + R + L"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pl::WideFromUtf8(c.in), c.out) << testing::PrintToString(c.in);
}

}  // namespace
