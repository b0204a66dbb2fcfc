// Projection of a 3D polygon onto its main coordinate plane, and the cut of
// 3D polygon faces into triangles.
//
// ProjectToMainPlane: the polygon's Newell normal (products in T, sums in
// double, the closing edge included) decides which coordinate to drop: z
// when |Nz| >= |Nx| and |Nz| >= |Ny|, else y when |Ny| >= |Nx| and
// |Ny| >= |Nz|, else x. Each vertex becomes (x, y), (x, z) or (y, z) in that
// order. The output is resized to the vertex count (float).
//
// TriangulatePolygon (3D form): cuts a face of n corners (planar or nearly
// so, either orientation) into triangles of three corner indices each,
// written into *out (cleared first); returns the triangle count. The cut is
// the 2D ear clipping (region2d/Triangulate.h) of the face projected with
// ProjectToMainPlane, its triangles in the clipper's order: (previous, ear,
// next), so they keep the face's orientation. Triangles, quads and convex
// projections of up to 64 corners whose every corner turns clearly (by more
// than a 1e-5 share of the projection's squared extent) get the clipper's
// triangles without running it. Where the projection misreads the face
// (the clipper's triangles do not add up to the face's vector area in 3D,
// or leave out a corner that stands off the line of its neighbours:
// corners meeting only in the projection, corners closer than a millionth
// of the face's extent, a projection that crosses itself, a face folded
// back on itself), the face is still cut whole: nearly coinciding corners
// are merged for the cut and come back as slivers (every corner and side
// kept); a quad takes the diagonal whose triangles face most nearly the
// same way; other faces are cut on the plane of their Newell normal, else
// as a fan from the best of up to 16 corners spread over the face (whose
// triangles, seen along the normal, overlap least). A face with area thus
// gives n - 2 triangles, fewer only for corners that repeat exactly or
// double back on a line; corners all on one line, or a corner that is not
// a finite number, give none. Fewer than 3 corners return 0 and leave *out
// untouched (float).
//
// TriangulatePolygon (corner form): the same triangles as three corner points
// each, in index order. *out is always cleared first; returns the triangle
// count, 0 for fewer than 3 points or a face without area (float).
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> void ProjectToMainPlane(const CPt3D<T>* polygon, int n, std::vector<CPt2D<T>>* out);

template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<int>* out);
template <class T> int TriangulatePolygon(const CPt3D<T>* polygon, int n, std::vector<CPt3D<T>>* out);

} // namespace VOQ
