// Rotated rectangle CRectRot<T> (int, float, double): a centre, a full width
// and height along the rectangle's own axes, and an angle in radians
// (counter-clockwise on the y-down plane, stored unreduced). Nothing is
// validated: negative extents and any angle are legal.
//
// Beside it the free BoundingRect<T> of a point array.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> class CRectRot {
public:
    CPt2D<T> center;
    T width;
    T height;
    double angle;

    CRectRot() : center(), width(0), height(0), angle(0) {}
    CRectRot(T cx, T cy, T w, T h, double a) : center(cx, cy), width(w), height(h), angle(a) {}
    CRectRot(const CPt2D<T>& c, T w, T h, double a) : center(c), width(w), height(h), angle(a) {}
    // cx as width, cy as height.
    CRectRot(const CPt2D<T>& c, const CSize2D<T>& size, double a)
        : center(c), width(size.cx), height(size.cy), angle(a)
    {}
    // Centre as CRect<T>::Center, width right - left, height bottom - top.
    CRectRot(const CRect<T>& r, double a)
        : center(r.Center()), width(r.right - r.left), height(r.bottom - r.top), angle(a)
    {}
    CRectRot(const CRectRot&) = default;
    CRectRot& operator=(const CRectRot&) = default;

    T Width() const { return width; }
    T Height() const { return height; }
    CPt2D<T> Center() const { return center; }
    double Angle() const { return angle; }

    void SetCenter(T x, T y)
    {
        center.x = x;
        center.y = y;
    }
    void SetCenter(const CPt2D<T>& c) { center = c; }
    void SetWidth(T w) { width = w; }
    void SetHeight(T h) { height = h; }
    void SetAngle(double a) { angle = a; }
    void SetRectRot(T cx, T cy, T w, T h, double a)
    {
        center.x = cx;
        center.y = cy;
        width = w;
        height = h;
        angle = a;
    }

    // Writes the four corners to c[0..3], running around the rectangle. With
    // half extents hw, hh (int: width / 2 truncated; otherwise width * 0.5)
    // the corners in the rectangle's own frame are
    //   int and float: (-hw, -hh), (+hw, -hh), (+hw, +hh), (-hw, +hh);
    //   double:        (-hw, +hh), (+hw, +hh), (+hw, -hh), (-hw, -hh);
    // the first two are turned about the centre by the angle as CPt2D::Rotate
    // does, the last two are their reflections through the centre. Callers of
    // the double instance pick corners by position, not by index.
    void Corner(CPt2D<T>* c) const;

    // Position of a point against the four corners taken as a closed polygon:
    // 0 outside, 1 inside, 2 on a side, 3 on a corner. Every side belongs to
    // the boundary (unlike CRect::PtIn, the right and lower sides answer 2).
    int PtIn(T x, T y) const { return PtIn(CPt2D<T>(x, y)); }
    int PtIn(const CPt2D<T>& p) const;

    // (smallest x, smallest y, largest x, largest y) of the four corners; the
    // largest values are the corners' own coordinates.
    CRect<T> BoundingRect() const;

    // Width and height grow (shrink) by the amounts; each side moves by half.
    void Inflate(T dw, T dh)
    {
        width += dw;
        height += dh;
    }
    void Deflate(T dw, T dh)
    {
        width -= dw;
        height -= dh;
    }

    void Offset(T dx, T dy)
    {
        center.x += dx;
        center.y += dy;
    }
    void Offset(const CPt2D<T>& d) { center += d; }

    // Turns the centre about pivot as CPt2D::Rotate does, then adds a itself,
    // unreduced, to the angle (also when a reduces to 0).
    void Rotate(double a, const CPt2D<T>& pivot);
};

// Bounding rectangle (smallest x, smallest y, largest x, largest y) of n
// points. The largest coordinates themselves are right and bottom, also for
// int, so the result does not cover them as a half-open rectangle: widen right
// and bottom when that is needed. n <= 0 (or a null array) gives the empty
// rectangle (0, 0, 0, 0).
template <class T> CRect<T> BoundingRect(const CPt2D<T>* pts, int n);

} // namespace VOQ
