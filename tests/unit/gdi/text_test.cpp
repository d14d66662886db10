// Text: what is measured is what is drawn.
#include "canvas.h"

#include <cstring>
#include <string>

namespace {

using gditest::Canvas;
using gditest::Select;

// kBk differs from both paper and ink, so the background cell can be found by colour alone.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kBk = RGB(0, 128, 255);

// Fields not set stay zero from lf{}. A negative height asks for character height, a positive one
// for cell height (see MetricsMatchTheDrawnGlyphs). Copying at most LF_FACESIZE-1 characters
// leaves the last one zero, so the face name is always terminated.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, BYTE quality = CLEARTYPE_QUALITY, const wchar_t* face = L"Tahoma",
               BYTE italic = 0, BYTE underline = 0)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = quality;
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// A failed measurement is recorded as a test failure and gives {0,0}; the test carries on.
SIZE Extent(HDC dc, const std::wstring& s)
{
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &sz));
    return sz;
}

TEST(GdiText, OpaqueCellIsExactlyTheMeasuredExtent)
{
    for (LONG h : {-11, -13, -22, -26}) {
        for (LONG weight : {FW_NORMAL, FW_BOLD}) {
            SCOPED_TRACE(::testing::Message() << "height " << h << " weight " << weight);
            Canvas cv(400, 80);
            HFONT f = MakeFont(h, weight);
            Select s(cv.dc(), f);
            // The DC keeps its default OPAQUE background mode here, so ExtTextOutW paints the
            // whole cell in kBk.
            SetBkColor(cv.dc(), kBk);
            const std::wstring text = L"Torrents (12) gjpqy";
            SIZE sz = Extent(cv.dc(), text);
            ASSERT_TRUE(ExtTextOutW(cv.dc(), 7, 9, 0, nullptr, text.c_str(), UINT(text.size()), nullptr));
            // With the default top-left alignment the cell starts at the drawing point (7,9).
            const RECT cell{7, 9, 7 + sz.cx, 9 + sz.cy};
            EXPECT_EQ(cv.BoxOf(kBk), cell);
            // The ink is inside the cell but for a glyph's overhang of a pixel.
            RECT ink = cv.BoxNot(kWhite);
            EXPECT_GE(ink.left, cell.left - 1);
            EXPECT_LE(ink.right, cell.right + 1);
            EXPECT_EQ(ink.top, cell.top);
            EXPECT_EQ(ink.bottom, cell.bottom);
            // With the text in the background colour the cell is one solid block.
            cv.Fill(kWhite);
            SetTextColor(cv.dc(), kBk);
            ExtTextOutW(cv.dc(), 7, 9, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
            // Every pixel in the cell must be kBk. Ink drawn in the background colour must
            // therefore blend to exactly kBk, leaving no fringe and no unpainted gap.
            int solid = 0;
            for (int y = cell.top; y < cell.bottom; ++y)
                for (int x = cell.left; x < cell.right; ++x)
                    solid += cv.At(x, y) == kBk;
            EXPECT_EQ(solid, sz.cx * sz.cy);
            DeleteObject(f);
        }
    }
}

TEST(GdiText, ExtentsAddUpToWhereTheNextTextIsDrawn)
{
    Canvas joined(400, 60), pieces(400, 60);
    HFONT f = MakeFont(-24, FW_NORMAL, NONANTIALIASED_QUALITY);
    const std::wstring a = L"Downl", b = L"oad AVA To";
    for (Canvas* cv : {&joined, &pieces}) {
        // TRANSPARENT mode stops the second piece's background from covering the first piece's
        // overhang, which the joined draw would not do.
        SelectObject(cv->dc(), f);
        SetBkMode(cv->dc(), TRANSPARENT);
    }
    std::wstring ab = a + b;
    ExtTextOutW(joined.dc(), 5, 5, 0, nullptr, ab.c_str(), UINT(ab.size()), nullptr);
    ExtTextOutW(pieces.dc(), 5, 5, 0, nullptr, a.c_str(), UINT(a.size()), nullptr);
    // The second piece starts where the first one's measured width ends.
    ExtTextOutW(pieces.dc(), 5 + Extent(pieces.dc(), a).cx, 5, 0, nullptr, b.c_str(), UINT(b.size()), nullptr);
    EXPECT_EQ(joined.Snapshot(), pieces.Snapshot());
    // The widths must add exactly, with no adjustment between the two pieces.
    EXPECT_EQ(Extent(joined.dc(), ab).cx, Extent(joined.dc(), a).cx + Extent(joined.dc(), b).cx);
    // f is still selected in both DCs. The stock font goes back in before the font is deleted.
    SelectObject(joined.dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(pieces.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, MetricsMatchTheDrawnGlyphs)
{
    // -13 and -26 ask for character heights, 30 for a cell height.
    for (LONG h : {-13, -26, 30}) {
        SCOPED_TRACE(::testing::Message() << "height " << h);
        Canvas cv(200, 80);
        HFONT f = MakeFont(h, FW_NORMAL, NONANTIALIASED_QUALITY);
        Select s(cv.dc(), f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(cv.dc(), &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // An extent's height is tmHeight even for the empty string, whose width is 0.
        EXPECT_EQ(Extent(cv.dc(), L"x").cy, tm.tmHeight);
        EXPECT_EQ(Extent(cv.dc(), L"").cx, 0);
        EXPECT_EQ(Extent(cv.dc(), L"").cy, tm.tmHeight);
        // For -26, tmHeight minus internal leading must be 26. For 30, the cell may come out 28,
        // 29 or 30.
        if (h < 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h);  // character height
        } else {
            EXPECT_TRUE(tm.tmHeight <= h && tm.tmHeight >= h - 2) << tm.tmHeight;  // cell height
        }
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

        // "H" sits on the baseline: its last ink row is the one above it.
        SetBkMode(cv.dc(), TRANSPARENT);
        // With top alignment at y=10 the baseline row is 10+tmAscent. The H's lowest ink row is
        // just above it, so the box's exclusive bottom equals 10+tmAscent.
        ExtTextOutW(cv.dc(), 10, 10, 0, nullptr, L"H", 1, nullptr);
        RECT ink = cv.BoxNot(kWhite);
        EXPECT_EQ(ink.bottom, 10 + tm.tmAscent);
        EXPECT_GE(ink.top, 10);
        // Descenders and accents stay inside the cell.
        cv.Fill(kWhite);
        // The count 7 is the string's length. The ink must reach below the baseline yet stay
        // within the cell.
        ExtTextOutW(cv.dc(), 10, 10, 0, nullptr, L"\u00C9gjpqy|", 7, nullptr);
        ink = cv.BoxNot(kWhite);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + tm.tmHeight);
        EXPECT_GT(ink.bottom, 10 + tm.tmAscent);
        DeleteObject(f);
    }
}

TEST(GdiText, MissingFaceResolvesToTheSansFace)
{
    Canvas a(200, 40), b(200, 40);
    HFONT verdana = MakeFont(-20, FW_NORMAL, CLEARTYPE_QUALITY, L"Verdana");
    HFONT sans = MakeFont(-20, FW_NORMAL, CLEARTYPE_QUALITY, L"DejaVu Sans");
    SelectObject(a.dc(), verdana);
    SelectObject(b.dc(), sans);
    ExtTextOutW(a.dc(), 2, 2, 0, nullptr, L"Quorvelix", 9, nullptr);
    ExtTextOutW(b.dc(), 2, 2, 0, nullptr, L"Quorvelix", 9, nullptr);
    // The first face is expected to draw exactly like the second; the white count below makes sure
    // something was drawn at all.
    EXPECT_EQ(a.Snapshot(), b.Snapshot());
    EXPECT_NE(a.Count(kWhite), 200 * 40);
    SelectObject(a.dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(b.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(verdana);
    DeleteObject(sans);
}

// The device's own interface faces are narrower than the sans face: they take
// its condensed cut, the same for every one of them.
TEST(GdiText, DeviceInterfaceFacesAreTheCondensedSansFace)
{
    SIZE sizes[3]{};
    const wchar_t* faces[] = {L"Tahoma", L"MS Sans Serif", L"DejaVu Sans"};
    for (int i = 0; i < 3; ++i) {
        Canvas c(10, 10);
        HFONT f = MakeFont(-20, FW_NORMAL, CLEARTYPE_QUALITY, faces[i]);
        SelectObject(c.dc(), f);
        GetTextExtentPoint32W(c.dc(), L"Quorvelix torrents", 18, &sizes[i]);
        // The font is swapped out before deletion, as in the other tests.
        SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // The first two faces must measure the same. The third must be wider by a ratio between 80 and
    // 95 per cent: for a width of 200, the first must measure strictly between 160 and 190.
    EXPECT_EQ(sizes[0].cx, sizes[1].cx);
    EXPECT_LT(sizes[0].cx * 100, sizes[2].cx * 95);
    EXPECT_GT(sizes[0].cx * 100, sizes[2].cx * 80);
}

TEST(GdiText, QualitySwitchesBetweenGreyAndMonoText)
{
    for (BYTE q : {NONANTIALIASED_QUALITY, DEFAULT_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY}) {
        SCOPED_TRACE(int(q));
        Canvas cv(200, 40);
        HFONT f = MakeFont(-20, FW_NORMAL, q);
        Select s(cv.dc(), f);
        SetBkMode(cv.dc(), TRANSPARENT);
        ExtTextOutW(cv.dc(), 2, 2, 0, nullptr, L"Seeding 45%", 11, nullptr);
        // Only pure black and pure white are counted, so any other pixel marks grey or coloured
        // edge pixels. The canvas holds 200*40 = 8000 pixels.
        int ink = cv.Count(kBlack), paper = cv.Count(kWhite);
        bool grey = ink + paper < 200 * 40;
        EXPECT_GT(ink, 0);
        // Non-antialiased and default quality are expected to give mono text; the other two give
        // grey.
        EXPECT_EQ(grey, q == ANTIALIASED_QUALITY || q == CLEARTYPE_QUALITY);
        DeleteObject(f);
    }
}

TEST(GdiText, OpaqueRectangleClippingAndAlignment)
{
    Canvas cv(300, 60);
    HFONT f = MakeFont(-20);
    Select s(cv.dc(), f);
    SetBkColor(cv.dc(), kBk);
    SetBkMode(cv.dc(), TRANSPARENT);
    RECT r{20, 10, 60, 40};
    // ETO_OPAQUE fills the rectangle; ETO_CLIPPED keeps the text inside it.
    ExtTextOutW(cv.dc(), 25, 12, ETO_OPAQUE | ETO_CLIPPED, &r, L"WWWWWWWWWW", 10, nullptr);
    EXPECT_EQ(cv.BoxNot(kWhite), r);
    EXPECT_GT(cv.Count(kBk), 0);

    cv.Fill(kWhite);
    // OPAQUE mode paints the whole cell, so the box below does not depend on glyph shapes.
    SetBkMode(cv.dc(), OPAQUE);
    SIZE sz = Extent(cv.dc(), L"Upload");
    TEXTMETRICW tm;
    GetTextMetricsW(cv.dc(), &tm);
    // (250,40) becomes the right end of the baseline, so the cell spans 250-cx..250 across and
    // 40-ascent..40-ascent+cy down.
    SetTextAlign(cv.dc(), TA_RIGHT | TA_BASELINE);
    ExtTextOutW(cv.dc(), 250, 40, 0, nullptr, L"Upload", 6, nullptr);
    EXPECT_EQ(cv.BoxNot(kWhite), (RECT{250 - sz.cx, 40 - tm.tmAscent, 250, 40 - tm.tmAscent + sz.cy}));
    // Puts back the default alignment.
    SetTextAlign(cv.dc(), TA_TOP | TA_LEFT);
}

TEST(GdiText, FitCountAndPartialExtents)
{
    Canvas cv(10, 10);
    HFONT f = MakeFont(-18);
    Select s(cv.dc(), f);
    const std::wstring text = L"Peers 12 Seeds 3";
    int dx[32] = {};
    int fit = -1;
    SIZE sz{};
    // A limit of 1<<20 lets every character fit. dx[i] receives the width of the first i+1
    // characters.
    ASSERT_TRUE(GetTextExtentExPointW(cv.dc(), text.c_str(), int(text.size()), 1 << 20, &fit, dx, &sz));
    EXPECT_EQ(fit, int(text.size()));
    EXPECT_EQ(sz.cx, Extent(cv.dc(), text).cx);
    EXPECT_EQ(dx[text.size() - 1], sz.cx);
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(dx[i], Extent(cv.dc(), text.substr(0, i + 1)).cx) << i;
        if (i) {
            EXPECT_GE(dx[i], dx[i - 1]);
        }
    }
    // fit counts the characters whose running width is within the limit. A limit of exactly dx[5]
    // fits 6, one pixel less fits 5, and 0 fits none.
    ASSERT_TRUE(GetTextExtentExPointW(cv.dc(), text.c_str(), int(text.size()), dx[5], &fit, nullptr, &sz));
    EXPECT_EQ(fit, 6);
    ASSERT_TRUE(GetTextExtentExPointW(cv.dc(), text.c_str(), int(text.size()), dx[5] - 1, &fit, nullptr, &sz));
    EXPECT_EQ(fit, 5);
    ASSERT_TRUE(GetTextExtentExPointW(cv.dc(), text.c_str(), int(text.size()), 0, &fit, nullptr, &sz));
    EXPECT_EQ(fit, 0);
}

TEST(GdiText, StockFontsDrawAndFontObjectsReport)
{
    Canvas cv(200, 40);
    SetBkMode(cv.dc(), TRANSPARENT);
    // This draws with the DC's default font.
    EXPECT_TRUE(TextOutW(cv.dc(), 2, 2, L"System", 6));
    EXPECT_GT(cv.Count(kBlack), 0);
    HFONT f = CreateFontW(-15, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                          L"Tahoma");
    LOGFONTW lf{};
    // GetObjectW returns the full LOGFONTW size, and the fields read back as passed. TRUE for
    // italic reads back as 1.
    EXPECT_EQ(GetObjectW(f, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"Tahoma");
    EXPECT_EQ(GetObjectType(f), DWORD(OBJ_FONT));
    DeleteObject(f);
}

// DrawText places lines by the same measures.
class GdiDrawTextTest : public ::testing::Test {
protected:
    // Non-antialiased text makes the pixel comparisons exact. tm is read once here for every test
    // in the fixture.
    void SetUp() override
    {
        font = MakeFont(-20, FW_NORMAL, NONANTIALIASED_QUALITY);
        SelectObject(cv.dc(), font);
        SetBkColor(cv.dc(), kBk);
        GetTextMetricsW(cv.dc(), &tm);
    }
    // Restores the stock font so that the created font is no longer selected when it is deleted.
    void TearDown() override
    {
        SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
    // cv is built before SetUp runs, so SetUp can select into its DC.
    Canvas cv{300, 200};
    HFONT font = nullptr;
    TEXTMETRICW tm{};
};

TEST_F(GdiDrawTextTest, SingleLineAlignment)
{
    const std::wstring text = L"Options";
    SIZE sz = Extent(cv.dc(), text);
    struct Case {
        UINT format;
        LONG x, y;
    };
    // The box is 200 wide and 100 high. Centring uses integer division: if tmHeight were 24,
    // DT_VCENTER would put the top at 20 + 76/2 = 58.
    RECT r{10, 20, 210, 120};
    const Case cases[] = {
        {DT_SINGLELINE, 10, 20},
        {DT_SINGLELINE | DT_CENTER, 10 + (200 - sz.cx) / 2, 20},
        {DT_SINGLELINE | DT_RIGHT, 210 - sz.cx, 20},
        {DT_SINGLELINE | DT_VCENTER, 10, 20 + (100 - tm.tmHeight) / 2},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 210 - sz.cx, 120 - tm.tmHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        cv.Fill(kWhite);
        RECT rr = r;
        int h = DrawTextW(cv.dc(), text.c_str(), -1, &rr, c.format);
        // The background mode is OPAQUE here, so the non-white box is the text cell.
        EXPECT_EQ(cv.BoxNot(kWhite), (RECT{c.x, c.y, c.x + sz.cx, c.y + sz.cy}));
        // With DT_VCENTER or DT_BOTTOM the returned height runs from r.top to the bottom of the
        // text. For bottom alignment that is (120-tmHeight) - 20 + tmHeight = 100.
        EXPECT_EQ(h, (c.format & (DT_VCENTER | DT_BOTTOM)) ? c.y - 20 + tm.tmHeight : tm.tmHeight);
    }
    cv.Fill(kWhite);
    // DT_CALCRECT on an empty rectangle widens right to the text width and sets bottom to one
    // line.
    RECT calc{5, 6, 5, 6};
    EXPECT_EQ(DrawTextW(cv.dc(), text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc, (RECT{5, 6, 5 + sz.cx, 6 + tm.tmHeight}));
    EXPECT_EQ(cv.Count(kBk), 0);  // DT_CALCRECT drew nothing
}

TEST_F(GdiDrawTextTest, WordBreakWrapsAtSpacesAndBreaksLongWords)
{
    SIZE word = Extent(cv.dc(), L"Torrent");
    SIZE two = Extent(cv.dc(), L"Torrent Torrent");
    // One pixel short of two words, so each word gets its own line. calc.right becomes the widest
    // line, one word.
    RECT r{0, 0, two.cx - 1, 200};  // two words never fit on one line
    RECT calc = r;
    int h = DrawTextW(cv.dc(), L"Torrent Torrent Torrent", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_EQ(calc.right, word.cx);
    RECT wide{0, 0, two.cx, 200};
    // At exactly two words' width, two words share the first line and the third wraps.
    EXPECT_EQ(DrawTextW(cv.dc(), L"Torrent Torrent Torrent", -1, &wide, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(wide.right, two.cx);
    // Line breaks in the text start new lines.
    RECT nl{0, 0, 300, 200};
    // Both "\r\n" and a lone "\n" break lines even without DT_WORDBREAK.
    EXPECT_EQ(DrawTextW(cv.dc(), L"a\r\nb\nc", -1, &nl, DT_CALCRECT), 3 * tm.tmHeight);
    // A word wider than the line is split between characters: nothing is lost.
    RECT narrow{0, 0, word.cx / 2, 200};
    cv.Fill(kWhite);
    // The returned height divided by tmHeight gives the line count.
    int lines = DrawTextW(cv.dc(), L"Torrent", -1, &narrow, DT_WORDBREAK) / tm.tmHeight;
    EXPECT_GE(lines, 2);
    EXPECT_LE(cv.BoxNot(kWhite).right, word.cx / 2);
}

TEST_F(GdiDrawTextTest, EndEllipsisFitsAndMatchesTheShortenedText)
{
    const std::wstring text = L"ubuntu-22.04-desktop-amd64.iso";
    SIZE full = Extent(cv.dc(), text);
    // Half the full width forces an ellipsis.
    RECT r{0, 0, full.cx / 2, 40};
    SetBkMode(cv.dc(), TRANSPARENT);
    DrawTextW(cv.dc(), text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    auto drawn = cv.Snapshot();
    EXPECT_LE(cv.BoxNot(kWhite).right, full.cx / 2);
    // The same pixels as the longest prefix that fits with "..." after it.
    std::wstring expect;
    // n starts one below the full length and counts down to the longest prefix whose "..." form
    // fits. If none fits, expect ends as "..." alone.
    for (size_t n = text.size(); n-- > 0;) {
        expect = text.substr(0, n) + L"...";
        if (Extent(cv.dc(), expect).cx <= full.cx / 2)
            break;
    }
    cv.Fill(kWhite);
    // DrawTextW with these flags places the line at r's top-left, (0,0), so drawing expect there
    // must give the same pixels.
    ExtTextOutW(cv.dc(), 0, 0, 0, nullptr, expect.c_str(), UINT(expect.size()), nullptr);
    EXPECT_EQ(cv.Snapshot(), drawn);
}

TEST_F(GdiDrawTextTest, PrefixUnderlinesAndNoPrefixShowsTheAmpersand)
{
    SetBkMode(cv.dc(), TRANSPARENT);
    RECT r{0, 0, 300, 40};
    DrawTextW(cv.dc(), L"&File", -1, &r, DT_SINGLELINE);
    auto prefixed = cv.Snapshot();
    cv.Fill(kWhite);
    DrawTextW(cv.dc(), L"File", -1, &r, DT_SINGLELINE);
    auto plain = cv.Snapshot();
    cv.Fill(kWhite);
    DrawTextW(cv.dc(), L"&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    // DT_HIDEPREFIX drops both the "&" and the underline.
    EXPECT_EQ(cv.Snapshot(), plain);
    // The underline adds ink below the baseline, under the F only.
    SIZE f = Extent(cv.dc(), L"F");
    int extra = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            // Snapshot is compared as rows of 300 pixels.
            size_t i = size_t(y) * 300 + size_t(x);
            if (prefixed[i] != plain[i]) {
                ++extra;
                // Extra pixels may only appear under the F (one pixel of slack) and at or below
                // the baseline row, tmAscent.
                EXPECT_LT(x, f.cx + 1);
                EXPECT_GE(y, tm.tmAscent);
            }
        }
    EXPECT_GT(extra, 0);
    cv.Fill(kWhite);
    // "&&" draws one "&", the same as "a&b" under DT_NOPREFIX.
    DrawTextW(cv.dc(), L"a&&b", -1, &r, DT_SINGLELINE);
    auto doubled = cv.Snapshot();
    cv.Fill(kWhite);
    DrawTextW(cv.dc(), L"a&b", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(cv.Snapshot(), doubled);
}

}  // namespace
