/*
 * Checks Mesh::Simplify, which reduces a welded mesh toward a target face count. It writes the
 * result as a soup of nine floats per triangle and returns the number of floats written, with an
 * optional colour per output corner. Each test builds a mesh from a shape soup, simplifies it and
 * checks the soup by corner position: winding, distance from the surface, re-welding into a closed
 * shape, repeatability and colour choice. A zero return comes with both outputs emptied.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "MeshTestUtil.h"
#include "ShapeSoups.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

using meshtest::Mesh;
using meshtest::Pt;
using VOQ::SColor;

namespace {

// Reads corner k (0..2) of triangle t from a soup laid out as x y z per corner, nine floats per
// triangle; for t = 2, k = 1 it reads s[21..23].
Pt Corner(const std::vector<float>& s, size_t t, int k)
{
    return Pt(s[9 * t + 3 * k], s[9 * t + 3 * k + 1], s[9 * t + 3 * k + 2]);
}

} // namespace

TEST(MeshSimplify, NothingToRemoveGivesZeroAndEmptyOutputs)
{
    const auto sphere = meshtest::SphereSoup(16, 8, 1.0);
    Mesh mesh(sphere.data(), static_cast<int>(sphere.size()));
    std::vector<float> soup{1, 2};
    std::vector<SColor> colors(3);
    // A target equal to the current face count leaves nothing to collapse; the outputs hold stale
    // contents beforehand and must come back emptied.
    EXPECT_EQ(mesh.Simplify(mesh.FaceCount(), &soup, &colors), 0);
    EXPECT_TRUE(soup.empty());
    EXPECT_TRUE(colors.empty());
    // A target above the face count also returns 0, and a null colour output is accepted.
    EXPECT_EQ(mesh.Simplify(mesh.FaceCount() + 10, &soup, nullptr), 0);

    Mesh empty;
    EXPECT_EQ(empty.Simplify(4, &soup, &colors), 0);

    // Targets below 4 count as 4: a tetrahedron has nothing to give.
    const auto tet = meshtest::Tetrahedron();
    Mesh t(tet.data(), static_cast<int>(tet.size()));
    for (int target : {0, 1, 3}) EXPECT_EQ(t.Simplify(target, &soup, nullptr), 0) << target;
}

TEST(MeshSimplify, SphereKeepsItsShapeAndWinding)
{
    const auto sphere = meshtest::SphereSoup(48, 24, 10.0);
    Mesh mesh(sphere.data(), static_cast<int>(sphere.size()));
    std::vector<float> soup;
    const int n = mesh.Simplify(300, &soup, nullptr);
    ASSERT_GT(n, 0);
    // The return is a float count, not a triangle count, so it equals the soup size and is a
    // multiple of 9.
    EXPECT_EQ(static_cast<size_t>(n), soup.size());
    EXPECT_EQ(n % 9, 0);
    EXPECT_LE(n / 9, 300);
    EXPECT_GT(n / 9, 100);
    for (size_t t = 0; t < soup.size() / 9; ++t) {
        const Pt a = Corner(soup, t, 0), b = Corner(soup, t, 1), c = Corner(soup, t, 2);
        // On a sphere centred at the origin, an outward-wound face has a normal whose dot product
        // with any of its corners is positive.
        EXPECT_GT(VOQ::DotProduct(VOQ::CrossProduct(b - a, c - a), a), 0) << t;
        for (const Pt& p : {a, b, c}) EXPECT_NEAR(p.Norm(), 10.0, 0.5);
    }
    // The result welds back into a closed surface.
    Mesh back(soup.data(), n);
    // On a closed, consistently wound surface every edge is shared by exactly two faces, so the
    // paired edges number three per face.
    EXPECT_EQ(meshtest::Access::PairedEdges(back), 3 * back.FaceCount());
    // 4.18879 is 4π/3, so the target is the volume of a sphere of radius 10, about 4188.8. The
    // tolerance of 300 allows for the flattening of the coarser facets.
    EXPECT_NEAR(back.Volume(), 4.18879 * 1000, 300);
}

TEST(MeshSimplify, TwoCallsAreBitIdenticalWhateverRanBetween)
{
    const auto sphere = meshtest::SphereSoup(40, 20, 3.0);
    Mesh mesh(sphere.data(), static_cast<int>(sphere.size()));
    std::vector<float> first, other, second;
    ASSERT_GT(mesh.Simplify(200, &first, nullptr), 0);
    const auto grid = meshtest::GridSoup(30);
    Mesh plate(grid.data(), static_cast<int>(grid.size()));
    ASSERT_GT(plate.Simplify(50, &other, nullptr), 0);
    // Simplifying another mesh in between must not change this result, and the memcmp compares
    // bits rather than values within a tolerance.
    ASSERT_GT(mesh.Simplify(200, &second, nullptr), 0);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(MeshSimplify, CornersTakeTheNearestVertexColour)
{
    const auto sphere = meshtest::SphereSoup(32, 16, 5.0);
    const int corners = static_cast<int>(sphere.size() / 3);
    std::vector<SColor> in(static_cast<size_t>(corners));
    for (int i = 0; i < corners; ++i) {
        // A colour that is a function of the position, so welded corners agree.
        const float* p = &sphere[3 * static_cast<size_t>(i)];
        // Example: a corner at (5, 0, 0) gets the colour (228, 128, 128).
        in[i] =
            SColor(static_cast<unsigned char>(128 + 20 * p[0]), static_cast<unsigned char>(128 + 20 * p[1]),
                   static_cast<unsigned char>(128 + 20 * p[2]));
    }
    Mesh mesh;
    ASSERT_TRUE(mesh.SetMesh(sphere.data(), static_cast<int>(sphere.size()), in.data()));
    std::vector<float> soup;
    std::vector<SColor> colors;
    const int n = mesh.Simplify(100, &soup, &colors);
    ASSERT_GT(n, 0);
    ASSERT_EQ(colors.size(), soup.size() / 3);
    std::vector<Pt> vtx;
    std::vector<SColor> vcol;
    mesh.GetVtx(&vtx);
    mesh.GetVtxColor(&vcol);
    for (size_t c = 0; c < colors.size(); ++c) {
        const Pt q(soup[3 * c], soup[3 * c + 1], soup[3 * c + 2]);
        double best = 1e30;
        size_t bi = 0;
        // Brute-force nearest source vertex. The strict less-than keeps the lowest index on ties.
        for (size_t v = 0; v < vtx.size(); ++v) {
            const double d = VOQ::Distance(vtx[v], q);
            if (d < best) {
                best = d;
                bi = v;
            }
        }
        EXPECT_EQ(colors[c], vcol[bi]) << c;
    }

    // An uncoloured mesh leaves the colour output empty.
    Mesh plain(sphere.data(), static_cast<int>(sphere.size()));
    EXPECT_GT(plain.Simplify(100, &soup, &colors), 0);
    EXPECT_TRUE(colors.empty());
}

TEST(MeshSimplify, FlatPlateStaysInItsPlaneAndSquare)
{
    const auto grid = meshtest::GridSoup(20);
    Mesh mesh(grid.data(), static_cast<int>(grid.size()));
    std::vector<float> soup;
    const int n = mesh.Simplify(40, &soup, nullptr);
    ASSERT_GT(n, 0);
    // Faces must have been removed, though the target of 40 need not be reached.
    EXPECT_LT(n / 9, mesh.FaceCount());
    for (size_t t = 0; t < soup.size() / 9; ++t) {
        const Pt a = Corner(soup, t, 0), b = Corner(soup, t, 1), c = Corner(soup, t, 2);
        // A flipped face would give a negative z; zero is allowed for degenerate faces.
        EXPECT_GE(VOQ::CrossProduct(b - a, c - a).z, 0) << t;
        for (const Pt& p : {a, b, c}) {
            // Exact equality: collapses on the flat grid must keep every z at exactly zero.
            EXPECT_EQ(p.z, 0);
            EXPECT_TRUE(p.x >= 0 && p.x <= 20 && p.y >= 0 && p.y <= 20);
        }
    }
}

TEST(MeshSimplify, ZeroAreaTriangleIsNeverCollapsed)
{
    // A sliver of three collinear corners has no plane: its quadrics are not
    // numbers, every error at its corners fails the threshold test, and it
    // comes through unchanged while the sphere beside it is reduced.
    auto soup = meshtest::SphereSoup(32, 16, 5.0);
    const float sliver[9] = {20, 0, 0, 21, 0, 0, 22, 0, 0};
    soup.insert(soup.end(), sliver, sliver + 9);
    Mesh mesh(soup.data(), static_cast<int>(soup.size()));
    std::vector<float> out;
    const int n = mesh.Simplify(100, &out, nullptr);
    ASSERT_GT(n, 0);
    int slivers = 0;
    for (size_t t = 0; t < out.size() / 9; ++t) {
        for (int k = 0; k < 9; ++k) ASSERT_TRUE(std::isfinite(out[9 * t + k]));
        // The sphere has radius 5, so only the sliver has corners at x ≥ 20.
        if (out[9 * t] >= 20) {
            ++slivers;
            EXPECT_EQ(std::vector<float>(out.begin() + 9 * t, out.begin() + 9 * t + 9),
                      std::vector<float>(sliver, sliver + 9));
        }
    }
    // Exactly one: the sliver was neither dropped nor duplicated.
    EXPECT_EQ(slivers, 1);
}
