// CompareStringW and the comparison helpers built on it.
#include "text/detail/fold.h"
#include "wintext.h"

#include <cwchar>
#include <vector>

namespace {

// One character as the comparison sees it: a primary weight and the three
// differences the flags can ignore, compared in turn only when everything
// before them was equal (the way a multi-level sort key works).
struct Key {
    uint64_t primary;
    uint8_t kana;   // 0 hiragana or not kana, 1 katakana
    uint8_t width;  // 0 normal, 1 full- or half-width form
    uint8_t upper;  // 0 lower or caseless, 1 upper
};

bool IsVoiceable(wchar_t k)
{
    return (k >= 0x30AB && k <= 0x30C2 && (k % 2) == 1) || (k >= 0x30C4 && k <= 0x30C8 && (k % 2) == 0) ||
           (k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0) || k == 0x30A6;
}

bool IsSemiVoiceable(wchar_t k)
{
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0;
}

// Symbols and punctuation sort before digits, digits before letters.
uint64_t Primary(wchar_t c)
{
    unsigned group = 2;
    if (c < 0x80) {
        if (c >= L'0' && c <= L'9')
            group = 1;
        else if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')))
            group = 0;
    }
    return (static_cast<uint64_t>(group) << 32) | static_cast<uint32_t>(c);
}

std::vector<Key> Keys(const wchar_t* s, int n)
{
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        wchar_t c = s[i];
        Key k{};
        wchar_t w = pl::FoldWidthChar(c);
        if (w != c) {
            k.width = 1;
            // A half-width kana followed by a half-width voiced mark is one letter.
            if (c >= 0xFF66 && c <= 0xFF9D && i + 1 < n) {
                if (s[i + 1] == 0xFF9E && IsVoiceable(w)) {
                    w = w == 0x30A6 ? 0x30F4 : w + 1;
                    ++i;
                } else if (s[i + 1] == 0xFF9F && IsSemiVoiceable(w)) {
                    w = w + 2;
                    ++i;
                }
            }
        }
        const wchar_t kana = pl::FoldKanaChar(w);
        if (kana == w && w >= 0x30A1 && w <= 0x30FE)
            k.kana = 1;
        const wchar_t lower = pl::ToLower(kana);
        k.upper = lower != kana ? 1 : 0;
        k.primary = Primary(lower);
        keys.push_back(k);
    }
    return keys;
}

int Sign(long long d)
{
    return d < 0 ? CSTR_LESS_THAN : d > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

}  // namespace

int CompareStringW(LCID, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2)
{
    if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD known = NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_STRINGSORT;
    if (dwCmpFlags & ~known) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const int n1 = cchCount1 < 0 ? static_cast<int>(wcslen(lpString1)) : cchCount1;
    const int n2 = cchCount2 < 0 ? static_cast<int>(wcslen(lpString2)) : cchCount2;
    const std::vector<Key> a = Keys(lpString1, n1);
    const std::vector<Key> b = Keys(lpString2, n2);
    const size_t common = a.size() < b.size() ? a.size() : b.size();

    for (size_t i = 0; i < common; ++i)
        if (a[i].primary != b[i].primary)
            return a[i].primary < b[i].primary ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    if (a.size() != b.size())
        return a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    if (!(dwCmpFlags & NORM_IGNOREKANATYPE))
        for (size_t i = 0; i < common; ++i)
            if (a[i].kana != b[i].kana)
                return Sign(a[i].kana - b[i].kana);
    if (!(dwCmpFlags & NORM_IGNOREWIDTH))
        for (size_t i = 0; i < common; ++i)
            if (a[i].width != b[i].width)
                return Sign(a[i].width - b[i].width);
    if (!(dwCmpFlags & NORM_IGNORECASE))
        for (size_t i = 0; i < common; ++i)
            if (a[i].upper != b[i].upper)
                return Sign(a[i].upper - b[i].upper);
    return CSTR_EQUAL;
}

int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    return CompareStringW(LOCALE_USER_DEFAULT, 0, lpString1 ? lpString1 : L"", -1, lpString2 ? lpString2 : L"",
                          -1) - 2;
}

int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, lpString1 ? lpString1 : L"", -1,
                          lpString2 ? lpString2 : L"", -1) - 2;
}

WCHAR QvxCharLower(WCHAR ch)
{
    return pl::ToLower(ch);
}

WCHAR QvxCharUpper(WCHAR ch)
{
    return pl::ToUpper(ch);
}

LPWSTR CharLowerW(LPWSTR lpsz)
{
    if (IS_INTRESOURCE(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(pl::ToLower(static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(lpsz)))));
    for (wchar_t* p = lpsz; *p; ++p)
        *p = pl::ToLower(*p);
    return lpsz;
}

LPWSTR CharUpperW(LPWSTR lpsz)
{
    if (IS_INTRESOURCE(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(pl::ToUpper(static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(lpsz)))));
    for (wchar_t* p = lpsz; *p; ++p)
        *p = pl::ToUpper(*p);
    return lpsz;
}
