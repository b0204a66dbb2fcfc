// The one walk over the groups and solid records of a shape, shared by its
// drawing, feedback, triangle extraction, triangle count, edits and writers,
// so that they all agree on which groups are valid, which elements are
// complete and which solid belongs to which record.
#pragma once

#include <cstdint>
#include <vector>

#include "voq/figure/FigTypes.h"
#include "voq/figure/detail/ShapeSolids.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

class CglShape;

namespace detail {

// Normal k of group g (normals of group g start at starts[g] and end where
// those of group g + 1 begin), or null when the group has no such normal.
inline const CPt3D<float>* GroupNormal(const std::vector<int32_t>& starts,
                                       const std::vector<CPt3D<float>>& normals, int g, int k)
{
    if (g < 0 || static_cast<size_t>(g) >= starts.size() || k < 0) return nullptr;
    const int64_t size = static_cast<int64_t>(normals.size());
    const int64_t limit = static_cast<size_t>(g) + 1 < starts.size() ? starts[g + 1] : size;
    const int64_t at = int64_t(starts[g]) + k;
    if (at >= limit || at >= size) return nullptr;
    return &normals[static_cast<size_t>(at)];
}

// The shape's triangle soup as CglShape::GetTri gives it; with lockOrder the
// triangles of triangle groups keep the model file's own corner order (the
// stored third, second, first vertex) instead of starting at the second.
// Returns the float count; *whole (may be null) tells whether every
// triangle was gathered (false when memory ran out on the way).
int ShapeSoup(const CglShape& s, std::vector<float>* tri, std::vector<SColor>* colors, bool lockOrder,
              bool* whole = nullptr);

// Calls f(solid) with entry `entry` of the solid list of the code (10 .. 16);
// Shape is CglShape or const CglShape.
template <class Shape, class F> void WithSolid(Shape& s, int code, int entry, F&& f)
{
    switch (code) {
    case PRIM_CUBE: f(s.cubes[entry]); break;
    case PRIM_PIPE: f(s.pipes[entry]); break;
    case PRIM_PYRAMID: f(s.pyramids[entry]); break;
    case PRIM_FRUSTUM: f(s.frusta[entry]); break;
    case PRIM_SPHERE: f(s.spheres[entry]); break;
    case PRIM_TORUS: f(s.tori[entry]); break;
    default: f(s.legos[entry]); break;
    }
}

// The sample step in use: a setting below 1 counts as 1. Element loops with
// a step run in 64 bits, so that a huge step cannot overflow a float index.
inline int64_t SampleStep(int sample) { return sample > 1 ? sample : 1; }

// A stored vertex in the model frame.
inline CPt3D<float> ModelPt(const float* v) { return CPt3D<float>(v[0], v[2], v[1]); }

} // namespace detail
} // namespace VOQ
