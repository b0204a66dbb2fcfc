/*
 * Tests for the convex hull, minimum bounding circle, turned bounding box, band triangulation and
 * kd-tree partition functions, run over int, float and double points. Each test feeds small
 * hand-checkable inputs, then compares the exact results, or results within a tolerance, against
 * values worked out by hand. A pseudo-random cloud checks two properties: the hull turns the same
 * way at each vertex, and it holds every input point. The hull output is compared both as indices
 * into the input and as copied points, and the expected start vertex and winding are pinned down.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <set>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Hull.h"

using namespace VOQ;

namespace {

using VI = std::vector<int>;

TEST(ConvexHull, OrderAndDegenerateInput)
{
    const CPt2D<int> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 0}, {5, 5}};
    VI idx;
    // The mid-edge point (5, 0) and the inner point (5, 5) are dropped, so four corners remain;
    // the expected order starts at index 3, (0, 10), and winds through 0, 1, 2.
    EXPECT_EQ(ConvexHull(sq, 6, &idx), 4);
    EXPECT_EQ(idx, (VI{3, 0, 1, 2}));

    const CPt2D<double> sqd[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
    std::vector<CPt2D<double>> hull;
    EXPECT_EQ(ConvexHull(sqd, 5, &hull), 4);
    EXPECT_EQ(hull, (std::vector<CPt2D<double>>{{0, 10}, {0, 0}, {10, 0}, {10, 10}}));

    struct Case {
        std::vector<CPt2D<float>> pts;
        VI want;
    } cases[] = {
        {{{4, 4}, {2, 2}, {0, 0}, {3, 3}, {1, 1}}, {0, 2}}, // collinear: far end, then pivot
        {{{1, 1}, {1, 1}, {1, 1}}, {0}},                    // identical points
        {{{7, 3}}, {0}},
        {{{5, 5}, {2, 1}}, {0, 1}}, // the non-pivot first
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvexHull(c.pts.data(), static_cast<int>(c.pts.size()), &idx),
                  static_cast<int>(c.want.size()));
        EXPECT_EQ(idx, c.want);
    }
    // A negative count is expected to give an empty hull.
    EXPECT_EQ(ConvexHull(sq, -1, &idx), 0);
    // Repeated corners count once (either copy may stand for the corner).
    const CPt2D<float> rep[] = {{0, 0}, {4, 0}, {4, 0}, {2, 3}, {0, 0}};
    std::vector<CPt2D<float>> hp;
    EXPECT_EQ(ConvexHull(rep, 5, &hp), 3);
    EXPECT_EQ(hp, (std::vector<CPt2D<float>>{{2, 3}, {0, 0}, {4, 0}}));
}

TEST(ConvexHull, RandomCloudIsConvexAndHoldsAll)
{
    std::vector<CPt2D<double>> pts;
    // A fixed seed and a linear congruential step make the 300-point cloud the same on every run;
    // each coordinate comes from the bits above the low 8 and lies in 0..999.
    unsigned s = 12345;
    for (int i = 0; i < 300; ++i) {
        s = s * 1103515245u + 12345u;
        double x = (s >> 8) % 1000;
        s = s * 1103515245u + 12345u;
        double y = (s >> 8) % 1000;
        pts.emplace_back(x, y);
    }
    std::vector<CPt2D<double>> h;
    const int k = ConvexHull(pts.data(), 300, &h);
    ASSERT_GE(k, 3);
    for (int i = 0; i < k; ++i) {
        const CPt2D<double>&a = h[i], &b = h[(i + 1) % k], &c = h[(i + 2) % k];
        // The cross product of edges a->b and a->c must be strictly positive, so every consecutive
        // triple turns the same way and no collinear vertex is kept.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0);
    }
    // Every input point, hull vertex or not, must get a nonzero answer against the hull polygon.
    for (const CPt2D<double>& p : pts) EXPECT_NE((PointInPolygon<double, double>(p, h.data(), k)), 0);
}

TEST(MinBoundingCircle, Cases)
{
    CPt2D<double> c;
    double r = 0;
    const CPt2D<int> one[] = {{3, 4}, {3, 4}};
    EXPECT_TRUE(MinBoundingCircle(one, 2, &c, &r));
    EXPECT_EQ(c, CPt2D<double>(3, 4));
    // Two copies of one point give radius 1, not 0.
    EXPECT_EQ(r, 1);
    const CPt2D<int> two[] = {{0, 0}, {6, 8}};
    EXPECT_TRUE(MinBoundingCircle(two, 2, &c, &r));
    EXPECT_EQ(c, CPt2D<double>(3, 4));
    // The centre is the midpoint of the pair, and the radius is half of the distance 10.
    EXPECT_EQ(r, 5);
    // Acute triangle: the circumcircle.
    const CPt2D<double> acute[] = {{0, 0}, {4, 0}, {2, 3}};
    EXPECT_TRUE(MinBoundingCircle(acute, 3, &c, &r));
    EXPECT_NEAR(c.x, 2, 1e-12);
    // By symmetry x = 2; equal distances to (0, 0) and (2, 3) give 4 + y^2 = (3 - y)^2, so y =
    // 5/6.
    EXPECT_NEAR(c.y, 5.0 / 6.0, 1e-12);
    EXPECT_NEAR(r, std::hypot(2, 5.0 / 6.0), 1e-12);
    // Obtuse triangle: the circle on its longest side.
    const CPt2D<float> obtuse[] = {{0, 0}, {10, 0}, {5, 1}};
    EXPECT_TRUE(MinBoundingCircle(obtuse, 3, &c, &r));
    // (5, 1) is only 1 from (5, 0), well inside the circle on the long side, so it does not widen
    // the circle.
    EXPECT_EQ(c, CPt2D<double>(5, 0));
    EXPECT_EQ(r, 5);
    // A regular octagon with its centre: radius of the octagon.
    std::vector<CPt2D<double>> oct;
    for (int i = 0; i < 8; ++i)
        oct.emplace_back(10 + 3 * std::cos(i * 0.7853981633974483), 3 * std::sin(i * 0.7853981633974483));
    oct.emplace_back(10, 0);
    EXPECT_TRUE(MinBoundingCircle(oct.data(), 9, &c, &r));
    EXPECT_NEAR(c.x, 10, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
    EXPECT_NEAR(r, 3, 1e-9);
    // The circumcircle's radius is the distance from the computed centre to
    // the third hull vertex, not the length of the offset added to it.
    const CPt2D<double> tri[] = {{37.617882289633286, 64.01263893258718},
                                 {23.340264544718337, 79.216157721525065},
                                 {26.105598337458218, 60.064651359254867}};
    std::vector<CPt2D<double>> h;
    // The hull of the triangle must keep all three points so that h[2] exists.
    ASSERT_EQ(ConvexHull(tri, 3, &h), 3);
    EXPECT_TRUE(MinBoundingCircle(tri, 3, &c, &r));
    EXPECT_EQ(r, std::sqrt((c.x - h[2].x) * (c.x - h[2].x) + (c.y - h[2].y) * (c.y - h[2].y)));
    c = CPt2D<double>(-1, -1);
    EXPECT_FALSE(MinBoundingCircle(two, 0, &c, &r));
    // A zero count fails and leaves the centre as it was.
    EXPECT_EQ(c, CPt2D<double>(-1, -1));
}

TEST(BoundingBox, TurnedFrames)
{
    const CPt2D<int> pts[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    CPt2D<double> c;
    CSize2D<double> s;
    const CPt2D<int> axis[] = {{1, 5}, {4, -2}, {3, 3}};
    EXPECT_TRUE(BoundingBox(axis, 3, 0, &c, &s));
    EXPECT_EQ(c, CPt2D<double>(2.5, 1.5));
    // x spans 1..4 and y spans -2..5, giving centre (2.5, 1.5) and size 3 by 7.
    EXPECT_EQ(s, CSize2D<double>(3, 7));
    // Turned by pi/4, the 2 by 2 square's diagonal 2*sqrt(2) spans both axes of the frame, and the
    // centre stays at (1, 1).
    EXPECT_TRUE(BoundingBox(pts, 4, 0.7853981633974483, &c, &s));
    EXPECT_NEAR(s.cx, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(s.cy, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 1, 1e-12);
    c = CPt2D<double>(-1, -1);
    EXPECT_FALSE(BoundingBox(pts, 0, 0, &c, &s));
    EXPECT_EQ(c, CPt2D<double>(-1, -1));
}

TEST(TriangulateBand, FansBetweenPolylines)
{
    const CPt2D<double> p[] = {{0, 0}, {5, 0}, {10, 0}};
    const CPt2D<double> q[] = {{0, 3}, {3, 3}, {7, 3}, {10, 3}};
    VI tri;
    // Open bands give (3 - 1) + (4 - 1) = 5 triangles.
    EXPECT_EQ(TriangulateBand(p, 3, q, 4, false, &tri), 5);
    // Every triangle uses points of both polylines; the ends meet the ends.
    EXPECT_EQ((VI{tri[0], tri[1]}), (VI{3, 0}));
    EXPECT_EQ(tri[tri.size() - 1], 6);
    std::multiset<int> used(tri.begin(), tri.end());
    for (int i = 0; i < 7; ++i) EXPECT_GT(used.count(i), 0u) << i;
    EXPECT_EQ(TriangulateBand(p, 0, q, 4, false, &tri), 0);
    EXPECT_EQ(TriangulateBand(p, 3, q, 0, false, &tri), 0);
    // Closed: one segment more, the run wrapping around Q.
    const CPt2D<float> in[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const CPt2D<float> out[] = {{-1, -1}, {5, -1}, {5, 5}, {-1, 5}};
    std::vector<int> t2;
    EXPECT_EQ(TriangulateBand(in, 4, out, 4, true, &t2), 8);
}

TEST(KDTreePartition, SplittingSegments)
{
    const CPt2D<int> one[] = {{4, 6}};
    // The single point splits along x, giving a vertical line x = 4 across the rectangle's full
    // height 0..20.
    CKDNode<int, 2>* root = ConstructKDTree(one, 1);
    std::vector<CLine2D<int>> lines = {CLine2D<int>(9, 9, 9, 9)};
    KDTreePartition<int>(root, CRect<int>(0, 0, 10, 20), &lines);
    // New lines are appended after the one already in the vector.
    EXPECT_EQ(lines, (std::vector<CLine2D<int>>{CLine2D<int>(9, 9, 9, 9), CLine2D<int>(4, 0, 4, 20)}));
    delete root;
    const CPt2D<int> three[] = {{2, 8}, {5, 5}, {8, 2}};
    root = ConstructKDTree(three, 3);
    lines.clear();
    // (5, 5) splits at x = 5; the left half splits at y = 8 across x 0..5 and the right half at y
    // = 2 across x 5..10.
    KDTreePartition<int>(root, CRect<int>(0, 0, 10, 10), &lines);
    EXPECT_EQ(lines, (std::vector<CLine2D<int>>{CLine2D<int>(5, 0, 5, 10), CLine2D<int>(0, 8, 5, 8),
                                                CLine2D<int>(5, 2, 10, 2)}));
    delete root;
}

} // namespace
