// TriangulateLoops: triangles from a set of coplanar closed 3D loops (outer
// outlines and their holes).
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Nests the loops into regions with holes in their main coordinate plane
// (GenerateRing3D), triangulates each region (CRing2D<float>::TriangulateIdx)
// and writes the triangles' 3D corners, three a triangle, into *corners
// (cleared first); every corner is one of the loops' own points. A region
// that cannot be triangulated is skipped. Returns the number of triangles.
// Instance: float.
template <class T>
int TriangulateLoops(const std::vector<std::vector<CPt3D<T>>>& loops, std::vector<CPt3D<T>>* corners);

} // namespace VOQ
