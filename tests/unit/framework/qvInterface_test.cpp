// The fonts and colours object: colour blending, the colour scheme built from
// the system colours, and the nine fonts from the settings, the shell's text
// size and the screen's resolution.
#include "framework/qvInterface.h"

#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "user/detail/shell_state.h"

#include <gtest/gtest.h>

#include <vector>

// These tests are built from the foundation's sources without the client library,
// which defines the program's global objects.
qvInterface g_Interface;

namespace {

struct Screen {
    explicit Screen(int dpi) : old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({480, 640, dpi, dpi});
        ResetScreenResolutionForTests();
    }
    ~Screen()
    {
        pl::gdi::SetScreenMetrics(old);
        ResetScreenResolutionForTests();
    }
    pl::gdi::ScreenMetrics old;
};

// The shell's text size for a test, in points.
struct ShellText {
    explicit ShellText(int points) : old(pl::user::UITextPoints()) { pl::user::SetUITextPoints(points); }
    ~ShellText() { pl::user::SetUITextPoints(old); }
    int old;
};

struct BoundSettings {
    BoundSettings(DWORD size, LPCWSTR face, DWORD clearType) : size(size), face(face), clearType(clearType)
    {
        SetFontSettings(&this->size, &this->face, &this->clearType);
    }
    ~BoundSettings() { SetFontSettings(nullptr, nullptr, nullptr); }
    DWORD size;
    CString face;
    DWORD clearType;
};

LOGFONTW LogFont(const CFont& font)
{
    LOGFONTW lf{};
    EXPECT_TRUE(font.GetSafeHandle());
    GetObjectW(font.GetSafeHandle(), sizeof lf, &lf);
    return lf;
}

std::vector<const CFont*> Fonts(const qvInterface& ui)
{
    return {&ui.m_fontNormal, &ui.m_fontBold,          &ui.m_fontUnderline,      &ui.m_fontLargeBold,
            &ui.m_fontItalic, &ui.m_fontSmall,         &ui.m_fontSmallBold,      &ui.m_fontSmallUnderline,
            &ui.m_fontSmallItalic};
}

}  // namespace

TEST(BlendColors, PerChannelWithEachTermRoundedDown)
{
    struct Case {
        COLORREF a, b;
        int w;
        COLORREF out;
    };
    const Case cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0), 100, RGB(155, 155, 155)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 0, RGB(255, 255, 255)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 255, RGB(0, 0, 0)},
        // 1*127/255 + 250*128/255 = 0 + 125; 3*127/255 + 252*128/255 = 1 + 126
        {RGB(1, 2, 3), RGB(250, 251, 252), 128, RGB(125, 125, 127)},
        {RGB(10, 20, 30), RGB(200, 100, 0), 64, RGB(57, 39, 22)},  // 14 + 25 in green
        // The top byte of the inputs does not reach the result.
        {0x02FFFFFFu, 0x01000000u, 0, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.w), c.out) << std::hex << c.a << " " << c.b << " w " << std::dec << c.w;
}

// The scheme follows the system colours as they are when it is built.
TEST(qvInterface, ColoursFollowTheSystemColours)
{
    const INT indexes[] = {COLOR_ACTIVECAPTION, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_BTNFACE,
                           COLOR_INFOBK};
    std::vector<COLORREF> old;
    for (INT i : indexes)
        old.push_back(GetSysColor(i));
    const COLORREF fresh[] = {RGB(0, 0, 200), RGB(250, 250, 250), RGB(10, 10, 10), RGB(200, 0, 0),
                              RGB(230, 230, 230), RGB(255, 255, 200)};
    ASSERT_TRUE(SetSysColors(6, indexes, fresh));

    qvInterface ui;
    EXPECT_EQ(ui.m_clrAccent, BlendColors(RGB(0, 0, 200), RGB(10, 10, 10), 180));
    EXPECT_EQ(ui.m_clrAccent, RGB(7, 7, 65));
    EXPECT_EQ(ui.m_clrAccentAlt, ui.m_clrAccent);
    EXPECT_EQ(ui.m_clrWindow, RGB(250, 250, 250));
    EXPECT_EQ(ui.m_clrFace, RGB(230, 230, 230));
    EXPECT_EQ(ui.m_clrFrame, RGB(200, 0, 0));
    EXPECT_EQ(ui.m_clrFrameSelected, BlendColors(RGB(200, 0, 0), RGB(0, 0, 200), 10));
    EXPECT_EQ(ui.m_clrFaceLight, BlendColors(RGB(230, 230, 230), RGB(250, 250, 250), 39));
    EXPECT_EQ(ui.m_clrGraphBack, BlendColors(RGB(230, 230, 230), RGB(250, 250, 250), 215));
    EXPECT_EQ(ui.m_clrSelectedText, BlendColors(RGB(0, 0, 200), RGB(230, 230, 230), 68));
    EXPECT_EQ(ui.m_clrInfoShade, BlendColors(RGB(255, 255, 200), RGB(0, 0, 0), 100));
    EXPECT_EQ(ui.m_clrPaleBlue, RGB(214, 223, 247));
    EXPECT_EQ(ui.m_clrSkyBlue, RGB(122, 161, 230));

    // A change of theme reaches the scheme at the next InitColors.
    const INT face[] = {COLOR_BTNFACE};
    const COLORREF dark[] = {RGB(40, 40, 40)};
    SetSysColors(1, face, dark);
    EXPECT_EQ(ui.m_clrFace, RGB(230, 230, 230));
    ui.InitColors();
    EXPECT_EQ(ui.m_clrFace, RGB(40, 40, 40));

    SetSysColors(6, indexes, old.data());
}

TEST(qvInterface, NoFontsUntilCreated)
{
    qvInterface ui;
    for (const CFont* f : Fonts(ui))
        EXPECT_EQ(f->GetSafeHandle(), nullptr);
}

// The settings' size 11, a shell text size of 13 pixels and 192 DPI: the
// normal fonts are 13 high, the large one 17, the small ones 9.
TEST(qvInterface, FontTable)
{
    Screen screen(192);
    ShellText text(5);  // 5 points at 192 DPI: 13 pixels
    BoundSettings settings(11, L"Tahoma", 1);
    qvInterface ui;
    ui.CreateFonts(nullptr, 0);

    struct Want {
        LONG height, weight;
        BYTE italic, underline;
    };
    const Want want[] = {
        {-13, 400, 0, 0}, {-13, 700, 0, 0}, {-13, 400, 0, 1}, {-17, 700, 0, 0}, {-13, 400, 1, 0},
        {-9, 400, 0, 0},  {-9, 700, 0, 0},  {-9, 400, 0, 1},  {-9, 400, 1, 0},
    };
    auto fonts = Fonts(ui);
    for (size_t i = 0; i < fonts.size(); ++i) {
        LOGFONTW lf = LogFont(*fonts[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(lf.lfHeight, want[i].height);
        EXPECT_EQ(lf.lfWeight, want[i].weight);
        EXPECT_EQ(lf.lfItalic, want[i].italic);
        EXPECT_EQ(lf.lfUnderline, want[i].underline);
        EXPECT_EQ(lf.lfStrikeOut, 0);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_EQ(lf.lfPitchAndFamily, 0);
        EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    }
}

// k is 2 scaled to the vertical resolution: 2 at 96 DPI, 3 at 131 DPI. The
// shell's size in pixels follows the resolution too.
TEST(qvInterface, SizeStepFollowsTheResolution)
{
    struct Case {
        int dpi, points, normal, large, small;
    };
    for (Case c : {Case{96, 9, 12, 14, 10}, Case{131, 9, 16, 19, 13}, Case{192, 9, 24, 28, 20}}) {
        Screen screen(c.dpi);
        ShellText text(c.points);
        qvInterface ui;
        ui.CreateFonts(nullptr, 0);
        EXPECT_EQ(LogFont(ui.m_fontNormal).lfHeight, -c.normal) << c.dpi;
        EXPECT_EQ(LogFont(ui.m_fontLargeBold).lfHeight, -c.large) << c.dpi;
        EXPECT_EQ(LogFont(ui.m_fontSmallItalic).lfHeight, -c.small) << c.dpi;
    }
}

// Face and quality come from the bound settings (defaults while none are
// bound); a face given to the call wins. The shell's pixel size replaces the
// settings' size.
TEST(qvInterface, FaceAndQualityFromTheSettings)
{
    Screen screen(96);
    ShellText text(9);  // 12 pixels
    {
        qvInterface ui;
        ui.CreateFonts(nullptr, 0);
        EXPECT_STREQ(LogFont(ui.m_fontBold).lfFaceName, L"Tahoma");
        EXPECT_EQ(LogFont(ui.m_fontBold).lfQuality, CLEARTYPE_QUALITY);
        EXPECT_EQ(LogFont(ui.m_fontBold).lfHeight, -12);
    }
    BoundSettings settings(20, L"DejaVu Sans", 0);
    qvInterface ui;
    ui.CreateFonts(nullptr, 0);
    EXPECT_STREQ(LogFont(ui.m_fontItalic).lfFaceName, L"DejaVu Sans");
    EXPECT_EQ(LogFont(ui.m_fontItalic).lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(LogFont(ui.m_fontItalic).lfHeight, -12);
    ui.CreateFonts(L"Liberation Serif", 30);
    EXPECT_STREQ(LogFont(ui.m_fontSmall).lfFaceName, L"Liberation Serif");
    EXPECT_EQ(LogFont(ui.m_fontSmall).lfHeight, -10);

    // A face longer than the font record holds is cut, never overrun.
    ui.CreateFonts(L"An Extraordinarily Long Font Face Name Beyond Limits", 0);
    EXPECT_EQ(wcslen(LogFont(ui.m_fontNormal).lfFaceName), size_t(LF_FACESIZE - 1));
}

// Creating the fonts again deletes the old ones.
TEST(qvInterface, CreateFontsReplacesTheFonts)
{
    Screen screen(96);
    qvInterface ui;
    ui.CreateFonts(nullptr, 0);
    std::vector<HGDIOBJ> old;
    for (const CFont* f : Fonts(ui))
        old.push_back(f->GetSafeHandle());
    ui.CreateFonts(nullptr, 0);
    for (size_t i = 0; i < old.size(); ++i) {
        EXPECT_EQ(GetObjectType(old[i]), 0u) << i;
        EXPECT_NE(Fonts(ui)[i]->GetSafeHandle(), nullptr);
    }
}

// The program's own object keeps its fonts until the very end of the run.
TEST(qvInterface, GlobalObjectWithFontsAtExit)
{
    g_Interface.CreateFonts(nullptr, 0);
    EXPECT_NE(g_Interface.m_fontNormal.GetSafeHandle(), nullptr);
}
