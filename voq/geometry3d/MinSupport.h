// Least-support orientation for layer printing: which of the six axis
// directions of a closed triangle soup should point down so that the least
// support material is needed, and the segment casts it is measured with.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// The distinct points where the segment seg[0]-seg[1] meets the triangles of
// the soup of count floats (nine a triangle; the rest ignored): every
// triangle whose extent does not miss the segment's is cut with IntsecSegPy
// and every positive code gives its crossing. The points are sorted by
// CPt3D::operator< (z, then y, then x) and exactly equal neighbours reduced
// to one, into *hits (cleared first). Returns their number; 0 for a null soup
// or fewer than 9 floats. Instance: float.
template <class T>
int IntsecSegMesh(const CPt3D<T> seg[2], const T* soup, int count, std::vector<CPt3D<T>>* hits);

// Writes to *rotX and *rotY (radians, right-handed, at most one non-zero)
// the rotation that turns the soup so that the direction needing the least
// support points down (-z): none for -z, pi about x for +z, pi/2 about x for
// -y, -pi/2 about x for +y, -pi/2 about y for -x, pi/2 about y for +x. The
// support of a direction sums, over triangles steeper than |limit| radians
// to an axis (every k-th triangle, k = count / 10000, on soups above 10,000
// floats), twice the projected area times the height of the column below it
// to the next surface of the soup or the platform, found by casting a ray
// along the axis through the triangle's centroid. A direction wins only
// when it saves more than 1 % against the soup as it lies. A null soup,
// fewer than 9 floats or no steep triangle give no rotation. Casts go
// through a box tree of the soup built once for the call. Instance: float.
template <class T>
void CalcRotMeshMinSupt(const T* soup, int count, double limit, double* rotX, double* rotY);

} // namespace VOQ
