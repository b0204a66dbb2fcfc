/*
 * Tests plane sections of CMesh and the sampling built on them. IntsecPlane returns the number of
 * loops and fills three parallel outputs: the loops of cut points, one edge index per point and
 * one face index per segment. The tests check that loops are closed or open as the surface
 * requires, lie in the plane and repeat no point, turn the same way across separate bodies, and
 * agree with the mesh records read through Access. ResamplePolyline and GetRegPtc are checked for
 * spacing, closing and rejected input, and a torus section is turned into a ring region with
 * GenerateRing3D.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "MeshTestUtil.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/GenerateRing3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/Resample.h"

using namespace VOQ;
using meshtest::Access;

namespace {
using P = CPt3D<float>;
using Loops = std::vector<std::vector<P>>;
using Lists = std::vector<std::vector<int>>;

// 108 floats are 12 triangles of 3 vertices with 3 coordinates each, the size GetTri writes for a
// cube.
std::vector<float> CubeSoup(const CCube<float>& c)
{
    std::vector<float> soup(108);
    c.GetTri(soup.data());
    return soup;
}

// A failed SetMesh is recorded by EXPECT_TRUE, but the mesh is still returned so the test can go
// on.
CMesh<float> MakeMesh(const std::vector<float>& soup)
{
    CMesh<float> m;
    EXPECT_TRUE(m.SetMesh(soup.data(), static_cast<int>(soup.size()), nullptr));
    return m;
}

// Accepts x within 1e-4 of segment ab; the nearest point DistPtSeg writes into near is not used.
bool OnSegment(const P& x, const P& a, const P& b)
{
    CPt3D<float> near;
    return DistPtSeg(x, CLine3D<float>(a, b), &near) < 1e-4;
}

// Point k lies on edge k; segment k (point k to k + 1) lies in face k.
void ExpectListsAgree(const CMesh<float>& m, const Loops& loops, const Lists& edges, const Lists& faces)
{
    const auto& E = Access::Edges(m);
    const auto& F = Access::Faces(m);
    ASSERT_EQ(edges.size(), loops.size());
    ASSERT_EQ(faces.size(), loops.size());
    for (size_t l = 0; l < loops.size(); ++l) {
        const auto& loop = loops[l];
        ASSERT_EQ(edges[l].size(), loop.size());
        // A loop of n points has n - 1 segments, so each face list is one shorter than its loop;
        // closed loops keep this too, since their last point repeats the first.
        ASSERT_EQ(faces[l].size() + 1, loop.size());
        for (size_t k = 0; k < loop.size(); ++k) {
            const auto& e = E[static_cast<size_t>(edges[l][k])];
            EXPECT_TRUE(OnSegment(loop[k], e.pStart->pt, e.pEnd->pt)) << "loop " << l << " point " << k;
        }
        for (size_t k = 0; k + 1 < loop.size(); ++k) {
            const auto& f = F[static_cast<size_t>(faces[l][k])];
            bool a = false, b = false;
            for (int j = 0; j < 3; ++j) {
                // Each point only has to lie on one of the face's three edges, taken as vertex j
                // to vertex (j + 1) % 3, so a and b gather the result over all three.
                a = a || OnSegment(loop[k], f.pVtx[j]->pt, f.pVtx[(j + 1) % 3]->pt);
                b = b || OnSegment(loop[k + 1], f.pVtx[j]->pt, f.pVtx[(j + 1) % 3]->pt);
            }
            EXPECT_TRUE(a && b) << "loop " << l << " segment " << k;
        }
    }
}

// A closed torus about the z axis of nu x nv quads, wound outward.
std::vector<float> TorusSoup(int nu, int nv)
{
    // R is the distance from the z axis to the centre of the tube and r the radius of the tube.
    const double R = 5, r = 2, pi = 3.14159265358979323846;
    auto pt = [&](int i, int j, float* out) {
        // Taking i % nu and j % nv makes index nu or nv give exactly the coordinates of index 0,
        // so the last quads meet the first ones and the soup is closed.
        const double u = 2 * pi * (i % nu) / nu, v = 2 * pi * (j % nv) / nv;
        out[0] = static_cast<float>((R + r * std::cos(v)) * std::cos(u));
        out[1] = static_cast<float>((R + r * std::cos(v)) * std::sin(u));
        out[2] = static_cast<float>(r * std::sin(v));
    };
    // 18 floats per quad: triangles (i, j), (i + 1, j), (i + 1, j + 1) and (i, j), (i + 1, j + 1),
    // (i, j + 1).
    std::vector<float> soup(static_cast<size_t>(nu) * nv * 18);
    float* p = soup.data();
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j, p += 18) {
            pt(i, j, p);
            pt(i + 1, j, p + 3);
            pt(i + 1, j + 1, p + 6);
            pt(i, j, p + 9);
            pt(i + 1, j + 1, p + 12);
            pt(i, j + 1, p + 15);
        }
    return soup;
}

// Only the sign of this normal's components is used, to compare which way two loops turn.
P LoopNormal(const std::vector<P>& loop) { return NormalVector(loop.data(), static_cast<int>(loop.size())); }
} // namespace

TEST(MeshSection, CubeMiddleGivesOneClosedLoop)
{
    const CMesh<float> m = MakeMesh(CubeSoup(CCube<float>(0, 0, 0, 10, 10, 10)));
    for (const P& n : {P(0, 0, 1), P(0, 0, -2), P(0, 1, 0), P(1, 0, 0)}) {
        Loops loops;
        Lists edges, faces;
        // The normals include a reversed one of length 2, so neither the length nor the sign of
        // the normal may change the loop count.
        ASSERT_EQ(m.IntsecPlane(n, P(5, 5, 5), &loops, &edges, &faces), 1);
        const auto& loop = loops[0];
        // Four vertical edges and four face diagonals, then the closing copy.
        ASSERT_EQ(loop.size(), 9u);
        EXPECT_EQ(loop.front(), loop.back());
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            // The cube's coordinates and the plane through 5 give exact cut points here, so the
            // distance is compared with 0.0 and no tolerance.
            EXPECT_EQ(DistPtPl(loop[i], n, P(5, 5, 5)), 0.0);
            for (size_t j = i + 1; j + 1 < loop.size(); ++j) EXPECT_NE(loop[i], loop[j]);
        }
        ExpectListsAgree(m, loops, edges, faces);
    }
}

TEST(MeshSection, MissesAndZeroNormal)
{
    const CMesh<float> m = MakeMesh(CubeSoup(CCube<float>(0, 0, 0, 10, 10, 10)));
    // The outputs are filled beforehand to show that a call finding no loop empties them.
    Loops loops(2);
    Lists edges(3), faces(4);
    // The plane z = 11 lies above the cube.
    EXPECT_EQ(m.IntsecPlane(P(0, 0, 1), P(0, 0, 11), &loops, &edges, &faces), 0);
    EXPECT_TRUE(loops.empty() && edges.empty() && faces.empty());
    // This plane is x + y + z = 60, beyond the farthest corner (10, 10, 10), whose sum is 30.
    EXPECT_EQ(m.IntsecPlane(P(1, 1, 1), P(20, 20, 20), &loops, nullptr, nullptr), 0);
    loops.resize(1);
    edges.resize(1);
    // A zero normal gives no plane: 0 loops, and the given outputs are emptied.
    EXPECT_EQ(m.IntsecPlane(P(0, 0, 0), P(5, 5, 5), &loops, &edges, nullptr), 0);
    EXPECT_TRUE(loops.empty() && edges.empty());
    const CMesh<float> empty;
    EXPECT_EQ(empty.IntsecPlane(P(0, 0, 1), P(0, 0, 0), &loops, nullptr, nullptr), 0);
}

TEST(MeshSection, OpenSquareGivesAnOpenLoop)
{
    // Two triangles fill the unit square in z = 0; the plane x = 0.5 crosses the bottom edge, the
    // diagonal and the top edge, so the loop has three points.
    const std::vector<float> soup = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    const CMesh<float> m = MakeMesh(soup);
    Loops loops;
    Lists edges, faces;
    ASSERT_EQ(m.IntsecPlane(P(1, 0, 0), P(0.5f, 0, 0), &loops, &edges, &faces), 1);
    const auto& loop = loops[0];
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_NE(loop.front(), loop.back());
    // Both ends lie on boundary edges.
    const auto& E = Access::Edges(m);
    for (size_t k : {size_t(0), loop.size() - 1})
        EXPECT_EQ(E[static_cast<size_t>(edges[0][k])].pAcross, nullptr);
    // The middle point is where x = 0.5 meets the diagonal from (0, 0) to (1, 1).
    EXPECT_EQ(loop[1], P(0.5f, 0.5f, 0));
    ExpectListsAgree(m, loops, edges, faces);
}

TEST(MeshSection, VerticesOnThePlaneCountOnce)
{
    // The plane x + y + z = 10 passes through three corners of the cube.
    const CMesh<float> m = MakeMesh(CubeSoup(CCube<float>(0, 0, 0, 10, 10, 10)));
    Loops loops;
    Lists edges, faces;
    // Normal (1, 1, 1) through (10, 0, 0) gives the plane x + y + z = 10.
    ASSERT_EQ(m.IntsecPlane(P(1, 1, 1), P(10, 0, 0), &loops, &edges, &faces), 1);
    const auto& loop = loops[0];
    EXPECT_EQ(loop.front(), loop.back());
    // The closing copy is left out so that each corner can be counted once.
    std::vector<P> distinct(loop.begin(), loop.end() - 1);
    for (size_t i = 0; i < distinct.size(); ++i)
        for (size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]);
    for (const P& c : {P(10, 0, 0), P(0, 10, 0), P(0, 0, 10)})
        EXPECT_EQ(std::count(distinct.begin(), distinct.end(), c), 1);
    ExpectListsAgree(m, loops, edges, faces);

    // Touching a single corner makes no loop.
    EXPECT_EQ(m.IntsecPlane(P(1, 1, 1), P(0, 0, 0), &loops, nullptr, nullptr), 0);
}

TEST(MeshSection, SecondBodyTurnedLikeTheFirst)
{
    // The second cube lists its triangles in the opposite order, so on its
    // own its section is walked the other way round.
    const std::vector<float> a = CubeSoup(CCube<float>(0, 0, 0, 10, 10, 10));
    const std::vector<float> fwd = CubeSoup(CCube<float>(20, 0, 0, 30, 10, 10));
    std::vector<float> b;
    // t-- > 0 runs t from 11 down to 0, so the 9-float triangles are copied in reverse order while
    // each one keeps its own vertex order.
    for (size_t t = 12; t-- > 0;) b.insert(b.end(), fwd.begin() + 9 * t, fwd.begin() + 9 * t + 9);
    const P n(0, 0, 1), p(0, 0, 5);
    Loops la, lb;
    MakeMesh(a).IntsecPlane(n, p, &la, nullptr, nullptr);
    MakeMesh(b).IntsecPlane(n, p, &lb, nullptr, nullptr);
    ASSERT_EQ(la.size(), 1u);
    ASSERT_EQ(lb.size(), 1u);
    const P na = LoopNormal(la[0]), nb = LoopNormal(lb[0]);
    // A negative product of the z components means the two loops, each taken on its own, turn in
    // opposite directions.
    ASSERT_LT(na.z * nb.z, 0);

    std::vector<float> both = a;
    both.insert(both.end(), b.begin(), b.end());
    const CMesh<float> m = MakeMesh(both);
    Loops loops;
    Lists edges, faces;
    ASSERT_EQ(m.IntsecPlane(n, p, &loops, &edges, &faces), 2);
    // In the joined mesh both loops must turn the same way.
    EXPECT_GT(LoopNormal(loops[0]).z * LoopNormal(loops[1]).z, 0);
    ExpectListsAgree(m, loops, edges, faces);
}

TEST(MeshSection, ResamplePolyline)
{
    const P line[2] = {P(0, 0, 0), P(10, 0, 0)};
    std::vector<P> out;
    // Open line of length 10, spacing 3: samples at 0, 3, 6 and 9. Closed, the path runs 0 to 10
    // and back, 20 long, giving 7 samples at 0, 3, ..., 18; 12, 15 and 18 fall at x = 8, 5 and 2
    // on the way back.
    EXPECT_EQ(detail::ResamplePolyline(line, 2, false, &out, 3), 4);
    EXPECT_EQ(out, (std::vector<P>{P(0, 0, 0), P(3, 0, 0), P(6, 0, 0), P(9, 0, 0)}));
    EXPECT_EQ(detail::ResamplePolyline(line, 2, true, &out, 3), 7);
    EXPECT_EQ(out, (std::vector<P>{P(0, 0, 0), P(3, 0, 0), P(6, 0, 0), P(9, 0, 0), P(8, 0, 0), P(5, 0, 0),
                                   P(2, 0, 0)}));
    // A whole multiple ends on the start again.
    EXPECT_EQ(detail::ResamplePolyline(line, 2, true, &out, 5), 5);
    EXPECT_EQ(out.back(), P(0, 0, 0));
    // Not shorter than the spacing: the mean of the points.
    EXPECT_EQ(detail::ResamplePolyline(line, 2, true, &out, 20), 1);
    EXPECT_EQ(out, std::vector<P>{P(5, 0, 0)});

    // Zero, negative, NaN and infinite spacings each return 0 and empty the output.
    const double bad[] = {0, -1, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double d : bad) {
        out.assign(3, P());
        EXPECT_EQ(detail::ResamplePolyline(line, 2, false, &out, d), 0);
        EXPECT_TRUE(out.empty());
    }
    // A spacing tiny against the length is refused by its count, at once.
    EXPECT_EQ(detail::ResamplePolyline(line, 2, false, &out, 1e-20), -1);
    EXPECT_TRUE(out.empty());
}

TEST(MeshSection, GetRegPtc)
{
    const CMesh<float> m = MakeMesh(CubeSoup(CCube<float>(0, 0, 0, 10, 10, 10)));
    std::vector<P> out;
    // Planes at 0.2, 2.2, ..., 8.2; each section of length 40 gives 21
    // samples, the last on its first point.
    EXPECT_EQ(m.GetRegPtc(2, &out), 5 * 21);
    ASSERT_EQ(out.size(), 105u);
    for (const P& q : out) {
        EXPECT_TRUE(q.x == 0 || q.x == 10 || q.y == 0 || q.y == 10);
        // k counts the planes from 0.2 in steps of 2, so it must come out a whole number.
        const double k = (q.z - 0.2) / 2;
        EXPECT_NEAR(k, std::round(k), 1e-5);
    }

    // Longer spacing than the section: its centroid, the closing point
    // counted twice.
    Loops loops;
    m.IntsecPlane(P(0, 0, 1), P(0, 0, 5), &loops, nullptr, nullptr);
    double sx = 0, sy = 0;
    for (const P& q : loops[0]) {
        sx += q.x;
        sy += q.y;
    }
    const size_t n = loops[0].size();
    // Spacing 50 is longer than the perimeter 40, so one point comes back: the mean of the loop,
    // whose closing copy is counted in n as well.
    EXPECT_EQ(m.GetRegPtc(50, &out), 1);
    EXPECT_EQ(out[0], P(static_cast<float>(sx / n), static_cast<float>(sy / n), 5));

    // Lower than d / 5: nothing.
    EXPECT_EQ(m.GetRegPtc(60, &out), 0);
    EXPECT_TRUE(out.empty());
    for (float d :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Filled beforehand to show that rejected spacings leave the output empty.
        out.assign(2, P());
        EXPECT_EQ(m.GetRegPtc(d, &out), 0);
        EXPECT_TRUE(out.empty());
    }
    // A spacing tiny against the cube ends at once with the memory message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.GetRegPtc(1e-30f, &out), 0);
    // The whole text written to stderr must be exactly this message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CMesh::GetRegPtc] Insufficient memory.\n");
    EXPECT_TRUE(out.empty());
}

TEST(MeshSection, TorusThroughRingsOfVertices)
{
    // Both planes pass exactly through a ring of vertices (sin 0 = 0) and
    // nearly through another.
    const CMesh<float> m = MakeMesh(TorusSoup(24, 12));
    for (const P& n : {P(0, 1, 0), P(0, 0, 1)}) {
        Loops loops;
        Lists edges, faces;
        // y = 0 cuts the tube in two circles of radius 2; z = 0 gives circles of radius 3 and 7
        // about the axis.
        ASSERT_EQ(m.IntsecPlane(n, P(0, 0, 0), &loops, &edges, &faces), 2);
        for (const auto& loop : loops) {
            ASSERT_GE(loop.size(), 4u);
            EXPECT_EQ(loop.front(), loop.back());
            for (size_t i = 0; i + 1 < loop.size(); ++i) {
                EXPECT_NEAR(DistPtPl(loop[i], n, P(0, 0, 0)), 0.0, 1e-5);
                for (size_t j = i + 1; j + 1 < loop.size(); ++j) EXPECT_NE(loop[i], loop[j]);
            }
        }
        // A positive dot product of the two loop normals means both loops turn the same way.
        EXPECT_GT(LoopNormal(loops[0]).x * LoopNormal(loops[1]).x +
                      LoopNormal(loops[0]).y * LoopNormal(loops[1]).y +
                      LoopNormal(loops[0]).z * LoopNormal(loops[1]).z,
                  0);
        ExpectListsAgree(m, loops, edges, faces);
    }

    // The horizontal section is a ring: one region with one hole.
    Loops loops;
    m.IntsecPlane(P(0, 0, 1), P(0, 0, 0), &loops, nullptr, nullptr);
    std::vector<CRing2D<float>> regions;
    std::vector<std::vector<int>> lists;
    // The radius 7 circle holds the radius 3 circle as its hole, so there is one region, and
    // lists[0] gives the indices of both loops.
    GenerateRing3D(loops, &regions, &lists);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].CountIRim(), 1);
    EXPECT_EQ(lists[0].size(), 2u);
}
