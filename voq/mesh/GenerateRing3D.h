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
// points or a zero normal. Loops turned in 3D and rounded to float leave
// a point that lay inside another loop's side (a T-junction) a little off
// it: where a point lies on a side up to the rounding of float coordinates
// but not exactly, the loops are nested with that point put into the side
// (and with the points exactly on that side, which the side no longer
// meets once it bends), so that a loop touching another from within
// counts as inside it; the rims stay as the loops have them.
void GenerateRing3D(const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<CRing2D<float>>* regions,
                    std::vector<std::vector<int>>* lists);

// What putting the points that touch a side into it (as GenerateRing3D
// nests the loops) makes of the rims, for triangulating the regions.
struct SLoopTouches {
    // The regions' rims carry those points already: putting them in
    // changed the nesting, so that a hole touching its outline shares the
    // point with it.
    bool inRims = false;
    // Per loop, its 3D points with the points touching its sides put in;
    // empty for a loop that takes none (and for all when none is found).
    std::vector<std::vector<CPt3D<float>>> points;
    // Where the rims are the loops' own (inRims false): per region, the same
    // region with the points in its rims; an empty outer rim where none of
    // its rims takes one.
    std::vector<CRing2D<float>> regions;
};

// GenerateRing3D for triangulating the regions, the loops nested by parity
// (GenerateRingByParity: loops that coincide cancel in pairs, and a loop
// running along another's sides lies inside it when its area does), so
// that no area is covered twice: *regions and *lists as GenerateRing3D
// gives them otherwise, their rims the loops' own unless putting the
// points that touch a side into it changed the nesting (then the rims
// carry them); *touches (cleared first) tells which, and gives per loop its
// points with those put in and per region the region with them.
void GenerateRing3DAtTouches(const std::vector<std::vector<CPt3D<float>>>& loops,
                             std::vector<CRing2D<float>>* regions, std::vector<std::vector<int>>* lists,
                             SLoopTouches* touches);

} // namespace VOQ
