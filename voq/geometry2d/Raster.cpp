/*
 * Rasterises lines and circles into lists of integer pixels. Integer segments use a Bresenham
 * error-term walk. Real segments are first clipped to a rectangle by IntsecLnRc, then walked by
 * RealLine, a DDA that advances one pixel along the major axis and adds a minor step formed in S.
 * CirclePoints builds one octant by a midpoint walk and mirrors it into the full ring. Each
 * function overwrites out and returns the number of points written.
 */
#include "voq/geometry2d/Raster.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "voq/geometry2d/Intersect.h"
#include "voq/geometry2d/detail/Arith.h"

namespace VOQ {

namespace {

using detail::RoundHalfAway;

// Digital differential analyser between real end points. S is the type in
// which the minor-axis step is formed (float for the float form).
template <class S> int RealLine(double x0, double y0, double x1, double y1, std::vector<CPt2D<int>>* out)
{
    // End points are rounded half away from zero, and the pixel count is the larger rounded span
    // plus 1.
    const int rx0 = RoundHalfAway(x0), ry0 = RoundHalfAway(y0);
    const int rx1 = RoundHalfAway(x1), ry1 = RoundHalfAway(y1);
    // 64-bit differences keep spans such as INT_MIN to INT_MAX from overflowing.
    const int64_t dx = std::llabs(static_cast<int64_t>(rx1) - rx0);
    const int64_t dy = std::llabs(static_cast<int64_t>(ry1) - ry0);
    const int64_t count = (dx > dy ? dx : dy) + 1;
    out->assign(static_cast<size_t>(count), CPt2D<int>(rx0, ry0));
    if (dx < dy) {
        const int sy = ry0 < ry1 ? 1 : -1;
        // The minor step is divided in S, so the float form keeps single-precision rounding. The
        // walk accumulates in double from the unrounded start.
        const double step = static_cast<double>(static_cast<S>(static_cast<S>(x1 - x0) / static_cast<S>(dy)));
        double x = x0;
        int y = ry0;
        for (int64_t k = 1; k < count; ++k) {
            x += step;
            y += sy;
            (*out)[k] = CPt2D<int>(RoundHalfAway(x), y);
        }
    } else {
        const int sx = rx0 < rx1 ? 1 : -1;
        const double step =
            dx > 0 ? static_cast<double>(static_cast<S>(static_cast<S>(y1 - y0) / static_cast<S>(dx))) : 0.0;
        double y = y0;
        int x = rx0;
        for (int64_t k = 1; k < count; ++k) {
            y += step;
            x += sx;
            (*out)[k] = CPt2D<int>(x, RoundHalfAway(y));
        }
    }
    return static_cast<int>(count);
}

} // namespace

int LinePoints(const CPt2D<int>& p0, const CPt2D<int>& p1, std::vector<CPt2D<int>>* out)
{
    const int64_t dx = std::llabs(static_cast<int64_t>(p0.x) - p1.x);
    const int64_t dy = std::llabs(static_cast<int64_t>(p0.y) - p1.y);
    const int64_t count = (dx > dy ? dx : dy) + 1;
    out->assign(static_cast<size_t>(count), p0);
    const int sx = p0.x < p1.x ? 1 : -1;
    const int sy = p0.y < p1.y ? 1 : -1;
    int x = p0.x, y = p0.y;
    // r holds the minor-axis error. For example, (0,0) to (5,2) gives (1,0), (2,1), (3,1), (4,2),
    // (5,2). A tie 2r == dx does not step.
    int64_t r = 0;
    if (dx < dy) {
        for (int64_t k = 1; k < count; ++k) {
            y += sy;
            r += dx;
            if (2 * r > dy) {
                x += sx;
                r -= dy;
            }
            (*out)[k] = CPt2D<int>(x, y);
        }
    } else {
        for (int64_t k = 1; k < count; ++k) {
            x += sx;
            r += dy;
            if (2 * r > dx) {
                y += sy;
                r -= dx;
            }
            (*out)[k] = CPt2D<int>(x, y);
        }
    }
    return static_cast<int>(count);
}

template <class T>
int LinePoints(const CPt2D<T>& p0, const CPt2D<T>& p1, const CRect<int>& rc, std::vector<CPt2D<int>>* out)
{
    out->clear();
    CLine2D<T> seg(p0, p1);
    // A segment that misses the rectangle leaves out empty and returns 0. Only the clipped copy
    // seg is rasterised.
    if (!IntsecLnRc(rc, &seg)) return 0;
    if constexpr (std::is_integral_v<T>)
        return LinePoints(seg.start, seg.end, out);
    else
        return RealLine<T>(seg.start.x, seg.start.y, seg.end.x, seg.end.y, out);
}

template <class T> int LinePoints(CLine2D<T>& seg, const CRect<int>& rc, std::vector<CPt2D<int>>* out)
{
    out->clear();
    // seg itself is passed to IntsecLnRc, so any change the clip makes to it reaches the caller.
    if (!IntsecLnRc(rc, &seg)) return 0;
    return RealLine<T>(seg.start.x, seg.start.y, seg.end.x, seg.end.y, out);
}

int CirclePoints(const CPt2D<int>& c, int r, std::vector<CPt2D<int>>* out)
{
    out->clear();
    // A zero or negative radius yields no pixels.
    if (r <= 0) return 0;

    // First octant from (r, 0) towards the diagonal; y grows by one per pixel,
    // so it ends after at most r + 1 pixels.
    std::vector<CPt2D<int>> oct;
    int64_t x = r, y = 0, d = 0;
    oct.push_back(CPt2D<int>(r, 0));
    for (int64_t guard = 0; guard <= r; ++guard) {
        // This is the midpoint test on the error d. For r = 2 the octant is (2,0), (2,1), and the
        // walk stops when the next x would not exceed y.
        const bool xstep = 2 * d + 4 * y + 3 - 2 * x > 0;
        const int64_t nx = xstep ? x - 1 : x;
        d += xstep ? 2 * y + 2 - 2 * x : 2 * y + 1;
        if (!(nx > y)) break;
        x = nx;
        ++y;
        oct.push_back(CPt2D<int>(static_cast<int>(x), static_cast<int>(y)));
    }

    // Quarter from (r, 0) to (0, r).
    std::vector<CPt2D<int>> q(oct);
    // A final point on the diagonal mirrors onto itself, so it is skipped to avoid a duplicate.
    const bool diag = oct.back().x == oct.back().y;
    for (size_t i = oct.size() - (diag ? 1 : 0); i-- > 0;) q.push_back(CPt2D<int>(oct[i].y, oct[i].x));

    // Half to (-r, 0), then the whole circle.
    std::vector<CPt2D<int>> h(q);
    // Starting below the last index skips (0, r), whose mirror is itself.
    for (size_t i = q.size() - 1; i-- > 0;) h.push_back(CPt2D<int>(-q[i].x, q[i].y));
    std::vector<CPt2D<int>>& all = *out;
    all = h;
    // Skipping the first and last entries leaves out (r, 0) and (-r, 0). For r = 2 the ring has 12
    // pixels.
    for (size_t i = h.size() - 1; i-- > 1;) all.push_back(CPt2D<int>(h[i].x, -h[i].y));

    for (auto& p : all) {
        p.x += c.x;
        p.y += c.y;
    }
    return static_cast<int>(all.size());
}

template int LinePoints<int>(const CPt2D<int>&, const CPt2D<int>&, const CRect<int>&,
                             std::vector<CPt2D<int>>*);
template int LinePoints<float>(const CPt2D<float>&, const CPt2D<float>&, const CRect<int>&,
                               std::vector<CPt2D<int>>*);
template int LinePoints<double>(const CPt2D<double>&, const CPt2D<double>&, const CRect<int>&,
                                std::vector<CPt2D<int>>*);
template int LinePoints<double>(CLine2D<double>&, const CRect<int>&, std::vector<CPt2D<int>>*);

} // namespace VOQ
