#include <cmath>
#include <gtest/gtest.h>

#include "RegionTestUtil.h"
#include "voq/region2d/RgInnerRim.h"

using namespace VOQ;
using namespace rgtest;

namespace {

template <class T> class InnerRim : public ::testing::Test {};
using AllTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(InnerRim, AllTypes);

template <class T> Rim<T> Line(std::initializer_list<double> xs)
{
    Rim<T> r;
    for (double x : xs) r.emplace_back(T(x), T(0));
    return r;
}

} // namespace

TYPED_TEST(InnerRim, ShiftCurve)
{
    using T = TypeParam;
    const Rim<T> line = Line<T>({0, 10, 20});
    const T two = 2;
    Rim<T> out(5);
    ASSERT_EQ(ShiftCurve<T>(line.data(), 3, false, &two, 1, false, &out), 3);
    EXPECT_EQ(out, (Rim<T>{{0, -2}, {10, -2}, {20, -2}}));
    ASSERT_EQ(ShiftCurve<T>(line.data(), 3, false, &two, 1, true, &out), 3);
    EXPECT_EQ(out, (Rim<T>{{0, 2}, {10, 2}, {20, 2}}));

    // Two distances are interpolated along the vertex index.
    const Rim<T> five = Line<T>({0, 10, 20, 30, 40});
    const T d[2] = {0, 4};
    ASSERT_EQ(ShiftCurve<T>(five.data(), 5, false, d, 2, false, &out), 5);
    EXPECT_EQ(out, (Rim<T>{{0, 0}, {10, -1}, {20, -2}, {30, -3}, {40, -4}}));

    // A closed square shifted inward keeps its four corners, moved along the
    // diagonals.
    const Rim<T> sq = Square<T>(0, 0, 100, 100);
    const T ten = 10;
    ASSERT_EQ(ShiftCurve<T>(sq.data(), 4, true, &ten, 1, true, &out), 4);
    const double k = 10 / std::sqrt(2.0);
    EXPECT_TRUE(SameVertexSet(out, Square<double>(k, k, 100 - k, 100 - k), 1.0));

    // One point, no points, no distances: nothing to shift, nothing written.
    for (int n : {1, 0}) {
        out.assign(3, CPt2D<T>());
        EXPECT_EQ(ShiftCurve<T>(line.data(), n, true, d, 2, false, &out), 0);
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(ShiftCurve<T>(line.data(), 3, false, d, 0, false, &out), 0);
}

TEST(InnerRimShift, FarMovedPointsAreLeftOut)
{
    // Shifted by far more than the square is wide, every point lands next to
    // a vertex two or more indices away.
    const Rim<double> sq = Square<double>(0, 0, 10, 10);
    const double d = 30;
    Rim<double> out;
    EXPECT_EQ(ShiftCurve<double>(sq.data(), 4, false, &d, 1, true, &out), 0);
}

TYPED_TEST(InnerRim, CutBandRims)
{
    using T = TypeParam;
    // Without at least two intervals the whole band is the one rim.
    for (const std::vector<int>& near : {std::vector<int>{}, std::vector<int>{1}}) {
        Rim<T> band = Square<T>(0, 0, 10, 10);
        std::vector<Rim<T>> rims(2);
        ASSERT_EQ(CutBandRims<T>(&band, near, &rims, T(100)), 1);
        EXPECT_TRUE(SameVertexSet(rims[0], Square<double>(0, 0, 10, 10)));
    }
    // Two intervals: the first is cut out as its own rim, the last is never
    // cut; rims come smallest box first.
    Rim<T> band = {{0, 0}, {10, 0}, {10, 2}, {12, 2}, {12, 4}, {10, 4}, {10, 10}, {0, 10}};
    std::vector<Rim<T>> rims;
    ASSERT_EQ(CutBandRims<T>(&band, {1, 5}, &rims, T(5)), 2);
    EXPECT_TRUE(SameVertexSet(rims[0], {{10, 2}, {12, 2}, {12, 4}, {10, 4}}));
    EXPECT_TRUE(SameVertexSet(rims[1], {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Cutting the stretch 0..2 lowers a later interval's end 2 to -1, which
    // names no point of the band: that interval is dropped, not read.
    band = {{0, 0}, {4, 0}, {0, 0}, {2, 4}};
    EXPECT_EQ(CutBandRims<T>(&band, {0, 1, 2, 3}, &rims, T(100)), 0);
    // Entries naming no band segment take no part.
    band = Square<T>(0, 0, 10, 10);
    ASSERT_EQ(CutBandRims<T>(&band, {-3, 17}, &rims, T(5)), 1);
}

TYPED_TEST(InnerRim, GenIRimRefusals)
{
    using T = TypeParam;
    CRing2D<T> r(Square<T>(0, 0, 10, 10));
    r.AddIRim(Square<T>(2, 2, 3, 3));
    const CRing2D<T> before = r;
    for (bool offset : {true, false}) {
        EXPECT_EQ(r.GenIRim(T(0), offset), 0);
        EXPECT_EQ(r.GenIRim(T(-1), offset), 0);
    }
    CRing2D<T> two(Rim<T>{{0, 0}, {10, 0}});
    EXPECT_EQ(two.GenIRim(T(1), false), 0);
    EXPECT_EQ(two.ORim().size(), 2u);
    EXPECT_EQ(r.ORim(), before.ORim());
    EXPECT_EQ(r.AllIRim(), before.AllIRim());
}

TYPED_TEST(InnerRim, GenIRimOffsetWay)
{
    using T = TypeParam;
    CRing2D<T> r(Square<T>(0, 0, 10, 10));
    r.AddIRim(Square<T>(4, 4, 5, 5));
    ASSERT_EQ(r.GenIRim(T(2), true), 1);
    EXPECT_EQ(r.ORim(), Square<T>(0, 0, 10, 10));
    ASSERT_EQ(r.CountIRim(), 1);
    EXPECT_TRUE(SameVertexSet(r.IRim(0), Square<double>(2, 2, 8, 8)));
    EXPECT_EQ(r.GenIRim(T(6), true), 0);
    EXPECT_EQ(r.CountIRim(), 0);
}

TYPED_TEST(InnerRim, GenIRimSideOfTheShift)
{
    using T = TypeParam;
    const struct {
        CPt2D<T> side;
        double y;
    } cases[] = {{{10, -5}, -2}, {{10, 5}, 2}};
    for (const auto& c : cases) {
        CRing2D<T> r(Line<T>({0, 10, 20}));
        EXPECT_EQ(r.GenIRim(T(2), false, &c.side), 0);
        EXPECT_EQ(r.CountIRim(), 0);
        // The band between the line and its shifted copy is the region now.
        EXPECT_TRUE(SameVertexSet(r.ORim(), {{0, 0}, {10, 0}, {20, 0}, {0, c.y}, {10, c.y}, {20, c.y}}));
    }
}

TYPED_TEST(InnerRim, GenIRimShiftWayFailureKeepsTheRegion)
{
    using T = TypeParam;
    // A self-crossing outline whose every band rim crosses it.
    CRing2D<T> r(Rim<T>{{6, 17}, {5, 1}, {12, 2}, {1, 14}});
    r.AddIRim(Square<T>(1, 1, 2, 2));
    const CRing2D<T> before = r;
    EXPECT_EQ(r.GenIRim(T(3), false), -1);
    EXPECT_EQ(r.ORim(), before.ORim());
    EXPECT_EQ(r.AllIRim(), before.AllIRim());
}
