// CCube<T>: the axis-aligned box (left, top, front, right, bottom, back) =
// (least x, least y, least z, greatest x, greatest y, greatest z).
//
// Instantiated with all operations for int and float; CCube<double> is only a
// record of the six values. Bounds are not kept ordered: constructors,
// SetCube, Inflate, Deflate and operator& may leave left > right; Regularize
// and Rescale order them again. A box is empty when left >= right,
// top >= bottom or front >= back. Containment is half-open on every axis:
// left <= x < right, top <= y < bottom, front <= z < back (for int boxes the
// volume is the voxel count). Anything with a double factor or a rotation is
// computed in double and converted back (int truncates toward zero).
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CRect;

template <class T> class CCube {
public:
    T left, top, front, right, bottom, back;

    CCube() : left(0), top(0), front(0), right(0), bottom(0), back(0) {}
    CCube(T l, T t, T f, T r, T b, T k) : left(l), top(t), front(f), right(r), bottom(b), back(k) {}
    // left, top, front from p; right, bottom, back from q (not ordered).
    CCube(const CPt3D<T>& p, const CPt3D<T>& q)
        : left(p.x), top(p.y), front(p.z), right(q.x), bottom(q.y), back(q.z)
    {}
    // left, top, right, bottom from the rectangle; front and back given.
    CCube(const CRect<T>& r, T front_, T back_);
    CCube(const CCube&) = default;
    CCube& operator=(const CCube&) = default;

    void SetCube(T l, T t, T f, T r, T b, T k)
    {
        left = l;
        top = t;
        front = f;
        right = r;
        bottom = b;
        back = k;
    }

    // Exchanges the bounds of each axis whose least value exceeds its greatest.
    void Regularize();
    bool IsEmpty() const { return left >= right || top >= bottom || front >= back; }

    // Intersection: the greater least values and the lesser greatest values,
    // with no emptiness test (disjoint boxes give an empty box).
    CCube& operator&=(const CCube& o);
    CCube operator&(const CCube& o) const;
    // Union: an empty operand changes nothing, an empty box takes the
    // operand, otherwise the box grows to hold both. An empty box is therefore
    // the neutral start for accumulating a bounding box.
    CCube& operator|=(const CCube& o);
    CCube operator|(const CCube& o) const;

    bool operator==(const CCube& o) const
    {
        return left == o.left && top == o.top && front == o.front && right == o.right && bottom == o.bottom &&
               back == o.back;
    }
    bool operator!=(const CCube& o) const { return !(*this == o); }

    T Width() const { return right - left; }
    T Height() const { return bottom - top; }
    T Depth() const { return back - front; }
    // Width * Height * Depth in T (a 32-bit product for int).
    T Volume() const { return Width() * Height() * Depth(); }
    T MinDim() const;
    T MaxDim() const;
    CSize3D<T> Size() const { return CSize3D<T>(Width(), Height(), Depth()); }
    // Midpoint per axis: int by integer division toward zero, float as the
    // sum times 0.5 in float.
    CPt3D<T> Center() const;

    CPt3D<T> LTF() const { return CPt3D<T>(left, top, front); }
    CPt3D<T> LTB() const { return CPt3D<T>(left, top, back); }
    CPt3D<T> LBF() const { return CPt3D<T>(left, bottom, front); }
    CPt3D<T> LBB() const { return CPt3D<T>(left, bottom, back); }
    CPt3D<T> RTF() const { return CPt3D<T>(right, top, front); }
    CPt3D<T> RTB() const { return CPt3D<T>(right, top, back); }
    CPt3D<T> RBF() const { return CPt3D<T>(right, bottom, front); }
    CPt3D<T> RBB() const { return CPt3D<T>(right, bottom, back); }

    // Writes left, top, front, right, bottom, back.
    void GetCoord(T out[6]) const;

    // Negative amounts act the other way; nothing is re-ordered afterwards.
    void Inflate(T l, T t, T f, T r, T b, T k);
    void Deflate(T l, T t, T f, T r, T b, T k);
    void Inflate(T dx, T dy, T dz);
    void Deflate(T dx, T dy, T dz);
    void Offset(T dx, T dy, T dz);
    void Offset(const CPt3D<T>& p) { Offset(p.x, p.y, p.z); }

    // Each bound v on axis k becomes c_k + (v - c_k) s_k; each axis is then
    // ordered, so a negative factor mirrors the box and keeps it ordered.
    void Rescale(double sx, double sy, double sz, const CPt3D<T>& c);
    // Moves the box by the rotation of its centre about c by the row-major
    // matrix m; the box stays axis-aligned with its size.
    void Rotate(const double m[9], const CPt3D<T>& c);

    bool PtIn(T x, T y, T z) const
    {
        return left <= x && x < right && top <= y && y < bottom && front <= z && z < back;
    }
    bool PtIn(const CPt3D<T>& p) const { return PtIn(p.x, p.y, p.z); }

    // Clears out and appends the slabs of this box that lie outside o (left,
    // right, top, bottom, front, back slab, each only when o's face cuts
    // strictly inside this box; slabs of different axes overlap at edges).
    // Returns the number of slabs, 0 when this box lies inside o, -1 when the
    // boxes do not overlap.
    int Partition(const CCube& o, std::vector<CCube>* out) const;

    // Writes 108 values: two triangles for each face (left, right, top,
    // bottom, front, back), wound so that on an ordered box every normal
    // (v1 - v0) x (v2 - v0) points out of the box.
    void GetTri(T out[108]) const;
};

} // namespace VOQ
