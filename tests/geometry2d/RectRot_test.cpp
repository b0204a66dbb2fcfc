/*
 * Checks CRectRot<T>, a rectangle held as centre, width, height and an angle in radians, for int,
 * float and double. The tests cover construction from a CRect or from centre and size, setters,
 * corner generation, bounding rectangles, rotation about a point and size changes. They also cover
 * the free BoundingRect over a point array. Integer instances halve extents by truncation, and the
 * double instance lists its corners in a different starting order from int and float.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/geometry2d/RectRot.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRectRot;
using VOQ::CSize2D;

namespace {

const double kPi = 3.141592653589793;

// Copies the four corners Corner writes into a fixed array, so a whole set can be compared with
// one EXPECT_EQ.
template <class T> std::vector<CPt2D<T>> Corners(const CRectRot<T>& r)
{
    CPt2D<T> c[4];
    r.Corner(c);
    return std::vector<CPt2D<T>>(c, c + 4);
}

} // namespace

TEST(RectRot, ConstructionAndAccessors)
{
    CRectRot<int> d;
    EXPECT_EQ(d.Center(), CPt2D<int>(0, 0));
    EXPECT_EQ(d.Width(), 0);
    EXPECT_EQ(d.Height(), 0);
    EXPECT_EQ(d.Angle(), 0.0);

    // Worked: the centre is (0+5)/2 = 2 and (0+3)/2 = 1 with integer truncation. Width and height
    // are the side differences.
    CRectRot<int> fromRect(CRect<int>(0, 0, 5, 3), 7.0);
    EXPECT_EQ(fromRect.Center(), CPt2D<int>(2, 1));
    EXPECT_EQ(fromRect.Width(), 5);
    EXPECT_EQ(fromRect.Height(), 3);
    EXPECT_EQ(fromRect.Angle(), 7.0); // stored unreduced

    // (-5+0)/2 truncates toward zero to -2, not down to -3.
    CRectRot<int> neg(CRect<int>(-5, -5, 0, 0), 0);
    EXPECT_EQ(neg.Center(), CPt2D<int>(-2, -2));
    CRectRot<float> fr(CRect<float>(0, 0, 5, 3), 0);
    EXPECT_EQ(fr.Center(), CPt2D<float>(2.5f, 1.5f));

    // The CSize2D and the separate width/height constructors must give the same rectangle.
    CRectRot<double> s(CPt2D<double>(1, 2), CSize2D<double>(3, 4), 0.5);
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 4);
    CRectRot<double> p(CPt2D<double>(1, 2), 3, 4, 0.5);
    EXPECT_EQ(p.Center(), s.Center());

    CRectRot<double> r(1, 2, 3, 4, 0.25);
    r.SetCenter(5, 6);
    EXPECT_EQ(r.center, CPt2D<double>(5, 6));
    r.SetCenter(CPt2D<double>(-1, -2));
    r.SetWidth(8);
    r.SetHeight(9);
    r.SetAngle(-20);
    EXPECT_EQ(r.center, CPt2D<double>(-1, -2));
    EXPECT_EQ(r.width, 8);
    EXPECT_EQ(r.height, 9);
    EXPECT_EQ(r.angle, -20);
    // SetRectRot takes centre x and y, width, height and angle in that order.
    r.SetRectRot(1, 1, 2, 2, 3);
    EXPECT_EQ(r.center, CPt2D<double>(1, 1));
    EXPECT_EQ(r.angle, 3);
}

TEST(RectRot, CornersPerInstance)
{
    using VI = std::vector<CPt2D<int>>;
    // Odd extents lose their half pixel: width 5 gives half extent 2.
    EXPECT_EQ(Corners(CRectRot<int>(10, 10, 4, 2, 0)), (VI{{8, 9}, {12, 9}, {12, 11}, {8, 11}}));
    EXPECT_EQ(Corners(CRectRot<int>(10, 10, 5, 3, 0)), (VI{{8, 9}, {12, 9}, {12, 11}, {8, 11}}));
    // After a quarter turn, corner 0 moves from (-2,-1) to (-1,2).
    EXPECT_EQ(Corners(CRectRot<int>(0, 0, 4, 2, kPi / 2)), (VI{{-1, 2}, {-1, -2}, {1, -2}, {1, 2}}));

    EXPECT_EQ(Corners(CRectRot<float>(0, 0, 4, 2, 0)),
              (std::vector<CPt2D<float>>{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}));
    // The double instance starts at (-hw, +hh).
    EXPECT_EQ(Corners(CRectRot<double>(0, 0, 4, 2, 0)),
              (std::vector<CPt2D<double>>{{-2, 1}, {2, 1}, {2, -1}, {-2, -1}}));
    // At a quarter turn the double corner 0 lands at (1,2).
    EXPECT_EQ(Corners(CRectRot<double>(0, 0, 4, 2, kPi / 2)),
              (std::vector<CPt2D<double>>{{1, 2}, {1, -2}, {-1, -2}, {-1, 2}}));
}

TEST(RectRot, FullTurnsGiveUnturnedCorners)
{
    const CRectRot<double> base(1.5, -2.5, 4.25, 2.75, 0);
    for (double a : {2 * kPi, -2 * kPi, 0.0, 4 * kPi}) {
        CRectRot<double> r = base;
        r.SetAngle(a);
        // The comparison is exact, not near: whole turns must reproduce the unturned corners bit
        // for bit.
        EXPECT_EQ(Corners(r), Corners(base)) << a;
    }
}

TEST(RectRot, IntCornersAreSymmetricAfterTruncation)
{
    // Corner 2 is the reflection of corner 0 through the centre, not an
    // independently truncated rotation (which would give (15, 10)).
    const auto c = Corners(CRectRot<int>(10, 10, 10, 4, 0.3));
    EXPECT_EQ(c[0], CPt2D<int>(4, 9));
    // Worked: centre (10,10) doubled is (20,20), and (20-4, 20-9) gives (16,11).
    EXPECT_EQ(c[2], CPt2D<int>(16, 11));
    // Corners 1 and 3 are likewise mirror images through the centre.
    EXPECT_EQ(c[1] + c[3], CPt2D<int>(20, 20));
}

TEST(RectRot, BoundingRect)
{
    EXPECT_EQ(CRectRot<int>(10, 10, 4, 2, 0).BoundingRect(), CRect<int>(8, 9, 12, 11));
    // A quarter turn swaps the extents: 2 wide and 4 tall around the origin.
    EXPECT_EQ(CRectRot<int>(0, 0, 4, 2, kPi / 2).BoundingRect(), CRect<int>(-1, -2, 1, 2));
    const CRect<double> b = CRectRot<double>(0, 0, 2, 2, kPi / 4).BoundingRect();
    // A 2 x 2 square turned 45 degrees has its corners on the axes at distance sqrt(2). Trig
    // rounding calls for a tolerance.
    EXPECT_NEAR(b.left, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(b.top, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(b.right, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(b.bottom, std::sqrt(2.0), 1e-12);
}

TEST(RectRot, RotateMovesCentreAndAddsUnreducedAngle)
{
    CRectRot<double> r(10, 0, 4, 2, 0.5);
    r.Rotate(kPi / 2, CPt2D<double>(0, 0));
    // A quarter turn maps (x, y) about the pivot to (y, -x), so (10,0) goes to (0,-10) exactly.
    EXPECT_EQ(r.center, CPt2D<double>(0, -10));
    EXPECT_DOUBLE_EQ(r.angle, 0.5 + kPi / 2);

    CRectRot<double> f(10, 0, 4, 2, 0.5);
    f.Rotate(2 * kPi, CPt2D<double>(3, 3));
    EXPECT_EQ(f.center, CPt2D<double>(10, 0));
    // A full turn leaves the centre exactly in place, while the stored angle grows by 2π.
    EXPECT_DOUBLE_EQ(f.angle, 0.5 + 2 * kPi);

    // Turning about its own centre only changes the angle.
    CRectRot<int> g(7, 8, 4, 2, 0);
    g.Rotate(1.0, g.center);
    EXPECT_EQ(g.center, CPt2D<int>(7, 8));
    EXPECT_EQ(g.angle, 1.0);
}

TEST(RectRot, InflateDeflateOffset)
{
    CRectRot<int> r(0, 0, 4, 2, 0);
    // Inflate adds to width and height, so 4+2 = 6 and 2+2 = 4.
    r.Inflate(2, 2);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r.Height(), 4);
    r.Deflate(10, 1);
    // Deflate subtracts with no floor: 6-10 = -4 is kept.
    EXPECT_EQ(r.Width(), -4);
    EXPECT_EQ(r.Height(), 3);
    // Offset moves only the centre.
    r.Offset(3, -1);
    EXPECT_EQ(r.center, CPt2D<int>(3, -1));
    r.Offset(CPt2D<int>(-3, 2));
    EXPECT_EQ(r.center, CPt2D<int>(0, 1));
}

TEST(BoundingRect, OfPoints)
{
    const CPt2D<int> one[] = {{3, 4}};
    const CRect<int> r1 = VOQ::BoundingRect(one, 1);
    EXPECT_EQ(r1, CRect<int>(3, 4, 3, 4));
    // One point gives a zero-size rectangle, which counts as empty.
    EXPECT_TRUE(r1.IsEmpty());

    const CPt2D<int> three[] = {{0, 0}, {5, -2}, {3, 7}};
    const CRect<int> r3 = VOQ::BoundingRect(three, 3);
    EXPECT_EQ(r3, CRect<int>(0, -2, 5, 7));
    EXPECT_FALSE(r3.PtIn(5, 7)); // the largest coordinates are not covered

    const CPt2D<double> d[] = {{0.5, 1}, {-2, 3}, {4, -1}, {1, 1}};
    EXPECT_EQ(VOQ::BoundingRect(d, 4), CRect<double>(-2, -1, 4, 3));
    // Only the first two points are read: (0.5,1) and (-2,3).
    EXPECT_EQ(VOQ::BoundingRect(d, 2), CRect<double>(-2, 1, 0.5, 3)); // only n points read
}

TEST(BoundingRect, NoPointsGiveTheEmptyRectangle)
{
    const CPt2D<float> pts[] = {{3, 4}};
    // A zero or negative count, or a null array, gives the default rectangle.
    EXPECT_EQ(VOQ::BoundingRect(pts, 0), CRect<float>());
    EXPECT_EQ(VOQ::BoundingRect(pts, -5), CRect<float>());
    EXPECT_EQ(VOQ::BoundingRect<float>(nullptr, 3), CRect<float>());
}
