// The program's one set of fonts and colours, g_Interface, which every painter
// selects and reads whenever it paints. The colours follow the device's system
// colours (InitColors reads them again; the view does so while painting, at
// most every 5 seconds, so a change of theme reaches the screens). The fonts
// follow the user's font settings and the shell's text size (CreateFonts; the
// frame calls it again when the shell announces a new text size).
// User-interface thread only.
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

// Per channel (red, green, blue): a * (255 - w) / 255 + b * w / 255, each term
// rounded down on its own; the top byte of the result is 0. w = 0 gives a,
// w = 255 gives b.
COLORREF BlendColors(COLORREF a, COLORREF b, int w);

// The settings object binds its font settings here when it is constructed
// (General.dwFontSize, General.dwFontName, General.bClearType) and unbinds
// them (NULLs) when it goes, so that the foundation library reads their
// current values without knowing the settings class. While nothing is bound,
// the settings' defaults apply: 11, "Tahoma", ClearType on.
void SetFontSettings(const DWORD* pdwFontSize, const CString* pstrFontName, const DWORD* pbClearType);

class qvInterface {
public:
    // Fonts without handles; the colours as the system gives them now.
    qvInterface();
    // Deletes the fonts.
    virtual ~qvInterface();

    qvInterface(const qvInterface&) = delete;
    qvInterface& operator=(const qvInterface&) = delete;

    // Fills the 29 colours from the system colours of the moment.
    void InitColors();
    // Deletes the fonts there are and creates all nine again: face pszFace,
    // else the setting General.dwFontName; character height nSize pixels,
    // else the setting General.dwFontSize; the shell's text size in pixels
    // (SHGetUIMetrics), when it gives one, replaces either. The large font is
    // k pixels taller and the small ones k pixels shorter, k being 2 scaled to
    // the vertical resolution; ClearType quality when General.bClearType is set.
    void CreateFonts(LPCWSTR pszFace, int nSize);

    CFont m_fontNormal;          // body text of lists, panes and dialog controls
    CFont m_fontBold;            // titles, names, selected rows
    CFont m_fontUnderline;       // link texts
    CFont m_fontLargeBold;
    CFont m_fontItalic;          // Home screen texts, one kind of log line
    CFont m_fontSmall;           // second lines and details of list rows
    CFont m_fontSmallBold;       // peer rows
    CFont m_fontSmallUnderline;
    CFont m_fontSmallItalic;     // peer rows

    COLORREF m_clrAccentAlt;       // same as m_clrAccent
    COLORREF m_clrAccent;          // selection frames, ends of gradients, background gradient
    COLORREF m_clrWindow;          // list background, top of a selected row's gradient
    COLORREF m_clrFace;            // background of lists and panes, other end of gradients
    COLORREF m_clrHighlight;       // arrow glyphs of the torrent list
    COLORREF m_clrWindowText;
    COLORREF m_clrBlue;
    COLORREF m_clrRed;
    COLORREF m_clrHighlightText;
    COLORREF m_clrGraphBack;       // background of the speed graph
    COLORREF m_clrHighlightPale;
    COLORREF m_clrHighlightPaler;
    COLORREF m_clrHighlightHalf;
    COLORREF m_clrFaceLight;       // middle of gradient separators, Home screen gradients
    COLORREF m_clrFrame;           // rounded frame of an unselected item
    COLORREF m_clrFrameSelected;   // rounded frame of the selected item
    COLORREF m_clrSelectedText;    // selected line of the download's log pane
    COLORREF m_clrCaption;
    COLORREF m_clrGrayText;
    COLORREF m_clrInfoBack;
    COLORREF m_clrInfoText;
    COLORREF m_clrInfoShade;
    COLORREF m_clrSkyBlue;
    COLORREF m_clrSnow;
    COLORREF m_clrRoyalBlue;
    COLORREF m_clrMidBlue;
    COLORREF m_clrWhite;
    COLORREF m_clrLightBlue;
    COLORREF m_clrPaleBlue;
};

extern qvInterface g_Interface;
