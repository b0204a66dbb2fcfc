#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "voq/geometry3d/MinSupport.h"
#include "voq/geometry3d/detail/TriBoxTree.h"

using namespace VOQ;

namespace {

const double kPi = 3.14159265358979323846;

using Voxel = std::tuple<int, int, int>;

// The boundary of a union of unit voxels: every voxel face without a
// neighbour behind it, two triangles wound outward. Closed, and a ray
// through a triangle's centroid meets only face interiors.
std::vector<float> VoxelSoup(const std::set<Voxel>& solid)
{
    std::vector<float> s;
    const int dirs[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const Voxel& v : solid) {
        const int x = std::get<0>(v), y = std::get<1>(v), z = std::get<2>(v);
        for (const auto& d : dirs) {
            if (solid.count(Voxel(x + d[0], y + d[1], z + d[2]))) continue;
            const int a = d[0] != 0 ? 0 : d[1] != 0 ? 1 : 2; // normal axis
            const int u = (a + 1) % 3, w = (a + 2) % 3;
            const bool pos = d[a] > 0;
            float c[4][3];
            const int uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                c[k][0] = static_cast<float>(x);
                c[k][1] = static_cast<float>(y);
                c[k][2] = static_cast<float>(z);
                c[k][a] += pos ? 1 : 0;
                c[k][u] += static_cast<float>(uv[k][0]);
                c[k][w] += static_cast<float>(uv[k][1]);
            }
            // (u, w, a) is right-handed, so u then w turns about +a.
            const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 3, 2, 0, 2, 1}};
            for (int k : order[pos ? 0 : 1]) s.insert(s.end(), c[k], c[k] + 3);
        }
    }
    return s;
}

void AddBlock(std::set<Voxel>* solid, int x0, int y0, int z0, int x1, int y1, int z1)
{
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) solid->insert(Voxel(x, y, z));
}

// Axis a of the solid mapped onto axis perm[a] of the result.
std::set<Voxel> Permute(const std::set<Voxel>& s, const int perm[3])
{
    std::set<Voxel> r;
    for (const Voxel& v : s) {
        int p[3] = {std::get<0>(v), std::get<1>(v), std::get<2>(v)}, q[3];
        for (int a = 0; a < 3; ++a) q[perm[a]] = p[a];
        r.insert(Voxel(q[0], q[1], q[2]));
    }
    return r;
}

std::set<Voxel> Mirror(const std::set<Voxel>& s, int axis)
{
    std::set<Voxel> r;
    for (const Voxel& v : s) {
        int p[3] = {std::get<0>(v), std::get<1>(v), std::get<2>(v)};
        p[axis] = -1 - p[axis];
        r.insert(Voxel(p[0], p[1], p[2]));
    }
    return r;
}

struct Rot {
    double x, y;
};

Rot Orient(const std::vector<float>& soup, double limit)
{
    Rot r{-7, -7};
    CalcRotMeshMinSupt<float>(soup.data(), static_cast<int>(soup.size()), limit, &r.x, &r.y);
    return r;
}

} // namespace

TEST(IntsecSegMesh, CrossingsSortedAndMerged)
{
    std::set<Voxel> cube;
    AddBlock(&cube, 0, 0, 0, 2, 2, 2);
    const std::vector<float> soup = VoxelSoup(cube);
    std::vector<CPt3D<float>> hits{CPt3D<float>(9, 9, 9)};

    // Down through the middle: each face's four squares meet at (1, 1), so
    // many triangles report the same corner point, once each in the result.
    const CPt3D<float> seg[2] = {CPt3D<float>(1, 1, 5), CPt3D<float>(1, 1, -5)};
    ASSERT_EQ(IntsecSegMesh<float>(seg, soup.data(), static_cast<int>(soup.size()), &hits), 2);
    EXPECT_EQ(hits[0], CPt3D<float>(1, 1, 0));
    EXPECT_EQ(hits[1], CPt3D<float>(1, 1, 2));

    // Sorted by z, then y, then x, along any direction.
    const CPt3D<float> diag[2] = {CPt3D<float>(-1, 0.5f, 0.3f), CPt3D<float>(3, 0.5f, 0.7f)};
    ASSERT_EQ(IntsecSegMesh<float>(diag, soup.data(), static_cast<int>(soup.size()), &hits), 2);
    EXPECT_LT(hits[0].z, hits[1].z);
    EXPECT_FLOAT_EQ(hits[0].x, 0);

    // A segment that stops inside meets one face; one that misses, none.
    const CPt3D<float> half[2] = {CPt3D<float>(0.5f, 0.5f, 1), CPt3D<float>(0.5f, 0.5f, 9)};
    EXPECT_EQ(IntsecSegMesh<float>(half, soup.data(), static_cast<int>(soup.size()), &hits), 1);
    const CPt3D<float> miss[2] = {CPt3D<float>(5, 5, -1), CPt3D<float>(5, 5, 9)};
    EXPECT_EQ(IntsecSegMesh<float>(miss, soup.data(), static_cast<int>(soup.size()), &hits), 0);
    EXPECT_TRUE(hits.empty());

    // No soup, or not one whole triangle.
    hits.assign(1, CPt3D<float>());
    EXPECT_EQ(IntsecSegMesh<float>(seg, nullptr, 90, &hits), 0);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(IntsecSegMesh<float>(seg, soup.data(), 8, &hits), 0);
}

TEST(IntsecSegMesh, BoxTreeGivesTheScanResult)
{
    // Random triangles, a few with a NaN or infinite corner, against random
    // segments, axis-parallel ones (as the orientation casts them) among
    // them: the indexed cast returns exactly the scan's points.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(-10, 10), size(-1.5f, 1.5f);
    std::vector<float> soup;
    for (int t = 0; t < 3000; ++t) {
        const float cx = pos(rng), cy = pos(rng), cz = pos(rng);
        for (int k = 0; k < 3; ++k) soup.insert(soup.end(), {cx + size(rng), cy + size(rng), cz + size(rng)});
    }
    soup[9 * 10 + 4] = std::numeric_limits<float>::quiet_NaN();
    soup[9 * 20 + 2] = std::numeric_limits<float>::infinity();
    soup.push_back(1); // a loose float after the last triangle
    const int count = static_cast<int>(soup.size());
    const detail::CTriBoxTree tree(soup.data(), count);

    std::vector<CPt3D<float>> a, b;
    int total = 0;
    for (int i = 0; i < 600; ++i) {
        CPt3D<float> seg[2] = {CPt3D<float>(pos(rng), pos(rng), pos(rng)),
                               CPt3D<float>(pos(rng), pos(rng), pos(rng))};
        if (i % 3 == 0) {
            seg[1] = seg[0];
            (i % 2 ? seg[0].x : seg[0].z) = -11;
            (i % 2 ? seg[1].x : seg[1].z) = 11;
        }
        const int na = IntsecSegMesh<float>(seg, soup.data(), count, &a);
        const int nb = tree.IntsecSeg(seg, &b);
        ASSERT_EQ(na, nb) << i;
        for (int k = 0; k < na; ++k) {
            ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof(CPt3D<float>)), 0) << i << " " << k;
        }
        total += na;
    }
    EXPECT_GT(total, 300); // the segments did meet triangles
}

TEST(CalcRotMeshMinSupt, BoxNeedsNoRotation)
{
    std::set<Voxel> box;
    AddBlock(&box, 0, 0, 0, 3, 2, 4);
    for (double limit : {0.0, 0.5, -0.5}) {
        const Rot r = Orient(VoxelSoup(box), limit);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
    }
}

TEST(CalcRotMeshMinSupt, TShapeAndMushroomOrientations)
{
    // T of constant thickness along y, standing on its stem, crossbar on top.
    std::set<Voxel> t;
    AddBlock(&t, 0, 0, 6, 9, 2, 8); // crossbar
    AddBlock(&t, 3, 0, 0, 6, 2, 6); // stem
    // A cap over a thin stem: it overhangs on all four sides.
    std::set<Voxel> mush;
    AddBlock(&mush, 0, 0, 6, 9, 9, 8);
    AddBlock(&mush, 3, 3, 0, 6, 6, 6);

    const int xyz[3] = {0, 1, 2}, zToX[3] = {2, 1, 0}, tInYZ[3] = {2, 0, 1};
    struct Case {
        const char* name;
        std::set<Voxel> solid;
        double rotX, rotY;
    };
    const std::vector<Case> cases = {
        // Sum 0 counts the crossbar's underside; sums 1, 2, 3 are 0 and
        // position 1 wins the tie.
        {"T crossbar up", Permute(t, xyz), kPi, 0},
        {"T crossbar down", Mirror(t, 2), 0, 0},
        // The T in the y-z plane, thick along x: the stem's sides need
        // support along z, so the best is to stand it on its crossbar's top.
        {"T crossbar at +y", Permute(t, tInYZ), -kPi / 2, 0},
        {"T crossbar at -y", Mirror(Permute(t, tInYZ), 1), kPi / 2, 0},
        {"cap at +z", mush, kPi, 0},
        {"cap at +x", Permute(mush, zToX), 0, kPi / 2},
        {"cap at -x", Mirror(Permute(mush, zToX), 0), 0, -kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> soup = VoxelSoup(c.solid);
        const Rot r = Orient(soup, 0.5);
        EXPECT_EQ(r.x, c.rotX);
        EXPECT_EQ(r.y, c.rotY);
        // A negative limit acts as its absolute value.
        const Rot n = Orient(soup, -0.5);
        EXPECT_EQ(n.x, c.rotX);
        EXPECT_EQ(n.y, c.rotY);
        // From 1.6 radians on no face is steep enough: no rotation.
        const Rot none = Orient(soup, 1.6);
        EXPECT_EQ(none.x, 0);
        EXPECT_EQ(none.y, 0);
    }
}

TEST(CalcRotMeshMinSupt, HostileSoups)
{
    double rx = 5, ry = 5;
    CalcRotMeshMinSupt<float>(nullptr, 900, 0.5, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
    const float two[2] = {1, 2};
    rx = ry = 5;
    CalcRotMeshMinSupt<float>(two, 2, 0.5, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);

    // Degenerate and non-finite triangles take no part.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> bad = {0, 0, 0, 1, 1, 1, 2, 2, 2, nan, 0, 0, 1, 0, 0, 0, 1, 0};
    rx = ry = 5;
    CalcRotMeshMinSupt<float>(bad.data(), static_cast<int>(bad.size()), 0.5, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
}

TEST(CalcRotMeshMinSupt, SamplingOnLargeSoups)
{
    // Above 10,000 floats only every k-th triangle is visited: a T whose
    // crossbar is tessellated finely still turns over.
    std::set<Voxel> t;
    AddBlock(&t, 0, 0, 24, 36, 8, 32);
    AddBlock(&t, 12, 0, 0, 24, 8, 24);
    const std::vector<float> soup = VoxelSoup(t);
    ASSERT_GT(soup.size(), 20000u);
    const Rot r = Orient(soup, 0.5);
    EXPECT_EQ(r.x, kPi);
    EXPECT_EQ(r.y, 0);
}
