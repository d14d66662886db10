/*
 * Converts file names between host byte strings and wide device names, and compares and matches
 * names without regard to case. Decoding reads UTF-8 and keeps each byte it cannot read as the
 * unit 0xDC00 plus that byte, which encoding writes back as the same single byte. Names whose
 * encoded form is longer than kHostNameMaxBytes become a prefix, a tilde, 16 hex digits of a hash
 * and, where it qualifies, the extension; IsLongNameForm recognises that shape. Case folding,
 * shared by EqualNoCase and the glob matcher, lowers ASCII directly and other characters through a
 * fixed UTF-8 locale.
 */
#include "files/detail/names.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>

namespace pl::files {

std::wstring DecodeHostName(std::string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        // The lead byte sets the length: 0xC0–0xDF two, 0xE0–0xEF three, 0xF0 and up four; a stray
        // continuation byte 0x80–0xBF gives 0 and is escaped below.
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t cp = len == 4 ? (b & 0x07) : len == 3 ? (b & 0x0F) : (b & 0x1F);
        // Lead bytes above 0xF4 can only start values beyond U+10FFFF, and a sequence cut off by
        // the end of the string also fails.
        bool ok = len != 0 && b <= 0xF4 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not valid UTF-8.
        if (ok) {
            // Smallest value each length may encode; for example C0 80 decodes to 0, below 0x80,
            // so it is rejected as overlong.
            static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            // Only the first byte is escaped and decoding resumes at the next one; a lone 0xFF
            // becomes U+DCFF.
            out.push_back(static_cast<wchar_t>(0xDC00 + b));
            ++i;
        }
    }
    return out;
}

std::string EncodeHostName(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto cp = static_cast<char32_t>(wc);
        // Units 0xDC80–0xDCFF are the bytes escaped by DecodeHostName and go back as one byte
        // each, U+DCFF as 0xFF.
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(static_cast<char>(cp - 0xDC00));
            continue;
        }
        // Any other surrogate value, or one past U+10FFFF, is written as U+FFFD.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string HostNameOf(std::wstring_view deviceName)
{
    std::string whole = EncodeHostName(deviceName);
    if (whole.size() <= kHostNameMaxBytes)
        return whole;
    // FNV-1a, 64 bits: stable across builds and runs, unlike std::hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : whole) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The extension stays, so that the host's own tools still know the kind of file.
    std::string extension;
    size_t dot = deviceName.rfind(L'.');
    // The extension runs from the last dot, which may not be the first character, and is at most
    // 17 characters with the dot: ".jpeg" counts 5.
    if (dot != std::wstring_view::npos && dot > 0 && deviceName.size() - dot <= 17) {
        extension = EncodeHostName(deviceName.substr(dot));
        // A tilde in the extension would be found by the rfind in IsLongNameForm instead of the
        // one before the hash.
        if (extension.size() > 40 || extension.find('~') != std::string::npos)
            extension.clear();
    }
    size_t cut = std::min(kLongNamePrefixBytes, whole.size());
    // whole[cut] being a continuation byte means the prefix would end inside a character, so the
    // cut moves back to that character's start.
    while (cut > 0 && (static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80)
        --cut;  // whole characters only
    static const char* digits = "0123456789abcdef";
    std::string out = whole.substr(0, cut) + "~";
    // Sixteen lowercase hex digits, most significant first, the shape IsLongNameForm checks.
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(hash >> shift) & 15];
    return out + extension;
}

bool IsLongNameForm(std::string_view hostName)
{
    size_t tilde = hostName.rfind('~');
    // Sixteen hex digits must follow the last tilde, then nothing or one extension with a single
    // dot: "report~0123456789abcdef.txt" passes, "a~0123456789abcdef.tar.gz" does not.
    if (tilde == std::string_view::npos || tilde + 17 > hostName.size())
        return false;
    for (size_t i = tilde + 1; i < tilde + 17; ++i)
        if (!isHex(hostName[i]))
            return false;
    std::string_view rest = hostName.substr(tilde + 17);
    return rest.empty() || (rest[0] == '.' && rest.find('.', 1) == std::string_view::npos);
}

namespace {

// The process locale may be "C", where towlower knows ASCII only; file names need
// the whole range whatever the user's locale, so fold with a fixed UTF-8 locale.
locale_t foldLocale()
{
    // Built once on first use; if "C.UTF-8" cannot be made it falls back to "C", and if that also
    // fails loc is null and FoldChar returns characters unchanged.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return loc;
}

}  // namespace

wchar_t FoldChar(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF)  // escaped host bytes fold to themselves
        return c;
    locale_t loc = foldLocale();
    return loc ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

std::wstring FoldCase(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& c : out)
        c = FoldChar(c);
    return out;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    // Equal units skip folding; only differing ones are folded and compared.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

bool HasWildcards(std::wstring_view text)
{
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

namespace {

// '*' and '?' against the whole name, folded; iterative with one back-track point,
// so that long names cannot make the match explode.
bool globMatch(std::wstring_view p, std::wstring_view n)
{
    // starP is the last star seen and starN the first name position it is not yet taken to cover.
    // On a mismatch the star takes one more character and matching restarts after it: "*.txt"
    // against "a.b.txt" retries from 'a', '.', 'b' and matches from the second dot.
    size_t pi = 0, ni = 0, starP = std::wstring_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == L'*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == L'?' || FoldChar(p[pi]) == FoldChar(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::wstring_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "abc*" matches "abc".
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

}  // namespace

bool MatchPattern(std::wstring_view pattern, std::wstring_view name)
{
    // Both forms match every name, including names without a dot.
    if (pattern == L"*" || pattern == L"*.*")
        return true;
    // A pattern ending ".*" also lets a dotless name match the part before it: "readme.*" fails on
    // "readme" as a glob, then "readme" matches.
    if (pattern.size() >= 2 && pattern.ends_with(L".*")) {
        if (globMatch(pattern, name))
            return true;
        return name.find(L'.') == std::wstring_view::npos && globMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    // Trailing dots mean "no extension": "data." matches "data" but not "data.txt", and "*."
    // matches only dotless names.
    if (pattern.ends_with(L'.')) {
        std::wstring_view stem = pattern;
        while (stem.ends_with(L'.'))
            stem.remove_suffix(1);
        return name.find(L'.') == std::wstring_view::npos && globMatch(stem, name);
    }
    return globMatch(pattern, name);
}

bool IsValidNewName(std::wstring_view name)
{
    // Rejects empty names, "." and "..", control characters below 0x20 and the listed separator
    // and wildcard characters.
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (wchar_t c : name)
        if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            return false;
    return true;
}

}  // namespace pl::files
