// The two drawings that give the screens their common look: a thin horizontal
// separator line in two gradient bands, and the rounded frame that marks the
// focused or selected item. Sizes are 96-DPI sizes scaled to the screen.
// User-interface thread only.
#pragma once

#include <windows.h>

// A horizontal line one scaled pixel high, ending at y (exclusive; y = top when
// bAtTop, else bottom): from left + 4 (scaled) to right / 2 running from
// clrLeft to clrMiddle, and from right / 2 to right from clrMiddle to clrRight.
// (The split is at half the right coordinate, not halfway between left and
// right.)
void DrawGradientLine(HDC hdc, int left, int top, int right, int bottom, BOOL bAtTop, COLORREF clrLeft,
                      COLORREF clrMiddle, COLORREF clrRight);

// A one-pixel frame along a rounded rectangle (corners 6 x 6 scaled) around
// the rectangle widened 2 (scaled) pixels to the left, in the selected-frame
// colour of g_Interface when bSelected, else in its frame colour. Draws nothing
// on a device context that cannot be used.
void DrawRoundedFrame(HDC hdc, LPCRECT pRect, BOOL bSelected);
