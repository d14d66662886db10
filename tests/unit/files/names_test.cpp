// Wildcards, case folding and the text form of host names.

#include "files/detail/names.h"

#include <gtest/gtest.h>

using pl::files::DecodeHostName;
using pl::files::EncodeHostName;
using pl::files::EqualNoCase;
using pl::files::IsValidNewName;
using pl::files::MatchPattern;

TEST(Wildcards, MatchLikeThePlatform)
{
    // Matching ignores case. `?` stands for exactly one character, so "?.txt" rejects both
    // "ab.txt" and ".txt". A trailing ".*" or a lone trailing "." also accepts a name with no dot
    // at all.
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    } cases[] = {
        {L"*.*", L"README", true},  // no dot needed
        {L"*.*", L"a.txt", true},
        {L"*.*", L".hidden", true},
        {L"*", L"README", true},
        {L"*.torrent", L"A.TORRENT", true},
        {L"*.Torrent", L"linux.iso.torrent", true},
        {L"*.torrent", L"a.torrent.part", false},
        {L"*.torrent", L"torrent", false},
        {L"?.txt", L"a.txt", true},
        {L"?.txt", L"ab.txt", false},
        {L"?.txt", L".txt", false},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"*.", L"README", true},  // names without an extension
        {L"*.", L"a.txt", false},
        {L"README.*", L"README", true},
        {L"README.*", L"readme.md", true},
        {L"README.*", L"READMEX", false},
        {L"New Folder*", L"New Folder", true},
        {L"New Folder*", L"new folder12", true},
        {L"New Folder*", L"New Fold", false},
        {L"*a*b*", L"xxAxxBxx", true},
        {L"*a*b", L"ab_a", false},
        {L"qvxDLDs.wsv", L"QVXDLDS.WSV", true},
        {L"\u00c4*", L"\u00e4rger.txt", true},  // folding beyond ASCII
    };
    // Both strings go into the message, so a failing case can be told apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << "pattern " << testing::PrintToString(std::wstring(c.pattern))
                                                            << " name " << testing::PrintToString(std::wstring(c.name));
}

// Nine stars over 5000 characters: a matcher that retried every star at every position would not
// finish, so this bounds the work as well as the answer.
TEST(Wildcards, LongNamesDoNotExplode)
{
    std::wstring name(5000, L'a');
    // The name holds no 'b', so the match can fail only at the final letter, after every star has
    // had its chance.
    EXPECT_FALSE(MatchPattern(L"*a*a*a*a*a*a*a*a*b", name));
    // With a star at the end, the last star takes whatever is left, so the match succeeds.
    EXPECT_TRUE(MatchPattern(L"*a*a*a*a*a*a*a*a*", name));
}

TEST(Names, CaseFoldingCoversMoreThanAscii)
{
    EXPECT_TRUE(EqualNoCase(L"Storage Card", L"STORAGE card"));
    // Pairs outside ASCII must fold just as ASCII pairs do.
    EXPECT_TRUE(EqualNoCase(L"\u00c4\u00d6\u00dc", L"\u00e4\u00f6\u00fc"));
    EXPECT_TRUE(EqualNoCase(L"\u041f\u0420\u0418\u0412\u0415\u0422", L"\u043f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_FALSE(EqualNoCase(L"a", L"b"));
    // Strings of different length never compare equal, even when one is a prefix of the other.
    EXPECT_FALSE(EqualNoCase(L"abc", L"abcd"));
}

TEST(Names, EveryHostNameSurvivesTheRoundTrip)
{
    // Host names are bytes that need not be UTF-8. Each must come back byte for byte after
    // decoding to wide text and encoding again, so the device-side name always leads back to the
    // same host file.
    const std::string names[] = {
        "plain.txt",
        "caf\xc3\xa9",             // valid UTF-8
        "\xf0\x9f\x8e\x89.bin",    // outside the BMP
        "bad\xff\xfe",             // not UTF-8 at all
        "over\xc0\xaflong",        // overlong '/'
        "cut\xe2\x82",             // truncated sequence
        "sur\xed\xa0\x80rogate",   // encoded surrogate
    };
    for (const auto& n : names) {
        std::wstring w = DecodeHostName(n);
        EXPECT_EQ(EncodeHostName(w), n) << n;
    }
    // Valid UTF-8 decodes to its plain characters.
    EXPECT_EQ(DecodeHostName("caf\xc3\xa9"), L"caf\u00e9");
    // A byte that is not UTF-8 becomes one wide character of its own, and EncodeHostName turns
    // that character back into the same byte, as the loop above checks.
    EXPECT_EQ(DecodeHostName("bad\xff"), std::wstring(L"bad") + wchar_t(0xDCFF));
}

TEST(Names, NewNamesRefuseWhatThePlatformRefuses)
{
    // Empty names, the two dot entries, reserved punctuation and a control character are refused.
    // A leading dot, an inner space and non-ASCII letters stay allowed.
    for (const wchar_t* bad : {L"", L".", L"..", L"a:b", L"a*", L"a?", L"a\"b", L"a<b", L"a>b", L"a|b", L"a\tb"})
        EXPECT_FALSE(IsValidNewName(bad)) << testing::PrintToString(std::wstring(bad));
    for (const wchar_t* good : {L"New Folder", L".hidden", L"a.b.c", L"\u00e9t\u00e9", L"x y"})
        EXPECT_TRUE(IsValidNewName(good));
}
