#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/GenerateRing.h"
#include "voq/region2d/PylnCross.h"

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
    using P = CPt2D<T>;
    const std::vector<P> cross = {P(2, 0), P(4, 0), P(4, 2), P(6, 2), P(6, 4), P(4, 4),
                                  P(4, 6), P(2, 6), P(2, 4), P(0, 4), P(0, 2), P(2, 2)};
    // The triangle's top side spans the notch, outside the polygon, and its
    // other sides run inside.
    const std::vector<P> notched = {P(0, 0), P(4, 0), P(4, 4), P(3, 4), P(2, 2), P(1, 4), P(0, 4)};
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
        // Holes whose rectangles' sides all have their ends on the outline
        // (a cross's inner corners, a square's sides), or that touch it in
        // two points, are decided edge by edge; an edge from boundary to
        // boundary lies as its midpoint does.
        {"hole in the middle of a cross", {cross, {P(3, 2), P(4, 3), P(3, 4), P(2, 3)}}, {{0, 1}}},
        {"diamond touching every side",
         {Square<T>(0, 0, 6, 6), {P(0, 3), P(3, 0), P(6, 3), P(3, 6)}},
         {{0, 1}}},
        {"hole cutting a corner off", {big, {P(0, 2), P(2, 0), P(3, 3)}}, {{0, 1}}},
        {"triangle over a notch", {notched, {P(1, 4), P(3, 4), P(2, 1)}}, {{0}, {1}}},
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

namespace {

// The nesting by testing every pair, as plainly as it reads: the result
// GenerateRing must give whatever shortcut it takes. Returns the index.
template <class T> Index NestAllPairs(const std::vector<std::vector<CPt2D<T>>>& P)
{
    const int n = static_cast<int>(P.size());
    std::vector<VOQ::CRect<T>> rect(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        if (!P[k].empty()) rect[k] = VOQ::BoundingRect(P[k].data(), static_cast<int>(P[k].size()));
    auto inside = [&](int i, int j) {
        if (!(rect[i] == (rect[i] & rect[j]))) return false;
        const int m = static_cast<int>(P[j].size());
        const int r = VOQ::RectInPolygon(rect[i], P[j].data(), m);
        if (r == 0 || r == 1) return r == 1;
        // Edge by edge; an edge with both ends on the boundary lies as its
        // midpoint does.
        std::vector<CPt2D<double>> wide;
        for (const auto& p : P[j]) wide.emplace_back(double(p.x), double(p.y));
        std::vector<int> codes;
        for (size_t k = 0; k < P[i].size(); ++k) {
            const CPt2D<T>&a = P[i][k], &b = P[i][(k + 1) % P[i].size()];
            int c = VOQ::LineInPolygon(VOQ::CLine2D<T>(a, b), P[j].data(), m);
            if (c == -1) {
                const CPt2D<double> mid(a.x / 2.0 + b.x / 2.0, a.y / 2.0 + b.y / 2.0);
                const int q = VOQ::PointInPolygon(mid, wide.data(), m);
                c = q < 2 ? q : -1;
            }
            codes.push_back(c);
        }
        const auto count = [&](int c) { return std::count(codes.begin(), codes.end(), c); };
        return count(1) > 0 && count(0) == 0 && count(2) == 0;
    };
    std::vector<std::vector<int>> containers(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && !P[i].empty() && !P[j].empty() && inside(i, j)) containers[i].push_back(j);
    Index index;
    std::vector<int> region(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k)
        if (!P[k].empty() && containers[k].size() % 2 == 0) {
            region[k] = static_cast<int>(index.size());
            index.push_back({k});
        }
    for (int f = 0; f < n; ++f) {
        const size_t d = containers[f].size();
        if (d % 2 == 0) continue;
        for (int k = 0; k < n; ++k)
            if (region[k] >= 0 && containers[k].size() == d - 1 &&
                std::find(containers[f].begin(), containers[f].end(), k) != containers[f].end()) {
                index[region[k]].push_back(f);
                break;
            }
    }
    return index;
}

} // namespace

// Random drawings on a coarse lattice, so that rectangles often touch, share
// sides or are equal, nest several deep, or cross; with a few rims far away,
// degenerate ones and, for floating types, non-finite vertices and rims
// wider than the largest value.
TYPED_TEST(GenerateRingTyped, SameNestingAsEveryPairTested)
{
    using T = TypeParam;
    using Polys = std::vector<std::vector<CPt2D<T>>>;
    std::mt19937 rng(31);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (int drawing = 0; drawing < 300; ++drawing) {
        Polys polys;
        const int count = uni(0, 40);
        for (int k = 0; k < count; ++k) {
            const int x = uni(0, 12) * 2, y = uni(0, 12) * 2, w = uni(0, 6) * 2, h = uni(0, 6) * 2;
            switch (uni(0, 9)) {
            case 0:
                polys.push_back({CPt2D<T>(T(x), T(y + h / 2)), CPt2D<T>(T(x + w / 2), T(y)),
                                 CPt2D<T>(T(x + w), T(y + h / 2)), CPt2D<T>(T(x + w / 2), T(y + h))});
                break;
            case 1:
                polys.push_back({CPt2D<T>(T(x), T(y)), CPt2D<T>(T(x + w), T(y)), CPt2D<T>(T(x), T(y + h))});
                break;
            case 2: polys.push_back({}); break;
            case 3: polys.push_back({CPt2D<T>(T(x), T(y))}); break;
            case 4: polys.push_back(Square<T>(T(x + 1000000), T(y), T(x + 1000000 + w), T(y + h))); break;
            case 6: polys.push_back(Square<T>(T(-x), T(-y), T(30 + x), T(30 + y))); break;
            case 7: {
                // Wider than the largest value of the type, for floating types.
                const bool wide = std::numeric_limits<T>::has_quiet_NaN && uni(0, 2) == 0;
                const T big = std::numeric_limits<T>::max() / 4 * 3;
                polys.push_back(wide ? Square<T>(-big, T(y), big, T(y + h))
                                     : Square<T>(T(x), T(y), T(x + w), T(y + h)));
                break;
            }
            case 5:
                if (std::numeric_limits<T>::has_quiet_NaN && uni(0, 3) == 0) {
                    const T bad =
                        uni(0, 1) ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
                    polys.push_back(Square<T>(T(x), T(y), T(x + w), T(y + h)));
                    polys.back()[static_cast<size_t>(uni(0, 3))].x = bad;
                    break;
                }
                [[fallthrough]];
            default: polys.push_back(Square<T>(T(x), T(y), T(x + w), T(y + h)));
            }
        }
        Polys work = polys;
        std::vector<VOQ::CRing2D<T>> regions;
        Index index;
        VOQ::GenerateRing(&work, &regions, &index);
        ASSERT_EQ(index, NestAllPairs(polys)) << "drawing " << drawing;
        // Bit for bit, so that rims with a NaN compare too.
        auto same = [](const std::vector<CPt2D<T>>& a, const std::vector<CPt2D<T>>& b) {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
        };
        for (size_t r = 0; r < regions.size(); ++r) {
            EXPECT_TRUE(same(regions[r].ORim(), polys[index[r][0]]));
            ASSERT_EQ(regions[r].CountIRim() + 1, static_cast<int>(index[r].size()));
            for (int h = 0; h < regions[r].CountIRim(); ++h)
                EXPECT_TRUE(same(regions[r].IRim(h), polys[index[r][h + 1]]));
        }
    }
}

// Copies of one outline (a block inserted many times) nest as every pair
// tested says, and a drawing of thousands of copies is decided without
// testing every pair of them.
TEST(GenerateRing, CopiesOfOneOutline)
{
    using Polys = std::vector<std::vector<CPt2D<double>>>;
    const std::vector<CPt2D<double>> frame = Square<double>(0, 0, 100, 100);
    const std::vector<CPt2D<double>> mid = Square<double>(10, 10, 90, 90);
    const std::vector<CPt2D<double>> small = Square<double>(20, 20, 30, 30);
    const std::vector<CPt2D<double>> point = {CPt2D<double>(25, 25)};
    const std::vector<CPt2D<double>> flat = {CPt2D<double>(40, 40), CPt2D<double>(50, 40)};
    const Polys kinds[] = {
        {small, mid, frame, small, mid, frame, small},
        {frame, frame, mid, small, small, small, mid},
        {point, point, frame, flat, flat, mid, point},
        {mid, {}, mid, small, {}, small, mid, frame},
    };
    for (const Polys& polys : kinds) {
        Polys work = polys;
        std::vector<VOQ::CRing2D<double>> regions;
        Index index;
        VOQ::GenerateRing(&work, &regions, &index);
        EXPECT_EQ(index, NestAllPairs(polys));
    }

    Polys many(20001);
    many[0] = frame;
    for (size_t k = 1; k < many.size(); ++k)
        for (int a = 0; a < 32; ++a)
            many[k].emplace_back(50 + 20 * std::cos(a * 3.14159265358979 / 16),
                                 50 + 20 * std::sin(a * 3.14159265358979 / 16));
    std::vector<VOQ::CRing2D<double>> regions;
    Index index;
    VOQ::GenerateRing(&many, &regions, &index);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].CountIRim(), 20000);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].size(), 20001u);
    EXPECT_EQ(index[0][20000], 20000);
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
