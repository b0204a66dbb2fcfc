#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/geometry2d/ArcPath.h"

using VOQ::CPt2D;
using PD = CPt2D<double>;
using Pts = std::vector<PD>;

namespace {

const double kPi = 3.141592653589793;

bool Near(const PD& a, const PD& b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

bool Contains(const Pts& pts, const PD& p)
{
    for (const PD& q : pts)
        if (Near(q, p)) return true;
    return false;
}

const Pts kSquare = {PD(0, 0), PD(100, 0), PD(100, 100), PD(0, 100)};

} // namespace

TEST(ArcPath, SegmentCount)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        int n;
    } cases[] = {
        {kPi / 2, 10, 90},
        {2 * kPi, 100000, 6284},
        {kPi / 360, 10, 1},
        {-kPi, 10, 180},
        {kPi, -1000, 180},
        {0, 50, 0},
        {nan, 10, 0},
        {1e300, 1, VOQ::kMaxArcSegments},
        {kPi / 2, nan, 0},
        // Past a radius of about 160,000 the length term gives way to
        // 10,000 segments a turn.
        {2 * kPi, 159000, 9991},
        {2 * kPi, 1e9, 10000},
        {-kPi / 2, 1e300, 2500},
        {kPi / 360, 1e9, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(VOQ::ArcSegmentCount(c.a, c.b), c.n) << c.a << " " << c.b;
    // At the cap a chord lies within 5e-8 of the radius of its arc.
    EXPECT_LT(1 - std::cos(kPi / VOQ::kArcSegmentsPerTurn), 5e-8);
}

TEST(ArcPath, EllipseArc)
{
    Pts out;
    VOQ::EllipseArc(PD(0, 0), PD(10, 0), 0.5, 0, kPi / 2, &out);
    ASSERT_EQ(out.size(), 91u);
    EXPECT_TRUE(Near(out.front(), PD(10, 0)));
    EXPECT_TRUE(Near(out.back(), PD(0, -5)));
    for (const PD& p : out) EXPECT_NEAR(p.x * p.x / 100 + p.y * p.y / 25, 1, 1e-12);

    const Pts keep = {PD(1, 2)};
    out = keep;
    VOQ::EllipseArc(PD(0, 0), PD(10, 0), 0.5, 1.0, 1.0, &out);
    EXPECT_EQ(out, keep);
}

TEST(ArcPath, ArcThroughAPoint)
{
    Pts out;
    // The point on the arc lies across the chord from the centre: long way.
    ASSERT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(1, 0), PD(-1, 0), PD(0, 1), &out), 270);
    EXPECT_EQ(out.back(), PD(0, 1));
    EXPECT_TRUE(Contains(out, PD(0, -1)));
    EXPECT_TRUE(Contains(out, PD(-1, 0)));
    for (const PD& p : out) EXPECT_NEAR(p.Norm(), 1, 1e-9);

    ASSERT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(1, 0), PD(0.7, 0.7), PD(0, 1), &out), 90);
    EXPECT_FALSE(Contains(out, PD(0, -1)));
    EXPECT_TRUE(Near(out[44], PD(std::cos(kPi / 4), std::sin(kPi / 4))));

    ASSERT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(1, 0), PD(-1, 0), PD(0, -1), &out), 270);
    EXPECT_TRUE(Contains(out, PD(0, 1)));
    EXPECT_TRUE(Near(out[out.size() - 2], PD(-std::sin(kPi / 180), -std::cos(kPi / 180))));

    // Degenerate input still ends with just the end point.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(0, 0), PD(0, 0), PD(0, 0), &out), 1);
    EXPECT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(nan, 0), PD(1, 1), PD(0, 1), &out), 1);
}

TEST(ArcPath, BulgeArc)
{
    Pts out{PD(9, 9)};
    ASSERT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), 1.0, &out), 179);
    EXPECT_TRUE(Contains(out, PD(1, 1)));
    for (const PD& p : out) EXPECT_NEAR(Distance(p, PD(1, 0)), 1, 1e-9);

    ASSERT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), -1.0, &out), 179);
    EXPECT_TRUE(Contains(out, PD(1, -1)));

    EXPECT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), 0.0, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(VOQ::GenBulgeVertex(PD(3, 3), PD(3, 3), 1.0, &out), 0);

    // Bulge tan(pi/8): a quarter circle, centre below the chord on the display
    // (y grows down), the arc bulging towards +y.
    const double quarter = 4 * std::atan(std::tan(kPi / 8));
    ASSERT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), std::tan(kPi / 8), &out),
              VOQ::ArcSegmentCount(quarter, std::sqrt(2.0)) - 1);
    EXPECT_GE(out.size(), 89u);
    for (const PD& p : out) {
        EXPECT_NEAR(Distance(p, PD(1, -1)), std::sqrt(2.0), 1e-9);
        EXPECT_GT(p.y, 0);
    }
    // More than a half turn (bulge 2): centre on the side of the arc.
    const double theta = 4 * std::atan(2.0);
    ASSERT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), 2.0, &out), VOQ::ArcSegmentCount(theta, 1.25) - 1);
    for (const PD& p : out) EXPECT_NEAR(Distance(p, PD(1, 0.75)), 1.25, 1e-9);
    EXPECT_GT(out[out.size() / 2].y, 1.9);
}

TEST(ArcPath, BulgePolyline)
{
    const Pts pts = {PD(0, 0), PD(2, 0), PD(2, 2)};
    Pts out;
    EXPECT_EQ(VOQ::GenBulgeVertex(pts, std::vector<double>(3, 0.0), &out), 3);
    EXPECT_EQ(out, pts);

    // A bulge on the last vertex closes with an arc at the end.
    ASSERT_EQ(VOQ::GenBulgeVertex(pts, std::vector<double>{0, 0, 1}, &out), 3 + 179);
    EXPECT_EQ(Pts(out.begin(), out.begin() + 3), pts);
    const PD mid(1, 1);
    for (size_t i = 3; i < out.size(); ++i) EXPECT_NEAR(Distance(out[i], mid), std::sqrt(2.0), 1e-9);

    ASSERT_EQ(VOQ::GenBulgeVertex(pts, std::vector<double>{-1, 0, 0}, &out), 3 + 179);
    EXPECT_EQ(out[0], pts[0]);
    EXPECT_EQ(out[180], pts[1]);

    EXPECT_EQ(VOQ::GenBulgeVertex(pts, std::vector<double>{0, 0}, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(VOQ::GenBulgeVertex(Pts(), std::vector<double>(), &out), 0);
}

TEST(ArcPath, OpenPolygonGapCounts)
{
    std::vector<Pts> out;
    EXPECT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 5, 1000, true, 0, 0, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 0, 25, true, 0, 0, &out), 0);
    EXPECT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 5, -1, true, 0, 0, &out), 0);
    EXPECT_EQ(VOQ::OpenPolygon(kSquare.data(), 0, 5, 25, true, 0, 0, &out), 0);

    // Three gaps per side, runs of 21.25.
    ASSERT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 5, 25, true, 0, 0, &out), 12);
    EXPECT_EQ(out[0], (Pts{PD(0, 21.25), PD(0, 0), PD(21.25, 0)}));
    EXPECT_EQ(out[1], (Pts{PD(26.25, 0), PD(47.5, 0)}));
    EXPECT_EQ(out[3], (Pts{PD(78.75, 0), PD(100, 0), PD(100, 21.25)}));
    double cut = 0;
    for (const Pts& p : out)
        for (size_t i = 1; i < p.size(); ++i) cut += Distance(p[i - 1], p[i]);
    EXPECT_NEAR(cut, 400 - 12 * 5, 1e-9);

    // Two gaps per side give runs of exactly 30, which is allowed.
    ASSERT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 5, 30, true, 0, 0, &out), 8);
    EXPECT_EQ(out[1], (Pts{PD(35, 0), PD(65, 0)}));
}

TEST(ArcPath, OpenPolygonStraightRunGetsAGap)
{
    // The bottom side is made of ten collinear edges of 10: no single edge is
    // long enough, but the straight run is.
    Pts poly;
    for (int x = 0; x <= 100; x += 10) poly.push_back(PD(x, 0));
    poly.push_back(PD(100, 20));
    poly.push_back(PD(0, 20));
    std::vector<Pts> out;
    const int pieces = VOQ::OpenPolygon(poly.data(), static_cast<int>(poly.size()), 2, 30, true, 0, 0, &out);
    ASSERT_GT(pieces, 0);
    // A gap in the middle of an edge along the bottom: (x +- 1) around x = 5 + 10k.
    bool found = false;
    for (const Pts& p : out)
        if (p.back().y == 0 && std::fmod(p.back().x, 10.0) == 4) found = true;
    EXPECT_TRUE(found);
}

TEST(ArcPath, OpenPolygonLeadsOnTheChosenSide)
{
    std::vector<Pts> out;
    for (bool outside : {true, false}) {
        ASSERT_EQ(VOQ::OpenPolygon(kSquare.data(), 4, 5, 30, outside, 3, 4, &out), 8);
        for (size_t i = 0; i < out.size(); ++i) {
            const Pts& p = out[i];
            ASSERT_GE(p.size(), 4u);
            // Lead-in first, lead-out last, each perpendicular to the side.
            const PD in = p.front(), o = p.back();
            EXPECT_NEAR(Distance(in, p[1]), 3, 1e-9);
            EXPECT_NEAR(Distance(o, p[p.size() - 2]), 4, 1e-9);
            const bool inInside = in.x > 0 && in.x < 100 && in.y > 0 && in.y < 100;
            const bool outInside = o.x > 0 && o.x < 100 && o.y > 0 && o.y < 100;
            EXPECT_EQ(inInside, !outside) << i;
            EXPECT_EQ(outInside, !outside) << i;
        }
    }
}

TEST(ArcPath, LeadsAtTheFirstVertex)
{
    PD in(-9, -9), out(-9, -9);
    // Outside a convex corner: the reflex wedge.
    ASSERT_TRUE(VOQ::GenLeadIO(kSquare.data(), 4, true, 2, 3, &in, &out));
    EXPECT_TRUE(Near(in, PD(-2, 0)));
    EXPECT_TRUE(Near(out, PD(0, -3)));
    // Inside: a third of the corner's angle away from each edge.
    ASSERT_TRUE(VOQ::GenLeadIO(kSquare.data(), 4, false, 2, 3, &in, &out));
    EXPECT_TRUE(Near(in, PD(1, std::sqrt(3.0))));
    EXPECT_TRUE(Near(out, PD(1.5 * std::sqrt(3.0), 1.5)));

    // Only the lead with a length decides; duplicates of S are skipped.
    const Pts dup = {PD(0, 0), PD(0, 0), PD(100, 0), PD(100, 100), PD(0, 100), PD(0, 0)};
    ASSERT_TRUE(VOQ::GenLeadIO(dup.data(), 6, false, 0, 3, &in, &out));
    EXPECT_TRUE(Near(in, PD(0, 0)));
    EXPECT_TRUE(Near(out, PD(1.5 * std::sqrt(3.0), 1.5)));

    in = out = PD(-9, -9);
    const Pts same = {PD(1, 1), PD(1, 1)};
    const Pts back = {PD(0, 0), PD(5, 0), PD(0, 0)};
    EXPECT_FALSE(VOQ::GenLeadIO(kSquare.data(), 4, true, 0, -1, &in, &out));
    EXPECT_FALSE(VOQ::GenLeadIO(kSquare.data(), 0, true, 2, 2, &in, &out));
    EXPECT_FALSE(VOQ::GenLeadIO(same.data(), 2, true, 2, 2, &in, &out));
    EXPECT_FALSE(VOQ::GenLeadIO(back.data(), 3, true, 2, 2, &in, &out));
    EXPECT_EQ(in, PD(-9, -9));
    EXPECT_EQ(out, PD(-9, -9));
}

TEST(ArcPath, DegenerateInputEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Pts out{PD(1, 1)};
    EXPECT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(2, 0), nan, &out), 0);
    EXPECT_EQ(VOQ::GenBulgeVertex(PD(0, 0), PD(nan, 0), 1.0, &out), 0);
    out = {PD(1, 1)};
    VOQ::EllipseArc(PD(0, 0), PD(10, 0), 0.5, 0, nan, &out);
    EXPECT_EQ(out.size(), 1u);
    // An enormous radius gets the segments a turn's cap allows for its three
    // quarters, rather than allocating without bound; so does a bulge.
    EXPECT_EQ(VOQ::GenArcVertex(PD(0, 0), PD(1e300, 0), PD(-1e300, 0), PD(0, 1e300), &out),
              VOQ::kArcSegmentsPerTurn * 3 / 4);
    EXPECT_EQ(VOQ::GenBulgeVertex(PD(-1e100, 0), PD(1e100, 0), 1.0, &out), VOQ::kArcSegmentsPerTurn / 2 - 1);
    VOQ::EllipseArc(PD(0, 0), PD(1e100, 0), 0.5, 0, kPi, &out);
    EXPECT_EQ(out.size(), static_cast<size_t>(VOQ::kArcSegmentsPerTurn / 2 + 1));

    std::vector<Pts> pieces;
    const Pts withNan = {PD(0, 0), PD(100, 0), PD(nan, 50), PD(0, 100)};
    const int n = VOQ::OpenPolygon(withNan.data(), 4, 5, 25, true, 0, 0, &pieces);
    EXPECT_EQ(n, static_cast<int>(pieces.size()));
    // An edge that would need more than a million gaps is left whole.
    const Pts huge = {PD(0, 0), PD(1e300, 0), PD(0, 10)};
    EXPECT_EQ(VOQ::OpenPolygon(huge.data(), 3, 5, 25, true, 0, 0, &pieces), 0);
    // Zero radius arc: just the end point.
    EXPECT_EQ(VOQ::GenArcVertex(PD(2, 2), PD(2, 2), PD(3, 3), PD(2, 2), &out), 1);
}
