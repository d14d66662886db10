/*
 * Expands a printf-style wide format and appends the result to the caller's string. FormatV walks
 * the format once and copies literal runs whole. At each '%' it parses flags, width and precision
 * into a Spec and a size prefix into a Size, then reads one argument of the type those select. It
 * hands that argument to FormatInteger, FormatDouble or a string or character helper, and these
 * place their text through Field and Pad. Format builds the va_list and forwards it to FormatV.
 */
#include "text/detail/format.h"

#include "text/detail/utf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace pl {

namespace {

struct Spec {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;  // -1: none given
};

// Selects which argument type is read. Long, LongDouble and Default read the same int or double,
// and Wide matters only for %c and %s.
enum class Size { Default, Char, Short, Long, LongLong, Ptr, LongDouble, Wide };

// A count of zero or less appends nothing, so callers can pass width minus length without checking
// it.
void Pad(std::wstring& out, int count, wchar_t c)
{
    if (count > 0)
        out.append(static_cast<std::size_t>(count), c);
}

// Places `body` in a field of spec.width, right-justified unless '-'.
void Field(std::wstring& out, const Spec& spec, std::wstring_view body, bool zeroPad)
{
    // The '-' flag wins over zero padding. With width 5, "ab" becomes "   ab", "ab   " with '-',
    // and "000ab" when zeroPad is set.
    const int pad = spec.width - static_cast<int>(body.size());
    if (spec.left) {
        out.append(body);
        Pad(out, pad, L' ');
    } else {
        Pad(out, pad, zeroPad ? L'0' : L' ');
        out.append(body);
    }
}

void FormatInteger(std::wstring& out, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned,
                   unsigned base, bool upper)
{
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    wchar_t buf[64];
    int n = 0;
    // Digits come out least significant first. A zero magnitude yields none here and gets its
    // single "0" from minDigits, so %.3d of 7 gives "007" while %.0d of 0 gives an empty field.
    for (uint64_t v = magnitude; v != 0; v /= base)
        buf[n++] = static_cast<wchar_t>(digitsOf[v % base]);

    std::wstring digits;
    // Precision is the minimum number of digits; 0 with a zero value prints none.
    const int minDigits = spec.precision < 0 ? 1 : spec.precision;
    if (minDigits > n)
        digits.append(static_cast<std::size_t>(minDigits - n), L'0');
    while (n > 0)
        digits.push_back(buf[--n]);
    // With octal, '#' forces a leading 0 even when the precision left no digits, so %#.0o of 0
    // prints "0".
    if (base == 8 && spec.alt && (digits.empty() || digits[0] != L'0'))
        digits.insert(digits.begin(), L'0');

    std::wstring prefix;
    if (isSigned) {
        if (negative)
            prefix = L"-";
        else if (spec.plus)
            prefix = L"+";
        else if (spec.blank)
            prefix = L" ";
    }
    // The 0x prefix is dropped for a zero value, so %#x of 0 prints "0".
    if (base == 16 && spec.alt && magnitude != 0)
        prefix = upper ? L"0X" : L"0x";

    const int len = static_cast<int>(prefix.size() + digits.size());
    if (spec.left) {
        out += prefix;
        out += digits;
        Pad(out, spec.width - len, L' ');
    } else if (spec.zero && spec.precision < 0) {
        out += prefix;
        Pad(out, spec.width - len, L'0');
        out += digits;
    } else {
        Pad(out, spec.width - len, L' ');
        out += prefix;
        out += digits;
    }
}

void FormatDouble(std::wstring& out, const Spec& spec, double value, wchar_t conv)
{
    // One numeric conversion at a time through snprintf: its output is plain ASCII
    // and its rules for floating point match the platform's closely enough.
    char fmt[32];
    int k = 0;
    fmt[k++] = '%';
    if (spec.left)
        fmt[k++] = '-';
    if (spec.plus)
        fmt[k++] = '+';
    if (spec.blank)
        fmt[k++] = ' ';
    if (spec.zero)
        fmt[k++] = '0';
    if (spec.alt)
        fmt[k++] = '#';
    fmt[k++] = '*';
    fmt[k++] = '.';
    fmt[k++] = '*';
    fmt[k++] = static_cast<char>(conv);
    fmt[k] = '\0';
    // A negative precision passed through '*' counts as omitted, so %a and %A print just the hex
    // digits the value needs. The other conversions default to 6.
    const int precision = spec.precision < 0 ? (conv == L'a' || conv == L'A' ? -1 : 6) : spec.precision;
    char small[128];
    // snprintf returns the full length even when the 128-byte buffer is too small. In that case it
    // runs again into a buffer of exactly that length plus the terminator, as with %300f.
    int len = std::snprintf(small, sizeof small, fmt, spec.width, precision, value);
    if (len < 0)
        return;
    if (static_cast<std::size_t>(len) < sizeof small) {
        for (int i = 0; i < len; ++i)
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(small[i])));
        return;
    }
    std::string big(static_cast<std::size_t>(len) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt, spec.width, precision, value);
    for (int i = 0; i < len; ++i)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(big[static_cast<std::size_t>(i)])));
}

void FormatWideString(std::wstring& out, const Spec& spec, const wchar_t* s)
{
    if (!s)
        s = L"(null)";
    // wcsnlen keeps the scan within the precision. The '0' flag pads strings with zeros too, so
    // %05s of "ab" gives "000ab".
    const std::size_t len = spec.precision < 0 ? std::wcslen(s) : wcsnlen(s, static_cast<std::size_t>(spec.precision));
    Field(out, spec, std::wstring_view(s, len), spec.zero);
}

void FormatNarrowString(std::wstring& out, const Spec& spec, const char* s)
{
    if (!s)
        s = "(null)";
    // Never read past `precision` bytes: the text need not be terminated then.
    const std::size_t bytes =
        spec.precision < 0 ? std::strlen(s) : strnlen(s, static_cast<std::size_t>(spec.precision));
    // Cutting at a byte count can split a multi-byte sequence, and the cut tail decodes as U+FFFD.
    // For example, %.1hs of "é" prints one U+FFFD.
    std::wstring wide = WideFromUtf8(std::string_view(s, bytes));
    if (spec.precision >= 0 && wide.size() > static_cast<std::size_t>(spec.precision))
        wide.resize(static_cast<std::size_t>(spec.precision));
    Field(out, spec, wide, spec.zero);
}

}  // namespace

void FormatV(std::wstring& out, const wchar_t* fmt, va_list args)
{
    if (!fmt)
        return;
    va_list ap;
    // Arguments are read through a copy, so the caller's va_list is not advanced.
    va_copy(ap, args);
    const wchar_t* p = fmt;
    while (*p) {
        if (*p != L'%') {
            const wchar_t* q = p;
            while (*q && *q != L'%')
                ++q;
            out.append(p, static_cast<std::size_t>(q - p));
            p = q;
            continue;
        }
        // start keeps the '%' so that an unknown conversion, or a format cut short, can be copied
        // out unchanged.
        const wchar_t* start = p++;
        Spec spec;
        for (;; ++p) {
            if (*p == L'-')
                spec.left = true;
            else if (*p == L'+')
                spec.plus = true;
            else if (*p == L' ')
                spec.blank = true;
            else if (*p == L'0')
                spec.zero = true;
            else if (*p == L'#')
                spec.alt = true;
            else
                break;
        }
        if (*p == L'*') {
            int w = va_arg(ap, int);
            // A negative '*' width means '-' with the value's magnitude. INT32_MIN, whose negation
            // would overflow, becomes INT32_MAX.
            if (w < 0) {
                spec.left = true;
                w = w == INT32_MIN ? INT32_MAX : -w;
            }
            spec.width = w;
            ++p;
        } else {
            while (*p >= L'0' && *p <= L'9') {
                // Digits stop accumulating once the value reaches 100000000, so the int cannot
                // overflow. A width of 1234567890 becomes 123456789.
                if (spec.width < 100000000)
                    spec.width = spec.width * 10 + (*p - L'0');
                ++p;
            }
        }
        if (*p == L'.') {
            ++p;
            // A '.' with no digits means precision 0, so %.d of 0 prints nothing. A negative '*'
            // precision counts as none given.
            spec.precision = 0;
            if (*p == L'*') {
                const int pr = va_arg(ap, int);
                spec.precision = pr < 0 ? -1 : pr;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9') {
                    if (spec.precision < 100000000)
                        spec.precision = spec.precision * 10 + (*p - L'0');
                    ++p;
                }
            }
        }
        Size size = Size::Default;
        switch (*p) {
        case L'h':
            ++p;
            size = Size::Short;
            if (*p == L'h') {
                ++p;
                size = Size::Char;
            }
            break;
        case L'l':
            ++p;
            size = Size::Long;
            if (*p == L'l') {
                ++p;
                size = Size::LongLong;
            }
            break;
        case L'w':
            ++p;
            size = Size::Wide;
            break;
        case L'L':
            ++p;
            size = Size::LongDouble;
            break;
        case L'I':
            ++p;
            if (p[0] == L'6' && p[1] == L'4') {
                p += 2;
                size = Size::LongLong;
            } else if (p[0] == L'3' && p[1] == L'2') {
                p += 2;
                size = Size::Long;
            } else {
                size = Size::Ptr;
            }
            break;
        case L'z':
        case L'j':
        case L't':
            ++p;
            size = Size::Ptr;
            break;
        default:
            break;
        }
        static_assert(sizeof(intmax_t) == sizeof(intptr_t) && sizeof(ptrdiff_t) == sizeof(size_t));

        const wchar_t conv = *p;
        // A trailing "%" or "%5" is appended as it stands, so L"100%" prints "100%".
        if (conv == L'\0') {
            // A format cut short after '%' prints what it has.
            out.append(start);
            break;
        }
        ++p;
        switch (conv) {
        case L'%':
            out.push_back(L'%');
            break;
        case L'd':
        case L'i': {
            int64_t v;
            if (size == Size::LongLong)
                v = va_arg(ap, long long);
            else if (size == Size::Ptr)
                v = va_arg(ap, intptr_t);
            else if (size == Size::Short)
                v = static_cast<short>(va_arg(ap, int));
            else if (size == Size::Char)
                v = static_cast<signed char>(va_arg(ap, int));
            else
                v = va_arg(ap, int);
            const bool neg = v < 0;
            // Negating in uint64_t gives INT64_MIN its magnitude 2^63 without a signed overflow.
            const uint64_t mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            FormatInteger(out, spec, mag, neg, true, 10, false);
            break;
        }
        case L'u':
        case L'o':
        case L'x':
        case L'X': {
            uint64_t v;
            if (size == Size::LongLong)
                v = va_arg(ap, unsigned long long);
            else if (size == Size::Ptr)
                v = va_arg(ap, uintptr_t);
            else if (size == Size::Short)
                v = static_cast<unsigned short>(va_arg(ap, unsigned int));
            else if (size == Size::Char)
                v = static_cast<unsigned char>(va_arg(ap, unsigned int));
            else
                v = va_arg(ap, unsigned int);
            const unsigned base = conv == L'u' ? 10 : conv == L'o' ? 8 : 16;
            FormatInteger(out, spec, v, false, false, base, conv == L'X');
            break;
        }
        case L'p': {
            const auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
            Spec ps = spec;
            // %p prints the pointer's full width in upper-case hex, zero-filled, with no 0X. With
            // 8-byte pointers, 0x1A0 gives "00000000000001A0".
            ps.precision = static_cast<int>(sizeof(void*) * 2);
            ps.alt = false;
            FormatInteger(out, ps, v, false, false, 16, true);
            break;
        }
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            FormatDouble(out, spec, va_arg(ap, double), conv);
            break;
        case L'c':
        case L'C': {
            // h and hh always mean narrow, and l and w mean wide. With no prefix, %c is wide and
            // %C narrow. A narrow byte of 0x80 or more is not a whole UTF-8 character and prints
            // as U+FFFD.
            const bool narrow = size == Size::Short || size == Size::Char ||
                                (conv == L'C' && size != Size::Long && size != Size::Wide);
            const unsigned v = va_arg(ap, unsigned int);
            wchar_t c;
            if (narrow) {
                const unsigned char b = static_cast<unsigned char>(v);
                c = b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kReplacementChar);
            } else {
                c = static_cast<wchar_t>(v);
            }
            Field(out, spec, std::wstring_view(&c, 1), spec.zero);
            break;
        }
        case L's':
        case L'S': {
            const bool narrow = size == Size::Short || size == Size::Char ||
                                (conv == L'S' && size != Size::Long && size != Size::Wide);
            if (narrow)
                FormatNarrowString(out, spec, va_arg(ap, const char*));
            else
                FormatWideString(out, spec, va_arg(ap, const wchar_t*));
            break;
        }
        // The pointer argument is still consumed so that the arguments after it stay aligned.
        case L'n':
            // Writing through a pointer taken from the argument list is an attack
            // vector; the platform's library refuses it too.
            (void)va_arg(ap, void*);
            break;
        default:
            // The copy runs from '%' through the unknown character, flags and width included, so
            // "%5k" prints "%5k".
            out.append(start, static_cast<std::size_t>(p - start));
            break;
        }
    }
    va_end(ap);
}

void Format(std::wstring& out, const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    FormatV(out, fmt, ap);
    va_end(ap);
}

}  // namespace pl
