// Section loops of the slice models: the centroid order every slice model
// uses, the closed-loop rule and the drop of the slicing axis.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

using SliceLoops = std::vector<std::vector<CPt3D<float>>>;

// Drops empty loops, then orders the rest by the mean of their points, z
// first, then y, then x, ascending. An exchange sort (every later loop that
// is smaller swaps into the current position), so the order among equal
// centroids is that of this sort and not of std::sort.
void SortLoopsByCentroid(SliceLoops* loops);

// 0.001 x the largest extent of the cube: the closing distance of section
// loops.
double LoopTolerance(const CCube<float>& cube);

// Whether the loop counts as kept under the closing rule, and whether it is
// closed (its ends closer than tol). Closed loops need 4 points, open ones 3.
bool KeepLoop(const std::vector<CPt3D<float>>& loop, double tol, bool* closed);

// The two coordinates that remain after dropping axis (0 x, 1 y, 2 z), in
// the order (y, z), (x, z) or (x, y), times scale.
CPt2D<float> DropAxis(const CPt3D<float>& p, int axis, double scale);

} // namespace detail
} // namespace VOQ
