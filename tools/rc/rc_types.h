// Types shared by the parts of the resource compiler: source locations, the
// error it reports, tokens and the compiled resources.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvrc {

// A place in the sources: index into the compiler's file table and a 1-based line.
struct Loc {
    int file = -1;
    int line = 0;
};

// Every error of the compiler is one of these; it carries where it happened so that
// the message reads "file:line: message".
class RcError : public std::runtime_error {
public:
    RcError(Loc loc, const std::string& message) : std::runtime_error(message), m_loc(loc) {}
    Loc where() const { return m_loc; }

private:
    Loc m_loc;
};

enum class TokKind { End, Ident, Number, String, Punct };

struct Token {
    TokKind kind = TokKind::End;
    std::string text;     // identifier or punctuator spelling
    uint64_t value = 0;   // number value
    bool isLong = false;  // number written with an L suffix (a DWORD in raw data)
    bool wide = false;    // string written L"..."
    std::string bytes;    // narrow string: its bytes; wide string: UTF-8 of its characters
    std::u32string chars; // wide string: its code units (\x escapes may give any value)
    Loc loc;

    bool is(TokKind k, const char* s) const { return kind == k && text == s; }
    bool isPunct(const char* s) const { return is(TokKind::Punct, s); }
    bool isIdent(const char* s) const { return is(TokKind::Ident, s); }
};

// A resource type or name: a 16-bit ordinal or an upper-case name.
struct ResName {
    bool isId = true;
    uint16_t id = 0;
    std::u32string name;

    static ResName Id(uint16_t v) { return ResName{true, v, {}}; }
    static ResName Name(std::u32string n) { return ResName{false, 0, std::move(n)}; }
    bool operator==(const ResName& o) const { return isId == o.isId && (isId ? id == o.id : name == o.name); }
    bool operator<(const ResName& o) const
    {
        if (isId != o.isId)
            return isId;  // ordinals sort before names
        return isId ? id < o.id : name < o.name;
    }
};

// Predefined resource types (the platform's RT_* ordinals).
enum ResType : uint16_t {
    kRtCursor = 1,
    kRtBitmap = 2,
    kRtIcon = 3,
    kRtMenu = 4,
    kRtDialog = 5,
    kRtString = 6,
    kRtFontDir = 7,
    kRtFont = 8,
    kRtAccelerator = 9,
    kRtRcData = 10,
    kRtMessageTable = 11,
    kRtGroupCursor = 12,
    kRtGroupIcon = 14,
    kRtVersion = 16,
    kRtHtml = 23,
    kRtManifest = 24,
    kRtDlgInit = 240,
};

constexpr uint16_t kDefaultLanguage = 0x0409;

struct Resource {
    ResName type;
    ResName name;
    uint16_t lang = kDefaultLanguage;
    std::vector<uint8_t> data;
    Loc loc;
};

struct StringEntry {
    uint16_t id = 0;
    uint16_t lang = kDefaultLanguage;
    std::u32string text;
    Loc loc;
};

// What a script compiles to. The string table is kept as entries; the RT_STRING
// blocks among `resources` are built from them by the compiler.
struct CompiledScript {
    std::vector<Resource> resources;
    std::vector<StringEntry> strings;
    std::vector<std::string> files;  // every file read, the script first (for dependencies)
};

}  // namespace qvrc
