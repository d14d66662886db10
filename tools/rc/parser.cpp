/*
 * Parses a resource script into m_out. Run reads top-level statements and dispatches on the type
 * word to the readers for each kind; each reader builds its resource bytes and hands them to Add,
 * which refuses a repeated type, name and language. Shared helpers check number ranges, read
 * names, styles and languages, and accept BEGIN and END or braces. StringTable keeps its entries
 * in m_out.strings, and BuildStringBlocks later groups them into resources of sixteen strings
 * each. m_lang holds the default language that every reader starts from and that a top-level
 * LANGUAGE replaces.
 */
#include "parser.h"

#include "bytes.h"
#include "text_util.h"

#include <algorithm>
#include <array>

namespace qvrc {

namespace {

std::string Upper(const std::string& s)
{
    return UpperAscii(s);
}

// These words may come before a resource's body and are read and ignored.
bool IsMemoryOption(const std::string& word)
{
    static const char* const kWords[] = {"DISCARDABLE", "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",
                                         "PURE",        "IMPURE",  "SHARED",     "NONSHARED"};
    std::string u = Upper(word);
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return u == w; });
}

uint16_t Le16(const std::string& b, size_t at)
{
    // Reads two bytes, low byte first. Callers check the bounds beforehand.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t Le32(const std::string& b, size_t at)
{
    return Le16(b, at) | (static_cast<uint32_t>(Le16(b, at + 2)) << 16);
}

}  // namespace

// --- shared pieces --------------------------------------------------------------

ResName Parser::ParseName(const char* what)
{
    // Identifiers and quoted names are both uppercased, so myIcon and "MyIcon" name the same
    // resource. An expression gives a 16-bit id.
    const Token& t = m_ts.peek();
    if (t.kind == TokKind::Ident) {
        Token n = m_ts.next();
        return ResName::Name(AsciiUpper(FromAscii(n.text)));
    }
    if (t.kind == TokKind::String)
        return ResName::Name(AsciiUpper(ParseText(what)));
    if (StartsExpression(t))
        return ResName::Id(ParseU16(what));
    m_ts.fail(std::string("expected ") + what);
}

std::u32string Parser::ParseText(const char* what)
{
    if (m_ts.peek().kind != TokKind::String)
        m_ts.fail(std::string("expected ") + what + " in double quotes");
    return ReadAdjacentStrings(m_ts);
}

Value Parser::ParseValue(const char* what)
{
    // Besides a number or another expression token, an identifier may also start the value.
    if (!StartsExpression(m_ts.peek()) && m_ts.peek().kind != TokKind::Ident)
        m_ts.fail(std::string("expected ") + what);
    return ParseExpression(m_ts, ExprMode::Script);
}

uint32_t Parser::ParseU32(const char* what)
{
    Loc at = m_ts.loc();
    Value v = ParseValue(what);
    int64_t s = v.asSigned();
    // Negative values down to INT32_MIN are accepted and wrap, so -1 yields 0xFFFFFFFF.
    if (s < INT32_MIN || s > static_cast<int64_t>(UINT32_MAX))
        throw RcError(at, std::string(what) + " out of range");
    return static_cast<uint32_t>(v.v);
}

uint16_t Parser::ParseU16(const char* what)
{
    Loc at = m_ts.loc();
    Value v = ParseValue(what);
    int64_t s = v.asSigned();
    // Unlike ParseU32, this refuses negative values.
    if (s < 0 || s > 0xFFFF)
        throw RcError(at, std::string(what) + " out of range (0 to 65535)");
    return static_cast<uint16_t>(s);
}

int16_t Parser::ParseCoord(const char* what)
{
    Loc at = m_ts.loc();
    Value v = ParseValue(what);
    int64_t s = v.asSigned();
    if (s < INT16_MIN || s > INT16_MAX)
        throw RcError(at, std::string(what) + " out of range (-32768 to 32767)");
    return static_cast<int16_t>(s);
}

// Terms joined by "|"; "NOT term" clears the term's bits from what the style holds so
// far (the control's defaults included).
uint32_t Parser::ParseStyle(uint32_t base)
{
    uint32_t style = base;
    for (;;) {
        bool negate = false;
        // NOT applies only to the term after it, and terms apply in order: "A | NOT A" clears A,
        // while "NOT A | A" sets it.
        if (m_ts.peek().kind == TokKind::Ident && Upper(m_ts.peek().text) == "NOT") {
            m_ts.next();
            negate = true;
        }
        Loc at = m_ts.loc();
        if (!StartsExpression(m_ts.peek()) && m_ts.peek().kind != TokKind::Ident)
            m_ts.fail("expected a style");
        Value v = ParseStyleTerm(m_ts, ExprMode::Script);
        if (v.asSigned() < INT32_MIN || v.asSigned() > static_cast<int64_t>(UINT32_MAX))
            throw RcError(at, "style out of range");
        uint32_t bits = static_cast<uint32_t>(v.v);
        // For example, with base 0x50000000, "NOT 0x10000000 | 0x1" gives 0x40000001.
        style = negate ? (style & ~bits) : (style | bits);
        if (!m_ts.acceptPunct("|"))
            return style;
    }
}

uint16_t Parser::ParseLanguage()
{
    uint16_t primary = ParseU16("primary language");
    ExpectComma("between the primary and secondary language");
    uint16_t sub = ParseU16("sub-language");
    // The primary language fills the low ten bits and the sub-language the upper six, so primary 9
    // with sub-language 1 gives 0x0409.
    if (primary > 0x3FF || sub > 0x3F)
        m_ts.fail("language out of range");
    return static_cast<uint16_t>((sub << 10) | primary);
}

bool Parser::AcceptKeyword(const char* word)
{
    if (m_ts.peek().kind == TokKind::Ident && Upper(m_ts.peek().text) == word) {
        m_ts.next();
        return true;
    }
    return false;
}

bool Parser::PeekKeyword(const char* word) const
{
    return m_ts.peek().kind == TokKind::Ident && Upper(m_ts.peek().text) == word;
}

bool Parser::AcceptBegin()
{
    // Either a brace or the word BEGIN opens a block, and AcceptEnd likewise accepts either
    // closer.
    return m_ts.acceptPunct("{") || AcceptKeyword("BEGIN");
}

bool Parser::AcceptEnd()
{
    return m_ts.acceptPunct("}") || AcceptKeyword("END");
}

void Parser::ExpectBegin(const char* context)
{
    if (!AcceptBegin())
        m_ts.fail(std::string("expected BEGIN ") + context);
}

void Parser::SkipMemoryOptions()
{
    while (m_ts.peek().kind == TokKind::Ident && IsMemoryOption(m_ts.peek().text))
        m_ts.next();
}

uint16_t Parser::ParseCommonStatements()
{
    // Starts from m_lang and stops, leaving the token unread, at the first token that is not one
    // of these statements. m_lang itself does not change.
    uint16_t lang = m_lang;
    for (;;) {
        const Token& t = m_ts.peek();
        if (t.kind != TokKind::Ident)
            return lang;
        std::string w = Upper(t.text);
        if (w == "LANGUAGE") {
            m_ts.next();
            lang = ParseLanguage();
        } else if (w == "CHARACTERISTICS" || w == "VERSION") {
            m_ts.next();
            ParseU32("value");
        } else {
            return lang;
        }
    }
}

void Parser::Add(Resource r)
{
    // A linear scan. The same type, name and language may appear once, while the same name with
    // another language or type is allowed.
    for (const Resource& other : m_out.resources) {
        if (other.type == r.type && other.name == r.name && other.lang == r.lang)
            throw RcError(r.loc, "resource defined twice (first at line " + std::to_string(other.loc.line) + ")");
    }
    if (r.data.size() > UINT32_MAX)
        throw RcError(r.loc, "resource too large");
    m_out.resources.push_back(std::move(r));
}

std::string Parser::ReadFile(const std::string& name, Loc loc)
{
    auto found = m_pp.Find(name, loc);
    if (!found)
        throw RcError(loc, "cannot open file '" + name + "'");
    // Each file is recorded once in m_out.files, however often it is read.
    if (std::find(m_out.files.begin(), m_out.files.end(), found->first) == m_out.files.end())
        m_out.files.push_back(found->first);
    return std::move(found->second);
}

// --- statements -----------------------------------------------------------------

void Parser::Run()
{
    // STRINGTABLE and LANGUAGE come without a name. Every other statement is a name followed by a
    // type.
    while (!m_ts.atEnd()) {
        const Token& t = m_ts.peek();
        if (t.kind == TokKind::Ident) {
            std::string w = Upper(t.text);
            if (w == "STRINGTABLE") {
                m_ts.next();
                StringTable();
                continue;
            }
            if (w == "LANGUAGE") {
                m_ts.next();
                // Sets the default language for all later resources.
                m_lang = ParseLanguage();
                continue;
            }
        }
        Loc loc = m_ts.loc();
        ResName name = ParseName("a resource name or number");
        Token type = m_ts.next();
        if (type.kind == TokKind::Ident) {
            std::string w = Upper(type.text);
            if (w == "DIALOG" || w == "DIALOGEX") {
                Dialog(name, loc, w == "DIALOGEX");
            } else if (w == "MENU" || w == "MENUEX") {
                Menu(name, loc, w == "MENUEX");
            } else if (w == "ACCELERATORS") {
                Accelerators(name, loc);
            } else if (w == "VERSIONINFO") {
                VersionInfo(name, loc);
            } else if (w == "ICON") {
                Icon(name, loc);
            } else if (w == "BITMAP") {
                Bitmap(name, loc);
            } else if (w == "CURSOR" || w == "STRINGTABLE" || w == "FONTDIR" || w == "TOOLBAR") {
                // Reaching STRINGTABLE here means it followed a name, and that is refused.
                throw RcError(type.loc, w + " resources are not supported");
            } else if (w == "RCDATA") {
                RawOrFile(ResName::Id(kRtRcData), name, loc);
            } else if (w == "DLGINIT") {
                RawOrFile(ResName::Id(kRtDlgInit), name, loc);
            } else if (w == "FONT") {
                RawOrFile(ResName::Id(kRtFont), name, loc);
            } else if (w == "HTML") {
                RawOrFile(ResName::Id(kRtHtml), name, loc);
            } else if (w == "MANIFEST") {
                RawOrFile(ResName::Id(kRtManifest), name, loc);
            } else if (w == "MESSAGETABLE") {
                RawOrFile(ResName::Id(kRtMessageTable), name, loc);
            } else {
                // An unknown type word becomes a named type, uppercased, whose body is raw data or
                // a file.
                RawOrFile(ResName::Name(AsciiUpper(FromAscii(type.text))), name, loc);
            }
        } else if (type.kind == TokKind::Number) {
            // A numeric type must be 1 to 65535.
            if (type.value == 0 || type.value > 0xFFFF)
                throw RcError(type.loc, "resource type out of range (1 to 65535)");
            RawOrFile(ResName::Id(static_cast<uint16_t>(type.value)), name, loc);
        } else if (type.kind == TokKind::String) {
            std::u32string text;
            // Wide strings already hold characters, and narrow ones are decoded as UTF-8.
            if (type.wide) {
                text = type.chars;
            } else {
                auto decoded = DecodeUtf8(type.bytes);
                if (!decoded)
                    throw RcError(type.loc, "text is not valid UTF-8");
                text = *decoded;
            }
            if (text.empty())
                throw RcError(type.loc, "empty resource type name");
            RawOrFile(ResName::Name(AsciiUpper(text)), name, loc);
        } else if (type.kind == TokKind::End) {
            throw RcError(type.loc, "expected a resource type after the resource name");
        } else {
            throw RcError(type.loc, "expected a resource type, found '" + type.text + "'");
        }
    }
}

void Parser::StringTable()
{
    SkipMemoryOptions();
    uint16_t lang = ParseCommonStatements();
    ExpectBegin("after STRINGTABLE");
    for (;;) {
        if (AcceptEnd())
            return;
        if (m_ts.atEnd())
            m_ts.fail("STRINGTABLE without END");
        Loc loc = m_ts.loc();
        uint16_t id = ParseU16("string id");
        // The comma between the id and the text is optional.
        AcceptComma();
        std::u32string text = ParseText("the string's text");
        // The length is counted in UTF-16 units, because BuildStringBlocks writes it as a 16-bit
        // count.
        if (Utf16Length(text) > 0xFFFF)
            throw RcError(loc, "string too long");
        auto key = std::make_pair(lang, id);
        // Duplicates are tracked per language across all STRINGTABLE statements, so the same id in
        // another language is allowed.
        if (auto it = m_stringIds.find(key); it != m_stringIds.end())
            throw RcError(loc, "string id " + std::to_string(id) + " defined twice (first at line " +
                                   std::to_string(it->second.line) + ")");
        m_stringIds[key] = loc;
        m_out.strings.push_back(StringEntry{id, lang, std::move(text), loc});
    }
}

void Parser::RawOrFile(const ResName& type, const ResName& name, Loc loc)
{
    SkipMemoryOptions();
    uint16_t lang = ParseCommonStatements();
    // A quoted file name stores the file's bytes unchanged. BEGIN starts inline data instead.
    if (PeekText()) {
        Loc at = m_ts.loc();
        std::string file = EncodeUtf8(ParseText("a file name"));
        std::string content = ReadFile(file, at);
        Add(Resource{type, name, lang, std::vector<uint8_t>(content.begin(), content.end()), loc});
        return;
    }
    if (AcceptBegin()) {
        RawInline(type, name, loc, lang);
        return;
    }
    m_ts.fail("expected a file name in double quotes or BEGIN");
}

// Numbers are 16-bit words unless written with an L suffix (32-bit); narrow strings
// give their bytes and wide strings their UTF-16 units, neither terminated.
void Parser::RawInline(const ResName& type, const ResName& name, Loc loc, uint16_t lang)
{
    ByteWriter w;
    for (;;) {
        if (AcceptEnd())
            break;
        if (m_ts.atEnd())
            m_ts.fail("raw data without END");
        // Commas are optional separators and are skipped.
        if (AcceptComma())
            continue;
        const Token& t = m_ts.peek();
        if (t.kind == TokKind::String) {
            Token s = m_ts.next();
            if (s.wide) {
                AppendUtf16(w.Data(), s.chars);
            } else {
                w.Bytes(s.bytes);
            }
            continue;
        }
        Loc at = m_ts.loc();
        Value v = ParseValue("a number or a string");
        int64_t sv = v.asSigned();
        // For example, 1, -1, 7L writes 2, 2 and 4 bytes, eight in all.
        if (v.isLong) {
            if (sv < INT32_MIN || sv > static_cast<int64_t>(UINT32_MAX))
                throw RcError(at, "value out of range for a 32-bit number");
            w.U32(static_cast<uint32_t>(v.v));
        } else {
            if (sv < INT16_MIN || sv > 0xFFFF)
                throw RcError(at, "value out of range for a 16-bit number (add L for 32 bits)");
            w.U16(static_cast<uint32_t>(v.v));
        }
    }
    Add(Resource{type, name, lang, std::move(w.Data()), loc});
}

// An icon file (ICONDIR) becomes one RT_ICON per image and an RT_GROUP_ICON under the
// given name that lists them, as the platform stores icons.
void Parser::Icon(const ResName& name, Loc loc)
{
    SkipMemoryOptions();
    uint16_t lang = ParseCommonStatements();
    Loc at = m_ts.loc();
    std::string file = EncodeUtf8(ParseText("an icon file name"));
    std::string b = ReadFile(file, at);
    // The file must start with a zero word, then the word 1, then an image count.
    if (b.size() < 6 || Le16(b, 0) != 0 || Le16(b, 2) != 1)
        throw RcError(at, "'" + file + "' is not an icon file");
    uint16_t count = Le16(b, 4);
    // Each directory entry is 16 bytes, so two images need at least 6 + 32 = 38 bytes.
    if (count == 0 || b.size() < 6 + size_t{16} * count)
        throw RcError(at, "'" + file + "' is not an icon file");
    ByteWriter group;
    group.U16(0);
    group.U16(1);
    group.U16(count);
    for (uint16_t i = 0; i < count; ++i) {
        size_t e = 6 + size_t{16} * i;
        uint32_t size = Le32(b, e + 8);
        uint32_t offset = Le32(b, e + 12);
        // offset is checked first, so comparing size with b.size() - offset cannot overflow the
        // way offset + size could.
        if (offset > b.size() || size > b.size() - offset)
            throw RcError(at, "'" + file + "': image " + std::to_string(i) + " lies outside the file");
        // Once the counter wraps from 0xFFFF to 0, no more images get ids.
        if (m_nextIconId == 0)
            throw RcError(at, "too many icon images");
        // Every ICON statement draws ids from this one counter, so image ids stay distinct across
        // icons.
        uint16_t id = m_nextIconId++;
        Add(Resource{ResName::Id(kRtIcon), ResName::Id(id), lang,
                     std::vector<uint8_t>(b.begin() + offset, b.begin() + offset + size), loc});
        for (size_t k = 0; k < 12; ++k)  // width, height, colours, reserved, planes, bit count, size
            group.U8(static_cast<uint8_t>(b[e + k]));
        // Each group entry keeps the first 12 bytes of the directory entry and puts the 16-bit id
        // in place of the 4-byte file offset, giving 14 bytes per entry.
        group.U16(id);
    }
    Add(Resource{ResName::Id(kRtGroupIcon), name, lang, std::move(group.Data()), loc});
}

// A bitmap is stored as the platform stores it: the file without its 14-byte file header.
void Parser::Bitmap(const ResName& name, Loc loc)
{
    SkipMemoryOptions();
    uint16_t lang = ParseCommonStatements();
    Loc at = m_ts.loc();
    std::string file = EncodeUtf8(ParseText("a bitmap file name"));
    std::string b = ReadFile(file, at);
    // The file must have at least 26 bytes and start with "BM".
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
        throw RcError(at, "'" + file + "' is not a bitmap file");
    Add(Resource{ResName::Id(kRtBitmap), name, lang, std::vector<uint8_t>(b.begin() + 14, b.end()), loc});
}

void BuildStringBlocks(CompiledScript& script)
{
    // Maps each (language, block number) pair to sixteen slots. std::map visits the blocks in
    // ascending order of language, then block.
    std::map<std::pair<uint16_t, uint16_t>, std::array<const StringEntry*, 16>> blocks;  // (lang, block)
    for (const StringEntry& s : script.strings) {
        // A string's id picks block id / 16 + 1 and slot id % 16, so id 35 goes to slot 3 of block
        // 3.
        auto& block = blocks[{s.lang, static_cast<uint16_t>(s.id / 16 + 1)}];
        block[s.id % 16] = &s;
    }
    for (auto& [key, entries] : blocks) {
        ByteWriter w;
        Loc loc;
        // An empty slot is written as a zero length, so every block always holds sixteen counted
        // strings.
        for (const StringEntry* e : entries) {
            if (!e) {
                w.U16(0);
                continue;
            }
            // The block takes the location of its last present string.
            loc = e->loc;
            w.U16(static_cast<uint32_t>(Utf16Length(e->text)));
            AppendUtf16(w.Data(), e->text);
        }
        // Each block becomes a string resource named by its block number, in the language of its
        // strings.
        script.resources.push_back(Resource{ResName::Id(kRtString), ResName::Id(key.second), key.first,
                                            std::move(w.Data()), loc});
    }
}

}  // namespace qvrc
