#include <algorithm>
#include <gtest/gtest.h>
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
