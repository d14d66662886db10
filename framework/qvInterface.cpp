/*
 * Builds the program's global font and colour set. The colours are read or blended from the
 * current system colours. The nine fonts are created in one loop from a table whose entries name
 * the member to fill, its size step, weight and style. Font settings are read through pointers
 * bound by SetFontSettings, so CreateFonts sees their current values; while none are bound, the
 * defaults here apply. Construction fills only the colours, so CreateFonts must run before any
 * font is selected.
 */
#include "framework/qvInterface.h"

#include "framework/qvScreenMetrics.h"

#include <aygshell.h>

namespace {

// Bound by SetFontSettings; while a pointer is null, the matching default below is used.
const DWORD* g_pdwFontSize = nullptr;
const CString* g_pstrFontName = nullptr;
const DWORD* g_pbClearType = nullptr;

const DWORD kDefaultFontSize = 11;
const wchar_t kDefaultFontName[] = L"Tahoma";
const DWORD kDefaultClearType = 1;

struct FontSpec {
    // A pointer to the member, so that one loop can create and delete all nine fonts.
    CFont qvInterface::*font;
    int sizeStep;  // -1 small, 0 normal, 1 large
    LONG weight;
    BYTE italic;
    BYTE underline;
};

// The nine fonts in the order they are created.
const FontSpec kFonts[] = {
    {&qvInterface::m_fontNormal, 0, FW_NORMAL, FALSE, FALSE},
    {&qvInterface::m_fontBold, 0, FW_BOLD, FALSE, FALSE},
    {&qvInterface::m_fontUnderline, 0, FW_NORMAL, FALSE, TRUE},
    {&qvInterface::m_fontLargeBold, 1, FW_BOLD, FALSE, FALSE},
    {&qvInterface::m_fontItalic, 0, FW_NORMAL, TRUE, FALSE},
    {&qvInterface::m_fontSmall, -1, FW_NORMAL, FALSE, FALSE},
    {&qvInterface::m_fontSmallBold, -1, FW_BOLD, FALSE, FALSE},
    {&qvInterface::m_fontSmallUnderline, -1, FW_NORMAL, FALSE, TRUE},
    {&qvInterface::m_fontSmallItalic, -1, FW_NORMAL, TRUE, FALSE},
};

}  // namespace

COLORREF BlendColors(COLORREF a, COLORREF b, int w)
{
    // Integer arithmetic: with a = 200, b = 0 and w = 128, the channel is 200 * 127 / 255 + 0 =
    // 99.
    auto channel = [w](int ca, int cb) { return ca * (255 - w) / 255 + cb * w / 255; };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

void SetFontSettings(const DWORD* pdwFontSize, const CString* pstrFontName, const DWORD* pbClearType)
{
    g_pdwFontSize = pdwFontSize;
    g_pstrFontName = pstrFontName;
    g_pbClearType = pbClearType;
}

qvInterface::qvInterface()
{
    InitColors();
}

qvInterface::~qvInterface()
{
    for (const FontSpec& spec : kFonts)
        (this->*spec.font).DeleteObject();
}

void qvInterface::InitColors()
{
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF infoBack = GetSysColor(COLOR_INFOBK);

    m_clrAccent = BlendColors(caption, windowText, 180);
    m_clrAccentAlt = m_clrAccent;
    m_clrWindow = window;
    m_clrFace = face;
    m_clrHighlight = highlight;
    m_clrWindowText = windowText;
    m_clrBlue = RGB(100, 100, 255);
    m_clrRed = RGB(255, 100, 100);
    m_clrHighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_clrGraphBack = BlendColors(face, window, 215);
    m_clrHighlightPale = BlendColors(highlight, window, 178);
    m_clrHighlightPaler = BlendColors(highlight, window, 200);
    m_clrHighlightHalf = BlendColors(highlight, window, 127);
    m_clrFaceLight = BlendColors(face, window, 39);
    m_clrFrame = highlight;
    m_clrFrameSelected = BlendColors(highlight, caption, 10);
    m_clrSelectedText = BlendColors(caption, face, 68);
    m_clrCaption = caption;
    m_clrGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_clrInfoBack = infoBack;
    m_clrInfoText = GetSysColor(COLOR_INFOTEXT);
    // A weight of 100 out of 255 towards black darkens the info background by about 39%.
    m_clrInfoShade = BlendColors(infoBack, RGB(0, 0, 0), 100);
    m_clrSkyBlue = RGB(122, 161, 230);
    m_clrSnow = RGB(250, 250, 255);
    m_clrRoyalBlue = RGB(30, 87, 199);
    m_clrMidBlue = RGB(34, 93, 217);
    m_clrWhite = RGB(255, 255, 255);
    m_clrLightBlue = RGB(84, 143, 255);
    m_clrPaleBlue = RGB(214, 223, 247);
}

void qvInterface::CreateFonts(LPCWSTR pszFace, int nSize)
{
    CString strFace = pszFace ? CString(pszFace) : g_pstrFontName ? *g_pstrFontName : CString(kDefaultFontName);
    // An nSize of 0 means none was given; the bound setting, else 11 pixels, is used instead.
    int size = nSize ? nSize : int(g_pdwFontSize ? *g_pdwFontSize : kDefaultFontSize);

    DWORD dwShellPixels = 0;
    // A size reported by the shell overrides both: with the setting at 11 and the shell at 13, the
    // normal font is 13 pixels high.
    if (SUCCEEDED(SHGetUIMetrics(SHUIM_FONTSIZE_PIXEL, &dwShellPixels, sizeof(dwShellPixels), nullptr)))
        size = int(dwShellPixels);

    // If ScaleY(2) is 4 and size is 13, the normal fonts are 13 pixels high, the large one 17 and
    // the small ones 9.
    const int k = ScaleY(2);
    const BOOL bClearType = (g_pbClearType ? *g_pbClearType : kDefaultClearType) != 0;

    for (const FontSpec& spec : kFonts) {
        CFont& font = this->*spec.font;
        // Handles from an earlier call are deleted first, so calling again after a text-size
        // change does not leak the old fonts.
        if (font.GetSafeHandle())
            font.DeleteObject();
        LOGFONTW lf{};
        // A negative height asks GDI to match the character height, not the cell height.
        lf.lfHeight = -(size + spec.sizeStep * k);
        lf.lfWeight = spec.weight;
        lf.lfItalic = spec.italic;
        lf.lfUnderline = spec.underline;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = bClearType ? CLEARTYPE_QUALITY : DEFAULT_QUALITY;
        // lstrcpynW copies at most LF_FACESIZE - 1 characters and terminates the string, so a
        // longer face name is cut short.
        lstrcpynW(lf.lfFaceName, strFace, LF_FACESIZE);
        font.CreateFontIndirect(&lf);
    }
}
