// Axis-aligned rectangle CRect<T> (int, float, double).
//
// Half-open: it covers left <= x < right and top <= y < bottom (y grows
// downwards). It is empty when left >= right or top >= bottom; such values are
// legal and are what operator& gives for operands that do not overlap. Nothing
// is normalised except by Regularize and Rescale.
//
// The int instance is the region of interest of every image function: the
// function clips it with CRect<int>(0, 0, w, h) & roi and loops over the
// result, which runs zero times when the result is empty.
//
// Member arithmetic is done in T (32-bit integers for int, single precision
// for float). With float and double a NaN makes every comparison false.
#pragma once

#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

template <class T> class CRect {
public:
    T left;
    T top;
    T right;
    T bottom;

    CRect() : left(0), top(0), right(0), bottom(0) {}
    CRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    // right = x + cx, bottom = y + cy.
    CRect(const CPt2D<T>& leftTop, const CSize2D<T>& size)
        : left(leftTop.x), top(leftTop.y), right(leftTop.x + size.cx), bottom(leftTop.y + size.cy)
    {}
    // Taken as (left, top) and (right, bottom) without reordering.
    CRect(const CPt2D<T>& leftTop, const CPt2D<T>& rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {}
    CRect(const CRect&) = default;
    CRect& operator=(const CRect&) = default;

    // Intersection: larger left and top, smaller right and bottom, each side on
    // its own. Not normalised and no emptiness test. Where the two values are
    // unordered (NaN) the left operand's value stays.
    CRect operator&(const CRect& r) const
    {
        CRect q(*this);
        q &= r;
        return q;
    }
    CRect& operator&=(const CRect& r)
    {
        if (r.left > left) left = r.left;
        if (r.top > top) top = r.top;
        if (r.right < right) right = r.right;
        if (r.bottom < bottom) bottom = r.bottom;
        return *this;
    }

    // Union: an empty operand leaves this rectangle as it is (empty or not); an
    // empty target takes the operand; otherwise each side grows to cover both.
    CRect operator|(const CRect& r) const
    {
        CRect q(*this);
        q |= r;
        return q;
    }
    CRect& operator|=(const CRect& r)
    {
        if (r.IsEmpty()) return *this;
        if (IsEmpty()) {
            *this = r;
            return *this;
        }
        if (r.left < left) left = r.left;
        if (r.top < top) top = r.top;
        if (r.right > right) right = r.right;
        if (r.bottom > bottom) bottom = r.bottom;
        return *this;
    }

    bool operator==(const CRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const CRect& r) const { return !(*this == r); }

    bool IsEmpty() const { return left >= right || top >= bottom; }

    // Negative for a reversed rectangle.
    T Width() const { return right - left; }
    T Height() const { return bottom - top; }
    T MinDim() const { return Width() < Height() ? Width() : Height(); }
    T MaxDim() const { return Width() > Height() ? Width() : Height(); }
    // Width * Height in T (for int a 32-bit product).
    T Area() const { return Width() * Height(); }
    CSize2D<T> Size() const { return CSize2D<T>(Width(), Height()); }

    // int: (left + right) / 2 truncated toward zero; float and double:
    // (left + right) * 0.5 in T.
    CPt2D<T> Center() const { return CPt2D<T>(Mid(left, right), Mid(top, bottom)); }

    CPt2D<T> LeftTop() const { return CPt2D<T>(left, top); }
    CPt2D<T> RightTop() const { return CPt2D<T>(right, top); }
    CPt2D<T> LeftBottom() const { return CPt2D<T>(left, bottom); }
    CPt2D<T> RightBottom() const { return CPt2D<T>(right, bottom); }

    void SetRect(T l, T t, T r, T b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Not reordered.
    void SetRect(const CPt2D<T>& leftTop, const CPt2D<T>& rightBottom)
    {
        left = leftTop.x;
        top = leftTop.y;
        right = rightBottom.x;
        bottom = rightBottom.y;
    }

    // No checks: a margin beyond half the extent leaves a reversed rectangle.
    void Inflate(T l, T t, T r, T b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void Deflate(T l, T t, T r, T b)
    {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void Inflate(T dx, T dy) { Inflate(dx, dy, dx, dy); }
    void Deflate(T dx, T dy) { Deflate(dx, dy, dx, dy); }

    void Offset(T dx, T dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Scales every side about c (side' = c + s * (side - c); the difference in
    // T, product and sum in double, stored with CoordCast), then reorders so
    // that a negative scale mirrors the rectangle and keeps it ordered.
    void Rescale(double sx, double sy, const CPt2D<T>& c);

    // Swaps left/right and top/bottom where they are out of order.
    void Regularize()
    {
        if (left > right) {
            T t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            T t = top;
            top = bottom;
            bottom = t;
        }
    }

    // left <= x < right and top <= y < bottom.
    bool PtIn(T x, T y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool PtIn(const CPt2D<T>& p) const { return PtIn(p.x, p.y); }

    // Compares sides only: r is contained when left <= r.left, r.right <= right,
    // top <= r.top and r.bottom <= bottom (so a rectangle contains itself, and
    // an empty r whose sides lie inside counts as contained).
    bool RectIn(const CRect& r) const
    {
        return left <= r.left && r.right <= right && top <= r.top && r.bottom <= bottom;
    }

    // The parts of this rectangle outside other. Clears *pieces (required),
    // then returns -1 when the two do not overlap, 0 when this rectangle lies
    // within other, otherwise the number of pieces appended (1 to 4), in the
    // order left strip, right strip (full height), upper strip, lower strip
    // (full width). Strips may overlap in the corners.
    int Partition(const CRect& other, std::vector<CRect>* pieces) const;

private:
    static T Mid(T a, T b)
    {
        if constexpr (std::is_integral_v<T>)
            return (a + b) / 2;
        else
            return (a + b) * static_cast<T>(0.5);
    }
};

} // namespace VOQ
