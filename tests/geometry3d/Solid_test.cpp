#include <gtest/gtest.h>

#include "voq/geometry3d/Solid.h"

using namespace VOQ;

namespace {
using P = CPt3D<float>;
using L = CLine3D<float>;
const P kOrigin(0, 0, 0);
} // namespace

TEST(Solid, DefaultsAndSettersStoreAnyValue)
{
    CPrism<float> prism;
    EXPECT_EQ(prism.NumSide(), 0);
    EXPECT_EQ(prism.CenterLine(), L(kOrigin, kOrigin));
    EXPECT_EQ(prism.Radius(), 0.0f);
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
    s.Rescale(2, 2, 2, kOrigin);
    EXPECT_EQ(s.Center(), P(2, 2, 2));
    EXPECT_EQ(s.Radius(), 2.0f);
    t.Rescale(1, 1, 4, kOrigin);
    EXPECT_EQ(t.Center(), P(1, 1, 4));
    EXPECT_EQ(t.Radius(), 2.0f);

    CCylinder<float> c(L(P(1, 2, 3), P(4, 5, 6)), 1.5f);
    c.Rescale(-1, 1, 1, kOrigin);
    EXPECT_EQ(c.CenterLine(), L(P(-1, 2, 3), P(-4, 5, 6)));
    EXPECT_EQ(c.Radius(), 1.5f);

    CFrustum<float> f(5, L(P(0, 0, 0), P(0, 0, 1)), 3, 6);
    f.Rescale(3, 3, 3, P(0, 0, 1));
    EXPECT_EQ(f.CenterLine(), L(P(0, 0, -2), P(0, 0, 1)));
    EXPECT_EQ(f.StartR(), 9.0f);
    EXPECT_EQ(f.EndR(), 18.0f);
    EXPECT_EQ(f.NumSide(), 5);
}

TEST(Solid, TorusNormal)
{
    CTorus<float> t(kOrigin, P(0, 0, 2), 3, 1);
    EXPECT_EQ(t.Normal(), P(0, 0, 1));
    t.SetNormal(P(0, 0, 2));
    EXPECT_EQ(t.Normal(), P(0, 0, 2));
    t.SetTorus(kOrigin, P(0, 0, 0), 3, 1);
    EXPECT_EQ(t.Normal(), kOrigin);

    CTorus<float> m(kOrigin, P(0.6f, 0, 0.8f), 3, 1.5f);
    m.Rescale(-1, 1, 0, kOrigin);
    EXPECT_EQ(m.Normal(), P(-0.6f, 0, 0));
    EXPECT_FLOAT_EQ(m.MajorR(), 2.0f);
    EXPECT_FLOAT_EQ(m.MinorR(), 1.0f);

    CTorus<float> r(P(6, 0, 0), P(1, 0, 0), 3, 1);
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    r.Rotate(quarter, P(5, 0, 0));
    EXPECT_EQ(r.Center(), P(5, 1, 0));
    EXPECT_EQ(r.Normal(), P(0, 1, 0));
}

TEST(Solid, SphereOverlapIncludesTouching)
{
    const CSphere<float> a(kOrigin, 1);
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
    s.Offset(1, 1, 1);
    s.Rotate(quarter, kOrigin);
    EXPECT_EQ(s.Center(), P(-1, 2, 1));
    EXPECT_EQ(s.Radius(), 2.0f);
}
