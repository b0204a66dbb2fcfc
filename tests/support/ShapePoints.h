// The surface points the solids of a shape object hold once it has read its
// figure: what the scene really builds, for the tests and fuzz targets that
// weigh a reader's count of solid points against it.
#pragma once

#include <cstdint>

#include "voq/scene/GlShape.h"

namespace shape_points {

inline int64_t Built(const VOQ::CglShape& s)
{
    int64_t points = 8 * static_cast<int64_t>(s.cubes.size());
    for (const auto& x : s.pipes) points += x.SurfacePoints().size();
    for (const auto& x : s.pyramids) points += x.SurfacePoints().size();
    for (const auto& x : s.frusta) points += x.SurfacePoints().size();
    for (const auto& x : s.spheres) points += x.SurfacePoints().size();
    for (const auto& x : s.tori) points += x.SurfacePoints().size();
    for (const auto& x : s.legos) {
        points += 8;
        for (const auto& stud : x.Studs()) points += stud.SurfacePoints().size();
    }
    return points;
}

} // namespace shape_points
