#include <cmath>
#include <gtest/gtest.h>

#include "voq/geometry2d/NCSpl.h"

using VOQ::CNCSpl;
using VOQ::CPt2D;
using PD = CPt2D<double>;

namespace {

const double kPi = 3.141592653589793;

CNCSpl<double> Arch()
{
    CNCSpl<double> s;
    s.AddKnot(PD(0, 0));
    s.AddKnot(PD(1, 1));
    s.AddKnot(PD(2, 0));
    return s;
}

} // namespace

TEST(NCSpl, TooFewKnots)
{
    CNCSpl<double> s;
    PD p(7, 7);
    EXPECT_FALSE(s.CalcNCSpl());
    EXPECT_FALSE(s.GetPointAt(0, 0, &p));
    EXPECT_EQ(s.EstLength(), 0);
    EXPECT_EQ(s.Center(), PD(0, 0));
    s.AddKnot(PD(1, 2));
    EXPECT_FALSE(s.CalcNCSpl());
    EXPECT_FALSE(s.GetPointAt(0, 0.5, &p));
    EXPECT_EQ(p, PD(7, 7));
    EXPECT_EQ(s.EstLength(), 0);
}

TEST(NCSpl, TwoKnotsAreAStraightSegment)
{
    CNCSpl<double> s;
    s.AddKnot(PD(0, 0));
    s.AddKnot(PD(4, 2));
    PD p;
    ASSERT_TRUE(s.GetPointAt(0, 0.25, &p));
    EXPECT_EQ(p, PD(1, 0.5));
    EXPECT_NEAR(s.EstLength(), std::sqrt(20.0), 1e-12);
}

TEST(NCSpl, ThreeKnotArch)
{
    CNCSpl<double> s = Arch();
    PD p;
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &p));
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(p.y, 0.6875);
    for (double t : {-3.0, 0.0, 0.4, 9.0}) {
        ASSERT_TRUE(s.GetPointAt(2, t, &p));
        EXPECT_EQ(p, PD(2, 0));
    }
    EXPECT_FALSE(s.GetPointAt(3, 0, &p));
    EXPECT_FALSE(s.GetPointAt(-1, 0, &p));
    // Knots are hit exactly at both ends of every segment.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(s.GetPointAt(i, 0, &p));
        EXPECT_EQ(p, s.Knot(i));
        ASSERT_TRUE(s.GetPointAt(i, 1, &p));
        EXPECT_EQ(p, s.Knot(i + 1));
    }
    // Symmetric about x = 1.
    PD q;
    ASSERT_TRUE(s.GetPointAt(0, 0.3, &p));
    ASSERT_TRUE(s.GetPointAt(1, 0.7, &q));
    EXPECT_NEAR(p.x, 2 - q.x, 1e-12);
    EXPECT_NEAR(p.y, q.y, 1e-12);
    const double len = s.EstLength();
    EXPECT_GT(len, 2 * std::sqrt(2.0));
    EXPECT_LT(len, 3.5);
}

TEST(NCSpl, SecondDerivativesOfLongerSpline)
{
    // y = x^2 sampled: interior second derivatives tend to 2 away from the
    // natural (zero) ends; the solve must reproduce M[j-1] + 4 M[j] + M[j+1]
    // = 6 * second difference = 12.
    CNCSpl<double> s;
    for (int i = 0; i < 6; ++i) s.AddKnot(PD(i, i * i));
    ASSERT_TRUE(s.CalcNCSpl());
    std::vector<double> m(6);
    // Recover M from the curve: with t = 0.5 on segment i the cubic part is
    // -(M[i] + M[i+1]) * 0.375 / 6.
    PD p;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(s.GetPointAt(i, 0.5, &p));
        const double lin = (i * i + (i + 1) * (i + 1)) / 2.0;
        m[i] = (lin - p.y) * 16; // M[i] + M[i+1]
    }
    // Natural ends: M[0] = M[5] = 0, so the sums chain back to every M.
    double M[6] = {0};
    for (int i = 0; i < 5; ++i) M[i + 1] = m[i] - M[i];
    EXPECT_NEAR(M[5], 0, 1e-9);
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(M[j - 1] + 4 * M[j] + M[j + 1], 12, 1e-9);
}

TEST(NCSpl, EditsAndTheCache)
{
    CNCSpl<double> s = Arch();
    ASSERT_TRUE(s.CalcNCSpl());
    PD before, after;
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &before));
    s.Offset(PD(10, 20));
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &after));
    EXPECT_NEAR(after.x, before.x + 10, 1e-12);
    EXPECT_NEAR(after.y, before.y + 20, 1e-12);

    // Out-of-range edits change nothing.
    s.SetKnot(3, PD(0, 0));
    s.InsertKnot(4, PD(0, 0));
    s.RemoveKnot(-1);
    EXPECT_EQ(s.Count(), 3);

    s.SetKnot(1, PD(11, 23)); // apex moves up by 2
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &after));
    EXPECT_GT(after.y, before.y + 20 + 1);

    s.InsertKnot(3, PD(13, 20));
    EXPECT_EQ(s.Count(), 4);
    EXPECT_EQ(s.Knot(3), PD(13, 20));
    s.InsertKnot(0, PD(9, 20));
    EXPECT_EQ(s.Knot(0), PD(9, 20));
    s.RemoveKnot(0);
    EXPECT_EQ(s.Knot(0), PD(10, 20));
    EXPECT_EQ(s.Center(), PD(11.5, 20.75));

    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.CalcNCSpl());
}

TEST(NCSpl, RotateAndRescale)
{
    CNCSpl<double> s = Arch();
    PD p;
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &p));
    s.Rotate(0, PD(5, 5));
    EXPECT_EQ(s.Knot(1), PD(1, 1));
    s.Rotate(kPi / 2, PD(0, 0));
    EXPECT_EQ(s.Knot(1), PD(1, -1));
    EXPECT_EQ(s.Knot(2), PD(0, -2));
    PD r;
    ASSERT_TRUE(s.GetPointAt(0, 0.5, &r)); // the rotated curve, not the old cache
    EXPECT_NEAR(r.x, p.y, 1e-12);
    EXPECT_NEAR(r.y, -p.x, 1e-12);

    CNCSpl<int> i;
    i.AddKnot(CPt2D<int>(-3, 5));
    i.AddKnot(CPt2D<int>(4, 4));
    i.Rescale(0.5, 0.5, CPt2D<int>(0, 0));
    EXPECT_EQ(i.Knot(0), CPt2D<int>(-1, 2));
    EXPECT_EQ(i.Knot(1), CPt2D<int>(2, 2));
    i.Rescale(2, 1, CPt2D<int>(1, 1));
    EXPECT_EQ(i.Knot(0), CPt2D<int>(-3, 2));
}

TEST(NCSpl, IntInstanceTruncates)
{
    // Two knots: straight line from (0, 0) to (-1, 3); at t = 0.4 x = -0.4.
    CNCSpl<int> s;
    s.AddKnot(CPt2D<int>(0, 0));
    s.AddKnot(CPt2D<int>(-1, 3));
    CPt2D<int> p;
    ASSERT_TRUE(s.GetPointAt(0, 0.4, &p));
    EXPECT_EQ(p, CPt2D<int>(0, 1));
    CNCSpl<int> c;
    c.AddKnot(CPt2D<int>(-1, 0));
    c.AddKnot(CPt2D<int>(0, 0));
    EXPECT_EQ(c.Center(), CPt2D<int>(0, 0));
    // The int length walks between truncated samples.
    EXPECT_NEAR(s.EstLength(), std::sqrt(1.0 + 1.0) + 2.0, 1e-12);
}
