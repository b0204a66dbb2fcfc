// Projection of a planar 3D polygon onto its main coordinate plane.
//
// ProjectToMainPlane: the polygon's Newell normal (products in T, sums in
// double, the closing edge included) decides which coordinate to drop: z
// when |Nz| >= |Nx| and |Nz| >= |Ny|, else y when |Ny| >= |Nx| and
// |Ny| >= |Nz|, else x. Each vertex becomes (x, y), (x, z) or (y, z) in that
// order. The output is resized to the vertex count (float).
//
// TriangulatePolygon (3D form): projects the polygon with ProjectToMainPlane
// and triangulates the projection by the 2D ear clipping (region2d/
// Triangulate.h), which clears *out and writes three vertex indices per
// triangle. Returns the triangle count; fewer than 3 vertices return 0 and
// leave *out untouched (float).
//
// TriangulatePolygon (corner form): the same triangles as three corner points
// each, in index order. *out is always cleared first; returns the triangle
// count, 0 for fewer than 3 points or when no ear can be cut (float).
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> void ProjectToMainPlane(const CPt3D<T>* polygon, int n, std::vector<CPt2D<T>>* out);

template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<int>* out);
template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<CPt3D<T>>* out);

} // namespace VOQ
