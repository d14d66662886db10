// The region shapes the platform's graphics lack: it has rectangle regions only,
// and the painters need rounded rectangles, filled polygons and the frame of a
// region. Each is built here as a banded list of rectangles in the platform's
// region-data layout (RGNDATA: a 32-byte header, then the rectangles) with a
// banded region algebra of our own, and handed to the platform as a rectangle
// region (ExtCreateRegion).
//
// Banded form, kept by every operation: rectangles sorted by top, then left;
// rectangles with the same top form a band and share its bottom; bands do not
// overlap; the rectangles of a band do not overlap; vertically touching bands
// with the same left and right edges are merged. Right and bottom are exclusive.
//
// Blocks are single heap blocks. In a block, rdh.nCount is the number of
// rectangles in use and rdh.nRgnSize the bytes of rectangle room behind the
// header (not only the bytes in use); rdh.rcBound is the bounding box, all zero
// for an empty region. The operations that take a block variable may reallocate
// it; on failure they return FALSE and leave it as it was. A destination may be
// one of the sources.
//
// User-interface thread only; nothing is kept between calls.
#pragma once

#include <windows.h>

// --- blocks ---

// A zeroed block of `size` bytes (at least the header) with room for
// (size - 32) / 16 rectangles; nCount is set to that room, so a caller building
// a region sets the real count. NULL when the heap refuses.
RGNDATA* RegionAlloc(DWORD size);
void RegionFree(RGNDATA* block);
// Makes room for the next rectangle: when fewer than two free places are left,
// the room doubles.
BOOL RegionReserveRect(RGNDATA** block);
BOOL RegionCopy(RGNDATA** dest, const RGNDATA* src);
BOOL RegionOffset(RGNDATA** dest, const RGNDATA* src, int dx, int dy);
void RegionSetExtents(RGNDATA* block);

// --- algebra (the destination is replaced by the result) ---
BOOL RegionIntersect(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b);
BOOL RegionSubtract(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b);
BOOL RegionUnion(RGNDATA** dest, const RGNDATA* a, const RGNDATA* b);
BOOL RegionUnionRect(RGNDATA** dest, const RECT* rect);

// --- shapes, as platform regions (NULL on failure) ---

// The fill mode that selects the winding rule; every other value fills by the
// even-odd rule. (Not the platform's WINDING: this library's own value.)
#define REGION_FILL_WINDING 100

// The filled polygons: counts[i] points for polygon i, each closed from its last
// point back to its first. A pixel (x, y) is in the region when the point (x, y)
// lies inside: left and top edges belong to the shape, right and bottom edges do
// not (the platform's rule for filled shapes).
HRGN RegionFromPolyPolygon(const POINT* points, const INT* counts, int polygons, int fillMode);
HRGN RegionFromPolygon(const POINT* points, int count, int fillMode);
// A rounded rectangle with corner ellipses of the given width and height; the
// corners may come in any order. An ellipse narrower or lower than 2 pixels
// gives the plain rectangle. The shape never leaves its rectangle.
HRGN RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

// --- frames ---

// `dest` becomes the border of `src`: what is left of src when it is shrunk by
// w on the left and right and by h at the top and bottom. FALSE (dest as it
// was) when src is empty or not a region.
BOOL RegionFrame(HRGN dest, HRGN src, int w, int h);
// Paints that border with the brush; FALSE when the device context is missing
// or the frame cannot be made.
BOOL FillRegionFrame(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h);
