// Solid records of BasicShape figures: which can be built, and the surface
// points each makes.
#include "voq/figure/detail/ShapeSolids.h"

#include <algorithm>
#include <cmath>

#include "voq/figure/FigFile.h"
#include "voq/figure/detail/FigElement.h"

namespace VOQ {
namespace detail {

namespace {

// True when d truncated toward zero lands in the int range: 2147483647.9 fits, 2147483648.0 does
// not, and NaN fails both comparisons.
bool CountFits(double d) { return d > -2147483649.0 && d < 2147483648.0; }

} // namespace

bool SolidRecordUsable(int code, const float* p)
{
    // The floats each kind reads (the others of a record are free).
    int read = 0;
    switch (code) {
    case PRIM_CUBE: read = 6; break;
    case PRIM_SPHERE: read = 5; break;
    case PRIM_PYRAMID: read = 8; break;
    case PRIM_PIPE:
    case PRIM_FRUSTUM:
    case PRIM_TORUS:
    case PRIM_LEGO: read = 9; break;
    default: return false;
    }
    for (int k = 0; k < read; ++k) {
        // Float 7 of a LEGO record is not checked and may be non-finite.
        if (code == PRIM_LEGO && k == 7) continue;
        if (!std::isfinite(p[k])) return false;
    }
    switch (code) {
    case PRIM_PIPE:
    // Each kind's count is read at its own index: float 8 for pipes and frustums, float 7 for
    // pyramids and tori, float 4 for spheres.
    case PRIM_FRUSTUM: return CountFits(RoundedCount(p[8]));
    case PRIM_PYRAMID: return CountFits(RoundedCount(p[7]));
    case PRIM_SPHERE: return CountFits(RoundedCount(p[4]));
    case PRIM_TORUS: return CountFits(RoundedCount(p[7]));
    // LEGO counts are checked unrounded because the cost truncates them instead of rounding.
    case PRIM_LEGO: return CountFits(p[6]) && CountFits(p[8]);
    default: return true;
    }
}

int64_t SolidRecordCost(int code, const float* p)
{
    // Mirrors how each solid derives its point count from the record; a
    // count that leaves the solid empty costs nothing.
    auto bounded = [](double n) -> int64_t {
        // A count above kMaxSolidPoints costs 0, as such a solid is built empty.
        return n > double(kMaxSolidPoints) ? 0 : static_cast<int64_t>(n);
    };
    switch (code) {
    case PRIM_CUBE: return 8;
    case PRIM_PIPE:
    // There are two points per step: a count of 15.6 rounds to 16 and costs 32.
    case PRIM_FRUSTUM: return bounded(2.0 * std::max(0, static_cast<int>(RoundedCount(p[8]))));
    case PRIM_PYRAMID: return bounded(std::max(0, static_cast<int>(RoundedCount(p[7]))));
    case PRIM_SPHERE: {
        const int c = static_cast<int>(RoundedCount(p[4]));
        // c / 2 is integer division. c = 10 gives 5 x 10 = 50 points, and c = 4 gives 3 x 4 = 12.
        const double l = c <= 5 ? 3 : c / 2, m = c <= 2 ? 3 : c;
        return bounded(l * m);
    }
    case PRIM_TORUS: {
        const int c = static_cast<int>(RoundedCount(p[7]));
        const double m = c <= 2 ? 3 : c;
        // p[7] = 11.6 gives m = 12, and with p[8] = 2 and p[6] = 1, k = 24.5 floors to 24, for 288
        // points.
        const double k = double(float(m) * p[8] / p[6]) + 0.5;
        return bounded(m * (k >= 3 ? std::floor(k) : 3.0));
    }
    default: {
        const double nx = std::max(0.0, std::trunc(double(p[6]))),
                     ny = std::max(0.0, std::trunc(double(p[8])));
        // For a LEGO record, nx = 2 and ny = 3 cost 8 + 72 x 6 = 440 points.
        return 8 + bounded(72.0 * nx * ny);
    }
    }
}

int64_t SolidRecordsOverBudget(const std::vector<float>& x, const std::vector<float>& y,
                               const std::vector<float>& z)
{
    // Fresh counters give this shape the whole one-shape budget, and the empty callback leaves
    // only the skip count.
    SSolidCounters counters;
    ForEachShapeGroup(x, y, z, [&](const SShapeGroup& grp) {
        ForEachSolidRecord(x.data(), grp, &counters, [](int, int, int) {});
    });
    return counters.overBudget;
}

// The block holds the x, y and z channels back to back, each element of its type's size, and every
// element is converted to float as it is read.
int64_t FigureSolidPoints(const SFigHeader& h, const unsigned char* block)
{
    if (h.figType != FIG_BASICSHAPE || !h.IsValid() || block == nullptr) return 0;
    if (h.xCount < 0 || h.yCount < 0 || h.zCount < 0) return 0;
    // The shape object reads no figure whose group starts and group codes
    // differ in number: it builds no solid of it.
    if (h.yCount != h.zCount) return 0;
    const int xs = DataTypeSize(h.xType), ys = DataTypeSize(h.yType), zs = DataTypeSize(h.zType);
    const unsigned char* px = block;
    const unsigned char* py = px + static_cast<int64_t>(h.xCount) * xs;
    const unsigned char* pz = py + static_cast<int64_t>(h.yCount) * ys;
    auto y = [&](size_t g) { return ConvertElem<float>(py + g * ys, h.yType); };
    auto z = [&](size_t g) { return ConvertElem<float>(pz + g * zs, h.zType); };
    // Nine floats cover the largest record size, and the buffer is refilled on every call.
    float rec[9];
    auto record = [&](int pos, int size) {
        for (int k = 0; k < size; ++k)
            rec[k] = ConvertElem<float>(px + static_cast<int64_t>(pos + k) * xs, h.xType);
        return static_cast<const float*>(rec);
    };
    SSolidCounters counters;
    ForEachShapeGroupOf(
        h.xCount, static_cast<size_t>(h.yCount), static_cast<size_t>(h.zCount), y, z,
        [&](const SShapeGroup& grp) { ForEachSolidRecordOf(record, grp, &counters, [](int, int, int) {}); });
    return counters.points;
}

int64_t DocSolidPoints(const CFigFile& doc)
{
    int64_t points = 0;
    // Each figure adds at most kMaxSolidPoints, and the sum itself is not capped.
    for (int i = 0; i < doc.FigCount(); ++i)
        points += FigureSolidPoints(*doc.GetHeader(i), static_cast<const unsigned char*>(doc.XPtr(i)));
    return points;
}

} // namespace detail
} // namespace VOQ
