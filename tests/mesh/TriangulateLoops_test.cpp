#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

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

double LoopArea2(const std::vector<P3>& l)
{
    double s = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const P3 &a = l[i], &b = l[(i + 1) % l.size()];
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
    if (simple) EXPECT_EQ(tri, static_cast<int>(n + 2 * (loops.size() - 1) - 2)) << what;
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
    const std::vector<std::pair<std::string, Loops>> cases = {
        {"grid of 81 holes", grid}, {"holes in a row", row}, {"notch", notch}};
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
        {"holes touching each other",
         {Lift(Rect(0, 0, 12, 10)), Lift({{2, 2}, {6, 5}, {2, 8}}), Lift({{6, 5}, {10, 2}, {10, 8}})}},
        {"outline touching itself", {Lift({{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}})}},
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
