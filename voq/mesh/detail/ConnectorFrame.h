// The flattened frame of the connector generators: a row-major 3 x 3 matrix
// applied to a point, sums in double, the result stored as float.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

inline CPt3D<float> MatApply(const float* m, double x, double y, double z)
{
    return CPt3D<float>(static_cast<float>(m[0] * x + m[1] * y + m[2] * z),
                        static_cast<float>(m[3] * x + m[4] * y + m[5] * z),
                        static_cast<float>(m[6] * x + m[7] * y + m[8] * z));
}

} // namespace detail
} // namespace VOQ
