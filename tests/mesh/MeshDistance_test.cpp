// Point-to-polygon distance and the distance of one mesh's vertices from
// another mesh's surface.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/mesh/Mesh.h"
#include "voq/mesh/MeshDistance.h"

namespace {

using Mesh = VOQ::CMesh<float>;
using Pt = VOQ::CPt3D<float>;

// An nx x ny grid of unit squares at height z, two triangles a square.
std::vector<float> Grid(int nx, int ny, float z)
{
    // Each unit square adds six corners, so the soup holds 18 floats per square; Grid(6, 4) has 24
    // squares and 432 floats.
    std::vector<float> s;
    auto put = [&](int i, int j) {
        s.push_back(float(i));
        s.push_back(float(j));
        s.push_back(z);
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Both triangles share the diagonal (i, j)-(i+1, j+1) and are wound counterclockwise
            // seen from +z.
            put(i, j), put(i + 1, j), put(i + 1, j + 1);
            put(i, j), put(i + 1, j + 1), put(i, j + 1);
        }
    return s;
}

TEST(DistPtPy, InteriorEdgeCornerAndDegenerate)
{
    const Pt tri[3] = {Pt(0, 0, 0), Pt(4, 0, 0), Pt(0, 4, 0)};
    const Pt line[3] = {Pt(0, 0, 0), Pt(2, 0, 0), Pt(6, 0, 0)};
    const Pt same[3] = {Pt(1, 1, 1), Pt(1, 1, 1), Pt(1, 1, 1)};
    // Each case pairs a point with a polygon and its corner count; e.g. (2, -3, 4) lies 3 beyond
    // the edge on y = 0 and 4 above the plane, so its distance is sqrt(9 + 16) = 5.
    struct Case {
        const char* what;
        Pt p;
        const Pt* poly;
        int n;
        double d;
    } cases[] = {
        {"above the interior", Pt(1, 1, 2.5f), tri, 3, 2.5},
        {"below the interior", Pt(1, 1, -3), tri, 3, 3.0},
        {"on the face", Pt(1, 1, 0), tri, 3, 0.0},
        {"above an edge", Pt(2, 0, 7), tri, 3, 7.0},
        {"beyond the hypotenuse", Pt(3, 3, 0), tri, 3, std::sqrt(2.0)},
        {"beyond an edge, raised", Pt(2, -3, 4), tri, 3, 5.0},
        {"beyond a corner", Pt(-3, -4, 0), tri, 3, 5.0},
        {"collinear corners", Pt(3, 4, 0), line, 3, 4.0},
        {"collinear, past the end", Pt(9, 4, 0), line, 3, 5.0},
        {"all corners equal", Pt(4, 5, 1), same, 3, 5.0},
        {"a single corner", Pt(4, 5, 1), same, 1, 5.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(VOQ::DistPtPy<float>(c.p, c.poly, c.n), c.d, 1e-6) << c.what;
    // With no corners there is no polygon to measure, and the result is -1.
    EXPECT_EQ(VOQ::DistPtPy<float>(Pt(0, 0, 0), tri, 0), -1.0);
}

TEST(DistToMesh, IdenticalMeshesAreZeroApart)
{
    const auto soup = Grid(6, 4, 1.5f);
    const Mesh a(soup.data(), int(soup.size())), b(soup.data(), int(soup.size()));
    std::vector<double> d, d2;
    // Each vertex sits on the other surface, so every per-sample distance and square is zero, as
    // is their mean.
    EXPECT_EQ(a.DistToMesh(b, 1, &d, &d2), 0.0);
    EXPECT_EQ(d, std::vector<double>(a.VertexCount(), 0.0));
    EXPECT_EQ(d2, std::vector<double>(a.VertexCount(), 0.0));
}

TEST(DistToMesh, ShiftedGridIsTheShiftAway)
{
    const auto s0 = Grid(7, 5, 0.0f), s1 = Grid(7, 5, 0.25f);
    const Mesh base(s0.data(), int(s0.size())), up(s1.data(), int(s1.size()));
    std::vector<double> d, d2;
    EXPECT_DOUBLE_EQ(up.DistToMesh(base, 1, &d, &d2), 0.25);
    // The 7 x 5 grid has 8 x 6 = 48 distinct corners, so the soup's repeated corners are sampled
    // once each.
    ASSERT_EQ(d.size(), 48u);
    for (size_t k = 0; k < d.size(); ++k) {
        EXPECT_DOUBLE_EQ(d[k], 0.25);
        // d2 holds squared distances: 0.25 squared is 0.0625.
        EXPECT_DOUBLE_EQ(d2[k], 0.0625);
    }
}

TEST(DistToMesh, StepChoosesTheSamples)
{
    // Vertex i stands 0.5 + i above the grid vertex below it.
    std::vector<Pt> pts;
    // The grid below spans x 0 to 4 and y 0 to 1, so each vertex's nearest surface point is
    // straight down at 0.5 + i.
    for (int i = 0; i < 10; ++i) pts.emplace_back(float(i % 5), float(i / 5), 0.5f + i);
    std::vector<VOQ::CPt3D<int>> faces;
    for (int i = 0; i < 4; ++i) {
        faces.emplace_back(i, i + 1, i + 6);
        faces.emplace_back(i, i + 6, i + 5);
    }
    Mesh raised;
    ASSERT_TRUE(raised.SetMesh(pts.data(), 10, faces.data(), int(faces.size())));
    const auto s = Grid(4, 1, 0.0f);
    const Mesh flat(s.data(), int(s.size()));

    std::vector<double> d, d2;
    // Step 3 samples vertices 0, 3, 6 and 9, and the return is their mean: (0.5 + 3.5 + 6.5 + 9.5)
    // / 4 = 5.
    EXPECT_DOUBLE_EQ(raised.DistToMesh(flat, 3, &d, &d2), 5.0);
    EXPECT_EQ(d, (std::vector<double>{0.5, 3.5, 6.5, 9.5}));
    EXPECT_EQ(d2, (std::vector<double>{0.25, 12.25, 42.25, 90.25}));
    // Zero and negative steps sample every vertex, like step 1; the mean of 0.5 through 9.5 is
    // also 5.
    for (int step : {0, -5, 1}) {
        EXPECT_DOUBLE_EQ(raised.DistToMesh(flat, step, &d, &d2), 5.0) << step;
        EXPECT_EQ(d.size(), 10u);
        EXPECT_EQ(d[7], 7.5);
    }
    // A step larger than the vertex count leaves only vertex 0, at 0.5.
    EXPECT_DOUBLE_EQ(raised.DistToMesh(flat, 100, &d, &d2), 0.5);
    EXPECT_EQ(d.size(), 1u);
}

TEST(DistToMesh, FacelessVerticesAreNotNearestCandidates)
{
    // The other mesh keeps a stray point exactly at the sample; the sample
    // must still be measured against the surface.
    const Pt pts[4] = {Pt(1, 1, 3), Pt(0, 0, 0), Pt(4, 0, 0), Pt(0, 4, 0)};
    const VOQ::CPt3D<int> tri(1, 2, 3);
    Mesh other;
    ASSERT_TRUE(other.SetMesh(pts, 4, &tri, 1));
    const Pt mine[3] = {Pt(1, 1, 3), Pt(9, 9, 9), Pt(9, 8, 9)};
    const VOQ::CPt3D<int> t0(0, 1, 2);
    Mesh sample;
    ASSERT_TRUE(sample.SetMesh(mine, 3, &t0, 1));
    std::vector<double> d, d2;
    // Step 5 over three vertices samples only vertex 0, which lies 3 above the triangle's plane
    // inside it.
    EXPECT_DOUBLE_EQ(sample.DistToMesh(other, 5, &d, &d2), 3.0);
    EXPECT_EQ(d, std::vector<double>{3.0});
}

TEST(DistToMesh, EmptyMeshFailsAndLeavesOutputs)
{
    const auto s = Grid(2, 2, 0.0f);
    const Mesh grid(s.data(), int(s.size())), empty;
    std::vector<double> d{1, 2}, d2{3};
    // An empty mesh on either side returns -1 without touching d or d2.
    EXPECT_EQ(grid.DistToMesh(empty, 1, &d, &d2), -1.0);
    EXPECT_EQ(empty.DistToMesh(grid, 1, &d, &d2), -1.0);
    EXPECT_EQ(d, (std::vector<double>{1, 2}));
    EXPECT_EQ(d2, std::vector<double>{3});
}

} // namespace
