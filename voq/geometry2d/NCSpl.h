// Natural cubic spline CNCSpl<T> (int, float, double) through a list of knots,
// parametrised with unit spacing: knot i sits at parameter i, and x and y are
// two independent natural cubic splines of the parameter. Segment i runs from
// knot i (local t = 0) to knot i + 1 (t = 1).
//
// The second derivatives at the knots are cached. The cache is built on first
// use (CalcNCSpl, or GetPointAt / EstLength, which are therefore not const)
// and dropped by every edit that changes the shape; Offset keeps it.
//
// Rounding: results computed in double are stored with CoordCast (int
// truncates toward zero, float rounds). Center, Rescale and Rotate treat the
// knots as CPoly2D<T> treats its vertices.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

template <class T> class CNCSpl {
public:
    CNCSpl() = default;
    CNCSpl(const CNCSpl&) = default;
    CNCSpl& operator=(const CNCSpl&) = default;

    int Count() const { return static_cast<int>(m_x.size()); }
    // No range check: 0 <= i < Count() is the caller's duty.
    CPt2D<T> Knot(int i) const { return CPt2D<T>(m_x[i], m_y[i]); }

    void AddKnot(const CPt2D<T>& p);
    // Replaces knot i; nothing for i outside 0 .. Count() - 1.
    void SetKnot(int i, const CPt2D<T>& p);
    // Inserts before knot i (i == Count() appends); nothing for i outside
    // 0 .. Count().
    void InsertKnot(int i, const CPt2D<T>& p);
    // Nothing for i outside 0 .. Count() - 1.
    void RemoveKnot(int i);
    // Removes the knots and the cache.
    void Clear();

    // Mean of the knots (sums in double); (0, 0) without knots.
    CPt2D<T> Center() const;

    // Moves every knot; the cache stays valid.
    void Offset(T dx, T dy);
    void Offset(const CPt2D<T>& d) { Offset(d.x, d.y); }

    // Scales every knot about c (x by sx, y by sy): int adds the truncated
    // scaled offset to c, float adds the scaled offset rounded to float.
    // Drops the cache.
    void Rescale(double sx, double sy, const CPt2D<T>& c);

    // Turns every knot about c as CPt2D::Rotate does. Drops the cache even
    // when the knots do not move.
    void Rotate(double a, const CPt2D<T>& c);

    // Computes the second derivatives of x and y (natural end conditions).
    // False for fewer than 2 knots, cache untouched.
    bool CalcNCSpl();

    // The point of segment i at local parameter t (not clamped: t outside
    // [0, 1] extrapolates the segment's cubic); for the last knot index the
    // knot itself whatever t is. False, *out untouched, when i is outside
    // 0 .. Count() - 1 or the spline cannot be computed.
    bool GetPointAt(int i, double t, CPt2D<T>* out);

    // Length of the polyline through ten samples per segment (points of T);
    // 0 when the spline cannot be computed.
    double EstLength();

private:
    std::vector<T> m_x;
    std::vector<T> m_y;
    std::vector<double> m_d2x;
    std::vector<double> m_d2y;

    void Invalidate() { m_d2x.clear(); }
};

} // namespace VOQ
