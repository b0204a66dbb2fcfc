/*
 * Tests for the two-point segment type over int, float and double coordinates: construction,
 * equality, setters, angle, centre, bounding rectangle, moving, rotating, resizing, points along
 * the line, and the line equation. Expected values are worked by hand. The int cases check where
 * results are truncated toward zero, and the degenerate cases check that a segment with equal ends
 * returns false or leaves outputs untouched.
 */
#include <gtest/gtest.h>
#include <limits>

#include "voq/geometry2d/Line2D.h"

using VOQ::CLine2D;
using VOQ::CPt2D;
using VOQ::CRect;
using LI = CLine2D<int>;
using LD = CLine2D<double>;

namespace {

const double kPi = 3.141592653589793;

} // namespace

TEST(Line2D, ConstructionAndComparison)
{
    EXPECT_EQ(LI(), LI(0, 0, 0, 0));
    EXPECT_EQ(LI(CPt2D<int>(1, 2), CPt2D<int>(3, 4)), LI(1, 2, 3, 4));
    EXPECT_NE(LI(1, 2, 3, 4), LI(1, 2, 3, 5));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CLine2D<float> n(0, 0, nan, 1);
    // NaN compares unequal to itself, so a segment holding one is not equal even to itself.
    EXPECT_FALSE(n == n);

    LI l;
    l.SetLine(1, 2, 3, 4);
    EXPECT_EQ(l.Start(), CPt2D<int>(1, 2));
    EXPECT_EQ(l.End(), CPt2D<int>(3, 4));
    l.SetLine(CPt2D<int>(5, 6), CPt2D<int>(7, 8));
    l.SetStart(0, 1);
    l.SetEnd(CPt2D<int>(2, 3));
    EXPECT_EQ(l, LI(0, 1, 2, 3));
    l.SetStart(CPt2D<int>(9, 9));
    l.SetEnd(4, 4);
    EXPECT_EQ(l, LI(9, 9, 4, 4));

    EXPECT_TRUE(LI(2, 2, 2, 3).IsValid());
    // A segment is valid only when its ends differ.
    EXPECT_FALSE(LI(2, 2, 2, 2).IsValid());
    EXPECT_EQ(LD(0, 0, 3, 4).Length(), 5.0);
}

// The angle is measured with y pointing down, as atan2(-dy, dx): (1, 1)->(2, 0) gives atan2(1, 1)
// = pi/4.
TEST(Line2D, DirectionAngle)
{
    const struct {
        LD l;
        double angle;
    } cases[] = {
        {{0, 0, 10, 0}, 0},        {{0, 0, 0, 10}, -kPi / 2},
        {{0, 0, 0, -10}, kPi / 2}, {{0, 0, -10, 0}, -kPi}, // along -x gives -pi, not +pi
        {{3, 3, 3, 3}, 0},         {{1, 1, 2, 0}, kPi / 4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.l.Angle(), c.angle);
    // Along -x, -dy is -0, and atan2(-0, -10) is -pi; the int instance gives the same.
    EXPECT_EQ(LI(0, 0, -10, 0).Angle(), -kPi);
}

TEST(Line2D, CenterAndSetCenter)
{
    // -5 / 2 truncates toward zero to -2, not -3.
    EXPECT_EQ(LI(0, 0, -5, -5).Center(), CPt2D<int>(-2, -2));
    EXPECT_EQ(LI(0, 0, 5, 5).Center(), CPt2D<int>(2, 2));
    EXPECT_EQ(CLine2D<float>(0, 0, 5, -3).Center(), CPt2D<float>(2.5f, -1.5f));

    LI l(0, 0, 5, 5);
    l.SetCenter(CPt2D<int>(10, 10)); // moves by (10, 10) - (2, 2)
    EXPECT_EQ(l, LI(8, 8, 13, 13));

    LD d(0, 0, 5, 5);
    d.SetCenter(CPt2D<double>(10, 10));
    // The double centre (2.5, 2.5) moves both ends by 7.5.
    EXPECT_EQ(d, LD(7.5, 7.5, 12.5, 12.5));
}

TEST(Line2D, BoundingRectUsesTheEndsThemselves)
{
    EXPECT_EQ(LI(5, 1, 2, 7).BoundingRect(), CRect<int>(2, 1, 5, 7));
    const CRect<int> flat = LI(0, 3, 9, 3).BoundingRect();
    // A flat segment gives a rectangle of zero height, which counts as empty.
    EXPECT_EQ(flat, CRect<int>(0, 3, 9, 3));
    EXPECT_TRUE(flat.IsEmpty());
}

TEST(Line2D, OffsetRotateSetAngle)
{
    LI l(0, 0, 0, 10);
    l.Offset(2, 3);
    EXPECT_EQ(l, LI(2, 3, 2, 13));
    l.Offset(CPt2D<int>(-2, -3));
    EXPECT_EQ(l, LI(0, 0, 0, 10));

    // The length 10 is kept, and angle 0 points along +x from the start.
    l.SetAngle(0, CPt2D<int>(0, 0));
    EXPECT_EQ(l, LI(0, 0, 10, 0));

    LD d(10, 0, 20, 0);
    d.Rotate(kPi / 2, CPt2D<double>(0, 0));
    // A turn of pi/2 sends +x to -y, matching the y-down angle.
    EXPECT_EQ(d, LD(0, -10, 0, -20));
    d.Rotate(-4 * kPi, CPt2D<double>(1, 1));
    EXPECT_EQ(d, LD(0, -10, 0, -20));

    // Pivot at one of its own ends.
    LD e(1, 1, 4, 1);
    e.Rotate(kPi, e.end);
    // Turning pi about (4, 1) mirrors the start (1, 1) to (7, 1).
    EXPECT_EQ(e, LD(7, 1, 4, 1));
    e.SetAngle(kPi / 2, e.start);
    EXPECT_DOUBLE_EQ(e.Angle(), kPi / 2);
    EXPECT_EQ(e.start, CPt2D<double>(7, 1));
    EXPECT_NEAR(e.end.x, 7, 1e-12);
    // Length 3 at angle pi/2 from (7, 1) points to smaller y, giving (7, -2).
    EXPECT_NEAR(e.end.y, -2, 1e-12);

    // int truncation per end.
    LI t(0, 0, 10, 0);
    t.Rotate(0.3, CPt2D<int>(0, 0));
    // The end lands at (9.55, -2.96), and each coordinate truncates to (9, -2).
    EXPECT_EQ(t, LI(0, 0, 9, -2));
}

TEST(Line2D, SetLength)
{
    // Mode 0 keeps the start, 1 the centre and 2 the end; here mode 7 acts like 2, mode -3 like 0,
    // and a negative length collapses the segment onto the start.
    const struct {
        LI l;
        double len;
        int mode;
        LI expected;
    } cases[] = {
        {{0, 0, 10, 0}, 5, 0, {0, 0, 5, 0}},  {{0, 0, 10, 0}, 5, 1, {2, 0, 8, 0}}, // integer half of 5 is 2
        {{0, 0, 10, 0}, 5, 2, {5, 0, 10, 0}}, {{0, 0, 10, 0}, 5, 7, {5, 0, 10, 0}},
        {{0, 0, 10, 0}, 5, -3, {0, 0, 5, 0}}, {{0, 0, 10, 0}, -1, 0, {0, 0, 0, 0}},
        {{0, 0, 3, 4}, 10, 0, {0, 0, 6, 8}},  {{3, 3, 3, 3}, 4, 0, {3, 3, 7, 3}},
        {{3, 3, 3, 3}, 4, 1, {5, 3, 1, 3}},   {{3, 3, 3, 3}, 4, 2, {-1, 3, 3, 3}},
        {{3, 3, 3, 3}, 4.9, 0, {3, 3, 7, 3}},
    };
    for (const auto& c : cases) {
        LI l = c.l;
        l.SetLength(c.len, c.mode);
        EXPECT_EQ(l, c.expected) << "len " << c.len << " mode " << c.mode << ": (" << l.start.x << ", "
                                 << l.start.y << ")-(" << l.end.x << ", " << l.end.y << ")";
    }

    LD d(0, 0, 10, 0);
    d.SetLength(5, 1);
    EXPECT_EQ(d, LD(2.5, 0, 7.5, 0));
    LD e(0, 0, 0, 10);
    e.SetLength(4, 2);
    EXPECT_EQ(e, LD(0, 6, 0, 10));
    LD g(2, 2, 2, 2);
    g.SetLength(3, 1);
    EXPECT_EQ(g, LD(3.5, 2, 0.5, 2));
}

TEST(Line2D, GetPointAt)
{
    LD d(0, 0, 10, 0);
    CPt2D<double> p;
    // Distances beyond either end extend the line, so 15 and -5 give points outside the segment.
    EXPECT_TRUE(d.GetPointAt(15, &p));
    EXPECT_EQ(p, CPt2D<double>(15, 0));
    EXPECT_TRUE(d.GetPointAt(-5, &p));
    EXPECT_EQ(p, CPt2D<double>(-5, 0));

    CPt2D<int> q(-9, -9);
    // Equal ends give no direction, so the call fails and q is left unchanged.
    EXPECT_FALSE(LI(4, 4, 4, 4).GetPointAt(1, &q));
    EXPECT_EQ(q, CPt2D<int>(-9, -9));
    EXPECT_TRUE(LI(0, 0, 3, 4).GetPointAt(2.5, &q)); // (1.5, 2) truncated
    EXPECT_EQ(q, CPt2D<int>(1, 2));
}

TEST(Line2D, GetY)
{
    const LI l(0, 0, 10, 5);
    const struct {
        int x, y;
    } cases[] = {{4, 2}, {3, 1}, {20, 10}, {-3, -1}};
    for (const auto& c : cases) {
        int y = 99;
        EXPECT_TRUE(l.GetY(c.x, &y));
        // y = x / 2 truncates toward zero: x = 3 gives 1, and x = -3 gives -1.
        EXPECT_EQ(y, c.y) << c.x;
    }
    int y = 99;
    // A vertical line has no single y for its x, so the call fails and y stays 99.
    EXPECT_FALSE(LI(3, 0, 3, 9).GetY(3, &y));
    EXPECT_EQ(y, 99);

    float fy = 0;
    EXPECT_TRUE(CLine2D<float>(0, 0, 3, 1).GetY(1, &fy));
    EXPECT_EQ(fy, static_cast<float>(1.0 / 3.0));
}

TEST(Line2D, LineEqu)
{
    const struct {
        LI l;
        double a, b, c;
    } cases[] = {
        {{1, 1, 3, 5}, 4, -2, 2},
        {{1, 1, 2, 2}, -2, 2, 0},
        {{2, 2, 0, 0}, -2, 2, 0},
    };
    // The equation is a*x + b*y = c: for (1, 1)-(3, 5), 4*1 - 2*1 = 2.
    for (const auto& c : cases) {
        double a = 0, b = 0, k = 0;
        EXPECT_TRUE(c.l.LineEqu(&a, &b, &k));
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(k, c.c);
    }
    double a = 7, b = 7, c = 7;
    EXPECT_FALSE(LD(1, 1, 1, 1).LineEqu(&a, &b, &c));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 7);

    // Large int coordinates: the constant is the true value, not a wrapped one.
    EXPECT_TRUE(LI(100000, 0, 0, 100000).LineEqu(&a, &b, &c));
    // 1e10 is beyond the int range, so the constant has to be held in a double.
    EXPECT_EQ(c, 1e10);
    EXPECT_EQ(a * 100000 + b * 0, c);
}

TEST(Line2D, PerpendicularFoot)
{
    const LI l(0, 0, 10, 0);
    EXPECT_EQ(l.PerpendicularFoot(CPt2D<int>(3, 5)), CPt2D<int>(3, 0));
    EXPECT_EQ(l.PerpendicularFoot(CPt2D<int>(15, 2)), CPt2D<int>(15, 0));
    // The parameter is a real fraction; each product is truncated.
    EXPECT_EQ(LI(0, 0, 4, 4).PerpendicularFoot(CPt2D<int>(3, 0)), CPt2D<int>(1, 1));
    // Equal ends give back the start point.
    EXPECT_EQ(LI(5, 5, 5, 5).PerpendicularFoot(CPt2D<int>(0, 0)), CPt2D<int>(5, 5));

    const CPt2D<double> f = LD(0, 0, 4, 4).PerpendicularFoot(CPt2D<double>(3, 0));
    EXPECT_DOUBLE_EQ(f.x, 1.5);
    EXPECT_DOUBLE_EQ(f.y, 1.5);
    const CPt2D<float> g = CLine2D<float>(1, 1, 1, 5).PerpendicularFoot(CPt2D<float>(-3, 9));
    EXPECT_EQ(g, CPt2D<float>(1, 9));
}
