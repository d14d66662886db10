// Helpers the region library's own files share: the rectangles of a block and
// the passage between blocks and platform regions.
#pragma once

#include <windows.h>

RECT* RegionRects(RGNDATA* block);
const RECT* RegionRects(const RGNDATA* block);
// A platform region of the block's rectangles (NULL when refused).
HRGN RegionToHandle(const RGNDATA* block);
// A block holding the platform region's rectangles; NULL for a bad handle or
// when the heap refuses.
RGNDATA* RegionFromHandle(HRGN rgn);
