#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "tests/mesh/MeshTestUtil.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

using namespace meshtest;
using VOQ::SColor;

namespace {

std::vector<float> Corners(std::initializer_list<Pt> pts)
{
    std::vector<float> s;
    for (const Pt& p : pts) s.insert(s.end(), {p.x, p.y, p.z});
    return s;
}

double EdgeLen(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz);
}

} // namespace

TEST(MeshDensify, SplitsInDepthFirstOrder)
{
    const double L = 1.0;
    // Equilateral of side 1.5 L: four triangles.
    const Pt P0(0, 0, 0), P1(1.5f, 0, 0), P2(0.75f, static_cast<float>(1.5 * std::sqrt(0.75)), 0);
    const std::vector<float> equi = Corners({P0, P1, P2});
    Mesh m(equi.data(), 9);
    // The mesh reorders nothing inside a face, but its vertex 0 is the
    // face's first corner only if the soup says so; it does here.
    const Pt M01 = VOQ::MidPoint(P0, P1), M12 = VOQ::MidPoint(P1, P2), M20 = VOQ::MidPoint(P2, P0);
    std::vector<float> soup;
    EXPECT_EQ(m.Densify(L, &soup, nullptr), 36);
    EXPECT_EQ(soup, Corners({M20, M12, P2, M01, P1, M12, M20, M01, M12, P0, M01, M20}));

    // Isosceles: P0P1 = 1.5 L, the other edges 0.9 L; two triangles.
    const float h = static_cast<float>(std::sqrt(0.81 - 0.5625));
    const Pt Q0(0, 0, 0), Q1(1.5f, 0, 0), Q2(0.75f, h, 0);
    const std::vector<float> iso = Corners({Q0, Q1, Q2});
    Mesh n(iso.data(), 9);
    EXPECT_EQ(n.Densify(L, &soup, nullptr), 18);
    const Pt M = VOQ::MidPoint(Q0, Q1);
    EXPECT_EQ(soup, Corners({M, Q1, Q2, Q0, M, Q2}));

    // Two long edges around the short one R0R1 (exactly L): three triangles,
    // whichever corner the face starts at.
    const Pt R0(0, 0, 0), R1(1, 0, 0), A(0.5f, 1.2f, 0);
    const Pt Ma = VOQ::MidPoint(R0, A), Mb = VOQ::MidPoint(R1, A);
    for (const std::vector<float>& face :
         {Corners({R0, R1, A}), Corners({A, R0, R1}), Corners({R1, A, R0})}) {
        Mesh t(face.data(), 9);
        EXPECT_EQ(t.Densify(L, &soup, nullptr), 27);
        EXPECT_EQ(soup, Corners({Ma, R1, Mb, Ma, R0, R1, A, Ma, Mb}));
    }
}

TEST(MeshDensify, ShortOrExactEdgesStay)
{
    const std::vector<float> tri = {0, 0, 0, 3, 0, 0, 0, 4, 0}; // edges 3, 5, 4
    Mesh m(tri.data(), 9);
    std::vector<float> soup = {1, 2};
    std::vector<SColor> colors = {SColor(1, 1, 1)};
    EXPECT_EQ(m.Densify(5.0, &soup, &colors), 9);
    EXPECT_EQ(soup, tri);
    EXPECT_TRUE(colors.empty()); // the mesh has no colour

    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        soup = {1};
        EXPECT_EQ(m.Densify(bad, &soup, nullptr), 0);
        EXPECT_TRUE(soup.empty());
    }
    Mesh empty;
    EXPECT_EQ(empty.Densify(1.0, &soup, nullptr), 0);
    EXPECT_TRUE(soup.empty());
}

TEST(MeshDensify, MidpointColoursAreMeans)
{
    const std::vector<float> tri = {0, 0, 0, 2, 0, 0, 1, 1, 0}; // only edge 0 is long
    const std::vector<SColor> c = {SColor(255, 0, 0), SColor(0, 0, 255), SColor(9, 9, 9)};
    Mesh m;
    ASSERT_TRUE(m.SetMesh(tri.data(), 9, c.data()));
    std::vector<float> soup;
    std::vector<SColor> colors;
    EXPECT_EQ(m.Densify(1.5, &soup, &colors), 18);
    EXPECT_EQ(colors, (std::vector<SColor>{SColor(127, 0, 127), SColor(0, 0, 255), SColor(9, 9, 9),
                                           SColor(255, 0, 0), SColor(127, 0, 127), SColor(9, 9, 9)}));
}

TEST(MeshDensify, EndsWhereMidpointsStopMoving)
{
    // Far from the origin a float cannot halve an edge forever; with a length
    // far below the float spacing, splitting must stop at the unsplittable
    // edges rather than run on.
    const std::vector<float> tri = {1e6f, 1e6f, 1e6f, 1e6f + 1, 1e6f, 1e6f, 1e6f, 1e6f + 1, 1e6f};
    Mesh m(tri.data(), 9);
    std::vector<float> soup;
    const int n = m.Densify(1e-30, &soup, nullptr);
    ASSERT_GT(n, 9);
    ASSERT_EQ(n % 9, 0);
    for (int t = 0; t < n; t += 9) {
        for (int k = 0; k < 3; ++k) {
            const float* a = &soup[t + 3 * k];
            const float* b = &soup[t + 3 * ((k + 1) % 3)];
            const Pt pa(a[0], a[1], a[2]), pb(b[0], b[1], b[2]);
            const Pt mid = VOQ::MidPoint(pa, pb);
            EXPECT_TRUE(mid == pa || mid == pb) << "edge still splittable at " << t;
        }
    }

    // Faces with a non-finite coordinate pass unsplit (the points-and-faces
    // form keeps such points).
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Pt> pts = {Pt(0, 0, 0), Pt(inf, 0, 0), Pt(0, 1, 0)};
    const VOQ::CPt3D<int> face(0, 1, 2);
    Mesh w;
    ASSERT_TRUE(w.SetMesh(pts.data(), 3, &face, 1));
    EXPECT_EQ(w.Densify(0.1, &soup, nullptr), 9);
}

TEST(MeshDensify, EveryEdgeEndsWithinTheLength)
{
    std::vector<float> tet = Tetrahedron();
    Mesh m(tet.data(), 36);
    std::vector<float> soup;
    const double L = 0.1;
    const int n = m.Densify(L, &soup, nullptr);
    ASSERT_GT(n, 36 * 50);
    for (int t = 0; t < n; t += 9)
        for (int k = 0; k < 3; ++k) ASSERT_LE(EdgeLen(&soup[t + 3 * k], &soup[t + 3 * ((k + 1) % 3)]), L);
    // The densified surface is the same closed solid.
    Mesh d(soup.data(), n);
    EXPECT_NEAR(d.Volume(), 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(d.Area(), m.Area(), 1e-5);
    EXPECT_EQ(Access::PairedEdges(d), static_cast<int>(Access::Edges(d).size()));
}
