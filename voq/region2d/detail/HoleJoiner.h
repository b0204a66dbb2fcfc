// Joins the holes of a region into its outer rim by bridges, cast as
// horizontal rays from each hole's rightmost point (the method of Eberly's
// "Triangulation by ear clipping", with cells and a tree of boxes keeping
// each step local). Used by JoinRimsAtTouches; see there for the form of
// the result.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ::detail {

// pts and origin are cleared first; throws std::bad_alloc when memory runs
// out (the caller leaves the region out then).
void JoinHolesByRays(const CRing2D<float>& rg, std::vector<CPt2D<float>>* pts,
                     std::vector<CPt2D<int>>* origin);

} // namespace VOQ::detail
