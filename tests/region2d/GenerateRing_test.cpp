#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "region2d/LatticeLoops.h"
#include "voq/geometry2d/RectRot.h"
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
        // The outline comes along the hole's side from the hole's corner and
        // leaves it to the other side: no crossing.
        {"hole along the outline from its corner, then inside",
         {{P(0, 0), P(2, 0), P(2, 3), P(10, 3), P(10, 10), P(0, 10)}, {P(2, 0), P(2, 6), P(1, 3)}},
         {{0, 1}}},
        // Every side of the hole runs along the outline to its midpoint and
        // beyond, then inside.
        {"square along the sides of a pinwheel",
         {{P(0, 0), P(6, 0), P(6, -2), P(10, 0), P(10, 6), P(12, 6), P(10, 10), P(4, 10), P(4, 12), P(0, 10),
           P(0, 4), P(-2, 4)},
          Square<T>(0, 0, 10, 10)},
         {{0, 1}}},
        // The rectangle shares the outline's side, but a notch of the
        // outline dips into it.
        {"rectangle over a notch in a shared side",
         {{P(-5, -10), P(-5, 0), P(6, 0), P(8, -2), P(10, 0), P(12, -10)},
          {P(0, 0), P(10, 0), P(10, -3), P(0, -3)}},
         {{0}, {1}}},
        // The diamond's rectangle is the octagon's: its sides lie outside
        // the octagon and touch it, yet the diamond lies within.
        {"diamond touching the middle of an octagon's sides",
         {{P(2, 0), P(4, 0), P(6, 2), P(6, 4), P(4, 6), P(2, 6), P(0, 4), P(0, 2)},
          {P(0, 3), P(3, 0), P(6, 3), P(3, 6)}},
         {{0, 1}}},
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

// A polygon and a copy of it started at another point and run backwards
// are equal, so neither holds the other, also where the coordinates are not
// whole numbers in binary and a side's midpoint, rounded, falls off the
// side: each stays a region of its own.
TEST(GenerateRing, CopiesInAnotherOrderStayApart)
{
    using P = CPt2D<double>;
    std::mt19937 rng(5);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    for (int round = 0; round < 300; ++round) {
        // A fan over a base on the rectangle's lower side.
        const int n = uni(3, 12);
        std::vector<P> a = {P(0.1, 0.1), P(0.1 + 0.1 * (n + 1), 0.1)};
        for (int i = n; i >= 1; --i)
            a.emplace_back(0.1 + 0.1 * i + 0.01 * uni(0, 6), 0.3 + 0.01 * uni(0, 69));
        std::vector<P> b(a.rbegin(), a.rend());
        std::rotate(b.begin(), b.begin() + uni(1, static_cast<int>(b.size()) - 1), b.end());
        std::vector<std::vector<P>> polys = {a, b};
        std::vector<CRing2D<double>> regions;
        Index index;
        VOQ::GenerateRing(&polys, &regions, &index);
        ASSERT_EQ(index, (Index{{0}, {1}})) << "round " << round;
    }
}

// A copy in another order is told apart without comparing every edge with
// every side: a drawing of a long outline drawn twice, the second time
// backwards, stays within a small work bound.
TEST(GenerateRing, CopiesInAnotherOrderCostLittleWork)
{
    using P = CPt2D<double>;
    const int n = 4000;
    std::vector<P> fan = {P(0.1, 0.1), P(0.1 + 0.1 * (n + 1), 0.1)};
    for (int i = n; i >= 1; --i) fan.emplace_back(0.1 + 0.1 * i, 0.3 + 0.01 * (i % 7));
    for (const bool backwards : {false, true}) {
        std::vector<P> copy = fan;
        if (backwards) std::reverse(copy.begin(), copy.end());
        std::rotate(copy.begin(), copy.begin() + n / 3, copy.end());
        std::vector<std::vector<P>> polys = {fan, copy};
        std::vector<CRing2D<double>> regions;
        Index index;
        double work = 100000; // the edges against the sides would take 16 million
        ASSERT_TRUE(VOQ::GenerateRingBounded(&polys, &regions, &index, &work)) << backwards;
        EXPECT_EQ(index, (Index{{0}, {1}})) << backwards;
    }
}

// An edge that the other's boundary touches at many vertices from within is
// cut there and each piece tested: that work is counted too. A block with a
// notch per unit along its lower side, the notches' tips on the lower side
// of a plate inside it, from the first tip to the last.
TEST(GenerateRing, PiecesOfATouchedEdgeCountAsWork)
{
    using P = CPt2D<double>;
    const int k = 3000;
    std::vector<P> block = {P(0, -10)};
    for (int i = 1; i <= k; ++i) {
        block.emplace_back(i + 0.25, -10);
        block.emplace_back(i + 0.5, 0);
        block.emplace_back(i + 0.75, -10);
    }
    for (const P& p : {P(k + 2, -10), P(k + 2, 10), P(0, 10)}) block.push_back(p);
    const std::vector<P> plate = {P(1.5, 0), P(k + 0.5, 0), P(k + 0.5, 5), P(1.5, 5)};
    // The listed tests take about 5 times the block's size; the pieces k times.
    for (const double budget : {1e6, 1e9}) {
        std::vector<std::vector<P>> polys = {block, plate};
        std::vector<CRing2D<double>> regions;
        Index index;
        double work = budget;
        const bool done = VOQ::GenerateRingBounded(&polys, &regions, &index, &work);
        EXPECT_EQ(done, budget > 1e8) << budget;
        EXPECT_EQ(index, (done ? Index{{0, 1}} : Index{})) << budget;
        EXPECT_EQ(polys.size(), 2u) << budget;
    }
}

// Squares of 400 sizes, each 4 times the last, beside a row of unit
// squares: their rectangles are filed in 400 levels of cells, and the
// search for each square's candidates reads every level. That is work too,
// though each finds next to no candidates.
TEST(GenerateRing, SearchesThroughManySizesCountAsWork)
{
    using P = CPt2D<double>;
    std::vector<std::vector<P>> polys;
    for (int k = 0; k < 2000; ++k) polys.push_back(Square(-10.0 - 3 * k, 10.0, -9.0 - 3 * k, 11.0));
    for (int k = 0; k < 400; ++k) {
        const double s = std::ldexp(1.0, 2 * k);
        polys.push_back(Square(2 * s, 2 * s, 3 * s, 3 * s));
    }
    const size_t n = polys.size();
    std::vector<CRing2D<double>> regions;
    Index index;
    const double budget = 1e12;
    double work = budget;
    ASSERT_TRUE(VOQ::GenerateRingBounded(&polys, &regions, &index, &work));
    EXPECT_EQ(regions.size(), n);
    EXPECT_GT(budget - work, 400.0 * static_cast<double>(n));
}

// Two long outlines whose rectangles leave the test to their edges: a
// circle just inside another (a chamfer), or a wavy loop crossing it at the
// crests of its waves (overlapping outlines). The inner one's edges are paid
// for as they are compared, so the first crossing ends the cost, and read
// the outer one's index once that is worth building: four times the points
// take about four times the work, not sixteen times as when every edge read
// the whole outer outline, or was paid for so before the test began.
TEST(GenerateRing, LongOutlinesInsideOrAcrossTakeWorkInProportion)
{
    using P = CPt2D<double>;
    const double pi = 3.141592653589793;
    const auto loop = [pi](int n, double r, double wave) {
        std::vector<P> v;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * pi * k / n, rk = r - wave * std::cos(8 * a);
            v.emplace_back(rk * std::cos(a), rk * std::sin(a));
        }
        return v;
    };
    for (const bool across : {false, true}) {
        double used[2];
        for (int k = 0; k < 2; ++k) {
            const int n = 1000 << (2 * k);
            std::vector<std::vector<P>> polys = {loop(n, 20, 0),
                                                 across ? loop(n, 19, 1.5) : loop(n, 19.5, 0)};
            std::vector<CRing2D<double>> regions;
            Index index;
            const double budget = 1e12;
            double work = budget;
            ASSERT_TRUE(VOQ::GenerateRingBounded(&polys, &regions, &index, &work));
            EXPECT_EQ(index, across ? (Index{{0}, {1}}) : (Index{{0, 1}})) << across;
            used[k] = budget - work;
        }
        EXPECT_LT(used[1] / used[0], 6) << across;
        EXPECT_LT(used[1], 3e6) << across;
    }
}

// Holes touching an outline that has a point at every touch: triangles
// standing on their tips on its lower side, or on the tips of its teeth;
// and holes between the long level teeth of a comb, or in the gaps of a
// zigzag, whose sides all span the outline's width. Each hole's test
// against the outline reads the outline's edges near the hole, not all of
// them, so four times the holes take about four times the work, not
// sixteen times as when every test read the whole outline.
TEST(GenerateRing, HolesTouchingALongOutlineTakeWorkInProportion)
{
    using P = CPt2D<double>;
    enum Kind { kSide, kTeeth, kComb, kZigzag };
    const auto drawing = [](int n, Kind kind) {
        std::vector<std::vector<P>> polys(1);
        std::vector<P> outline;
        for (int i = 0; i < n; ++i) {
            const double y = 4.0 * i;
            switch (kind) {
            case kComb:
                for (const P& p : {P(1000, y), P(1000, y + 2), P(0, y + 2), P(0, y + 4)})
                    outline.push_back(p);
                polys.push_back({P(500, y + 0.5), P(501, y + 0.5), P(500.5, y + 1.5)});
                continue;
            case kZigzag:
                outline.push_back(P(1000, y + 1));
                outline.push_back(P(0, y + 3));
                polys.push_back({P(500, y + 0.6), P(501, y + 0.6), P(500.5, y + 1.2)});
                continue;
            default: break;
            }
            outline.emplace_back(i, 0);
            if (kind == kTeeth) outline.emplace_back(i + 0.5, 1);
            const double tip = kind == kTeeth ? 1 : 0;
            polys.push_back({P(i + 0.5, tip), P(i + 0.8, tip + 1), P(i + 0.2, tip + 1)});
        }
        if (kind == kComb || kind == kZigzag)
            for (const P& p : {P(-10, 4.0 * n + 4), P(-10, 0), P(1000, 0)}) outline.push_back(p);
        else
            for (const P& p : {P(n, 0), P(n, 5), P(0, 5)}) outline.push_back(p);
        polys[0] = outline;
        return polys;
    };
    for (const Kind kind : {kSide, kTeeth, kComb, kZigzag}) {
        double used[2];
        for (int k = 0; k < 2; ++k) {
            const int n = 512 << (2 * k);
            std::vector<std::vector<P>> polys = drawing(n, kind);
            std::vector<CRing2D<double>> regions;
            Index index;
            const double budget = 1e12;
            double work = budget;
            ASSERT_TRUE(VOQ::GenerateRingBounded(&polys, &regions, &index, &work));
            ASSERT_EQ(index.size(), 1u);
            EXPECT_EQ(index[0].size(), static_cast<size_t>(n) + 1);
            used[k] = budget - work;
        }
        EXPECT_LT(used[1] / used[0], 6) << "kind " << kind;
    }
}

namespace {

// The nesting by testing every pair, as plainly as it reads: the result
// GenerateRing must give whatever shortcut it takes. Whether one polygon
// holds another comes from nesting the two alone. Returns the index.
template <class T> Index NestAllPairs(const std::vector<std::vector<CPt2D<T>>>& P)
{
    const int n = static_cast<int>(P.size());
    std::vector<VOQ::CRect<T>> rect(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        if (!P[k].empty()) rect[k] = VOQ::BoundingRect(P[k].data(), static_cast<int>(P[k].size()));
    auto inside = [&](int i, int j) {
        // A container's rectangle holds the contained one's.
        if (!(rect[i] == (rect[i] & rect[j]))) return false;
        std::vector<std::vector<CPt2D<T>>> two = {P[j], P[i]};
        std::vector<CRing2D<T>> regions;
        Index index;
        VOQ::GenerateRing(&two, &regions, &index);
        // Two polygons that held each other would both be holes without a
        // region.
        return index == Index{{0, 1}} || index.empty();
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

namespace {

// The loops as T: x * scale + offset, rounded to T.
template <class T>
std::vector<std::vector<CPt2D<T>>> OnType(const std::vector<lattice::Loop>& loops, double scale,
                                          double offset)
{
    std::vector<std::vector<CPt2D<T>>> out;
    for (const lattice::Loop& l : loops) {
        out.emplace_back();
        for (const lattice::SPt& p : l)
            out.back().emplace_back(static_cast<T>(static_cast<double>(p.x) * scale + offset),
                                    static_cast<T>(static_cast<double>(p.y) * scale + offset));
    }
    return out;
}

// The points of polys times 2^shift, as whole numbers (each value a
// multiple of 2^-shift).
template <class T>
std::vector<lattice::Loop> Whole(const std::vector<std::vector<CPt2D<T>>>& polys, int shift)
{
    std::vector<lattice::Loop> out;
    for (const auto& poly : polys) {
        out.emplace_back();
        for (const CPt2D<T>& p : poly)
            out.back().push_back({static_cast<long long>(std::ldexp(static_cast<double>(p.x), shift)),
                                  static_cast<long long>(std::ldexp(static_cast<double>(p.y), shift))});
    }
    return out;
}

} // namespace

// Loops that touch, share sides or parts of sides, nest, cross or are
// equal, from three generators (boundaries of random unit squares, of
// random triangles of a lattice, and small such loops laid over one
// another, some turned), three seeds each, in any order and orientation:
// the nesting is the one exact containment gives. The lattice goes to T
// moved and scaled by powers of two, which keeps it exact; float also
// scaled by 0.1 near 100, where its sums and products in double are exact
// and the answer is that of the rounded loops.
TYPED_TEST(GenerateRingTyped, NestsAsExactContainmentSays)
{
    using T = TypeParam;
    int cases = 0;
    for (int generator = 0; generator < 3; ++generator)
        for (const uint64_t seed : {4711u, 1u, 2u}) {
            lattice::SRng r(seed * 3 + static_cast<uint64_t>(generator));
            for (int round = 0; round < 120; ++round, ++cases) {
                const std::vector<lattice::Loop> loops =
                    generator == 2 ? lattice::OverlaidLoops(r)
                                   : lattice::LatticeRegion(r, generator == 1, true).loops;
                const int e =
                    std::is_same<T, int>::value ? 0 : r.Below(std::is_same<T, float>::value ? 8 : 30);
                const double offset = std::ldexp(static_cast<double>(r.Below(1 << 12) - (1 << 11)), -e);
                std::vector<std::vector<CPt2D<T>>> polys = OnType<T>(loops, std::ldexp(1.0, -e), offset);
                std::vector<CRing2D<T>> regions;
                Index index;
                VOQ::GenerateRing(&polys, &regions, &index);
                const std::string what = "generator " + std::to_string(generator) + " seed " +
                                         std::to_string(seed) + " round " + std::to_string(round);
                ASSERT_EQ(index, lattice::ExactNesting(loops)) << what;
                // No loops of one region coincide or run along each other
                // all round: by parity they nest alike.
                if (generator < 2) {
                    polys = OnType<T>(loops, std::ldexp(1.0, -e), offset);
                    VOQ::GenerateRingByParity(&polys, &regions, &index);
                    ASSERT_EQ(index, lattice::ExactNesting(loops)) << what << ", by parity";
                }
                if (!std::is_same<T, float>::value) continue;
                polys = OnType<T>(loops, 0.1, 100.3);
                const std::vector<lattice::Loop> rounded = Whole(polys, 17);
                VOQ::GenerateRing(&polys, &regions, &index);
                ASSERT_EQ(index, lattice::ExactNesting(rounded)) << what << ", scaled by 0.1";
            }
        }
    EXPECT_EQ(cases, 1080);
}

namespace {

// A frame with a point at every whole number of its sides (its lower side
// toothed now and then), and small squares and triangles in and about it:
// touching its points, inside its sides and along them, crossing it,
// nested in each other; in any order and orientation.
std::vector<lattice::Loop> CrowdedFrame(lattice::SRng& r)
{
    const int side = 20 + r.Below(40);
    lattice::Loop frame;
    const bool teeth = r.Below(3) == 0;
    for (int i = 0; i < side; ++i) {
        frame.push_back({i, 0});
        if (teeth && i % 2 == 0) frame.push_back({i + 1, 3});
        if (teeth && i % 2 == 0) ++i;
    }
    for (int i = 0; i < side; ++i) frame.push_back({side, i});
    for (int i = side; i > 0; --i) frame.push_back({i, side});
    for (int i = side; i > 0; --i) frame.push_back({0, i});
    std::vector<lattice::Loop> loops = {frame};
    const int count = 10 + r.Below(60);
    for (int k = 0; k < count; ++k) {
        const int x = r.Below(side + 4) - 2, y = r.Below(side + 4) - 2, w = 1 + r.Below(3),
                  h = 1 + r.Below(3);
        switch (r.Below(5)) {
        case 0: loops.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); break;
        case 1: loops.push_back({{x, y}, {x + w, y + h}, {x - w, y + h}}); break;
        case 2: loops.push_back({{x, 0}, {x + w, h}, {x - w, h}}); break;
        case 3: loops.push_back({{x, y}, {x + w, y}, {x, y + h}}); break;
        default: loops.push_back({{0, y}, {w, y + h}, {0, y + 2 * h}}); break;
        }
    }
    for (lattice::Loop& l : loops) lattice::Reorder(r, &l);
    for (size_t k = loops.size(); k > 1; --k)
        std::swap(loops[k - 1], loops[static_cast<size_t>(r.Below(static_cast<int>(k)))]);
    return loops;
}

} // namespace

// Many loops about one long outline, so that the tests against it read an
// index of its edges: the nesting is still the one exact containment
// gives, on the lattice moved and scaled by powers of two as above, and
// with float rounding near 100.
TYPED_TEST(GenerateRingTyped, LoopsAboutALongOutlineNestAsExactContainmentSays)
{
    using T = TypeParam;
    for (const uint64_t seed : {4711u, 1u, 2u}) {
        lattice::SRng r(seed);
        for (int round = 0; round < 20; ++round) {
            const std::vector<lattice::Loop> loops = CrowdedFrame(r);
            const int e = std::is_same<T, int>::value ? 0 : r.Below(std::is_same<T, float>::value ? 8 : 30);
            const double offset = std::ldexp(static_cast<double>(r.Below(1 << 12) - (1 << 11)), -e);
            std::vector<std::vector<CPt2D<T>>> polys = OnType<T>(loops, std::ldexp(1.0, -e), offset);
            std::vector<CRing2D<T>> regions;
            Index index;
            VOQ::GenerateRing(&polys, &regions, &index);
            const std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round);
            ASSERT_EQ(index, lattice::ExactNesting(loops)) << what;
            if (!std::is_same<T, float>::value) continue;
            polys = OnType<T>(loops, 0.1, 100.3);
            const std::vector<lattice::Loop> rounded = Whole(polys, 17);
            VOQ::GenerateRing(&polys, &regions, &index);
            ASSERT_EQ(index, lattice::ExactNesting(rounded)) << what << ", scaled by 0.1";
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

// By parity, copies cancel in pairs, the first of an odd number staying,
// and a polygon running along another's sides lies inside it when its area
// does; of two that bound one area, the later lies inside the earlier.
TYPED_TEST(GenerateRingTyped, ByParityCopiesCancel)
{
    using T = TypeParam;
    using P = CPt2D<T>;
    using Polys = std::vector<std::vector<P>>;
    const std::vector<P> square = Square<T>(0, 0, 2, 2), frame = Square<T>(-2, -2, 6, 6);
    const std::vector<P> retraced = {P(2, 2), P(2, 0), P(0, 0), P(0, 2)};
    const std::vector<P> withPoints = {P(0, 0), P(1, 0), P(2, 0), P(2, 2), P(0, 2), P(0, 1)};
    const std::vector<P> eight = {P(0, 0), P(2, 0), P(2, 2), P(4, 2), P(4, 4), P(2, 4), P(2, 2), P(0, 2)};
    const std::vector<P> lobe = {P(2, 2), P(4, 2), P(4, 4), P(2, 4)};
    struct Case {
        const char* what;
        Polys polys;
        Index byParity, plain;
    };
    const Case cases[] = {
        {"square drawn twice", {square, square}, {}, {{0}, {1}}},
        {"retraced", {square, retraced}, {}, {{0}, {1}}},
        {"three copies", {square, retraced, square}, {{0}}, {{0}, {1}, {2}}},
        {"four copies in a frame", {square, frame, retraced, square, square}, {{1}}, {{1, 0, 2, 3, 4}}},
        {"points inside the sides", {square, withPoints}, {{0, 1}}, {{0}, {1}}},
        {"points inside the sides first", {withPoints, square}, {{0, 1}}, {{0}, {1}}},
        {"figure-eight and its lobe", {eight, lobe}, {{0, 1}}, {{0}, {1}}},
        {"lobe first", {lobe, eight}, {{1, 0}}, {{0}, {1}}},
        {"frame, figure-eight, lobe", {frame, eight, lobe}, {{0, 1}, {2}}, {{0, 1, 2}}},
        {"square beside the lobe", {square, lobe}, {{0}, {1}}, {{0}, {1}}},
    };
    for (const Case& c : cases) {
        Polys polys = c.polys;
        std::vector<CRing2D<T>> regions;
        Index index;
        VOQ::GenerateRingByParity(&polys, &regions, &index);
        EXPECT_EQ(index, c.byParity) << c.what;
        // Cancelled copies stay as they were.
        for (size_t k = 0; k < polys.size(); ++k) {
            bool nested = false;
            for (const auto& r : index) nested = nested || std::find(r.begin(), r.end(), int(k)) != r.end();
            if (!nested) { EXPECT_EQ(polys[k], c.polys[k]) << c.what << ", polygon " << k; }
        }
        polys = c.polys;
        VOQ::GenerateRing(&polys, &regions, &index);
        EXPECT_EQ(index, c.plain) << c.what;
    }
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
