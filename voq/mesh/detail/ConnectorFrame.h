// Small pieces the connector generators share: a row-major 3 x 3 matrix
// applied to a point (the flattened frame; sums in double, stored as float),
// a point moved along the plane normal, and corners appended to a soup.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

inline CPt3D<float> MatApply(const float* m, double x, double y, double z)
{
    return CPt3D<float>(static_cast<float>(m[0] * x + m[1] * y + m[2] * z),
                        static_cast<float>(m[3] * x + m[4] * y + m[5] * z),
                        static_cast<float>(m[6] * x + m[7] * y + m[8] * z));
}

// p + h n, in float.
inline CPt3D<float> Along(const CPt3D<float>& p, float h, const CPt3D<float>& n)
{
    return CPt3D<float>(p.x + h * n.x, p.y + h * n.y, p.z + h * n.z);
}

inline void PushPt(std::vector<float>* soup, const CPt3D<float>& p)
{
    soup->push_back(p.x);
    soup->push_back(p.y);
    soup->push_back(p.z);
}

} // namespace detail
} // namespace VOQ
