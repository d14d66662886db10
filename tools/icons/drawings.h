// The program's icon pictures, drawn with cairo as vector shapes at any size.
#pragma once

#include <cairo.h>

#include <string>

namespace icons {

// Draws the picture `kind` (a manifest name without its size suffix, such as
// "state-idle" or "home") filling a width x height surface. False for a kind
// there is no picture of.
bool Draw(const std::string& kind, cairo_t* cr, int width, int height);

}  // namespace icons
