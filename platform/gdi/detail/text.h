// Text through Pango: realised fonts, measuring and drawing. Measuring and
// drawing use the same layout, so extents and metrics match the pixels.
#pragma once
#include "detail_guard.h"
#include "gdi/detail/dc.h"

#include <string_view>
#include <utility>
#include <vector>

namespace pl::gdi::text {

// Character ranges [first, last) to underline (DrawText's prefixes).
using Ranges = std::vector<std::pair<size_t, size_t>>;

// The metrics of the font (realised on first use).
const TEXTMETRICW& Metrics(Font& font);
// Advance width of the text in pixels.
int Width(Font& font, std::wstring_view text);
// out[i] = the advance up to and including character i.
void Advances(Font& font, std::wstring_view text, std::vector<int>& out);
// Draws the text with its cell's top-left at (sx, sy) in surface
// coordinates, in the colour, through the clip; no background.
void Draw(DC& dc, Font& font, int sx, int sy, std::wstring_view text, const ClipList& clip, COLORREF color,
          const Ranges* underline = nullptr);

}  // namespace pl::gdi::text
