// CompareStringW and the comparison helpers built on it.
#include "text/detail/fold.h"
#include "wintext.h"

#include <cwchar>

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

// Reads a string's keys one at a time, so a comparison needs no copy of
// either string and stops at the first letter that differs.
class KeyReader {
public:
    KeyReader(const wchar_t* s, int n) : m_s(s), m_n(n) {}

    bool Next(Key* k)
    {
        if (m_i >= m_n)
            return false;
        const wchar_t c = m_s[m_i++];
        *k = Key{};
        if (c < 0x80) {  // nothing to fold but case
            const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 0x20) : c;
            k->upper = lower != c ? 1 : 0;
            k->primary = Primary(lower);
            return true;
        }
        wchar_t w = pl::FoldWidthChar(c);
        if (w != c) {
            k->width = 1;
            // A half-width kana followed by a half-width voiced mark is one letter.
            if (c >= 0xFF66 && c <= 0xFF9D && m_i < m_n) {
                if (m_s[m_i] == 0xFF9E && IsVoiceable(w)) {
                    w = w == 0x30A6 ? 0x30F4 : w + 1;
                    ++m_i;
                } else if (m_s[m_i] == 0xFF9F && IsSemiVoiceable(w)) {
                    w = w + 2;
                    ++m_i;
                }
            }
        }
        const wchar_t kana = pl::FoldKanaChar(w);
        if (kana == w && w >= 0x30A1 && w <= 0x30FE)
            k->kana = 1;
        const wchar_t lower = pl::ToLower(kana);
        k->upper = lower != kana ? 1 : 0;
        k->primary = Primary(lower);
        return true;
    }

    // Steps both readers past characters the two strings share: equal
    // characters have equal keys, except a half-width kana, which may join
    // the voiced mark after it in one string and not in the other.
    static void SkipShared(KeyReader& a, KeyReader& b)
    {
        while (a.m_i < a.m_n && b.m_i < b.m_n && a.m_s[a.m_i] == b.m_s[b.m_i] &&
               !(a.m_s[a.m_i] >= 0xFF66 && a.m_s[a.m_i] <= 0xFF9D)) {
            ++a.m_i;
            ++b.m_i;
        }
    }

private:
    const wchar_t* m_s;
    int m_n;
    int m_i = 0;
};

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
    // One pass: the letters decide first, then the length; the kana, width
    // and case differences (their first occurrence each) only when both agree.
    KeyReader ra(lpString1, n1), rb(lpString2, n2);
    int kana = 0, width = 0, upper = 0;
    for (;;) {
        KeyReader::SkipShared(ra, rb);
        Key a, b;
        const bool moreA = ra.Next(&a), moreB = rb.Next(&b);
        if (!moreA || !moreB) {
            if (moreA != moreB)
                return moreA ? CSTR_GREATER_THAN : CSTR_LESS_THAN;
            break;
        }
        if (a.primary != b.primary)
            return a.primary < b.primary ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        if (!kana && a.kana != b.kana)
            kana = Sign(a.kana - b.kana);
        if (!width && a.width != b.width)
            width = Sign(a.width - b.width);
        if (!upper && a.upper != b.upper)
            upper = Sign(a.upper - b.upper);
    }
    if (!(dwCmpFlags & NORM_IGNOREKANATYPE) && kana)
        return kana;
    if (!(dwCmpFlags & NORM_IGNOREWIDTH) && width)
        return width;
    if (!(dwCmpFlags & NORM_IGNORECASE) && upper)
        return upper;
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
