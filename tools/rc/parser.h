// The statements of a resource script, read from the preprocessed tokens.
#pragma once

#include "preprocessor.h"
#include "rc_types.h"
#include "token_stream.h"

#include <map>
#include <vector>
#include <string>

namespace qvrc {

class Parser {
public:
    struct MenuItem;

    Parser(TokenStream& ts, const Preprocessor& pp, CompiledScript& out) : m_ts(ts), m_pp(pp), m_out(out) {}

    // Reads every statement; throws RcError at the first fault.
    void Run();

private:
    // Shared pieces.
    ResName ParseName(const char* what);
    std::u32string ParseText(const char* what);
    bool PeekText() const { return m_ts.peek().kind == TokKind::String; }
    Value ParseValue(const char* what);
    uint32_t ParseU32(const char* what);
    uint16_t ParseU16(const char* what);
    int16_t ParseCoord(const char* what);
    uint32_t ParseStyle(uint32_t base);
    uint16_t ParseLanguage();
    bool AcceptComma() { return m_ts.acceptPunct(","); }
    void ExpectComma(const char* context) { m_ts.expectPunct(",", context); }
    // A keyword, compared without regard to case.
    bool AcceptKeyword(const char* word);
    bool PeekKeyword(const char* word) const;
    bool AcceptBegin();
    bool AcceptEnd();
    void ExpectBegin(const char* context);
    void SkipMemoryOptions();
    // LANGUAGE, CHARACTERISTICS and VERSION statements before BEGIN; gives the language.
    uint16_t ParseCommonStatements();
    void Add(Resource r);
    std::string ReadFile(const std::string& name, Loc loc);

    // Statements.
    void StringTable();
    void RawInline(const ResName& type, const ResName& name, Loc loc, uint16_t lang);
    void RawOrFile(const ResName& type, const ResName& name, Loc loc);
    void Icon(const ResName& name, Loc loc);
    void Bitmap(const ResName& name, Loc loc);
    void Dialog(const ResName& name, Loc loc, bool ex);
    void Menu(const ResName& name, Loc loc, bool ex);
    std::vector<MenuItem> MenuItems(bool ex, int depth);
    void Accelerators(const ResName& name, Loc loc);
    void VersionInfo(const ResName& name, Loc loc);

    TokenStream& m_ts;
    const Preprocessor& m_pp;
    CompiledScript& m_out;
    uint16_t m_lang = kDefaultLanguage;
    uint16_t m_nextIconId = 1;
    std::map<std::pair<uint16_t, uint16_t>, Loc> m_stringIds;  // (lang, id) -> first definition
};

// Builds the RT_STRING blocks (16 texts each, counted UTF-16) from the string table.
void BuildStringBlocks(CompiledScript& script);

}  // namespace qvrc
