/*
 * Tests for CPt2D and CSize2D, coordinate pairs templated on int, float and double, and for the
 * free Distance, Dist2, Angle and CoordCast helpers. Rotation is checked closely: int results
 * truncate toward zero, and quarter turns are exact for float and double. Whole turns leave the
 * point unwritten, and float results are a double computation rounded once. Other tests fix
 * y-then-x ordering, exact equality with NaN never equal, norms widened to double before squaring,
 * and a layout of two bare coordinates.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"

using VOQ::CPt2D;
using VOQ::CSize2D;

namespace {

const double kPi = 3.141592653589793;

// One integer rotation: the point, an angle in radians, a centre, and the point expected
// afterwards.
struct IntRotateCase {
    CPt2D<int> p;
    double angle;
    CPt2D<int> centre;
    CPt2D<int> expected;
};

} // namespace

TEST(Pt2D, IntRotateTruncatesTowardZero)
{
    // (3,4) about (1,1) by pi: the offset (2,3) becomes (-2,-3), giving (-1,-2).
    const IntRotateCase cases[] = {
        {{1, 0}, kPi / 4, {0, 0}, {0, 0}}, // 0.707 and -0.707 both truncate to 0
        {{10, 0}, 0.3, {0, 0}, {9, -2}},   // 9.55 and -2.95, not rounded to (10, -3)
        {{10, 0}, kPi / 2, {0, 0}, {0, -10}}, {{10, 0}, -kPi / 2, {0, 0}, {0, 10}},
        {{10, 0}, kPi, {0, 0}, {-10, 0}},     {{3, 4}, kPi, {1, 1}, {-1, -2}},
        {{7, -3}, 2 * kPi, {1, 1}, {7, -3}},
    };
    for (const auto& c : cases) {
        CPt2D<int> p = c.p;
        p.Rotate(c.angle, c.centre);
        EXPECT_EQ(p, c.expected) << "angle " << c.angle << " got (" << p.x << ", " << p.y << ")";
    }
}

template <class T> class Pt2DReal : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Pt2DReal, RealTypes);

TYPED_TEST(Pt2DReal, QuarterTurnsAreExact)
{
    using T = TypeParam;
    // The comparison is exact, so no rounding residue may remain, and adding a whole turn to pi/2
    // must change nothing.
    const struct {
        double angle;
        CPt2D<T> expected;
    } cases[] = {
        {kPi / 2, {0, -10}},    {-kPi / 2, {0, 10}},           {kPi, {-10, 0}},
        {3 * kPi / 2, {0, 10}}, {kPi / 2 + 2 * kPi, {0, -10}},
    };
    for (const auto& c : cases) {
        CPt2D<T> p(10, 0);
        p.Rotate(c.angle, CPt2D<T>(0, 0));
        EXPECT_EQ(p, c.expected) << c.angle;
    }
    // A general angle turns counter-clockwise on the y-down plane.
    CPt2D<T> p(1, 0);
    p.Rotate(kPi / 6, CPt2D<T>(0, 0));
    EXPECT_NEAR(p.x, std::sqrt(3.0) / 2, 1e-6);
    EXPECT_NEAR(p.y, -0.5, 1e-6);
}

TYPED_TEST(Pt2DReal, RotateByFullTurnsDoesNotWrite)
{
    using T = TypeParam;
    // A computed rotation would turn -0 into +0, so the sign shows a write.
    for (double a : {0.0, 2 * kPi, -4 * kPi}) {
        // Angles 0, 2pi and -4pi must keep -0 in x, so for these angles the point is left
        // unwritten.
        CPt2D<T> p(static_cast<T>(-0.0), static_cast<T>(0.1));
        p.Rotate(a, CPt2D<T>(0, 0));
        EXPECT_TRUE(std::signbit(p.x)) << a;
        EXPECT_EQ(p.y, static_cast<T>(0.1));
    }
}

TEST(Pt2D, RotateAboutItselfLeavesThePoint)
{
    CPt2D<double> p(3.5, -2.25);
    // Rotating about its own position must return the point bit for bit.
    p.Rotate(1.234, p);
    EXPECT_EQ(p, CPt2D<double>(3.5, -2.25));
}

TEST(Pt2D, FloatRotateRoundsToSinglePrecision)
{
    CPt2D<float> p(1, 0);
    // The expected values are the double cos and -sin, each cast once to float. This shows the
    // rotation runs in double and rounds only when it stores.
    p.Rotate(0.5, CPt2D<float>(0, 0));
    EXPECT_EQ(p.x, static_cast<float>(std::cos(0.5)));
    EXPECT_EQ(p.y, static_cast<float>(-std::sin(0.5)));
}

TEST(Pt2D, Normalize)
{
    CPt2D<int> zero;
    // Normalize returns *this, and a zero vector stays zero rather than turning into NaN.
    EXPECT_EQ(&zero.Normalize(), &zero);
    EXPECT_EQ(zero, CPt2D<int>(0, 0));

    CPt2D<int> a(-7, 0), b(3, 4), c(0, 12);
    // Ints keep only the truncated unit vector: (-7,0) gives (-1,0) and (0,12) gives (0,1).
    a.Normalize();
    b.Normalize();
    c.Normalize();
    EXPECT_EQ(a, CPt2D<int>(-1, 0));
    EXPECT_EQ(b, CPt2D<int>(0, 0)); // 0.6 and 0.8 truncate
    EXPECT_EQ(c, CPt2D<int>(0, 1));

    CPt2D<double> d(3, 4);
    d.Normalize();
    EXPECT_DOUBLE_EQ(d.x, 0.6);
    EXPECT_DOUBLE_EQ(d.y, 0.8);

    CPt2D<double> z(0, 0);
    z.Normalize();
    EXPECT_EQ(z, CPt2D<double>(0, 0));
}

TEST(Pt2D, OrderIsRowMajor)
{
    // y is compared first: (1,5) precedes (0,6) because 5 < 6, and x only breaks ties.
    EXPECT_TRUE(CPt2D<int>(1, 5) < CPt2D<int>(0, 6));
    EXPECT_FALSE(CPt2D<int>(0, 6) < CPt2D<int>(1, 5));
    EXPECT_TRUE(CPt2D<int>(0, 5) < CPt2D<int>(1, 5));
    EXPECT_FALSE(CPt2D<int>(1, 5) < CPt2D<int>(1, 5));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN coordinate makes both orders false.
    EXPECT_FALSE(CPt2D<float>(0, nan) < CPt2D<float>(1, 2));
    EXPECT_FALSE(CPt2D<float>(1, 2) < CPt2D<float>(0, nan));
    EXPECT_FALSE(CPt2D<float>(nan, 2) < CPt2D<float>(1, 2));

    std::vector<CPt2D<int>> v = {{5, 1}, {0, 2}, {3, 1}, {-1, 0}};
    std::sort(v.begin(), v.end());
    const std::vector<CPt2D<int>> sorted = {{-1, 0}, {3, 1}, {5, 1}, {0, 2}};
    EXPECT_EQ(v, sorted);
}

TEST(Pt2D, EqualityIsExact)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CPt2D<float> p(nan, 1);
    // There is no tolerance: a NaN point is unequal to itself, and 2 differs from the next float
    // above it.
    EXPECT_FALSE(p == p);
    EXPECT_TRUE(p != p);
    EXPECT_TRUE(CPt2D<float>(1, 2) == CPt2D<float>(1, 2));
    EXPECT_TRUE(CPt2D<float>(1, 2) != CPt2D<float>(1, 2.0000002f));
}

TEST(Pt2D, ArithmeticAndAccessors)
{
    CPt2D<int> p(3, -4);
    p += CPt2D<int>(1, 1);
    EXPECT_EQ(p, CPt2D<int>(4, -3));
    p -= CPt2D<int>(2, 2);
    EXPECT_EQ(p, CPt2D<int>(2, -5));
    EXPECT_EQ(p + CPt2D<int>(1, 1), CPt2D<int>(3, -4));
    EXPECT_EQ(p - CPt2D<int>(1, 1), CPt2D<int>(1, -6));
    int c[2];
    // GetCoord writes x then y into the two-element array.
    p.GetCoord(c);
    EXPECT_EQ(c[0], 2);
    EXPECT_EQ(c[1], -5);
    p.SetPoint(8, 9);
    EXPECT_EQ(p, CPt2D<int>(8, 9));

    EXPECT_EQ(2.0 * CPt2D<double>(1.5, -2), CPt2D<double>(3, -4));
    EXPECT_EQ(CPt2D<float>(1.5f, -2) * 2.0f, CPt2D<float>(3, -4));
    // The scalar may stand on either side, and an int scalar scales a double point.
    EXPECT_EQ(3 * CPt2D<double>(0.5, 1), CPt2D<double>(1.5, 3));
}

TEST(Pt2D, NormWidensBeforeSquaring)
{
    CPt2D<int> p(100000, -100000); // x*x leaves the 32-bit range
    // 100000 squared is 1e10, above the int range of about 2.1e9. An exact 2e10 shows each
    // coordinate becomes double before multiplying.
    EXPECT_DOUBLE_EQ(p.NormSq(), 2e10);
    EXPECT_DOUBLE_EQ(p.Norm(), std::sqrt(2e10));
    EXPECT_DOUBLE_EQ(CPt2D<double>(3, 4).Norm(), 5.0);
}

TEST(Pt2D, DistanceAndDist2)
{
    EXPECT_EQ(VOQ::Distance(CPt2D<int>(0, 0), CPt2D<int>(3, 4)), 5.0);
    EXPECT_DOUBLE_EQ(VOQ::Distance(CPt2D<double>(1, 1), CPt2D<double>(-2, 5)), 5.0);
    EXPECT_EQ(VOQ::Dist2(CPt2D<float>(1, 1), CPt2D<float>(-2, 5)), 25.0);
    // Differences in single precision, squared in double.
    const float big = 70000.0f;
    // 4.9e9 is not a float, since neighbouring floats are 512 apart there, so the exact match
    // shows the square is taken in double.
    EXPECT_EQ(VOQ::Dist2(CPt2D<float>(big, 0), CPt2D<float>(0, 0)), 4.9e9);
}

TEST(Pt2D, ThreePointAngle)
{
    using P = CPt2D<double>;
    // The sign gives the turn direction: swapping the outer points negates the result.
    EXPECT_DOUBLE_EQ(VOQ::Angle(P(1, 0), P(0, 0), P(0, 1)), kPi / 2);
    EXPECT_DOUBLE_EQ(VOQ::Angle(P(0, 1), P(0, 0), P(1, 0)), -kPi / 2);
    // Opposite arms: the sign of the zero cross term decides.
    EXPECT_EQ(VOQ::Angle(P(1, 0), P(0, 0), P(-1, 0)), kPi);
    EXPECT_EQ(VOQ::Angle(P(-1, 0), P(0, 0), P(1, 0)), -kPi);
    // Direction angle of p1 seen from p2 when p3 = p2 + (1, 0).
    EXPECT_DOUBLE_EQ(VOQ::Angle(CPt2D<float>(6, 1), CPt2D<float>(5, 2), CPt2D<float>(6, 2)), kPi / 4);
}

TEST(Size2D, ValueOperations)
{
    CSize2D<int> s;
    EXPECT_EQ(s, CSize2D<int>(0, 0));
    s.SetSize(3, -2);
    s += CSize2D<int>(1, 1);
    EXPECT_EQ(s, CSize2D<int>(4, -1));
    s -= CSize2D<int>(2, 2);
    EXPECT_EQ(s, CSize2D<int>(2, -3));
    EXPECT_EQ(s + CSize2D<int>(1, 1), CSize2D<int>(3, -2));
    EXPECT_EQ(s - CSize2D<int>(1, 1), CSize2D<int>(1, -4));
    EXPECT_TRUE(s != CSize2D<int>(2, 3));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN sizes compare unequal, as NaN points do.
    EXPECT_TRUE(CSize2D<double>(nan, 1) != CSize2D<double>(nan, 1));
}

TEST(Pt2D, LayoutIsAPlainPair)
{
    // Each type holds just two coordinates with no padding or extra members, and copies as plain
    // bytes.
    static_assert(sizeof(CPt2D<int>) == 2 * sizeof(int));
    static_assert(sizeof(CPt2D<double>) == 2 * sizeof(double));
    static_assert(std::is_trivially_copyable_v<CPt2D<float>>);
    static_assert(std::is_standard_layout_v<CPt2D<float>>);
    static_assert(sizeof(CSize2D<float>) == 2 * sizeof(float));
}

TEST(CoordCast, StoresByTheInstanceRule)
{
    // Integer casts truncate toward zero, map NaN to 0 and clamp out-of-range values to the int
    // limits. Floating casts give the plain conversion, so 0.1 becomes 0.1f.
    EXPECT_EQ(VOQ::CoordCast<int>(2.9), 2);
    EXPECT_EQ(VOQ::CoordCast<int>(-2.9), -2);
    EXPECT_EQ(VOQ::CoordCast<int>(std::nan("")), 0);
    EXPECT_EQ(VOQ::CoordCast<int>(1e20), std::numeric_limits<int>::max());
    EXPECT_EQ(VOQ::CoordCast<int>(-1e20), std::numeric_limits<int>::min());
    EXPECT_EQ(VOQ::CoordCast<float>(0.1), 0.1f);
    EXPECT_EQ(VOQ::CoordCast<double>(0.1), 0.1);
}
