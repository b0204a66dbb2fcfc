// ConvexHull: the convex hull of a 3D point set as a closed triangle mesh of
// point indices (float and double points).
//
// The output is cleared first and receives three input indices per hull
// triangle, each triangle wound counter-clockwise seen from outside (its
// normal (second - first) x (third - first) points out of the hull). A point
// that repeats an earlier point exactly is skipped, so a corner appears under
// the index of its first copy; only corners of the hull become vertices,
// points inside it or on its faces and edges change nothing (no tolerance is
// used; points with a coordinate that is not a finite number are left out,
// and so is a point that rounding puts on both sides of the faces around it,
// which lies within rounding of the hull).
// O(n log n) expected time.
//
// Returns the number of triangles, or 0 with the output empty when there are
// fewer than 4 points, all points are collinear or coplanar, or the
// construction loses its topological balance (V - E + F = 2). When memory
// runs out it writes "[ConvexHull] Insufficient memory.\n" to std::cerr and
// returns 0. Reentrant: the call owns all its working storage.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> int ConvexHull(const CPt3D<T>* points, int n, std::vector<int>* indices);

} // namespace VOQ
