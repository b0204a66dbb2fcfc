// ReduceVertex3D: removes nearly straight corners and spikes from a 3D
// polyline.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Walks the points from the first; the corner angle at a point is the
// unsigned angle between the vectors to its two neighbours (pi straight, 0 a
// full spike; the ends of an open polyline count as pi / 2, a closed one
// wraps around). A point whose angle lies within tolerance (radians) of pi
// or of 0 is removed, and then the corner before it is judged again.
// Nothing is done below 3 points, and 2 points always remain. Instance:
// float.
template <class T> void ReduceVertex3D(std::vector<CPt3D<T>>* pts, bool closed, double tolerance);

} // namespace VOQ
