#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "region2d/GridRegions.h"
#include "region2d/LatticeLoops.h"
#include "region2d/SharedSideRegions.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/TriangulateLoops.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Triangulate.h"

using P3 = VOQ::CPt3D<float>;
using P2 = VOQ::CPt2D<float>;
using Loops = std::vector<std::vector<P3>>;

namespace {

std::vector<P3> Lift(const std::vector<P2>& v, float z = 1.5f)
{
    std::vector<P3> out;
    for (const P2& p : v) out.emplace_back(p.x, p.y, z);
    return out;
}

std::vector<P2> Rect(float x0, float y0, float x1, float y1, int perSide = 1)
{
    std::vector<P2> v;
    const P2 c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < perSide; ++k) {
            const float t = static_cast<float>(k) / perSide;
            v.emplace_back(c[s].x + t * (c[(s + 1) % 4].x - c[s].x),
                           c[s].y + t * (c[(s + 1) % 4].y - c[s].y));
        }
    return v;
}

// A star-shaped outline with random radii: simple, with many reflex corners.
std::vector<P2> RandomStar(int n, uint32_t seed)
{
    std::vector<P2> v;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double r = 20 + (seed >> 8) % 1000 / 25.0;
        const double a = 6.283185307179586 * i / n;
        v.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    return v;
}

// A comb: teeth of width 1 and height 10 over a base, every tooth's tip
// split into collinear points.
std::vector<P2> Comb(int teeth)
{
    std::vector<P2> v = {{0, 0}, {2.0f * teeth, 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        const float x = 2.0f * t;
        v.emplace_back(x + 1, 2);
        v.emplace_back(x + 1, 12);
        v.emplace_back(x + 0.5f, 12);
        v.emplace_back(x, 12);
        if (t > 0) v.emplace_back(x, 2);
    }
    return v;
}

double TriArea2(const P3& a, const P3& b, const P3& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

template <class P> double LoopArea2(const std::vector<P>& l)
{
    double s = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const P &a = l[i], &b = l[(i + 1) % l.size()];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return s;
}

// A region in the plane z = const with the first loop as its outline and
// the others as holes: the triangles cover it exactly once (all turn like
// the outline, none is flat beyond rounding, and their areas add up to the
// region's), every corner is a loop point, and for a simple region there
// are n + 2h - 2 (loops that touch share points, which go once).
void ExpectTiles(const Loops& loops, const std::vector<P3>& corners, int tri, const std::string& what,
                 bool simple = true)
{
    ASSERT_EQ(corners.size(), 3u * tri) << what;
    size_t n = 0;
    for (const auto& l : loops) n += l.size();
    if (simple) { EXPECT_EQ(tri, static_cast<int>(n + 2 * (loops.size() - 1) - 2)) << what; }
    std::set<std::array<float, 3>> points;
    for (const auto& l : loops)
        for (const P3& p : l) points.insert({p.x, p.y, p.z});
    const double outer = LoopArea2(loops[0]);
    double want = std::abs(outer);
    for (size_t h = 1; h < loops.size(); ++h) want -= std::abs(LoopArea2(loops[h]));
    double sum = 0;
    for (int t = 0; t < tri; ++t) {
        const double a = TriArea2(corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
        EXPECT_GE(a * (outer > 0 ? 1 : -1), 0) << what << ": triangle " << t;
        sum += std::abs(a);
        for (int k = 0; k < 3; ++k) {
            const P3& c = corners[3 * t + k];
            ASSERT_TRUE(points.count({c.x, c.y, c.z})) << what << ": triangle " << t;
        }
    }
    EXPECT_NEAR(sum, want, 1e-4 * want) << what;
}

} // namespace

// Without holes the loops are cut exactly as the region triangulator cuts
// the polygon: the same triangles in the same order, also where collinear
// runs, repeated points and spikes make it take its special paths.
TEST(TriangulateLoops, SameTrianglesAsThePolygonTriangulator)
{
    std::vector<std::pair<std::string, std::vector<P2>>> cases = {
        {"square", Rect(0, 0, 4, 4)},
        {"square, sides split into 25", Rect(0, 0, 10, 6, 25)},
        {"comb of 40 teeth", Comb(40)},
        {"star 300", RandomStar(300, 7)},
        {"star 2000", RandomStar(2000, 99)},
        {"repeated points and a spike",
         {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 7}, {2, 4}, {0, 4}, {0, 0}}},
        {"straight vertex", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}},
    };
    std::vector<P2> reversed(cases[3].second.rbegin(), cases[3].second.rend());
    cases.emplace_back("star 300 reversed", reversed);
    for (const auto& [what, poly] : cases) {
        std::vector<int> want;
        const int nWant = VOQ::TriangulatePolygon(poly.data(), static_cast<int>(poly.size()), &want);
        std::vector<P3> corners;
        ASSERT_EQ(VOQ::TriangulateLoops<float>({Lift(poly)}, &corners), nWant) << what;
        ASSERT_EQ(corners.size(), want.size()) << what;
        for (size_t k = 0; k < want.size(); ++k) {
            const P2& p = poly[want[k]];
            ASSERT_TRUE(corners[k].x == p.x && corners[k].y == p.y && corners[k].z == 1.5f)
                << what << " " << k;
        }
    }
}

TEST(TriangulateLoops, RegionsWithHoles)
{
    // Holes in a grid, some turning like the outline and some against it,
    // some with collinear points on their sides.
    Loops grid = {Lift(Rect(0, 0, 100, 100, 3))};
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            std::vector<P2> h =
                Rect(10.0f * i + 4, 10.0f * j + 4, 10.0f * i + 8, 10.0f * j + 7, 1 + (i + j) % 3);
            if ((i * 9 + j) % 2) h = std::vector<P2>(h.rbegin(), h.rend());
            grid.push_back(Lift(h));
        }
    // Holes whose rightmost points share one row: each ray ends on the hole
    // joined just before.
    Loops row = {Lift(Rect(0, 0, 60, 10))};
    for (int i = 0; i < 5; ++i) {
        const float x = 10.0f * i + 4;
        row.push_back(Lift({{x, 3}, {x + 4, 5}, {x, 7}}));
    }
    // A hole cornered against the outline's reflex corner.
    Loops notch = {Lift({{0, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}), Lift(Rect(12, 2, 18, 8))};
    // Loops 1e-10 across in the plane z = 1.5: their plane is still (x, y).
    std::vector<P2> tinyRim = {{0, 0}, {10, 1}, {13, 9}, {6, 14}, {-2, 7}},
                    tinyHole = {{3, 4}, {5, 9}, {8, 5}};
    for (auto* l : {&tinyRim, &tinyHole})
        for (P2& p : *l) p = P2(p.x * 1e-10f, p.y * 1e-10f);
    const std::vector<std::pair<std::string, Loops>> cases = {
        {"grid of 81 holes", grid},
        {"holes in a row", row},
        {"notch", notch},
        {"tiny loops", {Lift(tinyRim), Lift(tinyHole)}}};
    for (const auto& [what, loops] : cases) {
        std::vector<P3> corners;
        const int tri = VOQ::TriangulateLoops<float>(loops, &corners);
        ExpectTiles(loops, corners, tri, what);
    }
}

// Holes that touch the outline or each other in one point, on a side or at
// a corner, and an outline that touches itself: still tiled exactly.
TEST(TriangulateLoops, TouchingLoops)
{
    const std::vector<P2> square = Rect(0, 0, 10, 10);
    const std::vector<std::pair<std::string, Loops>> cases = {
        {"hole on the bottom side", {Lift(square), Lift({{5, 0}, {7, 3}, {3, 3}})}},
        {"hole on the right side", {Lift(square), Lift({{10, 5}, {7, 7}, {7, 3}})}},
        {"hole on the left side, turning the other way", {Lift(square), Lift({{0, 5}, {3, 7}, {3, 3}})}},
        {"hole in a corner", {Lift(square), Lift({{10, 10}, {6, 8}, {8, 6}})}},
        {"hole at a vertex in a side",
         {Lift({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}), Lift({{10, 5}, {7, 7}, {7, 3}})}},
        {"rim vertex on a hole side",
         {Lift({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 8}, {5, 10}, {0, 10}}),
          Lift({{3, 8}, {7, 8}, {7, 4}, {3, 4}})}},
        {"hole touching the bottom and the left side, cutting a corner off",
         {Lift(square), Lift({{0, 2}, {2, 0}, {3, 3}})}},
        {"holes touching each other",
         {Lift(Rect(0, 0, 12, 10)), Lift({{2, 2}, {6, 5}, {2, 8}}), Lift({{6, 5}, {10, 2}, {10, 8}})}},
        {"outline touching itself", {Lift({{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}})}},
        // The diamond's rectangle is the octagon's, its sides outside the
        // octagon but touching it.
        {"diamond hole touching the middle of an octagon's sides",
         {Lift({{2, 0}, {4, 0}, {6, 2}, {6, 4}, {4, 6}, {2, 6}, {0, 4}, {0, 2}}),
          Lift({{0, 3}, {3, 0}, {6, 3}, {3, 6}})}},
    };
    for (const auto& [what, loops] : cases) {
        std::vector<P3> corners;
        const int tri = VOQ::TriangulateLoops<float>(loops, &corners);
        ExpectTiles(loops, corners, tri, what, false);
    }
}

// Input that cannot be tiled must still end, with nothing or with whatever
// triangles were found.
TEST(TriangulateLoops, DegenerateLoopsEnd)
{
    const Loops allCollinear = {Lift({{0, 0}, {1, 0}, {2, 0}, {3, 0}})};
    const Loops allEqual = {Lift({{1, 1}, {1, 1}, {1, 1}, {1, 1}})};
    const Loops crossing = {Lift({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-3, 5}})};
    // Holes sharing a whole side with each other and with the outline.
    const Loops sharedSides = {Lift(Rect(0, 0, 10, 10)), Lift(Rect(2, 2, 5, 5)), Lift(Rect(5, 2, 8, 5)),
                               Lift(Rect(5, 5, 10, 8))};
    for (const Loops* l : {&allCollinear, &allEqual, &crossing, &sharedSides}) {
        std::vector<P3> corners = {P3(9, 9, 9)};
        const int tri = VOQ::TriangulateLoops<float>(*l, &corners);
        EXPECT_EQ(corners.size(), 3u * tri);
    }
    std::vector<P3> corners;
    EXPECT_EQ(VOQ::TriangulateLoops<float>(allCollinear, &corners), 0);
    EXPECT_EQ(VOQ::TriangulateLoops<float>(allEqual, &corners), 0);
}

TEST(TriangulateLoops, LargeRimWithHoles)
{
    // 20,000 points around a wavy circle with 400 small holes inside.
    std::vector<P2> rim;
    for (int i = 0; i < 20000; ++i) {
        const double a = 6.283185307179586 * i / 20000;
        const double r = 100 + 2 * std::sin(40 * a);
        rim.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    Loops loops = {Lift(rim, -3)};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const float x = -60 + 6.0f * i, y = -60 + 6.0f * j;
            loops.push_back(Lift({{x, y}, {x + 2, y + 1}, {x + 3, y + 3}, {x, y + 2}}, -3));
        }
    std::vector<P3> corners;
    const int tri = VOQ::TriangulateLoops<float>(loops, &corners);
    ExpectTiles(loops, corners, tri, "wavy rim");
}

namespace {

using Flat = std::vector<std::vector<P2>>;

// The questions of the cover checks: whether a point lies in the regions
// the loops bound (inside an odd number of loops, which is how loops that
// touch but never cross nest) and how many triangles hold it strictly
// inside. The loops' sides are filed in horizontal strips and the
// triangles in the cells of a grid over the loops' box, so that a point
// reads only what lies near it: thousands of points over thousands of
// triangles stay quick under the sanitizers.
class CCoverCheck {
public:
    CCoverCheck(const Flat& loops, const std::vector<P2>& corners) : corners_(corners)
    {
        for (const auto& l : loops)
            for (const P2& p : l) {
                x0 = std::min(x0, double(p.x));
                x1 = std::max(x1, double(p.x));
                y0 = std::min(y0, double(p.y));
                y1 = std::max(y1, double(p.y));
            }
        n_ = std::max(1, std::min(32, static_cast<int>(std::sqrt(double(corners.size() / 3)))));
        strips_.resize(n_);
        cells_.resize(static_cast<size_t>(n_) * n_);
        for (const auto& l : loops)
            for (size_t i = 0; i < l.size(); ++i) {
                const P2 &a = l[i], &b = l[(i + 1) % l.size()];
                for (int r = Row(std::min(a.y, b.y)); r <= Row(std::max(a.y, b.y)); ++r)
                    strips_[r].push_back({a.x, a.y, b.x, b.y});
            }
        for (size_t t = 0; t + 2 < corners.size(); t += 3) {
            const P2 &a = corners[t], &b = corners[t + 1], &c = corners[t + 2];
            const int r0 = Row(std::min({a.y, b.y, c.y})), r1 = Row(std::max({a.y, b.y, c.y}));
            const int c0 = Col(std::min({a.x, b.x, c.x})), c1 = Col(std::max({a.x, b.x, c.x}));
            for (int r = r0; r <= r1; ++r)
                for (int k = c0; k <= c1; ++k) cells_[static_cast<size_t>(r) * n_ + k].push_back(t);
        }
    }

    bool InRegions(double x, double y) const
    {
        bool in = false;
        for (const auto& e : strips_[Row(y)]) {
            const double xi = e[0], yi = e[1], xj = e[2], yj = e[3];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }

    int Cover(double x, double y) const
    {
        int cover = 0;
        for (size_t t : cells_[static_cast<size_t>(Row(y)) * n_ + Col(x)]) {
            const P2 &a = corners_[t], &b = corners_[t + 1], &c = corners_[t + 2];
            const double d0 = (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x);
            const double d1 = (double(c.x) - b.x) * (y - b.y) - (double(c.y) - b.y) * (x - b.x);
            const double d2 = (double(a.x) - c.x) * (y - c.y) - (double(a.y) - c.y) * (x - c.x);
            if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0)) ++cover;
        }
        return cover;
    }

    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300; // the loops' box

private:
    static int Cell(double v, double lo, double hi, int n)
    {
        const double f = hi > lo ? (v - lo) / (hi - lo) * n : 0;
        return f <= 0 ? 0 : f >= n - 1 ? n - 1 : static_cast<int>(f);
    }
    int Row(double y) const { return Cell(y, y0, y1, n_); }
    int Col(double x) const { return Cell(x, x0, x1, n_); }

    const std::vector<P2>& corners_;
    int n_ = 1;
    std::vector<std::vector<std::array<double, 4>>> strips_; // sides as x, y, x, y
    std::vector<std::vector<size_t>> cells_;                 // first corner of each triangle
};

// The triangles (corners in the loops' plane) cover the regions once: their
// areas add up to the regions' (loops of even depth, outlines and islands,
// count, those of odd depth, holes, are taken away), the centroid of every
// triangle lies in the regions, and sample points are covered once inside
// the regions and never outside them or in a hole. The regions come from
// the loops and their depths alone, not from the nesting under test.
void ExpectCover(const Flat& loops, const std::vector<int>& depth, const std::vector<P2>& corners,
                 uint32_t seed, const std::string& what, int samples = 2000)
{
    ASSERT_EQ(corners.size() % 3, 0u) << what;
    const CCoverCheck check(loops, corners);
    double want = 0, sum = 0;
    for (size_t k = 0; k < loops.size(); ++k)
        want += (depth[k] % 2 ? -0.5 : 0.5) * std::abs(LoopArea2(loops[k]));
    for (size_t t = 0; t < corners.size(); t += 3) {
        const P2 &a = corners[t], &b = corners[t + 1], &c = corners[t + 2];
        const double area =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        sum += 0.5 * std::abs(area);
        const double x = (double(a.x) + b.x + c.x) / 3, y = (double(a.y) + b.y + c.y) / 3;
        if (area != 0 && !check.InRegions(x, y)) {
            ADD_FAILURE() << what << ": triangle (" << a.x << ", " << a.y << ") (" << b.x << ", " << b.y
                          << ") (" << c.x << ", " << c.y << ") lies outside the regions";
            return;
        }
    }
    EXPECT_NEAR(sum, want, 1e-5 * want) << what;
    rgtest::SSampler sampler(seed);
    for (int s = 0; s < samples; ++s) {
        const double x = sampler.In(check.x0, check.x1), y = sampler.In(check.y0, check.y1);
        const int cover = check.Cover(x, y), expect = check.InRegions(x, y) ? 1 : 0;
        if (cover != expect) {
            ADD_FAILURE() << what << ": (" << x << ", " << y << ") covered " << cover << " times, expected "
                          << expect;
            return;
        }
    }
}

// The 2D loops lifted onto a plane parallel to a coordinate plane: z = 0
// for plane 0, y = -7 for plane 1 (x and z from the 2D point), x = 3 for
// plane 2 (y and z); Drop takes the two coordinates back.
P3 LiftTo(const P2& p, int plane)
{
    return plane == 0 ? P3(p.x, p.y, 0.0f) : plane == 1 ? P3(p.x, -7.0f, p.y) : P3(3.0f, p.x, p.y);
}

P2 Drop(const P3& p, int plane)
{
    return plane == 0 ? P2(p.x, p.y) : plane == 1 ? P2(p.x, p.z) : P2(p.y, p.z);
}

// TriangulateLoops of the loops lifted onto the plane; the corners dropped
// back into 2D.
std::vector<P2> TriangulateOn(const Flat& loops, int plane)
{
    Loops lifted;
    for (const auto& l : loops) {
        lifted.emplace_back();
        for (const P2& p : l) lifted.back().push_back(LiftTo(p, plane));
    }
    std::vector<P3> corners;
    const int tri = VOQ::TriangulateLoops<float>(lifted, &corners);
    EXPECT_EQ(corners.size(), 3u * tri);
    std::vector<P2> flat;
    for (const P3& c : corners) flat.push_back(Drop(c, plane));
    return flat;
}

using SRng = rgtest::SGridRng;

// A wavy outline with float coordinates and star-shaped holes, moved and
// scaled.
void WavyCase(SRng& r, double scale, double offset, Flat* loops, std::vector<int>* depth)
{
    loops->clear();
    depth->clear();
    const int n = 50 + r.Below(400);
    std::vector<P2> rim;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double rad = 100 + 3 * std::sin(7 * a) + (r.Next() % 1000) / 500.0;
        rim.emplace_back(float(offset + scale * rad * std::cos(a)),
                         float(offset + scale * rad * std::sin(a)));
    }
    loops->push_back(rim);
    depth->push_back(0);
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j) {
            if (r.Below(3) == 0) continue;
            const int m = 3 + r.Below(8);
            std::vector<P2> h;
            for (int k = 0; k < m; ++k) {
                const double a = 6.283185307179586 * k / m, rad = 2 + (r.Next() % 1000) / 300.0;
                h.emplace_back(float(offset + scale * (12 * i + rad * std::cos(a))),
                               float(offset + scale * (12 * j + rad * std::sin(a))));
            }
            if (r.Below(2)) std::reverse(h.begin(), h.end());
            loops->push_back(h);
            depth->push_back(1);
        }
}

} // namespace

// Random regions: the triangles cover every sample point of the regions
// once and nothing else, and their areas add up to the regions'. Wavy
// outlines with float coordinates and star holes, at several scales.
TEST(TriangulateLoops, RandomRegionsAreCoveredOnce)
{
    SRng r{4711};
    for (int round = 0; round < 200; ++round) {
        Flat loops;
        std::vector<int> depth;
        const double scales[] = {1, 1e-15, 1e15, 0.01};
        const double s = scales[round % 4];
        WavyCase(r, s, round % 5 == 0 ? 1000 * s : 0, &loops, &depth);
        ExpectCover(loops, depth, TriangulateOn(loops, 0), round, "wavy " + std::to_string(round));
        if (HasFailure()) break;
    }
}

// Holes on a grid whose points share rows and columns with the outline's
// and each other's, touching the outline or a neighbour in one point (at a
// point of it or inside one of its sides, at a corner), some in two points
// (cutting a corner of the region off), some holding an island, long runs
// of collinear points: two generators (cells of 4 with the holes' rightmost
// points on the outline's rows; columns of cells of 6 with differing
// bottoms and tops), three seeds each, the loops in either orientation, in
// any order and on three coordinate planes, as cut faces hand them over.
// The clipping used to run dry on spikes left by zero-length bridges; the
// nesting took a hole touching the outline in two points, or one whose
// rectangle has every corner on the outline, for a region of its own.
TEST(TriangulateLoops, RandomGridRegionsAreCoveredOnce)
{
    using Generator = void (*)(SRng&, Flat*, std::vector<int>*);
    const std::pair<const char*, Generator> generators[] = {{"grid", rgtest::GridRegion},
                                                            {"skyline", rgtest::SkylineRegion}};
    int regions = 0;
    for (const auto& [name, generate] : generators)
        for (const uint32_t seed : {4711u, 1u, 2u}) {
            SRng r{seed}, shuffle{seed + 1};
            for (int round = 0; round < 400; ++round, ++regions) {
                Flat ordered, loops;
                std::vector<int> depthOrdered, depth;
                generate(r, &ordered, &depthOrdered);
                // In any order, as the loops of a cut face come.
                std::vector<size_t> order(ordered.size());
                for (size_t k = 0; k < order.size(); ++k) order[k] = k;
                for (size_t k = order.size(); k > 1; --k)
                    std::swap(order[k - 1], order[shuffle.Below(int(k))]);
                for (size_t k : order) {
                    loops.push_back(ordered[k]);
                    depth.push_back(depthOrdered[k]);
                }
                const std::string what =
                    std::string(name) + " seed " + std::to_string(seed) + " region " + std::to_string(round);
                ExpectCover(loops, depth, TriangulateOn(loops, round % 3), round, what, 200);
                if (HasFailure()) return;
            }
        }
    EXPECT_EQ(regions, 2400);
}

// Regions of random unit squares or random triangles of a lattice (cut
// squares), whose outlines, holes and islands touch in points, in chains
// and at corners, with straight runs; their loops simple, or passing a
// point twice where an outline and a hole meet; in any order and
// orientation, three seeds, on three coordinate planes.
TEST(TriangulateLoops, RandomLatticeRegionsAreCoveredOnce)
{
    int regions = 0;
    for (int generator = 0; generator < 6; ++generator)
        for (const uint64_t seed : {4711u, 1u, 2u}) {
            lattice::SRng r(seed * 4 + static_cast<uint64_t>(generator));
            for (int round = 0; round < 100; ++round, ++regions) {
                const lattice::SRegion g =
                    lattice::LatticeRegion(r, generator % 2 == 1, generator < 2, generator >= 4);
                Flat loops;
                for (const lattice::Loop& l : g.loops) {
                    loops.emplace_back();
                    for (const lattice::SPt& p : l) loops.back().emplace_back(float(p.x), float(p.y));
                }
                const std::string what = std::string(generator % 2 ? "triangles" : "squares") +
                                         (generator < 2   ? ""
                                          : generator < 4 ? ", loops through a point twice"
                                                          : ", loops through a point twice the other way") +
                                         ", seed " + std::to_string(seed) + ", region " +
                                         std::to_string(round);
                ExpectCover(loops, g.depth, TriangulateOn(loops, round % 3), round, what, 200);
                if (HasFailure()) return;
            }
        }
    EXPECT_EQ(regions, 1800);
}

// The smallest regions of a random sweep that came out wrong, as integer
// loops: holes touching the outline in one point whose rectangles
// have every corner on the outline, so that no side of the rectangle tells
// whether the hole lies inside, were taken for regions of their own and
// covered twice, and the island in such a hole for a hole. Also with every
// loop reversed, in the reverse order and on other planes. Probes: points
// in the holes are covered 0 times, in the regions and the island once
// (off the lattice, so that none lies on a triangle's side).
TEST(TriangulateLoops, HolesWhoseRectangleCornersLieOnTheOutline)
{
    struct SCase {
        const char* what;
        Flat loops;
        std::vector<int> depth;
        std::vector<std::array<double, 3>> probes; // x, y, times covered
    };
    const SCase cases[] = {
        {"three holes, one touching inside a side",
         {{{6, 12},  {8, 12}, {10, 12}, {12, 12}, {12, 15}, {12, 18}, {18, 18}, {18, 17}, {18, 15},
           {18, 14}, {18, 7}, {18, 2},  {18, 0},  {15, 0},  {12, 0},  {12, 3},  {12, 6},  {6, 6},
           {3, 6},   {0, 6},  {0, 8},   {0, 18},  {2, 18},  {4, 18},  {6, 18}},
          {{6, 18}, {3, 17}, {5, 15}},
          {{12, 6}, {9, 7}, {11, 9}},
          {{12, 9}, {15, 6}, {18, 9}, {15, 12}}},
         {0, 1, 1, 1},
         {{4.67, 16.67, 0},
          {10.67, 7.33, 0},
          {15.1, 9.2, 0},
          {3.1, 9.2, 1},
          {15.1, 3.2, 1},
          {9.1, 9.3, 1},
          {9.1, 15.2, 0}}},
        {"four holes and an island",
         {{{0, 14}, {0, 18}, {6, 18}, {6, 12}, {8, 12}, {10, 12}, {12, 12}, {14, 12}, {16, 12}, {18, 12},
           {18, 7}, {18, 6}, {15, 6}, {12, 6}, {9, 6},  {6, 6},   {6, 0},   {3, 0},   {0, 0},   {0, 8}},
          {{0, 9}, {3, 12}, {6, 9}, {3, 6}},
          {{2, 15}, {3, 14}, {0, 18}},
          {{8, 7}, {8, 11}, {12, 9}},
          {{18, 12}, {15, 11}, {17, 9}},
          {{2, 8}, {4, 8}, {4, 10}, {2, 10}}},
         {0, 1, 1, 1, 1, 2},
         {{1.4, 9.1, 0},
          {3.1, 9.2, 1},
          {1.67, 15.67, 0},
          {9.4, 9.05, 0},
          {16.67, 10.67, 0},
          {3.1, 3.3, 1},
          {15.1, 8.2, 1},
          {9.1, 3.2, 0}}},
    };
    for (const SCase& c : cases)
        for (int variant = 0; variant < 4; ++variant) {
            Flat loops = c.loops;
            std::vector<int> depth = c.depth;
            if (variant & 1)
                for (auto& l : loops) std::reverse(l.begin(), l.end());
            if (variant & 2) {
                std::reverse(loops.begin(), loops.end());
                std::reverse(depth.begin(), depth.end());
            }
            const std::string what = std::string(c.what) + ", variant " + std::to_string(variant);
            const std::vector<P2> corners = TriangulateOn(loops, variant % 3);
            ExpectCover(loops, depth, corners, 5, what);
            const CCoverCheck check(loops, corners);
            for (const auto& [x, y, times] : c.probes)
                EXPECT_EQ(check.Cover(x, y), int(times)) << what << ": (" << x << ", " << y << ")";
        }
}

// Holes that touch the outline or another hole at their rightmost point,
// on a side or at a corner: the bridge has no length and goes into the
// corner on the hole's side (cases the random grid found).
TEST(TriangulateLoops, HolesTouchingAtTheirRightmostPoint)
{
    const std::vector<std::pair<std::string, Flat>> cases = {
        {"rightmost point at an outline corner",
         {{{0, 8}, {4, 8}, {4, 12}, {8, 12}, {8, 0}, {6, 0}, {3, 0}, {1, 0}, {0, 0}},
          {{4, 0}, {2, 1}, {3, 2}},
          {{4, 8}, {2, 7}, {3, 6}},
          {{5, 7}, {5, 5}, {7, 6}},
          {{6, 11}, {7, 10}, {8, 12}}}},
        {"rightmost point on a top side",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{7, 10}, {5, 8}, {4, 9}}, {{5, 5}, {3, 4}, {3, 6}}}},
        {"rightmost point on a right side",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 5}, {8, 7}, {7, 4}}}},
        {"two holes sharing their rightmost point",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{6, 5}, {3, 7}, {4, 8}}, {{6, 5}, {4, 2}, {3, 3}}}},
    };
    for (const auto& [what, loops] : cases) {
        std::vector<int> depth(loops.size(), 1);
        depth[0] = 0;
        ExpectCover(loops, depth, TriangulateOn(loops, 0), 7, what);
    }
}

namespace {

// Integer loops placed in 3D: plane 0..2 as LiftTo, 3 and up tilted (a
// turn about an axis between the coordinate axes, then moved off the
// origin, far for odd planes, so that the float points of a straight side
// leave its line), in float; the triangles' corners taken back to the integer
// points they came from.
struct SPlaced {
    Loops loops;
    std::map<std::array<float, 3>, lattice::SPt> back;
};

SPlaced Place(const std::vector<lattice::Loop>& loops, int plane)
{
    SPlaced out;
    // Rodrigues' turn by a about the unit axis (ux, uy, uz).
    const double a = 0.1 + 0.37 * plane, ux = 0.2 + 0.07 * (plane % 7), uy = 0.1 + 0.06 * (plane % 11);
    const double uz = std::sqrt(1 - ux * ux - uy * uy), c = std::cos(a), s = std::sin(a);
    const double m[3][3] = {{c + ux * ux * (1 - c), ux * uy * (1 - c) - uz * s, ux * uz * (1 - c) + uy * s},
                            {uy * ux * (1 - c) + uz * s, c + uy * uy * (1 - c), uy * uz * (1 - c) - ux * s},
                            {uz * ux * (1 - c) - uy * s, uz * uy * (1 - c) + ux * s, c + uz * uz * (1 - c)}};
    for (const lattice::Loop& l : loops) {
        out.loops.emplace_back();
        for (const lattice::SPt& p : l) {
            P3 q;
            if (plane < 3) {
                q = LiftTo(P2(float(p.x), float(p.y)), plane);
            } else {
                const double v[3] = {double(p.x), double(p.y), 0};
                float w[3];
                for (int i = 0; i < 3; ++i)
                    w[i] = float(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] +
                                 (plane % 2 ? 1000.0 : 10.0) * (i + 1) / 3);
                q = P3(w[0], w[1], w[2]);
            }
            out.loops.back().push_back(q);
            out.back[{q.x, q.y, q.z}] = p;
        }
    }
    return out;
}

// TriangulateLoops of the loops placed on the plane, as integer triangles.
std::vector<lattice::Tri> CutPlaced(const std::vector<lattice::Loop>& loops, int plane)
{
    const SPlaced pl = Place(loops, plane);
    std::vector<P3> corners;
    const int tri = VOQ::TriangulateLoops<float>(pl.loops, &corners);
    EXPECT_EQ(corners.size(), 3u * tri);
    std::vector<lattice::Tri> out;
    for (size_t k = 0; k + 2 < corners.size(); k += 3) {
        lattice::Tri t;
        for (int e = 0; e < 3; ++e) t[e] = pl.back.at({corners[k + e].x, corners[k + e].y, corners[k + e].z});
        out.push_back(t);
    }
    return out;
}

} // namespace

// A 12 x 8 outline with a 3 x 3 hole in a corner sharing two of its sides
// point for point (a point at every whole number on every side): in the
// coordinate planes and tilted, with the loops either way round and in
// either order, the triangles cover the region once (area 87).
TEST(TriangulateLoops, CornerHoleSharingTwoSides)
{
    lattice::Loop outline, hole;
    for (int x = 0; x < 12; ++x) outline.push_back({x, 0});
    for (int y = 0; y < 8; ++y) outline.push_back({12, y});
    for (int x = 12; x > 0; --x) outline.push_back({x, 8});
    for (int y = 8; y > 0; --y) outline.push_back({0, y});
    for (int x = 0; x < 3; ++x) hole.push_back({x, 0});
    for (int y = 0; y < 3; ++y) hole.push_back({3, y});
    for (int x = 3; x > 0; --x) hole.push_back({x, 3});
    for (int y = 3; y > 0; --y) hole.push_back({0, y});
    lattice::SRng r(3);
    for (int variant = 0; variant < 4; ++variant)
        for (int plane = 0; plane < 40; ++plane) {
            std::vector<lattice::Loop> loops = {outline, hole};
            if (variant & 1)
                for (auto& l : loops) std::reverse(l.begin(), l.end());
            if (variant & 2) std::swap(loops[0], loops[1]);
            const auto inside = [](double x, double y) { return !(x < 3 && y < 3); };
            EXPECT_TRUE(lattice::CoversOnce(CutPlaced(loops, plane), 2 * 87, 12, 8, inside, r))
                << "variant " << variant << ", plane " << plane;
        }
}

// The regions of the region triangulator's sweep (holes sharing sides with
// the outline and each other, loops touching themselves or split into
// simple loops) as loops in any order, in the coordinate planes with
// straight points of shared sides dropped from either loop, and tilted
// with every lattice point kept (a point inside another loop's side would
// leave it once rounded). Three seeds.
TEST(TriangulateLoops, HolesSharingSidesAreCoveredOnce)
{
    int regions = 0, failed = 0;
    for (const uint64_t seed : {4711u, 1u, 2u})
        for (int generator = 0; generator < 8; ++generator) {
            lattice::SRng r(seed * 8 + static_cast<uint64_t>(generator) + 100);
            lattice::SSharedOptions o = lattice::SweepOptions(generator);
            for (int round = 0; round < 30;) {
                lattice::SSharedRegion g;
                const int plane = r.Below(40);
                o.drop = plane < 3 ? 0.5 * r.Below(3) : 0;
                if (!lattice::SharedSideRegion(r, o, &g)) continue;
                ++round;
                ++regions;
                std::vector<lattice::Loop> loops = g.holes;
                loops.push_back(g.outline);
                lattice::Reorder(r, &loops.back());
                for (size_t k = loops.size(); k > 1; --k) std::swap(loops[k - 1], loops[r.Below(int(k))]);
                const ::testing::AssertionResult ok = lattice::CoversOnce(
                    CutPlaced(loops, plane), g.keptArea2, g.faces.w * g.scale, g.faces.h * g.scale,
                    [&](double x, double y) { return g.Kept(x, y); }, r, g.scale);
                if (!ok && failed++ == 0)
                    ADD_FAILURE() << "seed " << seed << ", generator " << generator << ", region " << round
                                  << ", plane " << plane << ": " << ok.message();
            }
        }
    EXPECT_EQ(failed, 0) << "of " << regions << " regions";
}

// Holes sharing whole sides with the outline and with each other: an L and
// a square leaving the square 2..4 x 2..4 of a 3 x 5 outline, and three
// holes cutting an outline into two columns of three cells; the loops in
// either orientation and order, in the coordinate planes and tilted (with
// every point of a shared side in both loops).
TEST(TriangulateLoops, HolesSharingSidesWithTheOutline)
{
    const std::vector<std::pair<const char*, std::vector<lattice::Loop>>> cases = {
        {"L and square",
         {{{1, 1}, {2, 1}, {4, 1}, {4, 6}, {1, 6}, {1, 3}},
          {{2, 6}, {1, 6}, {1, 2}, {1, 1}, {4, 1}, {4, 2}, {2, 2}},
          {{4, 4}, {4, 6}, {2, 6}, {2, 4}}}},
        {"two columns",
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 2}, {5, 3}, {5, 6}, {4, 6}, {4, 2}, {4, 1},
           {3, 1}, {3, 3}, {3, 4}, {3, 5}, {2, 5}, {2, 4}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 2}},
          {{2, 1}, {3, 1}, {3, 2}, {2, 2}},
          {{5, 0}, {5, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 2}, {0, 0}},
          {{5, 4}, {4, 4}, {4, 6}, {5, 6}, {5, 5}}}},
    };
    lattice::SRng r(9);
    for (const auto& [what, base] : cases) {
        // Inside an odd number of loops: in the outline and in no hole.
        const auto inside = [&base = base](double x, double y) {
            bool in = false;
            for (const lattice::Loop& l : base)
                for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
                    const double xi = double(l[i].x), yi = double(l[i].y), xj = double(l[j].x),
                                 yj = double(l[j].y);
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                }
            return in;
        };
        // Twice the region's area: the outline's less the holes'.
        const auto area = [](const std::vector<lattice::Loop>& l) {
            lattice::I64 a = 0;
            for (size_t k = 0; k < l.size(); ++k) {
                const lattice::I64 b = static_cast<lattice::I64>(lattice::Area2(l[k]));
                a += (k == 0 ? 1 : -1) * (b < 0 ? -b : b);
            }
            return a;
        };
        for (int variant = 0; variant < 4; ++variant)
            for (int plane = 0; plane < 6; ++plane) {
                std::vector<lattice::Loop> loops = base;
                // Tilted, a point of one loop inside another's side leaves
                // that side once rounded: there every loop gets a point at
                // every whole number.
                if (plane >= 3)
                    for (auto& l : loops) l = lattice::Refine(r, l, 1, 0);
                if (variant & 1)
                    for (auto& l : loops) std::reverse(l.begin(), l.end());
                if (variant & 2) std::reverse(loops.begin(), loops.end());
                EXPECT_TRUE(lattice::CoversOnce(CutPlaced(loops, plane), area(base), 6, 7, inside, r))
                    << what << ", variant " << variant << ", plane " << plane;
            }
    }
}

// Lattice regions (squares or triangles of a lattice whose outlines, holes
// and islands touch in points, in chains and at corners, with straight
// runs, and points of one loop inside another's side; simple loops, or
// loops through a point twice the tightest way or the widest) turned into
// planes at slants and moved off the origin, rounded to float: four seeds,
// six generators, every region judged by its exact area and by sample
// points. Turned, a point inside another loop's side leaves it, and such
// holes were nested as crossing their outline (1 region in 13); a loop
// through a point twice the widest way, its point off its own side, was
// left out or covered twice (1 in 15).
TEST(TriangulateLoops, TurnedLatticeRegionsAreCoveredOnce)
{
    int regions = 0, failed = 0;
    for (const uint64_t seed : {4711u, 1u, 2u, 3u})
        for (int generator = 0; generator < 6; ++generator) {
            lattice::SRng r(seed * 16 + static_cast<uint64_t>(generator) + 7);
            for (int round = 0; round < 40; ++round, ++regions) {
                const lattice::SRegion g =
                    lattice::LatticeRegion(r, generator % 2 == 1, generator < 2, generator >= 4);
                lattice::I64 area2 = 0;
                for (size_t k = 0; k < g.loops.size(); ++k) {
                    const lattice::I64 a = static_cast<lattice::I64>(lattice::Area2(g.loops[k]));
                    area2 += (g.depth[k] == 0 ? 1 : -1) * (a < 0 ? -a : a);
                }
                const int plane = 3 + r.Below(400);
                const ::testing::AssertionResult ok = lattice::CoversOnce(
                    CutPlaced(g.loops, plane), area2, g.faces.w * g.scale, g.faces.h * g.scale,
                    [&](double x, double y) { return g.faces.Holds(x / g.scale, y / g.scale); }, r, g.scale);
                if (!ok && failed++ == 0)
                    ADD_FAILURE() << "seed " << seed << ", generator " << generator << ", region " << round
                                  << ", plane " << plane << ": " << ok.message();
            }
        }
    EXPECT_EQ(failed, 0) << "of " << regions << " regions";
}

// Turned loops whose points lay inside a side, rounded off it (cases the
// sweep above found): an outline through a point twice, once at a point of
// it and once inside its side, which crossed itself a little and was left
// out; and holes touching the outline inside a side that takes another
// hole's point rounded off its line, the side then moved off the first
// hole's point, which was nested as a region of its own.
TEST(TriangulateLoops, TurnedLoopsThroughAPointOfASide)
{
    struct SCase {
        const char* what;
        std::vector<lattice::Loop> loops;
        std::vector<int> depth; // 0 outline, 1 hole
        int plane;
        size_t regions; // as GenerateRing3D nests them
    };
    const SCase cases[] = {
        {"outline through a point of its own side",
         {{{1, 1}, {0, 1}, {1, 2}, {0, 2}, {0, 0}}, {{3, 1}, {3, 0}, {2, 0}, {4, 2}, {4, 0}}},
         {0, 0},
         14,
         2},
        {"holes touching the outline inside one side",
         {{{0, 9}, {3, 12}, {3, 9}},
          {{6, 0},
           {6, 6},
           {3, 9},
           {6, 9},
           {6, 18},
           {3, 21},
           {3, 15},
           {0, 18},
           {0, 6},
           {3, 6},
           {0, 3},
           {0, 0}},
          {{0, 12}, {3, 15}, {3, 12}}},
         {1, 0, 1},
         175,
         1},
    };
    lattice::SRng r(11);
    for (const SCase& c : cases) {
        lattice::I64 area2 = 0, w = 0, h = 0;
        for (size_t k = 0; k < c.loops.size(); ++k) {
            const lattice::I64 a = static_cast<lattice::I64>(lattice::Area2(c.loops[k]));
            area2 += (c.depth[k] == 0 ? 1 : -1) * (a < 0 ? -a : a);
            for (const lattice::SPt& p : c.loops[k]) {
                w = std::max(w, p.x);
                h = std::max(h, p.y);
            }
        }
        // Inside an odd number of loops.
        const auto inside = [&c](double x, double y) {
            bool in = false;
            for (const lattice::Loop& l : c.loops)
                for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
                    const double xi = double(l[i].x), yi = double(l[i].y), xj = double(l[j].x),
                                 yj = double(l[j].y);
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                }
            return in;
        };
        for (int variant = 0; variant < 4; ++variant) {
            std::vector<lattice::Loop> loops = c.loops;
            if (variant & 1)
                for (auto& l : loops) std::reverse(l.begin(), l.end());
            if (variant & 2) std::reverse(loops.begin(), loops.end());
            EXPECT_TRUE(lattice::CoversOnce(CutPlaced(loops, c.plane), area2, int(w), int(h), inside, r))
                << c.what << ", variant " << variant;
            std::vector<VOQ::CRing2D<float>> regions;
            std::vector<std::vector<int>> lists;
            VOQ::GenerateRing3D(Place(loops, c.plane).loops, &regions, &lists);
            size_t nested = 0;
            for (const auto& l : lists) nested += l.size();
            EXPECT_EQ(lists.size(), c.regions) << c.what << ", variant " << variant;
            EXPECT_EQ(nested, loops.size()) << c.what << ", variant " << variant;
        }
    }
}

// A 12 x 8 outline with a point at every whole number and a 3 x 3 hole in
// its corner sharing two sides with it point for point, turned in 3D and
// rounded to float (3D area 87): its straight sides turn by less than float
// differences resolve, and the ear test cut across one (area 91.5).
TEST(TriangulateLoops, TiltedCornerHoleIsCoveredOnce)
{
    const float outline[][3] = {
        {0, -0.380980194f, 1.45081151f},           {0.940056622f, -0.0511445925f, 1.53742564f},
        {1.88011324f, 0.278690994f, 1.62403989f},  {2.82016993f, 0.608526587f, 1.71065402f},
        {3.76022649f, 0.938362181f, 1.79726815f},  {4.70028305f, 1.26819777f, 1.8838824f},
        {5.64033985f, 1.59803343f, 1.97049654f},   {6.58039618f, 1.92786896f, 2.05711079f},
        {7.52045298f, 2.2577045f, 2.14372492f},    {8.4605093f, 2.58754015f, 2.23033905f},
        {9.4005661f, 2.9173758f, 2.31695318f},     {10.3406229f, 3.24721146f, 2.40356731f},
        {11.2806797f, 3.57704687f, 2.49018145f},   {10.939661f, 4.4862771f, 2.72894335f},
        {10.5986423f, 5.39550686f, 2.96770549f},   {10.2576246f, 6.30473709f, 3.20646739f},
        {9.91660595f, 7.21396685f, 3.44522929f},   {9.57558727f, 8.1231966f, 3.68399143f},
        {9.23456955f, 9.03242683f, 3.92275333f},   {8.89355087f, 9.94165707f, 4.16151524f},
        {8.5525322f, 10.8508873f, 4.40027714f},    {7.61247587f, 10.5210514f, 4.31366301f},
        {6.67241907f, 10.1912155f, 4.22704887f},   {5.73236275f, 9.86138058f, 4.14043474f},
        {4.79230595f, 9.53154469f, 4.05382061f},   {3.85224938f, 9.20170879f, 3.96720648f},
        {2.91219282f, 8.8718729f, 3.88059235f},    {1.97213614f, 8.54203796f, 3.79397821f},
        {1.03207946f, 8.21220207f, 3.70736384f},   {0.092022866f, 7.88236666f, 3.62074971f},
        {-0.848033786f, 7.55253077f, 3.53413558f}, {-1.78809035f, 7.22269535f, 3.44752145f},
        {-2.72814703f, 6.89285994f, 3.36090732f},  {-2.38712859f, 5.9836297f, 3.12214541f},
        {-2.04611015f, 5.07439995f, 2.88338327f},  {-1.70509183f, 4.16516972f, 2.64462137f},
        {-1.36407351f, 3.25593972f, 2.40585947f},  {-1.02305508f, 2.34670973f, 2.16709733f},
        {-0.682036757f, 1.43747985f, 1.92833543f}, {-0.341018379f, 0.5282498f, 1.68957353f}};
    const float hole[][3] = {
        {-1.70509183f, 4.16516972f, 2.64462137f}, {-2.04611015f, 5.07439995f, 2.88338327f},
        {-2.38712859f, 5.9836297f, 3.12214541f},  {-2.72814703f, 6.89285994f, 3.36090732f},
        {-1.78809035f, 7.22269535f, 3.44752145f}, {-0.848033786f, 7.55253077f, 3.53413558f},
        {0.092022866f, 7.88236666f, 3.62074971f}, {0.433041245f, 6.97313643f, 3.38198781f},
        {0.774059594f, 6.06390667f, 3.14322591f}, {1.11507797f, 5.15467644f, 2.90446377f},
        {0.175021365f, 4.82484102f, 2.81784964f}, {-0.765035272f, 4.49500561f, 2.7312355f}};
    Loops loops(2);
    for (const auto& p : outline) loops[0].emplace_back(p[0], p[1], p[2]);
    for (const auto& p : hole) loops[1].emplace_back(p[0], p[1], p[2]);
    // The lattice point of a 3D point: its coordinates along the outline's
    // first side and its first upward side, rounded.
    const P3 o = loops[0][0];
    const auto along = [&](const P3& a, const P3& b) {
        return std::array<double, 3>{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    };
    const auto ex = along(loops[0][0], loops[0][1]), ey = along(loops[0][12], loops[0][13]);
    const auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    const double exx = dot(ex, ex), exy = dot(ex, ey), eyy = dot(ey, ey), det = exx * eyy - exy * exy;
    const auto toLattice = [&](const P3& p) {
        const auto d = along(o, p);
        const double a = dot(d, ex), b = dot(d, ey);
        return lattice::SPt{std::llround((a * eyy - b * exy) / det), std::llround((b * exx - a * exy) / det)};
    };
    lattice::Loop holeLattice;
    for (const P3& p : loops[1]) holeLattice.push_back(toLattice(p));
    for (int variant = 0; variant < 4; ++variant) {
        Loops l = loops;
        if (variant & 1)
            for (auto& loop : l) std::reverse(loop.begin(), loop.end());
        if (variant & 2) std::swap(l[0], l[1]);
        std::vector<P3> corners;
        const int tri = VOQ::TriangulateLoops<float>(l, &corners);
        ASSERT_EQ(corners.size(), 3u * tri);
        std::vector<lattice::Tri> tris;
        for (size_t k = 0; k + 2 < corners.size(); k += 3)
            tris.push_back({toLattice(corners[k]), toLattice(corners[k + 1]), toLattice(corners[k + 2])});
        lattice::SRng r(5);
        // In the outline and not in the hole.
        const auto inside = [&](double x, double y) {
            bool in = x > 0 && y > 0 && x < 12 && y < 8;
            for (size_t i = 0, j = holeLattice.size() - 1; i < holeLattice.size(); j = i++) {
                const double xi = double(holeLattice[i].x), yi = double(holeLattice[i].y);
                const double xj = double(holeLattice[j].x), yj = double(holeLattice[j].y);
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
            }
            return in;
        };
        EXPECT_TRUE(lattice::CoversOnce(tris, 2 * 87, 12, 8, inside, r)) << "variant " << variant;
    }
}

// Loops that coincide, or where one runs along another's sides, bound
// their area by parity, as the regions read the same loops given as
// outline and holes: copies cancel in pairs (an empty square drawn twice,
// a hole retracing its outline from another point, the other way round or
// with points inside its sides), and a lobe of a figure-eight drawn again
// is taken away from it. No area is covered twice: the triangles' areas
// add up to the area of the points inside an odd number of loops, and
// sample points are covered once there and never elsewhere. In the
// coordinate planes and tilted, loops either way round and in either order.
TEST(TriangulateLoops, LoopsThatCoincideCancel)
{
    using lattice::Loop;
    const Loop square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const Loop retraced = {{2, 2}, {2, 0}, {0, 0}, {0, 2}}; // from another point, the other way
    const Loop withPoints = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}}; // points inside two sides
    const Loop eight = {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}};
    const Loop lobe = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    const Loop frame = {{-2, -2}, {6, -2}, {6, 6}, {-2, 6}};
    struct SCase {
        const char* what;
        std::vector<Loop> loops;
        lattice::I64 area2; // twice the area inside an odd number of loops
    };
    const SCase cases[] = {
        {"square drawn twice", {square, square}, 0},
        {"hole retracing its outline", {square, retraced}, 0},
        {"hole retracing its outline with points inside its sides", {square, withPoints}, 0},
        {"square drawn three times", {square, retraced, square}, 8},
        {"figure-eight and its lobe", {eight, lobe}, 8},
        {"frame, hole drawn twice", {frame, square, retraced}, 128},
        {"frame, figure-eight and its lobe", {frame, eight, lobe}, 128 - 8},
    };
    lattice::SRng r(17);
    for (const SCase& c : cases) {
        // Inside an odd number of loops.
        const auto inside = [&c](double x, double y) {
            bool in = false;
            for (const Loop& l : c.loops)
                for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
                    const double xi = double(l[i].x), yi = double(l[i].y), xj = double(l[j].x),
                                 yj = double(l[j].y);
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                }
            return in;
        };
        // The sample box from the origin; the loops moved into it.
        std::vector<Loop> moved = c.loops;
        for (Loop& l : moved)
            for (lattice::SPt& p : l) p = {p.x + 2, p.y + 2};
        const auto insideMoved = [&](double x, double y) { return inside(x - 2, y - 2); };
        for (const int plane : {0, 1, 2, 5, 6, 17, 42})
            for (int variant = 0; variant < 4; ++variant) {
                std::vector<Loop> loops = moved;
                if (variant & 1)
                    for (Loop& l : loops) std::reverse(l.begin(), l.end());
                if (variant & 2) std::reverse(loops.begin(), loops.end());
                EXPECT_TRUE(lattice::CoversOnce(CutPlaced(loops, plane), c.area2, 10, 10, insideMoved, r))
                    << c.what << ", plane " << plane << ", variant " << variant;
            }
    }
}
