#include "text/detail/fold.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace pl {

namespace {

// The C library's Unicode case tables, through a locale object of our own so the
// process locale (often "C", which maps only ASCII) never changes the result.
locale_t CaseLocale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
        return l;
    }();
    return loc;
}

// Fallback when no UTF-8 locale exists: ASCII and Latin-1.
wchar_t Latin1Lower(wchar_t c)
{
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c;
}

wchar_t Latin1Upper(wchar_t c)
{
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    return c;
}

}  // namespace

wchar_t ToLower(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? c + 0x20 : c;
    if (locale_t l = CaseLocale())
        return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), l));
    return Latin1Lower(c);
}

wchar_t ToUpper(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') ? c - 0x20 : c;
    if (locale_t l = CaseLocale())
        return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), l));
    return Latin1Upper(c);
}

wchar_t FoldWidthChar(wchar_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFF01 + 0x21;
    if (c == 0x3000)
        return 0x20;
    if (c >= 0xFF61 && c <= 0xFF9F) {
        // U+FF61.. in order: punctuation, wo, small vowels, small ya/yu/yo/tsu,
        // prolonged mark, vowels, then the kana rows, n, and the two voiced marks.
        static const wchar_t kHalfKana[] = {
            0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
            0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
            0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
            0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
            0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
            0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
        };
        static_assert(sizeof kHalfKana / sizeof kHalfKana[0] == 0xFF9F - 0xFF61 + 1);
        return kHalfKana[c - 0xFF61];
    }
    switch (c) {
    case 0xFFE0: return 0x00A2;
    case 0xFFE1: return 0x00A3;
    case 0xFFE2: return 0x00AC;
    case 0xFFE3: return 0x00AF;
    case 0xFFE4: return 0x00A6;
    case 0xFFE5: return 0x00A5;
    case 0xFFE6: return 0x20A9;
    default: return c;
    }
}

wchar_t FoldKanaChar(wchar_t c)
{
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
        return c + 0x60;
    return c;
}

}  // namespace pl
