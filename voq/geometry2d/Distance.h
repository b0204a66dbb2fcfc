// Distances, closest points and containment tests of 2D points.
//
// Position codes answered by every containment test of the library:
//   point against polygon:     0 outside, 1 inside, 2 on an edge, 3 on a vertex
//   segment, rectangle or
//   polyline against polygon:  0 outside, 1 inside, 2 crossing the boundary
//                              (or its parts disagree), -1 undecided: it lies
//                              on the boundary without crossing it
// A polygon is a pointer to its first vertex and a count n; its closing edge
// runs from the last vertex back to the first. Distances are returned as
// double; searches over point sets report squared distances. Coordinate
// differences of int and float points are taken in the coordinate type and
// widened to double.
#pragma once

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Distance from q to the line a*x + b*y = c; 0 when a = b = 0.
// Instances: int, float, double.
template <class T> double DistPtLn(const CPt2D<T>& q, double a, double b, double c);

// Foot of the perpendicular from q on the line a*x + b*y = c; (0, 0) when
// a = b = 0. Instance: double.
template <class T> CPt2D<double> PerpendicularFoot(const CPt2D<T>& q, double a, double b, double c);

// Midpoint of p and q: int divides the sum by 2 truncating toward zero, so
// (-1, -1) and (-2, -2) give (-1, -1); float and double take the sum times
// 0.5 in the coordinate type. Instances: int, float, double.
template <class T> CPt2D<T> MidPoint(const CPt2D<T>& p, const CPt2D<T>& q);

// Distance from q to the segment s; its nearest point goes to foot (may be
// null). A zero-length segment counts as its start. Instances: float, double.
template <class T> double DistPtSeg(const CPt2D<T>& q, const CLine2D<T>& s, CPt2D<T>* foot);

// Nearest point to q on the edges of the polyline (the closing edge only when
// closed and n > 1); foot and dist are required. Returns the index of the
// vertex that starts the nearest edge (the first of equally near edges);
// with n = 1 the vertex itself. Returns -1 for n <= 0, outputs untouched.
// Instances: float, double.
template <class T>
int ClosestEdgePoint(const CPt2D<T>* pts, int n, bool closed, const CPt2D<T>& q, CPt2D<T>* foot,
                     double* dist);

// The point at the signed arc length s along the closed polyline: s >= 0
// walks forward from pts[0], s < 0 backward along the closing edge first.
// Returns the index of the start vertex (in forward order) of the edge that
// holds the point, or of the vertex reached exactly; -1 with out untouched
// when |s| exceeds the closed length or n <= 0. A forward walk that ends
// exactly at the end of the closing edge answers pts[0] and 0.
// Instances: float, double.
template <class T> int GetEdgePoint(const CPt2D<T>* pts, int n, double s, CPt2D<T>* out);

// Index of the point of pts nearest to q (the last of equally near points);
// its squared distance into d2 (may be null). n <= 0 gives 0 and the largest
// finite double. Instances: (int, int), (float, float), (double, double).
template <class T, class U> int ClosestPoint(const CPt2D<T>* pts, int n, const CPt2D<U>& q, double* d2);

// A new 2D k-d tree over the n points, ids the positions 0..n-1; null for
// n <= 0. The caller deletes the root. Instances: int, float, double.
template <class T> CKDNode<T, 2>* ConstructKDTree(const CPt2D<T>* pts, int n);

// Squared distance of the closest pair of two different entries of pts;
// their indices into i and j (both required). Coincident points give 0 with
// two different indices. n < 2 gives 0 with both indices 0.
// Instance: float.
template <class T> double ClosestPointPair(const CPt2D<T>* pts, int n, int* i, int* j);

// Position code of q against the polygon (0, 1, 2 or 3); 0 for n <= 0.
// T is the polygon's coordinate type, U the point's. Instances: (int, int),
// (float, float), (double, double), (float, int), (double, int).
template <class T, class U> int PointInPolygon(const CPt2D<U>& q, const CPt2D<T>* poly, int n);

// Position code of the segment against the polygon (0, 1, 2 or -1).
// Touching the boundary with an end or running along an edge is no crossing;
// an edge crosses as IntsecLnPyNear finds it (never one clear of the
// segment's bounding box). Instances: int, float, double.
template <class T> int LineInPolygon(const CLine2D<T>& seg, const CPt2D<T>* poly, int n);

// Position code of the rectangle against the polygon from its sides top,
// bottom, left and right (coordinates as stored): 2 as soon as a side
// crosses; -1, 0 or 1 when all four sides agree on it; 2 for any mixture.
// Instances: int, float, double.
template <class T> int RectInPolygon(const CRect<T>& rc, const CPt2D<T>* poly, int n);

// LineInPolygon's code from the codes a and b of the segment's ends
// (PointInPolygon) and crosses(), whether the segment crosses the boundary
// as IntsecLnPyNear finds it, asked only where the ends leave it open; for
// a polygon whose point codes and crossings come from an index of it.
template <class Crosses> int LineInPolygonFrom(int a, int b, const Crosses& crosses)
{
    if ((a == 0 && b == 1) || (a == 1 && b == 0)) return 2;
    if (crosses()) return 2;
    if (a < 2) return a;
    if (b < 2) return b;
    return -1;
}

// RectInPolygon's code with lineIn(side) giving each side's code as
// LineInPolygon does.
template <class T, class LineIn> int RectInPolygonFrom(const CRect<T>& rc, const LineIn& lineIn)
{
    const CLine2D<T> sides[4] = {
        CLine2D<T>(rc.left, rc.top, rc.right, rc.top),
        CLine2D<T>(rc.left, rc.bottom, rc.right, rc.bottom),
        CLine2D<T>(rc.left, rc.top, rc.left, rc.bottom),
        CLine2D<T>(rc.right, rc.top, rc.right, rc.bottom),
    };
    int codes[4];
    for (int k = 0; k < 4; ++k) {
        codes[k] = lineIn(sides[k]);
        if (codes[k] == 2) return 2;
    }
    for (int c : {-1, 0, 1})
        if (codes[0] == c && codes[1] == c && codes[2] == c && codes[3] == c) return c;
    return 2;
}

} // namespace VOQ
