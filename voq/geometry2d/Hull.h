// Global shapes of 2D point sets: convex hull, smallest enclosing circle,
// bounding box in a turned frame, triangulation of the band between two
// polylines, and the splitting lines of a 2D k-d tree. The Delaunay
// triangulation, built on the 3D hull, is in voq/geometry3d/Delaunay.h.
//
// Orientation words are those of a plane with x right and y up: the cross
// product of u and v is u.x v.y - u.y v.x, positive when v lies
// counter-clockwise of u. Output vectors are cleared first (KDTreePartition
// appends). The k-d tree builders ConstructKDTree live in Distance.h.
#pragma once

#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Convex hull by a Graham scan: the input indices of the hull vertices,
// counter-clockwise, starting with the point of largest angle about the
// pivot (lowest y, then lowest x), then the pivot. Points on hull edges and
// repeated points are no vertices; collinear input gives its two extreme
// points (the farther from the pivot first); n = 1 gives that point. Returns
// the number of hull vertices, 0 for n <= 0. Instances: int, float, double.
template <class T> int ConvexHull(const CPt2D<T>* pts, int n, std::vector<int>* idx);

// The same hull as a list of points, in the order of the index form.
template <class T> int ConvexHull(const CPt2D<T>* pts, int n, std::vector<CPt2D<T>>* hull);

// Smallest circle enclosing the points, by the angle method on their hull.
// One distinct point gives that point with radius 1, two the circle on
// their distance. False with the outputs untouched when n <= 0.
// Instances: int, float, double.
template <class T> bool MinBoundingCircle(const CPt2D<T>* pts, int n, CPt2D<double>* centre, double* radius);

// Centre and size of the smallest rectangle with sides along
// (cos a, -sin a) and (sin a, cos a) that holds the points. False with the
// outputs untouched when n <= 0. Instance: int.
template <class T>
bool BoundingBox(const CPt2D<T>* pts, int n, double angle, CPt2D<double>* centre, CSize2D<double>* size);

// Triangulates the band between polyline P (m points) and polyline Q
// (n points): indices 0..m-1 name points of P, m..m+n-1 points of Q. Each
// point of P is matched to its nearest point of Q (the ends of open
// polylines to Q's ends); each segment of P is fanned to its run of Q.
// Returns the number of triangles; 0 for m <= 0 or n <= 0.
// Instances: float, double.
template <class T>
int TriangulateBand(const CPt2D<T>* p, int m, const CPt2D<T>* q, int n, bool closed, std::vector<int>* tri);

// Appends, in pre-order, one splitting segment per node of the subtree
// across the rectangle rc that the subtree covers: vertical for nodes that
// split on x, horizontal otherwise. Instance: int.
template <class T>
void KDTreePartition(const CKDNode<T, 2>* node, const CRect<T>& rc, std::vector<CLine2D<T>>* lines);

} // namespace VOQ
