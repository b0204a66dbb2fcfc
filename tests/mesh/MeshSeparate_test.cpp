/*
 * Tests CMesh::Separate, which splits a mesh into parts and returns their count, writing either
 * triangle soups with matching vertex colours or whole meshes. When there is one part or none, the
 * outputs are emptied instead of filled. The mesh form takes a flag: false keeps a cavity with the
 * shell that holds it, while true outputs each shell alone. The file also tests PointInMesh on a
 * box soup and the ray ends GenRayLine builds for given direction indices.
 */
#include <gtest/gtest.h>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/geometry3d/Intersect3D.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/mesh/Mesh.h"

using namespace VOQ;
using meshtest::Access;
using meshtest::BoxSoup;

namespace {

using Soup = std::vector<float>;

// Swaps the second and third vertex of each 9-float triangle, so every face turns the other way;
// the cavity built from it faces inward.
Soup Reversed(Soup s)
{
    for (size_t t = 0; t + 9 <= s.size(); t += 9)
        for (int k = 0; k < 3; ++k) std::swap(s[t + 3 + k], s[t + 6 + k]);
    return s;
}

Soup Join(std::initializer_list<Soup> parts)
{
    Soup out;
    for (const Soup& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

CMesh<float> Build(const Soup& s)
{
    CMesh<float> m;
    EXPECT_TRUE(m.SetMesh(s.data(), static_cast<int>(s.size()), nullptr));
    return m;
}

} // namespace

TEST(MeshSeparate, ClosedCubeIsOnePart)
{
    const CMesh<float> m = Build(BoxSoup(0, 0, 0, 1, 1, 1));
    // The outputs are filled beforehand: with a single part Separate returns 1 and leaves every
    // output empty.
    std::vector<Soup> soups{Soup{1}};
    std::vector<std::vector<SColor>> colors(2);
    EXPECT_EQ(m.Separate(&soups, &colors), 1);
    EXPECT_TRUE(soups.empty());
    EXPECT_TRUE(colors.empty());
    std::vector<CMesh<float>> meshes(3);
    EXPECT_EQ(m.Separate(&meshes, false), 1);
    EXPECT_TRUE(meshes.empty());
    EXPECT_EQ(m.Separate(&meshes, true), 1);
    EXPECT_TRUE(meshes.empty());

    const CMesh<float> empty;
    EXPECT_EQ(empty.Separate(&soups, &colors), 0);
    EXPECT_EQ(empty.Separate(&meshes, true), 0);
}

TEST(MeshSeparate, DisjointCubesNumberedByLowestFace)
{
    // The mesh sorts its vertices by z first, so the upper cube's faces come
    // second whatever the soup order.
    CMesh<float> m = Build(Join({BoxSoup(0, 0, 5, 1, 1, 6), BoxSoup(0, 0, 0, 1, 1, 1)}));
    std::vector<Soup> soups;
    std::vector<std::vector<SColor>> colors;
    ASSERT_EQ(m.Separate(&soups, &colors), 2);
    ASSERT_EQ(soups.size(), 2u);
    EXPECT_EQ(soups[0].size(), 108u);
    EXPECT_EQ(soups[1].size(), 108u);
    EXPECT_TRUE(colors.empty());
    const auto& F = Access::Faces(m);
    // Part 0 is the part holding face 0, so the first z of its soup is above 5 exactly when face 0
    // belongs to the upper cube.
    const float firstZ = F[0].pVtx[0]->pt.z;
    EXPECT_EQ(soups[0][2] >= 5.0f, firstZ >= 5.0f);

    for (bool keep : {false, true}) {
        std::vector<CMesh<float>> meshes;
        EXPECT_EQ(m.Separate(&meshes, keep), 2);
        ASSERT_EQ(meshes.size(), 2u);
        EXPECT_EQ(meshes[0].FaceCount(), 12);
        EXPECT_EQ(meshes[1].FaceCount(), 12);
    }

    std::vector<SColor> col(static_cast<size_t>(m.VertexCount()), SColor(10, 20, 30));
    m.SetVtxColor(col.data(), static_cast<int>(col.size()));
    ASSERT_EQ(m.Separate(&soups, &colors), 2);
    ASSERT_EQ(colors.size(), 2u);
    // 36 colours: one for each corner of the part's 12 triangles, matching its soup vertex for
    // vertex.
    EXPECT_EQ(colors[0].size(), 36u);
    EXPECT_EQ(colors[1][5], SColor(10, 20, 30));
}

TEST(MeshSeparate, TetrahedraTouchingAtACornerAreTwoParts)
{
    const Soup a = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
                    0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    Soup b = a;
    // Negating every coordinate mirrors a through the origin, so the two tetrahedra share only the
    // corner at the origin.
    for (size_t i = 0; i < b.size(); ++i) b[i] = -b[i];
    const CMesh<float> m = Build(Join({a, b}));
    std::vector<Soup> soups;
    std::vector<std::vector<SColor>> colors;
    EXPECT_EQ(m.Separate(&soups, &colors), 2);
}

TEST(MeshSeparate, HollowAndNestedShells)
{
    const Soup outer = BoxSoup(0, 0, 0, 10, 10, 10);
    const Soup cavity = Reversed(BoxSoup(2, 2, 2, 8, 8, 8));
    const Soup core = BoxSoup(4, 4, 4, 6, 6, 6);

    const CMesh<float> hollow = Build(Join({outer, cavity}));
    std::vector<CMesh<float>> meshes;
    // With false the reversed cavity stays with the outer box as one part of 24 faces; with true
    // each shell is its own part.
    EXPECT_EQ(hollow.Separate(&meshes, false), 1);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].FaceCount(), 24);
    EXPECT_EQ(hollow.Separate(&meshes, true), 2);
    EXPECT_EQ(meshes.size(), 2u);

    CMesh<float> nested = Build(Join({outer, cavity, core}));
    // maxCount is given as 0 here; the parts carry these settings on.
    nested.SetConnector(ConnPeg, ShapeHexagon, 0, 2.0f, 1.5, 0.1f, 0.2f, 3);
    // The core is a part of its own, apart from the outer box and its cavity.
    EXPECT_EQ(nested.Separate(&meshes, false), 2);
    ASSERT_EQ(meshes.size(), 2u);
    int faces[2] = {meshes[0].FaceCount(), meshes[1].FaceCount()};
    std::sort(faces, faces + 2);
    EXPECT_EQ(faces[0], 12);
    EXPECT_EQ(faces[1], 24);
    const SConnectorSettings& c = Access::Conn(meshes[1]);
    EXPECT_EQ(c.type, ConnPeg);
    EXPECT_EQ(c.shape, ShapeHexagon);
    EXPECT_EQ(c.maxCount, 1); // raised from 0
    EXPECT_EQ(c.spacing, 3);
    EXPECT_EQ(c.depthRatio, 1.5);
}

TEST(MeshSeparate, OddPartWithoutMatchingContainerIsKept)
{
    // Shell b crosses shell a: a's first corner lies inside b, the small box
    // i lies inside a only. i has one container (a), but a has one too, so
    // no container of i is one level out: i must still be output.
    const Soup a = BoxSoup(0, 0, 0, 10, 10, 10);
    const Soup i = BoxSoup(4, 4, 4, 6, 6, 6);
    const Soup b = BoxSoup(-2, -2, -2, 2, 2, 2);
    const CMesh<float> m = Build(Join({a, i, b}));
    std::vector<CMesh<float>> meshes;
    // Two parts whose faces add up to 36 show that all three shells are output.
    EXPECT_EQ(m.Separate(&meshes, false), 2);
    int total = 0;
    for (const auto& x : meshes) total += x.FaceCount();
    EXPECT_EQ(total, 36);
}

TEST(PointInMeshFloat, BoxBoundsAndSurface)
{
    const Soup s = BoxSoup(0, 0, 0, 4, 4, 4);
    const CCube<float> box(0, 0, 0, 4, 4, 4);
    const int n = static_cast<int>(s.size());
    // Here 1 means inside, 0 outside and 2 on the surface of the box.
    EXPECT_EQ((PointInMesh<float, float>(s.data(), n, box, CPt3D<float>(1.5f, 2.25f, 1.75f))), 1);
    EXPECT_EQ((PointInMesh<float, float>(s.data(), n, box, CPt3D<float>(4.0f, 2.0f, 2.0f))), 0);
    EXPECT_EQ((PointInMesh<float, float>(s.data(), n, box, CPt3D<float>(0.0f, 1.25f, 2.5f))), 2);
    EXPECT_EQ((PointInMesh<float, float>(s.data(), n, box, CPt3D<float>(-1.0f, 2.0f, 2.0f))), 0);
    // 8 floats are fewer than one triangle needs, so no point can be inside.
    EXPECT_EQ((PointInMesh<float, float>(s.data(), 8, box, CPt3D<float>(2.0f, 2.0f, 2.0f))), 0);
}

TEST(PointInMeshFloat, RayTable)
{
    const CCube<float> box(0, 0, 0, 10, 20, 30);
    const CPt3D<float> p(1, 2, 3);
    const struct {
        int d;
        CPt3D<float> end;
    } cases[] = {{0, {2, 2, -1}},  {3, {1, 1, -1}},  {5, {1, 3, 31}},  {9, {1, -1, 4}},
                 {14, {0, 21, 3}}, {16, {-1, 3, 3}}, {19, {-1, 2, 2}}, {22, {11, 1, 3}}};
    for (const auto& c : cases) {
        CLine3D<float> seg;
        // Each listed end lies one unit past a face of the box, in line with the start point.
        GenRayLine<float>(&seg, c.d, box, p);
        EXPECT_EQ(seg.start, p);
        EXPECT_EQ(seg.end, c.end) << "direction " << c.d;
    }
    for (int d : {-1, -3, -4, 24, 27}) {
        CLine3D<float> seg;
        GenRayLine<float>(&seg, d, box, p);
        EXPECT_EQ(seg.start, p);
        // The indices in this list give an end equal to the start: a segment of zero length.
        EXPECT_EQ(seg.end, p) << "direction " << d;
    }
}
