#include <algorithm>
#include <cmath>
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

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

CMesh<float> Cube(float side)
{
    const Soup s = BoxSoup(0, 0, 0, side, side, side);
    return CMesh<float>(s.data(), static_cast<int>(s.size()));
}

CRing2D<float> SquareRegion(float a, float b)
{
    return CRing2D<float>(std::vector<P2>{P2(a, a), P2(b, a), P2(b, b), P2(a, b)});
}

Loops SquareLoop(float a, float b, float z) { return {{P(a, a, z), P(b, a, z), P(b, b, z), P(a, b, z)}}; }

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

double Radius(const std::vector<P>& loop)
{
    const P c = Centroid(loop);
    return std::hypot(loop[0].x - c.x, loop[0].y - c.y);
}

float MaxZ(const Soup& s, size_t from = 0)
{
    float m = -1e30f;
    for (size_t i = from + 2; i < s.size(); i += 3) m = std::max(m, s[i]);
    return m;
}

struct Out {
    Loops a, b;
    Soup sa, sb;
    std::vector<Soup> keys;
};

} // namespace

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

    const CRing2D<float> sq = SquareRegion(0, 10);
    const std::vector<std::vector<float>> h = {{1, 2, 3, 4}};
    EXPECT_EQ(m.GetSurfZ(P2(10, 0), sq, h), 2.0f);
    EXPECT_FLOAT_EQ(m.GetSurfZ(P2(5, 5), sq, h), 2.5f);
}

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
            float lo = 1e9f;
            for (size_t i = 2; i < recess.size(); i += 3) lo = std::min(lo, recess[i]);
            EXPECT_FLOAT_EQ(lo, 40.0f);
        }
    }
}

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
    o.sa = BoxSoup(-10, -10, 50, 50, 50, 57);
    o.sa.erase(o.sa.begin(), o.sa.begin() + 18); // open on the cut plane, as a cut leaves it
    ASSERT_TRUE(m.GenNativeConn(P(0, 0, 1), kIdentity, 50, SquareRegion(0, 40), nullptr, &o.a, &o.b, &o.sa,
                                &o.sb, &o.keys));
    EXPECT_FLOAT_EQ(MaxZ(o.sa, 90), 55.0f);
    EXPECT_FLOAT_EQ(MaxZ(o.sb), 54.5f);
}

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
        if (c.shape != ShapeFlatCircle) {
            EXPECT_NEAR(std::hypot(o.a[0][0].x - hc.x, o.a[0][0].y - hc.y), r - c.fit, 1e-3);
            EXPECT_NEAR(std::hypot(o.b[0][0].x - hc.x, o.b[0][0].y - hc.y), r + c.fit, 1e-3);
            EXPECT_NEAR(std::hypot(hole[0].x - hc.x, hole[0].y - hc.y), r + std::fabs(c.fit), 1e-3);
        } else {
            // Corners 0 to 230 degrees in steps of 10, closed by a chord.
            const P2 h0 = hole[0], h1 = hole[1];
            const double step = std::hypot(h1.x - h0.x, h1.y - h0.y);
            EXPECT_NEAR(step, 2 * (r + 0.2) * std::sin(3.14159265358979 / 36), 1e-3);
        }
    }
}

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
    std::vector<std::vector<float>> heights = {{0, 1, 2, 1}};
    Out o;
    m.GenNonNatConn(P(0, 0, 1), kIdentity, 0, &region, &heights, &o.a, &o.b, &o.sa, &o.sb, &o.keys);
    ASSERT_FALSE(o.a.empty());
    EXPECT_EQ(o.a.size(), o.b.size());
    EXPECT_EQ(o.sa.size(), 9 * o.a.size());
    EXPECT_EQ(o.sb.size(), o.sa.size());
    for (const auto& t : o.a) EXPECT_EQ(t.size(), 3u);
    // Part A's patch faces against the normal on an outward mesh.
    const double nz = (o.sa[3] - o.sa[0]) * (o.sa[7] - o.sa[1]) - (o.sa[4] - o.sa[1]) * (o.sa[6] - o.sa[0]);
    EXPECT_LT(nz, 0);
    for (size_t i = 0; i < 9; i += 3) EXPECT_EQ(o.sa[i], o.sb[6 - i]);
}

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
    m.GenConnPos(mask.data(), 11, 11, 5, rect, {P(25, 25, 5)}, &out);
    EXPECT_TRUE(out.empty());
    m.GenConnPos(mask.data(), 11, 11, 5, rect, {P(15, 15, 1)}, &out);
    ASSERT_FALSE(out.empty());
    for (const auto& p : out) EXPECT_GE(std::hypot(p.x * 5.0 - 15, p.y * 5.0 - 15), 4.0);

    m.GenConnPos(mask.data(), 4, 30, 1, rect, {}, &out);
    EXPECT_TRUE(out.empty());
}

TEST(MeshConnPos, SurfacePositions)
{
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
    const bool low = std::any_of(o.a.begin(), o.a.end(), [](const std::vector<P>& l) { return l[0].x < 30; });
    const bool high =
        std::any_of(o.a.begin(), o.a.end(), [](const std::vector<P>& l) { return l[0].x > 60; });
    EXPECT_TRUE(low && high);

    // A section bent out of its plane is curved: it also gets patches.
    Loops bent = SquareLoop(0, 30, 15);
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
        EXPECT_EQ(inf.sa.size(), 9 * inf.a.size());
        EXPECT_TRUE(inf.keys.empty());
    }
}
