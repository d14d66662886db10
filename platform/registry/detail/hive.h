// The in-memory form of one registry hive and its text file format.
//
// A hive file is UTF-8 text, one key per section, in the order keys sort:
//
//   ; Quorvelix registry: HKEY_CURRENT_USER
//   []                                        <- the hive's own key (root values)
//   [Software\Tessavar\Quorvelix\3.0\General]
//   "dwFontSize"=dword:0000000b
//   "dwFontName"="Tahoma"
//   @="default value"                         <- the key's default value
//   "Path"=expand:"%HOME%\\files"
//   "List"=multi:"one","two"
//   "Blob"=hex:00,01,ff                       <- REG_BINARY
//   "Odd"=hex(b):01,00,00,00,00,00,00,00      <- any other type: hex(<type in hex>)
//
// Strings escape \\ \" and control characters (\n \r \t, else \u{hex}); a WCHAR
// that is no Unicode scalar value is kept as \u{hex} too, so any text round-trips.
// In a section header each key name is written as it is, except that %, [, ],
// control characters and non-scalar WCHARs become %{hex}. Lines starting with ';'
// or '#' and blank lines are ignored. A damaged line is skipped (and counted);
// the values under a damaged section header are skipped with it.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pl::reg {

inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// Case-insensitive form of a key or value name (a fixed table, so that every
// process compares names the same way whatever its locale).
std::wstring FoldName(std::wstring_view name);

struct Value {
    DWORD type = 0;
    // String types written with at least one whole character keep their text,
    // without the final terminator; for REG_MULTI_SZ each string is followed by
    // a NUL ("a\0b\0"). Everything else keeps its bytes.
    bool isText = false;
    std::wstring text;
    std::string bytes;

    bool operator==(const Value&) const = default;

    // Size of the data in the platform's counting (UTF-16 bytes for text).
    DWORD ReportedSize() const;
};

struct Key {
    std::wstring name;  // as first created
    std::vector<std::pair<std::wstring, Value>> values;          // creation order
    std::map<std::wstring, std::unique_ptr<Key>> subkeys;        // by folded name

    Key* Find(std::wstring_view name) const;
    // The sub-key, created when missing (*created tells which).
    Key& Ensure(std::wstring_view name, bool* created = nullptr);
    const Value* FindValue(std::wstring_view name) const;
    // Replaces the value's data; a new value goes last; the name keeps its first case.
    void SetValue(std::wstring_view name, Value v);
    bool EraseValue(std::wstring_view name);
    bool EraseSubkey(std::wstring_view name);
};

// The key at the end of the path, or null.
Key* FindPath(Key& root, const std::vector<std::wstring>& path);

struct ParseReport {
    std::size_t badLines = 0;
    std::size_t firstBadLine = 0;  // 1-based; 0 when none
};

// Never fails: whatever cannot be understood is skipped and counted.
std::unique_ptr<Key> ParseHive(std::string_view text, ParseReport* report = nullptr);
std::string SerializeHive(const Key& root, std::string_view title);

}  // namespace pl::reg
