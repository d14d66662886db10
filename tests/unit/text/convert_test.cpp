/*
 * Checks conversion between 8-bit text and wide text in both directions. The tests cover how
 * counts and the terminator are measured, size queries with a null output buffer, buffers too
 * small for the output, and argument errors reported through the last error. They also cover
 * replacement characters for invalid input and the flags that turn that replacement into failure.
 * CP_ACP decodes and encodes the same bytes as CP_UTF8 here.
 */
#include "wintext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MultiByteToWideChar, SizeRules)
{
    // The second character is two bytes, hence 6 bytes for 5 characters.
    const char* text = "h\xC3\xA9llo";  // 6 bytes, 5 characters
    // -1 counts the terminator; a size of 0 asks for the needed size.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 6);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 6, nullptr, 0), 5);
    // Three bytes give h plus the two-byte character, so 2 characters.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, nullptr, 0), 2);

    wchar_t buf[8];
    wmemset(buf, L'#', 8);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 8), 6);
    EXPECT_STREQ(buf, L"h\u00e9llo");

    wmemset(buf, L'#', 8);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 6, buf, 8), 5);
    EXPECT_EQ(buf[5], L'#');  // no terminator when the count excludes it

    SetLastError(0);
    // Five slots for the 6 needed, terminator included, fails with 0 instead of writing a shorter
    // result.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buf, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(MultiByteToWideChar, BadArgumentsAndInvalidInput)
{
    wchar_t buf[8];
    // Only UTF-8 and CP_ACP are accepted. A source count of 0 or below -1, a null source or output
    // with room given, a negative output size, an unknown flag, or an invalid byte under
    // MB_ERR_INVALID_CHARS each fail.
    struct Case {
        UINT cp;
        DWORD flags;
        const char* src;
        int cb;
        wchar_t* dst;
        int cch;
        DWORD error;
    } cases[] = {
        {1252, 0, "a", 1, buf, 8, ERROR_INVALID_PARAMETER},  // other code pages
        {CP_UTF8, 0, nullptr, 1, buf, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "a", 0, buf, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "a", -2, buf, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "a", 1, nullptr, 8, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "a", 1, buf, -1, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0x4000, "a", 1, buf, 8, ERROR_INVALID_FLAGS},
        {CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buf, 8, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& c : cases) {
        // Cleared for each case so every expected code is known to come from that case's call.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.cb, c.dst, c.cch), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Without the flag the bad byte becomes U+FFFD; a real U+FFFD passes the flag.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, buf, 8), 2);
    EXPECT_EQ(buf[1], static_cast<wchar_t>(0xFFFD));
    // The three bytes are a properly encoded U+FFFD, so the flag has nothing to reject and one
    // character results.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD", 3, buf, 8), 1);
}

TEST(WideCharToMultiByte, SizeRulesAndNonBmp)
{
    const wchar_t* text = L"\u20ac\U0001F600";  // 3 + 4 bytes
    // 3 bytes plus 4 bytes plus the terminator make 8; a count of 2 leaves the terminator out and
    // gives 7.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 8);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 2, nullptr, 0, nullptr, nullptr), 7);
    char buf[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr), 8);
    EXPECT_STREQ(buf, "\xE2\x82\xAC\xF0\x9F\x98\x80");

    SetLastError(0);
    // Seven bytes hold the text but not the terminator, so the call fails.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, 7, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(WideCharToMultiByte, DefaultCharRulesAndInvalidValues)
{
    char buf[16];
    BOOL used = TRUE;
    SetLastError(0);
    // For UTF-8 a non-null used-default pointer is itself an invalid parameter.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", -1, buf, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xDC00), 0};
    // The lone low surrogate becomes the 3-byte replacement sequence: 1 + 3 + terminator = 5
    // bytes, and used is set.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, buf, 16, nullptr, &used), 5);
    EXPECT_STREQ(buf, "a\xEF\xBF\xBD");
    EXPECT_TRUE(used);
    // used is cleared again when nothing had to be replaced.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ok", -1, buf, 16, nullptr, &used), 3);
    EXPECT_FALSE(used);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

}  // namespace
