// The one walk over the groups and solid records of a shape, shared by its
// drawing, feedback, triangle extraction, triangle count, edits and writers,
// so that they all agree on which groups are valid, which elements are
// complete and which solid belongs to which record.
#pragma once

#include <cstdint>
#include <vector>

#include "voq/figure/FigTypes.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

class CglShape;

namespace detail {

// A valid group: floats start .. end - 1 of the vertex channel.
struct SShapeGroup {
    int g = 0;     // group number
    int start = 0; // first float
    int end = 0;   // one past the last float
    int code = -1; // EPrimType; -1 for a slot that holds no code 0 .. 16

    int Floats() const { return end - start; }
    // Whole vertices.
    int Vertices() const { return (end - start) / 3; }
    // Complete elements of the given float size.
    int Count(int size) const { return (end - start) / size; }
};

// The group code of a type slot: its value truncated toward zero when it lies
// in 0 .. 16, else -1 (NaN included).
inline int ShapeGroupCode(float z) { return (z >= 0.0f && z < 17.0f) ? static_cast<int>(z) : -1; }

inline bool IsSolidCode(int code) { return code >= PRIM_CUBE && code <= PRIM_LEGO; }
// Floats of one record: 6 for boxes and spheres, 9 for the other solids, 0
// for codes that are no solid.
inline int SolidRecordSize(int code)
{
    if (!IsSolidCode(code)) return 0;
    return (code == PRIM_CUBE || code == PRIM_SPHERE) ? 6 : 9;
}

// Calls f(const SShapeGroup&) for every valid group, in order.
template <class F>
void ForEachShapeGroup(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                       F&& f)
{
    const int64_t nx = static_cast<int64_t>(x.size());
    const size_t ng = y.size() < z.size() ? y.size() : z.size();
    for (size_t g = 0; g < ng; ++g) {
        const int64_t start = FloatToIndex(y[g]);
        const int64_t end = g + 1 < y.size() ? FloatToIndex(y[g + 1]) : nx;
        if (start < 0 || start >= end || end > nx) continue;
        SShapeGroup grp;
        grp.g = static_cast<int>(g);
        grp.start = static_cast<int>(start);
        grp.end = static_cast<int>(end);
        grp.code = ShapeGroupCode(z[g]);
        f(static_cast<const SShapeGroup&>(grp));
    }
}

// A count parameter of a solid record: rounded (plus one half, then
// truncated) or truncated toward zero, computed in double.
inline double RoundedCount(float f) { return static_cast<double>(f) + 0.5; }

// True when the record at p (SolidRecordSize(code) floats) can be turned into
// a solid: every float the solid reads is finite and every count fits an int.
bool SolidRecordUsable(int code, const float* p);

// One running counter a kind of solid (codes 10 .. 16), starting at 0 for
// the whole shape.
struct SSolidCounters {
    int next[7] = {0, 0, 0, 0, 0, 0, 0};
    int64_t points = 0;     // surface points of the solids admitted so far
    int64_t overBudget = 0; // usable records left out for the point budget
};

// Most surface points all solids of one shape may have together: each solid
// is bounded on its own, but a short figure could otherwise ask for millions
// of them. Records beyond the budget are skipped like unusable ones; reading
// the shape says how many.
constexpr int64_t kMaxShapeSolidPoints = 16000000;

// The surface points the solid of a usable record will have (0 when its
// counts leave it empty).
int64_t SolidRecordCost(int code, const float* p);

// Calls f(pos, entry, j) for every complete record of the solid group grp
// whose record is usable and fits the point budget: pos its first float, entry its index in the kind's
// solid list, j its record number within the group (usable or not, for the
// sample step). The kind's counter advances by one for each usable record.
template <class F>
void ForEachSolidRecord(const float* x, const SShapeGroup& grp, SSolidCounters* counters, F&& f)
{
    const int size = SolidRecordSize(grp.code);
    if (size == 0) return;
    int& next = counters->next[grp.code - PRIM_CUBE];
    const int count = grp.Count(size);
    for (int j = 0; j < count; ++j) {
        const int pos = grp.start + j * size;
        if (!SolidRecordUsable(grp.code, x + pos)) continue;
        const int64_t cost = SolidRecordCost(grp.code, x + pos);
        if (cost > kMaxShapeSolidPoints - counters->points) {
            ++counters->overBudget;
            continue;
        }
        counters->points += cost;
        f(pos, next, j);
        ++next;
    }
}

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
