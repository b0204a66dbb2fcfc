/*
 * Tests CPolyMesh built from 3D rings by SetMesh. The tests cover welding equal corners into
 * shared vertices, pairing sides run in opposite directions into twin edges, corner angles and
 * normals, and refusal of degenerate or non-finite input. They also cover export to CPipeMesh,
 * unfolding into flat nets joined by fold lines, and InsertVtx, which splices one face into a net
 * along a common side. Cube() supplies a closed solid for the export and unfold tests.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/fabrication/PipeMesh.h"
#include "voq/fabrication/PolyMesh.h"
#include "voq/region2d/Area2.h"

using VOQ::CLine2D;
using VOQ::CPipeMesh;
using VOQ::CPolyMesh;
using VOQ::CPt3D;
using VOQ::CRing2D;
using VOQ::CRing3D;
using VOQ::CSize2D;

namespace {

using P3 = CPt3D<float>;
using Mesh = CPolyMesh<float>;
using Rim = std::vector<P3>;

// A unit cube whose rims run counter-clockwise seen from outside.
std::vector<CRing3D<float>> Cube(float s = 1)
{
    // The eight corners of a cube with side s.
    const P3 v[8] = {P3(0, 0, 0), P3(s, 0, 0), P3(s, s, 0), P3(0, s, 0),
                     P3(0, 0, s), P3(s, 0, s), P3(s, s, s), P3(0, s, s)};
    // Each row lists one face's corners, ordered counter-clockwise as seen from outside. For
    // example, the bottom face {0,3,2,1} runs (0,0)->(0,s)->(s,s)->(s,0), which is clockwise seen
    // from above and so counter-clockwise from below.
    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<CRing3D<float>> out;
    for (const auto& q : f) out.emplace_back(Rim{v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
    return out;
}

TEST(PolyMesh, TwoSquaresPairOnce)
{
    // Two squares in different planes sharing the side (0,0,0)-(1,0,0), run
    // over in opposite directions.
    std::vector<CRing3D<float>> panels = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)}),
        CRing3D<float>(Rim{P3(1, 0, 0), P3(0, 0, 0), P3(0, 0, 1), P3(1, 0, 1)})};
    Mesh m;
    ASSERT_TRUE(m.SetMesh(panels));
    // The 4 + 4 corners share 2 vertices, leaving 6. Each of the 8 rim sides becomes its own edge.
    EXPECT_EQ(m.vertex.size(), 6u);
    EXPECT_EQ(m.edge.size(), 8u);
    int paired = 0;
    for (const Mesh::SEdge& e : m.edge) {
        // Unpaired edges carry id -1 and no twin.
        if (e.id < 0) {
            EXPECT_EQ(e.twin, nullptr);
            continue;
        }
        ++paired;
        // Both halves of the one shared side take id 0. The two planes are perpendicular, so the
        // face angle is π/2.
        EXPECT_EQ(e.id, 0);
        EXPECT_NEAR(e.faceAngle, M_PI / 2, 1e-6);
        // Twins point at each other, and the second face of one edge is the owning face of its
        // twin.
        EXPECT_EQ(e.twin->twin, &e);
        EXPECT_EQ(e.face[1], e.twin->face[0]);
    }
    EXPECT_EQ(paired, 2);
    for (const Mesh::SFace& f : m.face)
        for (size_t k = 0; k < f.edgeOf.size(); ++k) {
            ASSERT_NE(f.edgeOf[k], nullptr);
            // Edge k of a face starts at that face's k-th corner.
            EXPECT_EQ(*f.edgeOf[k]->vtx[0], f.vtx[k]);
        }
    // Walking around face 0 wraps: edge 0 comes after edge 3.
    EXPECT_EQ(m.face[0].edgeOf[0]->PreEdgeOnFace0(), m.face[0].edgeOf[3]);
    EXPECT_EQ(m.face[0].edgeOf[3]->NextEdgeOnFace0(), m.face[0].edgeOf[0]);
    EXPECT_EQ(m.cornerEdge.size(), 12u);
    m.CalcNeiFidx();
    std::vector<std::vector<int>> nf;
    std::vector<std::vector<VOQ::CLine3D<float>>> nl;
    // Face 0 touches only face 1 and face 1 only face 0. The line they share starts at the origin.
    m.GetNeiFidx(&nf, &nl);
    EXPECT_EQ(nf, (std::vector<std::vector<int>>{{1}, {0}}));
    EXPECT_EQ(nl[0][0].start, P3(0, 0, 0));

    // Copy construction gives an empty mesh rather than duplicating faces and vertices.
    Mesh copy(m);
    EXPECT_TRUE(copy.face.empty());
    EXPECT_TRUE(copy.vertex.empty());
}

TEST(PolyMesh, CornerAnglesAndNormals)
{
    const Rim sq = {P3(0, 0, 0), P3(1, 0, 0), P3(1, 1, 0), P3(0, 1, 0)};
    // A 3x3 frame whose hole is the unit square, added in reverse so the hole runs opposite to the
    // outer rim.
    CRing3D<float> frame(Rim{P3(-1, -1, 0), P3(2, -1, 0), P3(2, 2, 0), P3(-1, 2, 0)});
    frame.AddIRim(Rim(sq.rbegin(), sq.rend()));
    const Rim L = {P3(0, 0, 0), P3(2, 0, 0), P3(2, 1, 0), P3(1, 1, 0), P3(1, 2, 0), P3(0, 2, 0)};
    Mesh m;
    ASSERT_TRUE(m.SetMesh(
        {CRing3D<float>(sq), frame, CRing3D<float>(L), CRing3D<float>(Rim{P3(5, 5, 5), P3(6, 5, 5)})}));
    // The test expects four faces after SetMesh.
    ASSERT_EQ(m.face.size(), 4u);
    EXPECT_EQ(m.face[0].normal, P3(0, 0, 1));
    for (double a : m.face[0].cornerAngle) EXPECT_NEAR(a, M_PI / 2, 1e-9);
    // Index 2 is the frame's hole, and its outer face is the frame. Measured inside the frame,
    // each corner of the hole is 3π/2.
    EXPECT_EQ(m.face[2].outer, &m.face[1]);
    for (double a : m.face[2].cornerAngle) EXPECT_NEAR(a, 3 * M_PI / 2, 1e-9);
    int reflex = 0;
    // The L shape has exactly one reflex corner, at (1,1).
    for (double a : m.face[3].cornerAngle) reflex += std::abs(a - 3 * M_PI / 2) < 1e-9;
    EXPECT_EQ(reflex, 1);
    // Vertices come out strictly ascending, so no two welded vertices are equal.
    for (size_t i = 1; i < m.vertex.size(); ++i) EXPECT_TRUE(m.vertex[i - 1] < m.vertex[i]);
}

TEST(PolyMesh, RefusalsAndWelding)
{
    Mesh m;
    // A two-point ring is refused and leaves no faces.
    EXPECT_FALSE(m.SetMesh({CRing3D<float>(Rim{P3(0, 0, 0), P3(1, 0, 0)})}));
    EXPECT_TRUE(m.face.empty());
    // A point repeated consecutively has no positive corner anywhere.
    EXPECT_FALSE(m.SetMesh({CRing3D<float>(Rim{P3(0, 0, 0), P3(1, 0, 0), P3(1, 0, 0), P3(0, 1, 0)})}));
    // A refusal also clears the vertices and corner edges.
    EXPECT_TRUE(m.vertex.empty());
    EXPECT_TRUE(m.cornerEdge.empty());
    // Non-finite coordinates cannot be ordered for welding.
    for (float bad : {std::nanf(""), INFINITY}) {
        EXPECT_FALSE(m.SetMesh({CRing3D<float>(Rim{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}),
                                CRing3D<float>(Rim{P3(0, 0, 1), P3(bad, 0, 1), P3(0, 1, 1)})}));
        EXPECT_TRUE(m.face.empty());
    }
    // Corners one float step apart do not weld, so the sides do not pair.
    const float e = std::nextafter(1.0f, 2.0f);
    ASSERT_TRUE(m.SetMesh({CRing3D<float>(Rim{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}),
                           CRing3D<float>(Rim{P3(e, 0, 0), P3(0, 0, 0), P3(0, -1, 0)})}));
    EXPECT_EQ(m.vertex.size(), 5u);
    for (const Mesh::SEdge& x : m.edge) EXPECT_EQ(x.id, -1);
}

TEST(PolyMesh, CubeExportAndFaceAngles)
{
    Mesh m;
    ASSERT_TRUE(m.SetMesh(Cube()));
    CPipeMesh<float> pipe;
    // The closed cube exports its 8 welded corners and 12 shared edges.
    ASSERT_TRUE(m.ExportPipe(&pipe));
    EXPECT_EQ(pipe.vertices.size(), 8u);
    EXPECT_EQ(pipe.edges.size(), 12u);
    m.sheetSize.cz = 1;
    // On a closed cube every edge has a twin, meets it at π/2, and has sign 1.
    for (const Mesh::SEdge& e : m.edge) {
        ASSERT_NE(e.twin, nullptr);
        EXPECT_NEAR(m.CalcFaceAngle(&e, e.twin), M_PI / 2, 1e-6);
        EXPECT_EQ(e.Sign(), 1);
    }
    Mesh empty;
    // Export from an empty mesh fails and leaves the pipe with no vertices.
    EXPECT_FALSE(empty.ExportPipe(&pipe));
    EXPECT_TRUE(pipe.vertices.empty());
}

double NetArea(const CRing2D<float>& r)
{
    // Area2 gives twice the signed area, so abs(...)/2 is the area whatever the winding.
    return std::abs(VOQ::Area2(r.ORim().data(), static_cast<int>(r.ORim().size()))) / 2;
}

TEST(PolyMesh, UnfoldCube)
{
    Mesh m;
    ASSERT_TRUE(m.SetMesh(Cube()));
    std::vector<CRing2D<float>> nets;
    std::vector<int> f2n;
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<CLine2D<float>>> folds;
    // With 0 as the first argument each face stays its own net: six unit nets, face i in net i,
    // and no folds.
    m.Unfold(0, CSize2D<double>(100, 100), &nets, &f2n, &ids, &folds);
    ASSERT_EQ(nets.size(), 6u);
    EXPECT_EQ(f2n, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (size_t i = 0; i < nets.size(); ++i) {
        EXPECT_NEAR(NetArea(nets[i]), 1, 1e-5);
        EXPECT_TRUE(folds[i].empty());
    }

    // With 100 as the first argument all six faces join into one net of area 6. The 5 folds are
    // one fewer than its faces, and ids has one entry per net corner.
    m.Unfold(100, CSize2D<double>(100, 100), &nets, &f2n, &ids, &folds);
    ASSERT_EQ(nets.size(), 1u);
    EXPECT_EQ(folds[0].size(), 5u);
    EXPECT_NEAR(NetArea(nets[0]), 6, 1e-4);
    EXPECT_EQ(ids[0].size(), nets[0].ORim().size());
    EXPECT_EQ(f2n, std::vector<int>(6, 0));

    // A sheet that holds two faces at most.
    m.Unfold(100, CSize2D<double>(2.5, 1.5), &nets, &f2n, &ids, &folds);
    EXPECT_GE(nets.size(), 3u);
    for (size_t i = 0; i < nets.size(); ++i)
        EXPECT_EQ(folds[i].size() + 1, static_cast<size_t>(std::count(f2n.begin(), f2n.end(), int(i))));
}

TEST(PolyMesh, InsertVtxSplicesOneCommonSideOnly)
{
    using P2 = VOQ::CPt2D<float>;
    Mesh m;
    m.box = VOQ::CCube<float>(0, 0, 0, 2, 1, 0);
    const std::vector<P2> square = {P2(0, 0), P2(1, 0), P2(1, 1), P2(0, 1)};
    const std::vector<int> squareIds = {10, 11, 12, 13};
    struct Case {
        const char* name;
        std::vector<P2> face;
        bool ok;
    };
    // The square's side (1,0)-(1,1) is shared both the opposite way and the same way, and both are
    // accepted. No common side, two common sides, or a corner reaching inside the square is
    // refused.
    const Case cases[] = {
        {"opposite way", {P2(1, 1), P2(1, 0), P2(2, 0), P2(2, 1)}, true},
        {"same way", {P2(1, 0), P2(1, 1), P2(2, 1), P2(2, 0)}, true},
        {"no common side", {P2(3, 0), P2(4, 0), P2(4, 1)}, false},
        {"two common sides", {P2(1, 0), P2(0, 0), P2(0, 1)}, false},
        {"reaches inside", {P2(1, 1), P2(1, 0), P2(0.5f, 0.5f)}, false},
    };
    for (const Case& c : cases) {
        std::vector<P2> net = square, fc = c.face;
        std::vector<int> ids = squareIds, fids;
        for (size_t i = 0; i < fc.size(); ++i) fids.push_back(20 + static_cast<int>(i));
        std::vector<CLine2D<float>> folds;
        ASSERT_EQ(m.InsertVtx(net, ids, fc, fids, &folds), c.ok) << c.name;
        if (!c.ok) {
            // A refused splice leaves the net and folds untouched.
            EXPECT_EQ(net, square) << c.name;
            EXPECT_TRUE(folds.empty());
            continue;
        }
        // Merging 4 + 4 corners over one common side leaves 6 corners, area 2, and one fold.
        ASSERT_EQ(net.size(), 6u) << c.name;
        EXPECT_NEAR(std::abs(VOQ::Area2(net.data(), 6)) / 2, 2, 1e-6) << c.name;
        ASSERT_EQ(folds.size(), 1u);
        EXPECT_EQ(ids.size(), 6u);
        // The fold side's own ids are gone; the other sides keep theirs.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 11), 0) << c.name;
        for (int id : {10, 12, 13}) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << c.name;
        // Every id still starts the side it named: side 12 runs (1,1)->(0,1).
        const size_t k = static_cast<size_t>(std::find(ids.begin(), ids.end(), 12) - ids.begin());
        EXPECT_EQ(net[k], P2(1, 1)) << c.name;
        EXPECT_EQ(net[(k + 1) % 6], P2(0, 1)) << c.name;
    }
}

TEST(PolyMesh, UnfoldKeepsHolesAndDownFacingFaces)
{
    // This rim runs clockwise seen from +z, so the face's normal is -z. The inner rim is a hole.
    CRing3D<float> down(Rim{P3(0, 0, 0), P3(0, 4, 0), P3(4, 4, 0), P3(4, 0, 0)});
    down.AddIRim(Rim{P3(1, 1, 0), P3(2, 1, 0), P3(2, 2, 0), P3(1, 2, 0)});
    Mesh m;
    ASSERT_TRUE(m.SetMesh({down}));
    std::vector<CRing2D<float>> nets;
    std::vector<int> f2n;
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<CLine2D<float>>> folds;
    m.Unfold(3, CSize2D<double>(10, 10), &nets, &f2n, &ids, &folds);
    ASSERT_EQ(nets.size(), 1u);
    // The hole survives into the net as one inner rim.
    EXPECT_EQ(nets[0].CountIRim(), 1);
    // Normal exactly -z: laid out unturned.
    EXPECT_EQ(nets[0].ORim()[1].x, 0);
    EXPECT_EQ(nets[0].ORim()[1].y, 4);
    EXPECT_EQ(f2n, std::vector<int>{0});
}

} // namespace
