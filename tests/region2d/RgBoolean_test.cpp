/*
 * Typed tests for region boolean operations: polygon union, polygon difference nested into
 * regions, region union, region difference, and clipping polylines by regions. Polygon operations
 * run on int, float and double, and region operations on float and double. Results are checked by
 * area, hole count and vertex set rather than exact vertex order, because a clipper result may
 * start anywhere. A rim reaching kHuge makes each operation return -1, and those tests check that
 * the in/out arguments come back unchanged.
 */
#include <gtest/gtest.h>

#include "RegionTestUtil.h"
#include "voq/region2d/RgBoolean.h"

using namespace VOQ;
using namespace rgtest;

namespace {

// Polygon operations are tested on all three coordinate types, while the region operations below
// use only float and double.
template <class T> class PolygonBoolean : public ::testing::Test {};
using AllTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(PolygonBoolean, AllTypes);

template <class T> class RegionBoolean : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RegionBoolean, FloatTypes);

// Builds a region from one outer rim and one hole.
template <class T> CRing2D<T> Holed(const Rim<T>& outer, const Rim<T>& hole)
{
    CRing2D<T> r(outer);
    r.AddIRim(hole);
    return r;
}

// Coordinates no precision can bring into the engine's range.
const double kHuge = 1e30;

} // namespace

// Overlapping squares 0..10 and 5..15 give 100 + 100 - 25 = 175. A hole, whichever way it runs, is
// absorbed into the square that contains it.
TYPED_TEST(PolygonBoolean, UnionMergesAndAbsorbs)
{
    using T = TypeParam;
    using Polys = std::vector<Rim<T>>;
    const struct {
        const char* what;
        Polys in;
        std::vector<double> areas; // per result polygon, largest first
    } cases[] = {
        {"disjoint squares", {Square<T>(0, 0, 10, 10), Square<T>(20, 0, 30, 10)}, {100, 100}},
        {"overlapping squares", {Square<T>(0, 0, 10, 10), Square<T>(5, 5, 15, 15)}, {175}},
        {"square inside, same way", {Square<T>(0, 0, 10, 10), Square<T>(2, 2, 4, 4)}, {100}},
        {"square inside, other way", {Square<T>(0, 0, 10, 10), Reversed(Square<T>(2, 2, 4, 4))}, {100}},
        {"inner square first", {Reversed(Square<T>(2, 2, 4, 4)), Square<T>(0, 0, 10, 10)}, {100}},
        {"empty list", {}, {}},
        {"empty polygons", {{}, {}}, {}},
    };
    for (const auto& c : cases) {
        Polys p = c.in;
        // UnionPolygon replaces p with the merged polygons and returns how many there are.
        ASSERT_EQ(UnionPolygon<T>(&p), static_cast<int>(c.areas.size())) << c.what;
        std::vector<double> got;
        for (const Rim<T>& q : p) got.push_back(AbsArea(q));
        // Areas are sorted largest first, because the result order is not fixed.
        std::sort(got.rbegin(), got.rend());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.areas[i], 1e-3) << c.what;
    }
    // The merged outline gains the two crossing points (10,5) and (5,10) and loses the corners
    // (10,10) and (5,5) that lie inside the other square.
    Polys p = {Square<T>(0, 0, 10, 10), Square<T>(5, 5, 15, 15)};
    UnionPolygon<T>(&p);
    EXPECT_TRUE(
        SameVertexSet(p[0], {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}}));
}

// On failure, the polygon list and the preset output regions must both keep their contents.
TEST(PolygonBooleanFailure, InputsSurviveAFailedClipper)
{
    using Polys = std::vector<Rim<double>>;
    const Polys in = {Square<double>(0, 0, 10, 10), Square<double>(0, 0, kHuge, 1)};
    Polys p = in;
    EXPECT_EQ(UnionPolygon<double>(&p), -1);
    EXPECT_EQ(p, in);

    std::vector<CRing2D<double>> out(2, CRing2D<double>(Square<double>(1, 1, 2, 2)));
    const auto before = out;
    EXPECT_EQ(InP1_NotInP2<double>(in, {}, &out), -1);
    ASSERT_EQ(out.size(), before.size());
    EXPECT_EQ(out[0].ORim(), before[0].ORim());
}

TYPED_TEST(PolygonBoolean, DifferenceNestsIntoRegions)
{
    using T = TypeParam;
    using Polys = std::vector<Rim<T>>;
    // The three preset entries must be replaced by the result.
    std::vector<CRing2D<T>> out(3);
    // Removing the square 3..7 from 0..10 leaves one region with a hole: 100 - 16 = 84.
    ASSERT_EQ(InP1_NotInP2<T>({Square<T>(0, 0, 10, 10)}, {Square<T>(3, 3, 7, 7)}, &out), 1);
    ASSERT_EQ(out[0].CountIRim(), 1);
    EXPECT_TRUE(SameVertexSet(out[0].IRim(0), Square<double>(3, 3, 7, 7)));
    EXPECT_NEAR(out[0].Area(), 84.0, 1e-3);

    // p2 empty: the union of p1; p1 empty: nothing.
    ASSERT_EQ(InP1_NotInP2<T>({Square<T>(0, 0, 10, 10), Square<T>(5, 0, 15, 10)}, Polys(), &out), 1);
    // The squares 0..10 and 5..15 in x merge into one 15 by 10 region of area 150.
    EXPECT_NEAR(out[0].Area(), 150.0, 1e-3);
    EXPECT_EQ(InP1_NotInP2<T>(Polys(), {Square<T>(0, 0, 10, 10)}, &out), 0);
    EXPECT_TRUE(out.empty());
}

TYPED_TEST(RegionBoolean, UnionOfRegions)
{
    using T = TypeParam;
    using Rgs = std::vector<CRing2D<T>>;
    // This region has a hole but no outer rim. The union drops it together with its hole.
    CRing2D<T> empty_outer;
    empty_outer.AddIRim(Square<T>(1, 1, 2, 2));
    const struct {
        const char* what;
        Rgs in;
        int count;
        int holes;
        double area;
    } cases[] = {
        {"overlapping squares",
         {CRing2D<T>(Square<T>(0, 0, 10, 10)), CRing2D<T>(Square<T>(5, 5, 15, 15))},
         1,
         0,
         175},
        {"disjoint squares",
         {CRing2D<T>(Square<T>(0, 0, 10, 10)), CRing2D<T>(Square<T>(20, 0, 30, 10))},
         2,
         0,
         200},
        {"opposite directions",
         {CRing2D<T>(Square<T>(0, 0, 10, 10)), CRing2D<T>(Reversed(Square<T>(5, 5, 15, 15)))},
         1,
         0,
         175},
        {"hole covered",
         {Holed(Square<T>(0, 0, 10, 10), Square<T>(3, 3, 7, 7)), CRing2D<T>(Square<T>(2, 2, 8, 8))},
         1,
         0,
         100},
        {"hole running with its outer rim",
         {Holed(Square<T>(0, 0, 10, 10), Square<T>(3, 3, 7, 7))},
         1,
         1,
         84},
        {"empty outer rim dropped with its holes",
         {empty_outer, CRing2D<T>(Square<T>(0, 0, 10, 10))},
         1,
         0,
         100},
        {"empty vector", {}, 0, 0, 0},
        {"only empty outer rims", {empty_outer}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Rgs r = c.in;
        // The return value must equal the number of regions left in r, and every region's holes
        // count toward the total.
        ASSERT_EQ(UnionRing<T>(&r), c.count) << c.what;
        ASSERT_EQ(static_cast<int>(r.size()), c.count) << c.what;
        int holes = 0;
        for (const CRing2D<T>& g : r) holes += g.CountIRim();
        EXPECT_EQ(holes, c.holes) << c.what;
        EXPECT_NEAR(TotalArea(r), c.area, 1e-3) << c.what;
    }
    Rgs r = {CRing2D<T>(Square<T>(0, 0, 10, 10)), CRing2D<T>(Square<T>(5, 5, 15, 15))};
    UnionRing<T>(&r);
    EXPECT_TRUE(
        SameVertexSet(r[0].ORim(), {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}}));
}

// Band 4..6 across the square removes 20 from 100 and leaves two pieces. A square that only
// touches along an edge removes nothing.
TYPED_TEST(RegionBoolean, DifferenceOfRegions)
{
    using T = TypeParam;
    using Rgs = std::vector<CRing2D<T>>;
    const CRing2D<T> sq(Square<T>(0, 0, 10, 10));
    CRing2D<T> empty_outer;
    empty_outer.AddIRim(Square<T>(1, 1, 2, 2));
    const struct {
        const char* what;
        CRing2D<T> r1;
        Rgs r2;
        int count;
        double area;
    } cases[] = {
        {"inner square makes a hole", sq, {CRing2D<T>(Square<T>(3, 3, 7, 7))}, 1, 84},
        {"band cuts in two", sq, {CRing2D<T>(Square<T>(-1, 4, 11, 6))}, 2, 80},
        {"covered", sq, {CRing2D<T>(Square<T>(-1, -1, 11, 11))}, 0, 0},
        {"nothing removed", sq, {}, 1, 100},
        {"clip either way", sq, {CRing2D<T>(Reversed(Square<T>(3, 3, 7, 7)))}, 1, 84},
        {"hole running with its outer rim",
         Holed(Square<T>(0, 0, 10, 10), Square<T>(1, 1, 3, 3)),
         {CRing2D<T>(Square<T>(6, 6, 8, 8))},
         1,
         92},
        {"touching along an edge", sq, {CRing2D<T>(Square<T>(10, 0, 20, 10))}, 1, 100},
        {"empty outer rim", empty_outer, {CRing2D<T>(Square<T>(3, 3, 7, 7))}, 0, 0},
    };
    for (const auto& c : cases) {
        // The output starts with two stale regions, which must be replaced.
        Rgs out(2);
        ASSERT_EQ(InR1_NotInR2<T>(c.r1, c.r2, &out), c.count) << c.what;
        ASSERT_EQ(static_cast<int>(out.size()), c.count) << c.what;
        EXPECT_NEAR(TotalArea(out), c.area, 1e-3) << c.what;
    }
    // List minus list: overlapping subjects merge; the first outer rim of
    // non-zero area sets the direction for both lists.
    Rgs out;
    // The subjects 0..10 and 5..15 merge into area 150, and removing 2..4 takes away 4, leaving
    // 146.
    ASSERT_EQ(InR1_NotInR2<T>(
                  Rgs{CRing2D<T>(Square<T>(0, 0, 10, 10)), CRing2D<T>(Reversed(Square<T>(5, 0, 15, 10)))},
                  Rgs{CRing2D<T>(Reversed(Square<T>(2, 2, 4, 4)))}, &out),
              1);
    EXPECT_NEAR(TotalArea(out), 146, 1e-3);
    // An empty subject list gives no regions.
    EXPECT_EQ(InR1_NotInR2<T>(Rgs{}, Rgs{sq}, &out), 0);
}

// The second region reaches kHuge, so every operation here fails with -1.
TEST(RegionBooleanFailure, InputsSurviveAFailedClipper)
{
    using Rgs = std::vector<CRing2D<double>>;
    const Rgs in = {CRing2D<double>(Square<double>(0, 0, 10, 10)),
                    CRing2D<double>(Square<double>(0, 0, kHuge, 1))};
    Rgs r = in;
    EXPECT_EQ(UnionRing<double>(&r), -1);
    ASSERT_EQ(r.size(), 2u);
    // On failure, the region list is not rewritten.
    EXPECT_EQ(r[1].ORim(), in[1].ORim());

    Rgs out(1, CRing2D<double>(Square<double>(1, 1, 2, 2)));
    EXPECT_EQ(InR1_NotInR2<double>(in[0], Rgs{in[1]}, &out), -1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ORim(), Square<double>(1, 1, 2, 2));
    // The list overload with nothing to subtract still fails, because the subjects include the
    // huge square.
    EXPECT_EQ(InR1_NotInR2<double>(in, Rgs{}, &out), -1);
    EXPECT_EQ(out.size(), 1u);
}

TEST(ClipPylnByRg, KeepsInsideOrOutside)
{
    using Pylns = std::vector<Rim<float>>;
    const Rim<float> line = {{-5, 5}, {15, 5}};
    // Every piece is horizontal, so its length is its x extent, sorted so the pieces can be
    // compared in any order.
    auto lengths = [](const Pylns& p) {
        std::vector<double> l;
        for (const Rim<float>& q : p) l.push_back(std::fabs(double(q.back().x) - q.front().x));
        std::sort(l.begin(), l.end());
        return l;
    };
    const CRing2D<float> sq(Square<float>(0, 0, 10, 10));
    Pylns p = {line};
    // Inside keeps only (0,5)-(10,5).
    ASSERT_EQ(ClipPylnByRg<float>(true, &p, sq), 1);
    EXPECT_TRUE(SameVertexSet(p[0], {{0, 5}, {10, 5}}));
    p = {line, {}};
    // The empty polyline adds no pieces. Outside leaves -5..0 and 10..15, each 5 long.
    ASSERT_EQ(ClipPylnByRg<float>(false, &p, sq), 2);
    EXPECT_EQ(lengths(p), (std::vector<double>{5, 5}));

    // A hole cuts its stretch out.
    CRing2D<float> holed(Square<float>(0, 0, 10, 10));
    holed.AddIRim(Square<float>(3, 3, 7, 7));
    p = {line};
    // The hole 3..7 cuts the inside stretch 0..10 into 0..3 and 7..10.
    ASSERT_EQ(ClipPylnByRg<float>(true, &p, holed), 2);
    EXPECT_EQ(lengths(p), (std::vector<double>{3, 3}));

    // Overlapping regions: the overlap counts as outside; a region whose
    // outer rim is empty adds nothing, not even its holes.
    CRing2D<float> no_outer;
    no_outer.AddIRim(Square<float>(-4, 0, -2, 10));
    const std::vector<CRing2D<float>> two = {sq, CRing2D<float>(Square<float>(6, 0, 12, 10)), no_outer};
    p = {line};
    ASSERT_EQ(ClipPylnByRg<float>(true, &p, two), 2);
    // Inside is 0..6 (length 6) and 10..12 (length 2), since the overlap 6..10 counts as outside.
    EXPECT_EQ(lengths(p), (std::vector<double>{2, 6}));
    p = {line};
    ASSERT_EQ(ClipPylnByRg<float>(false, &p, two), 3);
    // Outside is -5..0 (5), 6..10 (4) and 12..15 (3). The hole of no_outer at -4..-2 cuts nothing.
    EXPECT_EQ(lengths(p), (std::vector<double>{3, 4, 5}));

    std::vector<Rim<double>> pd = {{{-5, 5}, {15, 5}}};
    ASSERT_EQ(ClipPylnByRg<double>(
                  true, &pd, std::vector<CRing2D<double>>{CRing2D<double>(Square<double>(0, 0, 10, 10))}),
              1);
    EXPECT_TRUE(SameVertexSet(pd[0], {{0, 5}, {10, 5}}));
}

TEST(ClipPylnByRg, FailedClipperKeepsThePolylines)
{
    const std::vector<Rim<double>> in = {{{-5, 5}, {15, 5}}, {}};
    std::vector<Rim<double>> p = in;
    EXPECT_EQ(ClipPylnByRg<double>(
                  true, &p, std::vector<CRing2D<double>>{CRing2D<double>(Square<double>(0, 0, kHuge, 1))}),
              -1);
    // After a failure, every polyline, including the empty one, is left as it was.
    EXPECT_EQ(p, in);
}
