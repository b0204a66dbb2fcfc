/*
 * Tests where segments, polylines, rectangles and regions lie relative to a float CRing2D, where a
 * line or polyline crosses its rims, and which rim edge lies nearest to a point. Most cases use
 * Holed, a 10 by 10 square with a 3 by 3 hole, so each result has both an outer rim and a hole to
 * tell apart. The position codes are read off the cases: 1 for inside, 0 for outside or in a hole,
 * 2 for reaching both sides, and -1 for the rim-bound and degenerate inputs listed.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/region2d/RgPosition.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRing2D;
using P = CPt2D<float>;
using Poly = std::vector<P>;
using Rg = CRing2D<float>;

namespace {

Poly Square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The square (0, 0)-(10, 10) with the hole (3, 3)-(6, 6).
Rg Holed()
{
    Rg r(Square(0, 0, 10, 10));
    r.AddIRim(Square(3, 3, 6, 6));
    return r;
}

// Passing false as the closed flag makes PolyInRing judge only the segment from a to b, with no
// closing edge back.
int Seg(const Rg& r, P a, P b)
{
    const P pts[2] = {a, b};
    return VOQ::PolyInRing(pts, 2, false, r);
}

} // namespace

TEST(RgPosition, SegmentCodes)
{
    const Rg r = Holed();
    // A notch in the top side: (4, 10) and (6, 10) bound it outside the region.
    // Straight sides with extra vertices in their middle.
    const Rg dented(Poly{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}});
    const Rg notched(Poly{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 5}, {4, 10}, {0, 10}});
    struct Case {
        const char* what;
        const Rg* region;
        P a, b;
        int expected;
    };
    // Touching the rim from outside, or from inside the hole, stays 0. A segment reaching from the
    // solid part into the hole, or across the whole region, gives 2. The diagonal from (0, 0) to
    // (10, 10) runs through the hole (3, 3)-(6, 6), so it gives 2 even though both its ends are
    // rim vertices.
    const Case cases[] = {
        {"inside to outer rim", &r, {1, 1}, {0, 5}, 1},
        {"outer rim to inside", &r, {0, 5}, {1, 1}, 1},
        {"outside to rim", &r, {-5, 5}, {0, 5}, 0},
        {"inner rim into the hole", &r, {3, 4}, {4, 4}, 0},
        {"chord through the inside", &r, {0, 1}, {10, 1}, -1},
        {"along an edge", &r, {2, 0}, {8, 0}, -1},
        {"across a notch outside", &notched, {4, 10}, {6, 10}, -1},
        {"wholly in the hole", &r, {4, 4}, {5, 5}, 0},
        {"inside into the hole", &r, {1, 4}, {4, 4}, 2},
        {"inside through the hole", &r, {1, 4}, {8, 4}, 2},
        {"outside to outside across", &r, {-1, 5}, {11, 5}, 2},
        {"touching a rim corner", &r, {-1, 1}, {1, -1}, 0},
        {"through rim vertices", &dented, {5, -1}, {5, 11}, 2},
        {"touching a rim vertex", &r, {-1, 0}, {0, -1}, 0},
        {"chord between two rim vertices", &r, {0, 0}, {10, 10}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Seg(*c.region, c.a, c.b), c.expected) << c.what;
}

TEST(RgPosition, RectanglePolylineAndRegionCodes)
{
    const Rg r = Holed();
    // Enclosing every rim gives 0, the same as lying in the hole. Of these rectangles, only the
    // one matching the outer rim exactly gives -1.
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(-1, -1, 11, 11), r), 0); // encloses the region
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(4, 4, 5, 5), r), 0);     // in the hole
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(1, 1, 2, 2), r), 1);
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(1, 0, 2, 2), r), 2); // one side along the rim
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(0, 0, 10, 10), r), -1);
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(1, 1, 4, 2), r), 1);
    EXPECT_EQ(VOQ::RectInRing(CRect<float>(1, 1, 4, 4), r), 2); // reaches into the hole

    const Rg plain(Square(0, 0, 10, 10));
    const Poly outer = Square(0, 0, 10, 10);
    EXPECT_EQ(VOQ::PolyInRing(outer.data(), 4, true, plain), -1);
    const P one[1] = {{5, 5}};
    const P edge[1] = {{10, 5}};
    const P far[1] = {{50, 5}};
    // A count of 0, or one point taken as an open polyline, gives -1. One point taken as closed is
    // judged as a point: 1 inside, 0 outside and -1 on the rim.
    EXPECT_EQ(VOQ::PolyInRing(one, 0, true, plain), -1);
    EXPECT_EQ(VOQ::PolyInRing(one, 1, false, plain), -1);
    EXPECT_EQ(VOQ::PolyInRing(one, 1, true, plain), 1);
    EXPECT_EQ(VOQ::PolyInRing(far, 1, true, plain), 0);
    EXPECT_EQ(VOQ::PolyInRing(edge, 1, true, plain), -1);
    const Poly tri = {{1, 1}, {2, 1}, {1, 2}};
    EXPECT_EQ(VOQ::PolyInRing(tri.data(), 3, true, r), 1);
    EXPECT_EQ(VOQ::PolyInRing(tri.data(), 3, false, r), 1);

    // Every rim of the first region counts, its holes like its outer rim.
    Rg inner(Square(1, 1, 9, 2));
    inner.AddIRim(Square(2, 1.25f, 3, 1.75f));
    // inner's hole (2, 1.25)-(3, 1.75) lies in r's solid part, like inner's outer rim, so the
    // result is 1. Once inner gets a rim lying in r's hole, the result turns to 2.
    EXPECT_EQ(VOQ::RingInRing(inner, r), 1);
    inner.AddIRim(Square(4, 4, 5, 5)); // a rim lying in r's hole
    EXPECT_EQ(VOQ::RingInRing(inner, r), 2);
    EXPECT_EQ(VOQ::RingInRing(Rg(Square(-5, -5, -1, -1)), r), 0);
    EXPECT_EQ(VOQ::RingInRing(Rg(Square(-5, -5, 5, 5)), r), 2);
    EXPECT_EQ(VOQ::RingInRing(Rg(), r), -1);
}

TEST(RgPosition, LineCrossingsInRimOrder)
{
    const Rg r = Holed();
    std::vector<P> pts = {{1, 1}};
    std::vector<CPt2D<int>> pairs = {{7, 7}};
    // The line is x = 4, from a = 1, b = 0, c = 4. Crossings come rim by rim, the outer rim (index
    // -1) first, and by edge within each rim: (4, 0) and (4, 10) on outer edges 0 and 2, then (4,
    // 3) and (4, 6) on the hole's edges 0 and 2. The seeded entries in pts and pairs are replaced,
    // not appended to.
    ASSERT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, r, &pts, &pairs), 4);
    EXPECT_EQ(pts, (std::vector<P>{{4, 0}, {4, 10}, {4, 3}, {4, 6}}));
    EXPECT_EQ(pairs, (std::vector<CPt2D<int>>{{-1, 0}, {-1, 2}, {0, 0}, {0, 2}}));
    ASSERT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, r, &pts, nullptr), 4);

    // The record form also starts with two stale entries. Each record carries the same point and
    // rim/edge pair as the two-vector form, with nObj 0.
    std::vector<VOQ::SIntsec<float>> xs(2);
    ASSERT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, r, &xs), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(xs[i].nObj, 0);
        EXPECT_EQ(xs[i].nRim, pairs[i].x);
        EXPECT_EQ(xs[i].nEdge, pairs[i].y);
        EXPECT_EQ(xs[i].pt, pts[i]);
    }

    // Through a vertex where the rim passes the line: counted once.
    EXPECT_EQ(VOQ::IntsecLnRg(1.0, 1.0, 10.0, Rg(Square(0, 0, 10, 10)), &pts, &pairs), 2);

    // The double instance gives the same crossings.
    CRing2D<double> d(std::vector<CPt2D<double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    d.AddIRim(std::vector<CPt2D<double>>{{3, 3}, {6, 3}, {6, 6}, {3, 6}});
    std::vector<VOQ::SIntsec<double>> dxs;
    ASSERT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, d, &dxs), 4);
    EXPECT_EQ(dxs[3].pt, CPt2D<double>(4, 6));
    EXPECT_EQ(dxs[3].nRim, 0);
    EXPECT_EQ(dxs[3].nEdge, 2);

    Rg holesOnly;
    holesOnly.AddIRim(Square(3, 3, 6, 6));
    // With no outer rim the hole is not looked at, and every output vector is cleared.
    EXPECT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, holesOnly, &pts, &pairs), 0);
    EXPECT_TRUE(pts.empty());
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(VOQ::IntsecLnRg(1.0, 0.0, 4.0, holesOnly, &xs), 0);
    EXPECT_TRUE(xs.empty());
}

TEST(RgPosition, PolylineCrossingRegion)
{
    const Rg r = Holed();
    const Poly cross = {{1, 1}, {1, 4}, {4, 4}};
    // The edge from (1, 4) to (4, 4) crosses the hole's left side at (3, 4). The first two points
    // alone stay in the solid part.
    EXPECT_TRUE(VOQ::IntsecPyRg(cross.data(), 3, false, r));
    EXPECT_FALSE(VOQ::IntsecPyRg(cross.data(), 2, false, r));
    // Only the closing edge crosses the hole's rim.
    const Poly closing = {{2, 4}, {2, 8}, {8, 8}, {8, 4}};
    EXPECT_FALSE(VOQ::IntsecPyRg(closing.data(), 4, false, r));
    EXPECT_TRUE(VOQ::IntsecPyRg(closing.data(), 4, true, r));
    // Touching and running along rims is no crossing.
    const Poly along = {{0, 0}, {10, 0}, {10, 10}, {6, 6}, {3, 6}};
    EXPECT_FALSE(VOQ::IntsecPyRg(along.data(), 5, false, r));
    const P one[1] = {{-1, 5}};
    EXPECT_FALSE(VOQ::IntsecPyRg(one, 1, false, r));
    EXPECT_FALSE(VOQ::IntsecPyRg(one, 1, true, r));
    EXPECT_FALSE(VOQ::IntsecPyRg(one, 0, true, r));
}

TEST(RgPosition, ClosestEdge)
{
    Rg r(Square(0, 0, 10, 10));
    r.AddIRim(Square(4, 4, 6, 6));
    P foot(-9, -9);
    double dist = 0;
    // Here the outer rim is rim 0 and holes count from 1, unlike IntsecLnRg, which gives -1 for
    // the outer rim. (5, 3) lies 3 from the outer bottom edge but only 1 from the hole's bottom
    // edge, with the foot at (5, 4).
    EXPECT_EQ(VOQ::ClosestEdgePoint(r, P(5, 3), &foot, &dist), CPt2D<int>(1, 0));
    EXPECT_EQ(foot, P(5, 4));
    EXPECT_EQ(dist, 1.0);

    // Equally near to the outer rim's edge 0 and the hole's edge 0: the outer
    // rim wins; within a rim the lower edge index.
    EXPECT_EQ(VOQ::ClosestEdgePoint(r, P(5, 2), &foot, &dist), CPt2D<int>(0, 0));
    EXPECT_EQ(foot, P(5, 0));
    // (-1, -1) is nearest to the corner (0, 0), which edges 3 and 0 share; the lower index, 0, is
    // reported.
    EXPECT_EQ(VOQ::ClosestEdgePoint(r, P(-1, -1), &foot, &dist), CPt2D<int>(0, 0));
    r.AddIRim(Square(7, 7, 8, 8));
    // The new hole (7, 7)-(8, 8) is rim 2, and (7.5, 7.25) lies 0.25 above its bottom edge.
    EXPECT_EQ(VOQ::ClosestEdgePoint(r, P(7.5f, 7.25f), &foot, &dist), CPt2D<int>(2, 0));

    // A single-vertex rim is one edge of length zero.
    Rg dot(Poly{{3, 4}});
    EXPECT_EQ(VOQ::ClosestEdgePoint(dot, P(0, 0), &foot, &dist), CPt2D<int>(0, 0));
    // The distance from (0, 0) to (3, 4) is 5.
    EXPECT_EQ(dist, 5.0);

    foot = P(-9, -9);
    VOQ::ClosestEdgePoint(Rg(), P(1, 1), &foot, &dist);
    // An empty region gives distance -1 and leaves the foot untouched.
    EXPECT_EQ(dist, -1.0);
    EXPECT_EQ(foot, P(-9, -9));
}
