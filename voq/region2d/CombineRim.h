// Joining the rims of a region into one polygon, for the ear clipping.
//
// Every inner rim is cut into the polygon built so far by a bridge: from a
// polygon vertex v to a rim vertex j, once around the rim and back, so
//   P[0..v], H[j], H[j+1], ..., H[m-1], H[0], ..., H[j], P[v], P[v+1..]
// (n + m + 2 vertices). A rim with the orientation of the outer rim (same
// sign of Area2) is walked backwards, so every hole runs against the outer
// rim. The joined polygon has the area of the region.
//
// Outputs of the members (declared in Ring2D.h), both cleared and rebuilt,
// never appended to:
//   pts     the joined polygon, closed implicitly
//   origin  one entry per vertex of pts: x the rim (0 the outer rim, h + 1
//           inner rim h), y the vertex index in that rim as stored, so
//           pts[i] equals the vertex that origin[i] names
// An empty outer rim gives two empty outputs; an outer rim of zero signed
// area (fewer than three vertices included), or a region without inner
// rims, gives the outer rim alone with entries (0, i).
//
// void CRing2D<T>::CombineRim(pts, origin) const
//   CombineRim_Algo1, and CombineRim_Algo2 when it refuses. An exception
//   (out of memory) leaves both outputs empty and goes no further.
// bool CRing2D<T>::CombineRim_Algo1(pts, origin) const
//   Joins the rims one by one at the closest pair of vertices between the
//   polygon and the rims not joined yet. Where the polygon vertex repeats
//   (the end of an earlier bridge) the occurrence whose corner holds the rim
//   vertex is taken. Refuses (false, outputs partly built) when the rim
//   vertex occurs twice in its rim, no occurrence of the polygon vertex
//   fits, or the bridge crosses a rim (IntsecLnRg). Empty rims are never
//   joined. Refuses as well where the pairs of points within a hair of the
//   least distance, that the passes weigh to settle the pair, come to more
//   than 8 a point of the region beyond 65,536, not counting the first 4
//   of each polygon point in a pass (a cluster of holes far inside a circle
//   about it: every point of the one at about one distance from every
//   point of the other, which made the work and the memory grow with the
//   product of their counts); CombineRim then joins by the second method.
// void CRing2D<T>::CombineRim_Algo2(pts, origin) const
//   Joins the rims in order of their rightmost vertex M (the first among
//   equals), casting a ray from M to the right (IntsecHLnPy) and bridging to
//   the polygon vertex the ray meets, or else to the end of the edge it
//   meets or a reflex vertex inside the triangle of M, the crossing and that
//   end (the one seen at the smallest angle from the ray). A rim whose ray
//   meets nothing is left out. Never refuses; stops when no rim not joined
//   has a vertex left (empty rims).
//
// Products and angles are computed in double from coordinate differences in
// T (64-bit for int). Instances: int, float, double.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// The closest pair between the point sets a (na points) and b (nb points):
// a k-d tree over the larger set (over b when na == nb) is queried with every
// point of the other in order; a pair replaces the best one only when it is
// strictly closer, so the earliest query point wins ties. The squared
// distance is formed in T (64-bit for int, single precision for float).
// Writes the pair's index in a to *ia and in b to *ib and returns the squared
// distance; with an empty set it returns 1.7976931348623157e308 and leaves
// both indices as they were. Instances: int, float, double.
template <class T>
double ClosestPointPair(const CPt2D<T>* a, int na, const CPt2D<T>* b, int nb, int* ia, int* ib);

} // namespace VOQ
