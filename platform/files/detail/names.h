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

// Over-long names. The device allows 255 characters in one name; the host allows
// 255 bytes, and a name of 100 CJK characters is 300 bytes in UTF-8. Such a name is
// kept on the host under a shorter form: the first bytes of its UTF-8 (whole
// characters, at most kLongNamePrefixBytes), "~", 16 hexadecimal digits of a hash
// of the whole name, and the name's extension when it has a short one. The whole
// name goes into the entry's extended attribute kLongNameAttribute; listings show
// it, once the attribute's name, mapped the same way, gives that host name back.
// Names that fit keep their plain UTF-8 form.
inline constexpr size_t kDeviceNameMaxChars = 255;
inline constexpr size_t kHostNameMaxBytes = 255;
inline constexpr size_t kLongNamePrefixBytes = 190;
inline constexpr const char* kLongNameAttribute = "user.qvx.name";
// The host name of one device name component: EncodeHostName, or the short form.
std::string HostNameOf(std::wstring_view deviceName);
// True when a host name has the short form's shape (so it may stand for a longer
// device name).
bool IsLongNameForm(std::string_view hostName);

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
