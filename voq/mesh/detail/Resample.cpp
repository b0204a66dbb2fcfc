#include "voq/mesh/detail/Resample.h"

#include <cmath>

namespace VOQ {
namespace detail {

namespace {

double SegLen(const CPt3D<float>& a, const CPt3D<float>& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

int ResamplePolyline(const CPt3D<float>* pts, int n, bool closed, std::vector<CPt3D<float>>* out, double d)
{
    out->clear();
    if (n < 1 || !(d > 0) || !std::isfinite(d)) return 0;
    const int nSeg = closed ? n : n - 1;
    auto segEnd = [&](int i) -> const CPt3D<float>& { return pts[i + 1 < n ? i + 1 : 0]; };
    double L = 0;
    for (int i = 0; i < nSeg; ++i) L += SegLen(pts[i], segEnd(i));
    if (!std::isfinite(L)) return 0;

    if (!(d < L)) {
        double sx = 0, sy = 0, sz = 0;
        for (int i = 0; i < n; ++i) {
            sx += pts[i].x;
            sy += pts[i].y;
            sz += pts[i].z;
        }
        out->push_back(
            CPt3D<float>(static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)));
        return 1;
    }

    const double fcount = std::floor(L / d) + 1;
    if (fcount > static_cast<double>(kResampleMaxPoints)) return -1;
    const long long count = static_cast<long long>(fcount);
    out->reserve(static_cast<size_t>(count));
    out->push_back(pts[0]);

    // Sample k lies at arc length k d; seg walks forward over the segments,
    // base being the arc length at the start of segment seg.
    int seg = 0;
    double base = 0, len = nSeg > 0 ? SegLen(pts[0], segEnd(0)) : 0;
    for (long long k = 1; k < count; ++k) {
        const double t = static_cast<double>(k) * d;
        while (seg + 1 < nSeg && t > base + len) {
            base += len;
            ++seg;
            len = SegLen(pts[seg], segEnd(seg));
        }
        const CPt3D<float>& A = pts[seg];
        const CPt3D<float>& B = segEnd(seg);
        double f = len > 0 ? (t - base) / len : 0.0;
        // Rounding in the summed lengths may leave the last sample a hair
        // beyond the final segment; it stays on it.
        if (f > 1) f = 1;
        if (f < 0) f = 0;
        const float dx = B.x - A.x, dy = B.y - A.y, dz = B.z - A.z;
        out->push_back(CPt3D<float>(static_cast<float>(A.x + dx * f), static_cast<float>(A.y + dy * f),
                                    static_cast<float>(A.z + dz * f)));
    }
    return static_cast<int>(out->size());
}

} // namespace detail
} // namespace VOQ
