// Minimum-area bounding box of a point set; CRing2D<T>::Partition
// (Ring2D.h) cuts regions into sheet-sized pieces with it.
#pragma once

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// The rotated rectangle of smallest area that holds pts[0..n-1], by rotating
// calipers around the convex hull. Writes its centre, its size (cx the long
// side, cx >= cy) and the direction angle of the cx side (radians, the
// library's convention atan2(-dy, dx)). Coinciding points give that point,
// size (1, 1) and angle 0. Returns false, outputs untouched, when n < 1.
// Instances: int, float, double.
template <class T>
bool MinBoundingBox(const CPt2D<T>* pts, int n, CPt2D<double>* centre, CSize2D<double>* size, double* angle);

} // namespace VOQ
