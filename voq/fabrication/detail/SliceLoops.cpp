/*
 * Helpers for the section loops of the slice models: ordering loops by centroid, the closing
 * tolerance and kept-loop rule, and the projection onto the two axes left once the slicing axis is
 * dropped.
 */
#include "voq/fabrication/detail/SliceLoops.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VOQ {
namespace detail {

namespace {

// Mean of the points, summed in double. An empty loop would divide by zero, which
// SortLoopsByCentroid avoids by removing empty loops first.
CPt3D<double> Mean(const std::vector<CPt3D<float>>& loop)
{
    CPt3D<double> s(0, 0, 0);
    for (const auto& p : loop) {
        s.x += p.x;
        s.y += p.y;
        s.z += p.z;
    }
    const double n = static_cast<double>(loop.size());
    return CPt3D<double>(s.x / n, s.y / n, s.z / n);
}

// Strict lexicographic order on (z, y, x), so equal centroids compare false both ways and never
// swap.
bool Before(const CPt3D<double>& a, const CPt3D<double>& b)
{
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

} // namespace

void SortLoopsByCentroid(SliceLoops* loops)
{
    loops->erase(std::remove_if(loops->begin(), loops->end(), [](const auto& l) { return l.empty(); }),
                 loops->end());
    std::vector<CPt3D<double>> c;
    c.reserve(loops->size());
    for (const auto& l : *loops) c.push_back(Mean(l));
    // Each centroid is swapped along with its loop so that c[i] keeps matching (*loops)[i]; the
    // vector swap moves the points without copying them.
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = i + 1; j < c.size(); ++j)
            if (Before(c[j], c[i])) {
                std::swap(c[i], c[j]);
                (*loops)[i].swap((*loops)[j]);
            }
}

double LoopTolerance(const CCube<float>& cube)
{
    const double dx = static_cast<double>(cube.right) - cube.left;
    const double dy = static_cast<double>(cube.bottom) - cube.top;
    const double dz = static_cast<double>(cube.back) - cube.front;
    return 0.001 * std::max(dx, std::max(dy, dz));
}

bool KeepLoop(const std::vector<CPt3D<float>>& loop, double tol, bool* closed)
{
    *closed = false;
    if (loop.empty()) return false;
    const CPt3D<float>& a = loop.front();
    const CPt3D<float>& b = loop.back();
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    *closed = std::sqrt(dx * dx + dy * dy + dz * dz) < tol;
    // In a closed loop the last point stands for the first, so 4 points give 3 distinct corners,
    // the same as an open loop of 3.
    return loop.size() >= (*closed ? 4u : 3u);
}

CPt2D<float> DropAxis(const CPt3D<float>& p, int axis, double scale)
{
    if (axis == 0) return CPt2D<float>(static_cast<float>(p.y * scale), static_cast<float>(p.z * scale));
    if (axis == 1) return CPt2D<float>(static_cast<float>(p.x * scale), static_cast<float>(p.z * scale));
    return CPt2D<float>(static_cast<float>(p.x * scale), static_cast<float>(p.y * scale));
}

} // namespace detail
} // namespace VOQ
