// Resampling of a 3D polyline at a fixed spacing, as the regular point
// sampling of a mesh uses it. Internal to the mesh sources.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

// Clears *out and writes the points at arc lengths 0, d, 2d, ... along the
// polyline pts[0..n-1] (closed adds the segment from the last point back to
// the first), floor(L / d) + 1 of them for its length L (segment lengths from
// float differences, roots and sums in double); the sample positions come
// from the integer sample index, so any positive spacing ends. When d is not
// less than L it writes one point, the mean of the n points (in double). On
// a closed polyline whose length is a whole multiple of d the last sample
// falls on the first point again. Returns the number of points written; 0
// when n < 1, d is not positive or not finite, or L is not finite; -1 (out
// empty) when more than kResampleMaxPoints points would be written.
int ResamplePolyline(const CPt3D<float>* pts, int n, bool closed, std::vector<CPt3D<float>>* out, double d);

// Largest output of ResamplePolyline: its count is an int.
constexpr long long kResampleMaxPoints = 2147483647LL;

} // namespace detail
} // namespace VOQ
