/*
 * Tests MinBoundingBox and CRing2D::Partition for int, float and double coordinates.
 * MinBoundingBox is checked against boxes whose centre, sides and angle can be worked by hand, and
 * against empty input. Partition cuts a region into pieces that each fit a sheet; it is checked
 * for piece count, piece order, refusal of sheets without area, and for stopping on pieces that
 * halving cannot shrink. Box widens a piece's bounding rectangle to double, so one expected
 * CRect<double> serves all three coordinate types.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "RegionTestUtil.h"
#include "voq/region2d/RgPartition.h"

using namespace VOQ;
using namespace rgtest;

namespace {

const double kPi = 3.141592653589793;

template <class T> class MinBox : public ::testing::Test {};
using AllTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(MinBox, AllTypes);

template <class T> CRect<double> Box(const CRing2D<T>& r)
{
    const CRect<T> b = r.BoundingRect();
    return CRect<double>(b.left, b.top, b.right, b.bottom);
}

} // namespace

TYPED_TEST(MinBox, Cases)
{
    using T = TypeParam;
    // Each case gives the points and the expected centre, size.cx, size.cy and angle in radians. A
    // lone or repeated point gives a 1 by 1 box, and two points give a box of zero height. The
    // upright 2 by 4 rectangle comes back as width 4 and height 2, turned by pi/2, so the width
    // follows the longer side. The tilted one has its long side from (0, 0) to (4, 4), of length
    // 4√2, its short side from (4, 4) to (3, 5), of length √2, and its centre at (1.5, 2.5), the
    // midpoint of the diagonal from (0, 0) to (3, 5).
    const struct {
        const char* what;
        Rim<T> pts;
        double cx, cy, w, h, angle;
    } cases[] = {
        {"one point", {{3, 4}}, 3, 4, 1, 1, 0},
        {"equal points", {{3, 4}, {3, 4}, {3, 4}}, 3, 4, 1, 1, 0},
        {"two points", {{0, 0}, {10, 0}}, 5, 0, 10, 0, 0},
        {"lying rectangle", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 2, 1, 4, 2, 0},
        {"standing rectangle", {{0, 0}, {2, 0}, {2, 4}, {0, 4}}, 1, 2, 4, 2, kPi / 2},
        {"tilted rectangle",
         {{0, 0}, {4, 4}, {3, 5}, {-1, 1}},
         1.5,
         2.5,
         4 * std::sqrt(2.0),
         std::sqrt(2.0),
         -kPi / 4},
        {"square", {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, 3, 3, 6, 6, 0},
    };
    for (const auto& c : cases) {
        CPt2D<double> centre;
        CSize2D<double> size;
        // Seeded with a value no case expects, so an angle the call never writes fails the check.
        double angle = 99;
        ASSERT_TRUE(MinBoundingBox<T>(c.pts.data(), int(c.pts.size()), &centre, &size, &angle)) << c.what;
        EXPECT_NEAR(centre.x, c.cx, 1e-9) << c.what;
        EXPECT_NEAR(centre.y, c.cy, 1e-9) << c.what;
        EXPECT_NEAR(size.cx, c.w, 1e-9) << c.what;
        EXPECT_NEAR(size.cy, c.h, 1e-9) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.what;
    }
    // Sentinel outputs: with no points the call must return false and leave them as they were.
    CPt2D<double> centre(7, 7);
    CSize2D<double> size(7, 7);
    double angle = 7;
    EXPECT_FALSE(MinBoundingBox<T>(nullptr, 0, &centre, &size, &angle));
    EXPECT_EQ(centre, CPt2D<double>(7, 7));
    EXPECT_EQ(angle, 7);
}

TYPED_TEST(MinBox, PartitionIntoSheets)
{
    using T = TypeParam;
    std::vector<CRing2D<T>> pieces(3);

    // Fits upright or turned: one piece, holes kept.
    CRing2D<T> holed(Square<T>(0, 0, 10, 4));
    holed.AddIRim(Square<T>(1, 1, 2, 2));
    // The 10 by 4 region fits the 4 by 10 sheet only when turned, and the single piece is the
    // region itself, hole included.
    ASSERT_EQ(holed.Partition(CSize2D<T>(4, 10), &pieces), 1);
    EXPECT_EQ(pieces[0].ORim(), holed.ORim());
    EXPECT_EQ(pieces[0].CountIRim(), 1);
    ASSERT_EQ(CRing2D<T>(Square<T>(0, 0, 5, 3)).Partition(CSize2D<T>(3, 5), &pieces), 1);

    // One cut at x = 5; the piece of larger x is finished first.
    ASSERT_EQ(CRing2D<T>(Square<T>(0, 0, 10, 4)).Partition(CSize2D<T>(6, 6), &pieces), 2);
    EXPECT_EQ(Box(pieces[0]), CRect<double>(5, 0, 10, 4));
    EXPECT_EQ(Box(pieces[1]), CRect<double>(0, 0, 5, 4));
}

TEST(Partition, HalvesUntilEveryPieceFits)
{
    std::vector<CRing2D<double>> pieces;
    // Worked: width 10 is over 3, so the strip halves to 5. That is still too wide, so each half
    // halves again to 2.5, which fits. This gives four pieces, listed from the largest x down as
    // in the one-cut case.
    ASSERT_EQ(CRing2D<double>(Square<double>(0, 0, 10, 1)).Partition(CSize2D<double>(3, 3), &pieces), 4);
    const double lefts[] = {7.5, 5, 2.5, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Box(pieces[i]), CRect<double>(lefts[i], 0, lefts[i] + 2.5, 1));
}

TEST(Partition, RefusesSheetsWithoutArea)
{
    const CRing2D<double> r(Square<double>(0, 0, 10, 10));
    const CSize2D<double> sheets[] = {{0, 5}, {5, 0}, {-1, 5}, {5, std::nan("")}};
    for (const CSize2D<double>& s : sheets) {
        std::vector<CRing2D<double>> pieces(2);
        // Zero, negative or NaN sides each give -1, and the output vector, which held two entries,
        // is emptied.
        EXPECT_EQ(r.Partition(s, &pieces), -1);
        EXPECT_TRUE(pieces.empty());
    }
}

TEST(Partition, EndsWhenSplitsStopShrinking)
{
    // Int halves of a 1-wide strip come back as the same strip: the piece is
    // handed out as it is instead of splitting for ever.
    std::vector<CRing2D<int>> pieces;
    const int n = CRing2D<int>(Square<int>(0, 0, 1, 1)).Partition(CSize2D<int>(1, 1), &pieces);
    EXPECT_GE(n, 1);
    const int m = CRing2D<int>(Rim<int>{{0, 0}, {3, 0}, {3, 1}}).Partition(CSize2D<int>(1, 1), &pieces);
    EXPECT_GE(m, 1);
    double area = 0;
    // The triangle's pieces must add up to no more than its own area of 1.5 (half of 3 by 1), so
    // the repeated halving cannot add area.
    for (const CRing2D<int>& p : pieces) area += p.Area();
    EXPECT_LE(area, 1.5);
}

TEST(Partition, UnmeasurablePieceIsHandedOutAsItIs)
{
    // No outer rim, so no box: the region is not cut and not taken to fit by
    // a box left over from elsewhere.
    CRing2D<double> r;
    r.AddIRim(Square<double>(0, 0, 100, 100));
    std::vector<CRing2D<double>> pieces;
    ASSERT_EQ(r.Partition(CSize2D<double>(3, 3), &pieces), 1);
    EXPECT_TRUE(pieces[0].ORim().empty());
    EXPECT_EQ(pieces[0].AllIRim(), r.AllIRim());
}
