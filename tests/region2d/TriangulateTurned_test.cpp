// Regions whose holes touch the outline or each other, turned by ordinary
// angles, mirrored and moved far from the origin: the triangulation covers
// them once as it does on the axes, taking holes that touch up to the
// rounding of the turned points as touching; never wrong triangles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "TurnedRegions.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using turned::Loops;
using turned::SPlace;

template <class T> SPlace RandomPlace(lattice::SRng& r)
{
    // Ordinary angles, and any.
    static const double kAngles[] = {0.03242, 0.3280, 0.5975, 0.71, 3.5895, 0.5235987755982988, 2.0};
    SPlace at;
    at.mirror = r.Below(2) == 1;
    at.angle = r.Below(2) ? kAngles[r.Below(7)] : 6.283185307179586 * r.Unit();
    // Whole numbers lose the touches by up to half a unit: drawn larger.
    at.scale = std::is_integral<T>::value ? 64 : (r.Below(3) == 0 ? 10 : 1);
    if (r.Below(2)) {
        const double far = std::is_same<T, float>::value ? 1e3 : 1e6;
        at.ox = far * (1 + r.Unit());
        at.oy = -far * (1 + r.Unit());
    }
    return at;
}

struct SCount {
    int cases = 0, wrong = 0, refused = 0;
};

// Every family in one coordinate type, through both calls; counts the
// regions given wrong triangles and those given none.
template <class T> void Sweep(int family, uint64_t seed, int regions, SCount* c)
{
    lattice::SRng r(seed);
    for (int n = 0; n < regions; ++n) {
        const Loops l = turned::Make(family, r);
        const SPlace at = RandomPlace<T>(r);
        const CRing2D<T> rg = turned::Place<T>(l, at);
        for (int idx = 0; idx < 2; ++idx) {
            int count = 0;
            const std::vector<CPt2D<T>> tri = turned::Cut(rg, idx == 1, &count);
            ++c->cases;
            EXPECT_EQ(tri.size(), 3u * static_cast<size_t>(count));
            if (tri.empty()) {
                ++c->refused;
                continue;
            }
            const ::testing::AssertionResult ok = turned::CoverOnce(l, at, rg, tri, r);
            if (!ok) {
                ++c->wrong;
                if (c->wrong <= 2)
                    ADD_FAILURE() << turned::FamilyName(family) << ", seed " << seed << " region " << n
                                  << (idx ? " TriangulateIdx" : " Triangulate") << " angle " << at.angle
                                  << (at.mirror ? " mirrored" : "") << " scaled by " << at.scale << " at ("
                                  << at.ox << ", " << at.oy << "): " << ok.message();
            }
        }
    }
}

// A 10-square with a 2 x 1 notch on its bottom side, and a 2 x 2 board
// whose two holes meet at its middle, turned by 0.03242 rad: the notch's
// corners and the holes' sides lie on the outline only up to rounding.
TEST(TriangulateTurned, NotchAndBoard)
{
    SPlace at;
    at.angle = 0.03242;
    const Loops notch = {turned::Rect(0, 0, 10, 10), {{2, 0}, {4, 0}, {4, 1}, {2, 1}}};
    const Loops board = {turned::Rect(0, 0, 2, 2), turned::Rect(0, 0, 1, 1), turned::Rect(1, 1, 2, 2)};
    for (const Loops* l : {&notch, &board}) {
        at.scale = l == &notch ? 1 : 10;
        for (int idx = 0; idx < 2; ++idx) {
            lattice::SRng r(7);
            int count = 0;
            const CRing2D<double> rd = turned::Place<double>(*l, at);
            EXPECT_TRUE(turned::CoverOnce(*l, at, rd, turned::Cut(rd, idx == 1, &count), r)) << idx;
            const CRing2D<float> rf = turned::Place<float>(*l, at);
            EXPECT_TRUE(turned::CoverOnce(*l, at, rf, turned::Cut(rf, idx == 1, &count), r)) << idx;
        }
    }
    // The notch as it comes from the drawing: area 98.
    CRing2D<double> rg({{0, 0},
                        {9.9947464985865, 0.32410249766531385},
                        {9.670644000921186, 10.318848996251813},
                        {-0.32410249766531385, 9.9947464985865}});
    rg.AddIRim({{1.9989492997173, 0.06482049953306276},
                {3.9978985994346, 0.12964099906612553},
                {3.9654883496680684, 1.1291156489247756},
                {1.9665390499507687, 1.0642951493917128}});
    std::vector<CPt2D<double>> tri;
    ASSERT_GT(rg.Triangulate(&tri), 0);
    double area = 0;
    for (size_t k = 0; k + 2 < tri.size(); k += 3)
        area += 0.5 * std::fabs((tri[k + 1].x - tri[k].x) * (tri[k + 2].y - tri[k].y) -
                                (tri[k + 1].y - tri[k].y) * (tri[k + 2].x - tri[k].x));
    EXPECT_NEAR(area, 98, 1e-9 * 98);
}

// A small region far from the origin, whose gaps are narrower than the
// rounding of its largest coordinate: its points are not pulled onto sides
// they only lie near, and its triangles add up to the region, as they did
// before rims touching up to rounding were split.
TEST(TriangulateTurned, SmallRegionFarAwayKeepsItsGaps)
{
    const Loops diamonds = {
        turned::Rect(0, 0, 4, 2), {{0, 1}, {1, 0}, {2, 1}, {1, 2}}, {{2, 1}, {3, 0}, {4, 1}, {3, 2}}};
    for (double far : {1e6, 1048576.5}) {
        SPlace at;
        at.angle = 0;
        at.ox = at.oy = far;
        lattice::SRng r(11);
        for (int idx = 0; idx < 2; ++idx) {
            int count = 0;
            const CRing2D<float> rf = turned::Place<float>(diamonds, at);
            EXPECT_TRUE(turned::CoverOnce(diamonds, at, rf, turned::Cut(rf, idx == 1, &count), r))
                << far << " " << idx;
            EXPECT_GT(count, 0) << far << " " << idx;
        }
    }
}

// Checkerboards of squares of 10 in an outline one square wider all round,
// turned as a drawing turns them (mirrored and moved far away too): the
// holes meet in exactly equal corner points, and the corners of the holes
// along a row lie on a line only up to the rounding of the turned points.
// The triangles cover the region once and add up to its area; none are
// refused.
TEST(TriangulateTurned, CheckerboardsCoveredOnce)
{
    const double angles[] = {0.3280, 0.5975, 0.314, 0.4062, 0.7202, 1.5052, 2.6042, 3.0752};
    int n = 0;
    for (int k : {5, 6, 7, 9, 12, 15})
        for (double angle : angles) {
            Loops l(1, turned::Rect(-10, -10, 10 * k + 10, 10 * k + 10));
            for (int y = 0; y < k; ++y)
                for (int x = y % 2; x < k; x += 2)
                    l.push_back(turned::Rect(10 * x, 10 * y, 10 * x + 10, 10 * y + 10));
            SPlace at;
            at.angle = angle;
            at.mirror = ++n % 3 == 0;
            at.ox = n % 4 == 0 ? 2.5e5 : 0;
            at.oy = -0.5 * at.ox;
            const CRing2D<double> rg = turned::Place<double>(l, at);
            int count = 0;
            const std::vector<CPt2D<double>> tri = turned::Cut(rg, true, &count);
            // The middle of every cell, and points near the corners of the
            // cells, lie in as many triangles as the board says.
            int wrong = 0;
            for (int y = -1; y <= k; ++y)
                for (int x = -1; x <= k; ++x)
                    for (const auto& [fx, fy] : {std::pair{4.1, 5.3}, {0.7, 0.3}, {9.6, 9.1}, {0.4, 9.3}}) {
                        const bool hole = x >= 0 && y >= 0 && x < k && y < k && (x + y) % 2 == 0;
                        const turned::P q = at.Apply({10.0 * x + fx, 10.0 * y + fy});
                        int in = 0;
                        bool onSide = false; // on a triangle's side: taken by either
                        for (size_t t = 0; t + 2 < tri.size(); t += 3) {
                            const auto side = [&](const CPt2D<double>& a, const CPt2D<double>& b) {
                                return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
                            };
                            const double u = side(tri[t], tri[t + 1]), v = side(tri[t + 1], tri[t + 2]),
                                         w = side(tri[t + 2], tri[t]);
                            in += (u > 0 && v > 0 && w > 0) || (u < 0 && v < 0 && w < 0);
                            onSide |= std::min({std::fabs(u), std::fabs(v), std::fabs(w)}) < 1e-6 &&
                                      ((u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0));
                        }
                        wrong += !onSide && in != (hole ? 0 : 1);
                    }
            EXPECT_EQ(wrong, 0) << k << " at " << angle;
            double area = 0;
            for (size_t t = 0; t + 2 < tri.size(); t += 3)
                area += 0.5 * std::fabs((tri[t + 1].x - tri[t].x) * (tri[t + 2].y - tri[t].y) -
                                        (tri[t + 1].y - tri[t].y) * (tri[t + 2].x - tri[t].x));
            const double want = 100.0 * ((k + 2) * (k + 2) - (k * k + 1) / 2);
            EXPECT_NEAR(area, want, 1e-9 * want) << k << " at " << angle;
        }
}

// A comb: 400 notches 1 x 0.5 along the lower side of an 801 x 4 plate,
// given as holes whose lower sides lie on the plate's, turned by ordinary
// angles, mirrored and moved far away, where they touch it only up to
// rounding (at some angles every hole's ray starts on that side). Through
// both calls, in double and float: points in the notches, beside them,
// above them, below the plate and in its upper band lie in as many
// triangles as the drawing says, and the triangles add up to the plate
// less the notches.
TEST(TriangulateTurned, CombCoveredOnce)
{
    constexpr int kNotches = 400;
    Loops l(1, turned::Rect(0, 0, 2 * kNotches + 1, 4));
    for (int k = 0; k < kNotches; ++k) l.push_back(turned::Rect(2 * k + 1, 0, 2 * k + 2, 0.5));
    // Drawn points, off every line through two corners, and how often each
    // is covered.
    std::vector<std::pair<turned::P, int>> drawn;
    for (int k = 0; k < kNotches; ++k)
        for (const auto& [dx, y, in] :
             {std::tuple{1.41, 0.23, 0}, {0.37, 0.29, 1}, {1.27, 0.81, 1}, {0.63, -0.21, 0}, {1.13, 3.17, 1}})
            drawn.push_back({{2 * k + dx, y}, in});
    const double want = 4.0 * (2 * kNotches + 1) - 0.5 * kNotches;
    const struct {
        double angle;
        bool mirror;
        double ox, oy;
    } places[] = {{0.5975, false, 0, 0},    {0.3280, false, 0, 0}, {0.5975, true, 0, 0},
                  {2.0, false, 2e5, -1e5},  {3.5895, true, 0, 0},  {0.5975, false, -3e5, 4e5},
                  {5.6857, false, 1e3, 1e3}};
    for (const auto& p : places) {
        SPlace at;
        at.angle = p.angle;
        at.mirror = p.mirror;
        at.ox = p.ox;
        at.oy = p.oy;
        const auto check = [&](const auto& rg, const char* type) {
            for (int idx = 0; idx < 2; ++idx) {
                int count = 0;
                const auto tri = turned::Cut(rg, idx == 1, &count);
                const std::string what = std::string(type) + " at " + std::to_string(p.angle) +
                                         (p.mirror ? " mirrored" : "") + (idx ? " (idx)" : "");
                double area = 0;
                for (size_t t = 0; t + 2 < tri.size(); t += 3) {
                    const auto &a = tri[t], &b = tri[t + 1], &c = tri[t + 2];
                    area += 0.5 * std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) -
                                            (double(b.y) - a.y) * (double(c.x) - a.x));
                }
                // Float points are rounded off the drawing by up to 3e-5.
                const bool single = std::is_same<std::decay_t<decltype(tri[0].x)>, float>::value;
                EXPECT_NEAR(area, want, (single ? 1e-5 : 1e-9) * want) << what;
                int wrong = 0;
                for (const auto& [d, in] : drawn) {
                    const turned::P q = at.Apply(d);
                    int cover = 0;
                    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
                        double s[3];
                        for (int e = 0; e < 3; ++e) {
                            const auto &a = tri[t + e], &b = tri[t + (e + 1) % 3];
                            s[e] = (double(b.x) - a.x) * (q.y - a.y) - (double(b.y) - a.y) * (q.x - a.x);
                        }
                        cover += (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0);
                    }
                    wrong += cover != in;
                }
                EXPECT_EQ(wrong, 0) << what;
            }
        };
        check(turned::Place<double>(l, at), "double");
        if (p.ox == 0 && !p.mirror) check(turned::Place<float>(l, at), "float");
    }
}

template <class T> class TriangulateTurnedSweep : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(TriangulateTurnedSweep, CoordTypes);

// Over several seeds a family: never triangles that miss or repeat area.
// Float and double regions, whose touches hold up to rounding, are
// covered but for a few whose sides, in line on the lattice and no longer
// quite in line turned, defeat every joining: those are refused. Whole
// numbers round the touches to crossings or gaps of half a unit: such
// regions may be refused, never cut wrong.
TYPED_TEST(TriangulateTurnedSweep, FamiliesCoveredOnce)
{
    using T = TypeParam;
    for (int f = 0; f < turned::kFamilies; ++f) {
        SCount c;
        for (uint64_t seed = 1; seed <= 4; ++seed) Sweep<T>(f, 1000 * seed + f, 12, &c);
        std::printf("  %-14s %-6s %3d cases: %3d wrong, %3d refused\n", turned::FamilyName(f),
                    std::is_integral<T>::value      ? "int"
                    : std::is_same<T, float>::value ? "float"
                                                    : "double",
                    c.cases, c.wrong, c.refused);
        EXPECT_EQ(c.wrong, 0) << turned::FamilyName(f);
        if (!std::is_integral<T>::value) { EXPECT_LE(c.refused, c.cases / 20) << turned::FamilyName(f); }
    }
}

} // namespace
