// The platform's wide printf family, all on pl::FormatV.
#include "text/detail/format.h"
#include "wintext.h"

#include <cstring>
#include <string>

namespace {

// wsprintf's documented limit.
constexpr size_t kWsprintfMax = 1024;

}  // namespace

int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist)
{
    // A null output or format writes nothing and returns 0.
    if (!lpOut || !lpFmt)
        return 0;
    std::wstring text;
    pl::FormatV(text, lpFmt, arglist);
    // The result is cut to 1023 characters so that, with its terminator, it fills at most
    // kWsprintfMax characters. A 2000-character result writes 1023 characters plus the terminator
    // and returns 1023.
    if (text.size() > kWsprintfMax - 1)
        text.resize(kWsprintfMax - 1);
    std::wmemcpy(lpOut, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...)
{
    va_list ap;
    va_start(ap, lpFmt);
    const int n = wvsprintfW(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args)
{
    // A count of 0 is accepted with a null buffer. Any nonempty result then takes the overflow
    // branch and returns -1.
    if (!format || (count && !buffer))
        return -1;
    std::wstring text;
    pl::FormatV(text, format, args);
    // On overflow the first count characters are written with no terminator and -1 is returned.
    // With count 5 and "abcdefg", "abcde" is written unterminated.
    if (text.size() > count) {
        std::wmemcpy(buffer, text.data(), count);
        return -1;
    }
    // Exactly `count` characters fit without the terminator: the platform then
    // leaves the buffer unterminated and still reports success.
    std::wmemcpy(buffer, text.data(), text.size());
    // Only a shorter result gets its terminator. "abc" with count 5 has L'\0' at index 3 and
    // returns 3.
    if (text.size() < count)
        buffer[text.size()] = L'\0';
    return static_cast<int>(text.size());
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = _vsnwprintf(buffer, count, format, ap);
    va_end(ap);
    return n;
}

int vswprintf(wchar_t* buffer, const wchar_t* format, va_list args)
{
    if (!buffer || !format)
        return -1;
    std::wstring text;
    pl::FormatV(text, format, args);
    // Nothing bounds this copy, so the caller's buffer must hold the text and its terminator.
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int swprintf(wchar_t* buffer, const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = vswprintf(buffer, format, ap);
    va_end(ap);
    return n;
}

int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    if (!buffer || !count || !format)
        return -1;
    std::wstring text;
    va_list ap;
    va_start(ap, format);
    pl::FormatV(text, format, ap);
    va_end(ap);
    // The terminator must fit as well. With count 5, "abcde" fails here, although _vsnwprintf
    // would accept it. On failure the buffer is left as an empty string.
    if (text.size() >= count) {
        buffer[0] = L'\0';
        return -1;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
