// CPoint, CSize and CRect: the platform's POINT, SIZE and RECT with the class
// library's helpers. Each is layout-compatible with its record (a CRect* can
// be passed where an LPRECT is expected). Rectangles include left/top and
// exclude right/bottom; "empty" means no area, "null" means all zero.
#pragma once

#include "wintypes.h"

#include <algorithm>

// These forward declarations let CPoint and CSize declare operators that return CSize or CRect.
// Those operators are defined after CRect is complete, at the end of the header.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() noexcept : POINT{0, 0} {}
    CPoint(int initX, int initY) noexcept : POINT{initX, initY} {}
    CPoint(POINT initPt) noexcept : POINT(initPt) {}
    CPoint(SIZE initSize) noexcept : POINT{initSize.cx, initSize.cy} {}
    // A packed MAKELONG(x, y) value, as GetMessagePos gives it.
    explicit CPoint(LPARAM dwPoint) noexcept : POINT{(short)LOWORD(dwPoint), (short)HIWORD(dwPoint)} {}

    void Offset(int xOffset, int yOffset) noexcept
    {
        x += xOffset;
        y += yOffset;
    }
    void Offset(POINT point) noexcept { Offset(point.x, point.y); }
    void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }
    void SetPoint(int X, int Y) noexcept
    {
        x = X;
        y = Y;
    }

    bool operator==(POINT point) const noexcept { return x == point.x && y == point.y; }
    bool operator!=(POINT point) const noexcept { return !(*this == point); }
    void operator+=(SIZE size) noexcept { Offset(size); }
    void operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) noexcept { Offset(point); }
    void operator-=(POINT point) noexcept { Offset(-point.x, -point.y); }

    CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const noexcept { return CPoint(x + point.x, y + point.y); }
    inline CSize operator-(POINT point) const noexcept;
    // Adding a point to a rectangle pointer yields a copy of *lpRect moved by this point. The
    // rectangle itself is not changed.
    inline CRect operator+(const RECT* lpRect) const noexcept;
    inline CRect operator-(const RECT* lpRect) const noexcept;
};

class CSize : public SIZE {
public:
    CSize() noexcept : SIZE{0, 0} {}
    CSize(int initCX, int initCY) noexcept : SIZE{initCX, initCY} {}
    CSize(SIZE initSize) noexcept : SIZE(initSize) {}
    CSize(POINT initPt) noexcept : SIZE{initPt.x, initPt.y} {}

    bool operator==(SIZE size) const noexcept { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const noexcept { return !(*this == size); }
    void operator+=(SIZE size) noexcept
    {
        cx += size.cx;
        cy += size.cy;
    }
    void operator-=(SIZE size) noexcept
    {
        cx -= size.cx;
        cy -= size.cy;
    }
    void SetSize(int CX, int CY) noexcept
    {
        cx = CX;
        cy = CY;
    }
    CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
    // A size plus a point gives a point, so CSize(3,4) + CPoint(10,10) is CPoint(13,13).
    CPoint operator+(POINT point) const noexcept { return CPoint(cx + point.x, cy + point.y); }
    CPoint operator-(POINT point) const noexcept { return CPoint(cx - point.x, cy - point.y); }
    inline CRect operator+(const RECT* lpRect) const noexcept;
    inline CRect operator-(const RECT* lpRect) const noexcept;
};

class CRect : public RECT {
public:
    CRect() noexcept : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
    CRect(const RECT& srcRect) noexcept : RECT(srcRect) {}
    // The pointer is dereferenced at once, so it must not be null.
    CRect(const RECT* lpSrcRect) noexcept : RECT(*lpSrcRect) {}
    CRect(POINT point, SIZE size) noexcept : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) noexcept : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // The width is negative when right is less than left. Call NormalizeRect first when the
    // corners may be swapped.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(right - left, bottom - top); }
    // RECT stores left, top, right, bottom in that order, matching POINT's x, y twice, so each
    // pair can be viewed as a CPoint. The returned reference writes through: r.TopLeft() =
    // CPoint(1,2) sets left to 1 and top to 2.
    CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(this); }
    CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const noexcept { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division truncates toward zero. So (0+5)/2 is 2 and (-5+0)/2 is -2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
    void SwapLeftRight() noexcept { std::swap(left, right); }

    // These conversions let a CRect be passed directly wherever an LPRECT or const RECT* is
    // expected.
    operator LPRECT() noexcept { return this; }
    operator const RECT*() const noexcept { return this; }

    // An inverted rectangle also counts as empty. CRect(5,0,0,5) is empty but not null.
    bool IsRectEmpty() const noexcept { return right <= left || bottom <= top; }
    bool IsRectNull() const noexcept { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    bool PtInRect(POINT point) const noexcept
    {
        // Right and bottom are exclusive. In (0,0,10,10), the point (0,0) is inside and (10,5) is
        // outside.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int x1, int y1, int x2, int y2) noexcept
    {
        left = x1;
        top = y1;
        right = x2;
        bottom = y2;
    }
    void SetRect(POINT topLeft, POINT bottomRight) noexcept { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() noexcept { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* lpSrcRect) noexcept { *static_cast<RECT*>(this) = *lpSrcRect; }
    bool EqualRect(const RECT* lpRect) const noexcept
    {
        return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
    }

    void InflateRect(int x, int y) noexcept
    {
        left -= x;
        top -= y;
        right += x;
        bottom += y;
    }
    void InflateRect(SIZE size) noexcept { InflateRect(size.cx, size.cy); }
    // Each field of lpRect is the amount for that side: left and top move outward by subtraction,
    // right and bottom by addition. For example, (10,10,20,20) inflated by (1,2,3,4) becomes
    // (9,8,23,24).
    void InflateRect(const RECT* lpRect) noexcept
    {
        left -= lpRect->left;
        top -= lpRect->top;
        right += lpRect->right;
        bottom += lpRect->bottom;
    }
    void InflateRect(int l, int t, int r, int b) noexcept
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int x, int y) noexcept { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) noexcept { InflateRect(-size.cx, -size.cy); }
    // This is the per-side reverse of InflateRect(const RECT*): (9,8,23,24) deflated by (1,2,3,4)
    // returns to (10,10,20,20).
    void DeflateRect(const RECT* lpRect) noexcept
    {
        left += lpRect->left;
        top += lpRect->top;
        right -= lpRect->right;
        bottom -= lpRect->bottom;
    }
    void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }

    void OffsetRect(int x, int y) noexcept
    {
        left += x;
        right += x;
        top += y;
        bottom += y;
    }
    void OffsetRect(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
    void OffsetRect(POINT point) noexcept { OffsetRect(point.x, point.y); }
    void MoveToY(int y) noexcept
    {
        // The height must be read before top changes; swapping the two lines would measure from
        // the new top. For example, (0,10,50,40) with MoveToY(100) becomes (0,100,50,130).
        bottom = Height() + y;
        top = y;
    }
    void MoveToX(int x) noexcept
    {
        right = Width() + x;
        left = x;
    }
    void MoveToXY(int x, int y) noexcept
    {
        MoveToX(x);
        MoveToY(y);
    }
    void MoveToXY(POINT point) noexcept { MoveToXY(point.x, point.y); }
    void NormalizeRect() noexcept
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    // Like the platform's functions: a result without area becomes all zero.
    bool IntersectRect(const RECT* a, const RECT* b) noexcept
    {
        // Takes the larger left and top and the smaller right and bottom. So (0,0,10,10) and
        // (5,5,20,20) give (5,5,10,10). Rectangles that only touch, such as (0,0,5,5) and
        // (5,0,10,5), yield no area and this becomes all zero.
        RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
        if (r.right <= r.left || r.bottom <= r.top) {
            SetRectEmpty();
            return false;
        }
        *static_cast<RECT*>(this) = r;
        return true;
    }
    bool UnionRect(const RECT* a, const RECT* b) noexcept
    {
        // An empty input is ignored instead of stretching the result. So (0,0,0,0) with (2,2,5,5)
        // gives (2,2,5,5). Two non-empty inputs give their bounding box: (0,0,2,2) with (5,5,6,6)
        // gives (0,0,6,6).
        bool ea = a->right <= a->left || a->bottom <= a->top;
        bool eb = b->right <= b->left || b->bottom <= b->top;
        if (ea && eb) {
            SetRectEmpty();
            return false;
        }
        if (ea)
            *static_cast<RECT*>(this) = *b;
        else if (eb)
            *static_cast<RECT*>(this) = *a;
        else
            *static_cast<RECT*>(this) = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                                             std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
        return true;
    }
    // a less b when what is left is a rectangle, else a.
    bool SubtractRect(const RECT* a, const RECT* b) noexcept
    {
        // a only shrinks when the overlap spans a's full width or height and touches one of its
        // edges. For a (0,0,10,10), b (0,0,10,4) gives (0,4,10,10), while b (2,2,8,8) leaves a
        // unchanged. When b covers all of a, top reaches bottom and the result is zeroed with
        // false.
        RECT r = *a;
        CRect inter;
        if (inter.IntersectRect(a, b)) {
            if (inter.left <= a->left && inter.right >= a->right) {
                if (inter.top <= a->top)
                    r.top = inter.bottom;
                else if (inter.bottom >= a->bottom)
                    r.bottom = inter.top;
            } else if (inter.top <= a->top && inter.bottom >= a->bottom) {
                if (inter.left <= a->left)
                    r.left = inter.right;
                else if (inter.right >= a->right)
                    r.right = inter.left;
            }
        }
        *static_cast<RECT*>(this) = r;
        if (right <= left || bottom <= top) {
            SetRectEmpty();
            return false;
        }
        return true;
    }

    CRect& operator=(const RECT& srcRect) noexcept
    {
        CopyRect(&srcRect);
        return *this;
    }
    bool operator==(const RECT& rect) const noexcept { return EqualRect(&rect); }
    bool operator!=(const RECT& rect) const noexcept { return !EqualRect(&rect); }
    void operator+=(POINT point) noexcept { OffsetRect(point.x, point.y); }
    void operator+=(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
    // Adding a rectangle pointer grows each side by the matching field, as InflateRect(const
    // RECT*) does; it does not move the rectangle.
    void operator+=(const RECT* lpRect) noexcept { InflateRect(lpRect); }
    void operator-=(POINT point) noexcept { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
    void operator-=(const RECT* lpRect) noexcept { DeflateRect(lpRect); }
    void operator&=(const RECT& rect) noexcept
    {
        // The current value is copied first so it can be passed as an input while the result is
        // written into this.
        CRect a(*this);
        IntersectRect(&a, &rect);
    }
    void operator|=(const RECT& rect) noexcept
    {
        CRect a(*this);
        UnionRect(&a, &rect);
    }

    CRect operator+(POINT pt) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(pt.x, pt.y);
        return r;
    }
    CRect operator-(POINT pt) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(-pt.x, -pt.y);
        return r;
    }
    CRect operator+(SIZE size) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(size.cx, size.cy);
        return r;
    }
    CRect operator-(SIZE size) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(-size.cx, -size.cy);
        return r;
    }
    CRect operator+(const RECT* lpRect) const noexcept
    {
        CRect r(*this);
        r.InflateRect(lpRect);
        return r;
    }
    CRect operator-(const RECT* lpRect) const noexcept
    {
        CRect r(*this);
        r.DeflateRect(lpRect);
        return r;
    }
    CRect operator&(const RECT& rect2) const noexcept
    {
        CRect r;
        r.IntersectRect(this, &rect2);
        return r;
    }
    // Builds a new rectangle with UnionRect's rule, so empty operands do not widen the result.
    CRect operator|(const RECT& rect2) const noexcept
    {
        CRect r;
        r.UnionRect(this, &rect2);
        return r;
    }
};

// These definitions come after CRect so the operators declared inside CPoint and CSize can build
// and return complete CSize and CRect objects.
inline CSize CPoint::operator-(POINT point) const noexcept
{
    return CSize(x - point.x, y - point.y);
}
inline CRect CPoint::operator+(const RECT* lpRect) const noexcept
{
    CRect r(lpRect);
    r.OffsetRect(x, y);
    return r;
}
inline CRect CPoint::operator-(const RECT* lpRect) const noexcept
{
    CRect r(lpRect);
    r.OffsetRect(-x, -y);
    return r;
}
// Like the CPoint form: a copy of *lpRect moved by cx and cy. For example, CSize(2,3) + &(0,0,5,5)
// gives (2,3,7,8).
inline CRect CSize::operator+(const RECT* lpRect) const noexcept
{
    CRect r(lpRect);
    r.OffsetRect(cx, cy);
    return r;
}
inline CRect CSize::operator-(const RECT* lpRect) const noexcept
{
    CRect r(lpRect);
    r.OffsetRect(-cx, -cy);
    return r;
}
