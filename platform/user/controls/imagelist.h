// Image lists inside the layer: pictures made by the layer itself.
#pragma once
#include "detail_guard.h"
#include "commctrl.h"

#include <cairo.h>

namespace pl::user {

// Appends a picture of the list's size (ARGB32, premultiplied; the list
// takes its own reference). Its index, or -1.
int ImageListAddArgb(HIMAGELIST himl, cairo_surface_t* argb);

}  // namespace pl::user
