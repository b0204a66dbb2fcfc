// The distance below which a plane cut treats positions as one: a vertex
// that near the cutting plane lies on it, and section points that near each
// other are one point. Internal to the mesh sources.
#pragma once

#include <algorithm>
#include <cmath>

#include "voq/geometry3d/Cube.h"

namespace VOQ {
namespace detail {

// 1e-6 of the largest extent of the bounding cube, and at least a few float
// steps (2^-22) of its largest coordinate, which is the rounding of the
// crossings computed beside a vertex; far below any feature of the mesh. A
// larger distance would flatten more of the surface into the plane and open
// other seams where the plane nearly touches it.
inline double CutTolerance(const CCube<float>& c)
{
    const double ext = std::max({static_cast<double>(c.right) - c.left, static_cast<double>(c.bottom) - c.top,
                                 static_cast<double>(c.back) - c.front});
    const double mag =
        std::max({std::fabs(static_cast<double>(c.left)), std::fabs(static_cast<double>(c.right)),
                  std::fabs(static_cast<double>(c.top)), std::fabs(static_cast<double>(c.bottom)),
                  std::fabs(static_cast<double>(c.front)), std::fabs(static_cast<double>(c.back))});
    return std::max(1e-6 * ext, std::ldexp(mag, -22));
}

} // namespace detail
} // namespace VOQ
