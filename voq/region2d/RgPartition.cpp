/*
 * Finds the smallest rotated rectangle around a point set and cuts a region into sheet-sized
 * pieces with it. MinBoundingBox turns four calipers, set on the convex hull's extreme vertices,
 * through a quarter turn and measures the box each time one of them meets a hull edge. Partition
 * pops pieces from a stack and measures each one. Any piece that fits the sheet in neither
 * orientation is halved with Split, and the halves are pushed back one level deeper.
 */
#include "voq/region2d/RgPartition.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "voq/geometry2d/Hull.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTwoPi = 6.283185307179586;

// (hi - lo + 1) in T, widened; ints in 64 bits so that no value overflows.
template <class T> double Extent1(T lo, T hi)
{
    // For int, lo = -2147483648 and hi = 2147483647 give 4294967296, which 32-bit arithmetic could
    // not hold.
    if constexpr (std::is_integral_v<T>)
        return static_cast<double>(static_cast<std::int64_t>(hi) - lo + 1);
    else
        return static_cast<double>(hi - lo + 1);
}

} // namespace

template <class T>
bool MinBoundingBox(const CPt2D<T>* pts, int n, CPt2D<double>* centre, CSize2D<double>* size, double* angle)
{
    if (n < 1 || pts == nullptr) return false;
    std::vector<CPt2D<T>> h;
    const int m = ConvexHull<T>(pts, n, &h);
    if (m < 1) return false;
    // A one-vertex hull (all points equal) has no edge to turn about.
    if (m == 1) {
        *centre = CPt2D<double>(static_cast<double>(h[0].x), static_cast<double>(h[0].y));
        *size = CSize2D<double>(1.0, 1.0);
        *angle = 0.0;
        return true;
    }
    // Caliper indices: 0 sits at the lowest y, 1 at the largest x, 2 at the largest y and 3 at the
    // smallest x. Ties go to the smaller x, smaller y, larger x and larger y respectively.
    int cal[4] = {0, 0, 0, 0};
    for (int k = 1; k < m; ++k) {
        const CPt2D<T>& p = h[k];
        const CPt2D<T>* c[4] = {&h[cal[0]], &h[cal[1]], &h[cal[2]], &h[cal[3]]};
        if (p.y < c[0]->y || (p.y == c[0]->y && p.x < c[0]->x)) cal[0] = k;
        if (p.x > c[1]->x || (p.x == c[1]->x && p.y < c[1]->y)) cal[1] = k;
        if (p.y > c[2]->y || (p.y == c[2]->y && p.x > c[2]->x)) cal[2] = k;
        if (p.x < c[3]->x || (p.x == c[3]->x && p.y > c[3]->y)) cal[3] = k;
    }
    // The start bound is the axis-aligned area with +1 extents, plus 100, so only a measured box
    // below this bound is kept.
    double best = Extent1(h[cal[0]].y, h[cal[2]].y) * Extent1(h[cal[3]].x, h[cal[1]].x) + 100.0;
    double rem[4] = {0, 0, 0, 0};
    double theta = 0.0;
    CPt2D<double> bc;
    CSize2D<double> bs;
    double ba = 0.0;
    bool found = false;
    // Each pass moves at least one caliper forward; the bound only guards
    // against angles that are not numbers.
    for (int pass = 0; pass < 4 * m + 8; ++pass) {
        // Only calipers that reached their edge get a new remaining angle. It is the direction of
        // the edge from their vertex to the next, taken in that caliper's frame (each frame a
        // quarter turn from the last), brought into [0, 2π) and made relative to the angle turned
        // so far.
        for (int i = 0; i < 4; ++i) {
            if (rem[i] > 0) continue;
            const CPt2D<T>& v = h[cal[i]];
            const CPt2D<T>& w = h[(cal[i] + 1) % m];
            const double dx = static_cast<double>(w.x - v.x), dy = static_cast<double>(w.y - v.y);
            double e = 0.0;
            switch (i) {
            case 0: e = std::atan2(dy, dx); break;
            case 1: e = std::atan2(-dx, dy); break;
            case 2: e = std::atan2(-dy, -dx); break;
            default: e = std::atan2(dx, -dy); break;
            }
            if (e < 0) e += kTwoPi;
            rem[i] = e - theta;
        }
        // Turns by the smallest remaining angle, so no caliper passes its edge.
        double step = rem[0];
        for (int i = 1; i < 4; ++i)
            if (rem[i] < step) step = rem[i];
        theta += step;
        const double c = std::cos(theta), s = std::sin(theta);
        double umin = 0, umax = 0, vmin = 0, vmax = 0;
        // The box at theta is spanned by the four caliper vertices projected on u = (cos, sin) and
        // v = (-sin, cos). Its centre is then rotated back into the input frame.
        for (int i = 0; i < 4; ++i) {
            const double x = static_cast<double>(h[cal[i]].x), y = static_cast<double>(h[cal[i]].y);
            const double u = x * c + y * s, v = -x * s + y * c;
            if (i == 0 || u < umin) umin = u;
            if (i == 0 || u > umax) umax = u;
            if (i == 0 || v < vmin) vmin = v;
            if (i == 0 || v > vmax) vmax = v;
        }
        const double area = (umax - umin) * (vmax - vmin);
        if (best > area) {
            best = area;
            bs = CSize2D<double>(umax - umin, vmax - vmin);
            const double uc = (umin + umax) * 0.5, vc = (vmin + vmax) * 0.5;
            bc = CPt2D<double>(uc * c - vc * s, uc * s + vc * c);
            ba = theta;
            found = true;
        }
        for (int i = 0; i < 4; ++i) {
            rem[i] -= step;
            if (rem[i] <= 0) cal[i] = (cal[i] + 1) % m;
        }
        if (!(theta < kHalfPi)) break;
    }
    if (!found) return false;
    // Converts the counter-clockwise turn to the header's angle convention, then makes cx the long
    // side. For example, ba = 0.3 with size (5, 2) becomes (2, 5) at about 1.271; since 1.271 is
    // not below π/4, it ends as (5, 2) at about -0.3.
    if (ba > 0) {
        std::swap(bs.cx, bs.cy);
        ba = kHalfPi - ba;
    }
    if (bs.cx < bs.cy) {
        std::swap(bs.cx, bs.cy);
        ba += ba < kQuarterPi ? kHalfPi : -kHalfPi;
    }
    *centre = bc;
    *size = bs;
    *angle = ba;
    return true;
}

template <class T> int CRing2D<T>::Partition(const CSize2D<T>& sheet, std::vector<CRing2D>* pieces) const
{
    pieces->clear();
    const double sx = static_cast<double>(sheet.cx), sy = static_cast<double>(sheet.cy);
    if (!(sx > 0) || !(sy > 0)) {
        std::cerr << "[CRing2D::Partition] The sheet must have positive sides.\n";
        return -1;
    }
    // Halvings beyond which a piece is given up: 2^16 pieces of one region
    // (256 sheets along each side) is far beyond any sheet layout, and the
    // bound keeps a tiny sheet from splitting for ever.
    constexpr int kMaxDepth = 16;
    // Pieces come off last-in first-out, so each piece is cut all the way down before its sibling
    // is looked at.
    std::vector<std::pair<CRing2D, int>> work;
    work.emplace_back(*this, 0);
    CLine2D<double> cut(0.0, 0.0, 1.0, 0.0);
    bool gave_up = false;
    while (!work.empty()) {
        CRing2D t = std::move(work.back().first);
        const int depth = work.back().second;
        work.pop_back();
        CPt2D<double> c;
        CSize2D<double> s;
        double ang = 0.0;
        // A piece that cannot be measured cannot be cut either.
        if (!MinBoundingBox<T>(t.m_orim.data(), static_cast<int>(t.m_orim.size()), &c, &s, &ang) ||
            (s.cx <= sx && s.cy <= sy) || (s.cx <= sy && s.cy <= sx)) {
            pieces->push_back(std::move(t));
            continue;
        }
        if (depth >= kMaxDepth) {
            gave_up = true;
            pieces->push_back(std::move(t));
            continue;
        }
        // MinBoundingBox makes cx the long side with ang its direction, so the cut runs at ang +
        // π/2 through the centre and halves the long side. The line is then turned into the a x +
        // b y = k form that Split takes.
        cut.SetAngle(s.cy <= s.cx ? ang + kHalfPi : ang, c);
        cut.SetCenter(c);
        double a = 0, b = 0, k = 0;
        cut.LineEqu(&a, &b, &k);
        std::vector<CRing2D> parts;
        bool shrinks = t.Split(a, b, k, &parts) > 0;
        // A split that hands back a piece as large as the whole (a cut that
        // only grazes it, or halves that round back to the same piece)
        // would repeat for ever.
        const double whole = t.Area();
        for (const CRing2D& q : parts)
            if (!(q.Area() < whole)) shrinks = false;
        if (!shrinks) {
            pieces->push_back(std::move(t));
            continue;
        }
        for (CRing2D& q : parts) work.emplace_back(std::move(q), depth + 1);
    }
    if (gave_up) std::cerr << "[CRing2D::Partition] Pieces still too large after the deepest halving.\n";
    // Pieces given up at kMaxDepth are still returned, so the count includes pieces that do not
    // fit.
    return static_cast<int>(pieces->size());
}

#define VOQ_PARTITION(T)                                                                                     \
    template bool MinBoundingBox<T>(const CPt2D<T>*, int, CPt2D<double>*, CSize2D<double>*, double*);        \
    template int CRing2D<T>::Partition(const CSize2D<T>&, std::vector<CRing2D<T>>*) const;

VOQ_PARTITION(int)
VOQ_PARTITION(float)
VOQ_PARTITION(double)

#undef VOQ_PARTITION

} // namespace VOQ
