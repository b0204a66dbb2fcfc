/*
 * Checks the arc, fan, circle and ellipse templates in screen coordinates, where a positive angle
 * turns from +x toward negative y. The tests cover sweep angles and lengths, end points and
 * bounding rectangles, the position codes PtIn returns, and rotation about a point and offsets.
 * They also build an ellipse from conic coefficients, which must refuse curves that are not real
 * ellipses.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "voq/geometry2d/Arc.h"
#include "voq/geometry2d/Circle.h"
#include "voq/geometry2d/Ellipse.h"

using VOQ::CArc;
using VOQ::CCircle;
using VOQ::CEllipse;
using VOQ::CFan;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CSize2D;
using PD = CPt2D<double>;
using RD = CRect<double>;

namespace {

const double kPi = 3.141592653589793;

// Compares each side of a rectangle given as left, top, right, bottom within a tolerance.
void ExpectRectNear(const RD& r, double l, double t, double rr, double b, double tol = 1e-12)
{
    EXPECT_NEAR(r.left, l, tol);
    EXPECT_NEAR(r.top, t, tol);
    EXPECT_NEAR(r.right, rr, tol);
    EXPECT_NEAR(r.bottom, b, tol);
}

} // namespace

TEST(Arc, SweepAndLength)
{
    // The sweep is end minus start taken into [0, 2pi): a full turn gives 0 and pi/2 to 0 gives
    // 3pi/2; the length is radius 3 times the sweep.
    struct Case {
        double s, e, sweep;
    } cases[] = {
        {0, 2 * kPi, 0},
        {-kPi / 2, kPi / 2, kPi},
        {kPi / 2, 0, 3 * kPi / 2},
        {kPi / 4, 3 * kPi / 4, kPi / 2},
    };
    for (const Case& c : cases) {
        CArc<double> a(1, 2, 3, c.s, c.e);
        EXPECT_NEAR(a.ArcAngle(), c.sweep, 1e-12) << c.s << " " << c.e;
        EXPECT_NEAR(a.ArcLength(), 3 * c.sweep, 1e-12);
        EXPECT_GE(a.ArcAngle(), 0);
        EXPECT_LT(a.ArcAngle(), 2 * kPi);
    }
}

TEST(Arc, EndPointsAndBoundingRect)
{
    CArc<double> q(PD(0, 0), 1, 0, kPi / 2);
    EXPECT_EQ(q.StartPoint(), PD(1, 0));
    EXPECT_EQ(q.EndPoint(), PD(0, -1)); // quarter turn is exact
    // The quarter arc runs from (1, 0) to (0, -1), which bound it on every side.
    EXPECT_EQ(q.BoundingRect(), RD(0, -1, 1, 0));

    // Top extreme inside the sweep.
    ExpectRectNear(CArc<double>(0, 0, 1, kPi / 4, 3 * kPi / 4).BoundingRect(), -std::sqrt(0.5), -1,
                   std::sqrt(0.5), -std::sqrt(0.5));
    // Wrapping through 0: right extreme, but not the left one.
    ExpectRectNear(CArc<double>(0, 0, 1, 3 * kPi / 2, kPi / 2).BoundingRect(), 0, -1, 1, 1);
    // A full turn reads as no sweep: the single start point.
    EXPECT_EQ(CArc<double>(5, 5, 2, 0, 2 * kPi).BoundingRect(), RD(7, 5, 7, 5));
}

TEST(Arc, SettersAndTransforms)
{
    CArc<double> a(PD(0, 0), 1, 0, kPi / 2);
    // Moving the start point to (0, 2) sets the radius to its distance 2 from the centre and the
    // start angle to -pi/2; the end angle stays.
    a.SetStartPoint(PD(0, 2));
    EXPECT_DOUBLE_EQ(a.Radius(), 2);
    EXPECT_DOUBLE_EQ(a.StartAngle(), -kPi / 2);
    EXPECT_DOUBLE_EQ(a.EndAngle(), kPi / 2);
    EXPECT_EQ(a.EndPoint(), PD(0, -2)); // moved with the radius
    a.SetEndPoint(PD(-3, 0));
    EXPECT_DOUBLE_EQ(a.Radius(), 3);
    EXPECT_DOUBLE_EQ(a.EndAngle(), -kPi); // atan2(-0, -3)

    CArc<double> r(PD(1, 0), 1, 0.5, 1.0);
    // Rotating adds the angle to both arc angles without wrapping them into one turn.
    r.Rotate(2 * kPi, PD(0, 0));
    EXPECT_EQ(r.Center(), PD(1, 0));
    EXPECT_DOUBLE_EQ(r.StartAngle(), 0.5 + 2 * kPi);
    EXPECT_DOUBLE_EQ(r.EndAngle(), 1.0 + 2 * kPi);
    r.Rotate(kPi / 2, PD(0, 0));
    // A quarter turn about the origin moves (1, 0) to (0, -1), the same direction as the arc
    // angles.
    EXPECT_EQ(r.Center(), PD(0, -1));
    r.Offset(PD(1, 1));
    EXPECT_EQ(r.Center(), PD(1, 0));
}

TEST(Fan, BoundingRectIncludesCentre)
{
    CFan<double> f(PD(0, 0), 1, kPi / 4, kPi / 3);
    // Sweep pi/4 to pi/3: the centre gives left and bottom 0, the start point (sqrt 0.5, -sqrt
    // 0.5) the right side, and the end point the top.
    const RD r = f.BoundingRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_NEAR(r.right, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(r.top, -std::sin(kPi / 3), 1e-12);
}

TEST(Fan, PositionCodes)
{
    // Quarter sector from angle 0 (to the right) to pi/2 (up, i.e. y < 0).
    CFan<double> f(PD(0, 0), 5, 0, kPi / 2);
    // Codes: 0 outside, 1 inside, 2 on the arc, 3 on the start radius, 4 on the end radius, 5 the
    // start point, 6 the end point, 7 the centre; (4, -4) lies about 5.66 away, beyond radius 5.
    struct Case {
        double x, y;
        int code;
    } cases[] = {
        {0, 0, 7}, {6, 0, 0},  {1, -1, 1}, {3, -4, 2},  {1, 0, 3},   {0, -1, 4},
        {5, 0, 5}, {0, -5, 6}, {1, 1, 0},  {-1, -1, 0}, {-4, -4, 0}, {4, -4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(f.PtIn(c.x, c.y), c.code) << c.x << "," << c.y;

    // A zero-radius fan still reports its centre as 7.
    EXPECT_EQ(CFan<double>(PD(1, 1), 0, 0, 1).PtIn(PD(1, 1)), 7);

    // No sweep: only the start radius, its end point and the centre remain.
    CFan<double> z(PD(0, 0), 2, 0, 2 * kPi);
    EXPECT_EQ(z.PtIn(1, 0), 3);
    // With no sweep the start point gives 5, not 6, though the end point lies at the same place.
    EXPECT_EQ(z.PtIn(2, 0), 5);
    EXPECT_EQ(z.PtIn(1, -0.5), 0);
    EXPECT_EQ(z.PtIn(0, 0), 7);
    EXPECT_EQ(z.PtIn(0, -1), 0);
    EXPECT_EQ(z.PtIn(-1, 0), 0);
}

TEST(Circle, PositionCodesAndBounds)
{
    CCircle<int> c(CPt2D<int>(0, 0), 5);
    // (3, 4) is at distance 5, on the circle, while (3, 3) at about 4.24 is inside and (4, 4) at
    // about 5.66 outside.
    EXPECT_EQ(c.PtIn(3, 4), 2);
    EXPECT_EQ(c.PtIn(3, 3), 1);
    EXPECT_EQ(c.PtIn(CPt2D<int>(4, 4)), 0);
    EXPECT_EQ(c.BoundingRect(), CRect<int>(-5, -5, 5, 5));

    CCircle<float> f(1.5f, 0, 1);
    EXPECT_EQ(f.PtIn(2.5f, 0), 2);
    EXPECT_EQ(f.BoundingRect(), CRect<float>(0.5f, -1, 2.5f, 1));
}

TEST(Circle, RotateKeepsRadiusAndRounds)
{
    CCircle<int> c(CPt2D<int>(2, 0), 3);
    // A quarter turn about the origin moves (2, 0) to (0, -2); the radius is kept.
    c.Rotate(kPi / 2, CPt2D<int>(0, 0));
    EXPECT_EQ(c.Center(), CPt2D<int>(0, -2));
    EXPECT_EQ(c.Radius(), 3);
    // cos(1) * 2 = 1.08..., sin -> -1.68...: truncated toward zero.
    CCircle<int> t(CPt2D<int>(2, 0), 1);
    t.Rotate(1.0, CPt2D<int>(0, 0));
    EXPECT_EQ(t.Center(), CPt2D<int>(1, -1));
    CCircle<double> d(PD(1, 1), 2);
    d.Offset(1, -1);
    EXPECT_EQ(d.Center(), PD(2, 0));
}

TEST(Ellipse, ConstructionForms)
{
    // From the centre and a semi-axis end point: width is twice its length 5, height the ratio 0.5
    // times the width, and the angle uses negated y.
    CEllipse<double> v(PD(0, 0), PD(3, 4), 0.5);
    EXPECT_DOUBLE_EQ(v.Width(), 10);
    EXPECT_DOUBLE_EQ(v.Height(), 5);
    EXPECT_DOUBLE_EQ(v.Angle(), std::atan2(-4.0, 3.0));

    CEllipse<double> s(PD(1, 2), CSize2D<double>(6, 4), 0.3);
    EXPECT_EQ(s.Center(), PD(1, 2));
    EXPECT_EQ(s.Width(), 6);
    EXPECT_EQ(s.Height(), 4);
    EXPECT_EQ(s.Angle(), 0.3);
}

TEST(Ellipse, FociAndPositionCodes)
{
    CEllipse<double> circle(0, 0, 4, 4, 0.7);
    // Equal width and height put both foci at the centre, so the sum is twice the distance 5.
    EXPECT_DOUBLE_EQ(circle.DistToFoci(PD(3, 4)), 10);

    // Width 10, height 6 along x: foci at (+-4, 0).
    CEllipse<double> e(0, 0, 10, 6, 0);
    // With foci (+-4, 0), the point (0, 3) is 5 from each, summing to the width 10, so it lies on
    // the curve.
    EXPECT_DOUBLE_EQ(e.DistToFoci(PD(0, 3)), 10);
    EXPECT_EQ(e.PtIn(5, 0), 2);
    EXPECT_EQ(e.PtIn(0, 0), 1);
    // 3.5 exceeds the half height 3, so the point is outside.
    EXPECT_EQ(e.PtIn(0, 3.5), 0);
    // Height the longer axis: foci on the y axis.
    CEllipse<double> t(0, 0, 6, 10, 0);
    EXPECT_EQ(t.PtIn(0, 5), 2);
    EXPECT_EQ(t.PtIn(4, 0), 0);
    // Rotated by a quarter turn the long axis points along y.
    CEllipse<double> r(0, 0, 10, 6, kPi / 2);
    EXPECT_EQ(r.PtIn(0, -5), 2);
    EXPECT_EQ(r.PtIn(4, 0), 0);
}

TEST(Ellipse, BoundingRect)
{
    const double h = std::sqrt(2.0);
    // Half extents come out as half width times |cos| plus half height times |sin| on x; for the
    // 2-by-2 at pi/4 that is 0.707 + 0.707 = sqrt 2.
    ExpectRectNear(CEllipse<double>(0, 0, 2, 2, kPi / 4).BoundingRect(), -h, -h, h, h);
    EXPECT_EQ(CEllipse<double>(0, 0, 2, 2, kPi / 2).BoundingRect(), RD(-1, -1, 1, 1));
    EXPECT_EQ(CEllipse<double>(1, 1, 4, 2, 0).BoundingRect(), RD(-1, 0, 3, 2));
    // A quarter turn swaps the half extents 2 and 1.
    EXPECT_EQ(CEllipse<double>(0, 0, 4, 2, kPi / 2).BoundingRect(), RD(-1, -2, 1, 2));
}

TEST(Ellipse, RotateAndOffset)
{
    CEllipse<double> e(1, 0, 4, 2, 0.25);
    e.Rotate(2 * kPi, PD(0, 0));
    EXPECT_EQ(e.Center(), PD(1, 0));
    // The angle keeps the full turn rather than wrapping.
    EXPECT_DOUBLE_EQ(e.Angle(), 0.25 + 2 * kPi);
    e.Offset(PD(-1, 3));
    EXPECT_EQ(e.Center(), PD(0, 3));
}

TEST(Ellipse, SetEquFromConic)
{
    CEllipse<double> e;
    // Coefficients A, B, C, D, E of A x^2 + B xy + C y^2 + D x + E y = 1; 0.25 x^2 + y^2 = 1 has
    // semi-axes 2 and 1, so width 4 and height 2.
    const double axis[5] = {0.25, 0, 1, 0, 0};
    ASSERT_TRUE(e.SetEqu(axis));
    EXPECT_NEAR(e.Center().x, 0, 1e-12);
    EXPECT_NEAR(e.Center().y, 0, 1e-12);
    EXPECT_NEAR(e.Angle(), 0, 1e-12);
    EXPECT_NEAR(e.Width(), 4, 1e-12);
    EXPECT_NEAR(e.Height(), 2, 1e-12);

    // (x - 2)^2 / 9 + (y + 1)^2 / 4 = 1, that is 4x^2 + 9y^2 - 16x + 18y = 11.
    const double shifted[5] = {4 / 11.0, 0, 9 / 11.0, -16 / 11.0, 18 / 11.0};
    ASSERT_TRUE(e.SetEqu(shifted));
    EXPECT_NEAR(e.Center().x, 2, 1e-12);
    EXPECT_NEAR(e.Center().y, -1, 1e-12);
    EXPECT_NEAR(e.Width(), 6, 1e-12);
    EXPECT_NEAR(e.Height(), 4, 1e-12);
    // Only sin of the angle is checked, so a long axis along x may come out as angle 0 or pi.
    EXPECT_NEAR(std::sin(e.Angle()), 0, 1e-12);
    EXPECT_EQ(e.PtIn(2, -1), 1);
    // 5.5 is 3.5 from the centre's x of 2, beyond the semi-axis 3.
    EXPECT_EQ(e.PtIn(5.5, -1), 0);
}

TEST(Ellipse, SetEquRefusesConicsWithoutRealEllipse)
{
    const CEllipse<double> before(1, 2, 3, 4, 0.5);
    const double parabola[5] = {1, 2, 1, 0, 0};    // 4AC - B^2 = 0
    const double hyperbola[5] = {1, 0, -1, 0, 0};  // 4AC - B^2 < 0
    const double imaginary[5] = {-1, 0, -1, 0, 0}; // -x^2 - y^2 = 1
    // Each refused conic must leave centre, size and angle exactly as before.
    for (const double* c : {parabola, hyperbola, imaginary}) {
        CEllipse<double> e(before);
        EXPECT_FALSE(e.SetEqu(c));
        EXPECT_EQ(e.Center(), before.Center());
        EXPECT_EQ(e.Width(), before.Width());
        EXPECT_EQ(e.Height(), before.Height());
        EXPECT_EQ(e.Angle(), before.Angle());
    }
}
