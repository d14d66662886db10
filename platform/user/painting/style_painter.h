// How the toolkit's own parts look: one module draws them all, so the look is
// decided in one place. Every function draws with the public graphics calls
// into a DC in that DC's logical coordinates and leaves the DC's state as it
// found it. Sizes scale with the screen's resolution (sizes given at 96 DPI).
//
// Sections: screen (scroll bar, task bar, soft-key bar, wait indicator);
// controls (added by the dialog manager's controls).
#pragma once
#include "detail_guard.h"
#include "wingdi.h"
#include "winuser.h"
#include "user/detail/shell_ui.h"
#include "user/detail/window.h"

#include <string>
#include <vector>

namespace pl::user::style {

// ---------------------------------------------------------------------------
// Screen

// The parts of a vertical scroll bar occupying `bar`: the two arrow buttons,
// the track between them and the thumb inside the track (thumb empty when the
// bar cannot scroll: range within one page, or no room).
struct VScrollParts {
    RECT up{}, down{}, track{}, thumb{};
};
VScrollParts VScrollBarParts(const RECT& bar, const ScrollBarState& sb);
// The position the thumb's top at `thumbTop` (same coordinates as `bar`)
// stands for, clamped to the range.
int VScrollPosForThumb(const RECT& bar, const ScrollBarState& sb, int thumbTop);
// True when the range is larger than one page.
bool VScrollCanScroll(const ScrollBarState& sb);
void DrawVScrollBar(HDC hdc, const RECT& bar, const ScrollBarState& sb);

// The frame of a window between its window and client rectangles: a 1-pixel
// border (WS_BORDER) and a sunken client edge (WS_EX_CLIENTEDGE).
void DrawWindowFrame(HDC hdc, const RECT& window, DWORD style, DWORD exStyle);

// The task bar: the active window's title, left-aligned, on the caption colour.
void DrawTaskBar(HDC hdc, const RECT& bar, const std::wstring& title);
// The soft-key bar: two keys side by side, each text centred in its half;
// disabled keys in grey; `pressed` (0, 1 or -1) drawn inverted.
void DrawSoftKeyBar(HDC hdc, const RECT& bar, const SoftKeyInfo keys[2], int pressed);
// The busy indicator shown at the centre of the screen while the wait cursor
// is set.
void DrawWaitIndicator(HDC hdc, POINT centre);

// ---------------------------------------------------------------------------
// Controls (style_painter_controls.cpp). The caller has set the DC's text and
// background colours (WM_CTLCOLOR*) and filled the background; `font` NULL
// draws with the DC's font.

struct ButtonLook {
    UINT check = BST_UNCHECKED;  // BST_CHECKED / BST_INDETERMINATE
    bool pressed = false;        // the pen is down on it (or Space is held)
    bool focused = false;
    bool enabled = true;
    bool isDefault = false;      // push buttons: Enter presses it
};

// A push button: a framed face with its text centred; pressed, it shows
// inverted; the default button has a two-pixel (scaled) frame.
void DrawPushButton(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style,
                    const ButtonLook& look);
// The box of a check box or the circle of a radio button, and where its text goes.
struct CheckLayout {
    RECT mark{};
    RECT text{};
};
CheckLayout CheckBoxLayout(HDC hdc, const RECT& r, DWORD style);
// A check box or radio button (by the BS_* type in `style`) with its text.
void DrawCheckBox(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style,
                  const ButtonLook& look);
// A group box: a frame with the text breaking its top edge.
void DrawGroupBox(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, bool enabled);
// The text of a static control laid out by its SS_* style.
void DrawStaticText(HDC hdc, const RECT& r, const std::wstring& text, HFONT font, DWORD style, bool enabled);
// The message box's pictures (MB_ICONHAND, MB_ICONQUESTION,
// MB_ICONEXCLAMATION, MB_ICONASTERISK), drawn to fill the square `r`.
void DrawMessageIcon(HDC hdc, const RECT& r, UINT iconType);

// ---------------------------------------------------------------------------
// Menus (menus area; style_painter_menu.cpp)

// One row of a popup menu as drawn.
struct PopupRow {
    std::wstring text;   // '&' markers already removed
    std::wstring accel;  // shown right-aligned (the part after a tab)
    bool separator = false;
    bool popup = false;  // opens a submenu: an arrow at the right
    bool enabled = true;
    bool checked = false;
    bool radio = false;  // a checked radio item shows a dot instead of a tick
};
// The popup's size for these rows at the DC's resolution, and each row's
// rectangle in the popup's client coordinates (inside a 1-pixel frame).
// Rows taller than `maxHeight` (0: no limit) altogether are laid out tight,
// so a long menu still fits a landscape screen.
SIZE LayoutPopupMenu(HDC hdc, const std::vector<PopupRow>& rows, std::vector<RECT>* rects, int maxHeight = 0);
// Draws the popup filling `client`; `hot` (-1: none) is drawn highlighted.
void DrawPopupMenu(HDC hdc, const RECT& client, const std::vector<PopupRow>& rows, const std::vector<RECT>& rects,
                   int hot);
// A popup taller than the screen shows only some rows, between two bands of
// this height holding the arrows that scroll it.
int PopupScrollArrowHeight(HDC hdc);
// Draws those bands inside the frame of `client`, over what DrawPopupMenu
// painted; an arrow with nothing more to show its way is grayed.
void DrawPopupScrollArrows(HDC hdc, const RECT& client, int height, bool canUp, bool canDown);

}  // namespace pl::user::style
