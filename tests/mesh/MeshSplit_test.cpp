// Cuts of a mesh by planes: the splits into two meshes and into parts, the
// band split, section choice, face distribution, and the grid, radial and
// modular cuts.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "MeshCutTestUtil.h"
#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/foundation/Records.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/CutGeometry.h"
#include "voq/mesh/Mesh.h"

using namespace VOQ;
using meshtest::Access;
using meshtest::BoxSoup;
using meshtest::ClosedAndConsistent;

namespace {
using P = CPt3D<float>;
using Loops = std::vector<std::vector<P>>;

// Closed surface of a set of unit voxels (cells listed as x, y, z of a
// grid), each boundary square split into two triangles, wound outward.
std::vector<float> VoxelSoup(const std::set<std::vector<int>>& cells)
{
    std::vector<float> s;
    auto quad = [&s](const float* a, const float* b, const float* c, const float* d) {
        for (const float* p : {a, b, c, a, c, d}) s.insert(s.end(), p, p + 3);
    };
    for (const auto& c : cells) {
        const float x = float(c[0]), y = float(c[1]), z = float(c[2]);
        for (int axis = 0; axis < 3; ++axis)
            for (int dir = -1; dir <= 1; dir += 2) {
                std::vector<int> nb = c;
                nb[static_cast<size_t>(axis)] += dir;
                if (cells.count(nb)) continue;
                const std::vector<float> sub = BoxSoup(x, y, z, x + 1, y + 1, z + 1);
                // The box face on this side: faces are ordered -z, +z, -y, +y, +x, -x.
                const int face = axis == 2   ? (dir < 0 ? 0 : 1)
                                 : axis == 1 ? (dir < 0 ? 2 : 3)
                                             : (dir < 0 ? 5 : 4);
                s.insert(s.end(), sub.begin() + face * 18, sub.begin() + face * 18 + 18);
            }
    }
    (void)quad;
    return s;
}

// A U: two legs 2 x 2 wide and 6 high (x 0..2 and x 4..6) on a bottom of
// height bottom, y 0..2.
std::vector<float> USoup(int leftHeight = 6, int rightHeight = 6, int bottom = 2)
{
    std::set<std::vector<int>> cells;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < bottom; ++z) cells.insert({x, y, z});
        for (int x = 0; x < 2; ++x)
            for (int z = bottom; z < leftHeight; ++z) cells.insert({x, y, z});
        for (int x = 4; x < 6; ++x)
            for (int z = bottom; z < rightHeight; ++z) cells.insert({x, y, z});
    }
    return VoxelSoup(cells);
}

CMesh<float> Make(const std::vector<float>& soup)
{
    CMesh<float> m;
    EXPECT_TRUE(m.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr));
    return m;
}

// Welded and repaired, the piece has no boundary left to close.
void ExpectClosed(const CMesh<float>& m)
{
    ASSERT_FALSE(m.IsEmpty());
    CMesh<float> copy(m);
    EXPECT_EQ(copy.Repair(), 0);
    EXPECT_TRUE(ClosedAndConsistent(m));
}

double Vol(const std::vector<float>& soup) { return Make(soup).Volume(); }

// Both capped pieces of an exact cut are closed and their volumes add up.
void ExpectExactCut(const CMesh<float>& src, const P& n, const P& p, bool path = false)
{
    CMesh<float> a, b;
    ASSERT_TRUE(src.Split(n, p, path, true, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
    ExpectClosed(a);
    ExpectClosed(b);
    EXPECT_NEAR(a.Volume() + b.Volume(), src.Volume(), 1e-4 * src.Volume());
    // The first piece lies on the side the normal points to (a path may
    // wander off the plane).
    if (path) return;
    std::vector<P> va;
    a.GetVtx(&va);
    for (const P& q : va) EXPECT_GE(DotProduct(q - p, n), -1e-4);
}

} // namespace

// ------------------------------------------------------------------ helpers

TEST(MeshCutHelpers, BandDensifyAndDistance)
{
    // A closed square of 4 corners around 8 points (corners and midpoints).
    const std::vector<P> a = {P(-2, -2, 0), P(2, -2, 0), P(2, 2, 0), P(-2, 2, 0)};
    const std::vector<P> b = {P(-1, -1, 0), P(0, -1, 0), P(1, -1, 0), P(1, 0, 0),
                              P(1, 1, 0),   P(0, 1, 0),  P(-1, 1, 0), P(-1, 0, 0)};
    std::vector<int> tris;
    EXPECT_EQ(TriangulateBand<float>(a.data(), 4, b.data(), 8, true, &tris), 12);
    EXPECT_EQ(tris.size(), 36u);
    EXPECT_EQ(TriangulateBand<float>(a.data(), 0, b.data(), 8, true, &tris), 0);

    std::vector<P> out;
    const std::vector<P> seg14 = {P(0, 0, 0), P(1.4f, 0, 0)};
    DensifyLoop3D(seg14.data(), 2, &out, 1.0);
    EXPECT_EQ(out.size(), 2u);
    const std::vector<P> seg36 = {P(0, 0, 0), P(3.6f, 0, 0)};
    DensifyLoop3D(seg36.data(), 2, &out, 1.0);
    // The closing segment back to the start is cut as well: 3 points each way.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_NEAR(out[2].x, 0.9, 1e-5);
    EXPECT_EQ(out[3], seg36[0]);
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        DensifyLoop3D(seg36.data(), 2, &out, bad);
        EXPECT_TRUE(out.empty());
    }

    const std::vector<P> line = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
    P q;
    EXPECT_EQ(PtAtDist(line.data(), 3, P(1, 0, 0), &q, 0.0), 0);
    EXPECT_EQ(q, P(0, 0, 0));
    EXPECT_EQ(PtAtDist(line.data(), 3, P(2, 0, 0), &q, 1.5), 1);
    EXPECT_FLOAT_EQ(q.x, 1.5f);
    EXPECT_EQ(PtAtDist(line.data(), 3, P(1, 0, 0), &q, 5.0), -1);

    const std::vector<P> sq = {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 4, 0)};
    const std::vector<P> in = {P(1, 1, 0), P(2, 1, 0), P(2, 2, 0)};
    EXPECT_EQ(PolyInPolygon3D(in.data(), 3, true, sq.data(), 4), 1);
}

TEST(MeshCutHelpers, EdgeCrossingAndQuality)
{
    const CMesh<float> m = Make(meshtest::Tetrahedron());
    const auto& E = Access::Edges(m);
    const auto& V = Access::Vtx(m);
    std::vector<double> q(V.size());
    for (size_t i = 0; i < q.size(); ++i) q[i] = double(i) + 1;
    for (const auto& e : E) {
        const size_t s = static_cast<size_t>(e.pStart - V.data()), t = static_cast<size_t>(e.pEnd - V.data());
        EXPECT_DOUBLE_EQ(e.GetQualAt(V, q, e.pStart->pt), q[s]);
        EXPECT_NEAR(e.GetQualAt(V, q, MidPoint(e.pStart->pt, e.pEnd->pt)), (q[s] + q[t]) / 2, 1e-6);
        P x;
        const P mid = MidPoint(e.pStart->pt, e.pEnd->pt);
        const P dir = e.pEnd->pt - e.pStart->pt;
        EXPECT_EQ(e.IntsecPl(dir, mid, &x), 1);
        EXPECT_EQ(e.IntsecPl(dir, e.pStart->pt, &x), 3);
    }
    // An edge whose ends coincide gives its start's quality.
    CMesh<float>::SEdge z;
    z.pStart = z.pEnd = const_cast<CMesh<float>::SVertex*>(&V[1]);
    EXPECT_DOUBLE_EQ(z.GetQualAt(V, q, V[1].pt), q[1]);
}

// ------------------------------------------------------------------ face distribution

namespace {
// One triangle (0,0,0) (2,0,0) (0,2,0) and the loop segment given.
struct SplitFaceCase {
    std::vector<char> signs;
    bool onLoop;
    int upper, lower; // triangles expected
    std::vector<P> segment;
};

// The triangle (0,0,0) (2,0,0) (0,2,0) as a mesh, its corners in face order,
// and flags given by corner stored by vertex index.
struct OneFace {
    const CMesh<float> m = Make({0, 0, 0, 2, 0, 0, 0, 2, 0});
    const CMesh<float>::SFace& f = Access::Faces(m)[0];
    const P c0 = f.pVtx[0]->pt, c1 = f.pVtx[1]->pt, c2 = f.pVtx[2]->pt;
    std::vector<char> Signs(const std::vector<char>& byCorner) const
    {
        std::vector<char> signs(3);
        for (size_t k = 0; k < 3; ++k)
            signs[static_cast<size_t>(f.pVtx[k] - Access::Vtx(m).data())] = byCorner[k];
        return signs;
    }
};
} // namespace

TEST(MeshSplitFace, SignCases)
{
    const OneFace one;
    const CMesh<float>& m = one.m;
    // Corner k of the face; the segments run between the crossed edges.
    const P c0 = one.c0, c1 = one.c1, c2 = one.c2;
    const std::vector<P> none = {MidPoint(c0, c1), MidPoint(c1, c2)};
    const SplitFaceCase cases[] = {
        {{1, 1, -1}, true, 2, 1, {MidPoint(c1, c2), MidPoint(c2, c0)}},
        {{1, 0, -1}, true, 1, 1, {c1, MidPoint(c2, c0)}},
        {{1, 0, 0}, true, 1, 0, none},
        {{0, 0, 0}, true, 0, 0, none},
        {{1, 1, 0}, true, 0, 0, none},
        {{1, 1, 1}, true, 0, 0, none},
        {{0, 0, 0}, false, 0, 1, none},
        {{0, 1, 0}, false, 1, 0, none},
    };
    const bool ccw = CrossProduct(c1 - c0, c2 - c0).z > 0;
    for (const auto& c : cases) {
        const Loops loops = {c.segment};
        const std::vector<char> signs = one.Signs(c.signs);
        std::vector<float> up, low;
        std::vector<int> deg;
        const std::vector<std::vector<int>> faces =
            c.onLoop ? std::vector<std::vector<int>>{{0}} : std::vector<std::vector<int>>{};
        EXPECT_TRUE(m.SplitFace(signs, loops, faces, &up, &low, &deg));
        EXPECT_EQ(up.size(), 9u * c.upper) << int(c.signs[0]) << int(c.signs[1]) << int(c.signs[2]);
        EXPECT_EQ(low.size(), 9u * c.lower) << int(c.signs[0]) << int(c.signs[1]) << int(c.signs[2]);
        // Every piece turns the way the face does.
        for (const auto* soup : {&up, &low})
            for (size_t t = 0; t + 9 <= soup->size(); t += 9) {
                const P a((*soup)[t], (*soup)[t + 1], (*soup)[t + 2]),
                    b((*soup)[t + 3], (*soup)[t + 4], (*soup)[t + 5]),
                    cc((*soup)[t + 6], (*soup)[t + 7], (*soup)[t + 8]);
                EXPECT_EQ(CrossProduct(b - a, cc - a).z > 0, ccw);
            }
    }
    // Corners on both sides but no loop: listed, or a failure without a list.
    const std::vector<char> signs = one.Signs({1, -1, 1});
    std::vector<float> up, low;
    std::vector<int> deg;
    EXPECT_TRUE(m.SplitFace(signs, {}, {}, &up, &low, &deg));
    EXPECT_EQ(deg, std::vector<int>{0});
    EXPECT_FALSE(m.SplitFace(signs, {}, {}, &up, &low, nullptr));
}

TEST(MeshSplitFace, PathSidesFollowTheSegment)
{
    // Along a path (no degenerate list) the segment tells which corner it
    // cuts off; a corner on the cut takes the side the segment puts it on,
    // and corners whose sides contradict the segment fail the split rather
    // than lose the face. The pieces cover the face once, turned its way.
    const OneFace one;
    const CMesh<float>& m = one.m;
    const P c0 = one.c0, c1 = one.c1, c2 = one.c2;
    const std::vector<P> cutC2 = {MidPoint(c1, c2), MidPoint(c2, c0)};
    const struct {
        std::vector<char> signs;
        Loops loops;
        bool ok;
        int upper, lower;
    } cases[] = {
        {{1, 1, -1}, {cutC2}, true, 2, 1},
        // c1 counted on the cut although the segment passes beside it.
        {{1, 0, -1}, {cutC2}, true, 2, 1},
        {{0, 0, -1}, {cutC2}, true, 2, 1},
        {{-1, 0, 1}, {{c1, MidPoint(c2, c0)}}, true, 1, 1},
        {{0, 0, 1}, {{c0, c1}}, true, 1, 0},
        // Every corner on one side, or the cut corner with the others.
        {{1, 1, 1}, {cutC2}, false, 0, 0},
        {{1, -1, 1}, {cutC2}, false, 0, 0},
        {{0, 0, 0}, {cutC2}, false, 0, 0},
        {{1, 1, 1}, {{c0, c1}}, true, 1, 0},
        // Two different segments through one face.
        {{1, 1, -1}, {cutC2, {MidPoint(c0, c1), MidPoint(c1, c2)}}, false, 0, 0},
    };
    const double area = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const std::vector<char> signs = one.Signs(c.signs);
        const std::vector<std::vector<int>> faces(c.loops.size(), std::vector<int>{0});
        std::vector<float> up, low;
        ASSERT_EQ(m.SplitFace(signs, c.loops, faces, &up, &low, nullptr), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(up.size(), 9u * c.upper);
        EXPECT_EQ(low.size(), 9u * c.lower);
        double sum = 0;
        for (const auto* soup : {&up, &low})
            for (size_t t = 0; t + 9 <= soup->size(); t += 9) {
                const P a((*soup)[t], (*soup)[t + 1], (*soup)[t + 2]),
                    b((*soup)[t + 3], (*soup)[t + 4], (*soup)[t + 5]),
                    cc((*soup)[t + 6], (*soup)[t + 7], (*soup)[t + 8]);
                const double z = CrossProduct(b - a, cc - a).z * 0.5;
                EXPECT_GT(z * CrossProduct(c1 - c0, c2 - c0).z, 0);
                sum += std::fabs(z);
            }
        EXPECT_NEAR(sum, area, 1e-6);
    }
}

TEST(MeshSplitFace, RepeatedRecordsDoNotBlockLaterFaces)
{
    // Two faces crossed by x = 1, each on a loop; the later one is named by
    // a second loop too. It is split once and the other is still split.
    const std::vector<float> soup = {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 3, 0, 2, 3, 0, 0, 5, 0};
    const CMesh<float> m = Make(soup);
    const auto& V = Access::Vtx(m);
    const auto& F = Access::Faces(m);
    ASSERT_EQ(F.size(), 2u);
    std::vector<char> signs(V.size());
    for (size_t i = 0; i < V.size(); ++i) signs[i] = V[i].pt.x < 1 ? -1 : 1;
    const int low0 = F[0].pVtx[0]->pt.y < 2.5f ? 0 : 1; // the face at y 0..2
    const std::vector<P> segA = {P(1, 0, 0), P(1, 1, 0)}, segB = {P(1, 3, 0), P(1, 4, 0)};
    const Loops loops = {low0 == 0 ? segA : segB, low0 == 0 ? segB : segA, low0 == 0 ? segB : segA};
    std::vector<float> up, low;
    EXPECT_TRUE(m.SplitFace(signs, loops, {{0}, {1}, {1}}, &up, &low, nullptr));
    EXPECT_EQ(up.size() / 9, 2u);
    EXPECT_EQ(low.size() / 9, 4u);
}

TEST(MeshSplitFace, SegmentsHuggingACornerJoinTheirNeighbours)
{
    // Planes within float rounding of a sphere vertex: the section passes a
    // few ulps from the corner, so the crossing segments of the faces round
    // it are almost points. Each piece must still end exactly on the section
    // (its rim made only of loop segments), as the cap is laid along it.
    const CMesh<float> sphere = Make(meshtest::SphereSoup(24, 12, 5));
    const P planes[][2] = {
        {P(-0x1.5e94p-4f, -0x1.52b83p-3f, 0x1.a7e5a8p-1f), P(0x1.1520cep+2f, -0x1.3e11fap-28f, -0x1.4p+1f)},
        {P(0x1.ccbc94p-1f, -0x1.6006d8p-3f, 0x1.1202ap-4f),
         P(0x1.c48c6p+1f, -0x1.11bc76p-26f, -0x1.c48c6p+1f)},
        {P(-0x1.784588p-3f, 0x1.c470e8p-1f, 0x1.41157p-3f),
         P(-0x1.3518a4p+2f, 0x1.4b49d4p+0f, -0x1.34bee2p-27f)},
        {P(0x1.33d90cp-1f, 0x1.4081cp-1f, -0x1.ece7bap-1f), P(-0x1.4p+1f, 0x1.1520cep+2f, 0x1.9e8378p-24f)},
    };
    auto key = [](const P& a, const P& b) { return std::vector<float>{a.x, a.y, a.z, b.x, b.y, b.z}; };
    for (const auto& pl : planes) {
        std::vector<float> up, low;
        Loops loops;
        ASSERT_TRUE(sphere.Split(pl[0], pl[1], false, true, nullptr, 0, &up, &low, &loops));
        std::set<std::vector<float>> section;
        for (const auto& l : loops)
            for (size_t k = 0; k + 1 < l.size(); ++k) {
                section.insert(key(l[k], l[k + 1]));
                section.insert(key(l[k + 1], l[k]));
            }
        for (const auto* soup : {&up, &low}) {
            // Directed edges by position; an edge without its reverse is rim.
            std::map<std::vector<float>, int> count;
            for (size_t t = 0; t + 9 <= soup->size(); t += 9)
                for (int k = 0; k < 3; ++k) {
                    const size_t i = t + 3 * static_cast<size_t>(k),
                                 j = t + 3 * static_cast<size_t>((k + 1) % 3);
                    const P a((*soup)[i], (*soup)[i + 1], (*soup)[i + 2]);
                    const P b((*soup)[j], (*soup)[j + 1], (*soup)[j + 2]);
                    if (a == b) continue;
                    ++count[key(a, b)];
                    --count[key(b, a)];
                }
            int offSection = 0;
            for (const auto& e : count)
                if (e.second != 0 && section.count(e.first) == 0) ++offSection;
            EXPECT_EQ(offSection, 0) << pl[1].x << " " << pl[1].y << " " << pl[1].z;
        }
    }
}

TEST(MeshSplitFace, DegenerateFaceSnapsOntoNearCorner)
{
    // Largest extent 10 (eps 1e-5); the lone corner lies 1e-9 from an upper corner.
    const std::vector<float> soup = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    const CMesh<float> m = Make(soup);
    const auto& V = Access::Vtx(m);
    const auto& f = Access::Faces(m)[0];
    std::vector<char> signs(3);
    signs[static_cast<size_t>(f.pVtx[0] - V.data())] = -1;
    signs[static_cast<size_t>(f.pVtx[1] - V.data())] = 1;
    signs[static_cast<size_t>(f.pVtx[2] - V.data())] = 1;
    const P p0 = f.pVtx[0]->pt;
    std::vector<float> up = {p0.x + 1e-9f, p0.y, p0.z, 5, 5, 5, 6, 6, 6}, low = {9, 9, 9, 9, 8, 9, 8, 9, 9};
    m.DegenerateFace(signs, {0}, &up, &low);
    ASSERT_EQ(up.size(), 18u);
    EXPECT_EQ(up[9], p0.x + 1e-9f);
    // A far corner: the face is dropped.
    std::vector<float> far = {3, 3, 3, 5, 5, 5, 6, 6, 6};
    m.DegenerateFace(signs, {0}, &far, &low);
    EXPECT_EQ(far.size(), 9u);
}

namespace {

// The corner snapping as a scan of every corner of the other side: the
// definition the grid search must keep.
void DegenerateFaceScan(const CMesh<float>& m, const std::vector<char>& signs, const std::vector<int>& list,
                        std::vector<float>* upper, std::vector<float>* lower)
{
    const std::vector<float> upCopy(*upper), lowCopy(*lower);
    const CCube<float> c = m.BoundingCube();
    const double eps =
        1e-6 * static_cast<double>(std::max(std::max(c.right - c.left, c.bottom - c.top), c.back - c.front));
    const auto& V = Access::Vtx(m);
    const auto& F = Access::Faces(m);
    for (const int f : list) {
        if (f < 0 || static_cast<size_t>(f) >= F.size()) continue;
        char s[3];
        for (int k = 0; k < 3; ++k)
            s[k] = signs[static_cast<size_t>(F[static_cast<size_t>(f)].pVtx[k] - V.data())];
        int a = -1;
        for (int k = 0; k < 3 && a < 0; ++k)
            if (s[k] != 0 && s[k] != s[(k + 1) % 3] && s[k] != s[(k + 2) % 3]) a = k;
        if (a < 0) continue;
        const std::vector<float>& cand = s[a] < 0 ? upCopy : lowCopy;
        std::vector<float>* target = s[a] < 0 ? upper : lower;
        const P pa = F[static_cast<size_t>(f)].pVtx[a]->pt;
        double best = -1;
        P N;
        for (size_t i = 0; i + 3 <= cand.size(); i += 3) {
            const float dx = cand[i] - pa.x, dy = cand[i + 1] - pa.y, dz = cand[i + 2] - pa.z;
            const double d =
                static_cast<double>(dx * dx) + static_cast<double>(dy * dy) + static_cast<double>(dz * dz);
            if (best < 0 || d <= best) {
                best = d;
                N = P(cand[i], cand[i + 1], cand[i + 2]);
            }
        }
        if (best < 0 || Distance(pa, N) > eps) continue;
        P q[3] = {F[static_cast<size_t>(f)].pVtx[0]->pt, F[static_cast<size_t>(f)].pVtx[1]->pt,
                  F[static_cast<size_t>(f)].pVtx[2]->pt};
        q[a] = N;
        for (const P& p : q) target->insert(target->end(), {p.x, p.y, p.z});
    }
}

} // namespace

// Random sheets, signs and soups (corners on the mesh's vertices, a little off
// them, repeated, far away; tiny meshes whose eps leaves the grid; soups
// holding a NaN): the grid search places exactly the faces the scan of
// every corner places, bit for bit.
TEST(MeshSplitFace, DegenerateFaceAgreesWithTheScanOfEveryCorner)
{
    std::mt19937 rng(2024);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    size_t placed = 0;
    for (int round = 0; round < 40; ++round) {
        const int nu = pick(2, 14), nv = pick(2, 14);
        const double scale = round % 10 == 9 ? 1e-15 : uni(0.5, 50);
        std::vector<float> soup;
        auto vtx = [&](int i, int j) {
            return P(static_cast<float>(scale * (i + 0.3 * std::sin(i * 1.7 + j))),
                     static_cast<float>(scale * (j + 0.3 * std::cos(j * 1.3 + i))),
                     static_cast<float>(scale * 0.5 * std::sin(0.7 * i + 0.4 * j)));
        };
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                for (const P& p : {vtx(i, j), vtx(i + 1, j), vtx(i + 1, j + 1), vtx(i, j), vtx(i + 1, j + 1),
                                   vtx(i, j + 1)})
                    soup.insert(soup.end(), {p.x, p.y, p.z});
        const CMesh<float> m = Make(soup);
        const auto& V = Access::Vtx(m);
        const CCube<float> c = m.BoundingCube();
        const double eps = 1e-6 * static_cast<double>(std::max(std::max(c.right - c.left, c.bottom - c.top),
                                                               c.back - c.front));
        std::vector<char> signs(V.size());
        for (char& g : signs) g = static_cast<char>(pick(-1, 1));
        std::vector<int> list;
        for (int k = 0; k < 3 * nu * nv; ++k) list.push_back(pick(-2, 2 * nu * nv + 2));
        std::vector<float> up, low;
        for (std::vector<float>* side : {&up, &low}) {
            const int count = pick(0, 6 * nu * nv);
            for (int k = 0; k < count; ++k) {
                const P v = V[static_cast<size_t>(pick(0, static_cast<int>(V.size()) - 1))].pt;
                float off[3] = {0, 0, 0};
                switch (pick(0, 4)) {
                case 0: break; // on the vertex
                case 1:
                case 2:
                    for (float& o : off) o = static_cast<float>(uni(-1.5, 1.5) * eps);
                    break;
                case 3: off[pick(0, 2)] = static_cast<float>((pick(0, 1) ? 1 : -1) * eps); break;
                default:
                    for (float& o : off) o = static_cast<float>(uni(-3, 3) * scale);
                }
                side->insert(side->end(), {v.x + off[0], v.y + off[1], v.z + off[2]});
                if (pick(0, 5) == 0) side->insert(side->end(), side->end() - 3, side->end()); // repeated
            }
        }
        if (round % 10 == 4 && !up.empty()) up[1] = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> upA = up, lowA = low, upB = up, lowB = low;
        m.DegenerateFace(signs, list, &upA, &lowA);
        DegenerateFaceScan(m, signs, list, &upB, &lowB);
        ASSERT_EQ(upA.size(), upB.size()) << "round " << round;
        ASSERT_EQ(lowA.size(), lowB.size()) << "round " << round;
        EXPECT_EQ(std::memcmp(upA.data(), upB.data(), upA.size() * sizeof(float)), 0) << "round " << round;
        EXPECT_EQ(std::memcmp(lowA.data(), lowB.data(), lowA.size() * sizeof(float)), 0) << "round " << round;
        placed += upA.size() + lowA.size() - up.size() - low.size();
    }
    EXPECT_GT(placed, 1000u);
}

// ------------------------------------------------------------------ exact splits

TEST(MeshSplit, ExactCutsCloseAndKeepVolume)
{
    const CMesh<float> box = Make(BoxSoup(0, 0, 0, 10, 6, 4));
    ExpectExactCut(box, P(0, 0, 1), P(5, 3, 1.3f));
    ExpectExactCut(box, P(1, 1, 1), P(5, 3, 2));
    ExpectExactCut(box, P(0, 0, -2), P(5, 3, 1.3f));
    const CMesh<float> sphere = Make(meshtest::SphereSoup(24, 12, 5));
    ExpectExactCut(sphere, P(0.3f, -0.2f, 1), P(0.1f, 0.2f, 0.7f));
    // A plane through a row of vertices.
    const CMesh<float> u = Make(USoup());
    ExpectExactCut(u, P(1, 0, 0), P(3, 1, 1));
    ExpectExactCut(u, P(0, 0, 1), P(3, 1, 1));
    // With the path flag the pieces are still closed and whole.
    ExpectExactCut(sphere, P(0, 0, 1), P(0, 0, 0.3f), true);
    ExpectExactCut(box, P(0, 0, 1), P(5, 3, 1.3f), true);
}

TEST(MeshSplit, DegenerateInputFailsCleanly)
{
    const CMesh<float> box = Make(BoxSoup(0, 0, 0, 10, 6, 4));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CMesh<float> a = box, b = box;
    struct Case {
        P n, p;
        double band;
    };
    for (const Case& c : {Case{P(0, 0, 1), P(0, 0, 20), 0.0}, Case{P(0, 0, 0), P(1, 1, 1), 0.0},
                          Case{P(nan, 0, 1), P(1, 1, 1), 0.0}, Case{P(0, 0, 1), P(1, 1, nan), 0.0},
                          Case{P(0, 0, 1), P(0, 0, 20), 1.0}}) {
        EXPECT_FALSE(box.Split(c.n, c.p, false, true, true, false, c.band, nullptr, 0, &a, &b, nullptr));
        EXPECT_TRUE(a.IsEmpty());
        EXPECT_TRUE(b.IsEmpty());
    }
    // A band width that is not a number asks for no band: the exact cut.
    EXPECT_TRUE(box.Split(P(0, 0, 1), P(1, 1, 2), false, true, true, false, double(nan), nullptr, 0, &a, &b,
                          nullptr));
    const CMesh<float> empty;
    EXPECT_FALSE(
        empty.Split(P(0, 0, 1), P(0, 0, 0), false, true, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
    EXPECT_EQ(empty.SplitTest(P(0, 0, 1), P(0, 0, 0)), 0.0);
    std::vector<CMesh<float>> none;
    std::vector<CPt3D<int>> cells;
    EXPECT_EQ(empty.GridCut(2, 2, 2, false, true, 0.0, {}, &none, &cells, nullptr), 0);
    // Counts at the top of the int range: no overflow in the plane and cell
    // counts.
    EXPECT_EQ(empty.GridCut(INT_MAX, 1, 1, false, true, 0.0, {}, &none, &cells, nullptr), 0);
    EXPECT_EQ(empty.GridCut(INT_MAX, 2, 1, true, true, 0.0, {}, &none, &cells, nullptr), 0);
    EXPECT_EQ(empty.RadialCut(2, 2, 0.0, P(0, 0, 0), true, 0.0, &none, nullptr), 0);
    EXPECT_TRUE(none.empty());
    // Not-a-number planes along paths and in the fan end without a cut.
    EXPECT_FALSE(
        box.Split(P(nan, nan, nan), P(1, 1, 1), true, false, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
    EXPECT_EQ(box.RadialCut(2, 2, double(nan), P(5, 3, 2), true, 0.0, &none, nullptr), 0);
    std::vector<CMesh<float>> parts;
    EXPECT_EQ(box.Split(P(0, 0, 1), P(0, 0, 20), false, true, true, false, 0.0, nullptr, 0, &parts, nullptr),
              1);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(box.SplitTest(P(0, 0, 1), P(0, 0, 20)), 0.0);
    EXPECT_GT(box.SplitTest(P(0, 0, 1), P(0, 0, 2)), 0.0);
}

TEST(MeshSplit, OutputsTakeSettingsAndColours)
{
    CMesh<float> box = Make(BoxSoup(0, 0, 0, 4, 4, 4));
    box.SetConnector(ConnNone, ShapeSquare, 0, 1.0f, 0.0, 0, 0, 1);
    std::vector<SColor> colors(static_cast<size_t>(box.VertexCount()));
    std::vector<P> pv;
    box.GetVtx(&pv);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = pv[i].z > 2 ? SColor(255, 0, 0) : SColor(0, 0, 255);
    box.SetVtxColor(colors.data(), static_cast<int>(colors.size()));
    CMesh<float> a, b;
    ASSERT_TRUE(
        box.Split(P(0, 0, 1), P(0, 0, 3), false, true, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
    EXPECT_TRUE(a.HasColor() && b.HasColor());
    EXPECT_EQ(Access::Conn(a).maxCount, 1);
    EXPECT_EQ(Access::Outward(a), Access::Outward(box));
    std::vector<SColor> ca;
    a.GetVtxColor(&ca);
    a.GetVtx(&pv);
    for (size_t i = 0; i < ca.size(); ++i) EXPECT_EQ(ca[i].r, 255) << pv[i].z;
}

// ------------------------------------------------------------------ band split

TEST(MeshSplitBand, CubeBandSplit)
{
    const CMesh<float> cube = Make(BoxSoup(-5, -5, -5, 5, 5, 5));
    std::vector<float> up, low;
    Loops loops;
    ASSERT_TRUE(cube.Split(P(0, 0, 1), P(0, 0, 0), 1.0, false, nullptr, 0, &up, &low, &loops));
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(loops[0].size(), 32u);
    for (const P& q : loops[0]) {
        EXPECT_NEAR(std::max(std::fabs(q.x), std::fabs(q.y)), 4.0, 1e-4);
        EXPECT_NEAR(q.z, 0, 1e-5);
    }
    EXPECT_GT(NormalVector(loops[0].data(), 32).z, 0.99f);
    for (size_t i = 2; i < up.size(); i += 3) EXPECT_GE(up[i], -1e-5f);
    for (size_t i = 2; i < low.size(); i += 3) EXPECT_LE(low[i], 1e-5f);
    // Capped, both pieces close.
    cube.CloseCutPlane(false, P(0, 0, 1), loops, &up, &low, nullptr);
    ExpectClosed(Make(up));
    ExpectClosed(Make(low));
    EXPECT_NEAR(Vol(up), 10 * 10 * 4.5 + (100 + 64 + 80) / 6.0, 1e-2);

    // The mesh-output form uses it as well.
    CMesh<float> a, b;
    ASSERT_TRUE(
        cube.Split(P(0, 0, 1), P(0, 0, 0), false, true, true, false, 1.0, nullptr, 0, &a, &b, nullptr));
    ExpectClosed(a);
    ExpectClosed(b);

    // Band widths that are not positive are refused at once.
    for (double w : {0.0, -1.0}) {
        loops = {{P(1, 2, 3)}};
        EXPECT_FALSE(cube.Split(P(0, 0, 1), P(0, 0, 0), w, false, nullptr, 0, &up, &low, &loops));
        EXPECT_TRUE(up.empty() && low.empty());
        EXPECT_EQ(loops.size(), 1u);
    }
    EXPECT_FALSE(cube.Split(P(0, 0, 1), P(0, 0, 20), 1.0, false, nullptr, 0, &up, &low, &loops));
    EXPECT_FALSE(cube.Split(P(0, 0, 0), P(0, 0, 0), 1.0, false, nullptr, 0, &up, &low, &loops));
    // Too narrow to shrink.
    EXPECT_FALSE(cube.Split(P(0, 0, 1), P(0, 0, 0), 6.0, false, nullptr, 0, &up, &low, &loops));
    // A normal of (0, 0, -1): loops counter-clockwise seen from below.
    ASSERT_TRUE(cube.Split(P(0, 0, -1), P(0, 0, 0), 1.0, false, nullptr, 0, &up, &low, &loops));
    EXPECT_LT(NormalVector(loops[0].data(), static_cast<int>(loops[0].size())).z, -0.99f);
}

TEST(MeshSplitBand, SectionsThatDifferAtTheOffsetPlanesFail)
{
    // Cut just above the bottom of a U: one section below, two above.
    const CMesh<float> u = Make(USoup(6, 6, 2));
    std::vector<float> up, low;
    Loops loops;
    EXPECT_FALSE(u.Split(P(0, 0, 1), P(0, 0, 2.2f), 1.0, true, nullptr, 0, &up, &low, &loops));
}

// ------------------------------------------------------------------ section choice

TEST(MeshSplitVtx, SectionChoiceOnAU)
{
    // Legs of heights 6 and 4 on a bottom of 2, cut at z = 3: the short
    // leg's end (1 high) stays attached under the residual rule, as its box
    // is smaller than 0.7 of the tall leg's end (3 high).
    const CMesh<float> u = Make(USoup(6, 4, 2));
    const P n(0, 0, 1), p(0, 0, 3.5f);
    auto cutLegs = [&](bool selection, const P* outline, int count) {
        std::vector<CMesh<float>> parts;
        u.Split(n, p, false, selection, true, false, 0.0, outline, count, &parts, nullptr);
        return parts;
    };
    auto parts = cutLegs(true, nullptr, 0);
    EXPECT_EQ(parts.size(), 3u); // both leg ends and the rest
    parts = cutLegs(false, nullptr, 0);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& m : parts) ExpectClosed(m);
    EXPECT_NEAR(parts[0].Volume() + parts[1].Volume(), u.Volume(), 1e-3);
    EXPECT_NEAR(std::min(parts[0].Volume(), parts[1].Volume()), 2 * 2 * 2.5, 1e-3);

    // An outline around the short leg's section: only that leg is cut.
    const std::vector<P> around = {P(3.5f, -1, 3.5f), P(7, -1, 3.5f), P(7, 3, 3.5f), P(3.5f, 3, 3.5f)};
    parts = cutLegs(false, around.data(), 4);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(std::min(parts[0].Volume(), parts[1].Volume()), 2 * 2 * 0.5, 1e-3);
    EXPECT_NEAR(parts[0].Volume() + parts[1].Volume(), u.Volume(), 1e-3);
    // An outline that encloses no section: no split.
    const std::vector<P> nowhere = {P(20, 20, 3.5f), P(21, 20, 3.5f), P(21, 21, 3.5f)};
    std::vector<char> signs;
    Loops loops;
    std::vector<std::vector<int>> edges, faces;
    EXPECT_FALSE(u.SplitVtx_PL(n, p, false, nowhere.data(), 3, &signs, &loops, &edges, &faces));

    // Legs of equal height: both ends are large, both legs are cut.
    const CMesh<float> u2 = Make(USoup(6, 6, 2));
    std::vector<CMesh<float>> parts2;
    u2.Split(n, p, false, false, true, false, 0.0, nullptr, 0, &parts2, nullptr);
    EXPECT_EQ(parts2.size(), 3u);
}

TEST(MeshSplitVtx, ReverseVertexSignOnUnorderedVertices)
{
    CMesh<float> box = Make(BoxSoup(0, 0, 0, 2, 2, 2));
    const double rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    box.Rotate(rot, P(1, 1, 1)); // vertex order no longer (z, y, x)
    std::vector<P> pos;
    box.GetVtx(&pos);
    const CMesh<float> part = Make(BoxSoup(0, 0, 1, 2, 2, 2)); // shares the top four corners
    std::vector<char> signs(pos.size(), 1);
    box.ReverseVertexSign(pos, part, &signs);
    for (size_t i = 0; i < pos.size(); ++i) EXPECT_EQ(signs[i], pos[i].z == 2 ? -1 : 1) << i;
}

TEST(MeshSplitPath, BodyBelowThePlaneStaysBelow)
{
    // A box crossing the plane and a separate small box wholly below it.
    std::vector<float> soup = BoxSoup(0, 0, 0, 4, 4, 4);
    const std::vector<float> small = BoxSoup(10, 10, 0, 11, 11, 1);
    soup.insert(soup.end(), small.begin(), small.end());
    const CMesh<float> m = Make(soup);
    std::vector<float> up, low;
    Loops loops;
    ASSERT_TRUE(m.Split(P(0, 0, 1), P(2, 2, 2.5f), true, true, nullptr, 0, &up, &low, &loops));
    for (size_t i = 0; i < up.size(); i += 3) EXPECT_LT(up[i], 5) << "the small box went up";
    bool smallBelow = false;
    for (size_t i = 0; i < low.size(); i += 3) smallBelow = smallBelow || low[i] > 9;
    EXPECT_TRUE(smallBelow);
}

// ------------------------------------------------------------------ paths

TEST(MeshMinPath, PathNearASphereSection)
{
    const CMesh<float> m = Make(meshtest::SphereSoup(48, 24, 5));
    const P n(0, 0.2f, 1), p(0, 0, 0.3f);
    std::vector<double> q;
    ASSERT_TRUE(m.CalcVertexQuality(&q));
    Loops loops;
    std::vector<std::vector<int>> edges, faces;
    ASSERT_EQ(m.IntsecPlane(n, p, &loops, &edges, &faces), 1);
    std::vector<P> path;
    std::vector<int> pf;
    ASSERT_TRUE(m.GetMinPath(n, q, loops[0], edges[0], &path, &pf));
    ASSERT_EQ(pf.size() + 1, path.size());
    EXPECT_EQ(path.front(), path.back());
    // Every segment lies in its face, which no other segment uses.
    const auto& F = Access::Faces(m);
    for (size_t k = 0; k < pf.size(); ++k) {
        const auto& f = F[static_cast<size_t>(pf[k])];
        for (const P& x : {path[k], path[k + 1]}) {
            double best = 1e9;
            for (int j = 0; j < 3; ++j) {
                P near;
                best = std::min(best,
                                DistPtSeg(x, CLine3D<float>(f.pVtx[j]->pt, f.pVtx[(j + 1) % 3]->pt), &near));
            }
            EXPECT_LT(best, 1e-4);
        }
    }
    EXPECT_EQ(std::set<int>(pf.begin(), pf.end()).size(), pf.size());

    // The split along paths returns the path and closes into whole pieces.
    std::vector<float> up, low;
    Loops cut;
    ASSERT_TRUE(m.Split(n, p, true, true, nullptr, 0, &up, &low, &cut));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], path);
    ExpectExactCut(m, n, p, true);
}

TEST(MeshEdgePath, RemoveRedundantFaceAndPrint)
{
    const CMesh<float> m = Make(meshtest::GridSoup(4));
    // Faces A, B, A in a row collapse to A.
    std::vector<P> pts = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0), P(5, 0, 0)};
    std::vector<int> faces = {1, 2, 3, 2, 4};
    EXPECT_TRUE(m.RemoveRedundantFace(P(0, 0, 1), &pts, &faces));
    EXPECT_EQ(faces, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(pts, (std::vector<P>{P(0, 0, 0), P(1, 0, 0), P(4, 0, 0), P(5, 0, 0)}));

    std::vector<P> one = {P(0.2f, 0.2f, 0)};
    std::vector<int> oneFace = {0};
    EXPECT_FALSE(m.PathToEdge(P(0, 0, 1), &one, &oneFace));

    std::vector<P> two = {P(0, 0, 0), P(1, 0, 0)};
    std::vector<int> f2;
    std::vector<double> q(static_cast<size_t>(m.VertexCount()), 1.0);
    EXPECT_FALSE(m.GetMinPath(P(0, 0, 1), q, two, {0, 0}, &two, &f2));

    testing::internal::CaptureStdout();
    m.PrintPath({P(0.5f, 1, 0)}, {0});
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.substr(0, 35), "RGB 255 255 255\nGL_POINTS\n0.5 1 0\nG");
    EXPECT_NE(text.find("RGB 200 200 200\nGL_TRIANGLES\n"), std::string::npos);

    std::vector<double> out;
    m.SmoothPath({4}, 1, false, &out);
    EXPECT_EQ(out, std::vector<double>{4.0});
    m.SmoothPath({2, 4}, 2, false, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0], 3.0);
}

// ------------------------------------------------------------------ grid, radial, modular

TEST(MeshGridCut, GridCells)
{
    const CMesh<float> box = Make(VoxelSoup([] {
        std::set<std::vector<int>> c;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 2; ++z) c.insert({x, y, z});
        return c;
    }()));
    std::vector<CMesh<float>> parts;
    std::vector<CPt3D<int>> cells;
    EXPECT_EQ(box.GridCut(1, 1, 1, false, true, 0.0, {}, &parts, &cells, nullptr), 0);
    EXPECT_EQ(box.GridCut(0, 0, 0, false, true, 0.0, {}, &parts, &cells, nullptr), 0);
    EXPECT_TRUE(parts.empty() && cells.empty());

    ASSERT_EQ(box.GridCut(2, 2, 2, false, true, 0.0, {}, &parts, &cells, nullptr), 8);
    double sum = 0;
    std::set<std::vector<int>> seen;
    for (size_t i = 0; i < parts.size(); ++i) {
        ExpectClosed(parts[i]);
        EXPECT_NEAR(parts[i].Volume(), 4.0, 1e-3);
        sum += parts[i].Volume();
        seen.insert({cells[i].x, cells[i].y, cells[i].z});
        const CCube<float> c = parts[i].BoundingCube();
        EXPECT_NEAR(c.left, 2 * cells[i].x, 1e-4);
        EXPECT_NEAR(c.top, 2 * cells[i].y, 1e-4);
        EXPECT_NEAR(c.front, cells[i].z, 1e-4);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_NEAR(sum, box.Volume(), 1e-3);

    // Staggered: odd rows cut at left + cx/2, + 3cx/2, + 5cx/2 into four parts.
    const CMesh<float> bar = Make(BoxSoup(0, 0, 0, 6, 2, 1));
    ASSERT_EQ(bar.GridCut(3, 2, 1, true, true, 0.0, {}, &parts, &cells, nullptr), 7);
    int row1 = 0;
    for (size_t i = 0; i < parts.size(); ++i) row1 += cells[i].y == 1;
    EXPECT_EQ(row1, 4);
    // Shifts move the inner planes by cell units.
    ASSERT_EQ(bar.GridCut(2, 1, 1, false, true, 0.0, {0.5f}, &parts, &cells, nullptr), 2);
    EXPECT_NEAR(parts[0].BoundingCube().right, 4.5, 1e-4);
    // Shifts of the wrong count are ignored.
    ASSERT_EQ(bar.GridCut(2, 1, 1, false, true, 0.0, {0.5f, 0.1f}, &parts, &cells, nullptr), 2);
    EXPECT_NEAR(parts[0].BoundingCube().right, 3, 1e-4);

    // The middle plane misses: one part, its cell by its side.
    std::vector<float> two = BoxSoup(0, 0, 0, 1, 1, 1);
    const std::vector<float> far = BoxSoup(9, 0, 0, 10, 1, 1);
    two.insert(two.end(), far.begin(), far.end());
    const CMesh<float> pair = Make(two);
    const CMesh<float> left = Make(BoxSoup(0, 0, 0, 1, 1, 1));
    ASSERT_EQ(pair.GridCut(2, 1, 1, false, true, 0.0, {}, &parts, &cells, nullptr), 2);
    ASSERT_EQ(pair.GridCut(2, 1, 1, false, true, 0.0, {4.0f}, &parts, &cells, nullptr), 1);
    EXPECT_EQ(cells[0].x, 0);
}

TEST(MeshGridCut, RadialQuarters)
{
    const CMesh<float> box = Make(VoxelSoup([] {
        std::set<std::vector<int>> c;
        for (int x = -2; x < 2; ++x)
            for (int y = -2; y < 2; ++y) c.insert({x, y, 0});
        return c;
    }()));
    // The centre off the grid keeps the planes clear of the vertices.
    std::vector<CMesh<float>> parts;
    for (double start : {0.0, M_PI / 2}) {
        ASSERT_EQ(box.RadialCut(2, 2, start, P(0.25f, 0.25f, 0.5f), true, 0.0, &parts, nullptr), 4);
        std::multiset<long> vols;
        for (const auto& m : parts) {
            ExpectClosed(m);
            vols.insert(std::lround(m.Volume() * 10000));
        }
        EXPECT_EQ(vols, (std::multiset<long>{30625, 39375, 39375, 50625}));
    }
    EXPECT_EQ(box.RadialCut(2, 0, 0.0, P(0, 0, 0), true, 0.0, &parts, nullptr), 0);
    EXPECT_EQ(box.RadialCut(2, -3, 0.0, P(0, 0, 0), true, 0.0, &parts, nullptr), 0);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(box.RadialCut(2, 3, 0.0, P(50, 50, 0), true, 0.0, &parts, nullptr), 0);
    EXPECT_TRUE(parts.empty());
}

TEST(MeshModularCut, PrintersAndParts)
{
    std::vector<CMesh<float>> parts;
    std::vector<int> printer;
    std::vector<std::vector<int>> history;
    std::vector<std::vector<float>> keys;
    const SPrinter one(0, 100, 100, 100, 1);
    const CMesh<float> cube = Make(BoxSoup(0, 0, 0, 50, 50, 50));
    EXPECT_EQ(cube.ModularCut(false, true, 0.0, &one, 1, &parts, &printer, &history, &keys), 1);
    EXPECT_EQ(printer, std::vector<int>{0});
    EXPECT_EQ(history, std::vector<std::vector<int>>{{}});

    const CMesh<float> bar = Make(BoxSoup(0, 0, 0, 150, 50, 50));
    ASSERT_EQ(bar.ModularCut(false, true, 0.0, &one, 1, &parts, &printer, &history, &keys), 2);
    EXPECT_EQ(history, (std::vector<std::vector<int>>{{1}, {0}}));
    EXPECT_LT(parts[0].BoundingCube().left, parts[1].BoundingCube().left);
    EXPECT_NEAR(parts[0].Volume() + parts[1].Volume(), bar.Volume(), 1e-2 * bar.Volume());
    for (const auto& m : parts) {
        ExpectClosed(m);
        EXPECT_LE(m.BoundingCube().right - m.BoundingCube().left, 100);
        EXPECT_GE(m.BoundingCube().right - m.BoundingCube().left, 52.5 - 1e-3);
    }
    const SPrinter two[2] = {one, one};
    ASSERT_EQ(bar.ModularCut(false, true, 0.0, two, 2, &parts, &printer, nullptr, &keys), 2);
    EXPECT_EQ(printer, (std::vector<int>{0, 1}));

    // A round plate: the enclosing circle decides.
    const SPrinter plate(1, 100, 100, 100, 1);
    EXPECT_EQ(Make(BoxSoup(0, 0, 0, 56, 56, 50))
                  .ModularCut(false, true, 0.0, &plate, 1, &parts, &printer, &history, &keys),
              1);
    EXPECT_EQ(Make(BoxSoup(0, 0, 0, 80, 80, 50))
                  .ModularCut(false, true, 0.0, &plate, 1, &parts, &printer, &history, &keys),
              2);

    const SPrinter bad(0, 0, 100, 100, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(bar.ModularCut(false, true, 0.0, &bad, 1, &parts, &printer, &history, &keys), 0);
    EXPECT_EQ(bar.ModularCut(false, true, 0.0, &one, 0, &parts, &printer, &history, &keys), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CMesh::ModularCut] No valid printer.\n[CMesh::ModularCut] No valid printer.\n");
    EXPECT_TRUE(parts.empty());
}

TEST(MeshModularCut, OpenSheetIsCutIntoFittingPieces)
{
    // An open sheet 3 x 3 on a printer 1 x 1 x 1: every piece fits at last.
    const CMesh<float> sheet = Make(meshtest::GridSoup(3));
    const SPrinter tiny(0, 1, 1, 1, 1);
    std::vector<CMesh<float>> parts;
    std::vector<std::vector<float>> keys;
    EXPECT_GE(sheet.ModularCut(false, false, 0.0, &tiny, 1, &parts, nullptr, nullptr, &keys), 9);
    for (const auto& m : parts) {
        EXPECT_LE(m.BoundingCube().right - m.BoundingCube().left, 1.0f);
        EXPECT_LE(m.BoundingCube().bottom - m.BoundingCube().top, 1.0f);
    }
}

// ------------------------------------------------------------------ grazing planes

namespace {

// Planes with random normals through a random vertex of the mesh, moved off
// it by at most 2^-22 in each coordinate (most such moves round away in
// float, except on small coordinates) or, with alongNormal, by at most 2^-22
// of the mesh's half size along the normal: a fixed, portable sequence.
std::vector<std::pair<P, P>> GrazingPlanes(const CMesh<float>& m, int count, bool alongNormal)
{
    std::vector<P> v;
    m.GetVtx(&v);
    const CCube<float> c = m.BoundingCube();
    const double half = std::max({c.right - c.left, c.bottom - c.top, c.back - c.front}) / 2.0;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0; // [0, 1)
    };
    const double step = std::ldexp(1.0, -22);
    std::vector<std::pair<P, P>> planes;
    while (static_cast<int>(planes.size()) < count) {
        const double nx = 2 * next() - 1, ny = 2 * next() - 1, nz = 2 * next() - 1;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        const P& q = v[static_cast<size_t>(next() * static_cast<double>(v.size()))];
        const double t[3] = {(2 * next() - 1) * step, (2 * next() - 1) * step, (2 * next() - 1) * step};
        if (len < 0.1 || len > 1) continue;
        const P n(float(nx / len), float(ny / len), float(nz / len));
        const double a = t[0] * half;
        const P p = alongNormal ? P(float(q.x + n.x * a), float(q.y + n.y * a), float(q.z + n.z * a))
                                : P(float(q.x + t[0]), float(q.y + t[1]), float(q.z + t[2]));
        planes.emplace_back(n, p);
    }
    return planes;
}

// A sphere turned about z and sheared, so that no ring of its vertices lies
// in an axis plane.
std::vector<float> TurnedSphereSoup()
{
    std::vector<float> turned = meshtest::SphereSoup(30, 17, 2.7);
    for (size_t i = 0; i + 2 < turned.size(); i += 3) {
        const double x = turned[i], y = turned[i + 1];
        turned[i] = float(0.8 * x - 0.6 * y);
        turned[i + 1] = float(0.6 * x + 0.8 * y);
        turned[i + 2] = float(turned[i + 2] + 0.3 * x);
    }
    return turned;
}

// Planes per body and offset mode for the grazing path-cut sweep:
// VOQ_GRAZING_PLANES raises the count for a long one-off run.
int SweepPlanes(int count)
{
    const char* env = std::getenv("VOQ_GRAZING_PLANES");
    const long n = env != nullptr ? std::strtol(env, nullptr, 10) : 0;
    return n > count && n <= 1000000 ? static_cast<int>(n) : count;
}

} // namespace

TEST(MeshSplit, GrazingPlanesLeaveClosedPieces)
{
    // A plane within rounding of a vertex but not through it: each edge's
    // own test put the vertex on either side, so faces round it disagreed and
    // the pieces kept zero-area slits (Repair found open edges) or lost
    // slivers. Every capped piece must be closed and the volumes must add up.
    const struct {
        std::vector<float> soup;
        int count;
    } meshes[] = {{meshtest::SphereSoup(24, 12, 5), 600},
                  {TurnedSphereSoup(), 200},
                  {USoup(), 200},
                  {BoxSoup(0, 0, 0, 10, 6, 4), 200}};
    for (const auto& mesh : meshes) {
        const CMesh<float> src = Make(mesh.soup);
        const double vol = src.Volume();
        for (const bool alongNormal : {false, true}) {
            int cut = 0, open = 0, lost = 0;
            for (const auto& pl : GrazingPlanes(src, mesh.count, alongNormal)) {
                CMesh<float> a, b;
                if (!src.Split(pl.first, pl.second, false, true, true, false, 0.0, nullptr, 0, &a, &b,
                               nullptr))
                    continue;
                ++cut;
                for (CMesh<float>* m : {&a, &b}) {
                    CMesh<float> copy(*m);
                    if (copy.Repair() != 0) ++open;
                }
                if (std::fabs(a.Volume() + b.Volume() - vol) > 1e-4 * vol) ++lost;
            }
            // Planes that only touch the mesh at the vertex do not cut it.
            EXPECT_GT(cut, mesh.count / 2) << alongNormal;
            EXPECT_EQ(open, 0) << alongNormal;
            EXPECT_EQ(lost, 0) << alongNormal;
        }
    }
}

TEST(MeshSplit, SectionPointsAnUlpApartBecomeOne)
{
    // A small sphere far from the origin: planes through its vertices give
    // section points one float step apart, which the cap's triangulation
    // cannot tell apart; merged into one, in the loops and the pieces, the
    // capped pieces close.
    std::vector<float> soup = meshtest::SphereSoup(24, 12, 0.05);
    for (size_t i = 0; i + 2 < soup.size(); i += 3) {
        soup[i] += 300;
        soup[i + 1] += 200;
        soup[i + 2] += 100;
    }
    const CMesh<float> sphere = Make(soup);
    const P planes[][2] = {
        {P(0x1.219c86p-1f, -0x1.6abcccp-1f, 0x1.b0292cp-2f),
         P(0x1.2c0334p+8f, 0x1.8ff4eap+7f, 0x1.8fd3a8p+6f)},
        {P(0x1.553b7ap-1f, 0x1.5eacb6p-1f, -0x1.2d8a9p-2f), P(0x1.2bf40ep+8f, 0x1.8ff99ap+7f, 0x1.8ff2cp+6f)},
    };
    for (const auto& pl : planes) {
        CMesh<float> a, b;
        ASSERT_TRUE(sphere.Split(pl[0], pl[1], false, true, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
        ExpectClosed(a);
        ExpectClosed(b);
        std::vector<float> up, low;
        Loops loops;
        ASSERT_TRUE(sphere.Split(pl[0], pl[1], false, true, nullptr, 0, &up, &low, &loops));
        for (const auto& l : loops)
            for (size_t k = 0; k + 1 < l.size(); ++k)
                EXPECT_GT(Distance(l[k], l[k + 1]), 3e-5); // two float steps
    }
}

TEST(MeshSplit, ExactCutsKeepTheirTriangles)
{
    // Cuts that meet no vertex within rounding, or pass exactly through
    // vertices, give the same soups and loops, bit for bit, as they always did.
    auto fnv = [](std::uint64_t h, const std::vector<float>& v) {
        for (const float f : v) {
            std::uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            h = (h ^ u) * 1099511628211ULL;
        }
        return h;
    };
    const CMesh<float> box = Make(BoxSoup(0, 0, 0, 10, 6, 4));
    const CMesh<float> sphere = Make(meshtest::SphereSoup(24, 12, 5));
    const CMesh<float> u = Make(USoup());
    const struct {
        const CMesh<float>* m;
        P n, p;
        std::uint64_t hash;
    } cases[] = {
        {&box, P(0, 0, 1), P(5, 3, 1.3f), 0x191689690c778b09ULL},
        {&box, P(1, 1, 1), P(5, 3, 2), 0x9163119872ec0691ULL},
        {&box, P(0, 0, -2), P(5, 3, 1.3f), 0xc6233f2f1cc830f5ULL},
        {&sphere, P(0.3f, -0.2f, 1), P(0.1f, 0.2f, 0.7f), 0xb9974deec08ebe5bULL},
        {&sphere, P(1, 2, 3), P(0, 0, 0.5f), 0xb3b7e5907fc6d724ULL},
        {&u, P(1, 0, 0), P(3, 1, 1), 0x460810a38044cea1ULL},
        {&u, P(0, 0, 1), P(3, 1, 1), 0x1c5a54c60f7a7501ULL},
        {&u, P(1, 0, 1), P(2, 1, 2), 0xedd905837faec39bULL},
    };
    for (const auto& c : cases) {
        std::vector<float> up, low;
        Loops loops;
        ASSERT_TRUE(c.m->Split(c.n, c.p, false, true, nullptr, 0, &up, &low, &loops));
        std::uint64_t h = fnv(fnv(1469598103934665603ULL, up), low);
        for (const auto& l : loops)
            for (const P& q : l) h = fnv(h, {q.x, q.y, q.z});
        EXPECT_EQ(h, c.hash);
    }
}

TEST(MeshSplit, PathCutsOnGrazingPlanesLeaveClosedPieces)
{
    // A plane grazing a vertex gives a section through that vertex; the
    // minimal path beside it may then cross edges an ulp from the vertex,
    // come back open although the section closes, shrink to a point, pass a
    // corner whose summed distance is exactly 0 (no side) or leave a face's
    // corners all on one side, or two paths may cross one face. Every face
    // must land in one piece exactly once (the two soups together hold the
    // whole volume), every capped piece must be closed, and the two caps of
    // a path, which leaves the plane, must be one surface. Where the face
    // split cannot follow a path it falls back to the plane section.
    const std::vector<float> sphere = meshtest::SphereSoup(24, 12, 5), turned = TurnedSphereSoup(),
                             u = USoup(), box = BoxSoup(0, 0, 0, 10, 6, 4);
    const struct {
        const std::vector<float>* soup;
        int count;
    } meshes[] = {{&sphere, 120}, {&turned, 60}, {&u, 300}, {&box, 40}};
    // Planes of a longer sweep that dropped faces or left the caps apart.
    const struct {
        const std::vector<float>* soup;
        P n, p;
    } named[] = {
        // A corner of the crossed face counted on the cut.
        {&u, P(0x1.8a90e6p-4f, 0x1.ddb17p-1f, 0x1.6314eep-2f), P(0x1.fffffep+0f, 0x1.151b22p-27f, 0x1p+1f)},
        {&u, P(0x1.4e72b8p-2f, -0x1.b9483cp-1f, 0x1.8d3dc6p-2f),
         P(0x1.800002p+1f, 0x1.fffffp-1f, 0x1.e149d6p-23f)},
        {&sphere, P(0x1.fdef04p-3f, 0x1.648f74p-4f, -0x1.edde2ep-1f),
         P(0x1.87ecf2p-24f, -0x1.4b49dp+0f, -0x1.3518a4p+2f)},
        {&turned, P(0x1.668bd8p-2f, 0x1.5c0086p-3f, -0x1.d7a19cp-1f),
         P(-0x1.6bd3f6p+0f, -0x1.618cfep-6f, 0x1.f35b64p+0f)},
        // Every corner of crossed faces on one side.
        {&sphere, P(-0x1.48d32ep-1f, -0x1.76acbep-1f, -0x1.d31c2cp-3f),
         P(-0x1.0baf6ap+2f, -0x1.3518a4p+1f, -0x1.4b49d2p+0f)},
        // The paths of the two legs crossing the same faces.
        {&u, P(0x1.04ed0cp-4f, 0x1.6dd98ap-2f, 0x1.dd1812p-1f),
         P(0x1.aff898p-23f, -0x1.b63926p-24f, 0x1.7ffffep+1f)},
    };
    struct Count {
        int cut = 0, open = 0, lost = 0, capped = 0;
    };
    auto check = [](const CMesh<float>& src, const P& n, const P& p, Count* c) {
        const double vol = src.Volume();
        std::vector<float> up, low;
        Loops loops;
        if (!src.Split(n, p, true, true, nullptr, 0, &up, &low, &loops)) return;
        ++c->cut;
        if (std::fabs(meshtest::SignedVolume(up) + meshtest::SignedVolume(low) - vol) > 1e-4 * vol) ++c->lost;
        CMesh<float> a, b;
        ASSERT_TRUE(src.Split(n, p, true, true, true, false, 0.0, nullptr, 0, &a, &b, nullptr));
        for (CMesh<float>* m : {&a, &b}) {
            CMesh<float> copy(*m);
            if (copy.Repair() != 0) ++c->open;
        }
        if (std::fabs(a.Volume() + b.Volume() - vol) > 1e-4 * vol) ++c->capped;
    };
    for (const auto& pl : named) {
        SCOPED_TRACE(&pl - named);
        Count c;
        check(Make(*pl.soup), pl.n, pl.p, &c);
        EXPECT_EQ(c.cut, 1);
        EXPECT_EQ(c.lost, 0);
        EXPECT_EQ(c.open, 0);
        EXPECT_EQ(c.capped, 0);
    }
    for (const auto& mesh : meshes) {
        const CMesh<float> src = Make(*mesh.soup);
        const int count = SweepPlanes(mesh.count);
        for (const bool alongNormal : {false, true}) {
            SCOPED_TRACE(testing::Message() << &mesh - meshes << (alongNormal ? " along the normal" : ""));
            Count c;
            for (const auto& pl : GrazingPlanes(src, count, alongNormal)) check(src, pl.first, pl.second, &c);
            // Planes that only touch a box at its corner do not cut it.
            EXPECT_GT(c.cut, count * 7 / 10);
            EXPECT_EQ(c.capped, 0);
            EXPECT_EQ(c.lost, 0);
            EXPECT_EQ(c.open, 0);
        }
    }
}
