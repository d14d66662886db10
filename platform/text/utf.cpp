/*
 * Converts text between wide strings and UTF-8 or UTF-16LE byte strings, and counts the UTF-16
 * units a wide string needs. Each wchar_t is read as one whole code point through Scalar, so a
 * surrogate value or one above U+10FFFF is written out as kReplacementChar. The two decoders also
 * never fail: malformed input becomes kReplacementChar in the result. AppendUtf8 is the one UTF-8
 * encoder, and both the wide-to-UTF-8 path and its callers share it.
 */
#include "text/detail/utf.h"

namespace pl {

namespace {

// True below the surrogate range D800..DFFF, or above it up to 10FFFF. So 0xDC00 and 0x110000 are
// both rejected.
bool IsScalar(char32_t c)
{
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

char32_t Scalar(wchar_t w)
{
    char32_t c = static_cast<char32_t>(w);
    return IsScalar(c) ? c : kReplacementChar;
}

}  // namespace

// Each range sets the lead-byte marker and packs 6 bits into each trailing byte. U+00E9 gives
// 0xC0|(0xE9>>6)=0xC3 and 0x80|(0xE9&0x3F)=0xA9, that is C3 A9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsScalar(c))
        c = kReplacementChar;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    // Each code point takes at least one byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (wchar_t w : text)
        AppendUtf8(out, Scalar(w));
    return out;
}

std::wstring WideFromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        int need;
        char32_t c;
        // The accepted range of the second byte excludes overlong forms,
        // surrogates and values above U+10FFFF in one test.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are not taken, because they could only start overlong two-byte forms. A stray
        // continuation byte 80..BF, or a byte F5..FF, reaches the else branch and becomes one
        // replacement on its own.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            // E0 needs a second byte of at least A0, or the form is overlong. ED allows at most
            // 9F, which excludes surrogates. F0 needs at least 90, and F4 allows at most 8F, which
            // keeps values at or below 10FFFF.
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacementChar));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char t = p[j];
            // Only the first continuation byte uses the narrowed range. Later ones accept 80..BF.
            const unsigned char tlo = k == 0 ? lo : 0x80;
            const unsigned char thi = k == 0 ? hi : 0xBF;
            if (t < tlo || t > thi) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(ok ? c : kReplacementChar));
        // j stops on the failing byte without consuming it. E2 82 41 gives one replacement for E2
        // 82, then 'A'. A sequence cut short at the end gives one replacement and sets i to n.
        i = j;  // a maximal invalid subpart is consumed as one
    }
    return out;
}

std::string Utf16LEFromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    // Writes the low byte first, which gives little-endian order.
    auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    for (wchar_t w : text) {
        const char32_t c = Scalar(w);
        if (c < 0x10000) {
            unit(c);
        } else {
            // A code point above U+FFFF becomes a surrogate pair. U+1F600 gives v=0xF600, so the
            // high unit is 0xD800|0x3D=0xD83D and the low unit is 0xDC00|0x200=0xDE00.
            const char32_t v = c - 0x10000;
            unit(0xD800 | (v >> 10));
            unit(0xDC00 | (v & 0x3FF));
        }
    }
    return out;
}

std::wstring WideFromUtf16LE(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto at = [p](std::size_t k) -> char32_t { return p[2 * k] | (static_cast<char32_t>(p[2 * k + 1]) << 8); };
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t u = at(k);
        // A high surrogate is joined only with a following low one. A high surrogate in the last
        // unit, or one followed by anything else, becomes a replacement, and the next unit is then
        // read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char32_t v = at(k + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                ++k;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(u >= 0xD800 && u <= 0xDFFF ? kReplacementChar : u));
    }
    // An odd trailing byte cannot form a unit and becomes one replacement.
    if (bytes.size() % 2)
        out.push_back(static_cast<wchar_t>(kReplacementChar));
    return out;
}

std::size_t Utf16Length(std::wstring_view text)
{
    std::size_t n = 0;
    for (wchar_t w : text)
        n += Scalar(w) >= 0x10000 ? 2 : 1;
    return n;
}

}  // namespace pl
