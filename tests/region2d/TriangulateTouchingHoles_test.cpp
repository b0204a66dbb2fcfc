// Holes that touch the outline along its sides and meet each other at a
// point (a 2 x 2 board), and a hole inside another hole that touches it,
// turned by any angle, mirrored, scaled and moved far away: the triangles
// cover the region once, or there are none; never triangles that miss or
// repeat part of it given as an answer. Judged by where points lie, not
// only by the triangles' area.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "TurnedRegions.h"
#include "voq/region2d/Ring2D.h"

using VOQ::CPt2D;
using VOQ::CRing2D;

namespace {

using turned::Loops;
using turned::P;
using turned::SPlace;

// Whether (x, y) lies in the region the loops draw: inside the outline
// and in no hole (a hole inside another takes nothing more away); *near
// says whether it lies within `margin` of a side, where rounding decides.
bool InRegion(const Loops& l, double x, double y, double margin, bool* near)
{
    *near = false;
    for (const std::vector<P>& lp : l) *near = *near || turned::SideDistance(lp, x, y) < margin;
    bool in = turned::Winding(l[0], x, y) != 0;
    for (size_t h = 1; h < l.size() && in; ++h) in = turned::Winding(l[h], x, y) == 0;
    return in;
}

// How many triangles hold (x, y) strictly inside, and whether it lies on
// one's side up to `flat` (times that side's length).
template <class T>
int CoverCount(const std::vector<CPt2D<T>>& tri, const P& base, double x, double y, double flat, bool* onSide)
{
    int in = 0;
    *onSide = false;
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
        double d[3];
        for (int e = 0; e < 3; ++e) {
            const CPt2D<T>&a = tri[k + e], &b = tri[k + (e + 1) % 3];
            const double ax = double(a.x) - base.x, ay = double(a.y) - base.y;
            const double bx = double(b.x) - base.x, by = double(b.y) - base.y;
            d[e] = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            if (std::fabs(d[e]) <= flat * std::hypot(bx - ax, by - ay)) *onSide = true;
        }
        in += (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
    }
    return in;
}

// Judges triangles of a region that the loops `drawn` (placed, unrounded,
// in double) draw, of area `area`: none at all (refused) passes; else a
// grid of points over the region's box lies in as many triangles as the
// drawing says (1 inside, 0 outside and in holes), every triangle of more
// than rounding's area has its middle in the region and in no other
// triangle, and the areas add up.
template <class T>
::testing::AssertionResult CoveredOnceOrNone(const Loops& drawn, double area,
                                             const std::vector<CPt2D<T>>& tri, int count)
{
    if (tri.size() != 3u * static_cast<size_t>(std::max(count, 0)))
        return ::testing::AssertionFailure() << count << " triangles but " << tri.size() << " corners";
    if (count == 0) return ::testing::AssertionSuccess();
    // Differences about the outline's first point: far from the origin,
    // the coordinates themselves would swamp the region.
    const P base = drawn[0][0];
    Loops l = drawn;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (std::vector<P>& lp : l)
        for (P& p : lp) {
            p = P(p.x - base.x, p.y - base.y);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    const double extent = std::max(x1 - x0, y1 - y0);
    const double margin = 1e-3 * extent, flat = 1e-9 * extent;
    const int grid = 48;
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            // Steps off any simple fraction, so no sample sits on a diagonal
            // (offsets whose sum or difference is whole would put the samples
            // of a square box on one, as a board turned by a right angle has).
            const double x = x0 + (x1 - x0) * (i + 0.3819660112501051) / grid;
            const double y = y0 + (y1 - y0) * (j + 0.7548776662466927) / grid;
            bool near = false, onSide = false;
            const bool in = InRegion(l, x, y, margin, &near);
            if (near) continue;
            const int cover = CoverCount(tri, base, x, y, flat, &onSide);
            if (cover != (in ? 1 : 0) && !(onSide && cover < (in ? 1 : 0)))
                return ::testing::AssertionFailure() << count << " triangles; point (" << x << ", " << y
                                                     << ") from the outline's first point covered " << cover
                                                     << " times, expected " << (in ? 1 : 0);
        }
    double sum = 0;
    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
        P c[3];
        for (int e = 0; e < 3; ++e) c[e] = P(double(tri[k + e].x) - base.x, double(tri[k + e].y) - base.y);
        const double a2 = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        sum += 0.5 * std::fabs(a2);
        if (std::fabs(a2) < 1e-6 * extent * extent) continue; // a sliver along a side
        const double mx = (c[0].x + c[1].x + c[2].x) / 3, my = (c[0].y + c[1].y + c[2].y) / 3;
        bool near = false, onSide = false;
        if (!InRegion(l, mx, my, flat, &near) && !near)
            return ::testing::AssertionFailure()
                   << "triangle " << k / 3 << " of " << count << " has its middle outside the region";
        const int cover = CoverCount(tri, base, mx, my, flat, &onSide);
        if (cover > 1)
            return ::testing::AssertionFailure()
                   << "triangle " << k / 3 << " of " << count << " overlaps another at its middle";
    }
    // The rims' own area differs from the drawing's by the rounding of
    // their points, along their length.
    double mag = 0, length = 0;
    for (const std::vector<P>& lp : drawn)
        for (size_t i = 0; i < lp.size(); ++i) {
            const P &a = lp[i], &b = lp[(i + 1) % lp.size()];
            mag = std::max({mag, std::fabs(a.x), std::fabs(a.y)});
            length += std::hypot(b.x - a.x, b.y - a.y);
        }
    if (std::fabs(sum - area) > 1e-9 * area + 16 * std::numeric_limits<T>::epsilon() * mag * length)
        return ::testing::AssertionFailure() << count << " triangles of area " << sum << " for " << area;
    return ::testing::AssertionSuccess();
}

template <class T> std::vector<CPt2D<T>> Rim(const std::vector<P>& lp)
{
    std::vector<CPt2D<T>> v;
    for (const P& p : lp) v.emplace_back(static_cast<T>(p.x), static_cast<T>(p.y));
    return v;
}

template <class T> CRing2D<T> Region(const Loops& l)
{
    CRing2D<T> rg(Rim<T>(l[0]));
    for (size_t h = 1; h < l.size(); ++h) rg.AddIRim(Rim<T>(l[h]));
    return rg;
}

// The regions as a drawing gave them, turned by an angle.
const Loops kBoard = {{{0, 0},
                       {0.64917867825358055, 1.8917100844740808},
                       {-1.2425314062205004, 2.5408887627276613},
                       {-1.8917100844740808, 0.64917867825358055}},
                      {{0, 0},
                       {0.32458933912679028, 0.94585504223704042},
                       {-0.6212657031102502, 1.2704443813638306},
                       {-0.94585504223704042, 0.32458933912679028}},
                      {{-0.6212657031102502, 1.2704443813638306},
                       {-0.29667636398345987, 2.2162994236008711},
                       {-1.2425314062205004, 2.5408887627276613},
                       {-1.5671207453472906, 1.5950337204906209}}};

Loops HoleInTouchingHole(double inside)
{
    Loops l = {{{0, 0},
                {99.993956988879788, 1.0993478548936662},
                {98.894609133986123, 101.09330484377345},
                {-1.0993478548936662, 99.993956988879788}},
               {{9.8894609133986116, 10.109330484377345},
                {89.884626504502435, 10.988808768292278},
                {89.005148220587515, 90.9839743593961},
                {9.0099826294836785, 90.10449607548118}},
               {{9.5596565569305127, 40.107517581041279},
                {29.558447954706466, 40.327387152020016},
                {29.338578383727732, 60.326178549795969},
                {9.339786985951779, 60.106308978817232}}};
    // Moved along the outline's first side, into A.
    const double c = 99.993956988879788 / 100, s = 1.0993478548936662 / 100;
    for (P& p : l[2]) p = P(p.x + inside * c, p.y + inside * s);
    return l;
}

template <class T> class TouchingHolesTyped : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TouchingHolesTyped, FloatTypes);

// The regions that came out with triangles of the right area but the wrong
// places, through both calls and in both coordinate types.
TYPED_TEST(TouchingHolesTyped, DrawnRegionsCoveredOnceOrNone)
{
    using T = TypeParam;
    const struct {
        const char* what;
        Loops l;
        double area;
    } cases[] = {
        {"2 x 2 board", kBoard, 2},
        {"hole on a side of the hole round it", HoleInTouchingHole(0), 3600},
        {"hole 8e-15 inside the hole round it", HoleInTouchingHole(8e-15), 3600},
    };
    for (const auto& c : cases)
        for (int idx = 0; idx < 2; ++idx) {
            SCOPED_TRACE(std::string(c.what) + (idx ? ", TriangulateIdx" : ", Triangulate"));
            int count = 0;
            const CRing2D<T> rg = Region<T>(c.l);
            const std::vector<CPt2D<T>> tri = turned::Cut(rg, idx == 1, &count);
            EXPECT_TRUE(CoveredOnceOrNone(c.l, c.area, tri, count));
        }
}

// A 2 x 2 board: the cells of one diagonal are holes meeting at the middle,
// each along two sides of the outline; any start, either way round.
Loops Board(lattice::SRng& r)
{
    Loops l(1, turned::Rect(0, 0, 2, 2));
    const int parity = r.Below(2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            if ((x + y) % 2 != parity) continue;
            std::vector<P> hole = turned::Rect(x, y, x + 1, y + 1);
            if (r.Below(2)) std::reverse(hole.begin(), hole.end());
            std::rotate(hole.begin(), hole.begin() + r.Below(4), hole.end());
            l.push_back(hole);
        }
    if (r.Below(2)) std::reverse(l[0].begin(), l[0].end());
    if (r.Below(2)) std::swap(l[1], l[2]);
    return l;
}

// A 10-square with a hole of 8 and, inside that, a smaller square on one
// of its sides or in one of its corners, or a hair's breadth inside it,
// given before or after the hole round it.
Loops HoleInHole(lattice::SRng& r)
{
    Loops l = {turned::Rect(0, 0, 10, 10), turned::Rect(1, 1, 9, 9)};
    const double size = 1 + r.Below(4), at = 1 + (8 - size) * r.Unit();
    static const double kInside[] = {0, 0, 8e-16, 1e-6};
    const double in = kInside[r.Below(4)];
    std::vector<P> b;
    switch (r.Below(5)) {
    case 0: b = turned::Rect(1 + in, at, 1 + in + size, at + size); break;
    case 1: b = turned::Rect(9 - in - size, at, 9 - in, at + size); break;
    case 2: b = turned::Rect(at, 1 + in, at + size, 1 + in + size); break;
    case 3: b = turned::Rect(at, 9 - in - size, at + size, 9 - in); break;
    default: b = turned::Rect(1 + in, 1 + in, 1 + in + size, 1 + in + size); break;
    }
    if (r.Below(2)) std::reverse(b.begin(), b.end());
    std::rotate(b.begin(), b.begin() + r.Below(4), b.end());
    if (r.Below(2)) std::reverse(l[1].begin(), l[1].end());
    l.insert(r.Below(2) ? l.end() : l.begin() + 1, b);
    return l;
}

template <class T> SPlace Place(lattice::SRng& r)
{
    static const double kAngles[] = {0.0109937, 0.03242, 0.3280, 0.5975, 1.2402, 2.0, 3.5895};
    static const double kScales[] = {1e-6, 1e-3, 1, 7.25, 1e3, 1e9};
    SPlace at;
    at.mirror = r.Below(2) == 1;
    at.angle = r.Below(3) ? 6.283185307179586 * r.Unit() : kAngles[r.Below(7)];
    at.scale = kScales[r.Below(6)];
    // Far away, as far as the coordinates still draw the region: a
    // thousand times its size in double, ten in float.
    if (r.Below(2)) {
        const double far = at.scale * (std::is_same<T, float>::value ? 10 : 1000);
        at.ox = far * (1 + r.Unit());
        at.oy = -far * (1 + r.Unit());
    }
    return at;
}

template <class T> class TouchingHolesSweep : public ::testing::Test {};
TYPED_TEST_SUITE(TouchingHolesSweep, FloatTypes);

// Over several seeds each family, turned, mirrored, scaled and moved: the
// triangles cover the region once or there are none, through both calls.
TYPED_TEST(TouchingHolesSweep, CoveredOnceOrNone)
{
    using T = TypeParam;
    // The board goes wrong in few placements, and is cut quickly: more of
    // them. A hole inside a touching hole is mostly refused, after every
    // joining is tried.
    const struct {
        const char* what;
        Loops (*make)(lattice::SRng&);
        double area;
        int regions;
        bool mostlyCovered;
    } families[] = {{"2 x 2 board", Board, 2, 50, true},
                    {"hole in a touching hole", HoleInHole, 36, 20, false}};
    for (const auto& f : families) {
        int cases = 0, refused = 0, wrong = 0;
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            lattice::SRng r(7919 * seed + (f.make == Board ? 0 : 1));
            for (int n = 0; n < f.regions; ++n) {
                const Loops l = f.make(r);
                const SPlace at = Place<T>(r);
                Loops placed = l;
                for (std::vector<P>& lp : placed)
                    for (P& p : lp) p = at.Apply(p);
                const CRing2D<T> rg = turned::Place<T>(l, at);
                for (int idx = 0; idx < 2; ++idx) {
                    int count = 0;
                    const std::vector<CPt2D<T>> tri = turned::Cut(rg, idx == 1, &count);
                    ++cases;
                    refused += count == 0;
                    const ::testing::AssertionResult ok =
                        CoveredOnceOrNone(placed, f.area * at.scale * at.scale, tri, count);
                    if (!ok && ++wrong <= 3)
                        ADD_FAILURE() << f.what << ", seed " << seed << " region " << n
                                      << (idx ? " TriangulateIdx" : " Triangulate") << " angle " << at.angle
                                      << (at.mirror ? " mirrored" : "") << " scaled by " << at.scale
                                      << " at (" << at.ox << ", " << at.oy << "): " << ok.message();
                }
            }
        }
        std::printf("  %-24s %-6s %4d cases: %3d wrong, %3d refused\n", f.what,
                    std::is_same<T, float>::value ? "float" : "double", cases, wrong, refused);
        EXPECT_EQ(wrong, 0) << f.what;
        if (f.mostlyCovered) { EXPECT_LE(refused, cases / 20) << f.what; }
    }
}

} // namespace

namespace {

// A turned comb (notches along the plate's lower side, touching it up to
// rounding) with a hole inside a touching hole above it: no triangles, as
// for that hole alone; without the inner hole, covered once. With this
// many notches the first joining gives up on its bound and the region
// split at its near points is not covered, before every other joining is
// tried.
TEST(TouchingHoles, CombWithHoleInTouchingHole)
{
    using T = double;
    constexpr int kNotches = 600;
    Loops l(1, turned::Rect(0, 0, 2 * kNotches + 1, 40));
    for (int k = 0; k < kNotches; ++k) l.push_back(turned::Rect(2 * k + 1, 0, 2 * k + 2, 0.5));
    l.push_back(turned::Rect(10, 10, 30, 30));
    const double area = 40.0 * (2 * kNotches + 1) - 0.5 * kNotches - 400;
    const struct {
        bool inner, idx, mirror;
    } cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        Loops drawn = l;
        if (c.inner) drawn.push_back(turned::Rect(10, 15, 15, 20));
        SPlace at;
        at.angle = 0.5975;
        at.mirror = c.mirror;
        Loops placed = drawn;
        for (std::vector<P>& lp : placed)
            for (P& p : lp) p = at.Apply(p);
        SCOPED_TRACE(std::string(c.inner ? "inner hole" : "no inner hole") + (c.mirror ? ", mirrored" : "") +
                     (c.idx ? ", TriangulateIdx" : ", Triangulate"));
        int count = 0;
        const std::vector<CPt2D<T>> tri = turned::Cut(turned::Place<T>(drawn, at), c.idx, &count);
        EXPECT_TRUE(CoveredOnceOrNone(placed, area, tri, count));
        EXPECT_EQ(count == 0, c.inner);
    }
}

} // namespace
