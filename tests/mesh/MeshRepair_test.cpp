#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "MeshCutTestUtil.h"
#include "ShapeSoups.h"
#include "voq/mesh/Mesh.h"

using namespace VOQ;
using meshtest::BoxSoup;
using meshtest::ClosedAndConsistent;
using meshtest::SignedVolume;

namespace {

// The box soup without the sides listed (0 bottom, 1 top, 2 y-low, 3 y-high,
// 4 x-high, 5 x-low; two triangles each).
std::vector<float> OpenBox(const std::vector<int>& drop, bool inward)
{
    const std::vector<float> all = BoxSoup(0, 0, 0, 2, 3, 4);
    std::vector<float> s;
    for (int side = 0; side < 6; ++side)
        if (std::find(drop.begin(), drop.end(), side) == drop.end())
            s.insert(s.end(), all.begin() + 18 * side, all.begin() + 18 * (side + 1));
    return inward ? meshtest::ReversedSoup(s) : s;
}

} // namespace

TEST(MeshRepair, ClosedCubeIsLeftAlone)
{
    const std::vector<float> s = BoxSoup(0, 0, 0, 1, 1, 1);
    CMesh<float> m(s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(m.Repair(), 0);
    EXPECT_EQ(m.FaceCount(), 12);
}

TEST(MeshRepair, MissingSidesAreClosedWithTheirWinding)
{
    const struct {
        std::vector<int> drop;
        int added;
    } cases[] = {{{1}, 2}, {{0, 1}, 4}, {{4, 5}, 4}, {{2}, 2}};
    for (const auto& c : cases) {
        for (bool inward : {false, true}) {
            const std::vector<float> s = OpenBox(c.drop, inward);
            CMesh<float> m(s.data(), static_cast<int>(s.size()));
            std::vector<SColor> col(static_cast<size_t>(m.VertexCount()), SColor(1, 2, 3));
            m.SetVtxColor(col.data(), static_cast<int>(col.size()));
            const int before = m.FaceCount();
            EXPECT_EQ(m.Repair(), 1);
            EXPECT_EQ(m.FaceCount(), before + c.added);
            EXPECT_TRUE(ClosedAndConsistent(m));
            EXPECT_FALSE(m.HasColor());
            std::vector<float> out;
            m.GetCoord(&out, nullptr);
            EXPECT_NEAR(SignedVolume(out), inward ? -24.0 : 24.0, 1e-4);
            EXPECT_EQ(m.Repair(), 0);
        }
    }
}

TEST(MeshRepair, SingleTriangleGetsItsBack)
{
    const std::vector<float> s = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    CMesh<float> m(s.data(), 9);
    EXPECT_EQ(m.Repair(), 1);
    EXPECT_EQ(m.FaceCount(), 2);
    EXPECT_TRUE(ClosedAndConsistent(m));
}

TEST(MeshRepair, ShrunkApartTrianglesEachGetTheirBack)
{
    // Two separate triangles share no edge: two loops, two new faces.
    const std::vector<float> s = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5};
    CMesh<float> m(s.data(), 18);
    EXPECT_EQ(m.Repair(), 1);
    EXPECT_EQ(m.FaceCount(), 4);
    EXPECT_TRUE(ClosedAndConsistent(m));
}

namespace {

// A sphere without the quads (i, j) listed (two triangles each, i around,
// j down from the top ring).
std::vector<float> HoledSphere(const std::vector<std::pair<int, int>>& holes)
{
    const int nu = 24, nv = 12;
    const std::vector<float> all = meshtest::SphereSoup(nu, nv, 10.0);
    std::vector<float> s;
    size_t at = 0;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const size_t n = (j > 0 ? 9 : 0) + (j < nv - 1 ? 9 : 0);
            if (std::find(holes.begin(), holes.end(), std::make_pair(i, j)) == holes.end())
                s.insert(s.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                         all.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
    return s;
}

} // namespace

// The repaired mesh is the one its faces and the new triangles build when
// welded anew, record for record, whatever the state of the mesh repaired:
// colours, connector settings, vertices no face uses, vertices given
// unsorted (points and faces) or moved out of order.
TEST(MeshRepair, RebuildIsTheWeldedMeshOfTheFacesAndTheNewTriangles)
{
    const std::vector<float> holed = HoledSphere({{3, 4}, {10, 6}, {11, 6}, {20, 2}, {5, 0}});
    auto fromSoup = [](const std::vector<float>& s) {
        return CMesh<float>(s.data(), static_cast<int>(s.size()));
    };
    std::vector<CMesh<float>> cases;
    cases.push_back(fromSoup(holed));
    {
        CMesh<float> m = fromSoup(holed);
        std::vector<SColor> col(static_cast<size_t>(m.VertexCount()), SColor(9, 8, 7));
        m.SetVtxColor(col.data(), static_cast<int>(col.size()));
        m.SetConnector(EConnectorType(1), EConnectorShape(2), 3, 4.0f, 0.5, 0.1f, 0.2f, 2);
        cases.push_back(m);
    }
    {
        // A collapsed triangle leaves a vertex without faces behind.
        std::vector<float> s = holed;
        const float lone[9] = {0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0};
        s.insert(s.end(), lone, lone + 9);
        cases.push_back(fromSoup(s));
    }
    {
        // The soup's vertices given in reverse order.
        const CMesh<float> m = fromSoup(holed);
        std::vector<CPt3D<float>> vtx;
        std::vector<int> idx;
        m.GetVtx(&vtx);
        m.GetTriIdx(&idx);
        const int n = static_cast<int>(vtx.size());
        const std::vector<CPt3D<float>> pts(vtx.rbegin(), vtx.rend());
        std::vector<CPt3D<int>> tri;
        for (size_t t = 0; t < idx.size(); t += 3)
            tri.emplace_back(n - 1 - idx[t], n - 1 - idx[t + 1], n - 1 - idx[t + 2]);
        CMesh<float> p;
        p.SetMesh(pts.data(), static_cast<int>(pts.size()), tri.data(), static_cast<int>(tri.size()));
        cases.push_back(p);
    }
    {
        CMesh<float> m = fromSoup(holed);
        m.Rotate(0.3, 0.2, 0.1);
        cases.push_back(m);
    }
    {
        // Vertices in order but not welded: the first vertex twice (its
        // faces share the two records), and one more vertex at NaN, last,
        // with a face of its own that the welding drops.
        const CMesh<float> m = fromSoup(holed);
        std::vector<CPt3D<float>> vtx;
        std::vector<int> idx;
        m.GetVtx(&vtx);
        m.GetTriIdx(&idx);
        std::vector<CPt3D<float>> pts(1, vtx[0]);
        pts.insert(pts.end(), vtx.begin(), vtx.end());
        const float nan = std::numeric_limits<float>::quiet_NaN();
        pts.emplace_back(nan, nan, nan);
        const int n = static_cast<int>(pts.size());
        std::vector<CPt3D<int>> tri;
        bool second = false;
        for (size_t t = 0; t < idx.size(); t += 3) {
            int v[3] = {idx[t] + 1, idx[t + 1] + 1, idx[t + 2] + 1};
            for (int& k : v)
                if (k == 1 && (second = !second)) k = 0;
            tri.emplace_back(v[0], v[1], v[2]);
        }
        tri.emplace_back(n - 1, 1, 2);
        CMesh<float> p;
        p.SetMesh(pts.data(), n, tri.data(), static_cast<int>(tri.size()));
        cases.push_back(p);
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        CMesh<float> m = cases[c];
        const int before = m.FaceCount();
        // The NaN face's boundary cannot be closed (2); every other hole is.
        ASSERT_EQ(m.Repair(), c + 1 == cases.size() ? 2 : 1);
        EXPECT_GT(m.FaceCount(), before);
        meshtest::ExpectLinksValid(m);
        std::vector<float> soup;
        m.GetCoord(&soup, nullptr);
        meshtest::ExpectSameMesh(m, fromSoup(soup));
    }
}

// A copy is repaired exactly as its source is.
TEST(MeshRepair, CopyIsRepairedAsTheOriginal)
{
    const std::vector<float> s = HoledSphere({{3, 4}, {10, 6}, {11, 6}, {20, 2}, {5, 0}});
    CMesh<float> original(s.data(), static_cast<int>(s.size()));
    CMesh<float> copied(original), assigned;
    assigned = original;
    const int r = original.Repair();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(copied.Repair(), r);
    EXPECT_EQ(assigned.Repair(), r);
    meshtest::ExpectSameMesh(copied, original);
    meshtest::ExpectSameMesh(assigned, original);
}
