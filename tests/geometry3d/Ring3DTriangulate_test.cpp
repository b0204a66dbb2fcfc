// Planar 3D regions of many holes out of the axis planes: rounded to float,
// the points that lay on one line (the ends of the bridges along a row or a
// column of holes) lie a little off it, where float ear clipping can cut
// slivers that turn the wrong way. Their triangles must still cover the
// region once, judged exactly on the region as Triangulate flattens it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "region2d/GridRegions.h"
#include "voq/geometry3d/Ring3D.h"

using namespace VOQ;

namespace {

using P3 = CPt3D<float>;
using P2 = CPt2D<float>;
using I128 = __int128;

struct SIPt {
    int64_t x, y;
};

// Twice the signed area of (a, b, c), exact.
I128 Orient(const SIPt& a, const SIPt& b, const SIPt& c)
{
    return static_cast<I128>(b.x - a.x) * (c.y - a.y) - static_cast<I128>(b.y - a.y) * (c.x - a.x);
}

int Sign(I128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Float coordinates as integers, all scaled by one power of two.
struct SExact {
    int exp = 0; // value = integer * 2^exp
    bool ok = true;
    void Fit(float v)
    {
        if (v == 0) return;
        int e = 0;
        std::frexp(v, &e);
        exp = std::min(exp, e - 24);
    }
    int64_t Of(float v)
    {
        const double s = std::ldexp(static_cast<double>(v), -exp);
        if (std::fabs(s) > 0x1p60) ok = false;
        return static_cast<int64_t>(s);
    }
};

// Whether p lies strictly inside the loop (crossings to the right),
// exactly; on its boundary counts as not.
bool Inside(const SIPt& p, const std::vector<SIPt>& loop, bool* onSide)
{
    bool in = false;
    for (size_t i = 0; i < loop.size(); ++i) {
        const SIPt& a = loop[i];
        const SIPt& b = loop[(i + 1) % loop.size()];
        const I128 o = Orient(a, b, p);
        if (o == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y))
            *onSide = true;
        if ((a.y > p.y) != (b.y > p.y) && (Sign(o) > 0) == (b.y > a.y)) in = !in;
    }
    return in;
}

// A plate of cols x rows round holes (pts points each, 0 for squares),
// centres moved by up to `jitter`, lifted onto z = ax x + ay y, or (turn)
// turned by ax about x and then ay about y.
CRing3D<float> Plate(int cols, int rows, int pts, double ax, double ay, bool turn, uint32_t seed,
                     float jitter)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-jitter, jitter);
    const float pitch = 20;
    std::vector<std::vector<P2>> rims;
    rims.push_back(
        {{0, 0}, {cols * pitch + 4, 0}, {cols * pitch + 4, rows * pitch + 4}, {0, rows * pitch + 4}});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float x = 11 + pitch * c + u(g), y = 11 + pitch * r + u(g);
            std::vector<P2> h;
            if (pts == 0) {
                h = {{x - 7, y - 7}, {x + 7, y - 7}, {x + 7, y + 7}, {x - 7, y + 7}};
            } else {
                for (int a = 0; a < pts; ++a) {
                    const double t = 2 * 3.141592653589793 * a / pts;
                    h.emplace_back(static_cast<float>(x + 7 * std::cos(t)),
                                   static_cast<float>(y + 7 * std::sin(t)));
                }
            }
            rims.push_back(h);
        }
    const double ca = std::cos(ax), sa = std::sin(ax), cb = std::cos(ay), sb = std::sin(ay);
    const auto lift = [&](const std::vector<P2>& rim) {
        std::vector<P3> v;
        for (const P2& p : rim) {
            if (!turn) {
                v.emplace_back(p.x, p.y, static_cast<float>(ax * p.x + ay * p.y));
                continue;
            }
            const double x = p.x, y = ca * p.y, z = sa * p.y;
            v.emplace_back(static_cast<float>(cb * x + sb * z), static_cast<float>(y),
                           static_cast<float>(-sb * x + cb * z));
        }
        return v;
    };
    CRing3D<float> r3(lift(rims[0]));
    for (size_t k = 1; k < rims.size(); ++k) r3.AddIRim(lift(rims[k]));
    return r3;
}

// Whether the corners (three a triangle, source vertices) cover the region
// once in the plane it is flattened into: every triangle turns like the
// outer rim, exactly; their areas add up to the region's; and sample points
// lie in as many triangles as the region holds them (1 or 0).
::testing::AssertionResult CoversOnce(const CRing3D<float>& r3, const std::vector<P3>& corners, uint32_t seed,
                                      double rel = 1e-15)
{
    CRing2D<float> flat;
    RotateToXY(r3, &flat, nullptr, nullptr);
    const auto key = [](const P3& p) { return std::make_tuple(p.x, p.y, p.z); };
    std::map<std::tuple<float, float, float>, P2> at;
    SExact ex;
    for (int r = -1; r < r3.CountIRim(); ++r) {
        const std::vector<P3>& rim = r < 0 ? r3.ORim() : r3.IRim(r);
        const std::vector<P2>& f = r < 0 ? flat.ORim() : flat.IRim(r);
        for (size_t k = 0; k < rim.size(); ++k) {
            at.emplace(key(rim[k]), f[k]);
            ex.Fit(f[k].x);
            ex.Fit(f[k].y);
        }
    }
    const auto toI = [&](const P2& p) { return SIPt{ex.Of(p.x), ex.Of(p.y)}; };
    std::vector<std::vector<SIPt>> loops;
    for (int r = -1; r < flat.CountIRim(); ++r) {
        loops.emplace_back();
        for (const P2& p : r < 0 ? flat.ORim() : flat.IRim(r)) loops.back().push_back(toI(p));
    }
    // The region's area: the outer rim's less the holes', each exact.
    const auto area2 = [](const std::vector<SIPt>& l) {
        I128 a = 0;
        for (size_t i = 1; i + 1 < l.size(); ++i) a += Orient(l[0], l[i], l[i + 1]);
        return a;
    };
    const I128 outerA = area2(loops[0]);
    const int s = Sign(outerA);
    long double want = static_cast<long double>(outerA) * s;
    for (size_t h = 1; h < loops.size(); ++h) {
        const I128 a = area2(loops[h]);
        want -= static_cast<long double>(a < 0 ? -a : a);
    }
    if (corners.size() % 3 != 0) return ::testing::AssertionFailure() << corners.size() << " corners";
    std::vector<SIPt> tri;
    long double got = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        auto it = at.find(key(corners[k]));
        if (it == at.end())
            return ::testing::AssertionFailure() << "corner " << k << " is no vertex of the region";
        tri.push_back(toI(it->second));
    }
    if (!ex.ok) return ::testing::AssertionFailure() << "coordinates too far apart for the exact test";
    for (size_t t = 0; t < tri.size(); t += 3) {
        const I128 o = Orient(tri[t], tri[t + 1], tri[t + 2]);
        if (Sign(o) == -s)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " turns the wrong way";
        got += static_cast<long double>(o) * s;
    }
    if (std::fabs(static_cast<double>(got - want)) > rel * static_cast<double>(want))
        return ::testing::AssertionFailure()
               << "triangles' area " << static_cast<double>(got) << " of " << static_cast<double>(want);
    // Sample points, integers of the same scale, within the outer rim's box.
    int64_t x0 = loops[0][0].x, x1 = x0, y0 = loops[0][0].y, y1 = y0;
    for (const SIPt& p : loops[0]) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    std::mt19937_64 g(seed);
    std::uniform_int_distribution<int64_t> ux(x0, x1), uy(y0, y1);
    for (int n = 0; n < 200; ++n) {
        const SIPt p{ux(g), uy(g)};
        bool onSide = false;
        int want1 = Inside(p, loops[0], &onSide) ? 1 : 0;
        for (size_t h = 1; h < loops.size() && want1; ++h)
            if (Inside(p, loops[h], &onSide)) want1 = 0;
        int in = 0;
        for (size_t t = 0; t < tri.size(); t += 3) {
            const SIPt &a = tri[t], &b = tri[t + 1], &c = tri[t + 2];
            if (p.x < std::min({a.x, b.x, c.x}) || p.x > std::max({a.x, b.x, c.x}) ||
                p.y < std::min({a.y, b.y, c.y}) || p.y > std::max({a.y, b.y, c.y}))
                continue;
            const int u1 = Sign(Orient(a, b, p)), u2 = Sign(Orient(b, c, p)), u3 = Sign(Orient(c, a, p));
            if (u1 == 0 || u2 == 0 || u3 == 0) onSide = true;
            if (u1 == s && u2 == s && u3 == s) ++in;
        }
        if (onSide) continue;
        if (in != want1)
            return ::testing::AssertionFailure()
                   << "a point the region holds " << want1 << " times lies in " << in << " triangles";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Ring3DTriangulate, PlatesOfManyHolesOutOfTheAxisPlanesAreCoveredOnce)
{
    struct Case {
        int cols, rows, pts;
        double ax, ay;
        bool turn;
    };
    // Tilts whose rounding defeats the first joining (and often every float
    // one) at these sizes, tilts where it does not, and turned plates.
    const Case cases[] = {
        {8, 8, 36, 0.25, 0.125, false}, {7, 7, 0, 0.25, 0.125, false}, {9, 9, 24, 0.25, 0.125, false},
        {6, 6, 90, 0.75, -0.5, false},  {5, 5, 90, 1.5, 1.1, false},   {10, 10, 0, 1.5, 1.1, false},
        {8, 8, 24, 0.5, 0.3, true},     {12, 3, 36, -0.7, 0.2, false}, {6, 6, 36, 0.9, -0.4, true},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            // Seed 1 keeps the grid exact; the others move the holes a little.
            const CRing3D<float> r3 =
                Plate(c.cols, c.rows, c.pts, c.ax, c.ay, c.turn, seed, seed == 1 ? 0.f : 1.5f);
            std::vector<P3> corners;
            const int n = r3.Triangulate(&corners);
            ASSERT_EQ(static_cast<size_t>(n), corners.size());
            EXPECT_TRUE(CoversOnce(r3, corners, seed))
                << c.cols << " x " << c.rows << " holes of " << c.pts << " points, tilt " << c.ax << ", "
                << c.ay << (c.turn ? " turned" : "") << ", seed " << seed;
        }
}

TEST(Ring3DTriangulate, HolesTouchingInsideASideStayTouchingOutOfThePlane)
{
    // Staircase outlines with holes touching the outline or each other in a
    // point, some inside the other's side; tilted and rounded, such a point
    // lies a few units of the last place off that side, on either side.
    const double tilts[][2] = {{0.25, 0.125}, {0.7, -0.3}, {-1.3, 0.9}};
    for (uint32_t seed = 1; seed <= 18; ++seed) {
        rgtest::SGridRng r{seed * 2654435761u};
        std::vector<std::vector<P2>> loops;
        std::vector<int> depth;
        if (seed % 2)
            rgtest::GridRegion(r, &loops, &depth);
        else
            rgtest::SkylineRegion(r, &loops, &depth);
        for (const auto& t : tilts) {
            const auto lift = [&](const std::vector<P2>& rim) {
                std::vector<P3> v;
                for (const P2& p : rim) v.emplace_back(p.x, p.y, static_cast<float>(t[0] * p.x + t[1] * p.y));
                return v;
            };
            CRing3D<float> r3(lift(loops[0]));
            for (size_t k = 1; k < loops.size(); ++k)
                if (depth[k] == 1) r3.AddIRim(lift(loops[k]));
            std::vector<P3> corners;
            r3.Triangulate(&corners);
            // Split at the touches, the sides move by rounding: areas agree
            // up to that.
            EXPECT_TRUE(CoversOnce(r3, corners, seed, 1e-6))
                << "seed " << seed << ", tilt " << t[0] << ", " << t[1];
        }
    }
}

TEST(Ring3DTriangulate, PlateInTheXYPlaneKeepsThePlainTriangulation)
{
    // No turn: the rims pass to the 2D triangulation as they are.
    for (const bool down : {false, true}) {
        CRing3D<float> r3 = Plate(4, 4, 36, 0, 0, false, 2, 1.5f);
        if (down) {
            std::reverse(r3.ORim().begin(), r3.ORim().end());
            for (int h = 0; h < r3.CountIRim(); ++h) std::reverse(r3.IRim(h).begin(), r3.IRim(h).end());
        }
        CRing2D<float> flat;
        for (const P3& p : r3.ORim()) flat.ORim().emplace_back(p.x, p.y);
        for (int h = 0; h < r3.CountIRim(); ++h) {
            std::vector<P2> rim;
            for (const P3& p : r3.IRim(h)) rim.emplace_back(p.x, p.y);
            flat.AddIRim(rim);
        }
        std::vector<CPt2D<int>> idx;
        flat.TriangulateIdx(&idx);
        std::vector<P3> corners;
        ASSERT_EQ(r3.Triangulate(&corners), static_cast<int>(idx.size()));
        for (size_t k = 0; k < idx.size(); ++k) {
            const P3& want = idx[k].x == 0 ? r3.ORim()[idx[k].y] : r3.IRim(idx[k].x - 1)[idx[k].y];
            EXPECT_TRUE(corners[k] == want) << k;
        }
        EXPECT_TRUE(CoversOnce(r3, corners, 5)) << (down ? "facing down" : "facing up");
    }
}
