// The groups and solid records of a BasicShape figure, and the surface
// points its solids make: shared by the primitive list reader, which holds a
// list to the point budget before it makes a figure, and the shape object,
// which builds the solids and holds any shape figure to the same budget.
#pragma once

#include <cstdint>
#include <vector>

#include "voq/figure/FigTypes.h"

namespace VOQ {
namespace detail {

// Most surface points a solid may derive from its parameters, and all the
// solids of one shape together: counts from figure data beyond it leave a
// solid empty, and records past it in a shape are left out, instead of
// allocating and drawing without bound.
constexpr int64_t kMaxSolidPoints = 1000000;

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

// The surface points the solid of a usable record will have (0 when its
// counts leave it empty): the points its own limit holds, so that one solid
// at that limit fits a shape's budget. Its triangles are at most four a
// point; a torus has besides one ring centre for every three points at most.
int64_t SolidRecordCost(int code, const float* p);

// One running counter a kind of solid (codes 10 .. 16), starting at 0 for
// the whole shape.
struct SSolidCounters {
    int next[7] = {0, 0, 0, 0, 0, 0, 0};
    int64_t points = 0;     // surface points of the solids admitted so far
    int64_t overBudget = 0; // usable records left out for the point budget
};

// Calls f(pos, entry, j) for every complete record of the solid group grp
// whose record is usable and fits the point budget that all solids of the
// shape share (kMaxSolidPoints, one solid's worth: a short figure could
// otherwise ask for millions of points): pos its first float, entry its
// index in the kind's solid list, j its record number within the group
// (usable or not, for the sample step). Records past the budget are skipped
// like unusable ones and counted; reading the shape says how many. The
// kind's counter advances by one for each record admitted.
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
        if (cost > kMaxSolidPoints - counters->points) {
            ++counters->overBudget;
            continue;
        }
        counters->points += cost;
        f(pos, next, j);
        ++next;
    }
}

// The usable solid records of the channels (vertex floats, group starts,
// group codes) that a shape leaves out for the point budget.
int64_t SolidRecordsOverBudget(const std::vector<float>& x, const std::vector<float>& y,
                               const std::vector<float>& z);

} // namespace detail
} // namespace VOQ
