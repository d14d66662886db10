// FormatMessageW, which fills the logger's string-table formats that use numbered
// inserts.
#include <gtest/gtest.h>

#include <urlmon.h>
#include <wincrypt.h>
#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Formats with a va_list and an allocated buffer, the logger's way.
std::wstring FormatV(DWORD flags, const wchar_t* source, DWORD* result, DWORD* error, ...)
{
    // va_start is anchored on error, the last named parameter, so every argument after it becomes
    // an insert. FormatMessageW then reads those arguments through &args by insert number, not by
    // their order in the text.
    va_list args;
    va_start(args, error);
    LPWSTR text = nullptr;
    // Clearing the last error first makes *error show only what this call set.
    SetLastError(0);
    *result = FormatMessageW(flags | FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, source, 0, 0,
                             reinterpret_cast<LPWSTR>(&text), 0, &args);
    *error = GetLastError();
    va_end(args);
    // On failure the pointer stays nullptr, and the result is an empty string. On success the text
    // is copied out before LocalFree releases the buffer.
    std::wstring out = text ? text : L"";
    if (text)
        LocalFree(text);
    return out;
}

// A row for the array tests. args[n-1] fills insert %n, and a null expected marks a format the
// call must reject.
struct ArrayCase {
    const wchar_t* source;
    std::vector<DWORD_PTR> args;
    const wchar_t* expected;  // nullptr: the call fails with ERROR_INVALID_PARAMETER
};

// Only the format is printed, so a failing row is named by its source text.
void PrintTo(const ArrayCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::wstring(c.source));
}

class FormatMessageArrayTest : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(FormatMessageArrayTest, FillsInsertsFromAnArgumentArray)
{
    const ArrayCase& c = GetParam();
    WCHAR buffer[256];
    SetLastError(0);
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the va_list* parameter a pointer to the DWORD_PTR array.
    // The const_cast only satisfies the non-const parameter type. 256 characters is more than any
    // row needs.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, c.source, 0, 0, buffer,
                                   256, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(c.args.data())));
    if (!c.expected) {
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return;
    }
    EXPECT_EQ(std::wstring(buffer), c.expected);
    // The return value counts characters without the terminator.
    EXPECT_EQ(n, std::wcslen(c.expected));
}

// A string pointer stored in a slot is read by the default !s! type.
DWORD_PTR Str(const wchar_t* s)
{
    return reinterpret_cast<DWORD_PTR>(s);
}

// "%2%1%2" with {"a","b"} gives "bab", because inserts repeat and come in any order. "%12" reads
// args[11], so numbers take two digits. "%0" ends the output at that point. %n, %t and %r give
// CRLF, tab and CR. %%, %., %! and "% " give the character after the percent, and so do %s and %d
// without a number. The !f! and !*d! types and an unclosed !d are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageArrayTest,
    ::testing::Values(ArrayCase{L"no inserts", {}, L"no inserts"},
                      ArrayCase{L"%1 and %2", {Str(L"one"), Str(L"two")}, L"one and two"},
                      ArrayCase{L"%2%1%2", {Str(L"a"), Str(L"b")}, L"bab"},
                      ArrayCase{L"%1!d! / %2!u! / %3!08X!", {DWORD_PTR(-5), 7, 0xBEEF}, L"-5 / 7 / 0000BEEF"},
                      ArrayCase{L"%1!-4s!|%1!4s!", {Str(L"ab")}, L"ab  |  ab"},
                      ArrayCase{L"%1!c!%1!c!", {L'z'}, L"zz"},
                      ArrayCase{L"%12 is twelve",
                                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Str(L"L")},
                                L"L is twelve"},
                      ArrayCase{L"%1%0 is cut", {Str(L"kept")}, L"kept"},
                      ArrayCase{L"a%nb%tc%rd", {}, L"a\r\nb\tc\rd"},
                      ArrayCase{L"100%% %. %! % x", {}, L"100% . !  x"},
                      ArrayCase{L"line\nbreak", {}, L"line\nbreak"},
                      ArrayCase{L"trailing %", {}, L"trailing %"},
                      ArrayCase{L"%1 keeps %s and %d", {Str(L"x")}, L"x keeps s and d"},
                      ArrayCase{L"%1!f!", {0}, nullptr}, ArrayCase{L"%1!*d!", {1, 2}, nullptr},
                      ArrayCase{L"%1!d", {1}, nullptr}));

TEST(FormatMessage, ReadsAVaListInNumberOrderWithEachInsertsType)
{
    DWORD n = 0, err = 0;
    // The literal 1 << 40 is 1099511627776 and is passed as 64 bits to match !I64d!. The result is
    // "three 42 1099511627776", 5+1+2+1+13 = 22 characters, though %3 comes first.
    EXPECT_EQ(FormatV(0, L"%3 %1!d! %2!I64d!", &n, &err, 42, (long long)1 << 40, L"three"),
              L"three 42 1099511627776");
    EXPECT_EQ(n, 22u);
    // !hs! reads its argument as a narrow string and widens it.
    EXPECT_EQ(FormatV(0, L"%1!s! %2!hs!", &n, &err, L"wide", "narrow"), L"wide narrow");
}

TEST(FormatMessage, IgnoreInsertsCopiesThemAsTheyStand)
{
    WCHAR buffer[64];
    // Inserts are copied verbatim here, yet %n still becomes CRLF. "%1 and %2!d!" is 12
    // characters, plus 2 gives 14.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, L"%1 and %2!d!%n",
                                   0, 0, buffer, 64, nullptr);
    EXPECT_EQ(std::wstring(buffer), L"%1 and %2!d!\r\n");
    EXPECT_EQ(n, 14u);
}

TEST(FormatMessage, BufferRules)
{
    WCHAR small[4];
    SetLastError(0);
    // "four" needs 5 characters with its terminator, so a 4-character buffer fails with
    // ERROR_INSUFFICIENT_BUFFER, and 5 returns 4.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"four", 0, 0, small, 4, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    WCHAR exact[5];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"four", 0, 0, exact, 5, nullptr), 4u);
    EXPECT_EQ(std::wstring(exact), L"four");

    // Allocated: at least nSize characters, freed with LocalFree.
    LPWSTR text = nullptr;
    // With ALLOCATE_BUFFER, nSize is a minimum allocation, so 100 characters come back for a
    // 2-character result.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, L"ab", 0, 0,
                             reinterpret_cast<LPWSTR>(&text), 100, nullptr),
              2u);
    ASSERT_NE(text, nullptr);
    text[99] = L'!';  // the whole minimum size is usable
    EXPECT_EQ(std::wstring(text), L"ab");
    LocalFree(text);

    // An empty result allocates nothing.
    text = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, L"%0ignored", 0, 0,
                             reinterpret_cast<LPWSTR>(&text), 0, nullptr),
              0u);
    EXPECT_EQ(text, nullptr);
}

// The system's table names the codes the layer gives out, in words, as a Win32
// code or its HRESULT alike; an id it lacks and a module's table fail.
TEST(FormatMessage, SystemTextsNameTheLayersCodes)
{
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    struct Case {
        DWORD id;
        const wchar_t* text;  // null: the table has none
    } cases[] = {
        {ERROR_TOO_MANY_OPEN_FILES, L"Too many open files.\r\n"},
        {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)), L"Too many open files.\r\n"},
        {static_cast<DWORD>(E_OUTOFMEMORY), L"There is not enough memory.\r\n"},
        {static_cast<DWORD>(E_ABORT), L"The operation was aborted.\r\n"},
        {static_cast<DWORD>(INET_E_DOWNLOAD_FAILURE), L"The download failed.\r\n"},
        {static_cast<DWORD>(INET_E_CANNOT_CONNECT), L"The server cannot be reached.\r\n"},
        {0x12345u, nullptr},
        {0x80071234u, nullptr},
        {0x800C0FFFu, nullptr},
    };
    // A Win32 code and its HRESULT_FROM_WIN32 form give the same text. Every id marked null fails
    // with ERROR_MR_MID_NOT_FOUND.
    for (const Case& c : cases) {
        LPWSTR text = reinterpret_cast<LPWSTR>(1);
        SetLastError(0);
        const DWORD n = FormatMessageW(flags, nullptr, c.id, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        if (c.text) {
            ASSERT_NE(text, nullptr) << std::hex << c.id;
            EXPECT_EQ(std::wstring(text), c.text) << std::hex << c.id;
            EXPECT_EQ(n, wcslen(c.text));
            LocalFree(text);
        } else {
            EXPECT_EQ(n, 0u) << std::hex << c.id;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND)) << std::hex << c.id;
        }
    }
    // Into the caller's buffer, which must hold the text and its terminator.
    WCHAR small[8];
    // The 22-character text plus its terminator does not fit in 8 characters, but fits in 64.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_TOO_MANY_OPEN_FILES, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    WCHAR buffer[64];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_TOO_MANY_OPEN_FILES, 0, buffer, 64, nullptr), 22u);
    EXPECT_EQ(std::wstring(buffer), L"Too many open files.\r\n");
}

TEST(FormatMessage, OnlyCallersAndTheSystemsTextsCanBeFormatted)
{
    WCHAR buffer[16];
    SetLastError(0);
    // A module's table is refused with ERROR_NOT_SUPPORTED, while a null source string is refused
    // as an invalid parameter.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 5, 0, buffer, 16, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, nullptr, 0, 0, buffer, 16, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Inserts without arguments.
    SetLastError(0);
    // An insert with no arguments fails instead of reading from a null list.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, L"%1", 0, 0, buffer, 16, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
