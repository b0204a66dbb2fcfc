#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "region2d/LatticeLoops.h"
#include "voq/geometry2d/Distance.h"
#include "voq/region2d/detail/PolygonIndex.h"

using VOQ::CLine2D;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::detail::CPolygonIndex;

namespace {

// The index's answers beside the scans of the whole polygon: every point,
// segment and rectangle of the queries, and the edges near each segment
// (all whose boxes meet the segment's, in ascending order), and the bytes
// it holds within the bound known before it is built. Returns the
// first difference, empty when there is none.
template <class T>
std::string Differs(const std::vector<CPt2D<T>>& poly, const std::vector<CLine2D<T>>& queries)
{
    const CPolygonIndex<T> index(poly);
    if (!index.Usable()) return "";
    if (index.Bytes() > CPolygonIndex<T>::MostBytes(poly.size())) return "more bytes than MostBytes";
    const int n = static_cast<int>(poly.size());
    std::vector<CPt2D<double>> wide;
    for (const CPt2D<T>& p : poly) wide.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
    const auto at = [](const CLine2D<T>& s) {
        return "(" + std::to_string(static_cast<double>(s.start.x)) + ", " +
               std::to_string(static_cast<double>(s.start.y)) + ")-(" +
               std::to_string(static_cast<double>(s.end.x)) + ", " +
               std::to_string(static_cast<double>(s.end.y)) + ")";
    };
    std::vector<int> near;
    for (const CLine2D<T>& s : queries) {
        const CPt2D<double> q(static_cast<double>(s.start.x), static_cast<double>(s.start.y));
        if (index.PointIn(q) != VOQ::PointInPolygon<double, double>(q, wide.data(), n))
            return "point " + at(s);
        if (index.LineIn(s) != VOQ::LineInPolygon(s, poly.data(), n)) return "segment " + at(s);
        const CRect<T> rc(std::min(s.start.x, s.end.x), std::min(s.start.y, s.end.y),
                          std::max(s.start.x, s.end.x), std::max(s.start.y, s.end.y));
        if (index.RectIn(rc) != VOQ::RectInPolygon(rc, poly.data(), n)) return "rectangle " + at(s);
        index.EdgesNear(static_cast<double>(rc.left), static_cast<double>(rc.top),
                        static_cast<double>(rc.right), static_cast<double>(rc.bottom), &near);
        if (!std::is_sorted(near.begin(), near.end())) return "edges near " + at(s) + " out of order";
        for (int j = 0; j < n; ++j) {
            const CPt2D<T>&u = poly[static_cast<size_t>(j)],
                  &w = poly[static_cast<size_t>(j + 1 < n ? j + 1 : 0)];
            const bool clear = (u.x < rc.left && w.x < rc.left) || (u.x > rc.right && w.x > rc.right) ||
                               (u.y < rc.top && w.y < rc.top) || (u.y > rc.bottom && w.y > rc.bottom);
            if (!clear && !std::binary_search(near.begin(), near.end(), j))
                return "edge " + std::to_string(j) + " not near " + at(s);
        }
    }
    return "";
}

template <class T> T On(double v)
{
    if constexpr (std::is_same<T, int>::value)
        return static_cast<int>(std::llround(std::clamp(v, -2147483648.0, 2147483647.0)));
    else
        return static_cast<T>(v);
}

// A long level tooth of a comb, the i-th from the bottom.
void AddTooth(std::vector<CPt2D<double>>* v, int i)
{
    v->emplace_back(0, 2 * i);
    v->emplace_back(100, 2 * i);
    v->emplace_back(100, 2 * i + 1);
    v->emplace_back(0, 2 * i + 1);
}

// Polygons made to find where the index and the scans could part: points
// on a small lattice (shared x and y values, collinear and level edges,
// repeated points, self-crossing), a comb of long level teeth and a zigzag
// whose edges all span the whole width, a spiral, and chains of points on a
// slanted line, rounded, with edges far along the same line.
std::vector<CPt2D<double>> Hostile(lattice::SRng& r, int kind)
{
    std::vector<CPt2D<double>> v;
    const int n = 32 + r.Below(96);
    switch (kind) {
    case 0:
        for (int i = 0; i < n; ++i) v.emplace_back(r.Below(8), r.Below(8));
        break;
    case 1:
        for (int i = 0; i < n / 4; ++i) AddTooth(&v, i);
        v.emplace_back(-1, n / 4 * 2);
        v.emplace_back(-1, 0);
        break;
    case 2:
        for (int i = 0; i < n; ++i) v.emplace_back(i % 2 ? 100 : 0, i);
        v.emplace_back(-5, n);
        break;
    case 3:
        for (int i = 0; i < n; ++i)
            v.emplace_back((1 + 0.2 * i) * std::cos(0.3 * i), (1 + 0.2 * i) * std::sin(0.3 * i));
        for (int i = n - 1; i >= 0; --i)
            v.emplace_back((1.1 + 0.2 * i) * std::cos(0.3 * i), (1.1 + 0.2 * i) * std::sin(0.3 * i));
        break;
    default: {
        const double a = 4 * r.Unit() - 2, b = 2 * r.Unit() - 1;
        for (int i = 0; i < n; ++i) {
            const double x = i + 0.9 * r.Unit();
            v.emplace_back(x, a * x + b);
        }
        v.emplace_back(n + 1, a * (n + 1) + b + 3);
        v.emplace_back(-1, -a + b + 3);
        break;
    }
    }
    return v;
}

template <class T> void Sweep(uint64_t seed)
{
    lattice::SRng r(seed);
    for (int round = 0; round < 60; ++round) {
        const int kind = r.Below(5);
        // Scaled by a power of two, from tiny to huge (ints near 2^31),
        // sometimes by a tenth for rounding, and moved.
        double scale = 1, offset = 0;
        if (std::is_same<T, int>::value) {
            scale = std::ldexp(1.0, r.Below(22));
            if (r.Below(2)) offset = r.Below(2) ? 2147483000.0 - 200 * scale : -2147483000.0;
        } else {
            const int range = std::is_same<T, float>::value ? 200 : 1800;
            scale = std::ldexp(r.Below(4) == 0 ? 0.1 : 1.0, r.Below(range) - range / 2);
            if (r.Below(2)) offset = (r.Unit() - 0.5) * std::ldexp(scale, r.Below(40));
        }
        std::vector<CPt2D<T>> poly;
        for (const CPt2D<double>& p : Hostile(r, kind))
            poly.emplace_back(On<T>(p.x * scale + offset), On<T>(p.y * scale + offset));
        // Queries from the polygon's own points: its vertices, x of one with
        // y of another, points along its edges, and segments between them.
        const int n = static_cast<int>(poly.size());
        const auto pick = [&]() -> CPt2D<T> {
            const CPt2D<T>&a = poly[static_cast<size_t>(r.Below(n))],
                  &b = poly[static_cast<size_t>(r.Below(n))];
            switch (r.Below(4)) {
            case 0: return a;
            case 1: return CPt2D<T>(a.x, b.y);
            default: {
                const int i = r.Below(n);
                const CPt2D<T>&u = poly[static_cast<size_t>(i)],
                      &w = poly[static_cast<size_t>(i + 1 < n ? i + 1 : 0)];
                const double t = r.Below(2) ? r.Below(5) / 4.0 : r.Unit();
                return CPt2D<T>(On<T>(static_cast<double>(u.x) +
                                      (static_cast<double>(w.x) - static_cast<double>(u.x)) * t),
                                On<T>(static_cast<double>(u.y) +
                                      (static_cast<double>(w.y) - static_cast<double>(u.y)) * t));
            }
            }
        };
        std::vector<CLine2D<T>> queries;
        for (int q = 0; q < 40; ++q) queries.emplace_back(pick(), pick());
        ASSERT_EQ(Differs(poly, queries), "") << "seed " << seed << " round " << round << " kind " << kind;
    }
}

} // namespace

// Points of a chain along a slanted line, rounded off it, and a segment
// between two of them: the scan of all edges took an edge far along the
// line beyond the segment's end for a crossing (the rounding of the side
// tests), where the index reads only the edges near the segment. Both now
// leave out edges clear of the segment's box, and answer alike.
TEST(PolygonIndex, FarEdgesAlongASegmentsLineDoNotCrossIt)
{
    const std::vector<CPt2D<double>> poly = {{0.65744037626725726, -0.54116954147838259},
                                             {1.1471297071284681, -0.33936368565959329},
                                             {2.7706824663874219, 0.32971859447297358},
                                             {3.0771453433725009, 0.4560150017438741},
                                             {4.0562400287788796, 0.85950968391015381},
                                             {5.8226215090849935, 1.587453104096014},
                                             {6.0425446434006416, 1.6780856205465282},
                                             {7.5251834705129026, 2.2890958642235697},
                                             {8.1365452486259393, 2.5410441487206352},
                                             {9.264493869174153, 3.0058830217445398},
                                             {11, 6.7211024025591293},
                                             {-1, 1.7757827535349029}};
    std::vector<CLine2D<double>> chords;
    for (size_t i = 0; i < 10; ++i)
        for (size_t j = i + 1; j < 10; ++j) chords.emplace_back(poly[i], poly[j]);
    ASSERT_TRUE(CPolygonIndex<double>(poly).Usable());
    EXPECT_EQ(Differs(poly, chords), "");
    EXPECT_EQ(VOQ::LineInPolygon(CLine2D<double>(poly[0], poly[5]), poly.data(), 12), -1);
}

// The index answers every question as the scans of the whole polygon do,
// on polygons and questions made to part them, in every coordinate type.
TEST(PolygonIndex, AnswersAsTheScansOfTheWholePolygon)
{
    for (const uint64_t seed : {1u, 2u, 3u}) {
        Sweep<double>(seed);
        Sweep<float>(seed);
        Sweep<int>(seed);
    }
}

// Questions off the plane, and polygons the index cannot bound.
TEST(PolygonIndex, PointsOffThePlaneAndPolygonsItCannotBound)
{
    std::vector<CPt2D<double>> comb;
    for (int i = 0; i < 16; ++i) AddTooth(&comb, i);
    comb.emplace_back(-1, 32);
    comb.emplace_back(-1, 0);
    const CPolygonIndex<double> index(comb);
    ASSERT_TRUE(index.Usable());
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    for (const CPt2D<double>& q : {CPt2D<double>(inf, 0.5), CPt2D<double>(-inf, 0.5), CPt2D<double>(50, inf),
                                   CPt2D<double>(nan, 0.5), CPt2D<double>(50, nan), CPt2D<double>(nan, nan)})
        EXPECT_EQ(index.PointIn(q), (VOQ::PointInPolygon<double, double>(q, comb.data(), 66)))
            << q.x << " " << q.y;
    for (const double bad : {inf, nan, 0x1p600}) {
        std::vector<CPt2D<double>> poly = comb;
        poly[7].x = bad;
        EXPECT_FALSE(CPolygonIndex<double>(poly).Usable()) << bad;
    }
}
