/*
 * Checks CRegPoly<T>, a regular polygon given by vertex count, centre, circumradius and the angle
 * of vertex 0. The tests cover the bounding rectangle of its vertices, the inscribed radius and
 * its setter, and scaling, rotation and offset. Trig results use tolerances, while values built
 * without trig are compared exactly.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "voq/geometry2d/RegPoly.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRegPoly;

namespace {

const double kPi = 3.141592653589793;

template <class T> void ExpectRectNear(const CRect<T>& r, double l, double t, double rr, double b, double tol)
{
    EXPECT_NEAR(r.left, l, tol);
    EXPECT_NEAR(r.top, t, tol);
    EXPECT_NEAR(r.right, rr, tol);
    EXPECT_NEAR(r.bottom, b, tol);
}

} // namespace

TEST(RegPoly, BoundingRect)
{
    // sqrt(0.5) is about 0.7071, the coordinate of each vertex of a unit-radius square turned 45
    // degrees.
    const double h = std::sqrt(0.5);
    // At angle 0 the square's vertices lie on the axes, so the box is ±1.
    ExpectRectNear(CRegPoly<double>(4, CPt2D<double>(0, 0), 1, 0).BoundingRect(), -1, -1, 1, 1, 1e-12);
    ExpectRectNear(CRegPoly<double>(4, CPt2D<double>(0, 0), 1, kPi / 4).BoundingRect(), -h, -h, h, h, 1e-12);
    ExpectRectNear(CRegPoly<float>(4, CPt2D<float>(0, 0), 1, kPi / 4).BoundingRect(), -h, -h, h, h, 1e-6);
    // y uses +sin: vertex 1 of the triangle lies below the centre (y > 0).
    ExpectRectNear(CRegPoly<double>(3, CPt2D<double>(0, 0), 2, 0).BoundingRect(), -1, -std::sqrt(3.0), 2,
                   std::sqrt(3.0), 1e-12);
    // The default polygon has a zero-size box at the origin.
    EXPECT_EQ(CRegPoly<double>().BoundingRect(), CRect<double>(0, 0, 0, 0));
    // A single vertex at radius 2 from (1,1) lies at (3,1), and the box is that one point.
    EXPECT_EQ(CRegPoly<double>(1, CPt2D<double>(1, 1), 2, 0).BoundingRect(), CRect<double>(3, 1, 3, 1));
}

TEST(RegPoly, InscribedRadius)
{
    // Worked: the inscribed radius is R*cos(π/n), and 2*cos(π/3) = 1.
    EXPECT_NEAR(CRegPoly<double>(3, CPt2D<double>(), 2, 0).InCirR(), 1, 1e-12);
    // Two vertices give an inscribed radius of 0.
    EXPECT_EQ(CRegPoly<double>(2, CPt2D<double>(), 2, 0).InCirR(), 0);

    CRegPoly<double> hex(6, CPt2D<double>(), 3, 0);
    hex.SetInCirR(1);
    // The setter solves for the circumradius: R = r / cos(π/6) for a hexagon.
    EXPECT_NEAR(hex.Radius(), 1 / std::cos(kPi / 6), 1e-12);
    EXPECT_NEAR(hex.InCirR(), 1, 1e-12);
    for (double r : {0.0, -1.0}) {
        CRegPoly<double> p(6, CPt2D<double>(), 3, 0);
        p.SetInCirR(r);
        // Zero or negative radii are ignored, and the circumradius stays 3.
        EXPECT_EQ(p.Radius(), 3);
    }
    CRegPoly<float> two(2, CPt2D<float>(), 3, 0);
    two.SetInCirR(1);
    // A two-vertex polygon ignores the setter.
    EXPECT_EQ(two.Radius(), 3);
    CRegPoly<float> fhex(6, CPt2D<float>(), 3, 0);
    fhex.SetInCirR(1);
    EXPECT_EQ(fhex.Radius(), static_cast<float>(1 / std::cos(kPi / 6)));
}

TEST(RegPoly, Transforms)
{
    CRegPoly<double> p(5, CPt2D<double>(2, 3), 1.5, 0.2);
    p.Rescale(2, CPt2D<double>(1, 1));
    // Worked: the centre maps to c + s*(centre - c), that is 1 + 2*1 = 3 and 1 + 2*2 = 5. The
    // radius doubles, and the angle is untouched.
    EXPECT_EQ(p.Center(), CPt2D<double>(3, 5));
    EXPECT_EQ(p.Radius(), 3);
    EXPECT_EQ(p.Angle(), 0.2);
    EXPECT_EQ(p.NumVtx(), 5);

    CRegPoly<float> f(5, CPt2D<float>(2, 3), 1.5f, 0.2);
    f.Rescale(2, CPt2D<float>(1, 1));
    EXPECT_EQ(f.Center(), CPt2D<float>(3, 5));
    EXPECT_EQ(f.Radius(), 3.0f);

    p.Rotate(2 * kPi, CPt2D<double>(0, 0));
    EXPECT_EQ(p.Center(), CPt2D<double>(3, 5));
    EXPECT_DOUBLE_EQ(p.Angle(), 0.2 + 2 * kPi);
    p.Rotate(kPi / 2, CPt2D<double>(0, 0));
    // A quarter turn about the origin maps (x, y) to (y, -x), the same direction CRectRot uses.
    EXPECT_EQ(p.Center(), CPt2D<double>(5, -3));
    p.Offset(-5, 3);
    EXPECT_EQ(p.Center(), CPt2D<double>(0, 0));
}
