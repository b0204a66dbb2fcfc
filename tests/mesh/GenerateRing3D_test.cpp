#include <gtest/gtest.h>
#include <vector>

#include "support/AllocWatch.h"
#include "voq/mesh/GenerateRing3D.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
using Loop = std::vector<P>;

// A square of side s about (a, b) in the two coordinates other than the
// dropped one (0 x, 1 y, 2 z), which is set to h.
Loop Square(int drop, float a, float b, float s, float h)
{
    Loop out;
    const float q[4][2] = {{a - s, b - s}, {a + s, b - s}, {a + s, b + s}, {a - s, b + s}};
    for (const auto& c : q) {
        if (drop == 0) out.emplace_back(h, c[0], c[1]);
        if (drop == 1) out.emplace_back(c[0], h, c[1]);
        if (drop == 2) out.emplace_back(c[0], c[1], h);
    }
    return out;
}
} // namespace

TEST(GenerateRing3D, NothingToNest)
{
    std::vector<CRing2D<float>> regions(2);
    std::vector<std::vector<int>> lists(2);
    GenerateRing3D({}, &regions, &lists);
    EXPECT_TRUE(regions.empty() && lists.empty());

    regions.resize(1);
    GenerateRing3D({Loop{P(0, 0, 0), P(1, 0, 0)}, Loop{P(0, 0, 0)}}, &regions, &lists);
    EXPECT_TRUE(regions.empty());
    // Collinear points: a zero normal.
    GenerateRing3D({Loop{P(0, 0, 0), P(1, 1, 1), P(2, 2, 2)}}, &regions, nullptr);
    EXPECT_TRUE(regions.empty());
}

TEST(GenerateRing3D, ConcentricLoopsInAPlaneOfConstantX)
{
    // The hole comes first and has more points than the outline: the
    // largest loop only picks the plane.
    Loop hole = Square(0, 5, 5, 1, 2);
    hole.insert(hole.begin() + 1, P(2, 5, 4));
    const std::vector<Loop> loops = {hole, Square(0, 5, 5, 3, 2)};
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    GenerateRing3D(loops, &regions, &lists);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 0}}));
    ASSERT_EQ(regions[0].CountIRim(), 1);
    // (y, z) kept in that order.
    EXPECT_EQ(regions[0].ORim()[1], CPt2D<float>(8, 2));
    EXPECT_EQ(regions[0].IRim(0)[1], CPt2D<float>(5, 4));
}

TEST(GenerateRing3D, MainPlaneTies)
{
    // Tilted 45 degrees between z and y: z wins the tie, (x, y) is kept.
    const std::vector<Loop> tilted = {{P(0, 0, 0), P(4, 0, 0), P(4, 4, 4), P(0, 4, 4)}};
    std::vector<CRing2D<float>> regions;
    GenerateRing3D(tilted, &regions, nullptr);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].ORim()[2], CPt2D<float>(4, 4));

    // A plane of constant y projects onto (x, z); two separate loops give two
    // regions in loop order.
    const std::vector<Loop> wall = {Square(1, 0, 0, 1, 7), Square(1, 10, 0, 1, 7)};
    std::vector<std::vector<int>> lists;
    GenerateRing3D(wall, &regions, &lists);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{0}, {1}}));
    EXPECT_EQ(regions[1].ORim()[0], CPt2D<float>(9, -1));
}

// Loops that touch only exactly, as in a flat drawing, however many points
// lie on one side: n squares stacked on one bottom line, each corner inside
// the taller squares' sides, and n triangles whose apex lies inside that
// line and whose base corners lie inside the wider triangles' bases. No
// point is off a side, so the nesting keeps no list of the points on sides
// (some n^2 of them).
TEST(GenerateRing3D, ExactTouchesKeepNothing)
{
    if (!alloc_watch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    const int n = 300;
    std::vector<Loop> loops;
    for (int i = 0; i < n; ++i) {
        const float top = 10 + 0.001f * static_cast<float>(i);
        loops.push_back({P(0, 0, 1), P(10, 0, 1), P(10, top, 1), P(0, top, 1)});
    }
    for (int i = 0; i < n; ++i) {
        const float w = 0.0001f * static_cast<float>(i);
        loops.push_back({P(5, 0, 1), P(4.5f - w, -1, 1), P(5.5f + w, -1, 1)});
    }
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    const alloc_watch::SResult used = alloc_watch::Watch([&] { GenerateRing3D(loops, &regions, &lists); });
    size_t nested = 0;
    for (const auto& l : lists) nested += l.size();
    EXPECT_EQ(nested, loops.size());
    // The nesting's own work (about 3 MB here), not a list of the points on
    // sides (over 20 MB).
    EXPECT_LT(used.peak, 6 << 20);
}
