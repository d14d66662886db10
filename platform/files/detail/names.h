// Names of the device file system: the text form of host names, case folding and
// the platform's wildcard rules.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <string>
#include <string_view>

namespace pl::files {

// Host name bytes to device text. Valid UTF-8 decodes as usual; every byte that is
// not part of valid UTF-8 becomes U+DC80 + byte, so that any host name survives
// the round trip through a device path.
std::wstring DecodeHostName(std::string_view bytes);
// The reverse; U+DC80..U+DCFF become single bytes again. Characters that are not
// Unicode scalar values (other surrogates, above U+10FFFF) encode as U+FFFD.
std::string EncodeHostName(std::wstring_view text);

// Simple case folding of one character (locale independent, full Unicode range
// that the C library knows).
wchar_t FoldChar(wchar_t c);
std::wstring FoldCase(std::wstring_view text);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

bool HasWildcards(std::wstring_view text);
// True when the name matches the pattern as the platform's FindFirstFile does:
// '*' any run of characters, '?' one character, without regard to case; "*" and
// "*.*" match every name; a pattern ending in ".*" also matches the name without
// that ending ("README" matches "*.*" and "README.*"); a pattern ending in "."
// matches only names without a dot ("*." matches "README", not "a.txt").
bool MatchPattern(std::wstring_view pattern, std::wstring_view name);

// False for names that cannot be created on the device: empty, "." or "..", or
// holding a control character or one of \ / : * ? " < > |.
bool IsValidNewName(std::wstring_view name);

}  // namespace pl::files
