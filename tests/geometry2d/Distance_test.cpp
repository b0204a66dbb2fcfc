/*
 * Checks the polygon, segment and point queries in Distance.h against small shapes whose answers
 * can be worked by hand. Most of them use the square kSquare and pass in double, float and int
 * points, mixing point types between the query and the polygon. Each test stands alone with no
 * shared state, and outputs passed by pointer are preset to marker values so that a test can see
 * when a function leaves them unwritten.
 */
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include "voq/geometry2d/Distance.h"

using namespace VOQ;

namespace {

// Square of side 10, so its perimeter is 40, the length used by the GetEdgePoint cases.
const CPt2D<double> kSquare[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(PointInPolygon, PositionCodes)
{
    struct Case {
        double x, y;
        int code;
    } cases[] = {
        {5, 5, 1},  {5, 0, 2},  {0, 5, 2},   {10, 5, 2}, {5, 10, 2}, {15, 5, 0},
        {-1, 5, 0}, {5, -1, 0}, {10, 10, 3}, {0, 0, 3},  {15, 0, 0}, {15, 10, 0},
    };
    // The same square with doubled vertices; zero-length edges must not change any position code.
    const CPt2D<double> repeated[] = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 10}};
    // Codes as the cases show them: 0 outside, 1 inside, 2 on an edge, 3 on a vertex.
    for (const Case& c : cases) {
        CPt2D<double> q(c.x, c.y);
        EXPECT_EQ(PointInPolygon(q, kSquare, 4), c.code) << c.x << "," << c.y;
        EXPECT_EQ(PointInPolygon(q, repeated, 7), c.code) << c.x << "," << c.y;
        const CPt2D<int> qi(static_cast<int>(c.x), static_cast<int>(c.y));
        EXPECT_EQ(PointInPolygon(qi, kSquare, 4), c.code);
        const CPt2D<int> sqi[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        EXPECT_EQ(PointInPolygon(qi, sqi, 4), c.code);
    }
    // A vertex count of zero or less gives 0 (outside) instead of reading the array.
    EXPECT_EQ(PointInPolygon(CPt2D<double>(0, 0), kSquare, 0), 0);
    EXPECT_EQ(PointInPolygon(CPt2D<double>(0, 0), kSquare, -3), 0);
    // A concave outline: the notch is outside.
    const CPt2D<float> u[] = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}};
    EXPECT_EQ(PointInPolygon(CPt2D<float>(5, 6), u, 8), 0);
    EXPECT_EQ(PointInPolygon(CPt2D<float>(8, 6), u, 8), 1);
    EXPECT_EQ(PointInPolygon(CPt2D<float>(5, 3), u, 8), 2);
}

// Codes as the cases show them: 2 crosses the boundary, 1 inside, -1 lies wholly on the boundary
// or is a chord between boundary points, 0 outside.
TEST(LineInPolygon, PositionCodes)
{
    struct Case {
        double seg[4];
        int code;
    } cases[] = {
        {{5, 5, 15, 5}, 2},   // inside to outside
        {{-5, 5, 15, 5}, 2},  // both ends outside, crossing through
        {{2, 2, 8, 8}, 1},    // inside
        {{5, 5, 10, 5}, 1},   // inside, one end on the boundary
        {{0, 0, 10, 10}, -1}, // a chord between two vertices
        {{0, 5, 10, 5}, -1},  // a chord between two edges
        {{0, 0, 10, 0}, -1},  // along an edge
        {{20, 0, 20, 10}, 0}, // outside
        {{10, 0, 20, 0}, 0},  // outside, touching a vertex
    };
    for (const Case& c : cases) {
        CLine2D<double> s(c.seg[0], c.seg[1], c.seg[2], c.seg[3]);
        EXPECT_EQ(LineInPolygon(s, kSquare, 4), c.code)
            << c.seg[0] << "," << c.seg[1] << "-" << c.seg[2] << "," << c.seg[3];
    }
}

// Codes as the cases show them: 1 inside, 0 outside, 2 straddling, -1 matching the polygon.
TEST(RectInPolygon, AgreementOfTheSides)
{
    const CPt2D<int> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(RectInPolygon(CRect<int>(2, 2, 8, 8), sq, 4), 1);
    EXPECT_EQ(RectInPolygon(CRect<int>(20, 2, 28, 8), sq, 4), 0);
    EXPECT_EQ(RectInPolygon(CRect<int>(5, 5, 15, 8), sq, 4), 2);
    EXPECT_EQ(RectInPolygon(CRect<int>(0, 2, 8, 8), sq, 4), 2); // one side on the boundary
    EXPECT_EQ(RectInPolygon(CRect<int>(0, 0, 10, 10), sq, 4), -1);
    EXPECT_EQ(RectInPolygon(CRect<int>(-5, -5, 15, 15), sq, 4), 0); // encloses the polygon
    const CPt2D<float> sqf[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(RectInPolygon(CRect<float>(2, 2, 8, 8), sqf, 4), 1);
    EXPECT_EQ(RectInPolygon(CRect<double>(2, 2, 8, 8), kSquare, 4), 1);
}

TEST(Distance, LineAndFoot)
{
    // The line is a x + b y = c: 1, 0, 0 is the y axis, 3 units from (3, 4); for 3, 4, 10 the
    // distance from the origin is |0 - 10| / 5 = 2.
    EXPECT_DOUBLE_EQ(DistPtLn(CPt2D<int>(3, 4), 1, 0, 0), 3);
    EXPECT_DOUBLE_EQ(DistPtLn(CPt2D<double>(0, 0), 3, 4, 10), 2);
    // With a and b both zero there is no line, and the distance is 0.
    EXPECT_EQ(DistPtLn(CPt2D<float>(3, 4), 0, 0, 7), 0);
    // Foot on y = 1 keeps x: (3, 1). With a = b = 0 the foot is the origin.
    EXPECT_EQ(PerpendicularFoot(CPt2D<double>(3, 4), 0, 1, 1), CPt2D<double>(3, 1));
    EXPECT_EQ(PerpendicularFoot(CPt2D<double>(3, 4), 0, 0, 1), CPt2D<double>(0, 0));
}

TEST(Distance, MidPointTruncatesTowardZero)
{
    // Int halves truncate toward zero: (-1 + -2) / 2 = -1.5 gives -1, not -2.
    EXPECT_EQ(MidPoint(CPt2D<int>(-1, -1), CPt2D<int>(-2, -2)), CPt2D<int>(-1, -1));
    EXPECT_EQ(MidPoint(CPt2D<int>(-3, 0), CPt2D<int>(0, 0)), CPt2D<int>(-1, 0));
    // Values near INT_MAX must not overflow while averaging.
    EXPECT_EQ(MidPoint(CPt2D<int>(2147483647, 1), CPt2D<int>(2147483645, 3)), CPt2D<int>(2147483646, 2));
    EXPECT_EQ(MidPoint(CPt2D<float>(1, 2), CPt2D<float>(2, 3)), CPt2D<float>(1.5f, 2.5f));
    EXPECT_EQ(MidPoint(CPt2D<double>(-3, 0), CPt2D<double>(0, 1)), CPt2D<double>(-1.5, 0.5));
}

TEST(Distance, PointToSegment)
{
    CLine2D<double> s(0, 0, 10, 0);
    CPt2D<double> f;
    // Feet beyond either end clamp to that end: (-3, 4) is 5 from (0, 0).
    EXPECT_DOUBLE_EQ(DistPtSeg(CPt2D<double>(-3, 4), s, &f), 5);
    EXPECT_EQ(f, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(DistPtSeg(CPt2D<double>(13, 4), s, &f), 5);
    EXPECT_EQ(f, CPt2D<double>(10, 0));
    // A null foot pointer is accepted when only the distance is wanted.
    EXPECT_DOUBLE_EQ(DistPtSeg<double>(CPt2D<double>(4, -3), s, nullptr), 3);
    CPt2D<float> ff;
    // A zero-length segment is measured to its start point.
    EXPECT_DOUBLE_EQ(DistPtSeg(CPt2D<float>(3, 4), CLine2D<float>(0, 0, 0, 0), &ff), 5);
    EXPECT_EQ(ff, CPt2D<float>(0, 0));
    EXPECT_DOUBLE_EQ(DistPtSeg(CPt2D<float>(2, 7), CLine2D<float>(0, 10, 0, 0), &ff), 2);
    EXPECT_EQ(ff, CPt2D<float>(0, 7));
    // Squared length underflows in float: the start stands for the segment.
    EXPECT_DOUBLE_EQ(DistPtSeg(CPt2D<float>(0, 1), CLine2D<float>(0, 0, 1e-30f, 0), &ff), 1);
    EXPECT_EQ(ff, CPt2D<float>(0, 0));
}

TEST(Distance, ClosestEdgePoint)
{
    CPt2D<double> f(-1, -1);
    double d = -1;
    // With one vertex the only edge is that point, so index 0, foot (0, 0), distance 5.
    EXPECT_EQ(ClosestEdgePoint(kSquare, 1, true, CPt2D<double>(3, 4), &f, &d), 0);
    EXPECT_EQ(f, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(d, 5);
    // The return value is the edge index; edge 3 runs from (0, 10) back to (0, 0).
    EXPECT_EQ(ClosestEdgePoint(kSquare, 4, true, CPt2D<double>(-1, 5), &f, &d), 3);
    EXPECT_EQ(f, CPt2D<double>(0, 5));
    EXPECT_DOUBLE_EQ(d, 1);
    // Open: the closing edge is not considered.
    EXPECT_EQ(ClosestEdgePoint(kSquare, 4, false, CPt2D<double>(-1, 8), &f, &d), 2);
    EXPECT_EQ(f, CPt2D<double>(0, 10));
    EXPECT_EQ(ClosestEdgePoint(kSquare, 4, true, CPt2D<double>(-1, 8), &f, &d), 3);
    EXPECT_EQ(f, CPt2D<double>(0, 8));
    // Equally near edges: the first wins.
    EXPECT_EQ(ClosestEdgePoint(kSquare, 4, true, CPt2D<double>(5, 5), &f, &d), 0);
    f = CPt2D<double>(-1, -1);
    d = -1;
    // With no vertices the result is -1 and both outputs stay as they were.
    EXPECT_EQ(ClosestEdgePoint(kSquare, 0, true, CPt2D<double>(5, 5), &f, &d), -1);
    EXPECT_EQ(f, CPt2D<double>(-1, -1));
    EXPECT_EQ(d, -1);
}

TEST(Distance, GetEdgePoint)
{
    // s is the arc length along the outline from vertex 0. Negative s counts back from the end, so
    // -15 is 40 - 15 = 25, which lies on edge 2 at (5, 10).
    struct Case {
        double s;
        int idx;
        double x, y;
    } cases[] = {
        {0, 0, 0, 0},    {15, 1, 10, 5},  {10, 1, 10, 0}, {30, 3, 0, 10}, {35, 3, 0, 5},    {40, 0, 0, 0},
        {-15, 2, 5, 10}, {-10, 3, 0, 10}, {-5, 3, 0, 5},  {-40, 0, 0, 0}, {41, -1, -9, -9}, {-41, -1, -9, -9},
    };
    // A point exactly at a vertex belongs to the edge that starts there (10 gives index 1), |s|
    // equal to the perimeter wraps to vertex 0, and |s| beyond it gives -1 with p left alone.
    for (const Case& c : cases) {
        CPt2D<double> p(-9, -9);
        EXPECT_EQ(GetEdgePoint(kSquare, 4, c.s, &p), c.idx) << c.s;
        EXPECT_EQ(p, CPt2D<double>(c.x, c.y)) << c.s;
    }
    const CPt2D<float> tri[] = {{0, 0}, {3, 0}, {3, 4}};
    CPt2D<float> pf;
    // Perimeter 3 + 4 + 5 = 12; 9.5 is 2.5 into the hypotenuse from (3, 4), its midpoint (1.5, 2).
    EXPECT_EQ(GetEdgePoint(tri, 3, 9.5, &pf), 2);
    EXPECT_EQ(pf, CPt2D<float>(1.5f, 2));
}

TEST(Distance, ClosestPoint)
{
    const CPt2D<int> pts[] = {{0, 0}, {4, 0}, {0, 4}, {9, 9}};
    double d2 = 0;
    // The distance written is squared: (2, 2) to (4, 0) is 4 + 4 = 8.
    EXPECT_EQ(ClosestPoint(pts, 4, CPt2D<int>(2, 2), &d2), 2); // three at 8: the last wins
    EXPECT_EQ(d2, 8);
    EXPECT_EQ((ClosestPoint<int, int>(pts, 4, CPt2D<int>(8, 8), nullptr)), 3);
    // With no points the result is index 0 and the distance is the largest double.
    EXPECT_EQ(ClosestPoint(pts, 0, CPt2D<int>(8, 8), &d2), 0);
    EXPECT_EQ(d2, std::numeric_limits<double>::max());
    const CPt2D<float> pf[] = {{0.5f, 0}, {4, 0}};
    EXPECT_EQ(ClosestPoint(pf, 2, CPt2D<float>(0, 0), &d2), 0);
    EXPECT_EQ(d2, 0.25);
}

TEST(Distance, ClosestPointPair)
{
    const CPt2D<float> pts[] = {{0, 0}, {10, 0}, {10.5f, 1}, {30, 30}, {0, 7}};
    int i = -1, j = -1;
    // The value returned is the squared distance: (10, 0) to (10.5, 1) is 0.25 + 1 = 1.25. The
    // pair may come back in either order.
    EXPECT_DOUBLE_EQ(ClosestPointPair(pts, 5, &i, &j), 1.25);
    EXPECT_EQ(std::set<int>({i, j}), std::set<int>({1, 2}));
    // Coincident points still give two different entries.
    const CPt2D<float> dup[] = {{5, 5}, {1, 1}, {5, 5}, {5, 5}, {9, 0}};
    EXPECT_EQ(ClosestPointPair(dup, 5, &i, &j), 0);
    EXPECT_NE(i, j);
    EXPECT_EQ(dup[i], dup[j]);
    // A single point yields 0 with both indices 0.
    EXPECT_EQ(ClosestPointPair(pts, 1, &i, &j), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 0);
}

TEST(Distance, KDTreeIdsArePositions)
{
    const CPt2D<int> pts[] = {{0, 0}, {5, 5}, {9, 1}};
    // Node ids are positions in the input array; the caller owns the tree and deletes the root.
    CKDNode<int, 2>* root = ConstructKDTree(pts, 3);
    ASSERT_NE(root, nullptr);
    int q[2] = {8, 2};
    EXPECT_EQ(root->ClosestNode(q)->m_nId, 2);
    delete root;
    EXPECT_EQ(ConstructKDTree(pts, 0), nullptr);
}

} // namespace
