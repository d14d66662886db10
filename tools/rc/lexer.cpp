/*
 * Turns one line of text into identifier, number, string and punctuation tokens, each stamped with
 * the line's single location. LexLine walks the line once and skips blanks. It hands numbers and
 * strings to LexNumber and LexString, which advance the shared index past what they consume.
 * Strings come out either as raw bytes (narrow) or as decoded code points (wide, from an L
 * prefix). Malformed input throws RcError at the line's location instead of returning a partial
 * list.
 */
#include "lexer.h"

#include "text_util.h"

#include <cstdio>

namespace qvrc {

namespace {

bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any non-digit maps to 99, which is at or above every base, so the callers' range tests
    // reject it.
    return 99;
}

Token LexNumber(std::string_view s, size_t& i, Loc loc)
{
    size_t start = i;
    // Takes the whole run of identifier characters, so a stray letter such as the g in 12g becomes
    // part of the word and fails below, instead of starting a new token.
    while (i < s.size() && IsIdentChar(s[i]))
        ++i;
    std::string_view word = s.substr(start, i - start);
    // Suffixes: any of L and U at the end.
    size_t end = word.size();
    bool isLong = false;
    // Strips any mix of trailing L, l, U and u, and only L or l marks the token long; for example,
    // 10UL gives the digits 10 with isLong true.
    while (end > 0 && (word[end - 1] == 'L' || word[end - 1] == 'l' || word[end - 1] == 'U' || word[end - 1] == 'u')) {
        if (word[end - 1] == 'L' || word[end - 1] == 'l')
            isLong = true;
        --end;
    }
    std::string_view digits = word.substr(0, end);
    unsigned base = 10;
    // A prefix needs at least one digit after it, so 0x alone stays in base 10 and fails on the x.
    // A plain leading zero does not mean octal: 017 reads as seventeen, and octal needs 0o.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'o' || digits[1] == 'O')) {
        base = 8;
        digits.remove_prefix(2);
    }
    if (digits.empty())
        throw RcError(loc, "invalid number '" + std::string(word) + "'");
    uint64_t value = 0;
    for (char c : digits) {
        unsigned d = static_cast<unsigned>(DigitValue(c));
        if (d >= base)
            throw RcError(loc, "invalid number '" + std::string(word) + "'");
        // The test rejects the number before multiplying, so value * base + d never wraps past
        // UINT64_MAX.
        if (value > (UINT64_MAX - d) / base)
            throw RcError(loc, "number too large '" + std::string(word) + "'");
        value = value * base + d;
    }
    Token t;
    t.kind = TokKind::Number;
    t.text = std::string(word);
    t.value = value;
    t.isLong = isLong;
    t.loc = loc;
    return t;
}

// Reads a string starting at the opening quote. Both forms of an embedded quote
// are accepted: "" and \".
Token LexString(std::string_view s, size_t& i, bool wide, Loc loc)
{
    ++i;  // opening quote
    std::string narrow;       // bytes of a narrow string
    std::u32string units;     // code units of a wide string
    std::string pendingUtf8;  // source bytes of a wide string not yet decoded

    // The text of a wide string between escapes is kept as UTF-8 bytes until an escape or the end
    // needs it decoded, so a character spread over several bytes is decoded whole.
    auto flushSource = [&]() {
        if (pendingUtf8.empty())
            return;
        auto decoded = DecodeUtf8(pendingUtf8);
        if (!decoded)
            throw RcError(loc, "string is not valid UTF-8");
        units += *decoded;
        pendingUtf8.clear();
    };
    // An escape's value is one code unit. In a wide string, the pending source text is flushed
    // first so that text and escapes keep their order; in a narrow string, the value is stored as
    // one byte.
    auto putUnit = [&](uint32_t v) {
        if (wide) {
            flushSource();
            units.push_back(v);
        } else {
            narrow.push_back(static_cast<char>(v));
        }
    };
    auto putSource = [&](char c) {
        if (wide)
            pendingUtf8.push_back(c);
        else
            narrow.push_back(c);
    };

    for (;;) {
        if (i >= s.size())
            throw RcError(loc, "unterminated string");
        char c = s[i];
        if (c == '"') {
            // A doubled quote stands for one quote character and does not end the string.
            if (i + 1 < s.size() && s[i + 1] == '"') {
                putSource('"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        if (c != '\\') {
            putSource(c);
            ++i;
            continue;
        }
        // Escape sequence.
        if (i + 1 >= s.size())
            throw RcError(loc, "unterminated string");
        char e = s[i + 1];
        i += 2;
        switch (e) {
        case 'n': putUnit('\n'); break;
        case 'r': putUnit('\r'); break;
        case 't': putUnit('\t'); break;
        case 'a': putUnit('\a'); break;
        case 'b': putUnit('\b'); break;
        case 'f': putUnit('\f'); break;
        case 'v': putUnit('\v'); break;
        case '\\': putUnit('\\'); break;
        case '"': putUnit('"'); break;
        case '\'': putUnit('\''); break;
        case '?': putUnit('?'); break;
        case 'x':
        case 'X': {
            // Wide strings take up to four hex digits and narrow strings up to two, and any
            // further hex digits are left as ordinary text; for example, \x414 in a narrow string
            // gives 0x41 followed by the character 4.
            size_t maxDigits = wide ? 4 : 2;
            uint32_t v = 0;
            size_t n = 0;
            while (n < maxDigits && i < s.size() && DigitValue(s[i]) < 16) {
                v = v * 16 + static_cast<uint32_t>(DigitValue(s[i]));
                ++i, ++n;
            }
            if (n == 0)
                throw RcError(loc, "\\x escape without hexadecimal digits");
            putUnit(v);
            break;
        }
        default:
            // Octal escapes take one to three digits; \777 is 511, which is too large for a narrow
            // byte but accepted in a wide string.
            if (e >= '0' && e <= '7') {
                uint32_t v = static_cast<uint32_t>(e - '0');
                size_t n = 1;
                while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') {
                    v = v * 8 + static_cast<uint32_t>(s[i] - '0');
                    ++i, ++n;
                }
                if (!wide && v > 0xFF)
                    throw RcError(loc, "octal escape out of range in a narrow string");
                putUnit(v);
                break;
            }
            throw RcError(loc, std::string("unknown escape sequence '\\") + e + "' (write a backslash as \\\\)");
        }
    }
    Token t;
    t.kind = TokKind::String;
    t.wide = wide;
    t.loc = loc;
    if (wide) {
        // Decodes the text after the last escape before the token is built.
        flushSource();
        t.chars = std::move(units);
    } else {
        t.bytes = std::move(narrow);
    }
    return t;
}

}  // namespace

std::vector<Token> LexLine(std::string_view s, Loc loc)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // This is checked before identifiers so that L"..." becomes a wide string; an L followed
        // by anything else lexes as an identifier.
        if (c == 'L' && i + 1 < s.size() && s[i + 1] == '"') {
            ++i;
            out.push_back(LexString(s, i, true, loc));
            continue;
        }
        if (c == '"') {
            out.push_back(LexString(s, i, false, loc));
            continue;
        }
        if (IsIdentStart(c)) {
            size_t start = i;
            while (i < s.size() && IsIdentChar(s[i]))
                ++i;
            Token t;
            t.kind = TokKind::Ident;
            t.text = std::string(s.substr(start, i - start));
            t.loc = loc;
            out.push_back(std::move(t));
            continue;
        }
        if (c >= '0' && c <= '9') {
            out.push_back(LexNumber(s, i, loc));
            continue;
        }
        // Two-character operators are tried first, so that <= is not split into < and =.
        static const std::string_view kTwo[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
        size_t length = 0;
        for (std::string_view op : kTwo)
            if (s.substr(i, 2) == op)
                length = 2;
        if (length == 0) {
            static const std::string_view kOne = ",|&+-*/%()~!<>^{}=?:;#";
            if (kOne.find(c) == std::string_view::npos) {
                unsigned char u = static_cast<unsigned char>(c);
                char buf[64];
                // Printable ASCII is shown as itself, and anything else as its byte value in hex.
                if (u >= 0x20 && u < 0x7F)
                    snprintf(buf, sizeof buf, "unexpected character '%c'", c);
                else
                    snprintf(buf, sizeof buf, "unexpected byte 0x%02X", u);
                throw RcError(loc, buf);
            }
            length = 1;
        }
        Token t;
        t.kind = TokKind::Punct;
        t.loc = loc;
        t.text = std::string(s.substr(i, length));
        i += length;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace qvrc
