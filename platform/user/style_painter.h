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

}  // namespace pl::user::style
