// Position and crossing tests of shapes against a region with holes.
//
// Every rim counts as closed (edge k runs from vertex k to vertex k + 1, the
// last edge back to vertex 0); empty rims are skipped everywhere.
//
// Shape position codes:
//    0  outside: every piece lies outside the region (in the exterior or in
//       holes), touching the boundary at most with end points
//    1  inside: every piece lies inside, touching the boundary at most with
//       end points
//    2  crossing: some piece crosses a rim, or the pieces disagree
//   -1  undecided: every piece has both end points on the boundary and
//       crosses no rim (also a shape without pieces)
// A segment crosses the region where it passes from one side of a rim to the
// other at an interior point of the segment: through the inside of a rim
// edge, or through a rim vertex where the rim crosses the segment. End points
// on a rim, touches and runs along an edge are no crossings. A segment with
// one end on the boundary takes the position of its other end.
//
// Rim numbers: -1 the outer rim and k inner rim k in crossing records and
// (rim, edge) pairs; the region form of ClosestEdgePoint alone answers 0 for
// the outer rim and k + 1 for inner rim k.
#pragma once

#include <vector>

#include "voq/geometry2d/Intsec.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Position of the outline of rc (sides top, bottom, left, right) against the
// region. Only the outline counts: a rectangle enclosing the whole region, or
// lying in a hole, answers 0. Instance: float.
template <class T> int RectInRing(const CRect<T>& rc, const CRing2D<T>& rg);

// Position of the polyline (a polygon when closed) against the region; its
// pieces are the segments k to k + 1 and, when closed, the last point back to
// point 0 (for n = 1 the point to itself, answering the point's position or
// -1 on the boundary). No point gives -1. Instance: float.
template <class T> int PolyInRing(const CPt2D<T>* pts, int n, bool closed, const CRing2D<T>& rg);

// Position of every non-empty rim of a (outer rim first), each as a closed
// polygon, against the region b, folded into one code. Instance: float.
template <class T> int RingInRing(CRing2D<T> a, const CRing2D<T>& b);

// Crossings of the line ax + by = c with the rims of the region: the outer
// rim's crossings in edge order with pairs (-1, edge), then those of each
// non-empty inner rim k with pairs (k, edge). A crossing is a proper crossing
// of an edge, or the line through an edge's start vertex where the rim
// changes sides. An empty outer rim gives 0 without looking at the inner
// rims. *pts (required) and *pairs (may be null) are cleared first. Returns
// the number of points. Instances: (float, float), (double, double).
template <class T, class U>
int IntsecLnRg(double a, double b, double c, const CRing2D<T>& rg, std::vector<CPt2D<U>>* pts,
               std::vector<CPt2D<int>>* pairs);

// The same crossings as records (object index 0, rim, edge, point) into *xs
// (required, cleared first). Returns the number of records.
// Instances: (float, float), (double, double).
template <class T, class U>
int IntsecLnRg(double a, double b, double c, const CRing2D<T>& rg, std::vector<SIntsec<U>>* xs);

// Whether some piece of the polyline (segments k to k + 1, and the closing
// segment when closed and n != 1) crosses the region. Touching or running
// along rims does not cross; n <= 0 gives false. Instance: float.
template <class T> bool IntsecPyRg(const CPt2D<T>* pts, int n, bool closed, const CRing2D<T>& rg);

// The rim edge nearest to q, rims visited outer first, then inner rims in
// order, edges in index order; the first of equally near edges wins. Writes
// the nearest point on it to *foot and its distance to *dist (both required)
// and returns (rim number with 0 = outer and k + 1 = inner rim k, edge
// index). A region without any vertex leaves *dist at -1, *foot untouched,
// and returns (0, 0). Instance: float.
template <class T>
CPt2D<int> ClosestEdgePoint(const CRing2D<T>& rg, const CPt2D<T>& q, CPt2D<T>* foot, double* dist);

} // namespace VOQ
