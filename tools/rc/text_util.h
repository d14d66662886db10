// Text conversions the compiler needs: UTF-8 in, UTF-16LE out, base64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvrc {

// Decodes strict UTF-8; nullopt on a malformed sequence, an overlong form or a surrogate.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u32string_view text);

// Appends the text as UTF-16 little-endian code units (surrogate pairs above U+FFFF).
// Values below 0x10000 are written as one unit as they stand, so a \x escape can
// place any 16-bit unit.
void AppendUtf16(std::vector<uint8_t>& out, std::u32string_view text);
size_t Utf16Length(std::u32string_view text);

// Joins UTF-16 surrogate pairs written as two escapes ("\xD83D\xDE00") into one
// character; a lone surrogate stays as it is.
std::u32string CombineSurrogates(std::u32string text);

std::u32string AsciiUpper(std::u32string text);
std::string UpperAscii(std::string text);
std::u32string FromAscii(std::string_view ascii);

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// Strict decoding: nullopt when the text is not canonical base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace qvrc
