/*
 * Tests CRing2D::Split for int, float and double coordinates. Split cuts a region along the line
 * a·x + b·y = c and writes the pieces to out. The cases fix the order of the pieces, a result of 0
 * when the line cuts nothing, -1 when the cut fails, and how holes and rim orientation carry over
 * into the pieces.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "RegionTestUtil.h"
#include "voq/region2d/Ring2D.h"

using namespace VOQ;
using namespace rgtest;

namespace {

template <class T> class RegionSplit : public ::testing::Test {};
using AllTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(RegionSplit, AllTypes);

template <class T> CRect<double> Box(const CRing2D<T>& r)
{
    const CRect<T> b = r.BoundingRect();
    return CRect<double>(b.left, b.top, b.right, b.bottom);
}

} // namespace

TYPED_TEST(RegionSplit, SidesAndOrder)
{
    using T = TypeParam;
    const CRing2D<T> sq(Square<T>(0, 0, 10, 10));
    // x = 5 and -x = -5 are the same line and give the same order, so the order does not follow
    // the sign of the coefficients. For the diagonals both triangles share the square's bounding
    // box, so the vertex checks after the loop tell which triangle came first.
    const struct {
        const char* what;
        double a, b, c;
        CRect<double> first, second;
    } cases[] = {
        {"x = 5", 1, 0, 5, {0, 0, 5, 10}, {5, 0, 10, 10}},
        {"-x = -5", -1, 0, -5, {0, 0, 5, 10}, {5, 0, 10, 10}},
        {"y = 4", 0, 1, 4, {0, 0, 10, 4}, {0, 4, 10, 10}},
        {"x + y = 10 takes the smaller y first", 1, 1, 10, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"y - x = 0 takes the smaller y first", -1, 1, 0, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        std::vector<CRing2D<T>> out(4);
        ASSERT_EQ(sq.Split(c.a, c.b, c.c, &out), 2) << c.what;
        EXPECT_EQ(Box(out[0]), c.first) << c.what;
        EXPECT_EQ(Box(out[1]), c.second) << c.what;
        EXPECT_NEAR(out[0].Area() + out[1].Area(), 100.0, 1e-3) << c.what;
    }
    std::vector<CRing2D<T>> out;
    ASSERT_EQ(sq.Split(1, 1, 10, &out), 2);
    EXPECT_TRUE(SameVertexSet(out[0].ORim(), {{0, 0}, {10, 0}, {0, 10}}));
    ASSERT_EQ(sq.Split(-1, 1, 0, &out), 2);
    EXPECT_TRUE(SameVertexSet(out[0].ORim(), {{0, 0}, {10, 0}, {10, 10}}));
}

TYPED_TEST(RegionSplit, NothingToCut)
{
    using T = TypeParam;
    const CRing2D<T> sq(Square<T>(0, 0, 10, 10));
    // A line with a = b = 0, lines missing the square at x = 100 and x = -100, and lines lying
    // along its sides at x = 10 and y = 0 all give 0 and an emptied out.
    const double lines[][3] = {{0, 0, 5}, {1, 0, 100}, {1, 0, -100}, {1, 0, 10}, {0, 1, 0}};
    for (const auto& l : lines) {
        std::vector<CRing2D<T>> out(2);
        EXPECT_EQ(sq.Split(l[0], l[1], l[2], &out), 0) << l[0] << ' ' << l[1] << ' ' << l[2];
        EXPECT_TRUE(out.empty());
    }
    std::vector<CRing2D<T>> out(2);
    EXPECT_EQ(CRing2D<T>().Split(1, 0, 5, &out), 0);
    EXPECT_TRUE(out.empty());
}

TYPED_TEST(RegionSplit, HolesAndOrientation)
{
    using T = TypeParam;
    for (bool flip : {false, true})
        for (bool hole_same_way : {false, true}) {
            // h starts opposite to the unflipped o and is reversed once more exactly when flip and
            // hole_same_way differ. With flip true and hole_same_way false, both are reversed and
            // stay opposite, so h runs the same way as o just when hole_same_way holds.
            Rim<T> o = Square<T>(0, 0, 10, 10), h = Reversed(Square<T>(3, 3, 7, 7));
            if (flip) o = Reversed(o);
            if (flip != hole_same_way) h = Reversed(h);
            CRing2D<T> r(o);
            r.AddIRim(h);
            const double a0 = Area2Of(o);
            std::vector<CRing2D<T>> out;
            // Through the hole: two U shapes, no holes.
            ASSERT_EQ(r.Split(1, 0, 5, &out), 2);
            for (const CRing2D<T>& p : out) {
                EXPECT_EQ(p.CountIRim(), 0);
                // Each U is half the square less half the hole: 50 - 16 / 2 = 42. Its outer rim
                // keeps the sign of the input outer rim's area.
                EXPECT_NEAR(p.Area(), 42.0, 1e-3);
                EXPECT_GT(Area2Of(p.ORim()) * a0, 0.0);
            }
            // Beside the hole: the hole stays with its piece and runs against
            // the outer rim.
            ASSERT_EQ(r.Split(1, 0, 8, &out), 2);
            // x = 8 misses the hole, which spans 3 to 7, so the hole goes with the piece of
            // smaller x, listed first. It comes out opposite to the outer rim even when it was
            // given the same way.
            ASSERT_EQ(out[0].CountIRim(), 1);
            EXPECT_EQ(out[1].CountIRim(), 0);
            EXPECT_GT(Area2Of(out[0].ORim()) * a0, 0.0);
            EXPECT_LT(Area2Of(out[0].IRim(0)) * a0, 0.0);
            EXPECT_GT(Area2Of(out[1].ORim()) * a0, 0.0);
        }
}

TYPED_TEST(RegionSplit, UShapeFallsIntoThree)
{
    using T = TypeParam;
    // Arms pointing towards smaller y.
    const CRing2D<T> u(Rim<T>{{0, 0}, {4, 0}, {4, 6}, {6, 6}, {6, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<CRing2D<T>> out;
    // y = 3 cuts both arms off the body. Each arm is 4 wide and 3 high, so its area is 12, and
    // both arms come before the body, which runs from y = 3 to 10.
    ASSERT_EQ(u.Split(0, 1, 3, &out), 3);
    EXPECT_NEAR(out[0].Area(), 12.0, 1e-3);
    EXPECT_NEAR(out[1].Area(), 12.0, 1e-3);
    EXPECT_EQ(Box(out[2]), CRect<double>(0, 3, 10, 10));
}

TEST(RegionSplitFailure, FailedClipperIsNotAnEmptyCut)
{
    const CRing2D<double> big(Square<double>(0, 0, 1e30, 1e30));
    std::vector<CRing2D<double>> out(1);
    // These huge coordinates are expected to make the cut fail with -1, which is kept apart from
    // the 0 of a line that cuts nothing; out is still emptied.
    EXPECT_EQ(big.Split(1, 0, 5e29, &out), -1);
    EXPECT_TRUE(out.empty());
}
