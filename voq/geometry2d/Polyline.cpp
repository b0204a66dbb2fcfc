/*
 * Implements the polyline helpers: densifying by linear interpolation, dropping vertices by
 * turning angle, moving-average smoothing, self-crossing removal handed to
 * detail::RemoveSelfCrossings, and spike removal by a nearest-successor search. Each helper either
 * reads a pointer and count into a caller's vector, or edits a vector in place. Only the type
 * instances listed at the end exist.
 */
#include "voq/geometry2d/Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/geometry2d/detail/SelfCrossing.h"

namespace VOQ {

namespace {

using detail::Dif;
using detail::kHalfPi;
using detail::kPi;
using detail::Sq2;

} // namespace

template <class T>
void DensifyVertex(const CPt2D<T>* pts, int n, bool closed, double spacing, std::vector<CPt2D<T>>* out)
{
    out->clear();
    // A spacing of 0 would ask for endless points on every edge.
    if (n <= 0 || !(spacing > 0)) return;
    // For a closed polyline, prev starts at the last vertex, so the closing edge into pts[0] is
    // densified first. For an open one, pts[0] is emitted as is and the edges start at vertex 1.
    CPt2D<T> prev = closed ? pts[n - 1] : pts[0];
    int first = 0;
    if (!closed) {
        out->push_back(pts[0]);
        first = 1;
    }
    for (int i = first; i < n; ++i) {
        const CPt2D<T>& q = pts[i];
        double len = std::sqrt(Sq2(q, prev));
        // For example, an edge of length 10 with spacing 3 gives trunc(2.83) = 2 points, at t =
        // 1/3 and 2/3. Length 1 gives a negative m and so no points.
        double m = std::trunc(len / spacing - 0.5);
        // The clamp keeps the conversion defined for huge ratios. A NaN m fails m > 0 and yields
        // 0.
        int count = (m > 0) ? (m < 2147483647.0 ? static_cast<int>(m) : 2147483647) : 0;
        const double px = static_cast<double>(prev.x), py = static_cast<double>(prev.y);
        const double qx = static_cast<double>(q.x), qy = static_cast<double>(q.y);
        for (int k = 1; k <= count; ++k) {
            double t = static_cast<double>(k) / (static_cast<double>(count) + 1.0);
            out->push_back(
                CPt2D<T>(CoordCast<T>((1 - t) * px + t * qx), CoordCast<T>((1 - t) * py + t * qy)));
        }
        out->push_back(q);
        prev = q;
    }
}

template <class T> void ReduceVertex(std::vector<CPt2D<T>>* pts, bool closed, double angle)
{
    std::vector<CPt2D<T>>& v = *pts;
    size_t p = 0;
    // The size test stops the pass at 2 vertices. p only advances on a keep, so the loop ends when
    // p passes the last vertex.
    while (p < v.size() && v.size() >= 3) {
        const size_t n = v.size();
        double ang;
        // pi/2 passes the test below for any angle up to pi/2, so open ends are kept then.
        if (!closed && (p == 0 || p == n - 1)) {
            ang = kHalfPi;
        } else {
            const CPt2D<T>& a = v[(p + n - 1) % n];
            const CPt2D<T>& b = v[(p + 1) % n];
            const CPt2D<T>& o = v[p];
            double ux = Dif(a.x, o.x), uy = Dif(a.y, o.y), wx = Dif(b.x, o.x), wy = Dif(b.y, o.y);
            // The absolute atan2 of cross and dot is the unsigned angle between the two arms, in
            // [0, pi].
            ang = std::fabs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy));
        }
        if (ang >= angle && kPi - ang >= angle) {
            ++p;
        } else {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(p));
            // Stepping back re-judges the previous vertex, whose neighbour has just changed.
            if (p > 0) --p;
        }
    }
}

template <class T>
void SmoothVertex(const CPt2D<T>* pts, int n, bool closed, int window, std::vector<CPt2D<T>>* out)
{
    out->clear();
    if (n <= 0) return;
    out->assign(pts, pts + n);
    if (!closed && n < 3) return;
    // For example, window 4 becomes 5 and h = 2, and window 2 becomes 3 and h = 1.
    const int h = (std::max(window, 3) | 1) / 2;
    // An open polyline skips its first and last vertex, which keep their input values.
    const int lo = closed ? 0 : 1, hi = closed ? n : n - 1;
    for (int k = lo; k < hi; ++k) {
        double sx = 0, sy = 0;
        for (long long d = -h; d <= h; ++d) {
            long long idx = k + d;
            if (closed)
                idx = ((idx % n) + n) % n;
            else
                idx = std::min<long long>(std::max<long long>(idx, 0), n - 1);
            sx += static_cast<double>(pts[idx].x);
            sy += static_cast<double>(pts[idx].y);
        }
        // The divisor stays 2h + 1 even when clamping repeats an end vertex, so repeated ends
        // weigh more near the ends.
        const double w = 2.0 * h + 1.0;
        (*out)[k] = CPt2D<T>(CoordCast<T>(sx / w), CoordCast<T>(sy / w));
    }
}

template <class T> bool RemoveIntsec(std::vector<CPt2D<T>>* pts, bool closed)
{
    return detail::RemoveSelfCrossings(pts, closed, nullptr);
}

template <class T> void RemoveSpike(std::vector<CPt2D<T>>* pts, int window)
{
    std::vector<CPt2D<T>>& v = *pts;
    if (v.size() < 4) return;
    // The search window is capped at half the vertex count.
    int c = std::min(window, static_cast<int>(v.size()) / 2);
    int i = 0;
    while (i < static_cast<int>(v.size())) {
        const int s = static_cast<int>(v.size());
        const int next = (i + 1) % s;
        int g = next;
        if (c >= 1) {
            double best = std::numeric_limits<double>::infinity();
            for (int k = 1; k <= c; ++k) {
                int idx = (i + k) % s;
                double d = Sq2(v[i], v[idx]);
                // Using <= lets the later of equally near vertices win.
                if (d <= best) {
                    best = d;
                    g = idx;
                }
            }
        }
        // When g is the immediate successor, there is nothing between them to erase.
        if (g != next) {
            if (g > i) {
                // Erasing i + 1 .. g - 1 makes the old vertex g the new successor of i.
                v.erase(v.begin() + i + 1, v.begin() + g);
            } else {
                // The window wrapped: drop the tail after i and the head
                // before g; i is then the last vertex and the scan ends.
                v.erase(v.begin() + i + 1, v.end());
                v.erase(v.begin(), v.begin() + g);
                return;
            }
            if (v.size() < 4) return;
            // The window is re-capped because the vertex count shrank.
            c = std::min(c, static_cast<int>(v.size()) / 2);
        }
        ++i;
    }
}

template void DensifyVertex<float>(const CPt2D<float>*, int, bool, double, std::vector<CPt2D<float>>*);
template void ReduceVertex<int>(std::vector<CPt2D<int>>*, bool, double);
template void ReduceVertex<float>(std::vector<CPt2D<float>>*, bool, double);
template void ReduceVertex<double>(std::vector<CPt2D<double>>*, bool, double);
template void SmoothVertex<float>(const CPt2D<float>*, int, bool, int, std::vector<CPt2D<float>>*);
template void SmoothVertex<double>(const CPt2D<double>*, int, bool, int, std::vector<CPt2D<double>>*);
template bool RemoveIntsec<int>(std::vector<CPt2D<int>>*, bool);
template bool RemoveIntsec<float>(std::vector<CPt2D<float>>*, bool);
template bool RemoveIntsec<double>(std::vector<CPt2D<double>>*, bool);
template void RemoveSpike<double>(std::vector<CPt2D<double>>*, int);

} // namespace VOQ
