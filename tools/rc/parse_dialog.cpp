// DIALOG and DIALOGEX statements, written as the platform's DLGTEMPLATE and
// DLGTEMPLATEEX (UTF-16 texts, items aligned to four bytes).
#include "bytes.h"
#include "parser.h"
#include "text_util.h"

namespace qvrc {

namespace {

// Every predefined control starts from this style before its own defaults are ORed in, and a
// CONTROL statement's explicit style starts from it too.
constexpr uint32_t kWsChildVisible = 0x50000000;
constexpr uint32_t kWsTabstop = 0x00010000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kDefaultDialogStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
constexpr uint32_t kWsCaption = 0x00C00000;
// Added after the option statements whenever FONT appears, so a STYLE statement cannot drop it.
// The writer tests this bit, not the FONT statement, to decide whether font fields follow the
// caption.
constexpr uint32_t kDsSetFont = 0x00000040;

// A text, an ordinal (0xFFFF and the number) or nothing, as the templates store
// menu, class and title fields.
struct SzOrOrd {
    // None is written as one zero word, Ordinal as 0xFFFF followed by the number, and Text as
    // zero-terminated UTF-16 text.
    enum Kind { None, Ordinal, Text } kind = None;
    uint16_t ord = 0;
    std::u32string text;

    static SzOrOrd Ord(uint16_t v) { return SzOrOrd{Ordinal, v, {}}; }
    static SzOrOrd Str(std::u32string t) { return SzOrOrd{Text, 0, std::move(t)}; }
};

// For example, Ord(0x82) yields the words 0xFFFF and 0x0082, while a default-constructed value
// yields a single 0x0000.
void Write(ByteWriter& w, const SzOrOrd& v)
{
    switch (v.kind) {
    case SzOrOrd::None: w.U16(0); break;
    case SzOrOrd::Ordinal: w.U16(0xFFFF); w.U16(v.ord); break;
    case SzOrOrd::Text: w.TextZ(v.text); break;
    }
}

// Text kinds need quoted text and a comma before the id, and NoText kinds start with the id. Icon
// and Generic accept quoted text or a name or number, and Generic also reads a class and a style
// after the id.
enum class Form { Text, NoText, Icon, Generic };

struct ControlKind {
    const char* word;
    uint16_t atom;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box
    uint32_t style;
    Form form;
};

// Searched by uppercased keyword. The style column holds the kind's defaults, which a trailing
// style expression can clear with NOT. In the CONTROL row, atom and style are placeholders that
// the parsed class and style replace.
const ControlKind kKinds[] = {
    {"LTEXT", 0x82, 0x0000 | kWsGroup, Form::Text},
    {"RTEXT", 0x82, 0x0002 | kWsGroup, Form::Text},
    {"CTEXT", 0x82, 0x0001 | kWsGroup, Form::Text},
    {"PUSHBUTTON", 0x80, 0x0000 | kWsTabstop, Form::Text},
    {"DEFPUSHBUTTON", 0x80, 0x0001 | kWsTabstop, Form::Text},
    {"CHECKBOX", 0x80, 0x0002 | kWsTabstop, Form::Text},
    {"AUTOCHECKBOX", 0x80, 0x0003 | kWsTabstop, Form::Text},
    {"RADIOBUTTON", 0x80, 0x0004 | kWsTabstop, Form::Text},
    {"STATE3", 0x80, 0x0005 | kWsTabstop, Form::Text},
    {"AUTO3STATE", 0x80, 0x0006 | kWsTabstop, Form::Text},
    {"GROUPBOX", 0x80, 0x0007, Form::Text},
    {"AUTORADIOBUTTON", 0x80, 0x0009 | kWsTabstop, Form::Text},
    {"EDITTEXT", 0x81, 0x0000 | kWsBorder | kWsTabstop, Form::NoText},
    {"COMBOBOX", 0x85, 0x0001 | kWsTabstop, Form::NoText},
    {"LISTBOX", 0x83, 0x0001 | kWsBorder, Form::NoText},
    {"SCROLLBAR", 0x84, 0x0000, Form::NoText},
    {"ICON", 0x82, 0x0003, Form::Icon},
    {"CONTROL", 0, 0, Form::Generic},
};

// The predefined window classes a template names by atom.
bool ClassAtom(const std::u32string& name, uint16_t& atom)
{
    static const std::pair<const char*, uint16_t> kClasses[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
    };
    // Both sides are uppercased, so the comparison ignores case and "Button" gives 0x80. On no
    // match, atom is left untouched and the result is false.
    std::u32string upper = AsciiUpper(name);
    for (const auto& [n, a] : kClasses) {
        if (upper == FromAscii(n)) {
            atom = a;
            return true;
        }
    }
    return false;
}

// One dialog item as parsed. id keeps 32 bits for DIALOGEX, but only the low 16 bits are written
// for DIALOG.
struct Control {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint32_t helpId = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    SzOrOrd cls;
    SzOrOrd text;
};

}  // namespace

// Reads in a fixed order: memory options, position and size, an optional DIALOGEX help id, option
// statements up to BEGIN, then controls up to END. Only after all input is read are the bytes
// written and the resource added.
void Parser::Dialog(const ResName& name, Loc loc, bool ex)
{
    SkipMemoryOptions();
    int16_t x = ParseCoord("x");
    ExpectComma("after x");
    int16_t y = ParseCoord("y");
    ExpectComma("after y");
    int16_t cx = ParseCoord("width");
    ExpectComma("after the width");
    int16_t cy = ParseCoord("height");
    uint32_t helpId = 0;
    if (ex && AcceptComma())
        helpId = ParseU32("help id");

    // Used only when no STYLE statement appears, because STYLE starts from 0 and replaces this
    // value.
    uint32_t style = kDefaultDialogStyle;
    uint32_t exStyle = 0;
    bool hasCaption = false, hasFont = false;
    std::u32string caption, face;
    uint16_t pointSize = 0, weight = 0;
    // charset defaults to 1 and, like weight and italic, is written only for DIALOGEX.
    uint8_t italic = 0, charset = 1;
    SzOrOrd menu, cls;
    // A LANGUAGE statement here applies to this dialog alone and leaves m_lang, the default for
    // later resources, unchanged.
    uint16_t lang = m_lang;

    for (;;) {
        if (AcceptBegin())
            break;
        const Token& t = m_ts.peek();
        if (t.kind != TokKind::Ident)
            m_ts.fail("expected a dialog statement or BEGIN");
        std::string w = UpperAscii(t.text);
        m_ts.next();
        if (w == "STYLE") {
            style = ParseStyle(0);
        } else if (w == "EXSTYLE") {
            exStyle = ParseStyle(0);
        } else if (w == "CAPTION") {
            caption = ParseText("the caption");
            hasCaption = true;
        } else if (w == "FONT") {
            pointSize = ParseU16("point size");
            ExpectComma("after the point size");
            face = ParseText("the font face");
            hasFont = true;
            if (AcceptComma()) {
                weight = ParseU16("font weight");
                if (AcceptComma()) {
                    uint16_t v = ParseU16("italic flag");
                    // Any nonzero flag is stored as 1.
                    italic = static_cast<uint8_t>(v != 0);
                    if (AcceptComma()) {
                        uint16_t c = ParseU16("character set");
                        // The character set is one byte in the template, so values from 256 up are
                        // refused.
                        if (c > 0xFF)
                            m_ts.fail("character set out of range");
                        charset = static_cast<uint8_t>(c);
                    }
                }
            }
        } else if (w == "CLASS") {
            // A quoted class is stored as text. Anything else must be a number from 0 to 65535 and
            // is stored as an ordinal.
            if (PeekText())
                cls = SzOrOrd::Str(ParseText("the class"));
            else
                cls = SzOrOrd::Ord(ParseU16("class"));
        } else if (w == "MENU") {
            ResName m = ParseName("a menu name or number");
            // ParseName uppercases names, so MENU mainMenu and MENU "MainMenu" store the same
            // text.
            menu = m.isId ? SzOrOrd::Ord(m.id) : SzOrOrd::Str(m.name);
        } else if (w == "LANGUAGE") {
            lang = ParseLanguage();
        } else if (w == "CHARACTERISTICS" || w == "VERSION") {
            ParseU32("value");
        } else {
            throw RcError(t.loc, "unknown dialog statement '" + t.text + "'");
        }
    }
    // Applied after the loop, so CAPTION sets the bit even when a STYLE statement comes after it.
    if (hasCaption)
        style |= kWsCaption;
    if (hasFont)
        style |= kDsSetFont;

    std::vector<Control> controls;
    for (;;) {
        if (AcceptEnd())
            break;
        if (m_ts.atEnd())
            m_ts.fail("dialog without END");
        const Token& t = m_ts.peek();
        const ControlKind* kind = nullptr;
        if (t.kind == TokKind::Ident) {
            std::string w = UpperAscii(t.text);
            // The loop has no break. The kind words are distinct, so at most one row matches.
            for (const ControlKind& k : kKinds)
                if (w == k.word)
                    kind = &k;
        }
        if (!kind)
            m_ts.fail(t.kind == TokKind::End ? "dialog without END" : "unknown control '" + t.text + "'");
        m_ts.next();

        Control c;
        // CONTROL later overwrites this with its parsed style. For the other kinds, a trailing
        // style expression is combined with it.
        c.style = kWsChildVisible | kind->style;
        c.cls = SzOrOrd::Ord(kind->atom);
        if (kind->form == Form::Text) {
            c.text = SzOrOrd::Str(ParseText("the control's text"));
            ExpectComma("after the control's text");
        } else if (kind->form == Form::Icon || kind->form == Form::Generic) {
            if (PeekText()) {
                c.text = SzOrOrd::Str(ParseText("the control's text"));
            } else {
                // ParseName turns a bare identifier into uppercased text and a number into an
                // ordinal, so an ICON can name its icon resource either way.
                ResName n = ParseName("the control's text, icon name or number");
                c.text = n.isId ? SzOrOrd::Ord(n.id) : SzOrOrd::Str(n.name);
            }
            ExpectComma("after the control's text");
        }
        {
            Loc at = m_ts.loc();
            Value v = ParseValue("control id");
            int64_t s = v.asSigned();
            // DIALOG ids must lie in -32768..65535 and DIALOGEX ids in the signed or unsigned
            // 32-bit range. A negative id is stored in two's complement.
            if (ex ? (s < INT32_MIN || s > static_cast<int64_t>(UINT32_MAX)) : (s < INT16_MIN || s > 0xFFFF))
                throw RcError(at, "control id out of range");
            // For example, an id of -1 becomes 0xFFFF in a DIALOG and 0xFFFFFFFF in a DIALOGEX.
            c.id = ex ? static_cast<uint32_t>(v.v) : static_cast<uint16_t>(v.v);
        }
        ExpectComma("after the control id");
        // The class may be quoted text, which becomes an atom when it names a predefined class
        // ("edit" gives 0x81). It may also be a bare predefined class word, or a number used as
        // the ordinal.
        if (kind->form == Form::Generic) {
            if (PeekText()) {
                std::u32string className = ParseText("the class name");
                uint16_t atom;
                c.cls = ClassAtom(className, atom) ? SzOrOrd::Ord(atom) : SzOrOrd::Str(className);
            } else if (m_ts.peek().kind == TokKind::Ident) {
                Token n = m_ts.next();
                uint16_t atom;
                if (!ClassAtom(FromAscii(n.text), atom))
                    throw RcError(n.loc, "unknown window class '" + n.text + "' (write class names in double quotes)");
                c.cls = SzOrOrd::Ord(atom);
            } else {
                c.cls = SzOrOrd::Ord(ParseU16("class"));
            }
            ExpectComma("after the class");
            // The explicit style replaces the kind's defaults but still starts from
            // kWsChildVisible, so NOT can clear those bits.
            c.style = ParseStyle(kWsChildVisible);
            ExpectComma("after the style");
        }
        c.x = ParseCoord("x");
        ExpectComma("after x");
        c.y = ParseCoord("y");
        bool more = true;
        // An ICON may stop after y. Its size then stays 0, and no style or extended style is read.
        if (kind->form == Form::Icon) {
            more = AcceptComma();
            if (more) {
                c.cx = ParseCoord("width");
                ExpectComma("after the width");
                c.cy = ParseCoord("height");
            }
        } else {
            ExpectComma("after y");
            c.cx = ParseCoord("width");
            ExpectComma("after the width");
            c.cy = ParseCoord("height");
        }
        // CONTROL already read its style before the position, so only the other kinds take a style
        // here.
        if (more && kind->form != Form::Generic && AcceptComma())
            c.style = ParseStyle(c.style);
        if (more && AcceptComma()) {
            c.exStyle = ParseStyle(0);
            // A help id per control exists only in DIALOGEX.
            if (ex && AcceptComma())
                c.helpId = ParseU32("help id");
        }
        controls.push_back(std::move(c));
        // The count is written as a 16-bit word, hence the limit.
        if (controls.size() > 0xFFFF)
            m_ts.fail("too many controls");
    }

    ByteWriter w;
    // DIALOGEX puts the help id before the extended style and the style. DIALOG starts with the
    // style, then the extended style, and has no help id.
    if (ex) {
        w.U16(1);
        w.U16(0xFFFF);
        w.U32(helpId);
        w.U32(exStyle);
        w.U32(style);
    } else {
        w.U32(style);
        w.U32(exStyle);
    }
    w.U16(static_cast<uint32_t>(controls.size()));
    for (int16_t v : {x, y, cx, cy})
        w.U16(static_cast<uint16_t>(v));
    Write(w, menu);
    Write(w, cls);
    w.TextZ(caption);
    // Because the bit decides, a STYLE holding kDsSetFont without a FONT statement still writes a
    // zero point size and an empty face.
    if (style & kDsSetFont) {
        w.U16(pointSize);
        if (ex) {
            w.U16(weight);
            w.U8(italic);
            w.U8(charset);
        }
        w.TextZ(face);
    }
    for (const Control& c : controls) {
        // Every item starts on a four-byte boundary of the template, so padding may come before
        // each one.
        w.Align4();
        if (ex) {
            w.U32(c.helpId);
            w.U32(c.exStyle);
            w.U32(c.style);
        } else {
            w.U32(c.style);
            w.U32(c.exStyle);
        }
        for (int16_t v : {c.x, c.y, c.cx, c.cy})
            w.U16(static_cast<uint16_t>(v));
        if (ex)
            w.U32(c.id);
        else
            w.U16(c.id);
        Write(w, c.cls);
        Write(w, c.text);
        w.U16(0);  // no creation data
    }
    Add(Resource{ResName::Id(kRtDialog), name, lang, std::move(w.Data()), loc});
}

}  // namespace qvrc
