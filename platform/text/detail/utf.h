// Conversions between the layer's wide text (UTF-32 wchar_t) and the byte forms
// the platform defines: UTF-8 (the system code page) and UTF-16LE (archives, log
// file, WM_COPYDATA, REG_SZ byte counts, version blocks).
//
// Every conversion is total: malformed input never fails or stops early, each
// bad sequence becomes U+FFFD. A wchar_t that is not a Unicode scalar value (a
// surrogate, or above U+10FFFF) is written as U+FFFD as well.
#pragma once
#include "detail_guard.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pl {

inline constexpr char32_t kReplacementChar = 0xFFFD;

std::string Utf8FromWide(std::wstring_view text);
// Invalid UTF-8 (stray continuation bytes, overlong forms, encoded surrogates,
// values above U+10FFFF, truncated sequences) gives one U+FFFD per maximal
// invalid subpart, as the Unicode standard recommends.
std::wstring WideFromUtf8(std::string_view bytes);

// Two bytes per BMP character, four (a surrogate pair) above it.
std::string Utf16LEFromWide(std::wstring_view text);
// Pairs are joined; a lone surrogate becomes U+FFFD; an odd trailing byte
// becomes U+FFFD.
std::wstring WideFromUtf16LE(std::string_view bytes);

// Number of UTF-16 code units the text takes (what the platform calls its
// length wherever the length is stored as UTF-16).
std::size_t Utf16Length(std::wstring_view text);

// Appends the UTF-8 form of one code point (U+FFFD when it is not a scalar value).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace pl
