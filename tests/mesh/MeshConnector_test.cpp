/*
 * Exercises CMesh's connector generation, which joins two cut parts. Given a connector set by
 * SetConnector, the generators produce outline loops for parts A and B, triangle soups appended to
 * each part, and separate key solids. They work from 3D section loops (GenConnector), from a 2D
 * region with an outline that follows it (GenNativeConn) or with polygonal ones placed on a raster
 * (GenNonNatConn), and from a single face (GenConnFace); the raster position pickers GenConnPos
 * and GenSurfPos are tested too. Out gathers everything one call fills. Two MeshConnPos tests
 * compare recorded counts and hashes of the chosen positions, so any change in which positions are
 * chosen or in their order fails them.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "MeshCutTestUtil.h"
#include "ShapeSoups.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

using namespace VOQ;
using meshtest::BoxSoup;

namespace {

using P = CPt3D<float>;
using P2 = CPt2D<float>;
using Loops = std::vector<std::vector<P>>;
using Soup = std::vector<float>;

// A row-major 3 x 3 identity, passed where the generators take a 9-float matrix. The outlines then
// keep the region's own x and y, and z comes from the height argument.
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

CMesh<float> Cube(float side)
{
    const Soup s = BoxSoup(0, 0, 0, side, side, side);
    return CMesh<float>(s.data(), static_cast<int>(s.size()));
}

// A square with an outer rim only, no holes.
CRing2D<float> SquareRegion(float a, float b)
{
    return CRing2D<float>(std::vector<P2>{P2(a, a), P2(b, a), P2(b, b), P2(a, b)});
}

Loops SquareLoop(float a, float b, float z) { return {{P(a, a, z), P(b, a, z), P(b, b, z), P(a, b, z)}}; }

// The mean is taken in double. For the corners of a regular polygon it is the polygon's centre.
P Centroid(const std::vector<P>& loop)
{
    double x = 0, y = 0, z = 0;
    for (const P& p : loop) {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = static_cast<double>(loop.size());
    return P(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n));
}

// The xy distance from the centroid to the first point. For a regular polygon this is the
// circumradius, for example 0.707 × 5 for a square connector of size 5.
double Radius(const std::vector<P>& loop)
{
    const P c = Centroid(loop);
    return std::hypot(loop[0].x - c.x, loop[0].y - c.y);
}

// Reads every third float starting at from + 2, the z of each point. With from = 90 it skips the
// first 10 triangles. An empty soup gives −1e30.
float MaxZ(const Soup& s, size_t from = 0)
{
    float m = -1e30f;
    for (size_t i = from + 2; i < s.size(); i += 3) m = std::max(m, s[i]);
    return m;
}

// Every output a generator call can fill: loops and soups for parts A and B, and the key solids.
struct Out {
    Loops a, b;
    Soup sa, sb;
    std::vector<Soup> keys;
};

} // namespace

// Type none, zero q, zero size and negative size each yield nothing. The two stale loops in a are
// cleared, but sa keeps its three floats, so part soups are only appended to.
TEST(MeshConnector, NothingWithoutSettings)
{
    const struct {
        EConnectorType type;
        float size;
        double q;
    } cases[] = {{ConnNone, 5, 1}, {ConnPeg, 5, 0}, {ConnPeg, 0, 1}, {ConnKey, -1, 1}};
    for (const auto& c : cases) {
        CMesh<float> m = Cube(30);
        m.SetConnector(c.type, ShapeSquare, 0, c.size, c.q, 0, 0, 1);
        Out o;
        o.a.resize(2);
        o.sa = {1, 2, 3};
        m.GenConnector(P(0, 0, 1), SquareLoop(0, 30, 15), &o.a, &o.b, &o.sa, &o.sb, &o.keys);
        EXPECT_TRUE(o.a.empty() && o.b.empty() && o.sb.empty() && o.keys.empty());
        EXPECT_EQ(o.sa.size(), 3u);
    }
}

// A 40 x 40 square estimates 10, and a ring of radii 20 and 10 estimates 10/3.
TEST(MeshConnector, EstDeflateAndSurfaceHeight)
{
    const CMesh<float> m = Cube(1);
    EXPECT_FLOAT_EQ(m.EstDeflate(SquareRegion(0, 40)), 10.0f);

    CRing2D<float> ring;
    std::vector<P2> outer, inner;
    for (int i = 0; i < 36; ++i) {
        const double a = i * 3.14159265358979 / 18;
        outer.emplace_back(static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a)));
        inner.emplace_back(static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)));
    }
    ring.SetORim(outer);
    ring.AddIRim(inner);
    EXPECT_NEAR(m.EstDeflate(ring), 10.0 / 3, 1e-5);

    // A region no probe line crosses twice has no chord to take a median of.
    EXPECT_EQ(m.EstDeflate(CRing2D<float>(std::vector<P2>{P2(0, 0), P2(1, 0)})), 0.0f);

    // Heights are given per corner of the outer rim. Corner (10, 0) is the second, so it reads 2,
    // and the centre (5, 5) reads 2.5, the mean of 1, 2, 3 and 4.
    const CRing2D<float> sq = SquareRegion(0, 10);
    const std::vector<std::vector<float>> h = {{1, 2, 3, 4}};
    EXPECT_EQ(m.GetSurfZ(P2(10, 0), sq, h), 2.0f);
    EXPECT_FLOAT_EQ(m.GetSurfZ(P2(5, 5), sq, h), 2.5f);
}

// The 40-wide region at height 50 yields outlines 20 wide, the square inset by 10 per side (its
// EstDeflate). With q > 0, a fit of 0.5 shrinks A and grows B by 0.5 per side (19 and 21). A
// negative fit or a negative q swaps which one is narrower.
TEST(MeshConnector, NativeOutlinesFollowTheInsetAndFit)
{
    const struct {
        float fit;
        double q;
        double sideA, sideB;
    } cases[] = {{0, 1, 20, 20}, {0.5f, 1, 19, 21}, {-0.5f, 1, 21, 19}, {0.5f, -1, 21, 19}};
    for (const auto& c : cases) {
        CMesh<float> m = Cube(100);
        m.SetConnector(ConnPeg, ShapeNative, 0, 5, c.q, c.fit, 0, 1);
        Out o;
        ASSERT_TRUE(m.GenNativeConn(P(0, 0, 1), kIdentity, 50, SquareRegion(0, 40), nullptr, &o.a, &o.b,
                                    &o.sa, &o.sb, &o.keys));
        ASSERT_EQ(o.a.size(), 1u);
        ASSERT_EQ(o.b.size(), 1u);
        auto side = [](const std::vector<P>& l) {
            float lo = 1e9f, hi = -1e9f;
            for (const P& p : l) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            return hi - lo;
        };
        EXPECT_NEAR(side(o.a[0]), c.sideA, 1e-4);
        EXPECT_NEAR(side(o.b[0]), c.sideB, 1e-4);
        // Recess 10 q deep in the part it belongs to, the peg 9 |q| high.
        const Soup& recess = c.q > 0 ? o.sa : o.sb;
        const Soup& peg = c.q > 0 ? o.sb : o.sa;
        if (c.q > 0) {
            EXPECT_FLOAT_EQ(MaxZ(recess), 60.0f);
            EXPECT_FLOAT_EQ(MaxZ(peg), 59.0f);
        } else {
            // With q = −1 the recess lies below the cut, down to 50 − 10 = 40.
            float lo = 1e9f;
            for (size_t i = 2; i < recess.size(); i += 3) lo = std::min(lo, recess[i]);
            EXPECT_FLOAT_EQ(lo, 40.0f);
        }
    }
}

// A fit of 20 exceeds the inset of 10, so no outline is left. GenNativeConn returns false and
// writes none of the outputs.
TEST(MeshConnector, NativeTooThinFallsBack)
{
    CMesh<float> m = Cube(100);
    m.SetConnector(ConnPeg, ShapeNative, 0, 5, 1, 20, 0, 1); // fit beyond the inset
    Out o;
    EXPECT_FALSE(m.GenNativeConn(P(0, 0, 1), kIdentity, 50, SquareRegion(0, 40), nullptr, &o.a, &o.b, &o.sa,
                                 &o.sb, &o.keys));
    EXPECT_TRUE(o.a.empty() && o.sa.empty() && o.sb.empty());
    // Through the entry point the region then gets square polygonal ones.
    m.GenConnector(P(0, 0, 1), SquareLoop(0, 40, 50), &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    EXPECT_EQ(o.a[0].size(), 4u);
}

// A key gives A and B the same outline, and a null key output is accepted.
TEST(MeshConnector, NativeKeyWithoutKeyPieces)
{
    CMesh<float> m = Cube(100);
    m.SetConnector(ConnKey, ShapeNative, 0, 5, 1, 0, 0, 1);
    Out o;
    ASSERT_TRUE(m.GenNativeConn(P(0, 0, 1), kIdentity, 50, SquareRegion(0, 40), nullptr, &o.a, &o.b, &o.sa,
                                &o.sb, nullptr));
    EXPECT_EQ(o.a, o.b);
    EXPECT_FALSE(o.sa.empty());
    EXPECT_FALSE(o.sb.empty());
}

TEST(MeshConnector, RecessThroughAThinPartIsHalved)
{
    // Part A is a slab 7 thick above the cut: a recess of 10 would break
    // through its top, one of 5 does not, and the peg follows the half depth.
    CMesh<float> m = Cube(100);
    m.SetConnector(ConnPeg, ShapeNative, 0, 5, 1, 0, 0, 1);
    Out o;
    // Part A's slab spans z 50 to 57, with its bottom side (the first 18 floats) removed.
    o.sa = BoxSoup(-10, -10, 50, 50, 50, 57);
    o.sa.erase(o.sa.begin(), o.sa.begin() + 18); // open on the cut plane, as a cut leaves it
    ASSERT_TRUE(m.GenNativeConn(P(0, 0, 1), kIdentity, 50, SquareRegion(0, 40), nullptr, &o.a, &o.b, &o.sa,
                                &o.sb, &o.keys));
    // Starting at float 90 skips the slab's 10 triangles, so only the added recess counts. It
    // reaches 50 + 10/2 = 55, and the peg is half a unit lower at 54.5.
    EXPECT_FLOAT_EQ(MaxZ(o.sa, 90), 55.0f);
    EXPECT_FLOAT_EQ(MaxZ(o.sb), 54.5f);
}

// With count 0 and size 5 in a 30 x 30 region at height 15, square connectors are placed in
// passes. The recess in A reaches 20 and the peg in B 19.5, and each connector adds one hole to
// the region.
TEST(MeshConnector, PolygonalPassesOnASquareOf30)
{
    CMesh<float> m = Cube(30);
    m.SetConnector(ConnPeg, ShapeSquare, 0, 5, 1, 0, 0, 1);
    Out o;
    CRing2D<float> region = SquareRegion(0, 30);
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 15, &region, nullptr, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    EXPECT_EQ(o.a.size(), o.b.size());
    EXPECT_EQ(region.CountIRim(), static_cast<int>(o.a.size()));
    EXPECT_NEAR(Radius(o.a[0]), 0.707 * 5, 1e-4);
    EXPECT_EQ(o.a[0].size(), 4u);
    EXPECT_FLOAT_EQ(MaxZ(o.sa), 20.0f);
    EXPECT_FLOAT_EQ(MaxZ(o.sb), 19.5f);
    std::vector<double> sizes;
    // The sizes are 5, 4.5, 4.05 and so on, each 0.9 of the last, down to about 2.66: seven in
    // all. Every loop's size, recovered from its radius, must be one of them.
    for (float s = 5; s >= 2.5f; s *= 0.9f) sizes.push_back(s);
    EXPECT_EQ(sizes.size(), 7u);
    for (const auto& loop : o.a) {
        const double r = Radius(loop) / 0.707;
        EXPECT_TRUE(
            std::any_of(sizes.begin(), sizes.end(), [r](double s) { return std::fabs(s - r) < 1e-3; }))
            << "size " << r;
    }

    // Keys: one pass at size 5 only.
    m.SetConnector(ConnKey, ShapeSquare, 0, 5, 1, 0, 0, 1);
    // Keys run only the first pass. Every loop has radius 0.707 × 5, and there is one key per
    // loop.
    Out k;
    region = SquareRegion(0, 30);
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 15, &region, nullptr, &k.a, &k.b, &k.sa, &k.sb, &k.keys);
    ASSERT_FALSE(k.a.empty());
    EXPECT_EQ(k.keys.size(), k.a.size());
    for (const auto& loop : k.a) EXPECT_NEAR(Radius(loop), 0.707 * 5, 1e-4);

    // A single connector when the count is 1.
    m.SetConnector(ConnPeg, ShapeSquare, 1, 5, 1, 0, 0, 1);
    Out one;
    region = SquareRegion(0, 30);
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 15, &region, nullptr, &one.a, &one.b, &one.sa, &one.sb, &one.keys);
    EXPECT_EQ(one.a.size(), 1u);
}

// Corners and radius factor per shape; the factor times the size is the radius of the corners.
// Native and out-of-range values (12 and −1) fall back to a square.
TEST(MeshConnector, PolygonalOutlinesByShapeAndFit)
{
    const struct {
        EConnectorShape shape;
        float fit;
        size_t corners;
        double factor;
    } cases[] = {{ShapeTriangle, 0, 3, 0.707},
                 {ShapePentagon, 0, 5, 0.681},
                 {ShapeOctagon, 0, 8, 0.6033},
                 {ShapeCircle, 0.2f, 36, 0.5},
                 {ShapeFlatCircle, -0.2f, 24, 0.5},
                 {ShapeNative, 0, 4, 0.707},
                 {static_cast<EConnectorShape>(12), 0, 4, 0.707},
                 {static_cast<EConnectorShape>(-1), 0, 4, 0.707}};
    for (const auto& c : cases) {
        CMesh<float> m = Cube(30);
        m.SetConnector(ConnPeg, c.shape, 1, 5, 1, c.fit, 0, 1);
        Out o;
        CRing2D<float> region = SquareRegion(0, 30);
        m.GenNonNatConn(P(0, 0, 1), kIdentity, 15, &region, nullptr, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
        ASSERT_EQ(o.a.size(), 1u);
        ASSERT_EQ(o.a[0].size(), c.corners);
        // For example, the circle case gives r = 0.5 × 5 = 2.5.
        const double r = c.factor * 5;
        // The centre is the raster pixel the loops were made around; the
        // hole in the region is at r + |fit| whatever the sign.
        const auto& hole = region.IRim(0);
        double sx = 0, sy = 0;
        for (const P2& p : hole) {
            sx += p.x;
            sy += p.y;
        }
        const P2 hc(static_cast<float>(sx / hole.size()), static_cast<float>(sy / hole.size()));
        // For the circle with fit 0.2: A lies at 2.3, B at 2.7, and the hole at 2.7.
        if (c.shape != ShapeFlatCircle) {
            EXPECT_NEAR(std::hypot(o.a[0][0].x - hc.x, o.a[0][0].y - hc.y), r - c.fit, 1e-3);
            EXPECT_NEAR(std::hypot(o.b[0][0].x - hc.x, o.b[0][0].y - hc.y), r + c.fit, 1e-3);
            EXPECT_NEAR(std::hypot(hole[0].x - hc.x, hole[0].y - hc.y), r + std::fabs(c.fit), 1e-3);
        } else {
            // Corners 0 to 230 degrees in steps of 10, closed by a chord.
            const P2 h0 = hole[0], h1 = hole[1];
            // The flat circle's hole lies at 2.5 + 0.2 = 2.7, so neighbouring corners 10 degrees
            // apart are 2 × 2.7 × sin 5° apart.
            const double step = std::hypot(h1.x - h0.x, h1.y - h0.y);
            EXPECT_NEAR(step, 2 * (r + 0.2) * std::sin(3.14159265358979 / 36), 1e-3);
        }
    }
}

// A square with corner radius 2 around (10, 10, 15), along +z. The far-face corners must land at
// radius 0.4 and z 19 without a peg, and at radius 0.56 and z 18.6 with one.
TEST(MeshConnector, ConeCornersNarrowTowardTheCentre)
{
    CMesh<float> m = Cube(30);
    m.SetConnector(ConnConePeg, ShapeSquare, 0, 5, 1, 0, 7, 1);
    const P centre(10, 10, 15);
    for (bool peg : {false, true}) {
        std::vector<P> poly = {P(12, 10, 15), P(10, 12, 15), P(8, 10, 15), P(10, 8, 15)};
        Soup s;
        ASSERT_TRUE(m.GenConnFace(peg, 4, P(0, 0, 1), centre, poly, &s));
        // Far face: the last two triangles.
        ASSERT_GE(s.size(), 18u);
        for (size_t i = s.size() - 18; i < s.size(); i += 3) {
            EXPECT_NEAR(std::hypot(s[i] - 10, s[i + 1] - 10), peg ? 0.56 : 0.4, 1e-5);
            EXPECT_FLOAT_EQ(s[i + 2], peg ? 18.6f : 19.0f);
        }
    }
    // A two-point polygon cannot make a face, so GenConnFace returns false.
    std::vector<P> two = {P(0, 0, 0), P(1, 0, 0)};
    Soup s;
    EXPECT_FALSE(m.GenConnFace(false, 1, P(0, 0, 1), centre, two, &s));
}

TEST(MeshConnector, CurvedRegionStillGetsPatches)
{
    // A region too small for a key of size 10, with heights that vary: the
    // patches alone reach the loops and both soups, mirrored.
    CMesh<float> m = Cube(30);
    m.SetConnector(ConnKey, ShapeSquare, 0, 10, 1, 0, 0, 1);
    CRing2D<float> region = SquareRegion(0, 6);
    // Corner heights that vary make the region curved, which brings in the patches.
    std::vector<std::vector<float>> heights = {{0, 1, 2, 1}};
    Out o;
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &region, &heights, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    EXPECT_EQ(o.a.size(), o.b.size());
    // Each patch is one triangle: 9 floats in each soup and a 3-point loop.
    EXPECT_EQ(o.sa.size(), 9 * o.a.size());
    EXPECT_EQ(o.sb.size(), o.sa.size());
    for (const auto& t : o.a) EXPECT_EQ(t.size(), 3u);
    // Part A's patch faces against the normal on an outward mesh.
    const double nz = (o.sa[3] - o.sa[0]) * (o.sa[7] - o.sa[1]) - (o.sa[4] - o.sa[1]) * (o.sa[6] - o.sa[0]);
    EXPECT_LT(nz, 0);
    // sb holds the same triangle with its corners reversed: corner k of sa is corner 2 − k of sb.
    for (size_t i = 0; i < 9; i += 3) EXPECT_EQ(o.sa[i], o.sb[6 - i]);
}

// A 7 x 7 block of ones at x, y 2..8 in an 11 x 11 mask with cell size 1. Spacing 1 or 3 chooses
// only the centre. Spacing 2 adds the four points two cells off diagonally, after the centre, in
// row-major order. The stale (0, 0) is cleared from the output.
TEST(MeshConnPos, BlockMask)
{
    std::vector<char> mask(121, 0);
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x) mask[static_cast<size_t>(y * 11 + x)] = 1;
    const CRect<float> rect(0, 0, 11, 11);
    const struct {
        int spacing;
        std::vector<CPt2D<int>> expect;
    } cases[] = {{1, {{5, 5}}}, {3, {{5, 5}}}, {2, {{5, 5}, {3, 3}, {7, 3}, {3, 7}, {7, 7}}}};
    for (const auto& c : cases) {
        CMesh<float> m;
        m.SetConnector(ConnPeg, ShapeSquare, 0, 1, 1, 0, 0, c.spacing);
        std::vector<CPt2D<int>> out = {{0, 0}};
        m.GenConnPos(mask.data(), 11, 11, 1, rect, {}, &out);
        EXPECT_EQ(out, c.expect) << "spacing " << c.spacing;
    }

    // A placed connector of size 5 keeps 4 sizes (20) clear around it.
    CMesh<float> m;
    std::vector<CPt2D<int>> out;
    // A size-5 connector at (25, 25) clears 20 around it, which covers every block pixel.
    m.GenConnPos(mask.data(), 11, 11, 5, rect, {P(25, 25, 5)}, &out);
    EXPECT_TRUE(out.empty());
    m.GenConnPos(mask.data(), 11, 11, 5, rect, {P(15, 15, 1)}, &out);
    ASSERT_FALSE(out.empty());
    // With a size-1 connector at (15, 15), every chosen cell centre stays at least 4 units from
    // it.
    for (const auto& p : out) EXPECT_GE(std::hypot(p.x * 5.0 - 15, p.y * 5.0 - 15), 4.0);

    // The same bytes read as a 4 x 30 raster give no position.
    m.GenConnPos(mask.data(), 4, 30, 1, rect, {}, &out);
    EXPECT_TRUE(out.empty());
}

namespace {

// A raster of the shape inside(x, y): 1 inside, 2 on the outside pixels
// next to it (a rim), 0 elsewhere.
template <class F> std::vector<char> ShapeMask(int w, int h, F inside)
{
    // The first pass marks the inside. The second turns each remaining zero with an inside
    // 8-neighbour into 2, checking bounds so border pixels are handled.
    std::vector<char> m(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto at = [&](int x, int y) -> char& { return m[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y)) at(x, y) = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) != 0) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < w && v < h && inside(u, v)) at(x, y) = 2;
                }
        }
    return m;
}

} // namespace

TEST(MeshConnPos, ChoicesOnATableOfSections)
{
    // The positions, their order and the ties on sections of many kinds:
    // long strips (where many connectors fit), discs, rings, an L with
    // connectors placed before, and random blobs.
    std::uint64_t seed = 12345;
    // A 64-bit linear congruential step whose high bits give the value, so the blobs come out the
    // same on every run.
    auto rnd = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    std::vector<std::vector<int>> blobs;
    for (int b = 0; b < 2; ++b) {
        blobs.emplace_back();
        // Each blob is 12 discs with centres below (90, 50) and radii 3 to 11.
        for (int k = 0; k < 12; ++k) blobs.back().insert(blobs.back().end(), {rnd(90), rnd(50), 3 + rnd(9)});
    }
    auto blob = [&blobs](int b) {
        return [&blobs, b](int x, int y) {
            for (size_t k = 0; k < blobs[b].size(); k += 3) {
                const int dx = x - blobs[b][k], dy = y - blobs[b][k + 1], r = blobs[b][k + 2];
                // Clipping to 1..98 x 1..58 leaves room for the rim of 2s inside the 100 x 60
                // raster.
                if (dx * dx + dy * dy <= r * r && x > 0 && y > 0 && x < 99 && y < 59) return true;
            }
            return false;
        };
    };
    // Each shape stays at least one pixel inside its raster, so its rim fits.
    const auto strip = [](int x, int y) { return x >= 1 && x <= 598 && y >= 1 && y <= 10; };
    const auto wide = [](int x, int y) { return x >= 1 && x <= 1498 && y >= 1 && y <= 28; };
    const auto disc = [](int x, int y) { return (x - 35) * (x - 35) + (y - 35) * (y - 35) <= 900; };
    const auto ring = [](int x, int y) {
        const int d = (x - 40) * (x - 40) + (y - 40) * (y - 40);
        return d <= 1444 && d >= 225;
    };
    const auto ell = [](int x, int y) {
        return x >= 1 && y >= 1 && x <= 58 && y <= 58 && (x <= 20 || y >= 38);
    };
    const struct {
        std::vector<char> mask;
        int w, h;
    } masks[] = {{ShapeMask(600, 12, strip), 600, 12},  {ShapeMask(1500, 30, wide), 1500, 30},
                 {ShapeMask(70, 70, disc), 70, 70},     {ShapeMask(80, 80, ring), 80, 80},
                 {ShapeMask(60, 60, ell), 60, 60},      {ShapeMask(100, 60, blob(0)), 100, 60},
                 {ShapeMask(100, 60, blob(1)), 100, 60}};
    // Placed connectors as (x, y, size).
    const std::vector<P> placed = {P(4, 5, 0.5f), P(25, 10, 1), P(7, 24, 0.25f)};
    // One pair of count and hash per mask, spacing and placed flag, in loop order: 7 × 4 × 2 = 56
    // entries.
    const std::pair<std::size_t, std::uint64_t> expect[] = {
        {18u, 0xbfa22b09536f170eULL},   {17u, 0x7945923361f7e860ULL},   {752u, 0x54de91c5e9e66d4cULL},
        {752u, 0x54de91c5e9e66d4cULL},  {367u, 0x1ac596bfe29a6392ULL},  {367u, 0x1ac596bfe29a6392ULL},
        {151u, 0x2e42bcda783d0f58ULL},  {151u, 0x2e42bcda783d0f58ULL},  {34u, 0x9735141e6ca19367ULL},
        {33u, 0x2d2e74d0fa95c1d0ULL},   {5452u, 0xcdfc839d32e6aeb2ULL}, {5447u, 0x42ee2c1731405f72ULL},
        {2539u, 0x202b162aef89b2a1ULL}, {2533u, 0x509dcc8f9c9709f6ULL}, {729u, 0xc20716fde9fb1621ULL},
        {727u, 0x44ba1184f632d5d2ULL},  {13u, 0x5b226f25abde23e2ULL},   {11u, 0x7a6ceb244ed068ffULL},
        {375u, 0x1dbc5aac4ebaa2daULL},  {368u, 0xc7abf54ca5927d07ULL},  {182u, 0xbbfc0ac3624ac908ULL},
        {183u, 0x6e629bf6ff7159dbULL},  {55u, 0x0225637800bb91dfULL},   {50u, 0x0be782d3596b9dd3ULL},
        {14u, 0x55f5ddda73c43414ULL},   {13u, 0x024b0826e37a6baaULL},   {527u, 0x417a943d8d840116ULL},
        {521u, 0xdb286ef4d18ea2caULL},  {249u, 0x73d49143444af974ULL},  {247u, 0x0823b05a1f3c1246ULL},
        {76u, 0x820d5e1603ad7542ULL},   {70u, 0x0df65d67852ecd87ULL},   {12u, 0x6a41f4ed1aed5df4ULL},
        {10u, 0xf23efad20f52456eULL},   {257u, 0xebbb886ab17df92bULL},  {256u, 0x132e287b4445e32fULL},
        {127u, 0x68d1e19b7dd596f8ULL},  {126u, 0x0edf24c1a8e3df96ULL},  {37u, 0x118d81e8eceb9c79ULL},
        {37u, 0x9bb136b257e54daeULL},   {12u, 0x0be9bb61295945e3ULL},   {10u, 0xc1db5ce1b265067dULL},
        {217u, 0x3e2f8c96464a163dULL},  {216u, 0x84c92e8432d64b03ULL},  {111u, 0xc0dbc79651877fcaULL},
        {111u, 0xc7490a5db7a774d0ULL},  {37u, 0xae4d1d38f6b81de5ULL},   {37u, 0x6747c5ee4094a4d6ULL},
        {12u, 0x44b6b7876bf11d7eULL},   {10u, 0x6d4e8f3eae2c1883ULL},   {243u, 0x44d8b67dfb250772ULL},
        {239u, 0x2e8fd4529a4a04faULL},  {119u, 0x9d2ed9134b04736dULL},  {117u, 0xf64c500e62aa6fe1ULL},
        {40u, 0xc3850a219c0e5242ULL},   {37u, 0xac89d468d87cc1f2ULL},
    };
    size_t c = 0;
    for (const auto& mk : masks)
        for (const int spacing : {1, 2, 3, 6})
            for (const bool withPlaced : {false, true}) {
                CMesh<float> m;
                m.SetConnector(ConnKey, ShapeSquare, 0, 1, 1, 0, 0, spacing);
                std::vector<CPt2D<int>> out;
                // The cell size is 0.5 and the rect's corner is (−1, −2).
                m.GenConnPos(mk.mask.data(), mk.w, mk.h, 0.5f, CRect<float>(-1, -2, mk.w, mk.h),
                             withPlaced ? placed : std::vector<P>(), &out);
                // Each position's x and y are folded in with XOR and then a multiply, so a change
                // in order also changes the hash.
                std::uint64_t hash = 1469598103934665603ULL;
                for (const auto& q : out)
                    for (const int c : {q.x, q.y})
                        hash = (hash ^ static_cast<std::uint32_t>(c)) * 1099511628211ULL;
                ASSERT_LT(c, std::size(expect));
                EXPECT_EQ(out.size(), expect[c].first) << c;
                EXPECT_EQ(hash, expect[c].second) << c;
                ++c;
            }
    EXPECT_EQ(c, std::size(expect));
}

TEST(MeshConnPos, ChoicesOnRandomMasks)
{
    // Unions of discs, notched rectangles and scattered stray bytes, with
    // every spacing and up to two placed connectors: the positions chosen
    // on all of them, in order, against those recorded from a full scan.
    std::uint64_t seed = 777;
    auto rnd = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    std::uint64_t hash = 1469598103934665603ULL;
    // Only the low 32 bits of each value are mixed.
    auto mix = [&hash](std::uint64_t v) { hash = (hash ^ (v & 0xffffffffULL)) * 1099511628211ULL; };
    std::size_t total = 0;
    for (int t = 0; t < 2000; ++t) {
        const int w = 3 + rnd(70), h = 3 + rnd(50);
        std::vector<int> discs;
        const int nd = 1 + rnd(8);
        for (int k = 0; k < nd; ++k) discs.insert(discs.end(), {rnd(w), rnd(h), 1 + rnd(15)});
        const bool notched = rnd(3) == 0;
        auto inside = [&](int x, int y) {
            if (notched) return x >= 1 && y >= 1 && x < w - 1 && y < h - 1 && (x + y) % 17 != 0;
            for (size_t k = 0; k < discs.size(); k += 3) {
                const int dx = x - discs[k], dy = y - discs[k + 1], r = discs[k + 2];
                if (dx * dx + dy * dy <= r * r) return true;
            }
            return false;
        };
        std::vector<char> mask = ShapeMask(w, h, inside);
        // One mask in four gets 20 random bytes set to 0, 1 or 2, so its rims and insides no
        // longer match.
        if (rnd(4) == 0)
            for (int k = 0; k < 20; ++k) mask[static_cast<size_t>(rnd(w * h))] = static_cast<char>(rnd(3));
        std::vector<P> placed;
        const int np = rnd(3);
        for (int k = 0; k < np; ++k)
            placed.push_back(P(float(rnd(w)), float(rnd(h)), 0.2f + 0.1f * float(rnd(5))));
        CMesh<float> m;
        m.SetConnector(ConnKey, ShapeSquare, 0, 1, 1, 0, 0, 1 + rnd(5));
        std::vector<CPt2D<int>> out;
        m.GenConnPos(mask.data(), w, h, 1.0f, CRect<float>(0, 0, w, h), placed, &out);
        for (const auto& q : out) {
            mix(static_cast<std::uint32_t>(q.x));
            mix(static_cast<std::uint32_t>(q.y));
        }
        // Mixing the count marks where each mask's positions end in the hash.
        mix(out.size());
        total += out.size();
    }
    EXPECT_EQ(total, 61451u);
    EXPECT_EQ(hash, 0xa83c6ab017d52249ULL);
}

TEST(MeshConnPos, SurfacePositions)
{
    // An all-ones 9 x 9 mask with cell size 1 and an empty rect. Positions fall every 2 cells from
    // 2 to 6 in row-major order, and each chosen pixel is zeroed in the mask, giving its only 9
    // zeros.
    std::vector<char> mask(81, 1);
    CMesh<float> m;
    std::vector<CPt2D<int>> out;
    m.GenSurfPos(mask.data(), 9, 9, 1, CRect<float>(), &out);
    const std::vector<CPt2D<int>> expect = {{2, 2}, {4, 2}, {6, 2}, {2, 4}, {4, 4},
                                            {6, 4}, {2, 6}, {4, 6}, {6, 6}};
    EXPECT_EQ(out, expect);
    for (const auto& p : expect) EXPECT_EQ(mask[static_cast<size_t>(p.y * 9 + p.x)], 0);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), 9);
}

TEST(MeshConnector, EntryPointFlattensGroupsAndDetectsCurvature)
{
    CMesh<float> m = Cube(100);
    m.SetConnector(ConnPeg, ShapeSquare, 0, 5, 1, 0, 0, 1);

    // A tilted plane: every outline stays in it.
    const P n(1, 1, 1), e1(1, -1, 0), e2(1, 1, -2);
    // e1 and e2 are perpendicular to n = (1, 1, 1), so every corner lies in the plane x + y + z =
    // 150. Each output point must stay in that plane within 1e-3.
    auto at = [&](float u, float v) {
        return P(50 + u * e1.x + v * e2.x, 50 + u * e1.y + v * e2.y, 50 + v * e2.z);
    };
    Out o;
    m.GenConnector(n, {{at(-10, -6), at(10, -6), at(10, 6), at(-10, 6)}}, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    for (const auto* loops : {&o.a, &o.b})
        for (const auto& l : *loops)
            for (const P& p : l) EXPECT_NEAR((p.x - 50) + (p.y - 50) + (p.z - 50), 0, 1e-3);

    // A normal along -z turns nothing: the outlines keep their height.
    m.GenConnector(P(0, 0, -1), SquareLoop(0, 30, 15), &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    for (const P& p : o.a[0]) EXPECT_FLOAT_EQ(p.z, 15.0f);

    // Two sections, each with its own connectors.
    Loops two = SquareLoop(0, 30, 15);
    two.push_back(SquareLoop(60, 90, 15)[0]);
    m.GenConnector(P(0, 0, 1), two, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    // The sections span x 0..30 and 60..90, and connectors must appear in both.
    const bool low = std::any_of(o.a.begin(), o.a.end(), [](const std::vector<P>& l) { return l[0].x < 30; });
    const bool high =
        std::any_of(o.a.begin(), o.a.end(), [](const std::vector<P>& l) { return l[0].x > 60; });
    EXPECT_TRUE(low && high);

    // A section bent out of its plane is curved: it also gets patches.
    Loops bent = SquareLoop(0, 30, 15);
    // Raising one corner to z 20 bends the loop out of its plane, so 3-point patch loops appear.
    // The flat square, by contrast, gets none.
    bent[0][2].z = 20;
    o = Out();
    m.GenConnector(P(0, 0, 1), bent, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    EXPECT_TRUE(std::any_of(o.a.begin(), o.a.end(), [](const std::vector<P>& l) { return l.size() == 3; }));
    Out flat;
    m.GenConnector(P(0, 0, 1), SquareLoop(0, 30, 15), &flat.a, &flat.b, &flat.sa, &flat.sb, &flat.keys);
    EXPECT_TRUE(
        std::none_of(flat.a.begin(), flat.a.end(), [](const std::vector<P>& l) { return l.size() == 3; }));
}

TEST(MeshConnector, RasterLimitsAndEmptyMesh)
{
    // A long thin strip with a tiny key: the raster would be 20002 pixels
    // long, beyond the distance map, so the passes end without output.
    CMesh<float> m = Cube(100);
    m.SetConnector(ConnKey, ShapeSquare, 0, 0.005f, 1, 0, 0, 1);
    CRing2D<float> strip(std::vector<P2>{P2(0, 0), P2(100, 0), P2(100, 0.1f), P2(0, 0.1f)});
    Out o;
    testing::internal::CaptureStderr();
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &strip, nullptr, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(o.a.empty() && o.sa.empty());
    // The strip gets no holes.
    EXPECT_EQ(strip.CountIRim(), 0);

    // A mesh without extent has no patch cell: a curved region gets none.
    CMesh<float> empty;
    empty.SetConnector(ConnKey, ShapeSquare, 0, 10, 1, 0, 0, 1);
    CRing2D<float> region = SquareRegion(0, 6);
    std::vector<std::vector<float>> heights = {{0, 1, 2, 1}};
    empty.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &region, &heights, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    EXPECT_TRUE(o.a.empty() && o.sa.empty() && o.sb.empty());

    // An infinite size stays infinite when shrunk: one pass places nothing,
    // and a curved region still gets its patches.
    for (int type : {static_cast<int>(ConnKey), 8}) {
        m.SetConnector(static_cast<EConnectorType>(type), ShapeSquare, 0,
                       std::numeric_limits<float>::infinity(), 1, 0, 0, 1);
        Out inf;
        CRing2D<float> flat = SquareRegion(0, 30);
        m.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &flat, nullptr, &inf.a, &inf.b, &inf.sa, &inf.sb,
                        &inf.keys);
        EXPECT_TRUE(inf.a.empty() && inf.sa.empty() && inf.keys.empty());
        CRing2D<float> curved = SquareRegion(0, 6);
        std::vector<std::vector<float>> h = {{0, 1, 2, 1}};
        m.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &curved, &h, &inf.a, &inf.b, &inf.sa, &inf.sb, &inf.keys);
        EXPECT_FALSE(inf.a.empty());
        // Only patches come out, at 9 floats each, with no keys.
        EXPECT_EQ(inf.sa.size(), 9 * inf.a.size());
        EXPECT_TRUE(inf.keys.empty());
    }
}
