// Signed area and length of point arrays.
//
// Area2 is twice the signed area of a closed polygon: positive when the
// vertices run counter-clockwise on the plane with y pointing down (clockwise
// when y points up). Every orientation test of the regions takes its sign.
// Coordinate differences are taken in the coordinate type (32-bit integers
// for int, single precision for float), then widened to double; products
// and sums are formed in double. Instances: int, float, double.
#pragma once

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Twice the signed area of the closed polygon pts[0..n-1]:
// sum of x[i] * (y[i-1] - y[i+1]) with cyclic indices, in vertex order.
// 0 when n < 3 (the array is not read then).
template <class T> double Area2(const CPt2D<T>* pts, int n);

// Twice the signed area of the triangle a, b, c as (c - a) x (b - a), where
// u x w = u.x * w.y - u.y * w.x: the sign of the polygon form for a, b, c.
template <class T> double Area2(const CPt2D<T>& a, const CPt2D<T>& b, const CPt2D<T>& c);

// Length of the polyline pts[0..n-1]; closed adds the edge from the last
// point back to the first. 0 when n < 2; a closed two-point polyline counts
// its edge twice.
template <class T> double Length(const CPt2D<T>* pts, int n, bool closed);

} // namespace VOQ
