// Holes given more than once, and holes inside other holes: the region is
// the points inside the outline and in no hole, so such holes leave out
// nothing more, and the triangles cover the rest once.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "RegionTestUtil.h"
#include "voq/geometry2d/Distance.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/Triangulate.h"
#include "voq/region2d/detail/CoveredHoles.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using Loop = std::vector<CPt2D<double>>;

Loop Sq(double x0, double y0, double x1, double y1) { return rgtest::Square<double>(x0, y0, x1, y1); }

// The same cycle from its k-th point.
Loop From(Loop l, int k)
{
    std::rotate(l.begin(), l.begin() + k, l.end());
    return l;
}

Loop Back(Loop l) { return rgtest::Reversed(l); }

// Where a region is put: scaled, turned by `turn` radians about the
// origin, mirrored in x when asked, moved by (dx, dy), then rounded to T.
struct SPlace {
    const char* name;
    double scale, turn;
    bool mirror;
    double dx, dy;
};

template <class T> std::vector<CPt2D<T>> Put(const Loop& l, const SPlace& at)
{
    const double c = std::cos(at.turn), s = std::sin(at.turn);
    std::vector<CPt2D<T>> v;
    for (const CPt2D<double>& p : l) {
        const double x = (at.mirror ? -p.x : p.x) * at.scale, y = p.y * at.scale;
        const double u = c * x - s * y + at.dx, w = s * x + c * y + at.dy;
        v.emplace_back(static_cast<T>(std::is_integral<T>::value ? std::round(u) : u),
                       static_cast<T>(std::is_integral<T>::value ? std::round(w) : w));
    }
    return v;
}

template <class T> CPt2D<double> Wide(const CPt2D<T>& p) { return CPt2D<double>(p.x, p.y); }

// A rim's area from differences to o, exact far from the origin.
template <class T> double AreaAbout(const std::vector<CPt2D<T>>& r, const CPt2D<T>& o)
{
    double sum = 0;
    for (size_t k = 0; k < r.size(); ++k) {
        const CPt2D<T>&a = r[k], &b = r[(k + 1) % r.size()];
        sum += (double(a.x) - double(o.x)) * (double(b.y) - double(o.y)) -
               (double(a.y) - double(o.y)) * (double(b.x) - double(o.x));
    }
    return 0.5 * std::fabs(sum);
}

double SegDist(const CPt2D<double>& p, const CPt2D<double>& a, const CPt2D<double>& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The triangles as points, from both members, agree; every triangle turns
// with the outline; their area is want (relative 1e-9); and sample points
// clear of every rim are covered once where they lie inside the outline
// and in no hole (covered at least once counting the triangles' sides, at
// most once not counting them), else never.
template <class T> void ExpectCoversOnce(const CRing2D<T>& rg, double want, const std::vector<int>& gone)
{
    std::vector<CPt2D<int>> idx;
    std::vector<CPt2D<T>> tri;
    const int n = rg.TriangulateIdx(&idx);
    ASSERT_EQ(rg.Triangulate(&tri), n / 3);
    ASSERT_EQ(tri.size(), idx.size());
    ASSERT_GT(n, 0);
    const double s = VOQ::Area2(rg.ORim().data(), static_cast<int>(rg.ORim().size())) > 0 ? 1 : -1;
    std::vector<CPt2D<double>> pts;
    for (size_t k = 0; k < idx.size(); ++k) {
        const CPt2D<int> o = idx[k];
        ASSERT_TRUE(o.x >= 0 && o.x <= rg.CountIRim());
        // Holes left out get no entries; the others keep their numbers.
        EXPECT_EQ(std::count(gone.begin(), gone.end(), o.x - 1), 0) << "entry of hole " << o.x - 1;
        const auto& rim = o.x == 0 ? rg.ORim() : rg.IRim(o.x - 1);
        ASSERT_TRUE(o.y >= 0 && o.y < static_cast<int>(rim.size()));
        EXPECT_TRUE(rim[static_cast<size_t>(o.y)] == tri[k]);
        pts.push_back(Wide(tri[k]));
    }
    double sum = 0;
    for (size_t k = 0; k < pts.size(); k += 3) {
        const double a = VOQ::Area2(pts[k], pts[k + 1], pts[k + 2]);
        EXPECT_GE(a * s, 0) << "triangle " << k / 3 << " turns against the outline";
        sum += std::fabs(a);
    }
    EXPECT_NEAR(0.5 * sum, want, 1e-9 * want);

    std::vector<std::vector<CPt2D<double>>> rims;
    for (int r = -1; r < rg.CountIRim(); ++r) {
        rims.emplace_back();
        for (const CPt2D<T>& p : r < 0 ? rg.ORim() : rg.IRim(r)) rims.back().push_back(Wide(p));
    }
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& p : rims[0]) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const double clear = 1e-3 * (x1 - x0);
    int inRegion = 0;
    for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j) {
            const CPt2D<double> q(x0 + (x1 - x0) * (i + 0.31) / 41, y0 + (y1 - y0) * (j + 0.57) / 41);
            bool nearSide = false;
            for (const auto& l : rims)
                for (size_t k = 0; k < l.size() && !nearSide; ++k)
                    nearSide = SegDist(q, l[k], l[(k + 1) % l.size()]) < clear;
            if (nearSide) continue;
            bool in = VOQ::PointInPolygon(q, rims[0].data(), static_cast<int>(rims[0].size())) == 1;
            for (size_t h = 1; h < rims.size() && in; ++h)
                in = VOQ::PointInPolygon(q, rims[h].data(), static_cast<int>(rims[h].size())) == 0;
            inRegion += in;
            int closed = 0, open = 0;
            for (size_t k = 0; k < pts.size(); k += 3) {
                const double a = VOQ::Area2(pts[k], pts[k + 1], q), b = VOQ::Area2(pts[k + 1], pts[k + 2], q),
                             c = VOQ::Area2(pts[k + 2], pts[k], q);
                closed += (a * s >= 0 && b * s >= 0 && c * s >= 0);
                open += (a * s > 0 && b * s > 0 && c * s > 0);
            }
            if (in) {
                EXPECT_GE(closed, 1) << "(" << q.x << ", " << q.y << ") not covered";
                EXPECT_LE(open, 1) << "(" << q.x << ", " << q.y << ") covered twice";
            } else {
                EXPECT_EQ(closed, 0) << "(" << q.x << ", " << q.y << ") outside the region, covered";
            }
        }
    EXPECT_GT(inRegion, 100);
}

template <class T> class CoveredHolesTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(CoveredHolesTyped, CoordTypes);

const Loop kA = Sq(10, 10, 20, 20), kB = Sq(50, 50, 60, 60);

// A round hole of many points (read through an index of its edges).
Loop Round(double cx, double cy, double r, int n)
{
    Loop l;
    for (int k = 0; k < n; ++k)
        l.emplace_back(cx + r * std::cos(6.283185307179586 * k / n),
                       cy + r * std::sin(6.283185307179586 * k / n));
    return l;
}
const Loop kRound = Round(50, 50, 30, 96);
const double kRoundArea = 0.5 * std::fabs(VOQ::Area2(kRound.data(), 96));

// The cases on the outline (0, 0)-(100, 100); `area` is the region's in
// those units, `gone` the holes that add nothing (later copies, holes
// inside others).
struct SCase {
    const char* what;
    std::vector<Loop> holes;
    double area;
    std::vector<int> gone;
};

const SCase kCases[] = {
    {"one hole", {kA}, 9900, {}},
    {"a hole twice", {kA, kA}, 9900, {1}},
    {"a hole three times", {kA, kA, kA}, 9900, {1, 2}},
    {"two holes each twice", {kA, kA, kB, kB}, 9800, {1, 3}},
    {"two holes each twice, mixed", {kA, kB, kA, kB}, 9800, {2, 3}},
    {"a copy turned the other way", {kA, Back(kA)}, 9900, {1}},
    {"a copy from another point", {kA, From(kA, 2)}, 9900, {1}},
    {"copies from other points, either way",
     {From(Back(kB), 1), kA, From(kB, 3), Back(From(kA, 1)), kB},
     9800,
     {2, 3, 4}},
    {"a hole inside a hole", {Sq(20, 20, 50, 50), Sq(30, 30, 40, 40)}, 9100, {1}},
    {"inner hole first, turned the other way", {Back(Sq(30, 30, 40, 40)), Sq(20, 20, 50, 50)}, 9100, {0}},
    {"a hole inside a hole inside a hole",
     {Sq(35, 35, 45, 45), Sq(20, 20, 60, 60), Sq(30, 30, 50, 50)},
     8400,
     {0, 2}},
    {"holes inside an L-shaped hole, one in its notch",
     {rgtest::Pts<double>({{10, 10}, {70, 10}, {70, 30}, {30, 30}, {30, 70}, {10, 70}}), Sq(15, 15, 25, 25),
      Sq(40, 15, 60, 25), Sq(40, 40, 60, 60)},
     10000 - 2000 - 400,
     {1, 2}},
    {"holes inside a round hole of many points, one in its box's corner",
     {Sq(40, 40, 60, 60), kRound, Round(50, 50, 8, 40), Sq(22, 22, 26, 26)},
     10000 - kRoundArea - 16,
     {0, 2}},
    {"a hole inside a hole, and copies of both",
     {Sq(20, 20, 50, 50), Sq(30, 30, 40, 40), From(Sq(30, 30, 40, 40), 3), Back(Sq(20, 20, 50, 50)), kB},
     9000,
     {1, 2, 3}},
};

// Scaled (int), turned by ordinary angles, mirrored, far from the origin.
template <class T> std::vector<SPlace> Places()
{
    const bool isInt = std::is_integral<T>::value;
    const double scale = isInt ? 1000 : 1, far = isInt ? 1e8 : (std::is_same<T, float>::value ? 3e3 : 1e9);
    return {{"as given", scale, 0, false, 0, 0},
            {"turned by 30 degrees", scale, 0.5235987755982988, false, 0, 0},
            {"turned by 200 degrees, mirrored", scale, 3.490658503988659, true, 0, 0},
            {"turned by 73 degrees, far off", scale, 1.2740903539558606, false, far, -far}};
}

} // namespace

TYPED_TEST(CoveredHolesTyped, CopiesAndHolesInsideHolesAddNothing)
{
    using T = TypeParam;
    for (const SPlace& at : Places<T>())
        for (const SCase& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + ", " + at.name);
            CRing2D<T> rg(Put<T>(Sq(0, 0, 100, 100), at));
            for (const Loop& h : c.holes) rg.AddIRim(Put<T>(h, at));
            std::vector<int> keep;
            std::vector<int> wantKeep;
            for (int h = 0; h < rg.CountIRim(); ++h)
                if (std::count(c.gone.begin(), c.gone.end(), h) == 0) wantKeep.push_back(h);
            EXPECT_EQ(VOQ::detail::FindCoveredHoles(rg, &keep), !c.gone.empty());
            EXPECT_EQ(keep, c.gone.empty() ? std::vector<int>() : wantKeep);
            // The region's own area from its rounded points.
            double want = AreaAbout(rg.ORim(), rg.ORim()[0]);
            for (int h : wantKeep) want -= AreaAbout(rg.IRim(h), rg.ORim()[0]);
            EXPECT_NEAR(want, c.area * at.scale * at.scale, 1e-3 * want);
            ExpectCoversOnce(rg, want, c.gone);
        }
}

// The issue's own hole inside a hole: (4, 4)-(10, 10) holding (6, 6)-(8, 8)
// in (0, 0)-(20, 20), scaled by 1000: 400e6 less 36e6.
TEST(CoveredHoles, HoleInsideAHoleAddsNothingInInt)
{
    CRing2D<int> rg(rgtest::Square<int>(0, 0, 20000, 20000));
    rg.AddIRim(rgtest::Square<int>(4000, 4000, 10000, 10000));
    rg.AddIRim(rgtest::Square<int>(6000, 6000, 8000, 8000));
    ExpectCoversOnce(rg, 364e6, {1});
}

// Holes that only look alike, or that touch or cross the one around them,
// are all kept.
TEST(CoveredHoles, HolesNotCoveredAreKept)
{
    const struct {
        const char* what;
        std::vector<Loop> holes;
    } cases[] = {
        {"same box and count, other shape",
         {rgtest::Pts<double>({{0, 0}, {10, 0}, {10, 10}, {5, 2}}),
          rgtest::Pts<double>({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}},
        {"the same points in another order",
         {rgtest::Pts<double>({{0, 0}, {4, 0}, {10, 3}, {10, 10}, {0, 10}}),
          rgtest::Pts<double>({{0, 0}, {10, 3}, {4, 0}, {10, 10}, {0, 10}})}},
        {"a copy with the first point repeated", {Sq(0, 0, 10, 10), Sq(0, 0, 10, 10)}},
        {"inside, touching a side", {Sq(0, 0, 10, 10), Sq(0, 2, 5, 5)}},
        {"inside, at a corner", {Sq(0, 0, 10, 10), Sq(0, 0, 5, 5)}},
        {"crossing", {Sq(0, 0, 10, 10), Sq(5, 5, 15, 15)}},
        {"side by side", {Sq(0, 0, 10, 10), Sq(10, 0, 20, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRing2D<double> rg;
        for (const Loop& h : c.holes) rg.AddIRim(h);
        if (std::string(c.what) == "a copy with the first point repeated")
            rg.IRim(1).push_back(rg.IRim(1)[0]);
        std::vector<int> keep = {7};
        EXPECT_FALSE(VOQ::detail::FindCoveredHoles(rg, &keep));
        EXPECT_TRUE(keep.empty());
    }
}

// A panel of holes, some given again (from another point, either way) and
// some holding smaller holes, in random order, over several seeds.
TEST(CoveredHoles, PanelsWithCopiesAndHolesInsideHoles)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, 9);
        std::vector<Loop> holes;
        std::vector<char> extra;
        double area = 200.0 * 200.0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const double x = 4 + 24.5 * i, y = 4 + 24.5 * j, w = 3 + 0.8 * pick(rng);
                // An octagon, so that starts and directions matter.
                Loop h;
                for (int k = 0; k < 8; ++k) {
                    const double a = 0.7853981633974483 * k + 0.1;
                    h.emplace_back(x + w + w * std::cos(a), y + w + w * std::sin(a));
                }
                area -= 0.5 * std::fabs(VOQ::Area2(h.data(), 8));
                holes.push_back(h);
                extra.push_back(0);
                const int r = pick(rng);
                if (r < 2) {
                    holes.push_back(From(r == 0 ? h : Back(h), pick(rng) % 8));
                    extra.push_back(1);
                } else if (r < 4) {
                    holes.push_back(Sq(x + w - 1.5, y + w - 1.2, x + w + 1, y + w + 1.3));
                    extra.push_back(1);
                }
            }
        std::vector<size_t> order(holes.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        const SPlace at = {"turned", 1, 0.4, false, 500, -700};
        CRing2D<double> rg(Put<double>(Sq(0, 0, 200, 200), at));
        int extras = 0;
        for (size_t k : order) {
            rg.AddIRim(Put<double>(holes[k], at));
            extras += extra[k];
        }
        std::vector<int> keep;
        ASSERT_TRUE(VOQ::detail::FindCoveredHoles(rg, &keep));
        EXPECT_EQ(static_cast<int>(keep.size()), 64);
        EXPECT_GT(extras, 8);
        ExpectCoversOnce(rg, area, {});
    }
}

// Thousands of copies of one hole, given in both directions: one hole, found
// before the copies could stack in the joined polygon.
TEST(CoveredHoles, ThousandsOfCopiesAreOneHole)
{
    CRing2D<double> rg(rgtest::Square<double>(0, 0, 10, 10));
    std::vector<CPt2D<double>> hole = rgtest::Square<double>(4, 4, 6, 6);
    for (int k = 0; k < 3000; ++k) {
        rg.AddIRim(hole);
        std::reverse(hole.begin(), hole.end());
    }
    std::vector<CPt2D<int>> org;
    const int n = rg.TriangulateIdx(&org);
    ASSERT_GT(n, 0);
    double area = 0;
    const auto at = [&](const CPt2D<int>& o) { return o.x == 0 ? rg.ORim()[o.y] : rg.IRim(o.x - 1)[o.y]; };
    for (size_t k = 0; k + 2 < org.size(); k += 3) {
        EXPECT_TRUE(org[k].x <= 1 && org[k + 1].x <= 1 && org[k + 2].x <= 1);
        area += 0.5 * std::fabs(VOQ::Area2(at(org[k]), at(org[k + 1]), at(org[k + 2])));
    }
    EXPECT_NEAR(area, 96, 1e-9 * 96);
}
