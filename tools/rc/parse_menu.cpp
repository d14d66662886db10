// MENU, MENUEX and ACCELERATORS, written in the platform's binary forms.
#include "bytes.h"
#include "parser.h"
#include "text_util.h"

namespace qvrc {

namespace {

// MenuItems refuses any depth above this, which bounds the recursion on nested POPUP blocks.
constexpr int kMaxMenuDepth = 16;
constexpr uint32_t kMfPopup = 0x10;
constexpr uint32_t kMfEnd = 0x80;
constexpr uint32_t kMftSeparator = 0x800;

struct Flag {
    const char* word;
    uint16_t bits;
};
// Option words accepted after MENU items. Their bits are ORed into the item's 16-bit option word.
// MENUEX does not read them.
const Flag kMenuFlags[] = {
    {"GRAYED", 0x0001}, {"INACTIVE", 0x0002}, {"CHECKED", 0x0008},
    {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
};

}  // namespace

// One item or pop-up. A separator is an item with type kMftSeparator, empty text and id 0, and
// MENU writes it with option 0.
struct Parser::MenuItem {
    bool popup = false;
    std::u32string text;
    uint32_t id = 0;
    uint16_t flags = 0;  // MENU: MF_* option bits
    uint32_t type = 0;   // MENUEX
    uint32_t state = 0;  // MENUEX
    uint32_t helpId = 0; // MENUEX pop-ups
    std::vector<MenuItem> children;
};

// Called with depth 0 after the MENU header, and recursively with depth + 1 for each POPUP. It
// reads BEGIN, then items until END, and returns them in source order.
std::vector<Parser::MenuItem> Parser::MenuItems(bool ex, int depth)
{
    if (depth > kMaxMenuDepth)
        m_ts.fail("menus nested too deeply");
    ExpectBegin("to start the menu items");
    std::vector<MenuItem> items;
    for (;;) {
        if (AcceptEnd())
            break;
        if (m_ts.atEnd())
            m_ts.fail("menu without END");
        MenuItem item;
        Loc itemLoc = m_ts.loc();
        if (AcceptKeyword("MENUITEM")) {
            if (AcceptKeyword("SEPARATOR")) {
                // A separator takes no text, id or option words, and continue skips past them.
                item.type = kMftSeparator;
                items.push_back(std::move(item));
                continue;
            }
            item.text = ParseText("the item's text");
            if (!ex) {
                ExpectComma("after the item's text");
                Loc at = m_ts.loc();
                Value v = ParseValue("command id");
                // In MENU the command id is a 16-bit word. Values from -32768 to 65535 are
                // accepted, so -1 is stored as 0xFFFF.
                if (v.asSigned() < INT16_MIN || v.asSigned() > 0xFFFF)
                    throw RcError(at, "command id out of range");
                item.id = static_cast<uint16_t>(v.v);
            } else if (AcceptComma()) {
                if (!m_ts.peek().isPunct(","))
                    item.id = ParseU32("command id");
                if (AcceptComma()) {
                    if (!m_ts.peek().isPunct(","))
                        item.type = ParseStyle(0);
                    if (AcceptComma())
                        item.state = ParseStyle(0);
                }
            }
        } else if (AcceptKeyword("POPUP")) {
            item.popup = true;
            item.text = ParseText("the pop-up's text");
            // MENUEX pop-ups add a fourth optional field, the help id, after id, type and state.
            if (ex && AcceptComma()) {
                if (!m_ts.peek().isPunct(","))
                    item.id = ParseU32("pop-up id");
                if (AcceptComma()) {
                    if (!m_ts.peek().isPunct(","))
                        item.type = ParseStyle(0);
                    if (AcceptComma()) {
                        if (!m_ts.peek().isPunct(","))
                            item.state = ParseStyle(0);
                        if (AcceptComma())
                            item.helpId = ParseU32("help id");
                    }
                }
            }
        } else {
            m_ts.fail("expected MENUITEM, POPUP or END");
        }
        if (!ex) {
            // Option words, separated by blanks or commas.
            for (;;) {
                // A comma is consumed only when a known option word follows it. So "Open", 1,
                // GRAYED, CHECKED gives flags 0x0009, while a comma before any other word is left
                // unread.
                bool comma = m_ts.peek().isPunct(",") && m_ts.peek(1).kind == TokKind::Ident;
                const Token& w = comma ? m_ts.peek(1) : m_ts.peek();
                if (w.kind != TokKind::Ident)
                    break;
                std::string word = UpperAscii(w.text);
                const Flag* flag = nullptr;
                for (const Flag& f : kMenuFlags)
                    if (word == f.word)
                        flag = &f;
                if (!flag)
                    break;
                if (comma)
                    m_ts.next();
                m_ts.next();
                item.flags |= flag->bits;
            }
        }
        if (item.popup) {
            // Children are read after the pop-up's own fields and options, and an empty BEGIN END
            // block is refused.
            item.children = MenuItems(ex, depth + 1);
            if (item.children.empty())
                throw RcError(itemLoc, "a POPUP needs at least one item");
        }
        items.push_back(std::move(item));
    }
    return items;
}

namespace {

void WriteMenu(ByteWriter& w, const std::vector<Parser::MenuItem>& items);
void WriteMenuEx(ByteWriter& w, const std::vector<Parser::MenuItem>& items);

}  // namespace

void Parser::Menu(const ResName& name, Loc loc, bool ex)
{
    SkipMemoryOptions();
    // The language comes from a LANGUAGE statement inside the resource, or else from m_lang.
    uint16_t lang = ParseCommonStatements();
    std::vector<MenuItem> items = MenuItems(ex, 0);
    if (items.empty())
        throw RcError(loc, "a menu needs at least one item");
    ByteWriter w;
    if (ex) {
        w.U16(1);  // version
        w.U16(4);  // offset of the items from the end of this field
        w.U32(0);  // help id
        WriteMenuEx(w, items);
    } else {
        // The MENU header is two zero words, and the items follow directly after it.
        w.U16(0);
        w.U16(0);
        WriteMenu(w, items);
    }
    Add(Resource{ResName::Id(kRtMenu), name, lang, std::move(w.Data()), loc});
}

namespace {

// Writes items depth first. A pop-up's option word carries kMfPopup and no id, and its children
// follow right after its text. Only the last item at each level gets kMfEnd: with three items,
// only the third has 0x80 ORed in.
void WriteMenu(ByteWriter& w, const std::vector<Parser::MenuItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const Parser::MenuItem& item = items[i];
        uint32_t option = item.flags;
        if (i + 1 == items.size())
            option |= kMfEnd;
        if (item.popup) {
            w.U16(option | kMfPopup);
            w.TextZ(item.text);
            WriteMenu(w, item.children);
        } else {
            w.U16(option);  // a separator is option 0, id 0 and an empty text
            w.U16(item.id);
            w.TextZ(item.text);
        }
    }
}

// Same order as WriteMenu, but every item starts on a four-byte boundary. Each holds type, state
// and id, then a 16-bit word with 0x80 on the last item of a level and 0x01 on pop-ups.
void WriteMenuEx(ByteWriter& w, const std::vector<Parser::MenuItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const Parser::MenuItem& item = items[i];
        w.Align4();
        w.U32(item.type);
        w.U32(item.state);
        w.U32(item.id);
        uint32_t resInfo = (i + 1 == items.size() ? 0x80 : 0) | (item.popup ? 0x01 : 0);
        w.U16(resInfo);
        w.TextZ(item.text);
        w.Align4();
        if (item.popup) {
            // A pop-up's help id follows its aligned text and comes before its children.
            w.U32(item.helpId);
            WriteMenuEx(w, item.children);
        }
    }
}

}  // namespace

// Entries of eight bytes: flags, key, command, padding; the last entry has flag 0x80.
void Parser::Accelerators(const ResName& name, Loc loc)
{
    // Memory options and LANGUAGE, CHARACTERISTICS or VERSION statements may come before BEGIN.
    SkipMemoryOptions();
    uint16_t lang = ParseCommonStatements();
    ExpectBegin("after ACCELERATORS");
    struct Entry {
        uint16_t flags, key, cmd;
    };
    std::vector<Entry> entries;
    for (;;) {
        if (AcceptEnd())
            break;
        if (m_ts.atEnd())
            m_ts.fail("ACCELERATORS without END");
        Loc at = m_ts.loc();
        bool fromText = false, control = false;
        uint32_t key = 0;
        if (PeekText()) {
            std::u32string t = ParseText("the key");
            fromText = true;
            // "^x" gives a control code: the letter is uppercased and 0x40 is subtracted, so "^c"
            // becomes 'C' (0x43) - 0x40 = 3. Characters from '@' to '_' are allowed, giving 0 to
            // 0x1F.
            if (t.size() == 2 && t[0] == U'^') {
                char32_t c = t[1];
                if (c >= U'a' && c <= U'z')
                    c = c - U'a' + U'A';
                if (c < U'@' || c > U'_')
                    throw RcError(at, "'^' must be followed by a letter");
                key = c - 0x40;
                control = true;
            } else if (t.size() == 1) {
                // A single-character text keeps its code point, which must fit in 16 bits.
                key = t[0];
                if (key > 0xFFFF)
                    throw RcError(at, "key out of range");
            } else {
                throw RcError(at, "a key in quotes is one character or '^' and a letter");
            }
        } else {
            key = ParseU16("key");
        }
        ExpectComma("after the key");
        uint16_t cmd;
        {
            Loc idAt = m_ts.loc();
            Value v = ParseValue("command id");
            // As for menu items, -32768..65535 is accepted and stored as 16 bits.
            if (v.asSigned() < INT16_MIN || v.asSigned() > 0xFFFF)
                throw RcError(idAt, "command id out of range");
            cmd = static_cast<uint16_t>(v.v);
        }
        uint16_t flags = 0;
        bool virtkey = false, ascii = false;
        // Options may follow with or without commas. A comma must be followed by an identifier,
        // and the list ends at END or at any token that is not an identifier.
        for (;;) {
            if (AcceptComma()) {
                if (m_ts.peek().kind != TokKind::Ident)
                    m_ts.fail("expected an accelerator option after ','");
            } else if (m_ts.peek().kind != TokKind::Ident || PeekKeyword("END")) {
                break;
            }
            Token w = m_ts.next();
            std::string o = UpperAscii(w.text);
            if (o == "VIRTKEY") virtkey = true;
            else if (o == "ASCII") ascii = true;
            else if (o == "NOINVERT") flags |= 0x02;
            else if (o == "SHIFT") flags |= 0x04;
            else if (o == "CONTROL") flags |= 0x08;
            else if (o == "ALT") flags |= 0x10;
            else throw RcError(w.loc, "unknown accelerator option '" + w.text + "'");
        }
        if (virtkey && ascii)
            throw RcError(at, "an accelerator is either ASCII or VIRTKEY");
        if (virtkey) {
            if (control)
                throw RcError(at, "'^' keys cannot be VIRTKEY");
            flags |= 0x01;
            // With VIRTKEY, a quoted lowercase letter is uppercased, so "a" is stored as 0x41.
            if (fromText && key >= 'a' && key <= 'z')
                key = key - 'a' + 'A';
        }
        entries.push_back(Entry{flags, static_cast<uint16_t>(key), cmd});
    }
    ByteWriter w;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each entry is four words, and 0x80 is ORed into the flags of the last entry only.
        w.U16(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
        w.U16(entries[i].key);
        w.U16(entries[i].cmd);
        w.U16(0);
    }
    Add(Resource{ResName::Id(kRtAccelerator), name, lang, std::move(w.Data()), loc});
}

}  // namespace qvrc
