/*
 * Tests of ClipperD boolean clipping on double coordinates rounded to a decimal precision, of the
 * ClipPrecision rule that picks that precision from a coordinate magnitude, and of InflatePaths
 * and SimplifyPaths. The helpers measure results by shoelace area. They compare vertex sets
 * regardless of order and start point, and open two-point pieces regardless of direction, so the
 * tests do not depend on the order or orientation the library chooses. One ClipperD can run
 * Execute several times on the same inputs, and Clear resets it after a failure.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "voq/region2d/Clipper.h"

using namespace VOQ;

namespace {

// Shoelace formula. Rect(0,0,10,10) sums 0 + 100 + 100 + 0 = 200, giving +100, so Rect paths have
// positive area and a path running the other way has negative area.
double SignedArea(const PathD& p)
{
    double s = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const CPt2D<double>& a = p[i];
        const CPt2D<double>& b = p[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return 0.5 * s;
}

// Signed areas are summed before the absolute value is taken, so a hole running against its outer
// rim subtracts: 100 - 16 = 84 in the difference test.
double NetArea(const PathsD& ps)
{
    double s = 0;
    for (const PathD& p : ps) s += SignedArea(p);
    return std::fabs(s);
}

PathD Rect(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// Every expected vertex is met by exactly one result vertex and no result
// vertex is left over.
void ExpectVertexSet(const PathD& got, PathD want, double tol = 1e-6)
{
    // Each match is erased from want, so a repeated expected vertex has to be met twice. The
    // ASSERTs return only from this helper, not from the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (const CPt2D<double>& g : got) {
        auto it = std::find_if(want.begin(), want.end(), [&](const CPt2D<double>& w) {
            return std::fabs(w.x - g.x) <= tol && std::fabs(w.y - g.y) <= tol;
        });
        ASSERT_NE(it, want.end()) << "unexpected vertex " << g.x << ", " << g.y;
        want.erase(it);
    }
}

// Open pieces compared as unordered segments.
bool SamePiece(const PathD& p, CPt2D<double> a, CPt2D<double> b)
{
    // Both orders of the two ends are accepted.
    if (p.size() != 2) return false;
    auto eq = [](CPt2D<double> u, CPt2D<double> v) {
        return std::fabs(u.x - v.x) < 1e-9 && std::fabs(u.y - v.y) < 1e-9;
    };
    return (eq(p[0], a) && eq(p[1], b)) || (eq(p[0], b) && eq(p[1], a));
}

} // namespace

TEST(ClipPrecision, Rule)
{
    const struct {
        double m;
        int p;
    } cases[] = {{1, 8},     {1e4, 8},   {2e4, 7}, {3e5, 6}, {1e12, 0},  {5e12, 0},
                 {1e13, -1}, {1e21, -8}, {0, 2},   {-3, 2},  {1e-30, 8}, {11000, 7}};
    // The table shows the cap of 8 for small magnitudes and a drop of one per decade further up:
    // 1e12 gives 0, 1e13 gives -1 and 1e21 gives -8. The step sits just above 1e4, since 1e4 gives
    // 8 and 11000 gives 7. Zero, negative and NaN magnitudes give 2.
    for (const auto& c : cases) EXPECT_EQ(ClipPrecision(c.m), c.p) << c.m;
    EXPECT_EQ(ClipPrecision(std::numeric_limits<double>::quiet_NaN()), 2);
}

TEST(ClipperD, UnionOfOverlappingSquares)
{
    ClipperD c(8);
    c.AddSubject({Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)});
    PathsD out;
    ASSERT_TRUE(c.Execute(ClipType::Union, FillRule::NonZero, out));
    ASSERT_EQ(out.size(), 1u);
    // 100 + 100 - 25 for the overlap [5,10] x [5,10] gives 175. The result is one outline with
    // eight corners.
    EXPECT_NEAR(NetArea(out), 175.0, 1e-9);
    ExpectVertexSet(out[0], {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}});
}

TEST(ClipperD, DifferenceLeavesHoleRunningAgainstOuter)
{
    ClipperD c(ClipPrecision(10));
    c.AddSubject({Rect(0, 0, 10, 10)});
    c.AddClip({Rect(3, 3, 7, 7)});
    PathsD out;
    ASSERT_TRUE(c.Execute(ClipType::Difference, FillRule::NonZero, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(NetArea(out), 84.0, 1e-9);
    // The outer rim and the hole have opposite signs. The hole is the path with |area| 16, which
    // is below 50, while the outer rim's is 100.
    EXPECT_LT(SignedArea(out[0]) * SignedArea(out[1]), 0.0);
    const PathD& hole = std::fabs(SignedArea(out[0])) < 50 ? out[0] : out[1];
    ExpectVertexSet(hole, Rect(3, 3, 7, 7));
}

TEST(ClipperD, OpenPolylinesAgainstSquare)
{
    const PathsD line = {{{-5, 5}, {15, 5}}};
    ClipperD c(8);
    c.AddOpenSubject(line);
    c.AddClip({Rect(0, 0, 10, 10)});
    PathsD closed, open;
    ASSERT_TRUE(c.Execute(ClipType::Intersection, FillRule::EvenOdd, closed, open));
    EXPECT_TRUE(closed.empty());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(SamePiece(open[0], {0, 5}, {10, 5}));

    // The same clipper again, now keeping the outside.
    ASSERT_TRUE(c.Execute(ClipType::Difference, FillRule::EvenOdd, closed, open));
    ASSERT_EQ(open.size(), 2u);
    const bool a = SamePiece(open[0], {-5, 5}, {0, 5}) && SamePiece(open[1], {10, 5}, {15, 5});
    const bool b = SamePiece(open[1], {-5, 5}, {0, 5}) && SamePiece(open[0], {10, 5}, {15, 5});
    EXPECT_TRUE(a || b);
}

TEST(ClipperD, EvenOddCountsHolesAndOverlaps)
{
    // A square with a hole as two clip rims: the piece across the hole drops.
    ClipperD c(8);
    c.AddOpenSubject({{{-5, 5}, {15, 5}}});
    // The line meets rim edges at x = 0, 3, 7 and 10. Even-odd keeps [0,3] and [7,10], 6 units in
    // all.
    c.AddClip({Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)});
    PathsD closed, open;
    ASSERT_TRUE(c.Execute(ClipType::Intersection, FillRule::EvenOdd, closed, open));
    ASSERT_EQ(open.size(), 2u);
    double len = 0;
    for (const PathD& p : open) len += std::fabs(p[1].x - p[0].x);
    EXPECT_NEAR(len, 6.0, 1e-9);
}

TEST(ClipperD, ExecutedTwiceSplitsTheSubject)
{
    ClipperD c(8);
    c.AddSubject({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    c.AddClip({Rect(4, -10, 30, 30)});
    PathsD left, right;
    // Difference and Intersection with the half-plane-like rectangle from x = 4 split the square
    // into [0,4] and [4,10].
    ASSERT_TRUE(c.Execute(ClipType::Difference, FillRule::NonZero, left));
    ASSERT_TRUE(c.Execute(ClipType::Intersection, FillRule::NonZero, right));
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    ExpectVertexSet(left[0], Rect(0, 0, 4, 10));
    ExpectVertexSet(right[0], Rect(4, 0, 10, 10));
}

TEST(ClipperD, ScalesToPrecision)
{
    // Two decimal places: 0.004 rounds away, 0.006 rounds up.
    ClipperD c(2);
    c.AddSubject({{{0.004, 0}, {1.006, 0}, {1.006, 1}, {0.004, 1}}});
    PathsD out;
    ASSERT_TRUE(c.Execute(ClipType::Union, FillRule::NonZero, out));
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(out[0], Rect(0, 0, 1.01, 1), 1e-12);
    // Negative precision keeps tens only.
    ClipperD d(-1);
    EXPECT_EQ(d.Precision(), -1);
    d.AddSubject({Rect(0, 0, 104, 96)});
    ASSERT_TRUE(d.Execute(ClipType::Union, FillRule::NonZero, out));
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(out[0], Rect(0, 0, 100, 100), 1e-12);
    EXPECT_EQ(ClipperD(12).Precision(), 8);
    EXPECT_EQ(ClipperD(-12).Precision(), -8);
}

TEST(ClipperD, FailsOnCoordinatesOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PathD bad[] = {Rect(0, 0, 1e15, 1), {{0, 0}, {nan, 0}, {1, 1}}};
    for (const PathD& p : bad) {
        ClipperD c(8);
        c.AddSubject({Rect(0, 0, 1, 1)});
        c.AddClip({p});
        PathsD out = {Rect(0, 0, 1, 1)};
        // A coordinate of 1e15, or a NaN, makes Execute fail and empty out. After Clear the same
        // clipper succeeds on valid input.
        EXPECT_FALSE(c.Execute(ClipType::Union, FillRule::NonZero, out));
        EXPECT_TRUE(out.empty());
        c.Clear();
        c.AddSubject({Rect(0, 0, 1, 1)});
        EXPECT_TRUE(c.Execute(ClipType::Union, FillRule::NonZero, out));
        EXPECT_EQ(out.size(), 1u);
    }
}

TEST(InflatePaths, SquareJoinsOfSquare)
{
    // Each square join cuts a corner triangle with legs 1 - t, so the area is 12 x 12 minus four
    // such triangles, 144 - 2(1 - t)^2.
    const double t = std::sqrt(2.0) - 1.0; // corner cut at distance 1
    PathsD out = InflatePaths({Rect(0, 0, 10, 10)}, 1.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(
        out[0],
        {{-1, -t}, {-t, -1}, {10 + t, -1}, {11, -t}, {11, 10 + t}, {10 + t, 11}, {-t, 11}, {-1, 10 + t}});
    EXPECT_NEAR(NetArea(out), 144.0 - 2.0 * (1 - t) * (1 - t), 1e-6);

    // Shrinking by 2 gives [2,8]^2. Shrinking by 6, more than half of the 10 side, leaves nothing.
    out = InflatePaths({Rect(0, 0, 10, 10)}, -2.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(out[0], Rect(2, 2, 8, 8));
    EXPECT_TRUE(
        InflatePaths({Rect(0, 0, 10, 10)}, -6.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0).empty());
}

TEST(InflatePaths, SquareJoinsOfLShape)
{
    const double t = std::sqrt(2.0) - 1.0;
    const PathD l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    // Outward: five convex corners cut square, the reflex corner sharp.
    PathsD out = InflatePaths({l}, 1.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(out[0], {{-1, -t},
                             {-t, -1},
                             {20 + t, -1},
                             {21, -t},
                             {21, 10 + t},
                             {20 + t, 11},
                             {11, 11},
                             {11, 20 + t},
                             {10 + t, 21},
                             {-t, 21},
                             {-1, 20 + t}});
    // Area of the L grown by 1 with a sharp reflex corner is 384, minus one triangle of legs 1 - t
    // at each of the five convex corners.
    EXPECT_NEAR(NetArea(out), 384.0 - 5 * 0.5 * (1 - t) * (1 - t), 1e-6);
    // Inward: the reflex corner is the only one cut.
    out = InflatePaths({l}, -1.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
    ASSERT_EQ(out.size(), 1u);
    // The cut meets y = 9 at x = 11 - sqrt 2, about 9.586. The area adds one triangle of legs 1 -
    // t to the 224 of the plain inward offset.
    const double c = 20.0 - std::sqrt(2.0) - 9.0; // cut line x + y = 20 - sqrt 2
    ExpectVertexSet(out[0], {{1, 1}, {19, 1}, {19, 9}, {c, 9}, {9, c}, {9, 19}, {1, 19}});
    EXPECT_NEAR(NetArea(out), 224.0 + 0.5 * (1 - t) * (1 - t), 1e-6);
}

TEST(InflatePaths, PointsAndSegmentsGrowSquare)
{
    const struct {
        const char* what;
        PathD in;
        double delta;
        // A point, a repeated point, a segment and a spike that runs out and back each grow to a
        // rectangle reaching delta beyond every end. A negative delta leaves nothing of a point or
        // a segment.
        PathD want; // empty: nothing left
    } cases[] = {
        {"point", {{5, 5}}, 1.0, Rect(4, 4, 6, 6)},
        {"repeated point", {{5, 5}, {5, 5}, {5, 5}}, 1.0, Rect(4, 4, 6, 6)},
        {"segment", {{0, 0}, {10, 0}}, 1.0, Rect(-1, -1, 11, 1)},
        {"spike", {{0, 0}, {0, 10}, {0, 0}}, 2.0, Rect(-2, -2, 2, 12)},
        {"point inward", {{5, 5}}, -1.0, {}},
        {"segment inward", {{0, 0}, {10, 0}}, -1.0, {}},
    };
    for (const auto& c : cases) {
        const PathsD out = InflatePaths({c.in}, c.delta, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
        if (c.want.empty()) {
            EXPECT_TRUE(out.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.what;
        ExpectVertexSet(out[0], c.want);
    }
    // Together with a polygon the pieces are united.
    const PathsD out =
        InflatePaths({Rect(0, 0, 10, 10), {{11, 5}}}, 1.0, JoinType::Square, EndType::Polygon, 2.0, 8, 0.0);
    ASSERT_EQ(out.size(), 1u);
    const double t = std::sqrt(2.0) - 1.0;
    EXPECT_NEAR(NetArea(out), 144.0 - 2.0 * (1 - t) * (1 - t) + 2.0, 1e-6);
}

TEST(SimplifyPaths, ClosedAndOpen)
{
    // The near-collinear vertex goes, the corners stay.
    PathsD out = SimplifyPaths({{{0, 0}, {5, 0.001}, {10, 0}, {10, 10}, {0, 10}}}, 0.01, true);
    ASSERT_EQ(out.size(), 1u);
    ExpectVertexSet(out[0], Rect(0, 0, 10, 10), 0);
    // Open: the ends stay even when they lie on the line of their neighbours.
    out = SimplifyPaths({{{0, 0}, {1, 0.001}, {2, 0}, {3, 0.001}, {4, 5}}}, 0.01, false);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 3u);
    EXPECT_EQ(out[0].front(), CPt2D<double>(0, 0));
    EXPECT_EQ(out[0].back(), CPt2D<double>(4, 5));
    // A closed triangle is never reduced below three vertices.
    out = SimplifyPaths({{{0, 0}, {1, 0}, {2, 0.0001}}}, 1.0, true);
    EXPECT_EQ(out[0].size(), 3u);
    // A large tolerance leaves an open path its two ends.
    out = SimplifyPaths({{{0, 0}, {1, 1}, {2, 0}, {3, 1}}}, 100.0, false);
    ASSERT_EQ(out[0].size(), 2u);
}

TEST(ClipperD, NothingToClipIsAnEmptySuccess)
{
    ClipperD c(8);
    PathsD closed = {Rect(0, 0, 1, 1)}, open = closed;
    // With no paths added, Execute succeeds and empties both outputs, even though they held paths
    // before.
    EXPECT_TRUE(c.Execute(ClipType::Union, FillRule::NonZero, closed, open));
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(open.empty());
    // Degenerate paths only: a closed segment and a one-point polyline.
    c.AddSubject({{{0, 0}, {5, 5}}});
    c.AddOpenSubject({{{1, 1}}});
    // Only degenerate paths are given, a two-point closed subject and a one-point open subject;
    // the closed result is expected to be empty.
    EXPECT_TRUE(c.Execute(ClipType::Union, FillRule::NonZero, closed, open));
    EXPECT_TRUE(closed.empty());
}
