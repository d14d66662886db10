/*
 * Checks the system string comparison and the lstrcmp pair against fixed expectations. Most cases
 * run through one helper over a table of flag sets and string pairs, and each pair is checked in
 * both orders. Separate tests cover explicit character counts, rejected arguments, strings
 * thousands of characters long and the sign-only results of lstrcmpW and lstrcmpiW.
 */
#include "wintext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Case, kana type and width folded together, so hiragana, katakana, half-width and full-width
// spellings of the same letters compare equal, as the table's kana rows expect.
constexpr DWORD kFold = NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

int Cmp(DWORD flags, const wchar_t* a, const wchar_t* b)
{
    // Both counts are -1, so each string is read up to its terminator; the result is
    // CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3), or 0 on failure.
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, flags, a, -1, b, -1);
}

TEST(CompareStringW, FoldingTable)
{
    struct Case {
        DWORD flags;
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } cases[] = {
        {kFold, L"abc", L"ABC", CSTR_EQUAL},
        {kFold, L"\u00e9t\u00e9", L"\u00c9T\u00c9", CSTR_EQUAL},        // beyond ASCII
        {kFold, L"\u0434\u0430", L"\u0414\u0410", CSTR_EQUAL},          // Cyrillic
        {kFold, L"File.torrent", L"\uff26\uff49\uff4c\uff45.torrent", CSTR_EQUAL},  // full-width letters
        {kFold, L"\uff21", L"a", CSTR_EQUAL},                           // full-width upper vs lower
        {kFold, L"a b", L"a\u3000b", CSTR_EQUAL},                       // ideographic space
        {kFold, L"\u3072\u3089\u304c\u306a", L"\u30d2\u30e9\u30ac\u30ca", CSTR_EQUAL},  // hiragana / katakana
        {kFold, L"\uff76\uff9e", L"\u30ac", CSTR_EQUAL},                // half-width ka + voiced mark
        {kFold, L"\uff8a\uff9f", L"\u3071", CSTR_EQUAL},                // half-width ha + semi-voiced, hiragana
        {kFold, L"\uff76", L"\u304b", CSTR_EQUAL},
        {kFold, L"\uff76\uff9e", L"\uff76\uff9f", CSTR_GREATER_THAN},  // ga vs ka + a lone mark
        {kFold, L"a", L"b", CSTR_LESS_THAN},
        {kFold, L"B", L"a", CSTR_GREATER_THAN},
        {kFold, L"ab", L"abc", CSTR_LESS_THAN},
        {kFold, L"", L"", CSTR_EQUAL},
        {kFold, L"", L"a", CSTR_LESS_THAN},
        {kFold, L"file10", L"file9", CSTR_LESS_THAN},
        {kFold, L"_x", L"1x", CSTR_LESS_THAN},  // symbols before digits
        {kFold, L"9", L"a", CSTR_LESS_THAN},    // digits before letters
        {kFold, L"~", L"a", CSTR_LESS_THAN},
        // Without a flag its difference decides only after the letters agree.
        {0, L"abc", L"ABC", CSTR_LESS_THAN},
        {0, L"ABC", L"abd", CSTR_LESS_THAN},
        {NORM_IGNORECASE, L"\u304b", L"\u30ab", CSTR_LESS_THAN},
        {NORM_IGNORECASE | NORM_IGNOREKANATYPE, L"\uff76", L"\u30ab", CSTR_GREATER_THAN},
        {NORM_IGNORECASE | NORM_IGNOREWIDTH, L"\uff76", L"\u30ab", CSTR_EQUAL},
        // The letters, then the length, then the first difference of each kind.
        {0, L"ABC", L"abcd", CSTR_LESS_THAN},
        {0, L"Ab", L"aB", CSTR_GREATER_THAN},
        {0, L"A\u304b", L"a\u30ab", CSTR_LESS_THAN},          // the kana type before case
        {0, L"\uff21b", L"aB", CSTR_GREATER_THAN},             // width before case
        {NORM_IGNORECASE, L"A\uff21", L"aa", CSTR_GREATER_THAN},
        {0, L"a1", L"a2", CSTR_LESS_THAN},
        {0, L"a10", L"a1", CSTR_GREATER_THAN},
        {kFold, L"2024-01", L"2024-01", CSTR_EQUAL},
        // Outside the basic plane: each character is one letter.
        {0, L"\U0001F600", L"\U0001F601", CSTR_LESS_THAN},
        {kFold, L"x\U0001F600", L"X\U0001F600", CSTR_EQUAL},
        {0, L"x\U0001F600", L"X\U0001F600", CSTR_LESS_THAN},
        {kFold, L"\U0001F600", L"\u00e9", CSTR_GREATER_THAN},
        {kFold, L"\U0001F600", L"", CSTR_GREATER_THAN},
    };
    for (const auto& c : cases) {
        // The case runs again with the arguments swapped: 4 - expected turns CSTR_LESS_THAN (1)
        // into CSTR_GREATER_THAN (3) and back, and leaves CSTR_EQUAL (2) as it is.
        EXPECT_EQ(Cmp(c.flags, c.a, c.b), c.expected) << testing::PrintToString(std::wstring(c.a)) << " vs "
                                                       << testing::PrintToString(std::wstring(c.b));
        // The answer is symmetric.
        EXPECT_EQ(Cmp(c.flags, c.b, c.a), 4 - c.expected);
    }
}

TEST(CompareStringW, CountsAndErrors)
{
    // A count of 3 stops before X and Y, so only abc and ABC are compared and folding makes them
    // equal.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, kFold, L"abcX", 3, L"ABCY", 3), CSTR_EQUAL);
    // A count of 0 makes the first string empty whatever it points to, so it equals the empty
    // string passed with -1.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, kFold, L"abc", 0, L"", -1), CSTR_EQUAL);
    SetLastError(0);
    // A null string fails with 0 instead of comparing; the last error is cleared first so the code
    // seen can only come from this call.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, kFold, nullptr, -1, L"a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An unknown flag bit fails with ERROR_INVALID_FLAGS, a different code from the call before,
    // so no reset is needed between them.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, L"a", -1, L"a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CompareStringW, LongStrings)
{
    // The one real difference sits after 5000 equal-letter characters, so these results depend on
    // the whole string being compared.
    std::wstring a(5000, L'x'), b(5000, L'X');
    a += L"\uff76\uff9e";
    b += L"\u30ac";
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, kFold, a.c_str(), -1, b.c_str(), -1), CSTR_EQUAL);
    // Without width folding, half-width ka plus voiced mark differs from the full-width ga, and it
    // sorts greater, as in the table.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE, a.c_str(), -1, b.c_str(), -1),
              CSTR_GREATER_THAN);
    // Case alone would put lowercase x first and give CSTR_LESS_THAN, but the later width
    // difference outranks case and gives CSTR_GREATER_THAN.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1), CSTR_GREATER_THAN)
        << "the width before the case";
    // With the last character now plain ka, the letters themselves differ even when everything is
    // folded, and ga sorts after ka.
    b.back() = L'\u30ab';
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, kFold, a.c_str(), -1, b.c_str(), -1), CSTR_GREATER_THAN);
}

// These return any negative, zero or positive value, so only the sign is checked.
TEST(CompareStringW, LstrcmpFamily)
{
    EXPECT_EQ(lstrcmpiW(L"Hello", L"hELLO"), 0);
    EXPECT_LT(lstrcmpiW(L"apple", L"Banana"), 0);
    EXPECT_GT(lstrcmpW(L"b", L"a"), 0);
    // The same letter in lowercase sorts before its uppercase form.
    EXPECT_LT(lstrcmpW(L"a", L"A"), 0);
    // A null string is treated as empty.
    EXPECT_EQ(lstrcmpW(nullptr, L""), 0);
}

}  // namespace
