#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "voq/region2d/GenerateRing.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

template <class T> std::vector<CPt2D<T>> Square(T x0, T y0, T x1, T y1)
{
    return {CPt2D<T>(x0, y0), CPt2D<T>(x1, y0), CPt2D<T>(x1, y1), CPt2D<T>(x0, y1)};
}

using Index = std::vector<std::vector<int>>;

template <class T> class GenerateRingTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(GenerateRingTyped, CoordTypes);

} // namespace

TYPED_TEST(GenerateRingTyped, NestingByDepth)
{
    using T = TypeParam;
    using Polys = std::vector<std::vector<CPt2D<T>>>;
    struct Case {
        const char* what;
        Polys polys;
        Index index;
    };
    const std::vector<CPt2D<T>> big = Square<T>(0, 0, 30, 30), mid = Square<T>(5, 5, 25, 25),
                                small = Square<T>(10, 10, 20, 20), tiny = Square<T>(12, 12, 14, 14);
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one square", {big}, {{0}}},
        {"square with hole", {big, mid}, {{0, 1}}},
        {"hole first", {mid, big}, {{1, 0}}},
        {"innermost first", {small, mid, big}, {{0}, {2, 1}}},
        {"outermost first", {big, mid, small}, {{0, 1}, {2}}},
        {"four levels", {tiny, big, small, mid}, {{1, 3}, {2, 0}}},
        {"disjoint", {Square<T>(0, 0, 1, 1), Square<T>(5, 5, 6, 6)}, {{0}, {1}}},
        {"empty polygon ignored", {big, {}, mid}, {{0, 2}}},
        {"identical squares", {mid, mid}, {{0}, {1}}},
        {"crossing squares", {big, Square<T>(20, 20, 40, 40)}, {{0}, {1}}},
        {"two holes in order", {Square<T>(16, 16, 18, 18), big, Square<T>(2, 2, 4, 4)}, {{1, 0, 2}}},
    };
    for (const Case& c : cases) {
        Polys polys = c.polys;
        std::vector<CRing2D<T>> regions(3);
        Index index = {{99}};
        VOQ::GenerateRing(&polys, &regions, &index);
        EXPECT_EQ(index, c.index) << c.what;
        ASSERT_EQ(regions.size(), c.index.size()) << c.what;
        ASSERT_EQ(polys.size(), c.polys.size()) << c.what;
        for (size_t r = 0; r < regions.size(); ++r) {
            // Rims are moved unchanged out of the input, which is left empty.
            EXPECT_EQ(regions[r].ORim(), c.polys[c.index[r][0]]) << c.what;
            ASSERT_EQ(regions[r].CountIRim() + 1, static_cast<int>(c.index[r].size())) << c.what;
            for (int h = 0; h < regions[r].CountIRim(); ++h)
                EXPECT_EQ(regions[r].IRim(h), c.polys[c.index[r][h + 1]]) << c.what;
            for (int k : c.index[r]) EXPECT_TRUE(polys[k].empty()) << c.what;
        }
    }
}

TEST(GenerateRing, ContainmentDecidedEdgeByEdge)
{
    using Polys = std::vector<std::vector<CPt2D<double>>>;
    // The triangle's rectangle pokes out of the diamond, the triangle does not.
    const std::vector<CPt2D<double>> diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const std::vector<CPt2D<double>> tri = {{5, 1}, {9, 5}, {1, 5}};
    Polys polys = {tri, diamond};
    std::vector<CRing2D<double>> regions;
    VOQ::GenerateRing(&polys, &regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].ORim(), diamond);
    ASSERT_EQ(regions[0].CountIRim(), 1);
    EXPECT_EQ(regions[0].IRim(0), tri);

    // One vertex of the triangle out of the diamond: two separate regions.
    const std::vector<CPt2D<double>> out = {{5, 1}, {9, 5}, {0, 0}};
    polys = {out, diamond};
    VOQ::GenerateRing(&polys, &regions);
    EXPECT_EQ(regions.size(), 2u);

    // The direction in which a rim runs plays no part.
    std::vector<CPt2D<double>> rev = diamond;
    std::reverse(rev.begin(), rev.end());
    polys = {rev, tri};
    VOQ::GenerateRing(&polys, &regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].IRim(0), tri);
}

TEST(ClipResultToPolygons, ConvertsAndFilters)
{
    const VOQ::PathsD paths = {{{-0.7, 2.9}, {1.5, -2.5}}, {{-0.7, 2.9}, {1.5, -2.5}, {0.1, 0.2}}, {}};
    std::vector<std::vector<CPt2D<int>>> ints = {{{9, 9}}};
    VOQ::ClipResultToPolygons(3, paths, &ints);
    ASSERT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[0], (std::vector<CPt2D<int>>{{0, 2}, {1, -2}, {0, 0}}));
    VOQ::ClipResultToPolygons(2, paths, &ints);
    EXPECT_EQ(ints.size(), 2u);

    std::vector<std::vector<CPt2D<float>>> floats;
    VOQ::ClipResultToPolygons(2, paths, &floats);
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[1][2], CPt2D<float>(0.1f, 0.2f));

    std::vector<std::vector<CPt2D<double>>> doubles;
    VOQ::ClipResultToPolygons(0, paths, &doubles);
    ASSERT_EQ(doubles.size(), 3u);
    EXPECT_EQ(doubles[1], paths[1]);
    EXPECT_TRUE(doubles[2].empty());
}
