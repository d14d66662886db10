/*
 * Converts between the compiler's text forms: UTF-8 source bytes are decoded to code points, and
 * code points are written back as UTF-8 or as little-endian UTF-16 resource data. Utf16Length
 * counts the same units AppendUtf16 writes, so twice its result is the byte count.
 * CombineSurrogates merges escaped surrogate pairs into one code point. Base64 encoding and strict
 * decoding share one 64-character alphabet and its inverse lookup.
 */
#include "text_util.h"

namespace qvrc {

std::optional<std::u32string> DecodeUtf8(std::string_view bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte gives the count of continuation bytes, the payload bits it carries and the
        // smallest code point that length may encode; a lone continuation byte (10xxxxxx), or 0xF8
        // and above, has no branch here and fails.
        int extra;
        char32_t cp;
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        // i + extra is the index of the sequence's last byte, so it must lie inside the input; a
        // sequence cut off at the end fails.
        if (i + extra >= bytes.size())
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below its minimum of 0x80), values past the
        // Unicode range and the surrogate block.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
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
            out.push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void AppendUtf16(std::vector<uint8_t>& out, std::u32string_view text)
{
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>((u >> 8) & 0xFF));
    };
    for (char32_t c : text) {
        // Example U+1F600: v = 0xF600, giving 0xD83D then 0xDE00, written as the bytes 3D D8 00
        // DE; a value above 0x10FFFF keeps only its low 16 bits.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            uint32_t v = c - 0x10000;
            unit(0xD800 | (v >> 10));
            unit(0xDC00 | (v & 0x3FF));
        } else {
            unit(c & 0xFFFF);
        }
    }
}

size_t Utf16Length(std::u32string_view text)
{
    size_t n = 0;
    for (char32_t c : text)
        n += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
    return n;
}

std::u32string CombineSurrogates(std::u32string text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one is merged: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600, and the index then skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u32string AsciiUpper(std::u32string text)
{
    for (char32_t& c : text)
        if (c >= U'a' && c <= U'z')
            c = c - U'a' + U'A';
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::u32string FromAscii(std::string_view ascii)
{
    return std::u32string(ascii.begin(), ascii.end());
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet; returns -1 for any other character, '=' included, which Base64Decode
// handles before calling this.
int AlphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two leftover bytes are zero-padded into a group: "M" (0x4D) gives indices 19 and 16,
    // so "TQ==", while two leftover bytes give three characters and one '='.
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            int idx;
            // '=' counts only in the third or fourth place of the last group and stands for zero
            // bits; a letter after a pad fails here, and '=' anywhere else fails through
            // AlphabetIndex.
            if (c == '=' && last && k >= 2) {
                idx = 0;
                ++pad;
            } else {
                if (pad > 0)
                    return std::nullopt;
                idx = AlphabetIndex(c);
                if (idx < 0)
                    return std::nullopt;
            }
            v = (v << 6) | static_cast<uint32_t>(idx);
        }
        // Each '=' drops one byte from the end of the group, so "TQ==" yields only 0x4D.
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

}  // namespace qvrc
