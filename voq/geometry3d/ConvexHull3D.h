// ConvexHull: the convex hull of a 3D point set as a closed triangle mesh of
// point indices (float and double points).
//
// The output is cleared first and receives three input indices per hull
// triangle, each triangle wound counter-clockwise seen from outside (its
// normal (second - first) x (third - first) points out of the hull). A point
// that repeats an earlier point exactly is skipped, so a corner appears under
// the index of its first copy; only corners of the hull become vertices,
// points inside it or on its faces and edges change nothing, whatever the
// input order. Points with a coordinate that is not a finite number are left
// out.
//
// Which side of a face a point lies on, and which point lies farthest out,
// are decided exactly (float points as their exact double values), so every
// point lies inside or on the plane of every face and the vertices are the
// points not in the hull of the others, with one exception: a corner that
// lies on the segment between two others up to rounding (points of a
// straight run that rounding bends) is left out, as it would make a face
// without a usable normal; it lies within rounding of the hull, and which
// corner of such a run goes may depend on the input order. The tests are
// exact for all float points and for double points after one change: a
// coordinate far smaller than the largest in size (below 2^-300 once the
// points are scaled by a power of two to bring the largest between 2^-100
// and 2^100, so below 2^-200 of it at most) is taken as 0, which moves its
// point far less than rounding; points that differ by no more than that
// count as repeats, and corners are judged on the points so moved.
// O(n log n) expected time.
//
// Returns the number of triangles, or 0 with the output empty when there are
// fewer than 4 points, all points are collinear up to rounding or exactly
// coplanar, or the construction loses its topological balance
// (V - E + F = 2). When memory runs out it writes
// "[ConvexHull] Insufficient memory.\n" to std::cerr and returns 0; when
// leaving out points in line up to rounding (many points nearly at one
// place) has not settled after nine builds and a face without area remains,
// it writes "[ConvexHull] Points in line up to rounding left a face without
// area.\n" and returns 0.
// Reentrant: the call owns all its working storage.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> int ConvexHull(const CPt3D<T>* points, int n, std::vector<int>* indices);

} // namespace VOQ
