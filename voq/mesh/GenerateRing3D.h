// Nesting of closed loops that lie in one plane in 3D (a mesh section, the
// outline and holes of a planar face) into 2D regions with holes.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Projects the loops (each closed implicitly) onto the coordinate plane
// chosen by the unit Newell normal of the largest loop (the first with the
// most points): (x, y) when |nz| >= |nx| and |nz| >= |ny|, else (x, z) when
// |ny| >= |nx|, else (y, z), coordinates kept in that order and loops not
// re-oriented; then GenerateRing<float> nests them. *regions and *lists
// (may be null) are cleared first; per region the list holds the index of
// its outer loop, then those of its holes in the order of its inner rims.
// No regions without loops, or when the largest loop has fewer than 3
// points or a zero normal.
void GenerateRing3D(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
                    std::vector<std::vector<int>>* lists);

} // namespace VOQ
