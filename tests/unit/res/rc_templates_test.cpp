// The binary templates the compiler writes, read back independently: dialog
// templates, menus, accelerator tables and the version block.
#include "rc_test_util.h"

#include <gtest/gtest.h>

using namespace rctest;

namespace {

// Turns a literal into a u16string so that EXPECT_EQ compares contents rather than pointers.
std::u16string S(const char16_t* s)
{
    return s;
}

// One control as read back in the order of the classic template fields below.
struct Item {
    uint32_t style, exStyle, helpId;
    int16_t x, y, cx, cy;
    uint32_t id;
    std::u16string cls, text;
};

}  // namespace

TEST(RcTemplates, DialogTemplate)
{
    auto r = CompileText(R"(
#define IDC_NAME 1005
100 DIALOG DISCARDABLE 0, 0, 159, 129
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_CAPTIONOKBTN
CAPTION "About Quorvelix"
FONT 8, "MS Shell Dlg"
MENU 128
BEGIN
    ICON            128, 201, 7, 7, 21, 20
    LTEXT           "Save To", 1006, 7, 52, 142, 12
    EDITTEXT        IDC_NAME, 55, 7, 94, 15, ES_AUTOHSCROLL | NOT WS_BORDER
    AUTOCHECKBOX    "Seed", 1068, 7, 26, 119, 13
    COMBOBOX        1066, 66, 7, 58, 93, CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL         "", -1, "SIPPREF", NOT WS_VISIBLE, -10, -10, 5, 5
    CONTROL         "", 1065, "msctls_progress32", WS_BORDER, 7, 100, 100, 8
    CONTROL         "Go", IDOK, "Button", BS_DEFPUSHBUTTON, 1, 2, 3, 4, WS_EX_CLIENTEDGE
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    const qvrc::Resource* d = FindRes(r.script, qvrc::kRtDialog, 100);
    ASSERT_NE(d, nullptr);
    Reader rd(d->data);
    // Read in order: the style, the extended style, the item count, the position and size, the
    // menu, the class, the caption, then the font size and face. The font part appears only
    // because of the FONT statement.
    EXPECT_EQ(rd.U32(), 0x80C00080u | 0x40u);  // the style, with DS_SETFONT for the FONT statement
    // The second dword is the value of the EXSTYLE statement.
    EXPECT_EQ(rd.U32(), 0x80000000u);
    // This is an ASSERT because the loop below reads exactly this many items.
    ASSERT_EQ(rd.U16(), 8);
    EXPECT_EQ(rd.I16(), 0);
    EXPECT_EQ(rd.I16(), 0);
    EXPECT_EQ(rd.I16(), 159);
    EXPECT_EQ(rd.I16(), 129);
    // The numeric MENU operand is stored as an ordinal, which the reader shows as "#128".
    EXPECT_EQ(rd.SzOrOrd(), S(u"#128"));  // menu
    // With no CLASS statement the class is empty.
    EXPECT_EQ(rd.SzOrOrd(), S(u""));      // class
    EXPECT_EQ(rd.TextZ(), S(u"About Quorvelix"));
    EXPECT_EQ(rd.U16(), 8);
    EXPECT_EQ(rd.TextZ(), S(u"MS Shell Dlg"));
    std::vector<Item> items;
    // Each item starts on a 4-byte boundary, and the items follow the order of the script.
    for (int i = 0; i < 8; ++i) {
        rd.Align4();
        EXPECT_EQ(rd.Pos() % 4, 0u);
        Item it{};
        it.style = rd.U32();
        it.exStyle = rd.U32();
        it.x = rd.I16(), it.y = rd.I16(), it.cx = rd.I16(), it.cy = rd.I16();
        // The classic template has 16-bit ids, so -1 is stored as 0xFFFF (see items[5]).
        it.id = rd.U16();
        it.cls = rd.SzOrOrd();
        it.text = rd.SzOrOrd();
        // No control carries creation data, so each count must be zero.
        EXPECT_EQ(rd.U16(), 0);  // creation data
        items.push_back(it);
    }
    // Nothing may follow the eighth item, which proves the sizes and padding were exact.
    EXPECT_TRUE(rd.AtEnd());
    // WS_CHILD | WS_VISIBLE (0x50000000) with each statement's own defaults.
    EXPECT_EQ(items[0].style, 0x50000003u);  // SS_ICON
    // An ICON control uses predefined class ordinal 130, and its numeric text operand 128 is
    // stored as an ordinal, not as text.
    EXPECT_EQ(items[0].cls, S(u"#130"));
    EXPECT_EQ(items[0].text, S(u"#128"));
    EXPECT_EQ(items[0].cx, 21);
    EXPECT_EQ(items[1].style, 0x50020000u);  // SS_LEFT | WS_GROUP
    EXPECT_EQ(items[1].text, S(u"Save To"));
    EXPECT_EQ(items[1].id, 1006u);
    EXPECT_EQ(items[2].style, 0x50010080u);  // ES_AUTOHSCROLL | WS_TABSTOP, border removed
    EXPECT_EQ(items[2].cls, S(u"#129"));
    EXPECT_EQ(items[2].id, 1005u);
    // EDITTEXT takes no text operand, so its text is empty.
    EXPECT_EQ(items[2].text, S(u""));
    EXPECT_EQ(items[3].style, 0x50010003u);  // BS_AUTOCHECKBOX | WS_TABSTOP
    EXPECT_EQ(items[4].style, 0x50210003u);  // CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    EXPECT_EQ(items[4].cls, S(u"#133"));
    // NOT WS_VISIBLE clears the visible bit from the WS_CHILD | WS_VISIBLE base, leaving
    // 0x40000000.
    EXPECT_EQ(items[5].style, 0x40000000u);  // hidden
    EXPECT_EQ(items[5].id, 0xFFFFu);
    // An unknown class name is kept as a string, and the negative coordinates stay signed 16-bit
    // values.
    EXPECT_EQ(items[5].cls, S(u"SIPPREF"));
    EXPECT_EQ(items[5].x, -10);
    // The base plus WS_BORDER (0x00800000). A CONTROL statement adds no WS_TABSTOP of its own.
    EXPECT_EQ(items[6].style, 0x50800000u);
    EXPECT_EQ(items[6].cls, S(u"msctls_progress32"));
    EXPECT_EQ(items[7].cls, S(u"#128"));  // "Button" is the predefined class
    EXPECT_EQ(items[7].style, 0x50000001u);
    // The ninth CONTROL operand, WS_EX_CLIENTEDGE, becomes the extended style.
    EXPECT_EQ(items[7].exStyle, 0x200u);
}

TEST(RcTemplates, DialogTemplateEx)
{
    auto r = CompileText(R"(
192 DIALOGEX 0, 0, 163, 181, 77
STYLE DS_SETFONT | WS_CHILD
CAPTION "Others"
FONT 8, "MS Shell Dlg", 700, 1, 0x1
CLASS "MyDialog"
BEGIN
    LTEXT "Piece size", 1067, 7, 7, 53, 13, SS_NOTIFY, WS_EX_STATICEDGE, 99
    COMBOBOX 1066, 66, 7, 58, 93, CBS_DROPDOWNLIST
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    Reader rd(FindRes(r.script, qvrc::kRtDialog, 192)->data);
    // Version 1 followed by the signature 0xFFFF marks the extended template, whose header starts
    // with the help id from the fifth DIALOGEX operand.
    EXPECT_EQ(rd.U16(), 1);
    EXPECT_EQ(rd.U16(), 0xFFFF);
    EXPECT_EQ(rd.U32(), 77u);  // help id
    EXPECT_EQ(rd.U32(), 0u);
    // The CAPTION statement adds WS_CAPTION (0x00C00000) to the DS_SETFONT | WS_CHILD given in
    // STYLE.
    EXPECT_EQ(rd.U32(), 0x40C00040u);
    EXPECT_EQ(rd.U16(), 2);
    for (int expected : {0, 0, 163, 181})
        EXPECT_EQ(rd.I16(), expected);
    EXPECT_EQ(rd.SzOrOrd(), S(u""));
    // The class comes from the CLASS statement, as a string.
    EXPECT_EQ(rd.SzOrOrd(), S(u"MyDialog"));
    EXPECT_EQ(rd.TextZ(), S(u"Others"));
    // The extended font adds a weight of 700, then one byte for italic and one for the charset,
    // before the face name.
    EXPECT_EQ(rd.U16(), 8);
    EXPECT_EQ(rd.U16(), 700);
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.U8(), 1);
    EXPECT_EQ(rd.TextZ(), S(u"MS Shell Dlg"));
    rd.Align4();
    // Extended items start with the help id, then the extended style and then the style, an order
    // that differs from the classic template.
    EXPECT_EQ(rd.U32(), 99u);          // help id
    EXPECT_EQ(rd.U32(), 0x20000u);     // extended style
    EXPECT_EQ(rd.U32(), 0x50020100u);  // SS_NOTIFY with the LTEXT defaults
    for (int expected : {7, 7, 53, 13})
        EXPECT_EQ(rd.I16(), expected);
    // Ids are 32 bits wide in the extended template.
    EXPECT_EQ(rd.U32(), 1067u);  // a 32-bit id
    EXPECT_EQ(rd.SzOrOrd(), S(u"#130"));
    EXPECT_EQ(rd.SzOrOrd(), S(u"Piece size"));
    EXPECT_EQ(rd.U16(), 0);
    rd.Align4();
    // Skips the second item's help id and extended style.
    rd.U32(), rd.U32();
    // CBS_DROPDOWNLIST (3) plus WS_TABSTOP and the base; unlike in the classic test, no WS_VSCROLL
    // was given.
    EXPECT_EQ(rd.U32(), 0x50010003u);
}

TEST(RcTemplates, MenuTemplate)
{
    auto r = CompileText(R"(
128 MENU
BEGIN
    POPUP "Home"
    BEGIN
        MENUITEM "Add",         32773, GRAYED
        MENUITEM SEPARATOR
        POPUP "Sort"
        BEGIN
            MENUITEM "Name",    32793 CHECKED MENUBREAK
        END
    END
    MENUITEM "Exit",            32861
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    Reader rd(FindRes(r.script, qvrc::kRtMenu, 128)->data);
    EXPECT_EQ(rd.U16(), 0);  // version
    EXPECT_EQ(rd.U16(), 0);  // header size
    // 0x10 marks a pop-up. Pop-ups carry no id, so their text follows the flags directly.
    EXPECT_EQ(rd.U16(), 0x10);
    EXPECT_EQ(rd.TextZ(), S(u"Home"));
    // GRAYED is flag 0x01.
    EXPECT_EQ(rd.U16(), 0x01);
    EXPECT_EQ(rd.U16(), 32773);
    EXPECT_EQ(rd.TextZ(), S(u"Add"));
    // A separator is flags 0, id 0 and an empty text.
    EXPECT_EQ(rd.U16(), 0);  // separator
    EXPECT_EQ(rd.U16(), 0);
    EXPECT_EQ(rd.TextZ(), S(u""));
    // 0x80 marks the last item of its level. "Sort" is the last item of "Home", so it carries the
    // pop-up flag and the end flag together.
    EXPECT_EQ(rd.U16(), 0x10 | 0x80);  // last of "Home"
    EXPECT_EQ(rd.TextZ(), S(u"Sort"));
    // CHECKED 0x08 and MENUBREAK 0x40, with the end flag. The script also shows that the options
    // may follow the id without a comma.
    EXPECT_EQ(rd.U16(), 0x08 | 0x40 | 0x80);
    EXPECT_EQ(rd.U16(), 32793);
    EXPECT_EQ(rd.TextZ(), S(u"Name"));
    // "Exit" is the last top-level item.
    EXPECT_EQ(rd.U16(), 0x80);  // last of the menu
    EXPECT_EQ(rd.U16(), 32861);
    EXPECT_EQ(rd.TextZ(), S(u"Exit"));
    EXPECT_TRUE(rd.AtEnd());
}

TEST(RcTemplates, MenuExTemplate)
{
    auto r = CompileText(R"(
129 MENUEX
BEGIN
    POPUP "File", 10, MFT_STRING, MFS_ENABLED, 55
    BEGIN
        MENUITEM "Open", 11, MFT_STRING, MFS_CHECKED
        MENUITEM "", , MFT_SEPARATOR
    END
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    Reader rd(FindRes(r.script, qvrc::kRtMenu, 129)->data);
    // Version 1, then 4 as the offset from the end of this field pair to the first item, and a
    // zero menu help id.
    EXPECT_EQ(rd.U16(), 1);
    EXPECT_EQ(rd.U16(), 4);
    EXPECT_EQ(rd.U32(), 0u);
    EXPECT_EQ(rd.U32(), 0u);   // type
    EXPECT_EQ(rd.U32(), 0u);   // state
    EXPECT_EQ(rd.U32(), 10u);  // id
    // 0x01 marks a pop-up and 0x80 the last item, here of the top level.
    EXPECT_EQ(rd.U16(), 0x81);
    EXPECT_EQ(rd.TextZ(), S(u"File"));
    rd.Align4();
    // Only pop-ups carry a help id after their aligned text; "File" gets 55 from its fifth
    // operand.
    EXPECT_EQ(rd.U32(), 55u);  // help id of the pop-up
    EXPECT_EQ(rd.U32(), 0u);
    // MFS_CHECKED is state 8.
    EXPECT_EQ(rd.U32(), 8u);
    EXPECT_EQ(rd.U32(), 11u);
    EXPECT_EQ(rd.U16(), 0x00);
    EXPECT_EQ(rd.TextZ(), S(u"Open"));
    rd.Align4();
    // MFT_SEPARATOR is type 0x800. The omitted id is 0, and flags 0x80 end the "File" list.
    EXPECT_EQ(rd.U32(), 0x800u);
    EXPECT_EQ(rd.U32(), 0u);
    EXPECT_EQ(rd.U32(), 0u);
    EXPECT_EQ(rd.U16(), 0x80);
    EXPECT_EQ(rd.TextZ(), S(u""));
}

TEST(RcTemplates, AcceleratorTable)
{
    auto r = CompileText(R"(
128 ACCELERATORS
BEGIN
    "N",    ID_FILE_NEW,    VIRTKEY, CONTROL, NOINVERT
    "n",    100,            VIRTKEY, SHIFT
    "^C",   101
    "a",    102,            ASCII, ALT
    VK_F1,  103,            VIRTKEY
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    // Each entry is 8 bytes: flags, key, id and a zero pad word. "N" gets VIRTKEY 1 | NOINVERT 2 |
    // CONTROL 8 = 0x0B. The lower-case "n" with VIRTKEY becomes 'N' and adds SHIFT 4. "^C" becomes
    // control code 3 with no flags. ASCII "a" with ALT keeps 'a' and gets 0x10. The last entry
    // adds the end flag 0x80.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtAccelerator, 128)->data,
              Bytes({0x0B, 0, 'N', 0, 0x00, 0xE1, 0, 0,  //
                     0x05, 0, 'N', 0, 100, 0, 0, 0,      //
                     0x00, 0, 3, 0, 101, 0, 0, 0,        //
                     0x10, 0, 'a', 0, 102, 0, 0, 0,      //
                     0x81, 0, 0x70, 0, 103, 0, 0, 0}));
}

namespace {

// An independent reader of a VS_VERSIONINFO block: checks every node's lengths and
// alignment and collects "path=value" lines.
struct VersionWalker {
    // A reference to the block, so the walker must not outlive the vector.
    const std::vector<uint8_t>& b;
    // One "path=value" line per node, in depth-first order.
    std::vector<std::string> lines;

    // Reads a little-endian 16-bit word; at() throws on a read past the end rather than reading
    // outside the block.
    uint16_t W(size_t at) const { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

    // Checks one node and its children, and returns the node's end offset (start + length).
    size_t Node(size_t at, size_t limit, const std::string& parent)
    {
        EXPECT_EQ(at % 4, 0u) << parent;
        // Each node's header is its total length, its value length and its type (1 for text,
        // otherwise binary).
        uint16_t length = W(at), valueLength = W(at + 2), type = W(at + 4);
        EXPECT_GE(length, 6);
        EXPECT_LE(at + length, limit) << parent;
        size_t p = at + 6;
        std::string key;
        // The key runs as UTF-16 units up to a zero unit and is narrowed to char, which assumes
        // ASCII keys.
        for (uint16_t c = W(p); c != 0; c = W(p)) {
            key += static_cast<char>(c);
            p += 2;
        }
        p += 2;
        // The value starts at the next 4-byte boundary after the key's terminator.
        size_t value = (p + 3) & ~size_t{3};
        std::string path = parent + "\\" + key;
        // For text the value length counts UTF-16 units, including the terminator; for binary it
        // counts bytes.
        size_t valueBytes = type == 1 ? valueLength * 2u : valueLength;
        EXPECT_LE(value + valueBytes, at + length) << path;
        if (type == 1) {
            std::string text;
            // The terminator unit is left out of the collected text; an empty text may have a
            // value length of 0.
            for (size_t i = 0; i + 1 < valueLength; ++i)
                text += static_cast<char>(W(value + 2 * i));
            if (valueLength > 0) {
                EXPECT_EQ(W(value + 2 * (valueLength - 1u)), 0) << path << ": text not terminated";
            }
            lines.push_back(path + "=" + text);
        } else {
            lines.push_back(path + "=<" + std::to_string(valueLength) + " bytes>");
        }
        // Children start after the value, rounded up to 4, and each child's end is rounded up the
        // same way.
        size_t child = (value + valueBytes + 3) & ~size_t{3};
        while (child < at + length)
            child = (Node(child, at + length, path) + 3) & ~size_t{3};
        EXPECT_EQ(std::min(child, size_t{at} + length), size_t{at} + length) << path;
        return at + length;
    }
};

}  // namespace

TEST(RcTemplates, VersionBlockLayout)
{
    auto r = CompileText(R"(
VS_VERSION_INFO VERSIONINFO
 FILEVERSION 3,0,1,2
 PRODUCTVERSION 3,0,1
 FILEFLAGSMASK 0x3fL
 FILEFLAGS VS_FF_DEBUG | VS_FF_PRERELEASE
 FILEOS VOS__WINDOWS32
 FILETYPE VFT_APP
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904e4"
        BEGIN
            VALUE "CompanyName", "Tessavar"
            VALUE "ProductName", "Quorvelix"
            VALUE "FileVersion", "3.2.0.1\0"
            VALUE "Odd", "abc"
            VALUE "Empty", ""
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1252
        VALUE "Long", 0x12345678L
    END
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    const qvrc::Resource* v = FindRes(r.script, qvrc::kRtVersion, 1);
    ASSERT_NE(v, nullptr);
    const std::vector<uint8_t>& b = v->data;
    VersionWalker walker{b, {}};
    // The whole resource must be exactly one root node.
    EXPECT_EQ(walker.Node(0, b.size(), ""), b.size());
    // The 52 bytes are VS_FIXEDFILEINFO's thirteen dwords. The explicit "\0" in FileVersion must
    // not add a second terminator, "abc" needs padding after it, and the two Translation words and
    // the single L value are 4 bytes each.
    EXPECT_EQ(walker.lines, (std::vector<std::string>{
                                "\\VS_VERSION_INFO=<52 bytes>",
                                "\\VS_VERSION_INFO\\StringFileInfo=",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4=",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4\\CompanyName=Tessavar",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4\\ProductName=Quorvelix",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4\\FileVersion=3.2.0.1",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4\\Odd=abc",
                                "\\VS_VERSION_INFO\\StringFileInfo\\040904e4\\Empty=",
                                "\\VS_VERSION_INFO\\VarFileInfo=",
                                "\\VS_VERSION_INFO\\VarFileInfo\\Translation=<4 bytes>",
                                "\\VS_VERSION_INFO\\VarFileInfo\\Long=<4 bytes>",
                            }));
    // VS_FIXEDFILEINFO after the key "VS_VERSION_INFO" and its padding.
    Reader rd(b);
    // The 6-byte header plus "VS_VERSION_INFO" with its terminator (16 units, 32 bytes) ends at
    // byte 38, which is padded to 40.
    rd.Seek(40);
    EXPECT_EQ(rd.U32(), 0xFEEF04BDu);
    // After the signature comes the structure version.
    EXPECT_EQ(rd.U32(), 0x00010000u);
    // FILEVERSION 3,0,1,2 packs as 3 << 16 | 0 and 1 << 16 | 2.
    EXPECT_EQ(rd.U32(), 0x00030000u);
    EXPECT_EQ(rd.U32(), 0x00010002u);
    EXPECT_EQ(rd.U32(), 0x00030000u);
    EXPECT_EQ(rd.U32(), 0x00010000u);  // a missing fourth part is 0
    EXPECT_EQ(rd.U32(), 0x3Fu);
    // VS_FF_DEBUG | VS_FF_PRERELEASE = 1 | 2.
    EXPECT_EQ(rd.U32(), 3u);
    EXPECT_EQ(rd.U32(), 4u);
    EXPECT_EQ(rd.U32(), 1u);
    // The subtype and the two date dwords are all zero.
    EXPECT_EQ(rd.U32(), 0u);
    EXPECT_EQ(rd.U32(), 0u);
    EXPECT_EQ(rd.U32(), 0u);
    // The key of the first string table lies 36 bytes after "StringFileInfo" starts.
    const char16_t key[] = u"StringFileInfo";
    std::vector<uint8_t> pattern;
    for (size_t i = 0; i + 1 < std::size(key); ++i)
        pattern.push_back(static_cast<uint8_t>(key[i])), pattern.push_back(0);
    // Finds the UTF-16LE bytes of the key; the first match is taken as the StringFileInfo node's
    // key.
    auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, b.end());
    // The key's 30 bytes (14 units plus terminator) end on a 4-byte boundary. With no value, the
    // child node starts right there, and its key begins after its own 6-byte header: 30 + 6 = 36.
    rd.Seek(static_cast<size_t>(at - b.begin()) + 36);
    EXPECT_EQ(rd.TextZ(), S(u"040904e4"));
}
