// The resource compiler on small scripts: what it accepts and produces, and the
// errors it reports for faulty input.
#include "rc_test_util.h"

#include "emit_cpp.h"
#include "encoded_strings.h"
#include "text_util.h"

#include <gtest/gtest.h>

using namespace rctest;
using qvrc::ResName;

namespace {

// Returns the text of the first entry with this id; an absent id gives "<missing>" so a failed
// lookup shows up as a readable mismatch in the EXPECT_EQ rather than a crash.
std::u32string StringText(const qvrc::CompiledScript& s, uint16_t id)
{
    for (const auto& e : s.strings)
        if (e.id == id)
            return e.text;
    return U"<missing>";
}

}  // namespace

// Covers the string-table literal rules: a doubled quote inside a literal, an optional comma after
// the id (entry 2 has none), adjacent narrow and L literals joining into one text, wide escapes,
// UTF-8 source text, and an empty text.
TEST(RcCompiler, StringTableTextsAndEscapes)
{
    auto r = CompileText(R"(
STRINGTABLE DISCARDABLE
BEGIN
    1, "say ""hi"""
    2  "tab\there\nnext \x41\101 back\\slash \"q\""
    3, "con" L"cat" "enated"
    4, L"\x263a \xd83d\xde00"
    5, "café"
    6, ""
END
)");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(StringText(r.script, 1), U"say \"hi\"");
    // Both "\x41" and the octal "\101" decode to 'A', so the two escapes in a row give "AA".
    EXPECT_EQ(StringText(r.script, 2), U"tab\there\nnext AA back\\slash \"q\"");
    EXPECT_EQ(StringText(r.script, 3), U"concatenated");
    // The wide escapes \xd83d\xde00 form a UTF-16 surrogate pair; the compiled text is UTF-32, so
    // the pair must come back as the single code point U+1F600.
    EXPECT_EQ(StringText(r.script, 4), U"\x263a \x1F600");
    EXPECT_EQ(StringText(r.script, 5), U"caf\xe9");
    // The empty entry must still exist; if it were dropped, StringText would return "<missing>"
    // instead.
    EXPECT_EQ(StringText(r.script, 6), U"");
}

// The platform keeps strings in blocks of sixteen: block n + 1 holds ids 16n to
// 16n + 15, each a count of UTF-16 units and the units, no terminator.
TEST(RcCompiler, StringBlocksHaveThePlatformLayout)
{
    // Ids 17, 31 and 16 all fall in 16..31, so they share block 16 / 16 + 1 = 2. Id 16 is listed
    // with an empty text, and their order in the script is deliberately not ascending.
    auto r = CompileText("STRINGTABLE BEGIN 17 \"ab\" 31 L\"\\xd83d\\xde00\" 16 \"\" END");
    ASSERT_TRUE(r.ok) << r.error;
    // The block is looked up by its block number, not by any string id.
    const qvrc::Resource* block = FindRes(r.script, qvrc::kRtString, 2);
    ASSERT_NE(block, nullptr);
    std::vector<uint8_t> expected;
    // Builds all sixteen slots for ids 16..31 in order. Each slot that is unused or empty is a
    // zero count, written as two bytes.
    for (int i = 16; i < 32; ++i) {
        if (i == 17) {
            // Id 17: count 2, little-endian, then 'a' and 'b' as two UTF-16 units.
            for (uint8_t b : Bytes({2, 0, 'a', 0, 'b', 0}))
                expected.push_back(b);
        } else if (i == 31) {
            // Id 31: count 2 because the emoji takes two UTF-16 units. Each unit is little-endian,
            // so 0xd83d is written as 3d d8.
            for (uint8_t b : Bytes({2, 0, 0x3d, 0xd8, 0x00, 0xde}))
                expected.push_back(b);
        } else {
            expected.push_back(0);
            expected.push_back(0);
        }
    }
    // There are 14 empty slots of 2 bytes plus two slots of 6 bytes, so the block must be exactly
    // 40 bytes.
    EXPECT_EQ(block->data, expected);
    // No id lies in 0..15, so block 1 must not be emitted at all.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtString, 1), nullptr);
}

TEST(RcCompiler, PreprocessorConditionsMacrosAndComments)
{
    // The second argument maps file names to their contents for the compiler to read. "r.h"
    // defines FROM_HEADER as (4 * 50).
    auto r = CompileText(R"(#include "r.h"
#define BASE 100
#define NEXT (BASE + 1)
#define TEXT "from a macro"
/* a comment over
   two lines */ #define AFTER_COMMENT 1
#ifndef AFTER_COMMENT
#error a directive after a comment was missed
#endif
#ifdef BASE
#  if defined(NEXT) && NEXT == 101 && !defined(NOPE)
#    define PICK 1
#  elif 1
#    define PICK 2
#  else
#    define PICK 3
#  endif
#else
#  error not taken
#endif
#ifndef FROM_HEADER
#error the header was not read
#endif
#define GONE 1
#undef GONE
#ifdef GONE
#error undef did not work
#endif
#if 0
  this is "not a resource and need not lex: 'x
#endif
#pragma code_page(65001)
STRINGTABLE
BEGIN
    NEXT, TEXT // a comment with "quotes"
    102, "a // not a comment"
    103, "spliced \
text"
#if PICK == 1
    104, "pick one"
#endif
    FROM_HEADER, "header"
END
)",
                         {{"r.h", "#define FROM_HEADER (4 * 50)\n"}});
    ASSERT_TRUE(r.ok) << r.error;
    // NEXT expands to (BASE + 1) = 101, and the text comes from the TEXT macro; the // comment
    // after it is dropped, but the one inside the string on id 102 is kept.
    EXPECT_EQ(StringText(r.script, 101), U"from a macro");
    EXPECT_EQ(StringText(r.script, 102), U"a // not a comment");
    // The backslash-newline joins the two lines with no newline kept: "spliced " + "text".
    EXPECT_EQ(StringText(r.script, 103), U"spliced text");
    // The first #if condition holds (NEXT is 101 and NOPE is undefined), so PICK is 1 and entry
    // 104 is compiled.
    EXPECT_EQ(StringText(r.script, 104), U"pick one");
    // FROM_HEADER comes from the included file: 4 * 50 = 200.
    EXPECT_EQ(StringText(r.script, 200), U"header");
    // Lists the script first and then each file it read; "t.rc" is the name CompileText gives the
    // script, as the error messages below also show.
    EXPECT_EQ(r.script.files, (std::vector<std::string>{"t.rc", "r.h"}));
}

// Checks RCDATA-style data: a plain number is a 16-bit word and an L suffix makes it 32 bits. A
// narrow string gives its bytes with no terminator, and a wide string gives UTF-16 units with no
// terminator.
TEST(RcCompiler, RawDataWordsDwordsAndStrings)
{
    auto r = CompileText(R"(
300 RCDATA BEGIN 1, 2L, -1, 0xFFFF, "ab", L"c", 3 | 4, END
301 SHMENUBAR MOVEABLE PURE
BEGIN
    128, 1,
    I_IMAGENONE, ID_FILE_NEW, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, 301, 0, NOMENU,
END
302 DLGINIT
BEGIN
    1066, 0x403, 5, 0
0x7561, 0x6f74, "\000"
    0
END
303 RCDATA { }
)");
    ASSERT_TRUE(r.ok) << r.error;
    // Traced from the script: 1 → 1,0; 2L → 2,0,0,0; -1 → ff ff; 0xFFFF → ff ff; "ab" → 'a','b';
    // L"c" → 'c',0; 3 | 4 = 7 → 7,0. The trailing comma before END is accepted.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtRcData, 300)->data,
              Bytes({1, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'a', 'b', 'c', 0, 7, 0}));
    // The soft-key bar data is raw data (SHMENUBAR is RCDATA).
    EXPECT_EQ(FindRes(r.script, qvrc::kRtRcData, 301)->data,
              Bytes({128, 0, 1, 0, 0xfe, 0xff, 0x00, 0xe1, 4, 0, 0x10, 0, 0x2d, 1, 0, 0, 0xff, 0xff}));
    // Traced: 1066 = 0x042a → 2a 04; 0x403 → 03 04; 5 → 5,0; 0 → 0,0; 0x7561 → 'a','u'; 0x6f74 →
    // 't','o'; the narrow "\000" → one zero byte; 0 → 0,0. That makes 15 bytes. None of the
    // symbols in 301 are defined in the script, so the compiler must know them itself.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtDlgInit, 302)->data,
              Bytes({0x2a, 4, 3, 4, 5, 0, 0, 0, 'a', 'u', 't', 'o', 0, 0, 0}));
    // Braces stand for BEGIN/END, and an empty body gives an empty resource rather than an error.
    EXPECT_TRUE(FindRes(r.script, qvrc::kRtRcData, 303)->data.empty());
}

// Non-numeric names and types are kept as names and upper-cased ("My Type" → "MY TYPE", Logo →
// "LOGO"). A number used as a type stays a number, and a file operand takes the file's bytes.
TEST(RcCompiler, NamesTypesAndFiles)
{
    auto r = CompileText(R"(
HI_RES_AWARE CEUX { 1 }
131 PNG "icons/a.png"
Logo "My Type" "icons\\a.png"
5 256 { 7 }
)",
                         {{"icons/a.png", std::string("\x89PNG\0\1", 6)}});
    ASSERT_TRUE(r.ok) << r.error;
    const qvrc::Resource* marker = FindRes(r.script, ResName::Name(U"CEUX"), ResName::Name(U"HI_RES_AWARE"));
    ASSERT_NE(marker, nullptr);
    // The single number 1 is written as the 16-bit word 1,0.
    EXPECT_EQ(marker->data, Bytes({1, 0}));
    const qvrc::Resource* png = FindRes(r.script, ResName::Name(U"PNG"), ResName::Id(131));
    ASSERT_NE(png, nullptr);
    // The file is copied byte for byte, including the embedded zero.
    EXPECT_EQ(png->data, Bytes({0x89, 'P', 'N', 'G', 0, 1}));
    ASSERT_NE(FindRes(r.script, ResName::Name(U"MY TYPE"), ResName::Name(U"LOGO")), nullptr);
    ASSERT_NE(FindRes(r.script, 256, 5), nullptr);
    // Both PNG resources read the same file, "icons/a.png" and "icons\\a.png", yet it is listed
    // once and with a forward slash.
    EXPECT_EQ(r.script.files, (std::vector<std::string>{"t.rc", "icons/a.png"}));
}

// An icon file becomes one RT_ICON per image and an RT_GROUP_ICON listing them; a
// bitmap loses its file header.
TEST(RcCompiler, IconsAndBitmapsInThePlatformForm)
{
    // Assembles a two-image .ico in memory. The 6-byte header (reserved 0, type 1, count 2) is
    // followed by 16-byte directory entries. The offsets are 6 + 2 × 16 = 38 for the first image
    // (3 bytes) and 38 + 3 = 41 for the second (2 bytes), so the pixel data "AAABB" ends the
    // 43-byte file.
    std::string ico;
    auto put16 = [&](int v) { ico += static_cast<char>(v & 0xff), ico += static_cast<char>(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(static_cast<int>(v & 0xffff)), put16(static_cast<int>(v >> 16)); };
    put16(0), put16(1), put16(2);
    ico += std::string("\x10\x10\x00\x00", 4), put16(1), put16(32), put32(3), put32(38);
    ico += std::string("\x20\x20\x00\x00", 4), put16(1), put16(32), put32(2), put32(41);
    ico += "AAABB";
    // "BM" plus twelve zeros make the 14-byte file header that the compiler must strip.
    std::string bmp = "BM" + std::string(12, '\0') + "DIB-header-and-pixels";
    // Both icons read the same file, so 128 gets RT_ICON ids 1 and 2 and 129 gets 3 and 4.
    auto r = CompileText("128 ICON \"a.ico\"\n129 ICON \"a.ico\"\n187 BITMAP \"b.bmp\"\n", {{"a.ico", ico}, {"b.bmp", bmp}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(FindRes(r.script, qvrc::kRtIcon, 1)->data, Bytes({'A', 'A', 'A'}));
    EXPECT_EQ(FindRes(r.script, qvrc::kRtIcon, 2)->data, Bytes({'B', 'B'}));
    // Id 4 is the second image of icon 129, so it holds the same bytes as id 2.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtIcon, 4)->data, Bytes({'B', 'B'}));
    // The group keeps the 6-byte header, then 14 bytes per image: the directory entry's first 12
    // bytes with the 16-bit RT_ICON id in place of the file offset. That is 6 + 2 × 14 = 34 bytes.
    EXPECT_EQ(FindRes(r.script, qvrc::kRtGroupIcon, 128)->data,
              Bytes({0, 0, 1, 0, 2, 0, 16, 16, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0, 1, 0,
                     32, 32, 0, 0, 1, 0, 32, 0, 2, 0, 0, 0, 2, 0}));
    const qvrc::Resource* group2 = FindRes(r.script, qvrc::kRtGroupIcon, 129);
    ASSERT_NE(group2, nullptr);
    // Byte 18 = 6 + 12 is the low byte of the first entry's icon id, which is 3 for the second
    // group.
    EXPECT_EQ(group2->data[18], 3);  // the second icon's images are numbered on
    // The expected bitmap is everything after the 14-byte file header.
    std::string dib = bmp.substr(14);
    EXPECT_EQ(FindRes(r.script, qvrc::kRtBitmap, 187)->data, std::vector<uint8_t>(dib.begin(), dib.end()));
}

// One failing script with the files it may open. name becomes the test's suffix through the lambda
// at the end of the instantiation, so each name must be unique and a valid test name.
struct ErrorCase {
    const char* name;
    std::string script;
    std::map<std::string, std::string> files;
    const char* expected;  // the message starts with this
};

class RcErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RcErrors, ReportsFileLineAndMessage)
{
    const ErrorCase& c = GetParam();
    auto r = CompileText(c.script, c.files);
    ASSERT_FALSE(r.ok) << c.name;
    // rfind with position 0 is a starts-with test, so text may follow the expected "file:line:
    // message" prefix.
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << c.name << ": " << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RcErrors,
    ::testing::Values(
        ErrorCase{"DuplicateString", "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", {},
                  "t.rc:4: string id 1 defined twice (first at line 3)"},
        ErrorCase{"UnterminatedString", "STRINGTABLE\nBEGIN\n 1 \"abc\nEND\n", {}, "t.rc:3: unterminated string"},
        ErrorCase{"UnknownEscape", "STRINGTABLE BEGIN 1 \"a\\qb\" END", {}, "t.rc:1: unknown escape sequence '\\q'"},
        ErrorCase{"UndefinedSymbol", "\nSTRINGTABLE BEGIN NOPE \"a\" END", {}, "t.rc:2: undefined symbol 'NOPE'"},
        ErrorCase{"MissingEnd", "STRINGTABLE\nBEGIN\n 1 \"a\"\n", {}, "t.rc:3: STRINGTABLE without END"},
        ErrorCase{"UnclosedIf", "\n#ifdef X\n", {}, "t.rc:2: #if without #endif"},
        ErrorCase{"StrayEndif", "#endif\n", {}, "t.rc:1: #endif without #if"},
        ErrorCase{"ElseAfterElse", "#if 1\n#else\n#else\n#endif\n", {}, "t.rc:3: #else after #else"},
        ErrorCase{"MissingInclude", "#include \"missing.h\"\n", {}, "t.rc:1: cannot open include file 'missing.h'"},
        ErrorCase{"ErrorInInclude", "#include \"r.h\"\n", {{"r.h", "\n\n#error stop here\n"}}, "r.h:3: #error stop here"},
        ErrorCase{"FunctionMacro", "#define F(x) x\n", {}, "t.rc:1: function-like macros are not supported"},
        ErrorCase{"UnknownDirective", "#frob\n", {}, "t.rc:1: unknown directive #frob"},
        ErrorCase{"UnterminatedComment", "/* x\n\n", {}, "t.rc:2: unterminated comment"},
        ErrorCase{"ZeroByte", std::string("1 RCDATA { 1 }\0", 15), {}, "t.rc:1: the file holds a zero byte"},
        ErrorCase{"BadUtf8", "STRINGTABLE BEGIN 1 \"\xC3\x28\" END", {}, "t.rc:1: text is not valid UTF-8"},
        ErrorCase{"DivisionByZero", "1 RCDATA BEGIN 1/0 END", {}, "t.rc:1: division by zero"},
        ErrorCase{"NumberTooLarge", "1 RCDATA BEGIN 99999999999999999999999 END", {}, "t.rc:1: number too large"},
        ErrorCase{"BadNumber", "1 RCDATA BEGIN 12ab END", {}, "t.rc:1: invalid number '12ab'"},
        ErrorCase{"WordOverflow", "1 RCDATA BEGIN 70000 END", {}, "t.rc:1: value out of range for a 16-bit number"},
        ErrorCase{"DeepExpression", "1 RCDATA BEGIN " + std::string(300, '(') + "1" + std::string(300, ')') + " END",
                  {}, "t.rc:1: expression nested too deeply"},
        ErrorCase{"HugeMacroExpansion",
                  "#define A0 1 1\n#define A1 A0 A0\n#define A2 A1 A1\n#define A3 A2 A2\n#define A4 A3 A3\n"
                  "#define A5 A4 A4\n#define A6 A5 A5\n#define A7 A6 A6\n#define A8 A7 A7\n#define A9 A8 A8\n"
                  "#define B0 A9 A9\n#define B1 B0 B0\n#define B2 B1 B1\n#define B3 B2 B2\n#define B4 B3 B3\n"
                  "#define B5 B4 B4\n#define B6 B5 B5\n#define B7 B6 B6\nB7\n",
                  {}, "t.rc:19: macro expansion too large"},
        ErrorCase{"NameOutOfRange", "70000 RCDATA { 1 }", {}, "t.rc:1: a resource name or number out of range"},
        ErrorCase{"MissingType", "\n1", {}, "t.rc:2: expected a resource type after the resource name"},
        ErrorCase{"DuplicateResource", "1 RCDATA {1}\n1 RCDATA {2}", {}, "t.rc:2: resource defined twice (first at line 1)"},
        ErrorCase{"MissingFile", "1 RCDATA \"nope.bin\"", {}, "t.rc:1: cannot open file 'nope.bin'"},
        ErrorCase{"NotAnIcon", "1 ICON \"bad.ico\"", {{"bad.ico", "xx"}}, "t.rc:1: 'bad.ico' is not an icon file"},
        ErrorCase{"IconImageOutside", "1 ICON \"bad.ico\"",
                  {{"bad.ico", std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\xff\0\0\0\x16\0\0\0", 22)}},
                  "t.rc:1: 'bad.ico': image 0 lies outside the file"},
        ErrorCase{"NotABitmap", "1 BITMAP \"b.bmp\"", {{"b.bmp", "PNG"}}, "t.rc:1: 'b.bmp' is not a bitmap file"},
        ErrorCase{"Cursor", "1 CURSOR \"c.cur\"", {}, "t.rc:1: CURSOR resources are not supported"},
        ErrorCase{"UnknownControl", "1 DIALOG 0,0,10,10\nBEGIN\n  WIDGET \"x\", 1, 0,0,1,1\nEND", {},
                  "t.rc:3: unknown control 'WIDGET'"},
        ErrorCase{"UnknownDialogStatement", "1 DIALOG 0,0,10,10\nFROB 1\nBEGIN\nEND", {},
                  "t.rc:2: unknown dialog statement 'FROB'"},
        ErrorCase{"CoordinateRange", "1 DIALOG 0,0,40000,10\nBEGIN\nEND", {}, "t.rc:1: width out of range"},
        ErrorCase{"ControlMissingComma", "1 DIALOG 0,0,10,10\nBEGIN\n LTEXT \"x\" 1, 0,0,1,1\nEND", {},
                  "t.rc:3: expected ',' after the control's text"},
        ErrorCase{"EmptyPopup", "1 MENU\nBEGIN\n POPUP \"p\"\n BEGIN\n END\nEND", {}, "t.rc:3: a POPUP needs at least one item"},
        ErrorCase{"EmptyMenu", "1 MENU\nBEGIN\nEND", {}, "t.rc:1: a menu needs at least one item"},
        ErrorCase{"MenuWithoutEnd", "1 MENU\nBEGIN\n MENUITEM \"a\", 1\n", {}, "t.rc:3: menu without END"},
        ErrorCase{"AcceleratorCaret", "1 ACCELERATORS\nBEGIN\n \"^1\", 5\nEND", {}, "t.rc:3: '^' must be followed by a letter"},
        ErrorCase{"AcceleratorVirtCaret", "1 ACCELERATORS\nBEGIN\n \"^A\", 5, VIRTKEY\nEND", {},
                  "t.rc:3: '^' keys cannot be VIRTKEY"},
        ErrorCase{"AcceleratorOption", "1 ACCELERATORS\nBEGIN\n \"A\", 5, HYPER\nEND", {},
                  "t.rc:3: unknown accelerator option 'HYPER'"},
        ErrorCase{"VersionMixedValue", "1 VERSIONINFO\nBEGIN\n VALUE \"x\", \"a\", 1\nEND", {},
                  "t.rc:3: a VALUE holds either text or numbers, not both"},
        ErrorCase{"VersionPart", "1 VERSIONINFO\n FILEVERSION 1,70000\nBEGIN\nEND", {},
                  "t.rc:2: version number out of range"},
        ErrorCase{"VersionStatement", "1 VERSIONINFO\n FILEVERSIONS 1\nBEGIN\nEND", {},
                  "t.rc:2: unknown VERSIONINFO statement 'FILEVERSIONS'"},
        ErrorCase{"StrayCharacter", "1 RCDATA { 1 @ }", {}, "t.rc:1: unexpected character '@'"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(RcCompiler, GeneratedSourceNamesItsSymbolAndEscapesData)
{
    auto r = CompileText("1 RCDATA { \"a\\\"?\\\\\", 0x0a31 }\nSTRINGTABLE BEGIN 7 L\"x\\x00e9\" \"1\" END");
    ASSERT_TRUE(r.ok) << r.error;
    std::string cpp = qvrc::EmitCpp(r.script, "qvx_custom", "t.rc");
    // The symbol name passed in becomes the name of the emitted qvx_res_module variable.
    EXPECT_NE(cpp.find("const qvx_res_module qvx_custom = {"), std::string::npos);
    // Quote, question mark, backslash and newline are written as three-digit octal escapes.
    // Because a C octal escape takes at most three digits, the '1' after \134 can stay a plain
    // character.
    EXPECT_NE(cpp.find("\"a\\042\\077\\1341\\012\""), std::string::npos) << cpp;
    // A hexadecimal escape followed by a digit splits the literal.
    EXPECT_NE(cpp.find("L\"x\\xE9\" L\"1\""), std::string::npos) << cpp;
    // Emitting the same script twice must give identical text.
    EXPECT_EQ(cpp, qvrc::EmitCpp(r.script, "qvx_custom", "t.rc"));
}

TEST(RcEncoded, EncodesTwiceAndKeepsTheScriptBlockInStep)
{
    // "New" -> "TmV3" -> "VG1WMw=="
    EXPECT_EQ(qvrc::EncodeTwice(U"New"), "VG1WMw==");
    // Round trip through both decodings, with a non-ASCII letter and a code point outside the
    // 16-bit range, compared as UTF-8.
    EXPECT_EQ(qvrc::Base64Decode(*qvrc::Base64Decode(qvrc::EncodeTwice(U"caf\xe9 \x1F600"))),
              qvrc::EncodeUtf8(U"caf\xe9 \x1F600"));
    // Rejects, in order: a length that is not a multiple of four, '=' before the end, three
    // padding characters, and a character outside the alphabet.
    for (const char* bad : {"abc", "ab=c", "a===", "ab!d"})
        EXPECT_FALSE(qvrc::Base64Decode(bad).has_value()) << bad;

    // The source format allows // comment lines, an optional comma after the id, and trailing //
    // comments. Two texts are expected.
    std::map<std::string, std::string> files = {
        {"s.txt", "// wording\n2001 \"New Folder\"\n2002, \"Delete\" // why not\n"}};
    // Serves files from the map and returns nullopt for unknown paths, as a missing file would.
    qvrc::FileLoader loader = [&](const std::string& p) -> std::optional<std::string> {
        auto it = files.find(p);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    auto source = qvrc::ReadEncodedSource("s.txt", loader);
    ASSERT_TRUE(source.ok) << source.error;
    ASSERT_EQ(source.texts.size(), 2u);
    std::string block = qvrc::RenderEncodedBlock(source.texts, "s.txt");
    std::string script = "A\n// BEGIN ENCODED STRINGS\nold\n// END ENCODED STRINGS\nB\n";
    // Replaces only the text between the two marker lines, so "A\n" before and "B\n" after must
    // survive unchanged.
    auto updated = qvrc::ReplaceEncodedBlock(script, block);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->substr(0, 2), "A\n");
    EXPECT_EQ(updated->substr(updated->size() - 2), "B\n");
    EXPECT_EQ(qvrc::ExtractEncodedBlock(*updated), block);
    // Without the markers there is nothing to replace, so the result is empty.
    EXPECT_FALSE(qvrc::ReplaceEncodedBlock("no markers", block).has_value());

    // The rendered block compiles back to the encoded texts.
    auto r = CompileText(block);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.script.strings.size(), 2u);
    // The rendered block is a STRINGTABLE whose texts are the twice-encoded wording, held as plain
    // ASCII.
    EXPECT_EQ(r.script.strings[0].text, qvrc::FromAscii(qvrc::EncodeTwice(U"New Folder")));

    // A repeated id is rejected at the line of its second listing.
    files["s.txt"] = "1 \"a\"\n1 \"b\"\n";
    source = qvrc::ReadEncodedSource("s.txt", loader);
    EXPECT_FALSE(source.ok);
    EXPECT_EQ(source.error, "s.txt:2: string id 1 listed twice");
    files["s.txt"] = "\n1 \"" + std::string(79, 'x') + "\"\n";
    source = qvrc::ReadEncodedSource("s.txt", loader);
    EXPECT_FALSE(source.ok);
    EXPECT_EQ(source.error.rfind("s.txt:2: text too long", 0), 0u) << source.error;
}
