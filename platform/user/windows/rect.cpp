// Rectangle helpers.
#include "winuser.h"

#include <algorithm>

namespace {

bool Empty(const RECT& r)
{
    // Zero-width, zero-height and inverted rectangles all count as empty.
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    *lprc = {xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    // Positive deltas grow the rect on both sides and negative ones shrink it. A large shrink can
    // leave it inverted, which counts as empty elsewhere.
    lprc->left -= dx;
    lprc->top -= dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->top += dy;
    lprc->right += dx;
    lprc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst)
        return FALSE;
    if (!a || !b) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    // The overlap takes the larger left and top and the smaller right and bottom. No overlap, or
    // edges that merely touch, gives FALSE with the destination zeroed.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (Empty(r)) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst)
        return FALSE;
    // Null or empty inputs are ignored, so {0,0,0,0} united with {2,2,5,5} gives {2,2,5,5}, not
    // {0,0,5,5}.
    bool ea = !a || Empty(*a), eb = !b || Empty(*b);
    if (ea && eb) {
        *lprcDst = {0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *lprcDst = *b;
        return TRUE;
    }
    if (eb) {
        *lprcDst = *a;
        return TRUE;
    }
    *lprcDst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (!lprcDst || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        bool fullW = i.left == a->left && i.right == a->right;
        bool fullH = i.top == a->top && i.bottom == a->bottom;
        if (fullW && fullH) {
            *lprcDst = {0, 0, 0, 0};
            return FALSE;
        }
        // Trims only when the overlap spans a's full width or height and touches one of its edges.
        // a {0,0,10,10} minus {0,0,10,4} gives {0,4,10,10}, while a middle strip {0,3,10,6} leaves
        // a whole.
        if (fullW && i.top == a->top)
            r.top = i.bottom;
        else if (fullW && i.bottom == a->bottom)
            r.bottom = i.top;
        else if (fullH && i.left == a->left)
            r.left = i.right;
        else if (fullH && i.right == a->right)
            r.right = i.left;
    }
    *lprcDst = r;
    return Empty(r) ? FALSE : TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt)
{
    // The rect is half-open: points on the right or bottom edge are outside.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL IsRectEmpty(const RECT* lprc)
{
    // A null pointer counts as empty.
    return !lprc || Empty(*lprc);
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    // A null on either side compares unequal.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
