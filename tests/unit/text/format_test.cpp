/*
 * Checks the library's printf-style formatter and the public printf functions built on it. F
 * gathers its arguments into a va_list and returns what pl::FormatV writes to an empty string. The
 * tests cover strings, characters, integers of each size prefix, floating point, width and
 * precision taken from arguments, and odd or unknown conversions. The last tests check the buffer
 * limits and return values of wsprintfW, _snwprintf, swprintf_s and swprintf.
 */
#include "text/detail/format.h"
#include "wintext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

std::wstring F(const wchar_t* fmt, ...)
{
    std::wstring out;
    va_list ap;
    va_start(ap, fmt);
    pl::FormatV(out, fmt, ap);
    va_end(ap);
    return out;
}

// Each case: format, expected text; the lambda feeds the arguments.
TEST(Format, Strings)
{
    EXPECT_EQ(F(L"[%s]", L"wide"), L"[wide]");
    // %S takes narrow text; the next case shows it is decoded as UTF-8.
    EXPECT_EQ(F(L"[%S]", "narrow"), L"[narrow]");
    EXPECT_EQ(F(L"[%S]", "caf\xC3\xA9"), L"[caf\u00e9]");  // narrow text is UTF-8
    EXPECT_EQ(F(L"[%hs|%ls|%ws]", "h", L"l", L"w"), L"[h|l|w]");
    EXPECT_EQ(F(L"[%s]", L"\U0001F600"), L"[\U0001F600]");
    EXPECT_EQ(F(L"[%6s|%-6s|%.2s|%6.2s]", L"abc", L"abc", L"abc", L"abc"), L"[   abc|abc   |ab|    ab]");
    EXPECT_EQ(F(L"[%*s|%-*s|%.*s]", 4, L"a", 4, L"b", 1, L"cd"), L"[   a|b   |c]");
    // Null string arguments of either width print as (null).
    EXPECT_EQ(F(L"[%s|%S]", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
              L"[(null)|(null)]");
    EXPECT_EQ(F(L"%s and %s", L"one", L"two"), L"one and two");
}

TEST(Format, PrecisionNeverReadsPastItsBytes)
{
    const char unterminated[3] = {'a', 'b', 'c'};
    const wchar_t wunterminated[3] = {L'x', L'y', L'z'};
    // The precision of 3 bounds how far each array is read, so none needs a terminator.
    EXPECT_EQ(F(L"%.3S|%.3s", unterminated, wunterminated), L"abc|xyz");
}

TEST(Format, Characters)
{
    EXPECT_EQ(F(L"[%c%c]", L'a', L'\u00e9'), L"[a\u00e9]");
    EXPECT_EQ(F(L"[%C%hc%lc]", 'n', 'h', L'w'), L"[nhw]");
    EXPECT_EQ(F(L"[%3c|%-3c]", L'x', L'y'), L"[  x|y  ]");
    // A code point above 0xFFFF passed to %c is written as that one character.
    EXPECT_EQ(F(L"[%c]", 0x1F600), L"[\U0001F600]");
}

TEST(Format, Integers)
{
    struct Case {
        const wchar_t* fmt;
        int value;
        const wchar_t* expected;
    } cases[] = {
        {L"%d", 0, L"0"},
        {L"%d", -42, L"-42"},
        {L"%i", INT_MIN, L"-2147483648"},
        {L"%5d", 42, L"   42"},
        {L"%-5d|", 42, L"42   |"},
        {L"%05d", -42, L"-0042"},
        {L"%+d", 42, L"+42"},
        {L"% d", 42, L" 42"},
        {L"%+d", -42, L"-42"},
        {L"%.2i", 5, L"05"},
        {L"%.2i", 123, L"123"},
        {L"%02d", 7, L"07"},
        {L"%04d", 2024, L"2024"},
        {L"%.0d", 0, L""},
        {L"%5.3d", 7, L"  007"},
        {L"%05.3d", 7, L"  007"},  // precision turns the zero flag off
        {L"%u", -1, L"4294967295"},
        {L"%x", 255, L"ff"},
        {L"%X", 255, L"FF"},
        {L"%04x", 0xab, L"00ab"},
        {L"%08X", 0xBEEF, L"0000BEEF"},
        {L"%#x", 255, L"0xff"},
        {L"%#X", 255, L"0XFF"},
        {L"%#x", 0, L"0"},
        {L"%#010x", 255, L"0x000000ff"},
        {L"%o", 8, L"10"},
        {L"%#o", 8, L"010"},
        {L"%x", -1, L"ffffffff"},
        {L"%hd", 70000, L"4464"},
        {L"%hu", -1, L"65535"},
        {L"%hhd", 255, L"-1"},
        {L"%ld", -5, L"-5"},
        {L"%lu", -1, L"4294967295"},
        {L"%08lX", static_cast<int>(0x80004005u), L"80004005"},
        {L"%I32d", -7, L"-7"},
        {L"%I32x", 0x7f, L"7f"},
    };
    // Every value is passed as an int, so size prefixes narrow it: %hd of 70000 keeps the low 16
    // bits, 70000 - 65536 = 4464, and %hhd of 255 becomes -1.
    for (const auto& c : cases)
        EXPECT_EQ(F(c.fmt, c.value), c.expected) << c.fmt;
}

TEST(Format, SixtyFourBitAndPointerSized)
{
    EXPECT_EQ(F(L"%I64d", INT64_MIN), L"-9223372036854775808");
    EXPECT_EQ(F(L"%I64u", UINT64_MAX), L"18446744073709551615");
    EXPECT_EQ(F(L"%I64X", 0x123456789ABCDEF0ull), L"123456789ABCDEF0");
    EXPECT_EQ(F(L"%lld|%llu", -1LL, 1ULL << 40), L"-1|1099511627776");
    // 1 shifted left 33 is 8589934592, which needs the full size_t width to print.
    EXPECT_EQ(F(L"%zu|%Iu", static_cast<size_t>(1) << 33, static_cast<size_t>(5)), L"8589934592|5");
    // A 64-bit argument then a narrow one: the sizes must keep the list in step.
    EXPECT_EQ(F(L"%I64d %d %s", 1LL << 35, 9, L"x"), L"34359738368 9 x");
}

TEST(Format, StarWidthAndPrecision)
{
    // The star takes the width from the argument before the value.
    EXPECT_EQ(F(L"[%*d]", 5, 42), L"[   42]");
    EXPECT_EQ(F(L"[%*d]", -5, 42), L"[42   ]");  // negative width means left-justified
    EXPECT_EQ(F(L"[%.*d]", 4, 42), L"[0042]");
    EXPECT_EQ(F(L"[%.*d]", -1, 42), L"[42]");  // negative precision means none
}

TEST(Format, FloatingPoint)
{
    // The stored double for 1.55 lies slightly above 1.55, so one decimal rounds up to 1.6.
    EXPECT_EQ(F(L"%.1f", 1.55), L"1.6");
    EXPECT_EQ(F(L"%f", 1.5), L"1.500000");
    EXPECT_EQ(F(L"%lf", 0.125), L"0.125000");
    // The sign counts toward the width of 8, so zero padding gives -0003.14.
    EXPECT_EQ(F(L"%8.2f|%-8.2f|%08.2f", 3.14159, 3.14159, -3.14159), L"    3.14|3.14    |-0003.14");
    EXPECT_EQ(F(L"%e", 12345.678), L"1.234568e+04");
    EXPECT_EQ(F(L"%E", 0.5), L"5.000000E-01");
    EXPECT_EQ(F(L"%g|%G", 0.0001, 1e20), L"0.0001|1E+20");
    // The byte-size texts: "%.*g %s" with 3 or 4 significant digits.
    EXPECT_EQ(F(L"%.*g %s", 3, 1.5, L"KB"), L"1.5 KB");
    EXPECT_EQ(F(L"%.*g %s", 4, 999.5, L"KB"), L"999.5 KB");
    // Three significant digits round 117.737 to 118, and %g prints no decimal point.
    EXPECT_EQ(F(L"%.*g %s", 3, 117.737, L"MB"), L"118 MB");
    // %g drops the trailing zeros, leaving 1024.
    EXPECT_EQ(F(L"%.*g %s", 4, 1024.0, L"KB"), L"1024 KB");
    EXPECT_EQ(F(L"%+.0f", 2.0), L"+2");
}

TEST(Format, PercentPointerAndOddFormats)
{
    EXPECT_EQ(F(L"100%%"), L"100%");
    EXPECT_EQ(F(L"%%%d%%", 5), L"%5%");
    // %p prints uppercase hex padded to two digits per pointer byte, so 0xABC gets sizeof(void*) *
    // 2 - 3 leading zeros.
    EXPECT_EQ(F(L"%p", reinterpret_cast<void*>(0xABC)), std::wstring(sizeof(void*) * 2 - 3, L'0') + L"ABC");
    // A lone percent at the end is copied as it stands.
    EXPECT_EQ(F(L"trailing %"), L"trailing %");
    EXPECT_EQ(F(L"%y|%d", 3), L"%y|3");  // unknown conversion copied, arguments stay in step
    int sink = 77;
    // %n writes nothing: the text skips it and sink keeps 77.
    EXPECT_EQ(F(L"a%nb", &sink), L"ab");
    EXPECT_EQ(sink, 77);
}

TEST(Format, AppendsToTheOutput)
{
    std::wstring out = L"head:";
    // Format appends to the existing text instead of replacing it.
    pl::Format(out, L"%d", 1);
    EXPECT_EQ(out, L"head:1");
}

TEST(Format, LongOutput)
{
    const std::wstring big(5000, L'q');
    EXPECT_EQ(F(L"<%s>", big.c_str()), L"<" + big + L">");
    // 1.0 with 300 decimals is "1." plus 300 zeros, 302 characters.
    EXPECT_EQ(F(L"%.300f", 1.0).size(), 302u);
}

// The public printf family, with the platform's buffer rules.
TEST(Printf, WsprintfAndItsLimit)
{
    wchar_t buf[1100];
    // The return counts the characters written without the terminator.
    EXPECT_EQ(wsprintfW(buf, L"%s=%d", L"n", 5), 3);
    EXPECT_STREQ(buf, L"n=5");
    const std::wstring big(2000, L'a');
    // Output stops at 1023 characters with a terminator in slot 1023, whatever the buffer size.
    EXPECT_EQ(wsprintfW(buf, L"%s", big.c_str()), 1023);
    EXPECT_EQ(buf[1023], L'\0');
}

TEST(Printf, SnwprintfBufferRules)
{
    wchar_t buf[8];
    wmemset(buf, L'#', 8);
    EXPECT_EQ(_snwprintf(buf, 8, L"%s", L"abc"), 3);
    EXPECT_STREQ(buf, L"abc");

    wmemset(buf, L'#', 8);
    EXPECT_EQ(_snwprintf(buf, 4, L"%s", L"abcd"), 4);  // fits exactly: no terminator
    EXPECT_EQ(std::wstring(buf, 5), L"abcd#");

    wmemset(buf, L'#', 8);
    // Cut output returns -1 and leaves the first 4 characters unterminated; slot 4 keeps its #.
    EXPECT_EQ(_snwprintf(buf, 4, L"%s", L"abcdef"), -1);  // cut
    EXPECT_EQ(std::wstring(buf, 5), L"abcd#");

    // swprintf_s fails with -1 when the text and terminator do not fit, and leaves an empty
    // string.
    EXPECT_EQ(swprintf_s(buf, 4, L"%s", L"abcd"), -1);
    EXPECT_STREQ(buf, L"");
    EXPECT_EQ(swprintf_s(buf, 8, L"%S", "ok"), 2);
    EXPECT_STREQ(buf, L"ok");
    EXPECT_EQ(swprintf(buf, L"%s%c", L"pl", L'!'), 3);
    EXPECT_STREQ(buf, L"pl!");
}

}  // namespace
