// Delaunay triangulation of 2D points, from the lower faces of the 3D hull
// of the points lifted onto a paraboloid.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Delaunay triangulation from the lower faces of the 3D hull of the points
// lifted to (x, y, x^2 + y^2): three input indices per triangle, each with a
// negative cross product (counter-clockwise on a y-down display). n = 3
// gives (0, 1, 2) whatever the positions; four co-circular points give two
// triangles; five or more co-circular or four or more collinear points give
// 0. Returns the number of triangles. Instances: int, float.
template <class T> int DelaunayTriangulation(const CPt2D<T>* pts, int n, std::vector<int>* tri);

} // namespace VOQ
