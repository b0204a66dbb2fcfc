/*
 * Tests the polyline crossing routines against hand-traced cases: IntsecPyPy counts the points
 * where two polylines, each open or closed, pass through each other, and reports each point with
 * the edge index on either side. PolyInPolygon returns a position code for a polyline against a
 * polygon, and CrossAtVertex decides a crossing at a shared vertex. The Cross helper runs
 * IntsecPyPy on double points, fills all three outputs and checks them against the count. The
 * cases cover touching apexes, shared and end vertices, vertices lying inside an edge, collinear
 * runs, empty input and absent outputs, with float and int instances checked against the double
 * results.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry2d/Intersect.h"
#include "voq/region2d/PylnCross.h"

using VOQ::CPt2D;
using P = CPt2D<double>;
using Poly = std::vector<P>;

namespace {

// Holds one IntsecPyPy result: n is the returned count, and for each k, ia[k] and ib[k] are the
// edges of the first and second polyline that meet at pts[k].
struct Crossings {
    int n = 0;
    Poly pts;
    std::vector<int> ia, ib;
};

// The flags ca and cb mark each polyline as closed. The expectation below requires exactly one
// point per counted crossing.
Crossings Cross(const Poly& a, bool ca, const Poly& b, bool cb)
{
    Crossings c;
    c.n = VOQ::IntsecPyPy(a.data(), static_cast<int>(a.size()), ca, b.data(), static_cast<int>(b.size()), cb,
                          &c.pts, &c.ia, &c.ib);
    EXPECT_EQ(c.pts.size(), static_cast<size_t>(c.n));
    return c;
}

} // namespace

TEST(IntsecPyPy, ProperCrossingsInEdgeOrder)
{
    const Poly a = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Poly b = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // A's edge 1, (10,0)-(10,10), meets B's edge 0 at (10,5). A's edge 2, (10,10)-(0,10), meets
    // B's closing edge 3, (5,15)-(5,5), at (5,10). The results follow A's edge order.
    const Crossings c = Cross(a, true, b, true);
    ASSERT_EQ(c.n, 2);
    EXPECT_EQ(c.pts, (Poly{{10, 5}, {5, 10}}));
    EXPECT_EQ(c.ia, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.ib, (std::vector<int>{0, 3}));
    // Open, the closing edges drop out: only A's edge 1 meets B's edge 0.
    EXPECT_EQ(Cross(a, false, b, false).n, 1);

    // The float instance agrees.
    std::vector<CPt2D<float>> fa = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<CPt2D<float>> fb = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    std::vector<int> ib;
    // Only ib is asked for. The count is still 2 with no points or first-side indices wanted.
    EXPECT_EQ(VOQ::IntsecPyPy(fa.data(), 4, true, fb.data(), 4, true, nullptr, nullptr, &ib), 2);
    EXPECT_EQ(ib, (std::vector<int>{0, 3}));
}

TEST(IntsecPyPy, MeetingsAtVertices)
{
    // Touching apexes, closed or open: nothing.
    const Poly down = {{-1, -1}, {0, 0}, {1, -1}};
    const Poly up = {{-1, 1}, {0, 0}, {1, 1}};
    // The two polylines meet only at (0,0), and each stays on its own side of y = 0, so this is a
    // touch and counts as no crossing.
    EXPECT_EQ(Cross(down, true, up, true).n, 0);
    EXPECT_EQ(Cross(down, false, up, false).n, 0);

    // Open polylines passing through each other at an inner vertex of each.
    Crossings c = Cross(Poly{{-1, 0}, {0, 0}, {1, 0}}, false, Poly{{0, -1}, {0, 0}, {0, 1}}, false);
    ASSERT_EQ(c.n, 1);
    EXPECT_EQ(c.pts[0], P(0, 0));
    EXPECT_EQ(c.ia[0], 1);
    EXPECT_EQ(c.ib[0], 1);

    // Sharing only an end vertex.
    EXPECT_EQ(Cross(Poly{{-1, 0}, {0, 0}}, false, Poly{{0, 0}, {0, 1}}, false).n, 0);
    // An end vertex of an open polyline never counts, even when the other polyline passes straight
    // through it.
    EXPECT_EQ(Cross(Poly{{-1, 0}, {0, 0}}, false, Poly{{0, -1}, {0, 0}, {0, 1}}, false).n, 0);

    // Closed polygons whose boundaries pass through each other at a common
    // vertex: exactly one crossing there.
    const Poly xa = {{-2, -2}, {0, 0}, {2, 2}, {3, -3}};
    const Poly xb = {{-2, 2}, {0, 0}, {2, -2}, {-3, -3}};
    c = Cross(xa, true, xb, true);
    int atOrigin = 0;
    for (const P& p : c.pts) atOrigin += (p == P(0, 0));
    EXPECT_EQ(atOrigin, 1);
    // Two closed boundaries that truly cross must do so an even number of times.
    EXPECT_EQ(c.n % 2, 0);
}

TEST(IntsecPyPy, VertexOnTheInsideOfAnEdge)
{
    const Poly line = {{-2, 0}, {2, 0}};
    EXPECT_EQ(Cross(Poly{{-1, -1}, {0, 0}, {1, -1}}, false, line, false).n, 0); // touches from one side
    // Vertex (0,0) lies inside the line's edge, and its neighbours (-1,-1) and (1,1) lie on
    // opposite sides, so the polyline crosses there.
    Crossings c = Cross(Poly{{-1, -1}, {0, 0}, {1, 1}}, false, line, false);
    ASSERT_EQ(c.n, 1);
    EXPECT_EQ(c.pts[0], P(0, 0));
    EXPECT_EQ(c.ia[0], 1); // the edge that starts at the vertex
    EXPECT_EQ(c.ib[0], 0);
    // Roles exchanged: the vertex lies on the first polyline's edge.
    c = Cross(line, false, Poly{{-1, -1}, {0, 0}, {1, 1}}, false);
    ASSERT_EQ(c.n, 1);
    EXPECT_EQ(c.pts[0], P(0, 0));
    EXPECT_EQ(c.ia[0], 0);
    EXPECT_EQ(c.ib[0], 1);
    // A collinear run before the vertex is passed over: the run along the
    // line from (-1, 0) to (0, 0) is judged by (-1, -1) before it.
    c = Cross(Poly{{-1, -1}, {-1, 0}, {0, 0}, {1, 1}}, false, Poly{{-3, 0}, {3, 0}}, false);
    ASSERT_EQ(c.n, 1);
    EXPECT_EQ(c.pts[0], P(0, 0));
    EXPECT_EQ(c.ia[0], 2);
    // With (1,-1) after the vertex, both judged neighbours lie below the line, so this is a touch.
    EXPECT_EQ(Cross(Poly{{-1, -1}, {-1, 0}, {0, 0}, {1, -1}}, false, Poly{{-3, 0}, {3, 0}}, false).n, 0);
}

TEST(IntsecPyPy, EmptyInputAndOptionalOutputs)
{
    const Poly a = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Poly b = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    Poly pts = {{1, 1}};
    std::vector<int> ia = {7}, ib = {7};
    // The empty first polyline clears the output vectors, which held the stale values 1,1 and 7,
    // and returns 0.
    EXPECT_EQ(VOQ::IntsecPyPy(a.data(), 0, true, b.data(), 4, true, &pts, &ia, &ib), 0);
    EXPECT_TRUE(pts.empty());
    EXPECT_TRUE(ia.empty());
    EXPECT_TRUE(ib.empty());
    // With no point vector given, the index vectors are still filled.
    EXPECT_EQ(VOQ::IntsecPyPy(a.data(), 4, true, b.data(), 4, true, static_cast<Poly*>(nullptr), &ia, &ib),
              2);
    EXPECT_EQ(ia, (std::vector<int>{1, 2}));
    EXPECT_EQ(ib, (std::vector<int>{0, 3}));
    EXPECT_EQ(VOQ::IntsecPyPy(a.data(), 4, true, b.data(), 0, true, &pts, &ia, &ib), 0);
}

// Position codes seen here: 1 for inside, 0 for outside, 2 for partly inside. The code is -1 for a
// lone vertex of an open polyline, a vertex on the boundary, a run along the boundary, and no
// vertices at all.
TEST(PolyInPolygon, PositionCodes)
{
    const std::vector<CPt2D<int>> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* what;
        std::vector<CPt2D<int>> pts;
        bool closed;
        int expected;
    };
    const Case cases[] = {
        {"triangle inside", {{2, 2}, {8, 2}, {5, 8}}, true, 1},
        {"triangle outside", {{12, 2}, {18, 2}, {15, 8}}, true, 0},
        {"one vertex outside", {{2, 2}, {18, 2}, {5, 8}}, true, 2},
        {"open single vertex", {{5, 5}}, false, -1},
        {"closed single vertex inside", {{5, 5}}, true, 1},
        {"closed single vertex outside", {{15, 5}}, true, 0},
        {"closed single vertex on the boundary", {{10, 5}}, true, -1},
        {"along the boundary", {{0, 0}, {10, 0}, {10, 10}}, false, -1},
        {"edge along the boundary, rest inside", {{0, 0}, {10, 0}, {5, 5}}, true, 2},
        {"no vertex", {}, true, -1},
        {"touching from inside with a vertex", {{0, 5}, {5, 2}, {5, 8}}, true, 1},
    };
    for (const Case& c : cases) {
        // Each case runs on int points, then again on a float copy against the same square, and
        // must give the same code.
        EXPECT_EQ(VOQ::PolyInPolygon(c.pts.data(), static_cast<int>(c.pts.size()), c.closed, sq.data(), 4),
                  c.expected)
            << c.what;
        std::vector<CPt2D<float>> f;
        for (const auto& p : c.pts) f.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        const std::vector<CPt2D<float>> fsq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        EXPECT_EQ(VOQ::PolyInPolygon(f.data(), static_cast<int>(f.size()), c.closed, fsq.data(), 4),
                  c.expected)
            << c.what << " (float)";
    }
}

TEST(CrossAtVertex, IntInstanceSkipsCollinearPredecessors)
{
    const std::vector<CPt2D<int>> a = {{-2, 1}, {-1, 0}, {0, 0}, {1, -1}};
    const std::vector<CPt2D<int>> b = {{-2, 0}, {0, 0}, {2, 0}};
    // a[2] is preceded by the collinear vertex (-1,0), so the neighbour judged before it is
    // (-2,1), above the line. The one after it, (1,-1), is below, so this counts as a crossing.
    EXPECT_TRUE(VOQ::CrossAtVertex(a.data(), 4, true, &a[2], b.data(), 3, true, &b[1]));
    // Touching: both neighbours of the first polyline on one side.
    const std::vector<CPt2D<int>> t = {{-1, -1}, {0, 0}, {1, -1}};
    EXPECT_FALSE(VOQ::CrossAtVertex(t.data(), 3, false, &t[1], b.data(), 3, false, &b[1]));
    // The first vertex of an open polyline never crosses.
    const std::vector<CPt2D<int>> s = {{0, 0}, {1, 1}};
    // s[0] is where the open polyline starts, so it has no edge before it.
    EXPECT_FALSE(VOQ::CrossAtVertex(s.data(), 2, false, &s[0], b.data(), 3, false, &b[1]));
}
