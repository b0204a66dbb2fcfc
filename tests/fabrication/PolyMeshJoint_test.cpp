#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/TempPath.h"
#include "voq/fabrication/PolyMesh.h"
#include "voq/geometry3d/RingSTL.h"

using VOQ::CLine2D;
using VOQ::CPolyMesh;
using VOQ::CPt2D;
using VOQ::CPt3D;
using VOQ::CRing2D;
using VOQ::CRing3D;
using VOQ::CSize2D;
using VOQ::CSize3D;

namespace {

using P3 = CPt3D<float>;
using Rim = std::vector<P3>;
using Mesh = CPolyMesh<float>;

std::vector<CRing3D<float>> Cube(float s)
{
    const P3 v[8] = {P3(0, 0, 0), P3(s, 0, 0), P3(s, s, 0), P3(0, s, 0),
                     P3(0, 0, s), P3(s, 0, s), P3(s, s, s), P3(0, s, s)};
    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<CRing3D<float>> out;
    for (const auto& q : f) out.emplace_back(Rim{v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
    return out;
}

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((cmd + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

bool Tools()
{
    return std::system("command -v admesh >/dev/null 2>&1 && command -v assimp >/dev/null 2>&1") == 0;
}

// Extrudes each region by the thickness and checks the solid with admesh.
void ExpectClosedSolids(const std::vector<CRing2D<float>>& regions, float thickness, const char* what)
{
    if (!Tools()) return;
    const std::string path = ProcessTempPath("panel.stl");
    const std::wstring wpath(path.begin(), path.end());
    for (size_t i = 0; i < regions.size(); ++i) {
        ASSERT_TRUE(VOQ::SaveRingSTL(wpath.c_str(), &regions[i], 1, thickness, false)) << what << " " << i;
        const std::string report = RunCommand("admesh '" + path + "'");
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos)
            << what << " " << i << "\n"
            << report;
        EXPECT_EQ(std::system(("assimp info '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    std::remove(path.c_str());
}

std::vector<CRing2D<float>> Flatten(const std::vector<CRing3D<float>>& panels)
{
    std::vector<CRing2D<float>> out(panels.size());
    for (size_t i = 0; i < panels.size(); ++i) VOQ::RotateToXY<float>(panels[i], &out[i], nullptr, nullptr);
    return out;
}

TEST(PolyMeshJoint, RefusalsLeaveThePanels)
{
    const std::vector<CRing3D<float>> cube = Cube(10);
    struct Case {
        double scale, width;
        CSize3D<double> sheet;
    };
    const Case cases[] = {{0, 1, {100, 100, 1}}, {1, 0, {100, 100, 1}}, {1, 1, {0, 100, 1}},
                          {1, 1, {100, -1, 1}},  {1, 1, {100, 100, 0}}, {1, 1e-9, {100, 100, 1}}};
    for (const Case& c : cases) {
        std::vector<CRing3D<float>> p = cube;
        Mesh m;
        EXPECT_FALSE(m.GenJoint(&p, c.scale, c.width, 0, c.sheet));
        ASSERT_EQ(p.size(), cube.size());
        for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].ORim(), cube[i].ORim());
    }
    // A panel with a repeated point: SetMesh fails, the panels stay as given.
    std::vector<CRing3D<float>> bad = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(5, 0, 0), P3(5, 0, 0), P3(0, 5, 0)})};
    Mesh m;
    EXPECT_FALSE(m.GenJoint(&bad, 1, 1, 0, CSize3D<double>(100, 100, 1)));
    EXPECT_EQ(bad[0].ORim().size(), 4u);
    std::vector<CRing3D<float>> nan = Cube(10);
    nan[3].ORim()[1].y = std::nanf("");
    EXPECT_FALSE(m.GenJoint(&nan, 1, 1, 0, CSize3D<double>(5, 5, 1)));
    EXPECT_TRUE(std::isnan(nan[3].ORim()[1].y));
}

TEST(PolyMeshJoint, CubeGetsFingerJoints)
{
    std::vector<CRing3D<float>> p = Cube(10);
    Mesh m;
    ASSERT_TRUE(m.GenJoint(&p, 2, 4, 0.7 * 0.5, CSize3D<double>(100, 100, 0.5)));
    EXPECT_DOUBLE_EQ(m.jointClearance, 0.49 * 0.5);
    EXPECT_TRUE(m.cornerEdge.empty());
    ASSERT_EQ(p.size(), 6u);
    for (const CRing3D<float>& r : p) {
        EXPECT_GT(r.ORim().size(), 8u);
        // In sheet units; at right angles the fingers reach the thickness
        // (finger depth t, notch depth 0) out of the scaled cube.
        float lo = 1e9f, hi = -1e9f;
        for (const P3& q : r.ORim()) {
            lo = std::min({lo, q.x, q.y, q.z});
            hi = std::max({hi, q.x, q.y, q.z});
        }
        EXPECT_NEAR(lo, -0.5f, 1e-4);
        EXPECT_NEAR(hi, 20.5f, 1e-4);
    }
    ExpectClosedSolids(Flatten(p), 0.5f, "cube panel");

    std::vector<CRing3D<float>> q = Cube(10);
    Mesh n;
    ASSERT_TRUE(n.GenJoint(&q, 1, 2, -0.3, CSize3D<double>(100, 100, 0.5)));
    EXPECT_DOUBLE_EQ(n.jointClearance, -0.49 * 0.5);
}

TEST(PolyMeshJoint, DepthsFollowTheDihedralAngle)
{
    // Panel A lies in z = 0 over y >= 0; B shares its side (0,0,0)-(10,0,0).
    // Along that side A's outline steps between -l and -h in y (outward is
    // -y): finger depth l and notch depth h at thickness 1.
    const P3 v0(0, 0, 0), v1(10, 0, 0), a2(10, 10, 0), a3(0, 10, 0);
    struct Case {
        const char* name;
        Rim a, b;
        float l, h;
    };
    const Case cases[] = {
        // Outward normals of a box corner: convex, pi / 2.
        {"right angle", {v0, a3, a2, v1}, {v0, v1, P3(10, 0, 10), P3(0, 0, 10)}, 1, 0},
        // The same faces turned over: reflex, 3 pi / 2.
        {"reflex", {v0, v1, a2, a3}, {v0, P3(0, 0, 10), P3(10, 0, 10), v1}, 0, -1},
        {"coplanar", {v0, v1, a2, a3}, {v1, v0, P3(0, -10, 0), P3(10, -10, 0)}, 0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        std::vector<CRing3D<float>> p = {CRing3D<float>(c.a), CRing3D<float>(c.b)};
        Mesh m;
        ASSERT_TRUE(m.GenJoint(&p, 1, 2, 0, CSize3D<double>(100, 100, 1))) << c.name;
        ASSERT_EQ(p.size(), 2u);
        const CRing3D<float>& A =
            p[0].ORim()[0].z == 0 && p[0].ORim()[1].z == 0 && p[0].ORim()[2].z == 0 ? p[0] : p[1];
        float lo = 1e9f, hi = -1e9f;
        for (const P3& q : A.ORim())
            if (q.x > 0.5f && q.x < 9.5f && q.y < 5) {
                lo = std::min(lo, q.y);
                hi = std::max(hi, q.y);
            }
        EXPECT_NEAR(lo, -std::max(c.l, c.h), 1e-4) << c.name;
        EXPECT_NEAR(hi, -std::min(c.l, c.h), 1e-4) << c.name;
        ExpectClosedSolids(Flatten(p), 1, c.name);
    }
}

TEST(PolyMeshJoint, WallOnBaseGetsTenonsAndSlots)
{
    // A base in the xy plane and a wall standing on it at x = 50, y 20..80.
    std::vector<CRing3D<float>> p = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(100, 0, 0), P3(100, 100, 0), P3(0, 100, 0)}),
        CRing3D<float>(Rim{P3(50, 20, 0), P3(50, 80, 0), P3(50, 80, 40), P3(50, 20, 40)}),
    };
    Mesh m;
    ASSERT_TRUE(m.GenJoint(&p, 1, 20, 0, CSize3D<double>(1000, 1000, 2)));
    ASSERT_EQ(p.size(), 2u);
    const CRing3D<float>& base = p[0].ORim()[0].z == 0 && p[0].ORim().size() == 4 ? p[0] : p[1];
    const CRing3D<float>& wall = &base == &p[0] ? p[1] : p[0];
    ASSERT_EQ(base.CountIRim(), 1); // 60 / 20 = 3 parts: one tenon, one slot
    EXPECT_EQ(base.IRim(0).size(), 4u);
    EXPECT_GT(wall.ORim().size(), 4u);
    ExpectClosedSolids(Flatten(p), 2, "wall and base");

    // Lifted by 1e-3 of the finger width: no tenon.
    std::vector<CRing3D<float>> lifted = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(100, 0, 0), P3(100, 100, 0), P3(0, 100, 0)}),
        CRing3D<float>(Rim{P3(50, 20, 0.02f), P3(50, 80, 0.02f), P3(50, 80, 40), P3(50, 20, 40)}),
    };
    Mesh n;
    ASSERT_TRUE(n.GenJoint(&lifted, 1, 20, 0, CSize3D<double>(1000, 1000, 2)));
    for (const CRing3D<float>& r : lifted) EXPECT_EQ(r.CountIRim(), 0);
}

TEST(PolyMeshJoint, SideInSeveralPanelsPlanesIsJointedOnce)
{
    // Two coplanar bases both hold the wall's lower side; only the first
    // gets the slot and the wall one row of tenons.
    std::vector<CRing3D<float>> p = {
        CRing3D<float>(Rim{P3(0, 0, 0), P3(100, 0, 0), P3(100, 100, 0), P3(0, 100, 0)}),
        CRing3D<float>(Rim{P3(20, 5, 0), P3(80, 5, 0), P3(80, 95, 0), P3(20, 95, 0)}),
        CRing3D<float>(Rim{P3(50, 20, 0), P3(50, 80, 0), P3(50, 80, 40), P3(50, 20, 40)}),
    };
    Mesh m;
    ASSERT_TRUE(m.GenJoint(&p, 1, 20, 0, CSize3D<double>(1000, 1000, 2)));
    ASSERT_EQ(p.size(), 3u);
    // The small base's own sides rest inside the large one too (1 + 1 + 2
    // + 2 slots); the wall's side adds one slot, to the large base only.
    int big = -1, small = -1;
    size_t wallPoints = 0;
    for (const CRing3D<float>& r : p) {
        float zmax = 0, xmin = 1e9f;
        for (const P3& q : r.ORim()) {
            zmax = std::max(zmax, q.z);
            xmin = std::min(xmin, q.x);
        }
        if (zmax > 1)
            wallPoints = r.ORim().size();
        else if (xmin < 10)
            big = r.CountIRim();
        else
            small = r.CountIRim();
    }
    EXPECT_EQ(big, 7);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(wallPoints, 8u); // 4 corners and one tenon row
}

TEST(PolyMeshJoint, UnfoldedCubeNetIsAClosedSolid)
{
    Mesh m;
    ASSERT_TRUE(m.SetMesh(Cube(10)));
    std::vector<CRing2D<float>> nets;
    std::vector<int> f2n;
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<CLine2D<float>>> folds;
    m.Unfold(10, CSize2D<double>(100, 100), &nets, &f2n, &ids, &folds);
    ASSERT_EQ(nets.size(), 1u);
    ExpectClosedSolids(nets, 0.5f, "cube net");
}

} // namespace
