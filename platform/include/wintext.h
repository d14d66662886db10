// Text functions of the platform: code-page conversions, comparison, case
// mapping, the wide string helpers of the C run-time, and formatting.
//
// WCHAR is wchar_t and holds one Unicode scalar value (UTF-32). The system code
// page (CP_ACP) is UTF-8. Formatting follows the platform's wide printf rules in
// every function below: in a wide format %s is a wide string and %S a narrow
// (UTF-8) one, %c a wide character and %C a narrow one, %I64d a 64-bit number,
// and "long" (%ld, %lu, %lX) is 32 bits.
#pragma once

#include "wintypes.h"

#include <cstdarg>

// ---- Code pages ---------------------------------------------------------------

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Converts cbMultiByte bytes (-1: up to and including the terminating zero) to
// wide characters. cchWideChar 0 asks for the needed size; otherwise returns the
// number of characters written, or 0 with ERROR_INSUFFICIENT_BUFFER when they do
// not fit. Malformed input becomes U+FFFD, unless MB_ERR_INVALID_CHARS asks for
// failure (ERROR_NO_UNICODE_TRANSLATION). CP_ACP, CP_OEMCP and CP_THREAD_ACP are
// UTF-8 like CP_UTF8; other code pages fail with ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// The reverse, with the same size rules (in bytes). For CP_UTF8 lpDefaultChar and
// lpUsedDefaultChar must be NULL; for the other code pages *lpUsedDefaultChar
// tells whether a character could not be represented (it became U+FFFD).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

// ---- Comparison -----------------------------------------------------------------

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define SORT_STRINGSORT 0x00001000

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Compares two texts (a count of -1: up to the terminating zero) the way a
// sorted list shows them: letters first by their folded form, then, unless the
// flags ignore them, by kana type (hiragana before katakana), by width (normal
// before full/half-width) and by case (lower before upper). Returns
// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 with ERROR_INVALID_PARAMETER
// (null text) or ERROR_INVALID_FLAGS. Every locale id compares the same way.
int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                   int cchCount2);

int lstrlenW(LPCWSTR lpString);                          // NULL counts 0
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);    // NULL on a NULL argument
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);  // always terminated
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);      // CompareStringW - 2
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);     // the same, ignoring case

// A pointer whose high bits are zero is taken as one character and the mapped
// character is returned the same way; otherwise the text is mapped in place.
LPWSTR CharLowerW(LPWSTR lpsz);
LPWSTR CharUpperW(LPWSTR lpsz);
WCHAR QvxCharLower(WCHAR ch);  // the case mapping every function here uses
WCHAR QvxCharUpper(WCHAR ch);

// ---- C run-time wide string helpers -------------------------------------------

wchar_t* _wcsdup(const wchar_t* s);  // free() the result
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
wchar_t* _wcslwr(wchar_t* s);
wchar_t* _wcsupr(wchar_t* s);
// Leading blanks, an optional sign, decimal digits; a value out of range is
// clamped to the type's limits.
int _wtoi(const wchar_t* s);
long _wtol(const wchar_t* s);  // clamped to the platform's 32-bit long
LONGLONG _wtoi64(const wchar_t* s);
// radix 2..36; a minus sign only for negative values in radix 10.
wchar_t* _itow(int value, wchar_t* buffer, int radix);
wchar_t* _ltow(LONG value, wchar_t* buffer, int radix);
wchar_t* _i64tow(LONGLONG value, wchar_t* buffer, int radix);
wchar_t* _ui64tow(ULONGLONG value, wchar_t* buffer, int radix);

// ---- Formatting -----------------------------------------------------------------

// The platform's wsprintf: the buffer holds at most 1024 characters, terminator
// included; returns the number of characters stored, terminator excluded.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
// Writes at most `count` characters. Returns the length when it fits (terminated
// when there is room for the zero), -1 when the text was cut (not terminated).
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
// The platform's unbounded form (no count argument).
int swprintf(wchar_t* buffer, const wchar_t* format, ...);
int vswprintf(wchar_t* buffer, const wchar_t* format, va_list args);
// Bounded and always terminated: a text that does not fit leaves an empty buffer
// and returns -1.
int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...);

// ---- Message formatting ----------------------------------------------------------

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Formats the message text lpSource (FORMAT_MESSAGE_FROM_STRING) or the system's
// text of dwMessageId (FORMAT_MESSAGE_FROM_SYSTEM: the Win32 error codes, their
// HRESULT_FROM_WIN32 forms and the HRESULTs the layer gives out, each ending in
// CR LF; any language id reads the one table; an id it lacks fails with
// ERROR_MR_MID_NOT_FOUND). Modules carry no message tables, so
// FORMAT_MESSAGE_FROM_HMODULE alone fails with ERROR_NOT_SUPPORTED. Inserts %1 to
// %99 take the arguments by number, each with an optional printf spec between
// '!' ("%1!d!", "%2!08X!"; the default is !s!; floating point and '*' are not
// offered and fail with ERROR_INVALID_PARAMETER). Arguments is a va_list*, read
// in number order with the type each insert asks for, or with
// FORMAT_MESSAGE_ARGUMENT_ARRAY a DWORD_PTR array indexed by number - 1. Escapes:
// %0 ends the message, %n is CR LF, %r CR, %t a tab; %% %. %! and "% " give the
// character. Line breaks of the text are copied as they are (the width mask is
// ignored). IGNORE_INSERTS copies the inserts as they stand.
// Returns the characters stored without the terminator, 0 on failure.
// FORMAT_MESSAGE_ALLOCATE_BUFFER: lpBuffer is an LPWSTR* that receives a new
// buffer of at least nSize characters (free it with LocalFree); an empty result
// stores NULL and returns 0. Otherwise lpBuffer holds nSize characters and a
// result that does not fit fails with ERROR_INSUFFICIENT_BUFFER.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);

// The C library's counted swprintf/vswprintf read %s as a narrow string. Calling
// them from platform-style code is a mistake, so it warns. (Where the C library
// has already defined them inline, clang cannot attach the warning; quietly so.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wignored-attributes"
#endif
extern "C" {
[[deprecated("use _snwprintf or swprintf_s: the C library's swprintf reads %s as narrow")]] int swprintf(
    wchar_t* __restrict s, size_t n, const wchar_t* __restrict format, ...) noexcept;
[[deprecated("use _vsnwprintf: the C library's vswprintf reads %s as narrow")]] int vswprintf(
    wchar_t* __restrict s, size_t n, const wchar_t* __restrict format, va_list arg) noexcept;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---- Generic-text names ----------------------------------------------------------

#define CompareString CompareStringW
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define CharLower CharLowerW
#define CharUpper CharUpperW
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#define FormatMessage FormatMessageW
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _ttoi _wtoi
#define _ttol _wtol
#define _ttoi64 _wtoi64
#define _itot _itow
#define _i64tot _i64tow
