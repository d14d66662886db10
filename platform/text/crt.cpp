// The C run-time's wide string helpers the platform has and glibc does not.
#include "text/detail/fold.h"
#include "wintext.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Space and the controls tab through carriage return (U+0009..U+000D) are skipped before the
// number.
bool IsBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Decimal with an optional sign, clamped to [lo, hi].
long long ParseClamped(const wchar_t* s, long long lo, long long hi)
{
    if (!s)
        return 0;
    while (IsBlank(*s))
        ++s;
    bool neg = false;
    if (*s == L'+' || *s == L'-')
        neg = *s++ == L'-';
    unsigned long long mag = 0;
    // The negative limit is the magnitude of lo, computed as -(lo + 1) + 1 so that lo itself is
    // never negated. For INT_MIN it is 2147483648.
    const unsigned long long limit = neg ? static_cast<unsigned long long>(-(lo + 1)) + 1 : static_cast<unsigned long long>(hi);
    bool over = false;
    for (; *s >= L'0' && *s <= L'9'; ++s) {
        // Once the limit is passed, the remaining digits are still consumed but no longer added,
        // and the result clamps. For example, _wtoi of "3000000000" gives INT_MAX.
        if (over)
            continue;
        mag = mag * 10 + static_cast<unsigned>(*s - L'0');
        if (mag > limit)
            over = true;
    }
    if (over)
        return neg ? lo : hi;
    // Negating in unsigned turns a magnitude of 2147483648 into INT_MIN without a signed negation.
    return neg ? static_cast<long long>(0 - mag) : static_cast<long long>(mag);
}

wchar_t* ToText(unsigned long long mag, bool neg, wchar_t* buffer, int radix)
{
    if (!buffer)
        return nullptr;
    if (radix < 2 || radix > 36) {
        buffer[0] = L'\0';
        return buffer;
    }
    // Digits are produced least significant first into tmp and then copied in reverse. The
    // do-while gives "0" for a zero value, and letter digits are lower case.
    wchar_t tmp[72];
    int n = 0;
    do {
        const unsigned d = static_cast<unsigned>(mag % static_cast<unsigned>(radix));
        tmp[n++] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + d - 10);
        mag /= static_cast<unsigned>(radix);
    } while (mag);
    wchar_t* p = buffer;
    if (neg)
        *p++ = L'-';
    while (n)
        *p++ = tmp[--n];
    *p = L'\0';
    return buffer;
}

}  // namespace

int lstrlenW(LPCWSTR lpString)
{
    return lpString ? static_cast<int>(std::wcslen(lpString)) : 0;
}

LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscpy(lpString1, lpString2);
}

LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    // At most iMaxLength - 1 characters are copied and the result is always terminated, so "hello"
    // with 3 gives "he". A length of 0 or less writes nothing.
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = L'\0';
    return lpString1;
}

LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return nullptr;
    return std::wcscat(lpString1, lpString2);
}

wchar_t* _wcsdup(const wchar_t* s)
{
    if (!s)
        return nullptr;
    // The copy is allocated with malloc and belongs to the caller, to be released with free. The
    // result is null when allocation fails.
    const size_t bytes = (std::wcslen(s) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, s, bytes);
    return copy;
}

int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    // A count of SIZE_MAX leaves the terminator as the only place the comparison stops.
    return _wcsnicmp(a, b, static_cast<size_t>(-1));
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count)
{
    // A null string compares equal only to another null and sorts before any non-null string.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (size_t i = 0; i < count; ++i) {
        const wchar_t ca = pl::ToLower(a[i]);
        const wchar_t cb = pl::ToLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            break;
    }
    return 0;
}

wchar_t* _wcslwr(wchar_t* s)
{
    for (wchar_t* p = s; p && *p; ++p)
        *p = pl::ToLower(*p);
    return s;
}

wchar_t* _wcsupr(wchar_t* s)
{
    for (wchar_t* p = s; p && *p; ++p)
        *p = pl::ToUpper(*p);
    return s;
}

int _wtoi(const wchar_t* s)
{
    return static_cast<int>(ParseClamped(s, INT_MIN, INT_MAX));
}

long _wtol(const wchar_t* s)
{
    // The result is clamped to the 32-bit range of the platform's long rather than to LONG_MAX.
    return static_cast<long>(ParseClamped(s, INT32_MIN, INT32_MAX));
}

LONGLONG _wtoi64(const wchar_t* s)
{
    return ParseClamped(s, INT64_MIN, INT64_MAX);
}

wchar_t* _itow(int value, wchar_t* buffer, int radix)
{
    // Only base 10 gets a minus sign. Other radices print the 32-bit pattern, so -1 in base 16
    // gives "ffffffff". Negating through long long keeps INT_MIN's magnitude, 2147483648, in
    // range.
    if (radix == 10 && value < 0)
        return ToText(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), true, buffer, radix);
    return ToText(static_cast<unsigned int>(value), false, buffer, radix);
}

wchar_t* _ltow(LONG value, wchar_t* buffer, int radix)
{
    return _itow(value, buffer, radix);
}

wchar_t* _i64tow(LONGLONG value, wchar_t* buffer, int radix)
{
    if (radix == 10 && value < 0)
        return ToText(0ull - static_cast<unsigned long long>(value), true, buffer, radix);
    return ToText(static_cast<unsigned long long>(value), false, buffer, radix);
}

wchar_t* _ui64tow(ULONGLONG value, wchar_t* buffer, int radix)
{
    return ToText(value, false, buffer, radix);
}
