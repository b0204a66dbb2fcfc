/*
 * Unit tests for the templated solids in Solid.h. They check that constructors and setters store
 * values unchanged, and that Offset, Rotate and Rescale move only the geometry they should. Each
 * test builds shapes on float points, applies a transform, and compares the stored centre, axis,
 * normal and radii exactly. The rotation tests use one row-major 3x3 matrix that turns a quarter
 * anticlockwise about z, sending (1,0,0) to (0,1,0).
 */
#include <gtest/gtest.h>

#include "voq/geometry3d/Solid.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
using L = CLine3D<float>;
// kOrigin is both the zero point a default shape holds and the fixed point of most rotations and
// rescales.
const P kOrigin(0, 0, 0);
} // namespace

TEST(Solid, DefaultsAndSettersStoreAnyValue)
{
    CPrism<float> prism;
    EXPECT_EQ(prism.NumSide(), 0);
    EXPECT_EQ(prism.CenterLine(), L(kOrigin, kOrigin));
    EXPECT_EQ(prism.Radius(), 0.0f);
    // No setter clamps: negative side counts and radii come back as given, and SetInnerR below
    // likewise lets the inner radius exceed the outer.
    prism.SetNumSide(-1);
    prism.SetRadius(-2);
    EXPECT_EQ(prism.NumSide(), -1);
    EXPECT_EQ(prism.Radius(), -2.0f);

    CPipe<float> pipe(6, L(P(0, 0, 0), P(0, 0, 5)), 3, 2);
    EXPECT_EQ(pipe.OuterR(), 3.0f);
    EXPECT_EQ(pipe.InnerR(), 2.0f);
    pipe.SetInnerR(4);
    EXPECT_EQ(pipe.InnerR(), 4.0f);

    CTorus<float> torus;
    EXPECT_EQ(torus.Normal(), kOrigin);
    const CTorus<float> copy(torus);
    EXPECT_EQ(copy.MajorR(), 0.0f);
}

TEST(Solid, RescaleMovesCentresAndScalesRadiiByTheMeanFactor)
{
    CSphere<float> s(P(1, 1, 1), 1);
    CSphere<float> t = s;
    // Rescale scales radii by the mean of the absolute factors: (2+2+2)/3 = 2 here and (1+1+4)/3 =
    // 2 for t, so a sphere stretched only along z still grows evenly.
    s.Rescale(2, 2, 2, kOrigin);
    EXPECT_EQ(s.Center(), P(2, 2, 2));
    EXPECT_EQ(s.Radius(), 2.0f);
    t.Rescale(1, 1, 4, kOrigin);
    EXPECT_EQ(t.Center(), P(1, 1, 4));
    EXPECT_EQ(t.Radius(), 2.0f);

    CCylinder<float> c(L(P(1, 2, 3), P(4, 5, 6)), 1.5f);
    // A mirror in x flips the ends' x but leaves the radius, since |-1|, 1 and 1 average to 1.
    c.Rescale(-1, 1, 1, kOrigin);
    EXPECT_EQ(c.CenterLine(), L(P(-1, 2, 3), P(-4, 5, 6)));
    EXPECT_EQ(c.Radius(), 1.5f);

    CFrustum<float> f(5, L(P(0, 0, 0), P(0, 0, 1)), 3, 6);
    // The fixed point (0,0,1) stays put, and the start goes to 1 + 3 * (0 - 1) = -2 in z; both
    // radii triple and the side count is untouched.
    f.Rescale(3, 3, 3, P(0, 0, 1));
    EXPECT_EQ(f.CenterLine(), L(P(0, 0, -2), P(0, 0, 1)));
    EXPECT_EQ(f.StartR(), 9.0f);
    EXPECT_EQ(f.EndR(), 18.0f);
    EXPECT_EQ(f.NumSide(), 5);
}

TEST(Solid, TorusNormal)
{
    // The constructor normalises the normal, storing (0,0,2) as (0,0,1), whereas SetNormal keeps
    // its argument as given and a zero normal stays zero.
    CTorus<float> t(kOrigin, P(0, 0, 2), 3, 1);
    EXPECT_EQ(t.Normal(), P(0, 0, 1));
    t.SetNormal(P(0, 0, 2));
    EXPECT_EQ(t.Normal(), P(0, 0, 2));
    t.SetTorus(kOrigin, P(0, 0, 0), 3, 1);
    EXPECT_EQ(t.Normal(), kOrigin);

    CTorus<float> m(kOrigin, P(0.6f, 0, 0.8f), 3, 1.5f);
    // Rescale multiplies the normal component-wise without renormalising it, so (0.6,0,0.8)
    // becomes (-0.6,0,0); the radii shrink by (1+1+0)/3 = 2/3, taking 3 to 2 and 1.5 to 1.
    m.Rescale(-1, 1, 0, kOrigin);
    EXPECT_EQ(m.Normal(), P(-0.6f, 0, 0));
    EXPECT_FLOAT_EQ(m.MajorR(), 2.0f);
    EXPECT_FLOAT_EQ(m.MinorR(), 1.0f);

    CTorus<float> r(P(6, 0, 0), P(1, 0, 0), 3, 1);
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // Rotation is about the given point: the centre lies (1,0,0) from (5,0,0), turns to (0,1,0)
    // and lands at (5,1,0), while the normal turns without the offset.
    r.Rotate(quarter, P(5, 0, 0));
    EXPECT_EQ(r.Center(), P(5, 1, 0));
    EXPECT_EQ(r.Normal(), P(0, 1, 0));
}

TEST(Solid, SphereOverlapIncludesTouching)
{
    const CSphere<float> a(kOrigin, 1);
    // Centres 2 apart with radii summing to 2 only touch, yet count as overlapping.
    EXPECT_TRUE(a.IsOverlapped(CSphere<float>(P(2, 0, 0), 1)));
    EXPECT_FALSE(a.IsOverlapped(CSphere<float>(P(2.001f, 0, 0), 1)));
}

TEST(Solid, OffsetAndRotateMoveOnlyTheAxis)
{
    CFrustum<float> f(7, L(P(0, 0, 0), P(0, 0, 2)), 1, 2);
    f.Offset(P(1, 2, 3));
    EXPECT_EQ(f.CenterLine(), L(P(1, 2, 3), P(1, 2, 5)));
    EXPECT_EQ(f.NumSide(), 7);
    EXPECT_EQ(f.StartR(), 1.0f);
    EXPECT_EQ(f.EndR(), 2.0f);

    CPyramid<float> p(4, L(P(1, 0, 0), P(2, 0, 0)), 1);
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    p.Rotate(quarter, kOrigin);
    EXPECT_EQ(p.CenterLine(), L(P(0, 1, 0), P(0, 2, 0)));
    CSphere<float> s(P(1, 0, 0), 2);
    // The offset to (2,1,1) comes first, and the quarter turn then sends it to (-1,2,1).
    s.Offset(1, 1, 1);
    s.Rotate(quarter, kOrigin);
    EXPECT_EQ(s.Center(), P(-1, 2, 1));
    EXPECT_EQ(s.Radius(), 2.0f);
}

TEST(Solid, EverySetterStoresAllAndEveryRescaleScalesEveryRadius)
{
    const L axis(P(1, 0, 0), P(1, 0, 2));
    const L scaled(P(2, 0, 0), P(2, 0, 4));
    const CPt3D<float> shift(1, 1, 1);
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const L turned(P(0, 1, 0), P(0, 1, 2));

    CPrism<float> prism;
    prism.SetPrism(5, axis, 1.5f);
    EXPECT_EQ(prism.NumSide(), 5);
    EXPECT_EQ(prism.CenterLine(), axis);
    EXPECT_EQ(prism.Radius(), 1.5f);
    prism.Rescale(2, 2, 2, kOrigin);
    EXPECT_EQ(prism.CenterLine(), scaled);
    EXPECT_EQ(prism.Radius(), 3.0f);
    prism.SetCenterLine(axis);
    prism.Rotate(quarter, kOrigin);
    EXPECT_EQ(prism.CenterLine(), turned);
    prism.Offset(-1, -1, -1);
    EXPECT_EQ(prism.CenterLine(), L(P(-1, 0, -1), P(-1, 0, 1)));

    CPipe<float> pipe;
    pipe.SetPipe(6, axis, 3, 2);
    EXPECT_EQ(pipe.NumSide(), 6);
    EXPECT_EQ(pipe.CenterLine(), axis);
    pipe.Rescale(-2, 2, 2, kOrigin);
    EXPECT_EQ(pipe.CenterLine(), L(P(-2, 0, 0), P(-2, 0, 4)));
    EXPECT_EQ(pipe.OuterR(), 6.0f);
    EXPECT_EQ(pipe.InnerR(), 4.0f);
    pipe.SetNumSide(3);
    pipe.SetOuterR(1);
    EXPECT_EQ(pipe.NumSide(), 3);
    EXPECT_EQ(pipe.OuterR(), 1.0f);
    pipe.Offset(shift);
    EXPECT_EQ(pipe.CenterLine(), L(P(-1, 1, 1), P(-1, 1, 5)));

    CPyramid<float> pyramid;
    pyramid.SetPyramid(4, axis, 2);
    EXPECT_EQ(pyramid.NumSide(), 4);
    EXPECT_EQ(pyramid.CenterLine(), axis);
    pyramid.Rescale(2, 2, 2, kOrigin);
    EXPECT_EQ(pyramid.CenterLine(), scaled);
    EXPECT_EQ(pyramid.Radius(), 4.0f);

    CFrustum<float> frustum;
    frustum.SetFrustum(7, axis, 1, 2);
    EXPECT_EQ(frustum.NumSide(), 7);
    EXPECT_EQ(frustum.CenterLine(), axis);
    EXPECT_EQ(frustum.StartR(), 1.0f);
    EXPECT_EQ(frustum.EndR(), 2.0f);
    frustum.SetStartR(4);
    frustum.SetEndR(5);
    EXPECT_EQ(frustum.StartR(), 4.0f);
    EXPECT_EQ(frustum.EndR(), 5.0f);

    CCylinder<float> cylinder;
    cylinder.SetCylinder(axis, 2);
    EXPECT_EQ(cylinder.CenterLine(), axis);
    EXPECT_EQ(cylinder.Radius(), 2.0f);
    cylinder.Rotate(quarter, kOrigin);
    EXPECT_EQ(cylinder.CenterLine(), turned);
    cylinder.Offset(shift);
    EXPECT_EQ(cylinder.CenterLine(), L(P(1, 2, 1), P(1, 2, 3)));

    CSphere<float> sphere;
    sphere.SetSphere(P(1, 2, 3), 4);
    EXPECT_EQ(sphere.Center(), P(1, 2, 3));
    EXPECT_EQ(sphere.Radius(), 4.0f);
    sphere.SetCenter(P(0, 0, 1));
    sphere.SetRadius(2);
    // With the fixed point at the centre itself, the centre stays and the radius grows by
    // (1+1+4)/3 = 2, from 2 to 4.
    sphere.Rescale(1, 1, 4, P(0, 0, 1));
    EXPECT_EQ(sphere.Center(), P(0, 0, 1));
    EXPECT_EQ(sphere.Radius(), 4.0f);

    CTorus<float> torus;
    torus.SetCenter(P(1, 2, 3));
    torus.SetMajorR(3);
    torus.SetMinorR(1);
    torus.Offset(shift);
    EXPECT_EQ(torus.Center(), P(2, 3, 4));
    torus.Offset(1, 0, 0);
    EXPECT_EQ(torus.Center(), P(3, 3, 4));
    EXPECT_EQ(torus.MajorR(), 3.0f);
    EXPECT_EQ(torus.MinorR(), 1.0f);
}
