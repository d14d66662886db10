// VERSIONINFO, written as the platform's VS_VERSIONINFO block: nodes of wLength,
// wValueLength, wType and a UTF-16 key, each value and child aligned to four bytes,
// VS_FIXEDFILEINFO as the root's value.
#include "bytes.h"
#include "parser.h"
#include "text_util.h"

namespace qvrc {

namespace {

// The deepest BLOCK nesting that readBlock accepts.
constexpr int kMaxBlockDepth = 16;

struct VNode {
    std::u32string key;
    bool text = true;              // wType 1: the value is UTF-16 text
    std::u32string textValue;      // counted with its terminating zero
    // Separates a VALUE with no items (value length 0, nothing written) from one with empty text
    // (length 1, just a terminator).
    bool hasText = false;
    std::vector<uint8_t> binValue;  // wType 0
    std::vector<VNode> children;
    Loc loc;
};

// Writes one node and then its children recursively. The length word is first written as 0 and
// patched once all of the node's bytes, children included, are written.
void WriteNode(ByteWriter& w, const VNode& n)
{
    w.Align4();
    size_t start = w.Size();
    w.U16(0);  // wLength, patched below
    uint32_t valueLength;
    if (n.text)
        valueLength = n.hasText ? static_cast<uint32_t>(Utf16Length(n.textValue) + 1) : 0;
    else
        valueLength = static_cast<uint32_t>(n.binValue.size());
    if (valueLength > 0xFFFF)
        throw RcError(n.loc, "version value too long");
    w.U16(valueLength);
    w.U16(n.text ? 1 : 0);
    w.TextZ(n.key);
    // Padding to four bytes separates the key from the value, and each child aligns itself in the
    // recursive call.
    w.Align4();
    if (n.text) {
        if (n.hasText)
            w.TextZ(n.textValue);
    } else {
        w.Bytes(n.binValue);
    }
    for (const VNode& c : n.children)
        WriteNode(w, c);
    // The length runs from the node's first byte to the end of its last child, so padding before
    // the next node is not counted.
    size_t length = w.Size() - start;
    if (length > 0xFFFF)
        throw RcError(n.loc, "version block too large");
    w.PatchU16(start, static_cast<uint32_t>(length));
}

}  // namespace

void Parser::VersionInfo(const ResName& name, Loc loc)
{
    SkipMemoryOptions();
    // Thirteen 32-bit words form the root's value. The first two are preset, the statements below
    // fill indices 2 to 10, and 11 and 12 stay zero.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
    uint16_t lang = m_lang;
    // Reads one to four 16-bit parts separated by commas, with missing parts left at 0. For
    // example, FILEVERSION 1,2 gives 0x00010002 and 0.
    auto readVersion = [&](uint32_t& ms, uint32_t& ls) {
        uint16_t parts[4] = {};
        for (int i = 0; i < 4; ++i) {
            parts[i] = ParseU16("version number");
            if (!AcceptComma())
                break;
        }
        ms = (static_cast<uint32_t>(parts[0]) << 16) | parts[1];
        ls = (static_cast<uint32_t>(parts[2]) << 16) | parts[3];
    };
    for (;;) {
        if (AcceptBegin())
            break;
        const Token& t = m_ts.peek();
        if (t.kind != TokKind::Ident)
            m_ts.fail("expected a VERSIONINFO statement or BEGIN");
        std::string w = UpperAscii(t.text);
        m_ts.next();
        if (w == "FILEVERSION") readVersion(fixed[2], fixed[3]);
        else if (w == "PRODUCTVERSION") readVersion(fixed[4], fixed[5]);
        else if (w == "FILEFLAGSMASK") fixed[6] = ParseU32("file flags mask");
        else if (w == "FILEFLAGS") fixed[7] = ParseU32("file flags");
        else if (w == "FILEOS") fixed[8] = ParseU32("file OS");
        else if (w == "FILETYPE") fixed[9] = ParseU32("file type");
        else if (w == "FILESUBTYPE") fixed[10] = ParseU32("file subtype");
        else if (w == "LANGUAGE") lang = ParseLanguage();
        else if (w == "CHARACTERISTICS" || w == "VERSION") ParseU32("value");
        else throw RcError(t.loc, "unknown VERSIONINFO statement '" + t.text + "'");
    }

    // BLOCK "key" BEGIN ... END and VALUE "key", items; read recursively.
    auto readBlock = [&](auto&& self, std::vector<VNode>& into, int depth) -> void {
        if (depth > kMaxBlockDepth)
            m_ts.fail("version blocks nested too deeply");
        for (;;) {
            if (AcceptEnd())
                return;
            if (m_ts.atEnd())
                m_ts.fail("version block without END");
            VNode node;
            node.loc = m_ts.loc();
            if (AcceptKeyword("BLOCK")) {
                node.key = ParseText("the block's name");
                ExpectBegin("after the block's name");
                self(self, node.children, depth + 1);
            } else if (AcceptKeyword("VALUE")) {
                node.key = ParseText("the value's name");
                bool sawText = false, sawNumber = false;
                ByteWriter bin;
                // Every item follows a comma, and all text items are joined, so VALUE "a", "b"
                // stores "ab".
                while (AcceptComma()) {
                    if (PeekText()) {
                        node.textValue += ParseText("text");
                        sawText = true;
                    } else {
                        Loc at = m_ts.loc();
                        Value v = ParseValue("a number or a text");
                        int64_t s = v.asSigned();
                        // Numbers with the L suffix take four bytes and the others two, as in
                        // inline raw data.
                        if (v.isLong) {
                            if (s < INT32_MIN || s > static_cast<int64_t>(UINT32_MAX))
                                throw RcError(at, "value out of range for a 32-bit number");
                            bin.U32(static_cast<uint32_t>(v.v));
                        } else {
                            if (s < INT16_MIN || s > 0xFFFF)
                                throw RcError(at, "value out of range for a 16-bit number (add L for 32 bits)");
                            bin.U16(static_cast<uint32_t>(v.v));
                        }
                        sawNumber = true;
                    }
                }
                if (sawText && sawNumber)
                    throw RcError(node.loc, "a VALUE holds either text or numbers, not both");
                if (sawNumber) {
                    node.text = false;
                    node.binValue = std::move(bin.Data());
                } else if (sawText) {
                    // A value written with its own "\0" keeps a single terminator.
                    if (!node.textValue.empty() && node.textValue.back() == 0)
                        node.textValue.pop_back();
                    node.hasText = true;
                }
            } else {
                m_ts.fail("expected BLOCK, VALUE or END");
            }
            into.push_back(std::move(node));
        }
    };

    // The root's key is VS_VERSION_INFO, its binary value is the fixed words, and its children are
    // the top-level BLOCK and VALUE nodes. The statement loop has already consumed BEGIN.
    VNode root;
    root.key = FromAscii("VS_VERSION_INFO");
    root.text = false;
    root.loc = loc;
    ByteWriter fixedBytes;
    for (uint32_t v : fixed)
        fixedBytes.U32(v);
    root.binValue = std::move(fixedBytes.Data());
    readBlock(readBlock, root.children, 0);

    ByteWriter w;
    WriteNode(w, root);
    Add(Resource{ResName::Id(kRtVersion), name, lang, std::move(w.Data()), loc});
}

}  // namespace qvrc
