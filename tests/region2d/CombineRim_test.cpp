#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "RegionTestUtil.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/CombineRim.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"
#include "voq/region2d/detail/CombineRimRef.h"
#include "voq/region2d/detail/CombineRimWithin.h"
#include "voq/region2d/detail/EarWork.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using rgtest::Pts;

std::vector<CPt2D<int>> Org(std::initializer_list<std::pair<int, int>> xy)
{
    std::vector<CPt2D<int>> v;
    for (const auto& p : xy) v.push_back(CPt2D<int>(p.first, p.second));
    return v;
}

// Every joined vertex is the region vertex its origin entry names.
template <class T>
void ExpectOrigins(const CRing2D<T>& rg, const std::vector<CPt2D<T>>& pts, const std::vector<CPt2D<int>>& org)
{
    ASSERT_EQ(pts.size(), org.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& rim = org[i].x == 0 ? rg.ORim() : rg.IRim(org[i].x - 1);
        ASSERT_LT(org[i].y, static_cast<int>(rim.size()));
        EXPECT_EQ(pts[i], rim[org[i].y]) << "vertex " << i;
    }
}

template <class T> class CombineRimTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(CombineRimTyped, CoordTypes);

} // namespace

TYPED_TEST(CombineRimTyped, SquareWithSquareHole)
{
    using T = TypeParam;
    CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
    std::vector<CPt2D<T>> pts(3);
    std::vector<CPt2D<int>> org(7);

    // Closest pair: all four corner pairs tie, the first query (0, 0) keeps
    // (4, 4); the hole turns like the outer rim, so it is walked backwards.
    EXPECT_TRUE(rg.CombineRim_Algo1(&pts, &org));
    EXPECT_EQ(pts,
              Pts<T>({{0, 0}, {4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(org, Org({{0, 0}, {1, 0}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}));

    // Ray from (6, 4), the first rightmost vertex, meets edge 1 at (10, 4);
    // both ends have x = 10, so its start is the bridge vertex.
    rg.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(pts,
              Pts<T>({{0, 0}, {10, 0}, {6, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 4}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(org, Org({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 3}, {1, 2}, {1, 1}, {0, 1}, {0, 2}, {0, 3}}));

    rg.CombineRim(&pts, &org);
    EXPECT_EQ(pts.size(), 10u);
    EXPECT_EQ(pts[1], CPt2D<T>(4, 4));
}

TYPED_TEST(CombineRimTyped, NothingToJoin)
{
    using T = TypeParam;
    const auto sq = Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto hole = Pts<T>({{4, 4}, {6, 4}, {6, 6}});
    struct Case {
        const char* name;
        std::vector<CPt2D<T>> outer;
        bool withHole;
    };
    const Case cases[] = {
        {"no inner rims", sq, false},
        {"empty outer rim", {}, true},
        {"zero-area outer rim", Pts<T>({{0, 0}, {5, 0}, {10, 0}}), true},
        {"two-vertex outer rim", Pts<T>({{0, 0}, {5, 0}}), true},
    };
    for (const Case& c : cases) {
        CRing2D<T> rg(c.outer);
        if (c.withHole) rg.AddIRim(hole);
        std::vector<CPt2D<int>> want;
        for (int i = 0; i < static_cast<int>(c.outer.size()); ++i) want.push_back(CPt2D<int>(0, i));
        std::vector<CPt2D<T>> pts(2);
        std::vector<CPt2D<int>> org(9);
        EXPECT_TRUE(rg.CombineRim_Algo1(&pts, &org)) << c.name;
        EXPECT_EQ(pts, c.outer) << c.name;
        EXPECT_EQ(org, want) << c.name;
        pts.assign(2, CPt2D<T>());
        rg.CombineRim_Algo2(&pts, &org);
        EXPECT_EQ(pts, c.outer) << c.name;
        EXPECT_EQ(org, want) << c.name;
    }
}

TEST(CombineRim, RepeatedHoleVertexFallsBackOnRay)
{
    // The hole passes twice through (4, 4), its vertex nearest the outer rim.
    CRing2D<double> rg(Pts<double>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<double>({{4, 4}, {6, 4}, {6, 5}, {4, 4}, {5, 6}, {4, 6}}));
    std::vector<CPt2D<double>> pts, want;
    std::vector<CPt2D<int>> org, wantOrg;
    EXPECT_FALSE(rg.CombineRim_Algo1(&pts, &org));
    rg.CombineRim_Algo2(&want, &wantOrg);
    rg.CombineRim(&pts, &org);
    EXPECT_EQ(pts, want);
    EXPECT_EQ(org, wantOrg);
    EXPECT_EQ(pts.size(), 4u + 6u + 2u);
    ExpectOrigins(rg, pts, org);
}

TEST(CombineRim, SecondBridgeLeavesFromTheFacingOccurrence)
{
    // Hole A is joined first at (50, 0); hole B is then closest to that same
    // vertex, which now occurs twice. B must leave from the occurrence whose
    // corner faces it, on its side of A's bridge.
    const auto outer = Pts<int>({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}});
    const auto right = Pts<int>({{53, 3}, {57, 3}, {57, 7}, {53, 7}});
    const auto left = Pts<int>({{41, 5}, {45, 5}, {45, 9}, {41, 9}});
    const auto leftA = Pts<int>({{43, 3}, {47, 3}, {47, 7}, {43, 7}});
    const auto rightB = Pts<int>({{55, 5}, {59, 5}, {59, 9}, {55, 9}});
    struct Case {
        const char* name;
        std::vector<CPt2D<int>> a, b;
        size_t bridge; // index of the occurrence of (50, 0) that B leaves from
    };
    const Case cases[] = {{"B left of A", right, left, 1}, {"B right of A", leftA, rightB, 7}};
    for (const Case& c : cases) {
        CRing2D<int> rg(outer);
        rg.AddIRim(c.a);
        rg.AddIRim(c.b);
        std::vector<CPt2D<int>> pts, org;
        EXPECT_TRUE(rg.CombineRim_Algo1(&pts, &org)) << c.name;
        ASSERT_EQ(pts.size(), 6u + 6u + 6u) << c.name;
        ExpectOrigins(rg, pts, org);
        EXPECT_EQ(pts[c.bridge], CPt2D<int>(50, 0)) << c.name;
        EXPECT_EQ(org[c.bridge + 1].x, 2) << c.name;

        std::vector<int> idx;
        const int n = static_cast<int>(pts.size());
        EXPECT_EQ(VOQ::TriangulatePolygon(pts.data(), n, &idx), n - 2) << c.name;
        double sum = 0;
        for (size_t k = 0; k < idx.size(); k += 3)
            sum += VOQ::Area2(pts[idx[k]], pts[idx[k + 1]], pts[idx[k + 2]]);
        EXPECT_EQ(sum, -2 * rg.Area()) << c.name;
    }
}

TEST(CombineRim, RayMeetingAVertexBridgesToIt)
{
    CRing2D<float> rg(Pts<float>({{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<float>({{4, 4}, {6, 5}, {4, 6}}));
    std::vector<CPt2D<float>> pts;
    std::vector<CPt2D<int>> org;
    rg.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(
        pts,
        Pts<float>({{0, 0}, {10, 0}, {20, 5}, {6, 5}, {4, 4}, {4, 6}, {6, 5}, {20, 5}, {10, 10}, {0, 10}}));
    EXPECT_EQ(org, Org({{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 2}, {1, 1}, {0, 2}, {0, 3}, {0, 4}}));
}

TEST(CombineRim, RayMethodSplicesEveryRimAtMostOnce)
{
    const auto outer = Pts<double>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto hole = Pts<double>({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
    CRing2D<double> plain(outer);
    plain.AddIRim(hole);
    std::vector<CPt2D<double>> want, pts;
    std::vector<CPt2D<int>> wantOrg, org;
    plain.CombineRim_Algo2(&want, &wantOrg);

    // An empty inner rim offers no vertex: the method stops instead of
    // splicing a rim again.
    CRing2D<double> withEmpty(outer);
    withEmpty.AddIRim(hole);
    withEmpty.AddIRim(std::vector<CPt2D<double>>());
    withEmpty.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(pts, want);
    EXPECT_EQ(org, wantOrg);

    CRing2D<double> emptyFirst(outer);
    emptyFirst.AddIRim(std::vector<CPt2D<double>>());
    emptyFirst.AddIRim(hole);
    emptyFirst.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(pts, want);
    for (auto& o : wantOrg)
        if (o.x == 1) o.x = 2;
    EXPECT_EQ(org, wantOrg);

    // A rim beyond the outer rim's right side: its ray meets nothing and it
    // is left out.
    CRing2D<double> outside(outer);
    outside.AddIRim(Pts<double>({{20, 4}, {22, 4}, {22, 6}, {20, 6}}));
    outside.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(pts, outer);
    EXPECT_EQ(org.size(), 4u);
}

TYPED_TEST(CombineRimTyped, ClosestPointPairOfTwoSets)
{
    using T = TypeParam;
    const auto a = Pts<T>({{0, 0}, {10, 0}, {20, 0}});
    const auto b = Pts<T>({{13, 4}, {7, 4}});
    int ia = -5, ib = -5;
    // Tree over a (larger); (13, 4) and (7, 4) are both 25 from (10, 0); the
    // first query keeps the pair.
    EXPECT_EQ(VOQ::ClosestPointPair(a.data(), 3, b.data(), 2, &ia, &ib), 25.0);
    EXPECT_EQ(ia, 1);
    EXPECT_EQ(ib, 0);
    // Tree over the second set on equal counts too: queries run through a.
    EXPECT_EQ(VOQ::ClosestPointPair(b.data(), 2, a.data(), 3, &ia, &ib), 25.0);
    EXPECT_EQ(ib, 1);

    ia = ib = -5;
    EXPECT_EQ(VOQ::ClosestPointPair(a.data(), 3, b.data(), 0, &ia, &ib), std::numeric_limits<double>::max());
    EXPECT_EQ(VOQ::ClosestPointPair(a.data(), 0, b.data(), 2, &ia, &ib), std::numeric_limits<double>::max());
    EXPECT_EQ(ia, -5);
    EXPECT_EQ(ib, -5);
}

TYPED_TEST(CombineRimTyped, TwoHolesTriangulateToTheRegionArea)
{
    using T = TypeParam;
    CRing2D<T> rg(Pts<T>({{0, 0}, {40, 0}, {40, 30}, {20, 20}, {0, 30}}));
    rg.AddIRim(Pts<T>({{5, 5}, {10, 5}, {10, 10}, {5, 10}}));
    rg.AddIRim(Pts<T>({{30, 5}, {30, 12}, {25, 8}}));
    std::vector<CPt2D<T>> pts;
    std::vector<CPt2D<int>> org;
    rg.CombineRim(&pts, &org);
    EXPECT_EQ(pts.size(), 5u + 6u + 5u);
    ExpectOrigins(rg, pts, org);
    std::vector<CPt2D<T>> tri;
    EXPECT_EQ(rg.Triangulate(&tri), static_cast<int>(pts.size()) - 2);
    double sum = 0;
    for (size_t k = 0; k < tri.size(); k += 3) sum += VOQ::Area2(tri[k], tri[k + 1], tri[k + 2]);
    EXPECT_EQ(std::fabs(sum), 2 * rg.Area());
}

TEST(CombineRim, RayMethodJoinsAGridOfHoles)
{
    // Later rays run into the bridges of earlier holes (an edge and its
    // reverse); the side facing the hole must be taken, or the joined
    // polygon folds over itself and cannot be cut completely.
    const int k = 4;
    const float size = 10.0f * k + 10.0f;
    CRing2D<float> rg(std::vector<CPt2D<float>>{{0, 0}, {size, 0}, {size, size}, {0, size}});
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x = 10.0f * i + 5.0f + j, y = 10.0f * j + 5.0f + 0.5f * i;
            rg.AddIRim(std::vector<CPt2D<float>>{{x, y}, {x + 4, y + 1}, {x + 3, y + 4}, {x, y + 4}});
        }
    }
    std::vector<CPt2D<float>> pts;
    std::vector<CPt2D<int>> org;
    rg.CombineRim_Algo2(&pts, &org);
    ASSERT_EQ(pts.size(), 4u + 6u * k * k);
    ExpectOrigins(rg, pts, org);
    std::vector<int> idx;
    const int n = static_cast<int>(pts.size());
    EXPECT_EQ(VOQ::TriangulatePolygon(pts.data(), n, &idx), n - 2);
    double sum = 0;
    for (size_t t = 0; t < idx.size(); t += 3)
        sum += VOQ::Area2(pts[idx[t]], pts[idx[t + 1]], pts[idx[t + 2]]);
    EXPECT_EQ(sum, -2 * rg.Area());
}

TYPED_TEST(CombineRimTyped, RayMethodBridgesToReflexVertexInView)
{
    using T = TypeParam;
    // The ray from (6, 9) meets edge 4 at (25.5, 9); the notch tip (15, 7)
    // lies inside the triangle of M, the crossing and (30, 0) and hides that
    // end, so the bridge goes to the tip.
    CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {15, 7}, {16, 0}, {30, 0}, {20, 20}, {0, 20}}));
    rg.AddIRim(Pts<T>({{4, 9}, {6, 9}, {6, 11}, {4, 11}}));
    std::vector<CPt2D<T>> pts;
    std::vector<CPt2D<int>> org;
    rg.CombineRim_Algo2(&pts, &org);
    EXPECT_EQ(pts, Pts<T>({{0, 0},
                           {10, 0},
                           {15, 7},
                           {6, 9},
                           {4, 9},
                           {4, 11},
                           {6, 11},
                           {6, 9},
                           {15, 7},
                           {16, 0},
                           {30, 0},
                           {20, 20},
                           {0, 20}}));
    EXPECT_EQ(org, Org({{0, 0},
                        {0, 1},
                        {0, 2},
                        {1, 1},
                        {1, 0},
                        {1, 3},
                        {1, 2},
                        {1, 1},
                        {0, 2},
                        {0, 3},
                        {0, 4},
                        {0, 5},
                        {0, 6}}));
}

namespace {

// Region families for holding the joining against its plain form: many holes
// at equal distances (ties everywhere), holes sharing corners and sides,
// rims that pass twice through a vertex, random holes that may overlap (so
// that bridges cross rims), and both orientations of the outer rim.
enum class Family {
    SquareGrille,
    RoundGrille,
    AlignedSlots,
    JitteredSlots,
    RandomHoles,
    CornerTouch,
    SideShare,
    Repeated
};

template <class T> std::vector<CPt2D<T>> Box(double x0, double y0, double x1, double y1, bool backwards)
{
    std::vector<CPt2D<T>> r{CPt2D<T>(T(x0), T(y0)), CPt2D<T>(T(x1), T(y0)), CPt2D<T>(T(x1), T(y1)),
                            CPt2D<T>(T(x0), T(y1))};
    if (backwards) std::reverse(r.begin(), r.end());
    return r;
}

template <class T> CRing2D<T> MakeRegion(Family f, int n, unsigned seed, bool flipOuter)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    CRing2D<T> rg;
    switch (f) {
    case Family::SquareGrille:
    case Family::CornerTouch:
    case Family::SideShare:
    case Family::Repeated: {
        const double pitch = 10, side = (f == Family::CornerTouch || f == Family::SideShare) ? 10 : 6;
        const double w = n * pitch + 4;
        rg.ORim() = Box<T>(0, 0, w, w, flipOuter);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (f == Family::CornerTouch && (i + j) % 2) continue;
                if (f == Family::SideShare && j % 2) continue;
                const double x = 2 + i * pitch, y = 2 + j * pitch;
                std::vector<CPt2D<T>> h = Box<T>(x, y, x + side, y + side, (i + j + seed) % 3 == 0);
                if (f == Family::Repeated && u(rng) < 0.2) h.insert(h.begin() + 2, h[1]);
                if (f == Family::Repeated && u(rng) < 0.1) {
                    h.push_back(h[0]);
                    h.push_back(CPt2D<T>(T(x + side / 2), T(y + 1)));
                }
                rg.AddIRim(h);
            }
        break;
    }
    case Family::RoundGrille: {
        const double pitch = 20, w = n * pitch + 4;
        rg.ORim() = Box<T>(0, 0, w, w, flipOuter);
        const int m = 12 + static_cast<int>(seed % 3) * 20;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                std::vector<CPt2D<T>> h;
                const double cx = 11 + i * pitch, cy = 11 + j * pitch;
                for (int a = 0; a < m; ++a) {
                    const double t = 6.283185307179586 * a / m;
                    h.push_back(CPt2D<T>(T(cx + 8 * std::cos(t)), T(cy + 8 * std::sin(t))));
                }
                rg.AddIRim(h);
            }
        break;
    }
    case Family::AlignedSlots:
    case Family::JitteredSlots: {
        rg.ORim() = Box<T>(0, 0, 200, n * 6 + 4, flipOuter);
        for (int i = 0; i < n; ++i) {
            double x0 = 10, x1 = 190;
            if (f == Family::JitteredSlots) {
                x0 += std::floor(u(rng) * 8);
                x1 -= std::floor(u(rng) * 8);
            }
            rg.AddIRim(Box<T>(x0, 2 + i * 6, x1, 4 + i * 6, (i + seed) % 2 == 1));
        }
        break;
    }
    case Family::RandomHoles: {
        rg.ORim() = Box<T>(0, 0, 1000, 1000, flipOuter);
        for (int i = 0; i < n; ++i) {
            const double cx = 20 + u(rng) * 960, cy = 20 + u(rng) * 960, r = 2 + u(rng) * 15;
            const int m = 3 + static_cast<int>(u(rng) * 6);
            std::vector<CPt2D<T>> h;
            for (int a = 0; a < m; ++a) {
                const double t = 6.283185307179586 * a / m + u(rng) * 0.5;
                h.push_back(
                    CPt2D<T>(T(std::round(cx + r * std::cos(t))), T(std::round(cy + r * std::sin(t)))));
            }
            rg.AddIRim(h);
        }
        break;
    }
    }
    return rg;
}

// Every family on four seeds in both orientations, at sizes that keep a
// sweep to a fraction of a second.
template <class T, class F> void ForEachSweepRegion(F f)
{
    const Family families[] = {Family::SquareGrille,  Family::RoundGrille, Family::AlignedSlots,
                               Family::JitteredSlots, Family::RandomHoles, Family::CornerTouch,
                               Family::SideShare,     Family::Repeated};
    for (Family fam : families)
        for (unsigned seed = 1; seed <= 4; ++seed)
            for (int flip = 0; flip < 2; ++flip) {
                int n = 0;
                switch (fam) {
                case Family::RoundGrille: n = 1 + static_cast<int>(seed); break;
                case Family::AlignedSlots:
                case Family::JitteredSlots: n = 15 * static_cast<int>(seed); break;
                case Family::RandomHoles: n = 25 * static_cast<int>(seed); break;
                default: n = 2 + 2 * static_cast<int>(seed);
                }
                f(MakeRegion<T>(fam, n, seed, flip == 1), "family " + std::to_string(static_cast<int>(fam)) +
                                                              " seed " + std::to_string(seed) + " flip " +
                                                              std::to_string(flip));
            }
}

struct SweepCount {
    int cases = 0, refused = 0;
};

template <class T> void ExpectSameAsPlain(const CRing2D<T>& rg, SweepCount* count, const char* what)
{
    std::vector<CPt2D<T>> fast, plain;
    std::vector<CPt2D<int>> fastOrg, plainOrg;
    const bool a = rg.CombineRim_Algo1(&fast, &fastOrg);
    const bool b = VOQ::detail::CombineRimAlgo1Plain(rg, &plain, &plainOrg);
    EXPECT_EQ(a, b) << what;
    EXPECT_EQ(fast, plain) << what;
    EXPECT_EQ(fastOrg, plainOrg) << what;
    ++count->cases;
    if (!b) ++count->refused;
}

} // namespace

// The joining gives the plain form's polygon and origins vertex for vertex,
// refusals included, over families full of ties, shared points and crossings.
TYPED_TEST(CombineRimTyped, JoiningMatchesThePlainFormOverSweeps)
{
    SweepCount count;
    ForEachSweepRegion<TypeParam>([&count](const CRing2D<TypeParam>& rg, const std::string& what) {
        ExpectSameAsPlain(rg, &count, what.c_str());
    });
    // Both outcomes occur, so the refusals are held against the plain form too.
    EXPECT_GT(count.refused, 0);
    EXPECT_LT(count.refused, count.cases);
}

// Shifted far from the origin, the same regions still match: the grid and the
// nearest search work on differences, not on absolute coordinates.
TEST(CombineRim, JoiningMatchesThePlainFormFarFromTheOrigin)
{
    SweepCount count;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        CRing2D<double> rg = MakeRegion<double>(Family::RandomHoles, 40, seed, false);
        CRing2D<int> ri = MakeRegion<int>(Family::SquareGrille, 5, seed, seed == 2);
        auto shift = [](auto& rim, auto d) {
            for (auto& p : rim) {
                p.x += d;
                p.y -= d;
            }
        };
        shift(rg.ORim(), 1e7);
        for (int h = 0; h < rg.CountIRim(); ++h) shift(rg.IRim(h), 1e7);
        shift(ri.ORim(), 1000000000);
        for (int h = 0; h < ri.CountIRim(); ++h) shift(ri.IRim(h), 1000000000);
        ExpectSameAsPlain(rg, &count, "double");
        ExpectSameAsPlain(ri, &count, "int");
    }
    // A coordinate that compares with nothing takes the plain form as well
    // (judged by the origins: a NaN vertex never equals itself).
    CRing2D<float> rf = MakeRegion<float>(Family::SquareGrille, 3, 1, false);
    rf.IRim(4)[2].x = std::numeric_limits<float>::quiet_NaN();
    std::vector<CPt2D<float>> fast, plain;
    std::vector<CPt2D<int>> fastOrg, plainOrg;
    EXPECT_EQ(rf.CombineRim_Algo1(&fast, &fastOrg), VOQ::detail::CombineRimAlgo1Plain(rf, &plain, &plainOrg));
    EXPECT_EQ(fastOrg, plainOrg);
}

// Where every distance between the outer rim and a hole overflows (to
// infinity in the tree's arithmetic, or only in the pair's own float sum),
// no pair exists and the joining refuses as the plain form does.
TEST(CombineRim, JoiningRefusesLikeThePlainFormWhenDistancesOverflow)
{
    SweepCount count;
    for (float e : {3e19f, 1.6e19f}) {
        CRing2D<float> rf;
        rf.ORim() = Box<float>(-e, -e, e, e, false);
        rf.AddIRim(Box<float>(0, 0, 1, 1, false));
        ExpectSameAsPlain(rf, &count, "float");
    }
    CRing2D<double> rd;
    rd.ORim() = Box<double>(-1e160, -1e160, 1e160, 1e160, true);
    rd.AddIRim(Box<double>(0, 0, 1, 1, false));
    rd.AddIRim(Box<double>(0, 5, 1, 6, false));
    ExpectSameAsPlain(rd, &count, "double");
    EXPECT_EQ(count.refused, count.cases);
}

namespace {

// A circle of n points about a cluster of holes, octagons of radius 0.1 on
// a grid of k by k: every point of the circle lies at about one distance
// from every point of the cluster.
CRing2D<double> ClusterInCircle(int n, int k)
{
    CRing2D<double> rg;
    for (int i = 0; i < n; ++i) {
        const double t = 6.283185307179586 * i / n;
        rg.ORim().push_back(CPt2D<double>(1e6 * std::cos(t), 1e6 * std::sin(t)));
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            std::vector<CPt2D<double>> h;
            for (int a = 0; a < 8; ++a) {
                const double t = -6.283185307179586 * a / 8;
                h.push_back(CPt2D<double>(0.3 * i + 0.1 * std::cos(t), 0.3 * j + 0.1 * std::sin(t)));
            }
            rg.AddIRim(h);
        }
    return rg;
}

} // namespace

// Such a cluster paired every point of the circle with every point of the
// cluster in each pass, work and memory growing with the product of their
// counts: the joining now gives up within its budget, and CombineRim joins
// every hole by the second method.
TEST(CombineRim, JoiningWeighsNoMorePairsThanItsBudgetForAClusterInACircle)
{
    auto weighed = [](const CRing2D<double>& rg) {
        std::vector<CPt2D<double>> pts;
        std::vector<CPt2D<int>> org;
        const std::uint64_t before = VOQ::detail::JoinPairs();
        EXPECT_FALSE(rg.CombineRim_Algo1(&pts, &org));
        const std::uint64_t w = VOQ::detail::JoinPairs() - before;
        rg.CombineRim(&pts, &org);
        size_t all = rg.ORim().size() + 2 * static_cast<size_t>(rg.CountIRim());
        for (int h = 0; h < rg.CountIRim(); ++h) all += rg.IRim(h).size();
        EXPECT_EQ(pts.size(), all);
        ExpectOrigins(rg, pts, org);
        return static_cast<double>(w);
    };
    // Twice the circle and twice the holes: four times the pairs before.
    const double small = weighed(ClusterInCircle(1000, 4)), large = weighed(ClusterInCircle(2000, 6));
    EXPECT_LT(large / small, 1.5);
}

// A plate with a grille of 6 x 7 square holes of side 6 at a pitch of 10:
// nearly every pass ties a rim corner with two polygon corners 4 away, one
// on each axis, and the k-d tree settles it at a split on their common
// coordinate, where the selection may have put the point either side. The
// joining keeps the plain form's bridges, and the triangles of the joined
// polygon turn alike, add up to the plate's area and cover every rim side
// once and every other side once each way.
TYPED_TEST(CombineRimTyped, GrilleAtAPitchJoinsAsThePlainFormAndTriangulates)
{
    using T = TypeParam;
    CRing2D<T> rg;
    rg.ORim() = rgtest::Square<T>(0, 0, 76, 86);
    for (int k = 0; k < 42; ++k) {
        const int x = 10 + 10 * (k % 6), y = 10 + 10 * (k / 6);
        rg.AddIRim(rgtest::Square<T>(x, y, x + 6, y + 6));
    }
    std::vector<CPt2D<T>> fast, plain;
    std::vector<CPt2D<int>> fastOrg, plainOrg;
    ASSERT_TRUE(rg.CombineRim_Algo1(&fast, &fastOrg));
    ASSERT_TRUE(VOQ::detail::CombineRimAlgo1Plain(rg, &plain, &plainOrg));
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(fastOrg, plainOrg);

    std::vector<CPt2D<int>> idx;
    rg.TriangulateIdx(&idx);
    ASSERT_EQ(idx.size(), 3u * (4 + 42 * 4 + 2 * 42 - 2));
    auto at = [&rg](const CPt2D<int>& o) { return o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y]; };
    const double s = rgtest::Area2Of(rg.ORim()) > 0 ? 1 : -1;
    double sum = 0;
    std::map<std::pair<std::pair<T, T>, std::pair<T, T>>, int> sides; // directed
    for (size_t k = 0; k < idx.size(); k += 3) {
        const CPt2D<T> a = at(idx[k]), b = at(idx[k + 1]), c = at(idx[k + 2]);
        const double t = VOQ::Area2(a, b, c);
        EXPECT_GT(t * s, 0) << "triangle " << k / 3;
        sum += t;
        for (const auto& [u, v] : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)})
            ++sides[{{u.x, u.y}, {v.x, v.y}}];
    }
    EXPECT_EQ(sum, s * (76.0 * 86 - 42 * 36) * 2);
    std::map<std::pair<std::pair<T, T>, std::pair<T, T>>, int> rimSides;
    auto addRim = [&rimSides](const std::vector<CPt2D<T>>& r) {
        for (size_t k = 0; k < r.size(); ++k) {
            const CPt2D<T>&u = r[k], &v = r[(k + 1) % r.size()];
            const auto key = std::min(std::make_pair(std::make_pair(u.x, u.y), std::make_pair(v.x, v.y)),
                                      std::make_pair(std::make_pair(v.x, v.y), std::make_pair(u.x, u.y)));
            rimSides[key] = 1;
        }
    };
    addRim(rg.ORim());
    for (int h = 0; h < rg.CountIRim(); ++h) addRim(rg.IRim(h));
    int rimCovered = 0;
    for (const auto& [side, count] : sides) {
        const auto back = std::make_pair(side.second, side.first);
        const auto it = sides.find(back);
        const int other = it == sides.end() ? 0 : it->second;
        if (rimSides.count(std::min(side, back))) {
            EXPECT_EQ(count + other, 1);
            ++rimCovered;
        } else {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(other, 1);
        }
    }
    EXPECT_EQ(rimCovered, 4 + 42 * 4);
}

namespace {

enum class Pitched { HolesOnARing, TwoPitches, RoundAtAPitch, SharedHoles };

// Regions whose least distance stays the same over many passes, leaves and
// comes back: holes at one distance from the middle of a round outline,
// squares at two alternating pitches, many-sided holes at a pitch (many rim
// points near each polygon point), and squares repeated or meeting at a
// corner; coordinates scaled by s.
template <class T> CRing2D<T> PitchedRegion(Pitched kind, unsigned seed, double s)
{
    std::mt19937 rng(seed);
    auto U = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto P = [s](double x, double y) { return CPt2D<T>(T(x * s), T(y * s)); };
    auto square = [&](double x0, double y0, double x1, double y1) {
        std::vector<CPt2D<T>> r{P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1)};
        if (U(0, 1)) std::reverse(r.begin(), r.end());
        std::rotate(r.begin(), r.begin() + U(0, 3), r.end());
        return r;
    };
    CRing2D<T> rg;
    const int n = 3 + U(0, 5);
    switch (kind) {
    case Pitched::HolesOnARing: {
        const int m = 8 + U(0, 40), k = 4 + U(0, 20), rr = U(60, 150);
        for (int a = 0; a < m; ++a) {
            const double t = 6.283185307179586 * a / m;
            rg.ORim().push_back(P(std::round(200 + 190 * std::cos(t)), std::round(200 + 190 * std::sin(t))));
        }
        for (int a = 0; a < k; ++a) {
            const double t = 6.283185307179586 * a / k;
            const double x = std::round(200 + rr * std::cos(t)), y = std::round(200 + rr * std::sin(t));
            rg.AddIRim(square(x - 3, y - 3, x + 3, y + 3));
        }
        if (U(0, 1)) rg.AddIRim(square(195, 195, 205, 205));
        break;
    }
    case Pitched::TwoPitches: {
        const int side = U(2, 6);
        rg.ORim() = square(0, 0, 12 * n + 4, 12 * n + 4);
        for (int i = 0, x = 2; i < n; x += i % 2 ? 7 : 12, ++i)
            for (int j = 0, y = 2; j < n; y += j % 3 ? 9 : 11, ++j)
                rg.AddIRim(square(x, y, x + side, y + side));
        break;
    }
    case Pitched::RoundAtAPitch: {
        const int m = 8 + U(0, 40);
        rg.ORim() = square(0, 0, 24 * n + 4, 24 * n + 4);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                std::vector<CPt2D<T>> h;
                for (int a = 0; a < m; ++a) {
                    const double t = 6.283185307179586 * a / m;
                    h.push_back(P(std::round((13 + 24 * i + 10 * std::cos(t)) * 4) / 4,
                                  std::round((13 + 24 * j + 10 * std::sin(t)) * 4) / 4));
                }
                if (U(0, 1)) std::reverse(h.begin(), h.end());
                rg.AddIRim(h);
            }
        break;
    }
    case Pitched::SharedHoles:
        rg.ORim() = square(0, 0, 10 * n + 4, 10 * n + 4);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = 2 + 10 * i, y = 2 + 10 * j;
                rg.AddIRim(square(x, y, x + 6, y + 6));
                if (U(0, 5) == 0) rg.AddIRim(square(x, y, x + 6, y + 6));
                if (U(0, 7) == 0) rg.AddIRim(square(x + 6, y + 6, x + 8, y + 8));
            }
        break;
    }
    return rg;
}

} // namespace

// Where the least distance stays the same pass after pass, the joining reuses
// what each polygon point found near it; where it leaves and comes back,
// points joined since and points new to the polygon must not change the
// pairs. Held against the plain form, at scales that round in float and
// double.
TYPED_TEST(CombineRimTyped, JoiningMatchesThePlainFormWhereTheLeastDistanceRepeats)
{
    using T = TypeParam;
    const double s = std::is_integral_v<T> ? 1 : (std::is_same_v<T, float> ? 0.37 : 0.1);
    SweepCount count;
    for (Pitched kind :
         {Pitched::HolesOnARing, Pitched::TwoPitches, Pitched::RoundAtAPitch, Pitched::SharedHoles})
        for (unsigned seed = 1; seed <= 4; ++seed)
            ExpectSameAsPlain(
                PitchedRegion<T>(kind, seed, s), &count,
                ("kind " + std::to_string(static_cast<int>(kind)) + " seed " + std::to_string(seed)).c_str());
    EXPECT_LT(count.refused, count.cases);
}

// A grille of equal holes ties each polygon point with a rim point or two
// pass after pass, far more pairs in all than the points of the region:
// those stay outside the budget, and the joining is the plain form's.
TEST(CombineRim, JoiningOfAGrilleOfEqualHolesStaysWithinItsBudget)
{
    const CRing2D<double> rg = MakeRegion<double>(Family::SquareGrille, 32, 1, false);
    size_t points = rg.ORim().size();
    for (int h = 0; h < rg.CountIRim(); ++h) points += rg.IRim(h).size();
    std::vector<CPt2D<double>> pts;
    std::vector<CPt2D<int>> org;
    const std::uint64_t before = VOQ::detail::JoinPairs();
    EXPECT_TRUE(rg.CombineRim_Algo1(&pts, &org));
    // Pairs enough that counting each of them would have refused.
    EXPECT_GT(VOQ::detail::JoinPairs() - before, 65536 + 8 * points);
    const auto first = std::make_pair(pts, org);
    rg.CombineRim(&pts, &org);
    EXPECT_TRUE(first == std::make_pair(pts, org));
}

namespace {

// Holes with flat bottoms of 8 points at height 10000 over an outline
// sampled at every unit under them, two heights apart: every outline point
// under a hole weighs its bottom points, and the least distance stays the
// height from the first pass to the last.
template <class T> CRing2D<T> CombOverADenseEdge(int n)
{
    const int d = 10000, pitch = 2 * d, dense = 40;
    CRing2D<T> rg;
    std::vector<CPt2D<T>>& o = rg.ORim();
    for (int k = 0; k < n; ++k)
        for (int x = k * pitch - dense; x <= k * pitch + dense; ++x) o.push_back(CPt2D<T>(T(x), T(0)));
    const int right = (n - 1) * pitch + dense + 10;
    o.push_back(CPt2D<T>(T(right), T(0)));
    o.push_back(CPt2D<T>(T(right), T(2 * d)));
    o.push_back(CPt2D<T>(T(-dense - 10), T(2 * d)));
    for (int k = 0; k < n; ++k) {
        std::vector<CPt2D<T>> h;
        for (int j = 0; j < 8; ++j) h.push_back(CPt2D<T>(T(k * pitch + j), T(d)));
        h.push_back(CPt2D<T>(T(k * pitch + 4), T(d + 5)));
        rg.AddIRim(h);
    }
    return rg;
}

} // namespace

// The pairs near a least distance that stays are kept from pass to pass,
// but they weigh on the budget in every pass as if gathered anew: a comb of
// 10 holes stays within it, one of 40 spends it some passes in, where no
// single pass comes near it.
TYPED_TEST(CombineRimTyped, KeptPairsWeighOnTheBudgetEveryPass)
{
    using T = TypeParam;
    SweepCount count;
    ExpectSameAsPlain(CombOverADenseEdge<T>(10), &count, "10 holes");
    EXPECT_EQ(count.refused, 0);

    const CRing2D<T> rg = CombOverADenseEdge<T>(40);
    std::vector<CPt2D<T>> pts, plain;
    std::vector<CPt2D<int>> org, plainOrg;
    ASSERT_TRUE(VOQ::detail::CombineRimAlgo1Plain(rg, &plain, &plainOrg));
    EXPECT_FALSE(rg.CombineRim_Algo1(&pts, &org));
    // Refused after some holes were joined, not in the first pass.
    EXPECT_GT(pts.size(), rg.ORim().size() + 10 * 11);
    EXPECT_LT(pts.size(), plain.size());
    ExpectOrigins(rg, pts, org);
}

namespace {

// Small lattice regions where nearly everything ties or touches: collinear
// outer vertices, empty holes, holes of one or two vertices, holes of no
// area, holes repeated in either direction, holes on the outer rim and
// overlapping holes, put on a lattice scaled and shifted as given.
template <class T> CRing2D<T> LatticeRegion(unsigned seed, double scale, double off)
{
    std::mt19937 rng(seed);
    auto U = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto P = [&](int x, int y) { return CPt2D<T>(T(x * scale + off), T(y * scale + off)); };
    const int L = 12;
    CRing2D<T> rg;
    std::vector<CPt2D<T>>& o = rg.ORim();
    o.push_back(P(0, 0));
    if (seed % 2)
        for (int x = 1; x < L; x += U(1, 3)) o.push_back(P(x, 0));
    o.push_back(P(L, 0));
    o.push_back(P(L, L));
    o.push_back(P(0, L));
    if (U(0, 1)) std::reverse(o.begin(), o.end());
    const int nh = 1 + static_cast<int>(seed % 12);
    for (int h = 0; h < nh; ++h) {
        std::vector<CPt2D<T>> r;
        const int kind = U(0, 9), x = U(0, L), y = U(0, L);
        if (kind == 1 || kind == 2) {
            for (int k = 0; k < kind; ++k) r.push_back(P(U(0, L), U(0, L)));
        } else if (kind == 3 && h > 0) {
            r = rg.IRim(U(0, h - 1));
            if (U(0, 1)) std::reverse(r.begin(), r.end());
        } else if (kind == 4) {
            const int dx = U(-1, 1), dy = U(-1, 1);
            for (int k = 0; k < 3; ++k) r.push_back(P(x + dx * k, y + dy * k));
        } else if (kind > 4) {
            const int m = U(3, 6), rad = U(1, 3);
            for (int k = 0; k < m; ++k) {
                const double t = 6.283185307179586 * k / m;
                r.push_back(P(x + static_cast<int>(std::lround(rad * std::cos(t))),
                              y + static_cast<int>(std::lround(rad * std::sin(t)))));
            }
            if (U(0, 1)) std::reverse(r.begin(), r.end());
        }
        rg.AddIRim(r);
    }
    return rg;
}

} // namespace

TEST(CombineRim, JoiningMatchesThePlainFormOnDegenerateLattices)
{
    SweepCount count;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ExpectSameAsPlain(LatticeRegion<int>(seed, 1, 0), &count, ("int " + std::to_string(seed)).c_str());
        ExpectSameAsPlain(LatticeRegion<int>(seed, 3, -1073741800), &count,
                          ("int near -2^30 " + std::to_string(seed)).c_str());
        ExpectSameAsPlain(LatticeRegion<float>(seed, 1, 1e7), &count,
                          ("float " + std::to_string(seed)).c_str());
        ExpectSameAsPlain(LatticeRegion<double>(seed, 1e-3, 0), &count,
                          ("double " + std::to_string(seed)).c_str());
    }
    EXPECT_GT(count.refused, 0);
    EXPECT_LT(count.refused, count.cases);
}

namespace {

template <class T> void ExpectRaySameAsPlain(const CRing2D<T>& rg, int* cases, const std::string& what)
{
    std::vector<CPt2D<T>> fast, plain;
    std::vector<CPt2D<int>> fastOrg, plainOrg;
    rg.CombineRim_Algo2(&fast, &fastOrg);
    VOQ::detail::CombineRimAlgo2Plain(rg, &plain, &plainOrg);
    ASSERT_EQ(fast.size(), plain.size()) << what;
    for (size_t i = 0; i < fast.size(); ++i) {
        // Compared bit for bit, so that a NaN vertex matches itself.
        ASSERT_TRUE(std::memcmp(&fast[i], &plain[i], sizeof(CPt2D<T>)) == 0) << what << " vertex " << i;
    }
    EXPECT_EQ(fastOrg, plainOrg) << what;
    ++*cases;
}

} // namespace

// The ray joining gives the plain form's polygon and origins vertex for
// vertex: grilles whose rays pass through the next hole's corners, slots whose
// rightmost vertices tie, rims sharing corners and sides, repeated vertices,
// random holes, both orientations.
TYPED_TEST(CombineRimTyped, RayJoiningMatchesThePlainFormOverSweeps)
{
    int cases = 0;
    ForEachSweepRegion<TypeParam>([&cases](const CRing2D<TypeParam>& rg, const std::string& what) {
        ExpectRaySameAsPlain(rg, &cases, what);
    });
    EXPECT_EQ(cases, 64);
}

// Lattices where rays run along sides and through vertices, reflex vertices
// tie in angle and in x, holes are empty, of one or two vertices, repeated or
// outside the outer rim; and regions far from the origin.
TEST(CombineRim, RayJoiningMatchesThePlainFormOnDegenerateLattices)
{
    int cases = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const std::string s = std::to_string(seed);
        ExpectRaySameAsPlain(LatticeRegion<int>(seed, 1, 0), &cases, "int " + s);
        ExpectRaySameAsPlain(LatticeRegion<int>(seed, 3, -1073741800), &cases, "int near -2^30 " + s);
        ExpectRaySameAsPlain(LatticeRegion<float>(seed, 1, 1e7), &cases, "float far " + s);
        ExpectRaySameAsPlain(LatticeRegion<float>(seed, 0.1, 0), &cases, "float " + s);
        ExpectRaySameAsPlain(LatticeRegion<double>(seed, 1e-3, 0), &cases, "double " + s);
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        CRing2D<double> rg = MakeRegion<double>(Family::RandomHoles, 40, seed, seed == 2);
        for (auto& p : rg.ORim()) p.x += 1e7;
        for (int h = 0; h < rg.CountIRim(); ++h)
            for (auto& p : rg.IRim(h)) p.x += 1e7;
        ExpectRaySameAsPlain(rg, &cases, "double far " + std::to_string(seed));
    }
    // Tall stacks of slots: bridges that cross many rows still to be cast in.
    for (int flip = 0; flip < 2; ++flip) {
        ExpectRaySameAsPlain(MakeRegion<float>(Family::JitteredSlots, 400, 5, flip == 1), &cases,
                             "tall jittered");
        ExpectRaySameAsPlain(MakeRegion<int>(Family::AlignedSlots, 400, 6, flip == 1), &cases,
                             "tall aligned");
    }
    // A wide plate with a column of small holes at its left end: bridges
    // across many columns.
    for (int flip = 0; flip < 2; ++flip) {
        CRing2D<float> wide;
        wide.ORim() = Box<float>(0, 0, 20000, 100, flip == 1);
        for (int i = 0; i < 30; ++i)
            wide.AddIRim(Box<float>(2 + (i % 3), 2 + 3 * i, 4 + (i % 3), 4 + 3 * i, i % 2));
        ExpectRaySameAsPlain(wide, &cases, "wide");
    }
    EXPECT_EQ(cases, 1509);
}

// The bounded joining: CombineRim's polygon and origins, or nothing where
// its bound runs out first (never a part of a joining), over the sweep
// regions under bounds from none to infinite, which never runs out; a
// turned comb whose holes lie on the outline's side (every ray starting on
// it, or turned the other way, every ray's triangle spanning the points
// along it) runs out of a bound of a few reads a point.
TYPED_TEST(CombineRimTyped, BoundedJoiningIsTheJoiningOrNothing)
{
    using T = TypeParam;
    int cases = 0, whole = 0;
    ForEachSweepRegion<T>([&](const CRing2D<T>& rg, const std::string& what) {
        std::vector<CPt2D<T>> pts, bounded;
        std::vector<CPt2D<int>> org, boundedOrg;
        rg.CombineRim(&pts, &org);
        double points = static_cast<double>(rg.ORim().size());
        for (int h = 0; h < rg.CountIRim(); ++h) points += static_cast<double>(rg.IRim(h).size());
        for (double most : {0.0, points, 16 * points, std::numeric_limits<double>::infinity()}) {
            bounded.assign(3, CPt2D<T>());
            boundedOrg.assign(3, CPt2D<int>());
            if (!VOQ::detail::CombineRimWithin(rg, most, &bounded, &boundedOrg)) {
                EXPECT_TRUE(std::isfinite(most)) << what;
                EXPECT_TRUE(bounded.empty() && boundedOrg.empty()) << what << " under " << most;
                continue;
            }
            ++whole;
            ASSERT_EQ(bounded.size(), pts.size()) << what << " under " << most;
            EXPECT_TRUE(std::memcmp(bounded.data(), pts.data(), pts.size() * sizeof(CPt2D<T>)) == 0) << what;
            EXPECT_EQ(boundedOrg, org) << what;
        }
        ++cases;
    });
    EXPECT_EQ(cases, 64);
    EXPECT_GT(whole, 2 * cases); // most regions need few reads
    if constexpr (std::is_floating_point<T>::value) {
        constexpr int kNotches = 300;
        for (double angle : {0.5975, 0.3280, -0.5975}) {
            const double c = std::cos(angle), s = std::sin(angle);
            const auto at = [c, s](double x, double y) {
                return CPt2D<T>(static_cast<T>(c * x - s * y), static_cast<T>(s * x + c * y));
            };
            CRing2D<T> comb({at(0, 0), at(2 * kNotches + 1, 0), at(2 * kNotches + 1, 4), at(0, 4)});
            for (int k = 0; k < kNotches; ++k)
                comb.AddIRim({at(2 * k + 1, 0), at(2 * k + 1, 0.5), at(2 * k + 2, 0.5), at(2 * k + 2, 0)});
            std::vector<CPt2D<T>> pts{at(1, 1)}, joined;
            std::vector<CPt2D<int>> org{{0, 0}}, joinedOrg;
            EXPECT_FALSE(VOQ::detail::CombineRimWithin(comb, 4.0 * kNotches, &pts, &org)) << angle;
            EXPECT_TRUE(pts.empty() && org.empty()) << angle;
            comb.CombineRim(&joined, &joinedOrg);
            ASSERT_TRUE(
                VOQ::detail::CombineRimWithin(comb, std::numeric_limits<double>::infinity(), &pts, &org));
            EXPECT_EQ(pts, joined) << angle;
            EXPECT_EQ(org, joinedOrg) << angle;
        }
    }
}

// Coordinates that are not finite, or whose differences overflow, take the
// plain form; the result is the same either way.
TEST(CombineRim, RayJoiningMatchesThePlainFormAtTheEdgesOfTheRange)
{
    int cases = 0;
    CRing2D<float> rf = MakeRegion<float>(Family::SquareGrille, 3, 1, false);
    rf.IRim(4)[2].x = std::numeric_limits<float>::quiet_NaN();
    ExpectRaySameAsPlain(rf, &cases, "NaN");
    rf.IRim(4)[2].x = std::numeric_limits<float>::infinity();
    ExpectRaySameAsPlain(rf, &cases, "infinity");
    for (float e : {3e38f, 3e19f}) {
        CRing2D<float> big;
        big.ORim() = Box<float>(-e, -e, e, e, false);
        big.AddIRim(Box<float>(0, 0, 1, 1, false));
        big.AddIRim(Box<float>(-e / 2, 0, e / 2, e / 4, true));
        ExpectRaySameAsPlain(big, &cases, "float range");
    }
    CRing2D<double> rd;
    rd.ORim() = Box<double>(-1e305, -1e305, 1e305, 1e305, true);
    rd.AddIRim(Box<double>(0, 0, 1, 1, false));
    ExpectRaySameAsPlain(rd, &cases, "double range");
    EXPECT_EQ(cases, 5);
}

namespace {

// Holes whose level sides differ in y by a few of the least subnormals, so
// that the products of a crossing's abscissa round to the subnormal grid.
template <class T> CRing2D<T> SubnormalBand(unsigned seed)
{
    std::mt19937 rng(seed);
    auto U = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const T u = std::numeric_limits<T>::denorm_min();
    auto Q = [u](int x, int k) { return CPt2D<T>(static_cast<T>(x), static_cast<T>(k) * u); };
    CRing2D<T> rg;
    rg.ORim() = Box<T>(-50, -50, 50, 50, seed % 2 == 1);
    const int nh = U(10, 40);
    for (int h = 0; h < nh; ++h) {
        const int x = U(-45, 40), w = U(1, 4);
        std::vector<CPt2D<T>> r = {Q(x, U(-6, 6)), Q(x + w, U(-6, 6)), Q(x + U(0, w), U(-6, 6))};
        if (U(0, 1)) std::reverse(r.begin(), r.end());
        rg.AddIRim(r);
    }
    return rg;
}

} // namespace

// Differences whose products overflow (double beyond 1e154) or fall among
// the subnormals (regions of subnormal size, or near-level sides a few
// subnormals tall): the crossings lose the precision the ray's grid assumes.
TEST(CombineRim, RayJoiningMatchesThePlainFormWhereProductsLeaveTheNormalRange)
{
    int cases = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string s = std::to_string(seed);
        ExpectRaySameAsPlain(LatticeRegion<double>(seed, 1e290, 0), &cases, "double 1e290 " + s);
        ExpectRaySameAsPlain(LatticeRegion<float>(seed, 1e-30, 0), &cases, "float 1e-30 " + s);
        ExpectRaySameAsPlain(LatticeRegion<float>(seed, 1e-40, 0), &cases, "float 1e-40 " + s);
        ExpectRaySameAsPlain(SubnormalBand<float>(seed), &cases, "float band " + s);
        ExpectRaySameAsPlain(SubnormalBand<double>(seed), &cases, "double band " + s);
    }
    EXPECT_EQ(cases, 200);
}

namespace {

// A hole whose rightmost vertex M = (1, 1) has, d below it, a corner q of a
// hole joined before, while the ray from M meets the outer rim's right side
// (x = w) just above its corner (w, vy). The point-in-triangle test, in
// double, rounds q onto the triangle's side from (w, vy) to M, so q is in
// view at an angle of 90 degrees from the ray, far wider than the triangle's
// corner at M. Mirrored in y, the outer rim runs the other way round.
template <class T> CRing2D<T> NearTheRayStart(double w, double vy, double d, bool mirror)
{
    auto P = [mirror](double x, double y) {
        return CPt2D<T>(static_cast<T>(x), static_cast<T>(mirror ? 2 - y : y));
    };
    const double ya = vy < 0 ? vy / 2 : 0.5;
    CRing2D<T> rg;
    rg.ORim() = {P(0, vy), P(w, vy), P(w, 2), P(0, 2)};
    rg.AddIRim({P(1, 1 - d), P(1, ya), P(1 + 0.1 * (w - 1), ya)});
    rg.AddIRim({P(1, 1), P(0.6, 1.4), P(0.6, 1.1)});
    // Small holes far to the left, so that the point tree's box round q
    // alone lies at 90 degrees.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = 0.1 + 0.1 * i, y = ya / 2 + (ya / 10) * j;
            rg.AddIRim({P(x, y), P(x + 0.05, y), P(x + 0.05, y + ya / 20)});
        }
    return rg;
}

} // namespace

// The angle bound of the visible-vertex search gives way near M, where the
// rounding of the point-in-triangle test admits points at any angle.
TEST(CombineRim, RayJoiningMatchesThePlainFormNearTheRayStart)
{
    int cases = 0;
    for (int mirror = 0; mirror < 2; ++mirror) {
        ExpectRaySameAsPlain(NearTheRayStart<double>(2, 0, std::ldexp(1.0, -53), mirror == 1), &cases,
                             "double");
        ExpectRaySameAsPlain(NearTheRayStart<float>(1e12, -1e10, std::ldexp(1.0, -24), mirror == 1), &cases,
                             "float");
    }
    EXPECT_EQ(cases, 4);
}

namespace {

// Holes meeting the polygon in points: triangles with a corner on a vertex
// of the outer rim, along a side (layout 0) or one at every corner of a
// polygon (1); up to four at one vertex (2); chains of them corner to
// corner, the first on the outer rim (3). Some lie apart or also meet
// their neighbours; the holes come in shuffled order and either direction,
// so that the polygon and the holes each give the query points of the
// closest pair in turn. Below a scale of about 1e-23 for float (1e-162 for
// double) distinct lattice points lie at distance 0 as well.
template <class T> CRing2D<T> TouchingRegion(int layout, int n, unsigned seed, double scale)
{
    std::mt19937 rng(seed);
    auto U = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto P = [scale](double x, double y) { return CPt2D<T>(T(x * scale), T(y * scale)); };
    std::vector<std::vector<CPt2D<T>>> holes;
    auto tri = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
        std::vector<CPt2D<T>> h{P(x0, y0), P(x1, y1), P(x2, y2)};
        if (U(0, 1)) std::reverse(h.begin(), h.end());
        std::rotate(h.begin(), h.begin() + U(0, 2), h.end());
        holes.push_back(h);
    };
    CRing2D<T> rg;
    std::vector<CPt2D<T>>& o = rg.ORim();
    if (layout == 1) {
        const double r = 10.0 * n / 6.283185307179586;
        for (int k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * k / n, c = std::cos(a), s = std::sin(a);
            const double x = std::round(r * c), y = std::round(r * s);
            o.push_back(P(x, y));
            tri(x, y, std::round(x - 6 * c - 3 * s), std::round(y - 6 * s + 3 * c),
                std::round(x - 6 * c + 3 * s), std::round(y - 6 * s - 3 * c));
        }
    } else {
        const double step = layout == 2 ? 20 : 10, top = layout == 3 ? 10.0 * n + 20 : 60;
        for (int k = 0; k <= n + 1; ++k) o.push_back(P(step * k, 0));
        o.push_back(P(step * (n + 1), top));
        o.push_back(P(0, top));
        for (int k = 1; k <= n; ++k) {
            const double x = step * k;
            const int v = U(0, 5);
            if (layout == 2) {
                for (int j = U(1, 4); j > 0; --j) {
                    const double a = 0.6 * j - 0.3;
                    tri(x, 0, x + 8 * std::cos(a), 8 * std::sin(a), x + 8 * std::cos(a + 0.4),
                        8 * std::sin(a + 0.4));
                }
            } else if (layout == 3) {
                for (int j = U(1, 4) - 1; j >= 0; --j)
                    tri(x, 4 * j, x + 2, 4 * j + 4, x - 2, 4 * j + 4 - j % 2);
            } else if (v == 0) {
                tri(x, 1, x + 3, 6, x - 3, 6);
            } else if (v == 1) {
                tri(x, 0, x + 5, 6, x - 5, 6);
            } else {
                tri(x, 0, x + 3, 6, x - 3, 6);
            }
        }
    }
    if (U(0, 1)) std::reverse(o.begin(), o.end());
    std::shuffle(holes.begin(), holes.end(), rng);
    for (const auto& h : holes) rg.AddIRim(h);
    return rg;
}

} // namespace

// Many holes touching the polygon keep the least distance at 0 pass after
// pass; the joining gives the plain form's polygon and origins all the same.
TEST(CombineRim, HolesTouchingThePolygonJoinAsThePlainForm)
{
    SweepCount count;
    for (int layout = 0; layout < 4; ++layout)
        for (unsigned seed = 1; seed <= 4; ++seed)
            for (int n : {5, 40}) {
                const std::string what = "layout " + std::to_string(layout) + " seed " +
                                         std::to_string(seed) + " n " + std::to_string(n);
                ExpectSameAsPlain(TouchingRegion<int>(layout, n, seed, 1), &count, (what + " int").c_str());
                ExpectSameAsPlain(TouchingRegion<float>(layout, n, seed, 1), &count,
                                  (what + " float").c_str());
                ExpectSameAsPlain(TouchingRegion<float>(layout, n, seed, 1e-24), &count,
                                  (what + " float 1e-24").c_str());
                ExpectSameAsPlain(TouchingRegion<double>(layout, n, seed, 0.1), &count,
                                  (what + " double").c_str());
                ExpectSameAsPlain(TouchingRegion<double>(layout, n, seed, 1e-170), &count,
                                  (what + " double 1e-170").c_str());
            }
    EXPECT_GT(count.refused, 0);
    EXPECT_LT(count.refused, count.cases / 2);
}

namespace {

// Holes crowded in a tiny part of a far larger outline, a circle of 400
// points and radius 1e7 (float: 1e5, whose rounding margin still parts the
// holes): squares of 4 at a pitch of 12 about the centre,
// octagons moved off their lattice, the squares off the centre, two crowds
// far apart, and squares and triangles on random lattice places whose
// abscissas and rows tie. Flipped, the outline runs the other way round.
template <class T> CRing2D<T> CrowdedRegion(int layout, int n, unsigned seed, bool flip)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(0, 39), nudge(-1, 1);
    CRing2D<T> rg;
    const double r = std::is_same_v<T, float> ? 1e5 : 1e7;
    for (int k = 0; k < 400; ++k) {
        const double t = (flip ? -1 : 1) * 6.283185307179586 * k / 400;
        rg.ORim().push_back(CPt2D<T>(static_cast<T>(std::round(r * std::cos(t))),
                                     static_cast<T>(std::round(r * std::sin(t)))));
    }
    auto square = [&rg](double x, double y) {
        rg.AddIRim(Pts<T>({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}));
    };
    std::vector<char> used(40 * 40, 0);
    for (int k = 0; k < n; ++k) {
        const double x = 12.0 * (k % 18), y = 12.0 * (k / 18);
        if (layout == 0) {
            square(x, y);
        } else if (layout == 1) {
            const double cx = x + nudge(rng), cy = y + nudge(rng);
            std::vector<CPt2D<T>> h;
            for (int a = 0; a < 8; ++a) {
                const double t = 6.283185307179586 * a / 8;
                h.push_back(CPt2D<T>(static_cast<T>(std::round(cx + 4 * std::cos(t))),
                                     static_cast<T>(std::round(cy + 4 * std::sin(t)))));
            }
            rg.AddIRim(h);
        } else if (layout == 2) {
            square(0.4 * r + x, -0.3 * r + y);
        } else if (layout == 3) {
            const double x2 = 12.0 * (k / 2 % 12), y2 = 12.0 * (k / 24);
            if (k % 2)
                square(-0.5 * r + x2, 0.2 * r + y2);
            else
                square(0.3 * r + x2, -0.2 * r + y2);
        } else {
            int c;
            do c = cell(rng);
            while (used[static_cast<size_t>(c) * 40 + static_cast<size_t>(k % 40)] != 0);
            used[static_cast<size_t>(c) * 40 + static_cast<size_t>(k % 40)] = 1;
            const double lx = 12.0 * c, ly = 12.0 * (k % 40);
            if (k % 3 == 0)
                rg.AddIRim(Pts<T>({{lx, ly}, {lx + 4, ly + 4}, {lx, ly + 4}}));
            else
                square(lx, ly);
        }
    }
    return rg;
}

// The triangles of TriangulateIdx, as origin entries, turn one way, add up
// to the region's area and use every rim side once, every other side twice.
template <class T> void ExpectTrianglesTile(const CRing2D<T>& rg, const std::string& what)
{
    std::vector<CPt2D<int>> idx;
    const int n = rg.TriangulateIdx(&idx);
    ASSERT_EQ(n, static_cast<int>(idx.size())) << what;
    ASSERT_EQ(n % 3, 0) << what;
    auto rim = [&rg](int r) -> const std::vector<CPt2D<T>>& { return r == 0 ? rg.ORim() : rg.IRim(r - 1); };
    auto at = [&](const CPt2D<int>& o) { return rim(o.x)[static_cast<size_t>(o.y)]; };
    double area = std::fabs(VOQ::Area2(rg.ORim().data(), static_cast<int>(rg.ORim().size())));
    for (int h = 0; h < rg.CountIRim(); ++h)
        area -= std::fabs(VOQ::Area2(rg.IRim(h).data(), static_cast<int>(rg.IRim(h).size())));
    auto key = [](CPt2D<int> a, CPt2D<int> b) {
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
        return std::make_tuple(a.x, a.y, b.x, b.y);
    };
    std::map<std::tuple<int, int, int, int>, int> sides;
    double sum = 0, sign = 0;
    for (int k = 0; k < n; k += 3) {
        const double a = VOQ::Area2(at(idx[k]), at(idx[k + 1]), at(idx[k + 2]));
        if (sign == 0) sign = a > 0 ? 1 : -1;
        EXPECT_GT(a * sign, 0) << what << " triangle " << k / 3;
        sum += a;
        for (int c = 0; c < 3; ++c) ++sides[key(idx[k + c], idx[k + (c + 1) % 3])];
    }
    EXPECT_NEAR(std::fabs(sum), area, 1e-9 * area) << what;
    for (int r = 0; r <= rg.CountIRim(); ++r) {
        const int m = static_cast<int>(rim(r).size());
        for (int k = 0; k < m; ++k) {
            const auto it = sides.find(key(CPt2D<int>(r, k), CPt2D<int>(r, (k + 1) % m)));
            ASSERT_TRUE(it != sides.end()) << what << " rim " << r << " side " << k;
            EXPECT_EQ(it->second, 1) << what << " rim " << r << " side " << k;
            sides.erase(it);
        }
    }
    for (const auto& s : sides) EXPECT_EQ(s.second, 2) << what;
}

} // namespace

// Holes crowded in a few even cells of the outline's box take cells at the
// points' ranks: the bridges, points and origins stay the plain form's, and
// the triangles tile the region. Where the margin is wider than the crowd
// (float, radius 1e7) the even cells stay, and so does the result.
TYPED_TEST(CombineRimTyped, CrowdedHolesJoinAsThePlainForm)
{
    int cases = 0;
    for (int layout = 0; layout < 5; ++layout)
        for (unsigned seed = 1; seed <= 3; ++seed)
            for (const bool flip : {false, true}) {
                const std::string what = "layout " + std::to_string(layout) + " seed " +
                                         std::to_string(seed) + (flip ? " flipped" : "");
                const CRing2D<TypeParam> rg = CrowdedRegion<TypeParam>(layout, 300, seed, flip);
                const std::uint64_t before = VOQ::detail::RankedRayJoins();
                ExpectRaySameAsPlain(rg, &cases, what);
                EXPECT_EQ(VOQ::detail::RankedRayJoins(), before + 1) << what;
                ExpectTrianglesTile(rg, what);
            }
    EXPECT_EQ(cases, 30);
    if (std::is_same_v<TypeParam, float>) {
        const CRing2D<float> wide = CrowdedRegion<float>(0, 300, 1, false);
        CRing2D<float> far;
        for (const CPt2D<float>& p : wide.ORim()) far.ORim().push_back(CPt2D<float>(100 * p.x, 100 * p.y));
        for (int h = 0; h < wide.CountIRim(); ++h) far.AddIRim(wide.IRim(h));
        const std::uint64_t before = VOQ::detail::RankedRayJoins();
        ExpectRaySameAsPlain(far, &cases, "float, radius 1e7");
        EXPECT_EQ(VOQ::detail::RankedRayJoins(), before);
    }
    // Holes spread over the outline keep the even cells.
    const CRing2D<TypeParam> spread = MakeRegion<TypeParam>(Family::SquareGrille, 32, 1, false);
    const std::uint64_t before = VOQ::detail::RankedRayJoins();
    ExpectRaySameAsPlain(spread, &cases, "grille");
    EXPECT_EQ(VOQ::detail::RankedRayJoins(), before);
}
