// TriangulateLoops: triangles from a set of coplanar closed 3D loops (outer
// outlines and their holes).
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Nests the loops into regions with holes in their main coordinate plane
// by parity (GenerateRing3DAtTouches: loops that coincide cancel in pairs,
// a loop running along another's sides lies inside it when its area does,
// and where a point of one loop lies on another's side up to float
// rounding and that changes the nesting, the side takes the point), so
// that a point inside an odd number of loops is covered once and any
// other point not at all, triangulates each region (TriangulateByRays: holes
// bridged into the outline in order of their rightmost point, every touch
// between loops made a shared point, and where those triangles do not
// cover the region, other joinings or the region's true boundary, as where
// holes share sides with the outline or each other; where even those do
// not cover a region whose loops have points a little off another's side
// or their own, the region with those points put into the sides, as the
// nesting took them) and writes the triangles' 3D corners, three a
// triangle, into *corners (cleared first); every corner is one of the
// loops' own points and every triangle turns like its region's outer loop.
// A region without holes whose sides neither cross nor touch gets the
// triangles that TriangulatePolygon cuts from its outline, in the same
// order. A simple region of n points with h holes
// gives n + 2h - 2 triangles; a region that cannot be triangulated is
// skipped. About O(n log n) for the ear clipping and the bridges; the
// nesting compares the loops whose rectangles hold one another, reading an
// index of the edges of a loop that holds many. Returns the number of
// triangles.
// Instance: float.
template <class T>
int TriangulateLoops(const std::vector<std::vector<CPt3D<T>>>& loops, std::vector<CPt3D<T>>* corners);

} // namespace VOQ
