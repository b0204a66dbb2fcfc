#include <cmath>
#include <gtest/gtest.h>

#include "RegionTestUtil.h"
#include "voq/region2d/RgOffset.h"

using namespace VOQ;
using namespace rgtest;

namespace {

template <class T> class RegionOffset : public ::testing::Test {};
using AllTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(RegionOffset, AllTypes);

// Two squares joined by a bar 2 wide: (0,0)-(20,20), bar y 9..11 out to
// x = 30, then (30,5)-(40,15).
template <class T> Rim<T> Dumbbell()
{
    const double p[][2] = {{0, 0},   {20, 0},  {20, 9},  {30, 9},  {30, 5},  {40, 5},
                           {40, 15}, {30, 15}, {30, 11}, {20, 11}, {20, 20}, {0, 20}};
    Rim<T> r;
    for (const auto& q : p) r.emplace_back(T(q[0]), T(q[1]));
    return r;
}

template <class T> Rim<double> Bounds(const Rim<T>& r)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const CPt2D<T>& p : r) {
        x0 = std::min(x0, double(p.x));
        y0 = std::min(y0, double(p.y));
        x1 = std::max(x1, double(p.x));
        y1 = std::max(y1, double(p.y));
    }
    return {{x0, y0}, {x1, y1}};
}

} // namespace

TYPED_TEST(RegionOffset, InflatePolygonPieces)
{
    using T = TypeParam;
    std::vector<Rim<T>> out(2);
    EXPECT_EQ(InflatePolygon<T>(nullptr, 0, T(1), &out), 0);
    EXPECT_TRUE(out.empty());

    // A point or a segment has no area to compare pieces with: it grows
    // into one piece outward and leaves nothing inward.
    const Rim<T> pt{{T(5), T(5)}}, seg{{T(0), T(0)}, {T(10), T(0)}};
    ASSERT_EQ(InflatePolygon<T>(pt.data(), 1, T(1), &out), 1);
    EXPECT_TRUE(SameVertexSet(out[0], Square<double>(4, 4, 6, 6)));
    ASSERT_EQ(InflatePolygon<T>(seg.data(), 2, T(1), &out), 1);
    EXPECT_EQ(Bounds(out[0]), (Rim<double>{{-1, -1}, {11, 1}}));
    EXPECT_EQ(InflatePolygon<T>(pt.data(), 1, T(-1), &out), 0);
    EXPECT_EQ(InflatePolygon<T>(seg.data(), 2, T(-1), &out), 0);

    // Inward through a narrow bar: two pieces, the larger first.
    const Rim<T> db = Dumbbell<T>();
    ASSERT_EQ(InflatePolygon<T>(db.data(), int(db.size()), T(-2), &out), 2);
    // The reflex corners at the bar's ends leave square cuts on the pieces.
    EXPECT_NEAR(AbsArea(out[0]), 256.0, 2.0);
    EXPECT_NEAR(AbsArea(out[1]), 36.0, 2.0);
    EXPECT_EQ(Bounds(out[1])[1], CPt2D<double>(38, 13));

    // Outward by more than half the width never splits; inward by more than
    // that leaves nothing.
    const Rim<T> sq = Square<T>(0, 0, 10, 10);
    EXPECT_EQ(InflatePolygon<T>(sq.data(), 4, T(-6), &out), 0);
    ASSERT_EQ(InflatePolygon<T>(sq.data(), 4, T(20), &out), 1);
    EXPECT_EQ(out[0].size(), 8u);
}

TEST(RegionOffsetInt, ChamferVerticesTruncateTowardZero)
{
    // The corner cut at distance 1 lands on (-1, -0.414...) and
    // (-0.414..., -1): truncated toward zero, not floored.
    const Rim<int> sq = Square<int>(0, 0, 10, 10);
    std::vector<Rim<int>> out;
    ASSERT_EQ(InflatePolygon<int>(sq.data(), 4, 1, &out), 1);
    EXPECT_TRUE(
        SameVertexSet(out[0], {{-1, 0}, {0, -1}, {10, -1}, {11, 0}, {11, 10}, {10, 11}, {0, 11}, {-1, 10}}));
}

TYPED_TEST(RegionOffset, GenORim)
{
    using T = TypeParam;
    CRing2D<T> r(Square<T>(0, 0, 50, 50));
    EXPECT_FALSE(r.GenORim(T(1)));
    EXPECT_TRUE(r.ORim().empty());

    r.AddIRim(Reversed(Square<T>(10, 10, 20, 20)));
    EXPECT_FALSE(r.GenORim(T(-1)));
    EXPECT_TRUE(r.ORim().empty());

    // d = 0: the hole's outline, running as the hole does.
    ASSERT_TRUE(r.GenORim(T(0)));
    EXPECT_TRUE(SameVertexSet(r.ORim(), Square<double>(10, 10, 20, 20)));
    EXPECT_GT(Area2Of(r.ORim()) * Area2Of(r.IRim(0)), 0.0);

    // Two holes far apart: the hull of both grown holes.
    r.AddIRim(Square<T>(40, 10, 50, 20));
    ASSERT_TRUE(r.GenORim(T(2)));
    EXPECT_EQ(Bounds(r.ORim()), (Rim<double>{{8, 8}, {52, 22}}));
    EXPECT_GT(Area2Of(r.ORim()) * Area2Of(r.IRim(0)), 0.0);
}

TYPED_TEST(RegionOffset, Inflate)
{
    using T = TypeParam;
    CRing2D<T> r(Square<T>(0, 0, 10, 10));
    const CRing2D<T> before = r;
    EXPECT_FALSE(r.Inflate(T(0)));
    EXPECT_FALSE(r.Inflate(T(-1)));
    EXPECT_EQ(r.ORim(), before.ORim());

    ASSERT_TRUE(r.Inflate(T(1)));
    EXPECT_EQ(Bounds(r.ORim()), (Rim<double>{{-1, -1}, {11, 11}}));
    EXPECT_EQ(r.ORim().size(), 8u); // corners cut off square
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_GT(Area2Of(r.ORim()) * Area2Of(before.ORim()), 0.0);

    // Holes A, B, C come back shrunk as C', B', A'; a hole narrower than 2d
    // closes up.
    CRing2D<T> h(Square<T>(0, 0, 100, 40));
    h.AddIRim(Square<T>(10, 10, 30, 30));
    h.AddIRim(Square<T>(40, 10, 60, 30));
    h.AddIRim(Square<T>(70, 10, 73, 30));
    h.AddIRim(Square<T>(80, 10, 95, 25));
    ASSERT_TRUE(h.Inflate(T(2)));
    ASSERT_EQ(h.CountIRim(), 3);
    EXPECT_TRUE(SameVertexSet(h.IRim(0), Square<double>(82, 12, 93, 23)));
    EXPECT_TRUE(SameVertexSet(h.IRim(1), Square<double>(42, 12, 58, 28)));
    EXPECT_TRUE(SameVertexSet(h.IRim(2), Square<double>(12, 12, 28, 28)));
}

TYPED_TEST(RegionOffset, Deflate)
{
    using T = TypeParam;
    std::vector<CRing2D<T>> out(3);
    const CRing2D<T> sq(Square<T>(0, 0, 10, 10));
    EXPECT_EQ(sq.Deflate(T(0), &out), 0);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(sq.Deflate(T(2), &out), 1);
    EXPECT_TRUE(SameVertexSet(out[0].ORim(), Square<double>(2, 2, 8, 8)));
    EXPECT_EQ(sq.Deflate(T(6), &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(CRing2D<T>(Dumbbell<T>()).Deflate(T(2), &out), 2);

    // Holes grow and run against their own outer rims, whichever way the
    // input's rims ran.
    for (bool flip_outer : {false, true})
        for (bool flip_hole : {false, true}) {
            Rim<T> o = Square<T>(0, 0, 30, 30), h = Square<T>(10, 10, 20, 20);
            if (flip_outer) o = Reversed(o);
            if (flip_hole) h = Reversed(h);
            CRing2D<T> r(o);
            r.AddIRim(h);
            ASSERT_EQ(r.Deflate(T(1), &out), 1);
            ASSERT_EQ(out[0].CountIRim(), 1);
            EXPECT_TRUE(SameVertexSet(out[0].ORim(), Square<double>(1, 1, 29, 29)));
            EXPECT_EQ(Bounds(out[0].IRim(0)), (Rim<double>{{9, 9}, {21, 21}}));
            EXPECT_LT(Area2Of(out[0].IRim(0)) * Area2Of(out[0].ORim()), 0.0) << flip_outer << flip_hole;
        }
}
