/*
 * Checks the wide-string runtime helpers: copying, length and concatenation, case mapping,
 * case-blind comparison, duplication, and conversion between text and integers in both directions.
 * Each test calls the functions directly and compares their results with fixed strings and values,
 * including null pointers and values at the edges of the integer ranges.
 */
#include "wintext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

TEST(Crt, Lstr)
{
    wchar_t buf[16];
    EXPECT_EQ(lstrlenW(L"abc"), 3);
    // A null string has length 0 instead of failing.
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrcpyW(buf, L"xy"), buf);
    EXPECT_STREQ(buf, L"xy");
    EXPECT_EQ(lstrcpyW(nullptr, L"x"), nullptr);
    EXPECT_STREQ(lstrcatW(buf, L"z"), L"xyz");
    // The count 4 includes the terminator, so 3 characters are copied.
    EXPECT_STREQ(lstrcpynW(buf, L"abcdef", 4), L"abc");
}

TEST(Crt, CaseFunctions)
{
    wchar_t s[] = L"Hello \u00c9t\u00e9 \u0414";
    // Case mapping works in place and covers accented Latin and Cyrillic letters, not only ASCII.
    EXPECT_STREQ(_wcslwr(s), L"hello \u00e9t\u00e9 \u0434");
    EXPECT_STREQ(_wcsupr(s), L"HELLO \u00c9T\u00c9 \u0414");
    wchar_t t[] = L"MiXeD";
    EXPECT_STREQ(CharLowerW(t), L"mixed");
    EXPECT_STREQ(CharUpperW(t), L"MIXED");
    // A pointer value below 64K is one character.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(L'Q')))),
              static_cast<ULONG_PTR>(L'q'));
    // The same single-character path maps accented e to its uppercase form.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(0xe9)))),
              static_cast<ULONG_PTR>(0xc9));

    EXPECT_EQ(_wcsicmp(L"ABC", L"abc"), 0);
    EXPECT_LT(_wcsicmp(L"abc", L"ABD"), 0);
    EXPECT_GT(_wcsicmp(L"abcd", L"ABC"), 0);
    // Only the first 3 characters take part, so the differing x and y are never reached.
    EXPECT_EQ(_wcsnicmp(L"ABCx", L"abcy", 3), 0);
    EXPECT_NE(_wcsnicmp(L"ABCx", L"abcy", 4), 0);
}

TEST(Crt, Wcsdup)
{
    wchar_t* copy = _wcsdup(L"copy me");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, L"copy me");
    std::free(copy);
    EXPECT_EQ(_wcsdup(nullptr), nullptr);
}

TEST(Crt, TextToNumber)
{
    struct Case {
        const wchar_t* text;
        long long asInt, asInt64;
    } cases[] = {
        {L"42", 42, 42},
        {L"  -17xyz", -17, -17},
        {L"+8", 8, 8},
        {L"\t\n 5", 5, 5},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"2147483647", INT_MAX, 2147483647LL},
        {L"2147483648", INT_MAX, 2147483648LL},
        {L"-2147483649", INT_MIN, -2147483649LL},
        {L"99999999999999999999", INT_MAX, LLONG_MAX},
        {L"-9223372036854775808", INT_MIN, LLONG_MIN},
        {L"-99999999999999999999", INT_MIN, LLONG_MIN},
    };
    // Leading whitespace and one sign are skipped and parsing stops at the first non-digit.
    // Out-of-range text saturates: 2147483648 gives INT_MAX from _wtoi and _wtol, but exactly
    // 2147483648 from _wtoi64.
    for (const auto& c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.asInt) << c.text;
        EXPECT_EQ(_wtol(c.text), c.asInt) << c.text;
        EXPECT_EQ(_wtoi64(c.text), c.asInt64) << c.text;
    }
    // A null string parses as 0.
    EXPECT_EQ(_wtoi(nullptr), 0);
}

TEST(Crt, NumberToText)
{
    wchar_t buf[80];
    EXPECT_STREQ(_itow(-123, buf, 10), L"-123");
    EXPECT_STREQ(_itow(255, buf, 16), L"ff");
    EXPECT_STREQ(_itow(-1, buf, 16), L"ffffffff");  // other radices are unsigned
    EXPECT_STREQ(_itow(5, buf, 2), L"101");
    // INT_MIN keeps its sign and all its digits in base 10.
    EXPECT_STREQ(_itow(INT_MIN, buf, 10), L"-2147483648");
    EXPECT_STREQ(_i64tow(LLONG_MIN, buf, 10), L"-9223372036854775808");
    EXPECT_STREQ(_i64tow(-1, buf, 16), L"ffffffffffffffff");
    EXPECT_STREQ(_ui64tow(ULLONG_MAX, buf, 10), L"18446744073709551615");
    // Radix 36 uses letters up to z for 35.
    EXPECT_STREQ(_itow(35, buf, 36), L"z");
    EXPECT_STREQ(_itow(0, buf, 10), L"0");
}

}  // namespace
