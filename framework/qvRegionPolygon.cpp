// Filled polygons as rectangle regions: a scan conversion with an edge table and
// an active edge list, each edge stepped by an integer Bresenham term, so that on
// every scan line y an edge stands at the smallest integer x not left of its
// exact position. The spans [left edge, right edge) of a scan line become one
// pixel row of the region.
#include "framework/qvRegion.h"

#include "framework/qvRegionBlock.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

const int kScanLinesPerBlock = 25;
const size_t kPointsPerBlock = 200;

// One non-horizontal polygon edge. 64-bit terms: the differences of two 32-bit
// coordinates and their doubles do not fit 32 bits.
struct EdgeRecord {
    int64_t ymax;  // the edge's last scan line: its bottom y - 1
    int64_t x;     // where it stands on the current scan line
    int64_t d;     // error term
    int64_t m;     // whole step
    int64_t m1;    // alternate step
    int64_t incr1;
    int64_t incr2;
    EdgeRecord* next;
    EdgeRecord* back;
    EdgeRecord* nextWinding;
    int clockwise;  // runs downward from the previous point to the current one
};

struct ScanLineEntry {
    int64_t y;
    EdgeRecord* edges;  // the edges starting on y, sorted by x
    ScanLineEntry* next;
};

struct EdgeTable {
    int64_t ymin = INT64_MAX;
    int64_t ymax = INT64_MIN;
    ScanLineEntry head{0, nullptr, nullptr};  // the entries follow, sorted by y
    std::vector<std::unique_ptr<ScanLineEntry[]>> blocks;
    int used = kScanLinesPerBlock;

    ScanLineEntry* NewEntry()
    {
        if (used == kScanLinesPerBlock) {
            blocks.push_back(std::make_unique<ScanLineEntry[]>(kScanLinesPerBlock));
            used = 0;
        }
        return &blocks.back()[used++];
    }
};

void EdgeTableInsert(EdgeTable& table, EdgeRecord* edge, int64_t y)
{
    ScanLineEntry* prev = &table.head;
    ScanLineEntry* line = prev->next;
    while (line && line->y < y) {
        prev = line;
        line = line->next;
    }
    if (!line || line->y > y) {
        ScanLineEntry* fresh = table.NewEntry();
        *fresh = ScanLineEntry{y, nullptr, line};
        prev->next = fresh;
        line = fresh;
    }
    EdgeRecord* before = nullptr;
    EdgeRecord* e = line->edges;
    while (e && e->x < edge->x) {
        before = e;
        e = e->next;
    }
    edge->next = e;
    if (before)
        before->next = edge;
    else
        line->edges = edge;
}

void EdgeTableBuild(EdgeTable& table, std::vector<EdgeRecord>& edges, const POINT* points, const INT* counts,
                    int polygons)
{
    for (int poly = 0; poly < polygons; ++poly) {
        const int count = counts[poly];
        if (count < 2) {
            points += count;
            continue;
        }
        const POINT* prev = &points[count - 1];
        for (int i = 0; i < count; ++i) {
            const POINT* cur = &points[i];
            if (prev->y != cur->y) {
                const bool downward = prev->y < cur->y;
                const POINT* top = downward ? prev : cur;
                const POINT* bottom = downward ? cur : prev;
                EdgeRecord& e = edges.emplace_back();
                e.clockwise = downward ? 1 : 0;
                e.ymax = int64_t(bottom->y) - 1;
                const int64_t dy = int64_t(bottom->y) - top->y;
                const int64_t dx = int64_t(bottom->x) - top->x;
                e.x = top->x;
                e.m = dx / dy;
                if (dx < 0) {
                    e.m1 = e.m - 1;
                    e.incr1 = 2 * (dy * e.m1 - dx);
                    e.incr2 = 2 * (dy * e.m - dx);
                    e.d = e.incr1;
                } else {
                    e.m1 = e.m + 1;
                    e.incr1 = 2 * (dx - dy * e.m1);
                    e.incr2 = 2 * (dx - dy * e.m);
                    e.d = e.incr2;
                }
                EdgeTableInsert(table, &e, top->y);
                table.ymin = std::min<int64_t>(table.ymin, prev->y);
                table.ymax = std::max<int64_t>(table.ymax, prev->y);
            }
            prev = cur;
        }
        points += count;
    }
}

// Merges the edges starting on this scan line (sorted by x) into the active list.
void ActiveEdgesLoad(EdgeRecord* active, EdgeRecord* starting)
{
    EdgeRecord* prev = active;
    EdgeRecord* cur = active->next;
    while (starting) {
        while (cur && cur->x < starting->x) {
            prev = cur;
            cur = cur->next;
        }
        EdgeRecord* following = starting->next;
        starting->next = cur;
        if (cur)
            cur->back = starting;
        starting->back = prev;
        prev->next = starting;
        prev = starting;
        starting = following;
    }
}

// Re-sorts the active list by x (an insertion sort: edges swap places rarely and
// only with neighbours). True when anything moved.
bool ActiveEdgesSort(EdgeRecord* active)
{
    bool moved = false;
    EdgeRecord* e = active->next;
    while (e) {
        EdgeRecord* place = e;
        while (place->back->x > e->x)
            place = place->back;
        EdgeRecord* following = e->next;
        if (place != e) {
            e->back->next = e->next;
            if (e->next)
                e->next->back = e->back;
            e->next = place;
            e->back = place->back;
            place->back->next = e;
            place->back = e;
            moved = true;
        }
        e = following;
    }
    return moved;
}

// Links, in x order, the edges where the winding count turns non-zero and where
// it returns to zero: the span borders of the winding rule.
void ActiveEdgesComputeWinding(EdgeRecord* active)
{
    EdgeRecord* last = active;
    bool inside = false;
    int winding = 0;
    for (EdgeRecord* e = active->next; e; e = e->next) {
        winding += e->clockwise ? 1 : -1;
        if (inside == (winding == 0)) {
            last->nextWinding = e;
            last = e;
            inside = !inside;
        }
    }
    last->nextWinding = nullptr;
}

void StepEdge(EdgeRecord* e)
{
    const bool takeAlternate = e->m1 > 0 ? e->d > 0 : e->d >= 0;
    if (takeAlternate) {
        e->x += e->m1;
        e->d += e->incr1;
    } else {
        e->x += e->m;
        e->d += e->incr2;
    }
}

typedef std::vector<std::vector<POINT>> PointBlocks;

// Turns the span end points, taken in pairs on one scan line, into rectangles;
// a span that continues the previous rectangle one scan line lower, where both
// are alone on their scan lines, lengthens it instead.
HRGN RegionFromPointBlocks(const PointBlocks& blocks)
{
    size_t points = 0;
    for (const auto& b : blocks)
        points += b.size();
    RGNDATA* block = RegionAlloc(DWORD(sizeof(RGNDATAHEADER) + sizeof(RECT) * std::max<size_t>(points / 2, 1)));
    if (!block)
        return nullptr;
    RECT* rects = RegionRects(block);
    DWORD n = 0;
    for (const auto& pts : blocks) {
        const size_t pairs = pts.size() / 2;
        for (size_t k = 0; k < pairs; ++k) {
            const POINT& a = pts[2 * k];
            const POINT& b = pts[2 * k + 1];
            if (a.x == b.x)
                continue;
            if (n > 0) {
                RECT& last = rects[n - 1];
                const bool lastAlone = n == 1 || rects[n - 2].top != last.top;
                if (a.x == last.left && a.y == last.bottom && b.x == last.right && lastAlone && k + 1 < pairs &&
                    pts[2 * k + 2].y > b.y) {
                    last.bottom = b.y + 1;
                    continue;
                }
            }
            rects[n++] = RECT{a.x, a.y, b.x, b.y + 1};
        }
    }
    block->rdh.nCount = n;
    RegionSetExtents(block);
    HRGN rgn = RegionToHandle(block);
    RegionFree(block);
    return rgn;
}

bool IsAxisAlignedRectangle(const POINT* p)
{
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

HRGN ScanConvert(const POINT* points, const INT* counts, int polygons, size_t totalPoints, bool winding)
{
    std::vector<EdgeRecord> edges;
    edges.reserve(totalPoints);  // edges are linked by address: no reallocation
    EdgeTable table;
    EdgeTableBuild(table, edges, points, counts, polygons);

    EdgeRecord active{};  // list head; left of every edge
    active.x = INT64_MIN;
    PointBlocks blocks;
    auto emit = [&](int64_t x, int64_t y) {
        if (blocks.empty() || blocks.back().size() == kPointsPerBlock)
            blocks.emplace_back().reserve(kPointsPerBlock);
        blocks.back().push_back(POINT{LONG(x), LONG(y)});
    };

    ScanLineEntry* line = table.head.next;
    for (int64_t y = table.ymin; y < table.ymax; ++y) {
        if (line && line->y == y) {
            ActiveEdgesLoad(&active, line->edges);
            if (winding)
                ActiveEdgesComputeWinding(&active);
            line = line->next;
        }
        bool left = false;
        EdgeRecord* border = active.nextWinding;
        for (EdgeRecord* e = active.next; e;) {
            if (!winding) {
                emit(e->x, y);
            } else if (e == border) {
                emit(e->x, y);
                border = e->nextWinding;
            }
            EdgeRecord* following = e->next;
            if (e->ymax == y) {
                e->back->next = e->next;
                if (e->next)
                    e->next->back = e->back;
                left = true;
            } else {
                StepEdge(e);
            }
            e = following;
        }
        const bool moved = ActiveEdgesSort(&active);
        if (winding && (moved || left))
            ActiveEdgesComputeWinding(&active);
    }
    return RegionFromPointBlocks(blocks);
}

}  // namespace

HRGN RegionFromPolyPolygon(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    if (!points || !counts || polygons <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        total += size_t(counts[i]);
    }
    if (polygons == 1 && (counts[0] == 4 || (counts[0] == 5 && points[4].x == points[0].x &&
                                              points[4].y == points[0].y)) &&
        IsAxisAlignedRectangle(points)) {
        return CreateRectRgn(std::min(points[0].x, points[2].x), std::min(points[0].y, points[2].y),
                             std::max(points[0].x, points[2].x), std::max(points[0].y, points[2].y));
    }
    try {
        return ScanConvert(points, counts, polygons, total, fillMode == REGION_FILL_WINDING);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HRGN RegionFromPolygon(const POINT* points, int count, int fillMode)
{
    return RegionFromPolyPolygon(points, &count, 1, fillMode);
}
