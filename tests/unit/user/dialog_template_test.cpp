// Reading dialog templates as the resource compiler writes them.
#include "dialog_support.h"

#include "user/detail/dialog_template.h"
#include "winres.h"

#include <cstring>
#include <vector>

using pl::user::DialogTemplate;
using pl::user::ParseDialogTemplate;

namespace {

// Finds the dialog resource in the test program and copies its bytes into a vector, so a test can
// cut or change them without touching the resource. A missing resource records a failure and
// returns an empty vector, and the parser refuses an empty vector.
std::vector<BYTE> TemplateBytes(int id)
{
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(r, nullptr) << id;
    if (!r)
        return {};
    auto* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
    return std::vector<BYTE>(p, p + SizeofResource(nullptr, r));
}

// Checks the plain DIALOG form: no extended header, the font given by DS_SETFONT, and four static
// items.
TEST(DialogTemplate, PlainFormWithFontAndStaticTexts)
{
    auto bytes = TemplateBytes(IDD_ADD);
    auto t = ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->extended);
    EXPECT_EQ(t->style & (DS_SETFONT | WS_POPUP | WS_CAPTION), DWORD(DS_SETFONT | WS_POPUP | WS_CAPTION));
    // These are the numbers stored in the template, compared before any conversion to pixels.
    EXPECT_EQ((std::vector<int>{t->x, t->y, t->cx, t->cy}), (std::vector<int>{10, 20, 156, 129}));
    EXPECT_EQ(t->caption, L"Add Torrent Download");
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->face, L"MS Sans Serif");
    ASSERT_EQ(t->items.size(), 4u);
    struct Want {
        DWORD id;
        const wchar_t* text;
        int x, y, cx, cy;
        DWORD notify;
    };
    // The class of every item is the ordinal 0x82, the static class; "Static" is the text the
    // items carry.
    const Want want[] = {{1004, L"Torrent  Name", 7, 7, 142, 12, 0},
                         {1005, L"Static", 7, 22, 142, 27, 0},
                         {1006, L"Save To", 7, 52, 142, 12, 0},
                         {1007, L"Static", 7, 67, 142, 12, SS_NOTIFY}};
    for (size_t i = 0; i < 4; ++i) {
        const auto& it = t->items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(it.id, want[i].id);
        EXPECT_TRUE(it.cls.IsOrdinal());
        EXPECT_EQ(it.cls.ordinal, 0x82);
        EXPECT_EQ(it.text.text, want[i].text);
        EXPECT_EQ((std::vector<int>{it.x, it.y, it.cx, it.cy}),
                  (std::vector<int>{want[i].x, want[i].y, want[i].cx, want[i].cy}));
        // Only WS_CHILD, WS_VISIBLE and SS_NOTIFY are masked, so other style bits cannot affect
        // the result. SS_NOTIFY must be set on the last item and clear on the first three.
        EXPECT_EQ(it.style & (WS_CHILD | WS_VISIBLE | SS_NOTIFY), DWORD(WS_CHILD | WS_VISIBLE | want[i].notify));
    }
}

// Checks the DIALOGEX form, which adds help ids, extended styles, a font weight, italic and
// charset, and 32-bit item ids.
TEST(DialogTemplate, ExtendedFormKeepsHelpIdsWeightsOrdinalsAndClassNames)
{
    auto bytes = TemplateBytes(IDD_EX);
    auto t = ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->helpId, 77u);
    EXPECT_EQ(t->exStyle, DWORD(WS_EX_TOPMOST));
    EXPECT_TRUE(t->style & WS_VISIBLE);
    EXPECT_EQ((std::vector<int>{t->x, t->y, t->cx, t->cy}), (std::vector<int>{2, 3, 163, 181}));
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->weight, 700);
    EXPECT_TRUE(t->italic);
    EXPECT_EQ(t->charset, 0);
    EXPECT_EQ(t->face, L"Tahoma");
    ASSERT_EQ(t->items.size(), 4u);

    const auto& check = t->items[0];
    EXPECT_EQ(check.id, 1068u);
    EXPECT_EQ(check.helpId, 55u);
    EXPECT_EQ(check.exStyle, DWORD(WS_EX_CLIENTEDGE));
    EXPECT_EQ(check.style & (BS_TYPEMASK | BS_LEFTTEXT), DWORD(BS_AUTOCHECKBOX | BS_LEFTTEXT));
    // 0x80 is the button class ordinal, so this item is a check box.
    EXPECT_EQ(check.cls.ordinal, 0x80);

    const auto& icon = t->items[1];
    EXPECT_EQ(icon.style & SS_TYPEMASK, DWORD(SS_ICON));
    // The icon names its image by a resource ordinal in the text field, not by a string.
    ASSERT_TRUE(icon.text.IsOrdinal());
    EXPECT_EQ(icon.text.ordinal, IDI_TEST);

    EXPECT_EQ(t->items[2].id, 70000u);  // ids are 32-bit in this form

    const auto& sip = t->items[3];
    ASSERT_TRUE(sip.cls.IsText());
    EXPECT_EQ(sip.cls.text, L"SIPPREF");
    // The all-ones id survives as a full 32-bit value instead of being cut to 16 bits.
    EXPECT_EQ(sip.id, 0xFFFFFFFFu);
    EXPECT_FALSE(sip.style & WS_VISIBLE);
}

TEST(DialogTemplate, EveryCutShortTemplateIsRefused)
{
    for (int id : {IDD_ADD, IDD_EX, IDD_KEYS}) {
        auto bytes = TemplateBytes(id);
        ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size()));
        // The last item needs no padding, so any cut reaches into a field.
        for (size_t n = 0; n < bytes.size(); ++n) {
            // n runs from 0 to one byte short of the whole, so every strict prefix is tried,
            // including the empty one, and the full template is never tried here.
            std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
            EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size())) << "template " << id << " cut at " << n;
        }
    }
}

// Builds a plain template by hand. The header is 24 bytes: style 4, exStyle 4, count 2, rectangle
// 8, then menu, class and caption at 2 each. The item is 18 bytes of fixed fields, 4 for the class
// ordinal, 2 for the text, 2 for the count word and 4 of data, 30 bytes in all.
TEST(DialogTemplate, CreationDataCountsItsCountWordOnlyInThePlainForm)
{
    // One plain item with 4 bytes of creation data: the count word says 6.
    std::vector<BYTE> b;
    auto u16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(WS_POPUP);
    u32(0);
    u16(1);  // items
    for (int i = 0; i < 4; ++i)
        u16(0);
    u16(0);  // menu
    u16(0);  // class
    u16(0);  // caption
    // Items start on a 4-byte boundary. The header is already 24 bytes here, so this loop adds
    // nothing.
    while (b.size() % 4)
        b.push_back(0);
    u32(WS_CHILD);
    u32(0);
    for (int v : {1, 2, 3, 4})
        u16(unsigned(v));
    u16(9);       // id
    u16(0xFFFF);  // class: button
    u16(0x80);
    u16(0);  // text
    u16(6);  // creation data, its count word included
    for (BYTE v : {0xDE, 0xAD, 0xBE, 0xEF})
        b.push_back(v);
    auto t = ParseDialogTemplate(b.data(), b.size());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].creationData, (std::vector<BYTE>{0xDE, 0xAD, 0xBE, 0xEF}));
    // With the last byte gone, the data is one byte shorter than the count word promises.
    EXPECT_FALSE(ParseDialogTemplate(b.data(), b.size() - 1));
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100));
}

}  // namespace
