#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "GridRegions.h"
#include "RegionTestUtil.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"
#include "voq/region2d/detail/EarWork.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using rgtest::Pts;

// Every triangle turns like the polygon and together they cover its area.
template <class T>
void ExpectCovers(const std::vector<CPt2D<T>>& poly, const std::vector<int>& idx, double area2)
{
    ASSERT_EQ(idx.size() % 3, 0u);
    double sum = 0;
    for (size_t k = 0; k < idx.size(); k += 3) {
        const double a = VOQ::Area2(poly[idx[k]], poly[idx[k + 1]], poly[idx[k + 2]]);
        EXPECT_GT(a * area2, 0) << "triangle " << k / 3;
        sum += a;
    }
    EXPECT_NEAR(sum, area2, 1e-9 * std::fabs(area2));
}

template <class T> class TriangulateTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(TriangulateTyped, CoordTypes);

} // namespace

TYPED_TEST(TriangulateTyped, ExactTrianglesAndOrder)
{
    using T = TypeParam;
    struct Case {
        const char* name;
        std::vector<CPt2D<T>> poly;
        std::vector<int> want;
    };
    const Case cases[] = {
        // Four equal keys: cut in queue order, 0 first, then 2.
        {"square", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {3, 0, 1, 1, 2, 3}},
        // A triangle is never an ear; the last-three rule writes it.
        {"triangle", Pts<T>({{0, 0}, {10, 0}, {0, 10}}), {0, 1, 2}},
        // Straight vertex 1 is a corner of the first ear (key 250, queued
        // before the equal key of vertex 2) and an ear only once 0 is cut.
        {"straight", Pts<T>({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}), {4, 0, 1, 1, 2, 3, 3, 4, 1}},
        // The repeated first vertex is dropped by its own test.
        {"closed rim", Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), {4, 1, 2, 2, 3, 4}},
        // Same orientation rules the other way round.
        {"reversed square", Pts<T>({{0, 10}, {10, 10}, {10, 0}, {0, 0}}), {3, 0, 1, 1, 2, 3}},
        {"two points", Pts<T>({{0, 0}, {10, 0}}), {}},
        {"collinear", Pts<T>({{0, 0}, {5, 0}, {10, 0}}), {}},
        // A figure eight whose signed area sums to 0.
        {"zero area", Pts<T>({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), {}},
    };
    for (const Case& c : cases) {
        std::vector<int> idx = {99};
        const int n = VOQ::TriangulatePolygon(c.poly.data(), static_cast<int>(c.poly.size()), &idx);
        EXPECT_EQ(idx, c.want) << c.name;
        EXPECT_EQ(n, static_cast<int>(c.want.size() / 3)) << c.name;
    }
}

TYPED_TEST(TriangulateTyped, ReflexOutlinesAreCovered)
{
    using T = TypeParam;
    const std::vector<std::vector<CPt2D<T>>> polys = {
        // Comb with three teeth.
        Pts<T>({{0, 0},
                {70, 0},
                {70, 40},
                {60, 40},
                {60, 10},
                {40, 10},
                {40, 40},
                {30, 40},
                {30, 10},
                {10, 10},
                {10, 40},
                {0, 40}}),
        // Star with collinear runs and a straight vertex next to a reflex one.
        Pts<T>({{0, 0},
                {20, 0},
                {40, 0},
                {30, 20},
                {50, 30},
                {30, 30},
                {20, 50},
                {10, 30},
                {-10, 30},
                {10, 20}}),
    };
    for (const auto& base : polys) {
        for (int flip = 0; flip < 2; ++flip) {
            auto poly = base;
            if (flip) std::reverse(poly.begin(), poly.end());
            std::vector<int> idx;
            const int n = static_cast<int>(poly.size());
            EXPECT_EQ(VOQ::TriangulatePolygon(poly.data(), n, &idx), n - 2);
            ExpectCovers(poly, idx, VOQ::Area2(poly.data(), n));
        }
    }
}

TYPED_TEST(TriangulateTyped, SpikeIsRemovedInFirstPass)
{
    using T = TypeParam;
    // The boundary runs up to (5, 20) and back down the same line: tip 4
    // goes, then 3 (tested again, now repeating 5) goes.
    const auto poly = Pts<T>({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 20}, {5, 10}, {0, 10}});
    std::vector<int> idx;
    EXPECT_EQ(VOQ::TriangulatePolygon(poly.data(), 7, &idx), 3);
    for (int k : idx) {
        EXPECT_NE(k, 3);
        EXPECT_NE(k, 4);
    }
    ExpectCovers(poly, idx, VOQ::Area2(poly.data(), 7));
}

TYPED_TEST(TriangulateTyped, PointFormWritesCorners)
{
    using T = TypeParam;
    const auto poly = Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<CPt2D<T>> out(5);
    EXPECT_EQ(VOQ::TriangulatePolygon(poly.data(), 4, &out), 2);
    EXPECT_EQ(out, (std::vector<CPt2D<T>>{poly[3], poly[0], poly[1], poly[1], poly[2], poly[3]}));
    EXPECT_EQ(VOQ::TriangulatePolygon(poly.data(), 2, &out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(TestEar, KeyAndMaskChanges)
{
    // o = -1 for these outlines (counter-clockwise on screen is positive).
    const auto sq = Pts<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<char> mask(4, 1);
    double key = -1;
    EXPECT_TRUE(VOQ::TestEar(sq.data(), mask.data(), 4, 0, -1, &key));
    EXPECT_EQ(key, 400.0);
    key = -1;
    mask[0] = 0;
    EXPECT_FALSE(VOQ::TestEar(sq.data(), mask.data(), 4, 0, -1, &key));
    EXPECT_EQ(key, -1.0);

    struct Case {
        const char* name;
        std::vector<CPt2D<float>> poly;
        int v;
        char mask;
    };
    const Case cases[] = {
        {"repeat", Pts<float>({{0, 0}, {0, 0}, {10, 0}, {10, 10}}), 1, 0},
        {"spike tip", Pts<float>({{0, 0}, {20, 0}, {10, 0}, {10, 10}}), 1, 2},
        {"straight", Pts<float>({{0, 0}, {5, 0}, {10, 0}, {10, 10}}), 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<char> m(c.poly.size(), 1);
        const int o = VOQ::Area2(c.poly.data(), 4) > 0 ? 1 : -1;
        EXPECT_FALSE(VOQ::TestEar(c.poly.data(), m.data(), 4, c.v, o, &key)) << c.name;
        EXPECT_EQ(m[c.v], c.mask) << c.name;
        for (int i = 0; i < 4; ++i) {
            if (i != c.v) { EXPECT_EQ(m[i], 1) << c.name; }
        }
    }
}

TEST(TestEar, EdgeThroughDiagonalBlocks)
{
    // A square with a notch from the top edge down to (5, 1).
    const auto poly = Pts<double>({{0, 0}, {10, 0}, {10, 10}, {5, 1}, {0, 10}});
    std::vector<char> mask(5, 1);
    double key = 0;
    // Diagonal (0,10)-(10,0) of vertex 0 is cut by the edges to (5, 1).
    EXPECT_FALSE(VOQ::TestEar(poly.data(), mask.data(), 5, 0, -1, &key));
    // Diagonal (10,10)-(0,10) of vertex 3 lies outside at both corners.
    EXPECT_FALSE(VOQ::TestEar(poly.data(), mask.data(), 5, 3, -1, &key));
    EXPECT_TRUE(VOQ::TestEar(poly.data(), mask.data(), 5, 2, -1, &key));
}

TEST(RemovePos, ErasesFirstEntryOfVertex)
{
    std::multimap<double, int> q = {{1.0, 7}, {1.0, 3}, {2.0, 3}, {0.5, 9}};
    VOQ::RemovePos(&q, 3);
    EXPECT_EQ(q, (std::multimap<double, int>{{0.5, 9}, {1.0, 7}, {2.0, 3}}));
    VOQ::RemovePos(&q, 42);
    EXPECT_EQ(q.size(), 3u);
}

TEST(Triangulate, IntCoordinatesFarApart)
{
    // Differences of 4e9 leave the 32-bit range.
    const int a = -2000000000, b = 2000000000;
    const std::vector<CPt2D<int>> sq = {{a, a}, {b, a}, {b, b}, {a, b}};
    std::vector<int> idx;
    EXPECT_EQ(VOQ::TriangulatePolygon(sq.data(), 4, &idx), 2);
    EXPECT_EQ(idx, (std::vector<int>{3, 0, 1, 1, 2, 3}));
}

TEST(Triangulate, DoubleCoordinatesNearTheRangesEnds)
{
    // The box of the points is wider and taller than a double holds: the
    // cells of the ear test must still be a valid, small grid (areas are
    // not numbers here, so only a sound return is asked for).
    const double a = -1.5e308, b = 1.5e308;
    const std::vector<CPt2D<double>> sq = {{a, a}, {b, a}, {b, b}, {0, b}, {a, b}};
    std::vector<int> idx;
    EXPECT_LE(VOQ::TriangulatePolygon(sq.data(), 5, &idx), 3);
    EXPECT_EQ(idx.size() % 3, 0u);
}

TEST(Triangulate, DiagonalToAPointOutOfRangeIsBlockedAsByAScan)
{
    // The diagonal of vertex 2 runs from (-12.45, 3.57) to the point at
    // infinity and crosses the edge (-12, 4.2)-(-11.5, 3.33), as the ear
    // test's scan of all edges finds: vertex 2 is no ear, whatever cells
    // the finite points fall into.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<CPt2D<double>> d = {{-13.9, 1.36}, {-12.45, 3.57}, {-13.6, 1.74},
                                          {inf, 1.78},   {-12.0, 4.2},   {-11.5, 3.33}};
    std::vector<CPt2D<float>> f;
    for (const auto& p : d) f.push_back(CPt2D<float>(static_cast<float>(p.x), static_cast<float>(p.y)));
    std::vector<char> mask(6, 1);
    double key = 0;
    const int s = VOQ::Area2(d.data(), 6) > 0 ? 1 : -1;
    EXPECT_FALSE(VOQ::TestEar(d.data(), mask.data(), 6, 2, s, &key));
    std::vector<int> idx;
    VOQ::TriangulatePolygon(d.data(), 6, &idx);
    for (size_t k = 0; k + 2 < idx.size(); k += 3) EXPECT_NE(idx[k + 1], 2) << "double, triangle " << k / 3;
    VOQ::TriangulatePolygon(f.data(), 6, &idx);
    for (size_t k = 0; k + 2 < idx.size(); k += 3) EXPECT_NE(idx[k + 1], 2) << "float, triangle " << k / 3;
}

TYPED_TEST(TriangulateTyped, RegionWithHole)
{
    using T = TypeParam;
    CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));

    std::vector<CPt2D<int>> idx(1);
    EXPECT_EQ(rg.TriangulateIdx(&idx), 24);
    ASSERT_EQ(idx.size(), 24u);
    std::vector<CPt2D<T>> pts;
    EXPECT_EQ(rg.Triangulate(&pts), 8);
    ASSERT_EQ(pts.size(), 24u);
    double sum = 0;
    for (size_t k = 0; k < 24; ++k) {
        const CPt2D<int> o = idx[k];
        ASSERT_TRUE(o.x == 0 || o.x == 1);
        ASSERT_TRUE(o.y >= 0 && o.y < 4);
        EXPECT_EQ(pts[k], o.x == 0 ? rg.ORim()[o.y] : rg.IRim(0)[o.y]);
        if (k % 3 == 2) {
            const double a = VOQ::Area2(pts[k - 2], pts[k - 1], pts[k]);
            EXPECT_LT(a, 0);
            sum += a;
        }
    }
    EXPECT_EQ(sum, -2 * 96.0);

    const CRing2D<T> empty;
    EXPECT_EQ(empty.Triangulate(&pts), 0);
    EXPECT_TRUE(pts.empty());
    EXPECT_EQ(empty.TriangulateIdx(&idx), 0);
    EXPECT_TRUE(idx.empty());
}

TEST(Triangulate, RegionAfterFirstJoiningRefuses)
{
    // The hole passes twice through (4, 4), its vertex nearest the outer rim,
    // so the polygon comes from the second joining method.
    CRing2D<double> rg(Pts<double>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<double>({{4, 4}, {6, 4}, {6, 5}, {4, 4}, {5, 6}, {4, 6}}));
    std::vector<CPt2D<double>> joined;
    std::vector<CPt2D<int>> origin;
    ASSERT_FALSE(rg.CombineRim_Algo1(&joined, &origin));
    rg.CombineRim_Algo2(&joined, &origin);
    std::vector<CPt2D<double>> want, pts;
    const int n = VOQ::TriangulatePolygon(joined.data(), static_cast<int>(joined.size()), &want);
    EXPECT_GT(n, 0);
    EXPECT_EQ(rg.Triangulate(&pts), n);
    EXPECT_EQ(pts, want);
}

TEST(Triangulate, RegionWithGridOfHoles)
{
    // Every bridge after the first few leaves from a vertex of an earlier
    // hole; the joined polygon must still be cut completely.
    const int k = 5;
    const float size = 10.0f * k + 10.0f;
    CRing2D<float> rg(std::vector<CPt2D<float>>{{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5.0f + j, y = 10.0f * j + 5.0f;
            rg.AddIRim(std::vector<CPt2D<float>>{{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}});
        }
    }
    std::vector<CPt2D<float>> tri;
    EXPECT_EQ(rg.Triangulate(&tri), 4 + 6 * k * k - 2);
    double sum = 0;
    for (size_t t = 0; t < tri.size(); t += 3) {
        const double a = VOQ::Area2(tri[t], tri[t + 1], tri[t + 2]);
        EXPECT_LT(a, 0);
        sum += a;
    }
    EXPECT_EQ(sum, -2 * rg.Area());
}

TEST(Triangulate, OutlineWhoseBridgeTurnsIntoASpikeWhileClipping)
{
    // A joined region: the bridge (12, 0)-(10, 1) into a hole that also
    // touches the bottom side at (8, 0) is left as a spike (8, 0)-(10, 1)-(8, 0)
    // once the pocket below the hole is cut. Left standing, the spike ended
    // the clipping with part of the region uncut.
    const auto poly =
        Pts<float>({{0, 0},  {3, 0},  {6, 0},  {8, 0}, {9, 0}, {11, 0}, {12, 0}, {10, 1}, {8, 0}, {9, 2},
                    {10, 1}, {12, 0}, {11, 4}, {8, 5}, {9, 6}, {11, 4}, {12, 0}, {12, 8}, {8, 8}, {8, 5},
                    {8, 4},  {4, 4},  {3, 4},  {2, 2}, {1, 3}, {3, 4},  {4, 4},  {4, 6},  {2, 6}, {0, 6}});
    std::vector<int> idx;
    const int n = static_cast<int>(poly.size());
    EXPECT_GT(VOQ::TriangulatePolygon(poly.data(), n, &idx), 0);
    ExpectCovers(poly, idx, VOQ::Area2(poly.data(), n));
}

namespace {

bool InsideRim(const std::vector<CPt2D<float>>& l, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
        const double xi = l[i].x, yi = l[i].y, xj = l[j].x, yj = l[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The triangles of every region cover the region once: all turn like its
// outer rim, their areas add up to its area, and sample points are covered
// as often as the regions hold them.
template <class T>
void ExpectGridCover(const std::vector<std::vector<CPt2D<float>>>& loops,
                     const std::vector<CRing2D<T>>& regions, rgtest::SSampler& r, const std::string& what)
{
    std::vector<std::array<double, 6>> tris;
    for (const CRing2D<T>& rg : regions) {
        std::vector<CPt2D<int>> idx;
        const int m = rg.TriangulateIdx(&idx);
        ASSERT_EQ(m % 3, 0) << what;
        const double want = VOQ::Area2(rg.ORim().data(), static_cast<int>(rg.ORim().size()));
        double sum = 0, area = std::fabs(want);
        for (int h = 0; h < rg.CountIRim(); ++h)
            area -= std::fabs(VOQ::Area2(rg.IRim(h).data(), static_cast<int>(rg.IRim(h).size())));
        for (int t = 0; t < m; t += 3) {
            CPt2D<T> c[3];
            for (int k = 0; k < 3; ++k) {
                const CPt2D<int>& o = idx[t + k];
                c[k] = o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y];
            }
            const double a = VOQ::Area2(c[0], c[1], c[2]);
            EXPECT_GE(a * want, 0) << what << ": triangle " << t / 3;
            sum += std::fabs(a);
            tris.push_back({double(c[0].x), double(c[0].y), double(c[1].x), double(c[1].y), double(c[2].x),
                            double(c[2].y)});
        }
        EXPECT_NEAR(sum, area, 1e-9 * area) << what;
    }
    double x1 = 0, y1 = 0;
    for (const auto& p : loops[0]) {
        x1 = std::max(x1, double(p.x));
        y1 = std::max(y1, double(p.y));
    }
    for (int s = 0; s < 300; ++s) {
        const double x = r.In(0, x1), y = r.In(0, y1);
        int cover = 0, expect = InsideRim(loops[0], x, y) ? 1 : 0;
        for (size_t k = 1; k < loops.size(); ++k)
            if (InsideRim(loops[k], x, y)) expect += expect == 1 ? -1 : 1;
        for (const auto& t : tris) {
            const double d0 = (t[2] - t[0]) * (y - t[1]) - (t[3] - t[1]) * (x - t[0]);
            const double d1 = (t[4] - t[2]) * (y - t[3]) - (t[5] - t[3]) * (x - t[2]);
            const double d2 = (t[0] - t[4]) * (y - t[5]) - (t[1] - t[5]) * (x - t[4]);
            if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0)) ++cover;
        }
        if (cover != expect) {
            ADD_FAILURE() << what << ": (" << x << ", " << y << ") covered " << cover << " times, expected "
                          << expect;
            return;
        }
    }
}

template <class T> class TriangulateGrid : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TriangulateGrid, FloatTypes);

} // namespace

// Regions whose holes touch the outline or each other in one point (at
// their rightmost point, on a side, at a corner) or in two, some holes
// holding an island, long runs of collinear points, from both generators:
// 1,000 regions on cells of 4 and 300 on columns of cells of 6, every one
// covered once. The rims joined at their closest points left such touches
// inside sides, where no ear clipping can cover the region.
TYPED_TEST(TriangulateGrid, RandomGridRegionsAreCoveredOnce)
{
    using T = TypeParam;
    using Generator = void (*)(rgtest::SGridRng&, std::vector<std::vector<CPt2D<float>>>*, std::vector<int>*);
    const std::tuple<const char*, Generator, uint32_t, int> sweeps[] = {
        {"grid", rgtest::GridRegion, 4711, 1000}, {"skyline", rgtest::SkylineRegion, 1, 300}};
    rgtest::SSampler samples{99};
    for (const auto& [name, generate, seed, count] : sweeps) {
        rgtest::SGridRng r{seed};
        for (int round = 0; round < count; ++round) {
            std::vector<std::vector<CPt2D<float>>> loops;
            std::vector<int> depth;
            generate(r, &loops, &depth);
            const auto conv = [](const std::vector<CPt2D<float>>& l) {
                std::vector<CPt2D<T>> v;
                for (const auto& p : l) v.emplace_back(static_cast<T>(p.x), static_cast<T>(p.y));
                return v;
            };
            std::vector<CRing2D<T>> regions(1);
            regions[0].ORim() = conv(loops[0]);
            for (size_t k = 1; k < loops.size(); ++k) {
                if (depth[k] == 1)
                    regions[0].AddIRim(conv(loops[k]));
                else
                    regions.emplace_back(conv(loops[k]));
            }
            ExpectGridCover(loops, regions, samples, std::string(name) + " " + std::to_string(round));
            if (this->HasFailure()) return;
        }
    }
}

namespace {

// The ear clipping as written out step by step, with the ear test that
// scans every edge (TestEar) and the queue searched by RemovePos: what the
// clipper with its cells and hubs must cut triangle for triangle.
template <class T> std::vector<int> ScanClip(const std::vector<CPt2D<T>>& p)
{
    const int n = static_cast<int>(p.size());
    std::vector<int> out;
    const double area = VOQ::Area2(p.data(), n);
    const int o = area > 0 ? 1 : area < 0 ? -1 : 0;
    if (o == 0) return out;
    std::vector<char> mask(static_cast<size_t>(n), 1), ear(static_cast<size_t>(n), 0);
    std::multimap<double, int> queue;
    double key = 0;
    for (int i = 0; i < n;) {
        ear[i] = VOQ::TestEar(p.data(), mask.data(), n, i, o, &key) ? 1 : 0;
        if (mask[i] == 2) {
            mask[i] = 0;
            int q = i;
            if (VOQ::FindPreNeighbour(mask.data(), n, i, &q) && q < i) {
                if (ear[q]) VOQ::RemovePos(&queue, q);
                ear[q] = 0;
                i = q;
                continue;
            }
        } else if (ear[i]) {
            queue.emplace(key, i);
        }
        ++i;
    }
    while (!queue.empty()) {
        const int v = queue.begin()->second;
        queue.erase(queue.begin());
        int a, b;
        if (!VOQ::FindNeighbour(mask.data(), n, v, &a, &b)) break;
        out.insert(out.end(), {a, v, b});
        ear[v] = 0;
        mask[v] = 0;
        for (const int w : {a, b}) {
            if (ear[w]) VOQ::RemovePos(&queue, w);
            ear[w] = VOQ::TestEar(p.data(), mask.data(), n, w, o, &key) ? 1 : 0;
            if (ear[w]) queue.emplace(key, w);
        }
    }
    std::vector<int> last;
    for (int i = 0; i < n; ++i)
        if (mask[i] == 1) last.push_back(i);
    if (last.size() == 3) out.insert(out.end(), last.begin(), last.end());
    return out;
}

// Regions with many holes as plates and panels hold them: a rectangle with
// h thin slots whose ends share x (every ray ends at one corner, so the
// bridges fan out from it) or lie apart (jittered), and grilles of square
// or round holes.
enum EPanel { kSlots, kJittered, kSquares, kRounds };

template <class T> CRing2D<T> Panel(int kind, int holes, rgtest::SGridRng& r)
{
    const auto pt = [](double x, double y) { return CPt2D<T>(static_cast<T>(x), static_cast<T>(y)); };
    if (kind == kSlots || kind == kJittered) {
        const double top = 4.0 * holes + 4;
        CRing2D<T> rg(std::vector<CPt2D<T>>{pt(0, 0), pt(200, 0), pt(200, top), pt(0, top)});
        for (int k = 0; k < holes; ++k) {
            const double x0 = 20 + (kind == kJittered ? r.Below(3) : 0);
            const double x1 = 180 - (kind == kJittered ? r.Below(3) : 0), y = 4.0 * k + 3;
            rg.AddIRim(std::vector<CPt2D<T>>{pt(x0, y), pt(x0, y + 2), pt(x1, y + 2), pt(x1, y)});
        }
        return rg;
    }
    const double size = 10.0 * holes + 10;
    CRing2D<T> rg(std::vector<CPt2D<T>>{pt(0, 0), pt(size, 0), pt(size, size), pt(0, size)});
    for (int i = 0; i < holes; ++i)
        for (int j = 0; j < holes; ++j) {
            const double x = 10.0 * i + 5, y = 10.0 * j + 5;
            std::vector<CPt2D<T>> hole;
            if (kind == kSquares) {
                hole = {pt(x, y), pt(x, y + 6), pt(x + 6, y + 6), pt(x + 6, y)};
            } else {
                for (int a = 0; a < 12; ++a) {
                    const double t = 6.283185307179586 * a / 12;
                    hole.push_back(pt(x + 3 + 3 * std::cos(t), y + 3 - 3 * std::sin(t)));
                }
            }
            rg.AddIRim(hole);
        }
    return rg;
}

// The triangles (corners as points) cover the region once: none turns
// against the outer rim, their areas add up to the region's, and their
// sides add up to the rims' sides run the region's way (each diagonal is
// run once each way), so every point is covered as often as the rims wind
// round it: once inside, never outside.
template <class T>
::testing::AssertionResult TilesRegion(const CRing2D<T>& rg, const std::vector<CPt2D<T>>& tri)
{
    using Key = std::tuple<double, double, double, double>;
    std::map<Key, int> sides;
    const auto add = [&sides](const CPt2D<T>& a, const CPt2D<T>& b, int w) {
        const bool less = a.x < b.x || (a.x == b.x && a.y < b.y);
        const CPt2D<T>&u = less ? a : b, &v = less ? b : a;
        sides[Key(double(u.x), double(u.y), double(v.x), double(v.y))] += less ? w : -w;
    };
    const std::vector<CPt2D<T>>& outer = rg.ORim();
    const double want0 = VOQ::Area2(outer.data(), static_cast<int>(outer.size()));
    const int s = want0 > 0 ? 1 : -1;
    double want = want0;
    for (int h = -1; h < rg.CountIRim(); ++h) {
        const std::vector<CPt2D<T>>& rim = h < 0 ? outer : rg.IRim(h);
        const int m = static_cast<int>(rim.size());
        const double a = VOQ::Area2(rim.data(), m);
        if (h >= 0) want -= s * std::fabs(a);
        // The region's way: the outer rim as it runs, holes against it.
        const int w = h >= 0 && (a > 0) == (s > 0) ? 1 : -1;
        for (int k = 0; k < m; ++k) add(rim[k], rim[(k + 1) % m], w);
    }
    double sum = 0;
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
        const double a = VOQ::Area2(tri[k], tri[k + 1], tri[k + 2]);
        if (a * s <= 0)
            return ::testing::AssertionFailure() << "triangle " << k / 3 << " turns against the rim";
        sum += a;
        for (int e = 0; e < 3; ++e) add(tri[k + e], tri[k + (e + 1) % 3], 1);
    }
    for (const auto& [k, c] : sides)
        if (c != 0)
            return ::testing::AssertionFailure()
                   << "side (" << std::get<0>(k) << ", " << std::get<1>(k) << ") - (" << std::get<2>(k)
                   << ", " << std::get<3>(k) << ") left " << c;
    if (std::fabs(sum - want) > 1e-9 * std::fabs(want))
        return ::testing::AssertionFailure() << "triangles of area " << sum / 2 << " for " << want / 2;
    return ::testing::AssertionSuccess();
}

} // namespace

// The clipper (cells, and edges fanning out from a point many bridges end
// at kept under that point) cuts the same triangles in the same order as
// the step-by-step clipping whose ear test scans every edge: on the joined
// polygons of slotted panels (aligned: 40 and 70 bridges from one corner;
// jittered) and grilles, and on stars with a point repeated many times.
TEST(Triangulate, SameTrianglesAsTheScanningClipper)
{
    int compared = 0;
    for (const uint32_t seed : {4711u, 1u, 2u}) {
        rgtest::SGridRng r{seed};
        for (int kind = kSlots; kind <= kRounds; ++kind)
            for (const int holes : {kind <= kJittered ? 40 : 5, kind <= kJittered ? 70 : 7}) {
                const CRing2D<float> rg = Panel<float>(kind, holes, r);
                std::vector<CPt2D<float>> joined;
                std::vector<CPt2D<int>> origin;
                VOQ::JoinRimsAtTouches(rg, &joined, &origin);
                std::vector<CPt2D<double>> wide;
                for (const CPt2D<float>& q : joined) wide.emplace_back(q.x, q.y);
                std::vector<int> got;
                VOQ::TriangulatePolygon(joined.data(), static_cast<int>(joined.size()), &got);
                EXPECT_EQ(got, ScanClip(joined)) << "float, kind " << kind << ", " << holes << " holes";
                VOQ::TriangulatePolygon(wide.data(), static_cast<int>(wide.size()), &got);
                EXPECT_EQ(got, ScanClip(wide)) << "double, kind " << kind << ", " << holes << " holes";
                compared += 2;
            }
        // A star whose every other point is one centre point: a fan of
        // spikes from a point repeated 40 to 80 times, with edges between
        // the spikes' tips that cross over the centre's fan.
        for (int round = 0; round < 4; ++round) {
            const int m = 40 + r.Below(41);
            std::vector<CPt2D<double>> star;
            for (int i = 0; i < m; ++i) {
                const double a = 6.283185307179586 * i / m, rad = 50 + r.Below(50);
                star.emplace_back(rad * std::cos(a), rad * std::sin(a));
                star.emplace_back(rad * 1.1 * std::cos(a + 1.0 / m), rad * 1.1 * std::sin(a + 1.0 / m));
                if (i % 2 == 0) star.emplace_back(0, 0);
            }
            std::vector<int> got;
            VOQ::TriangulatePolygon(star.data(), static_cast<int>(star.size()), &got);
            EXPECT_EQ(got, ScanClip(star)) << "star " << round;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 60);
}

// Slotted panels large enough that the clipping cuts fans of long, thin
// triangles from the outline's corners across every row of slots: ear
// tests that wait for their ear to come up (and meet edges removed
// meanwhile), corners that get hubs of their own, edges across many cells
// kept in coarser cells, and rows of empty cells passed over. The same
// triangles in the same order as the clipping that scans every edge, for
// both joinings, in float and in double, at scales far from 1.
TEST(Triangulate, FansAcrossSlotRowsAsTheScanningClipper)
{
    int compared = 0;
    for (const uint32_t seed : {5u, 9u}) {
        rgtest::SGridRng r{seed};
        for (int kind = kSlots; kind <= kJittered; ++kind) {
            // The aligned panel does not depend on the seed.
            if (kind == kSlots && seed != 5u) continue;
            const CRing2D<float> rg = Panel<float>(kind, 250, r);
            for (const bool rays : {false, true}) {
                std::vector<CPt2D<float>> joined;
                std::vector<CPt2D<int>> origin;
                if (rays)
                    VOQ::JoinRimsAtTouches(rg, &joined, &origin);
                else
                    rg.CombineRim(&joined, &origin);
                std::vector<int> got;
                VOQ::TriangulatePolygon(joined.data(), static_cast<int>(joined.size()), &got);
                EXPECT_EQ(got.size(), 3 * (joined.size() - 2)) << kind << " " << rays;
                EXPECT_EQ(got, ScanClip(joined)) << "float, kind " << kind << ", rays " << rays;
                ++compared;
                for (const double scale : {1.0, 1e-150, 1e150}) {
                    if (scale != 1.0 && (rays || kind == kJittered)) continue;
                    std::vector<CPt2D<double>> wide;
                    for (const CPt2D<float>& q : joined) wide.emplace_back(q.x * scale, q.y * scale);
                    VOQ::TriangulatePolygon(wide.data(), static_cast<int>(wide.size()), &got);
                    EXPECT_EQ(got, ScanClip(wide))
                        << "double, kind " << kind << ", rays " << rays << ", scale " << scale;
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 14);
}

namespace {

// A comb: a strip with thin teeth of random heights above it (and below
// it too, when `both`), run the one way. The strip's corners see the far
// end across every tooth: the diagonals from them are tested again and
// again as the teeth are cut, long before their ears come up.
std::vector<CPt2D<double>> Comb(rgtest::SGridRng& r, int teeth, bool both)
{
    std::vector<CPt2D<double>> p, top;
    const double base = 4 + r.Below(6);
    double x = 0;
    p.emplace_back(0, 0);
    for (int i = 0; i < teeth; ++i) {
        x += 2 + r.Below(3);
        if (both) {
            const double d = 5 + r.Below(60);
            p.insert(p.end(), {{x, 0}, {x, -d}, {x + 1, -d}, {x + 1, 0}});
        }
        const double h = 5 + r.Below(80);
        top.insert(top.end(), {{x, base}, {x, base + h}, {x + 1, base + h}, {x + 1, base}});
        x += 1 + r.Below(3);
    }
    p.emplace_back(x + 3, 0);
    p.emplace_back(x + 3, base);
    p.insert(p.end(), top.rbegin(), top.rend());
    p.emplace_back(0, base);
    return p;
}

} // namespace

// The ear tests that wait for their ear to come up answer as they would
// have when they were asked: the corner between a vertex's neighbours is
// judged then, not when the ear comes up (combs in both orientations and
// at scales far from 1), and edges cut away meanwhile still block (slotted
// panels with a point out of range, whose diagonals read every edge).
// Beside the clipping that scans every edge.
TEST(Triangulate, WaitingEarTestsAsTheScanningClipper)
{
    int compared = 0;
    for (const uint32_t seed : {3u, 8u, 21u}) {
        rgtest::SGridRng r{seed};
        for (const bool both : {false, true}) {
            std::vector<CPt2D<double>> comb = Comb(r, 60 + r.Below(60), both);
            for (const bool back : {false, true}) {
                if (back) std::reverse(comb.begin(), comb.end());
                std::vector<int> got;
                VOQ::TriangulatePolygon(comb.data(), static_cast<int>(comb.size()), &got);
                EXPECT_EQ(got, ScanClip(comb)) << "seed " << seed << ", both " << both << ", back " << back;
                std::vector<CPt2D<float>> narrow;
                for (const CPt2D<double>& q : comb)
                    narrow.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
                VOQ::TriangulatePolygon(narrow.data(), static_cast<int>(narrow.size()), &got);
                EXPECT_EQ(got, ScanClip(narrow))
                    << "float, seed " << seed << ", both " << both << ", back " << back;
                std::vector<CPt2D<double>> far;
                for (const CPt2D<double>& q : comb) far.emplace_back(q.y * 1e150, q.x * 1e150);
                VOQ::TriangulatePolygon(far.data(), static_cast<int>(far.size()), &got);
                EXPECT_EQ(got, ScanClip(far))
                    << "turned, seed " << seed << ", both " << both << ", back " << back;
                compared += 3;
            }
        }
    }
    EXPECT_EQ(compared, 36);
    rgtest::SGridRng r{1};
    for (int kind = kSlots; kind <= kJittered; ++kind) {
        const CRing2D<float> rg = Panel<float>(kind, 30 + r.Below(30), r);
        std::vector<CPt2D<float>> joined;
        std::vector<CPt2D<int>> origin;
        VOQ::JoinRimsAtTouches(rg, &joined, &origin);
        for (const bool back : {false, true}) {
            std::vector<CPt2D<double>> turned;
            for (const CPt2D<float>& q : joined) turned.emplace_back(q.y, q.x);
            if (back) std::reverse(turned.begin(), turned.end());
            for (size_t i = 0; i < turned.size(); i += 7) {
                std::vector<CPt2D<double>> wild = turned;
                wild[i].x = std::numeric_limits<double>::infinity();
                std::vector<int> got;
                VOQ::TriangulatePolygon(wild.data(), static_cast<int>(wild.size()), &got);
                EXPECT_EQ(got, ScanClip(wild)) << "kind " << kind << ", back " << back << ", point " << i;
            }
        }
    }
}

namespace {

// Outlines whose ear tests walk far along rows: a comb whose base has a
// vertex at every tooth (some repeated) and whose tips, some with a straight
// vertex, stand at one to three heights (kind 0), or a strip one unit wide
// with a vertex at every unit on both rows, spikes on the first and points
// of the second dropped to the first (kind 1). Turned onto columns where
// `columns`, run backwards where `back`.
template <class T> std::vector<CPt2D<T>> Rows(rgtest::SGridRng& r, int kind, int n, bool columns, bool back)
{
    std::vector<CPt2D<T>> v;
    const auto add = [&](double x, double y) {
        v.push_back(columns ? CPt2D<T>(T(y), T(x)) : CPt2D<T>(T(x), T(y)));
    };
    if (kind == 0) {
        add(0, 0);
        for (int k = 0; k < n; ++k) {
            const double x = 10.0 * k + 5, h = 10.0 * (1 + r.Below(3));
            add(x - 2, 0);
            if (r.Below(4) == 0) add(x - 2, 0);
            add(x - 2, h);
            if (r.Below(3) == 0) add(x, h);
            add(x + 2, h);
            add(x + 2, 0);
        }
        add(10.0 * n + 10, 0);
        add(10.0 * n + 10, -20);
        add(0, -20);
    } else {
        for (int k = 0; k <= n; ++k) {
            add(k, 0);
            if (r.Below(7) == 0) {
                add(k + 0.5, 0);
                add(k, 0);
            }
        }
        for (int k = n; k >= 0; --k) add(k, r.Below(10) == 0 ? 0 : 1);
    }
    if (back) std::reverse(v.begin(), v.end());
    return v;
}

} // namespace

// Walks of the ear test along rows and columns far longer than a few
// vertices pass whole runs of them at a step: the same triangles in the
// same order as the clipping that scans every edge and walks vertex by
// vertex, in int, float and double.
TEST(Triangulate, LongRowsAsTheScanningClipper)
{
    int compared = 0;
    rgtest::SGridRng r{12};
    for (int kind = 0; kind < 2; ++kind)
        for (const bool columns : {false, true})
            for (const bool back : {false, true}) {
                const int n = kind == 0 ? 40 + r.Below(20) : 120 + r.Below(40);
                const std::string what = "kind " + std::to_string(kind) + ", columns " +
                                         std::to_string(columns) + ", back " + std::to_string(back);
                std::vector<int> got;
                const std::vector<CPt2D<int>> pi = Rows<int>(r, kind, n, columns, back);
                VOQ::TriangulatePolygon(pi.data(), static_cast<int>(pi.size()), &got);
                EXPECT_EQ(got, ScanClip(pi)) << "int, " << what;
                std::vector<CPt2D<float>> pf;
                for (const CPt2D<int>& q : pi) pf.emplace_back(q.x * 0.1f + 3e4f, q.y * 0.1f + 3e4f);
                VOQ::TriangulatePolygon(pf.data(), static_cast<int>(pf.size()), &got);
                EXPECT_EQ(got, ScanClip(pf)) << "float, " << what;
                const std::vector<CPt2D<double>> pd = Rows<double>(r, kind, n, columns, back);
                VOQ::TriangulatePolygon(pd.data(), static_cast<int>(pd.size()), &got);
                EXPECT_EQ(got, ScanClip(pd)) << "double, " << what;
                EXPECT_GT(got.size(), static_cast<size_t>(n)) << what;
                compared += 3;
            }
    EXPECT_EQ(compared, 24);
}

// Slotted panels and grilles at small sizes, through the region
// triangulator and the joining by rays, in float, double and int: every
// side covered once, the areas adding up.
TEST(Triangulate, PanelsWithManyHolesAreTiled)
{
    rgtest::SGridRng r{7};
    for (int kind = kSlots; kind <= kRounds; ++kind) {
        const int holes = kind <= kJittered ? 60 : 6;
        const CRing2D<float> rg = Panel<float>(kind, holes, r);
        std::vector<CPt2D<float>> tri;
        rg.Triangulate(&tri);
        EXPECT_TRUE(TilesRegion(rg, tri)) << "float, kind " << kind;
        std::vector<CPt2D<int>> idx;
        VOQ::TriangulateByRays(rg, &idx);
        tri.clear();
        for (const CPt2D<int>& e : idx) tri.push_back(e.x == 0 ? rg.ORim()[e.y] : rg.IRim(e.x - 1)[e.y]);
        EXPECT_TRUE(TilesRegion(rg, tri)) << "by rays, kind " << kind;
        if (kind == kRounds) continue;
        rgtest::SGridRng again{7};
        const CRing2D<int> ri = Panel<int>(kind, holes, again);
        std::vector<CPt2D<int>> ti;
        ri.Triangulate(&ti);
        EXPECT_TRUE(TilesRegion(ri, ti)) << "int, kind " << kind;
    }
}

// A clipping that uses up an outline as it runs is taken as covering it
// without the side sums (TriangulateLoops then skips its check): wherever
// TriangulateByRays says so, the sums agree. Stars, combs and the sweep's
// grid outlines (points in line, corners touching sides), in both
// orientations and from four starts; never said of a region with a hole.
TEST(Triangulate, OutlineUsedUpAsItRunsCoversIt)
{
    using P2 = VOQ::CPt2D<float>;
    std::vector<std::vector<P2>> outlines;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        rgtest::SGridRng r{seed * 7919u};
        for (int n : {5, 12, 40, 120}) {
            std::vector<P2> star;
            for (int i = 0; i < n; ++i) {
                const double a = 6.283185307179586 * i / n,
                             rad = (i % 2 ? 30 : 100) * (1 + r.Below(50) / 100.0);
                star.emplace_back(static_cast<float>(rad * std::cos(a)),
                                  static_cast<float>(rad * std::sin(a)));
            }
            outlines.push_back(star);
        }
        std::vector<P2> comb{{0, 0}};
        for (int t = 0; t < 20; ++t) {
            const float x = 4.0f * t;
            comb.insert(comb.end(), {{x + 1, 0}, {x + 1, 10.0f + r.Below(3)}, {x + 3, 10}, {x + 3, 0}});
        }
        comb.insert(comb.end(), {{84, 0}, {84, -2}, {0, -2}});
        outlines.push_back(comb);
        for (int c = 0; c < 10; ++c) {
            std::vector<std::vector<P2>> loops;
            std::vector<int> depth;
            if (c % 2)
                rgtest::GridRegion(r, &loops, &depth);
            else
                rgtest::SkylineRegion(r, &loops, &depth);
            outlines.push_back(loops[0]);
        }
    }
    // An outline through one point twice (its two loops touching there).
    outlines.push_back({{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}, {-4, 4}, {-4, 0}, {2, 2}, {2, -3}, {0, -3}});
    int usedUp = 0, total = 0;
    for (const std::vector<P2>& outline : outlines) {
        for (int turn = 0; turn < 2; ++turn) {
            std::vector<P2> o = outline;
            if (turn) std::reverse(o.begin(), o.end());
            for (size_t start = 0; start < o.size(); start += std::max<size_t>(1, o.size() / 4)) {
                std::vector<P2> rim(o.begin() + static_cast<std::ptrdiff_t>(start), o.end());
                rim.insert(rim.end(), o.begin(), o.begin() + static_cast<std::ptrdiff_t>(start));
                VOQ::CRing2D<float> rg(rim);
                std::vector<VOQ::CPt2D<int>> idx;
                bool whole = false;
                VOQ::TriangulateByRays(rg, &idx, &whole);
                ++total;
                if (!whole) continue;
                ++usedUp;
                EXPECT_TRUE(VOQ::TrianglesCoverRegion(rg, idx))
                    << "outline of " << rim.size() << " from " << start;
                rg.AddIRim(std::vector<P2>{{1, 1}, {1, 2}, {2, 2}});
                VOQ::TriangulateByRays(rg, &idx, &whole);
                EXPECT_FALSE(whole);
            }
        }
    }
    // Most of them are used up so.
    EXPECT_GT(usedUp, total / 2);
}

namespace {

template <class T> std::vector<CPt2D<T>> Circle(double r, int n)
{
    std::vector<CPt2D<T>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        v.emplace_back(static_cast<T>(r * std::cos(a)), static_cast<T>(r * std::sin(a)));
    }
    return v;
}

// The ear tests made while cutting rg, and its triangles.
template <class T> uint64_t TestsToCut(const CRing2D<T>& rg, std::vector<CPt2D<int>>* idx)
{
    const uint64_t before = VOQ::detail::EarTests();
    rg.TriangulateIdx(idx);
    return VOQ::detail::EarTests() - before;
}

} // namespace

// A hole far smaller than the outline and far nearer the origin: a circle
// of radius 1e9 in one of 1e30, one of 2e16 (its sides shorter than a unit
// in the last place of the outline's coordinates), and a pocket of radius
// 1e9 reached from the outline's side through a slit. Differences with the
// outline's points take the hole's points for one: the region is not cut
// (no triangles, no ear test), where every joining tried was clipped in
// vain, each ear test reading all the hole's sides. Beside it circles of
// the same point counts at radii 1e12 and 1 are cut and cover the region,
// and so is a float region at radii 1e20 and 1e9, which double resolves,
// for about the same work.
TEST(Triangulate, HolesBelowTheOutlinesResolution)
{
    constexpr int n = 2000;
    const auto region = [](double outer, double inner) {
        CRing2D<double> rg(Circle<double>(outer, n));
        rg.AddIRim(Circle<double>(inner, n));
        return rg;
    };
    std::vector<CPt2D<int>> idx;
    const CRing2D<double> plain = region(1e12, 1);
    const uint64_t plainTests = TestsToCut(plain, &idx);
    EXPECT_EQ(idx.size(), 3u * 2 * n);
    EXPECT_TRUE(VOQ::RimsResolved(plain));
    // A pocket: down the outline's left side to a slit at y = 0, round a
    // circle of radius 1e9 clockwise and back out.
    std::vector<CPt2D<double>> pocket{{-1e30, 1e30}};
    const std::vector<CPt2D<double>> small = Circle<double>(1e9, n);
    pocket.emplace_back(-1e30, small[n / 2 - 1].y);
    for (int k = n / 2 - 1; k >= -n / 2 + 1; --k) pocket.push_back(small[static_cast<size_t>((k + n) % n)]);
    pocket.emplace_back(-1e30, small[n / 2 + 1].y);
    pocket.insert(pocket.end(), {{-1e30, -1e30}, {1e30, -1e30}, {1e30, 1e30}});
    const std::pair<const char*, CRing2D<double>> below[] = {
        {"radius 1e9 in 1e30", region(1e30, 1e9)},
        {"radius 2e16 in 1e30", region(1e30, 2e16)},
        {"pocket", CRing2D<double>(pocket)},
    };
    for (const auto& [what, rg] : below) {
        EXPECT_FALSE(VOQ::RimsResolved(rg)) << what;
        EXPECT_LE(TestsToCut(rg, &idx), plainTests) << what;
        EXPECT_TRUE(idx.empty()) << what;
        std::vector<CPt2D<double>> tri;
        EXPECT_EQ(rg.Triangulate(&tri), 0) << what;
    }
    CRing2D<float> inFloat(Circle<float>(1e20, n));
    inFloat.AddIRim(Circle<float>(1e9, n));
    EXPECT_TRUE(VOQ::RimsResolved(inFloat));
    EXPECT_LE(TestsToCut(inFloat, &idx), 3 * plainTests);
    EXPECT_EQ(idx.size(), 3u * 2 * n);
    EXPECT_TRUE(VOQ::TrianglesCoverRegion(inFloat, idx));
}

namespace {

// Whether the triangles (origin entries, three a triangle) turn like the
// outer rim and have as sides, added up, the rims' sides once each: the
// outer rim as it runs, the holes against it, sides two rims share
// cancelling (for rims whose points lie inside no side of another).
template <class T>
::testing::AssertionResult SidesOnce(const CRing2D<T>& rg, const std::vector<CPt2D<int>>& idx)
{
    const auto at = [&](CPt2D<int> o) { return o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y]; };
    const auto key = [](CPt2D<T> a, CPt2D<T> b) {
        return std::make_tuple(static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                               static_cast<double>(b.y));
    };
    std::map<std::tuple<double, double, double, double>, int> sum;
    const auto add = [&](CPt2D<T> a, CPt2D<T> b, int w) {
        if (key(b, a) < key(a, b)) {
            std::swap(a, b);
            w = -w;
        }
        sum[key(a, b)] += w;
    };
    const double s = rgtest::Area2Of(rg.ORim());
    for (int r = -1; r < rg.CountIRim(); ++r) {
        const auto& rim = r < 0 ? rg.ORim() : rg.IRim(r);
        const int w = r < 0 || rgtest::Area2Of(rim) * s < 0 ? 1 : -1;
        for (size_t k = 0; k < rim.size(); ++k) add(rim[k], rim[(k + 1) % rim.size()], -w);
    }
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
        const CPt2D<T> a = at(idx[k]), b = at(idx[k + 1]), c = at(idx[k + 2]);
        if (VOQ::Area2(a, b, c) * s < 0)
            return ::testing::AssertionFailure() << "triangle " << k / 3 << " turns back";
        add(a, b, 1);
        add(b, c, 1);
        add(c, a, 1);
    }
    for (const auto& [side, w] : sum)
        if (w != 0)
            return ::testing::AssertionFailure()
                   << "side from (" << std::get<0>(side) << ", " << std::get<1>(side) << ") to ("
                   << std::get<2>(side) << ", " << std::get<3>(side) << ") counted " << w;
    return ::testing::AssertionSuccess();
}

template <class T> double TriangleArea(const CRing2D<T>& rg, const std::vector<CPt2D<int>>& idx)
{
    const auto at = [&](CPt2D<int> o) { return o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y]; };
    double sum = 0;
    for (size_t k = 0; k + 2 < idx.size(); k += 3)
        sum += VOQ::Area2(at(idx[k]), at(idx[k + 1]), at(idx[k + 2]));
    return 0.5 * std::fabs(sum);
}

template <class T> std::vector<CPt2D<T>> CircleAt(double cx, double cy, double r, int n)
{
    std::vector<CPt2D<T>> v;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        v.emplace_back(static_cast<T>(cx + r * std::cos(a)), static_cast<T>(cy + r * std::sin(a)));
    }
    return v;
}

} // namespace

// Holes that overlap (each other, or the outline) leave part of the region
// inside two holes, or outside the outline inside one, which no triangles
// of the rims' own points cover as the rims say: no triangles at all,
// where the first joining's triangles were given, covering about a
// quarter of the square less than it is. Holes apart, touching at a
// corner, sharing a side or touching the outline are covered as before.
TYPED_TEST(TriangulateTyped, OverlappingHolesGiveNoTriangles)
{
    using T = TypeParam;
    using rgtest::Square;
    const struct {
        const char* what;
        std::vector<std::vector<CPt2D<T>>> holes;
        double area; // 0: no triangles
    } cases[] = {
        {"apart", {Square<T>(2, 2, 4, 4), Square<T>(6, 6, 8, 8)}, 92},
        {"touching at a corner", {Square<T>(2, 2, 4, 4), Square<T>(4, 4, 6, 6)}, 92},
        {"sharing a side", {Square<T>(2, 2, 4, 4), rgtest::Reversed(Square<T>(4, 2, 6, 4))}, 92},
        {"touching the outline", {Square<T>(8, 4, 10, 6)}, 96},
        {"overlapping", {Square<T>(2, 2, 5, 5), Square<T>(4, 4, 7, 7)}, 0},
        {"crossing each other", {Square<T>(2, 4, 8, 6), Square<T>(4, 2, 6, 8)}, 0},
        {"crossing the outline", {Square<T>(8, 4, 12, 6)}, 0},
        {"overlapping, turned the other way",
         {Square<T>(2, 2, 5, 5), rgtest::Reversed(Square<T>(4, 4, 7, 7))},
         0},
    };
    for (const bool reversed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (reversed ? ", outline reversed" : ""));
            // The outline has corners where the hole touching it ends.
            CRing2D<T> rg(c.area == 96
                              ? rgtest::Pts<T>({{0, 0}, {10, 0}, {10, 4}, {10, 6}, {10, 10}, {0, 10}})
                              : Square<T>(0, 0, 10, 10));
            if (reversed) rg.ORim() = rgtest::Reversed(rg.ORim());
            for (const auto& h : c.holes) rg.AddIRim(h);
            std::vector<CPt2D<int>> idx;
            std::vector<CPt2D<T>> tri;
            const int n = rg.TriangulateIdx(&idx);
            EXPECT_EQ(n, static_cast<int>(idx.size()));
            EXPECT_EQ(rg.Triangulate(&tri), n / 3);
            if (c.area == 0) {
                EXPECT_EQ(n, 0);
                continue;
            }
            EXPECT_TRUE(SidesOnce(rg, idx));
            EXPECT_EQ(TriangleArea(rg, idx), c.area);
        }
    }
}

// Circles of radius 1 scattered over a circle of radius 20, for several
// seeds: where two overlap, no triangles by any path; where none does, and
// with the same circles set apart in a row, the region is covered once.
TEST(Triangulate, OverlappingCirclesGiveNoTriangles)
{
    int overlapping = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-3, 3);
        std::vector<std::pair<double, double>> at(5);
        for (auto& [x, y] : at) x = u(rng), y = u(rng);
        // The 60-gons of two circles closer than 1.99 overlap, of two
        // farther than 2 do not.
        bool overlap = false, tangent = false;
        for (size_t i = 0; i < at.size(); ++i)
            for (size_t j = i + 1; j < at.size(); ++j) {
                const double d = std::hypot(at[i].first - at[j].first, at[i].second - at[j].second);
                overlap |= d < 1.99;
                tangent |= d >= 1.99 && d <= 2;
            }
        if (tangent) continue;
        overlapping += overlap;
        CRing2D<double> rg(CircleAt<double>(0, 0, 20, 400)), apart(CircleAt<double>(0, 0, 20, 400));
        CRing2D<float> rf(CircleAt<float>(0, 0, 20, 400));
        for (size_t k = 0; k < at.size(); ++k) {
            rg.AddIRim(CircleAt<double>(at[k].first, at[k].second, 1, 60));
            rf.AddIRim(CircleAt<float>(at[k].first, at[k].second, 1, 60));
            apart.AddIRim(CircleAt<double>(6.0 * k - 12, at[k].second, 1, 60));
        }
        std::vector<CPt2D<int>> idx, rays;
        rg.TriangulateIdx(&idx);
        VOQ::TriangulateByRays(rf, &rays);
        if (overlap) {
            EXPECT_TRUE(idx.empty());
            EXPECT_TRUE(rays.empty());
        } else {
            EXPECT_TRUE(SidesOnce(rg, idx));
            EXPECT_TRUE(SidesOnce(rf, rays));
        }
        apart.TriangulateIdx(&idx);
        EXPECT_TRUE(SidesOnce(apart, idx));
    }
    EXPECT_GE(overlapping, 4);
}
