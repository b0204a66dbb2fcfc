/*
 * Tests panel preparation for the polygon-face mesh. ShortenPartlyOLEdge is checked on collinear
 * overlapping sides of two rims, and PartitionFace on panels larger than a sheet. Each result is
 * then passed to CPolyMesh::SetMesh to show that the sides now pair. Each test builds its own
 * mesh, and no state is shared between tests.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/fabrication/PolyMesh.h"

using VOQ::CPolyMesh;
using VOQ::CPt3D;
using VOQ::CRing3D;
using VOQ::CSize2D;

namespace {

using P3 = CPt3D<float>;
using Rim = std::vector<P3>;

TEST(PolyMeshPanel, OverlapSplitsCollinearSides)
{
    // Each case gives the second rim and the rim sizes the call should leave. The first rim is
    // always a copy of the square.
    struct Case {
        const char* name;
        Rim q;        // the second rim; the first is the square with side (0,0,0)-(10,0,0)
        size_t pSize; // size of the first rim afterwards
        size_t qSize;
    };
    const Rim square = {P3(0, 0, 0), P3(10, 0, 0), P3(10, 5, 0), P3(0, 5, 0)};
    // In the partial overlap the square's side runs 0..10 and q's side runs 14..4, so each rim
    // gains the other's inner end point and 4 corners become 5. Exact overlaps, shared end points,
    // ends lying just outside the side, and a crossing at 10 degrees must all leave both rims
    // unchanged.
    const Case cases[] = {
        {"partial overlap 4..14", {P3(14, 0, 0), P3(4, 0, 0), P3(4, -5, 0), P3(14, -5, 0)}, 5, 5},
        {"exact overlap", {P3(10, 0, 0), P3(0, 0, 0), P3(0, -5, 0)}, 4, 3},
        {"meeting at an end point", {P3(10, 0, 0), P3(20, 0, 0), P3(20, -5, 0)}, 4, 3},
        {"at 0.5 %: outside the window", {P3(10.05f, 0, 0), P3(-0.05f, 0, 0), P3(0, -5, 0)}, 4, 3},
        {"crossing at 10 degrees",
         {P3(5 - 5 * std::cos(0.1745f), -5 * std::sin(0.1745f), 0),
          P3(5 + 5 * std::cos(0.1745f), 5 * std::sin(0.1745f), 0), P3(0, -8, 0)},
         4,
         3},
    };
    for (const Case& c : cases) {
        // Both rims are changed in place, so each case starts from fresh copies.
        Rim p = square, q = c.q;
        VOQ::ShortenPartlyOLEdge<float>(&p, &q);
        EXPECT_EQ(p.size(), c.pSize) << c.name;
        EXPECT_EQ(q.size(), c.qSize) << c.name;
    }
    // The first case is run again to check where the new corners land.
    Rim p = square, q = cases[0].q;
    VOQ::ShortenPartlyOLEdge<float>(&p, &q);
    // The new corner goes right after the start of the split side: p becomes
    // (0,0,0),(4,0,0),(10,0,0),… and q becomes (14,0,0),(10,0,0),(4,0,0),….
    EXPECT_EQ(p[1], P3(4, 0, 0));
    EXPECT_EQ(q[1], P3(10, 0, 0));
    // Now the common part (4..10) is one side in both rims, so they pair.
    CPolyMesh<float> m;
    ASSERT_TRUE(m.SetMesh({CRing3D<float>(p), CRing3D<float>(q)}));
    int paired = 0;
    // An edge with id >= 0 has a twin. The shared side 4..10 gives one such edge in each face, so
    // the count is 2.
    for (const auto& e : m.edge) paired += e.id >= 0;
    EXPECT_EQ(paired, 2);
}

TEST(PolyMeshPanel, PartitionCutsAndWelds)
{
    CPolyMesh<float> m;
    std::vector<CRing3D<float>> panels = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(30, 0, 0), P3(30, 10, 0), P3(0, 10, 0)}),
        CRing3D<float>(Rim{P3(0, 0, 0), P3(0, 10, 0), P3(0, 10, 5), P3(0, 0, 5)})};
    // Nothing larger than the sheet: nothing changes.
    std::vector<CRing3D<float>> same = panels;
    // Both panels (30x10 and 10x5) fit the 100x100 sheet, so the rings come back unchanged.
    m.PartitionFace(CSize2D<float>(100, 100), &same);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].ORim(), panels[0].ORim());

    // A 12x12 sheet forces the 30-long panel into at least three pieces, since 30 > 2·12. Together
    // with the untouched second panel that makes at least four rings.
    m.PartitionFace(CSize2D<float>(12, 12), &panels);
    ASSERT_GE(panels.size(), 4u);
    double area = 0;
    for (const CRing3D<float>& r : panels) {
        // Cutting must keep every point in its panel's plane: x = 0 for the upright panel, z = 0
        // for the flat one.
        for (const P3& p : r.ORim()) EXPECT_TRUE(p.x == 0 || p.z == 0);
        CRing3D<float> flat = r;
        std::vector<VOQ::CPt2D<float>> f2;
        // Each piece is turned into the XY plane so the shoelace sum can give its area. The pieces
        // must add up to 30·10 + 10·5 = 350, with no gap and no overlap.
        VOQ::RotateToXY<float>(r.ORim().data(), static_cast<int>(r.ORim().size()), &f2, nullptr, nullptr);
        double a = 0;
        for (size_t i = 0; i < f2.size(); ++i) {
            const auto& u = f2[i];
            const auto& v = f2[(i + 1) % f2.size()];
            a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
        }
        area += std::abs(a) / 2;
    }
    EXPECT_NEAR(area, 350, 1e-2);
    // Pieces of the long panel meet in bit-identical cut points, so the
    // polygon-face mesh pairs their sides.
    ASSERT_TRUE(m.SetMesh(panels));
    int paired = 0;
    for (const auto& e : m.edge) paired += e.id >= 0;
    // With at least two cuts, each cut side pairs in both neighbouring pieces, so at least 4 edges
    // are paired.
    EXPECT_GE(paired, 4);
}

} // namespace
