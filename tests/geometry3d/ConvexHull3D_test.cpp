#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "voq/geometry3d/ConvexHull3D.h"
#include "voq/geometry3d/Triangulate3D.h"

using namespace VOQ;

namespace {

using PD = CPt3D<double>;

// Exact for small integer coordinates.
template <class T> double Vol6(const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c, const CPt3D<T>& p)
{
    const double ax = a.x - p.x, ay = a.y - p.y, az = a.z - p.z;
    const double bx = b.x - p.x, by = b.y - p.y, bz = b.z - p.z;
    const double cx = c.x - p.x, cy = c.y - p.y, cz = c.z - p.z;
    return ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
}

// A closed, consistently wound, convex mesh: every directed edge once with
// its reverse, and no point on the outer side of any face.
template <class T>
void ExpectValidHull(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx, int faces)
{
    ASSERT_EQ(idx.size(), 3u * faces);
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) ++edges[{idx[3 * f + e], idx[3 * f + (e + 1) % 3]}];
    for (const auto& [e, count] : edges) {
        EXPECT_EQ(count, 1) << e.first << "->" << e.second;
        EXPECT_EQ(edges.count({e.second, e.first}), 1u) << e.first << "->" << e.second;
    }
    for (int f = 0; f < faces; ++f) {
        const CPt3D<T>&a = pts[idx[3 * f]], &b = pts[idx[3 * f + 1]], &c = pts[idx[3 * f + 2]];
        for (const CPt3D<T>& p : pts) EXPECT_GE(Vol6(a, b, c, p), 0) << "face " << f;
    }
}

std::set<int> Corners(const std::vector<int>& idx) { return std::set<int>(idx.begin(), idx.end()); }

std::vector<PD> CubeCorners()
{
    std::vector<PD> v;
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    return v;
}

// The triangles as sets of corner positions, independent of index and start.
std::set<std::array<double, 9>> TriangleSet(const std::vector<PD>& pts, const std::vector<int>& idx)
{
    std::set<std::array<double, 9>> s;
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
        std::array<PD, 3> t = {pts[idx[f]], pts[idx[f + 1]], pts[idx[f + 2]]};
        // Rotate so the least corner comes first; the winding stays.
        const int m = static_cast<int>(std::min_element(t.begin(), t.end()) - t.begin());
        std::rotate(t.begin(), t.begin() + m, t.end());
        s.insert({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
    }
    return s;
}

} // namespace

TEST(ConvexHull3D, CubeCorners)
{
    const std::vector<PD> cube = CubeCorners();
    std::vector<int> idx = {42};
    const int f = ConvexHull(cube.data(), 8, &idx);
    ASSERT_EQ(f, 12);
    EXPECT_EQ(Corners(idx).size(), 8u);
    ExpectValidHull(cube, idx, f);

    // Every corner given twice, and points inside and on the faces: the same
    // triangles, the corners under the indices of their first copies.
    std::vector<PD> more = cube;
    more.insert(more.end(), cube.begin(), cube.end());
    more.emplace_back(0.5, 0.5, 0.5);
    more.emplace_back(0.5, 0.5, 0);
    more.emplace_back(1, 0.25, 0.75);
    std::vector<int> idx2;
    ASSERT_EQ(ConvexHull(more.data(), static_cast<int>(more.size()), &idx2), 12);
    EXPECT_EQ(Corners(idx2), Corners(idx));
    EXPECT_EQ(TriangleSet(more, idx2), TriangleSet(cube, idx));
}

TEST(ConvexHull3D, TetrahedronInEveryOrder)
{
    std::array<PD, 4> t = {PD(0, 0, 0), PD(2, 0, 0), PD(0, 3, 0), PD(0, 0, 5)};
    std::sort(t.begin(), t.end());
    int orders = 0;
    do {
        std::vector<int> idx;
        ASSERT_EQ(ConvexHull(t.data(), 4, &idx), 4);
        for (int f = 0; f < 4; ++f) {
            std::set<int> face(idx.begin() + 3 * f, idx.begin() + 3 * f + 3);
            ASSERT_EQ(face.size(), 3u);
            int other = 0;
            while (face.count(other)) ++other;
            EXPECT_GT(Vol6(t[idx[3 * f]], t[idx[3 * f + 1]], t[idx[3 * f + 2]], t[other]), 0);
        }
        ++orders;
    } while (std::next_permutation(t.begin(), t.end()));
    EXPECT_EQ(orders, 24);
}

TEST(ConvexHull3D, FaceOrderFollowsConstruction)
{
    // The back of the first triangle stays first; the cone faces follow in
    // the order of the edges they were built on.
    const std::vector<PD> t = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<int> idx;
    ASSERT_EQ(ConvexHull(t.data(), 4, &idx), 4);
    EXPECT_EQ(idx, (std::vector<int>{2, 1, 0, 0, 1, 3, 1, 2, 3, 2, 0, 3}));
}

TEST(ConvexHull3D, TinyTetrahedron)
{
    // The squared components of the first cross product underflow to 0 in
    // double, yet the product itself and every volume are non-zero.
    const double s = 1e-100;
    const std::vector<PD> t = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s}};
    std::vector<int> idx;
    ASSERT_EQ(ConvexHull(t.data(), 4, &idx), 4);
    ExpectValidHull(t, idx, 4);
}

TEST(ConvexHull3D, DegenerateInputGivesNothing)
{
    const std::vector<std::vector<PD>> cases = {
        {},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, -3, 0}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        // Coplanar but for a point that is not a number.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::nan(""), 0, 0}, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> idx = {1, 2, 3};
        EXPECT_EQ(ConvexHull(c.data(), static_cast<int>(c.size()), &idx), 0) << c.size();
        EXPECT_TRUE(idx.empty());
    }
}

TEST(ConvexHull3D, ScatteredPointsFloatAndDouble)
{
    // Integer coordinates keep every volume exact in the check.
    uint32_t s = 12345;
    const auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>((s >> 8) % 41) - 20;
    };
    std::vector<PD> pd;
    std::vector<CPt3D<float>> pf;
    for (int i = 0; i < 300; ++i) {
        const int x = next(), y = next(), z = next();
        pd.emplace_back(x, y, z);
        pf.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    std::vector<int> id, fl;
    const int fd = ConvexHull(pd.data(), 300, &id);
    ASSERT_GT(fd, 0);
    ExpectValidHull(pd, id, fd);
    EXPECT_EQ(ConvexHull(pf.data(), 300, &fl), fd);
    EXPECT_EQ(fl, id);
}

TEST(ConvexHull3D, BoxGridWithCoplanarAndCollinearPoints)
{
    // Runs of collinear points come first, so early hull vertices later end
    // up inside a face or an edge of the box.
    std::vector<PD> pts;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) pts.emplace_back(x, y, z);
    std::vector<int> idx;
    const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
    ASSERT_GT(f, 0);
    ExpectValidHull(pts, idx, f);
    EXPECT_EQ(f + 4, 2 * static_cast<int>(Corners(idx).size()));
}

TEST(ConvexHull3D, LiftedGridWithCocircularPoints)
{
    // Points of a grid lifted onto z = x^2 + y^2: every grid square gives four
    // coplanar lifted points, the case the Delaunay triangulation meets.
    std::vector<PD> pts;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) pts.emplace_back(x, y, x * x + y * y);
    std::vector<int> idx;
    const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
    ASSERT_GT(f, 0);
    ExpectValidHull(pts, idx, f);
    EXPECT_EQ(Corners(idx).size(), 25u);
    // Lower faces (outward normal toward -z) turn clockwise in the xy plane.
    int lower = 0;
    for (int k = 0; k < f; ++k) {
        const PD &a = pts[idx[3 * k]], &b = pts[idx[3 * k + 1]], &c = pts[idx[3 * k + 2]];
        const double cr = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (cr < 0) ++lower;
    }
    EXPECT_EQ(lower, 32); // a triangulation of the 4 x 4 squares
}

TEST(Triangulate3D, ProjectToMainPlane)
{
    using P = CPt3D<float>;
    struct Case {
        std::vector<P> poly;
        std::vector<CPt2D<float>> want;
    };
    const Case cases[] = {
        // Plane x = 3: (y, z).
        {{{3, 0, 0}, {3, 1, 0}, {3, 1, 2}}, {{0, 0}, {1, 0}, {1, 2}}},
        // Plane y = -1: (x, z).
        {{{0, -1, 0}, {1, -1, 0}, {1, -1, 2}}, {{0, 0}, {1, 0}, {1, 2}}},
        // Normal along (1, 1, 1): the tie drops z.
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0}, {0, 1}, {0, 0}}},
        // Normal along (1, 1, 0): the tie between x and y drops y.
        {{{1, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {{1, 0}, {0, 0}, {0, 1}}},
        // Plane z = 7, clockwise: (x, y).
        {{{0, 0, 7}, {0, 2, 7}, {2, 2, 7}, {2, 0, 7}}, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<CPt2D<float>> out(9);
        ProjectToMainPlane(c.poly.data(), static_cast<int>(c.poly.size()), &out);
        ASSERT_EQ(out.size(), c.want.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x, c.want[i].x) << i;
            EXPECT_EQ(out[i].y, c.want[i].y) << i;
        }
    }
    std::vector<CPt2D<float>> out(3);
    ProjectToMainPlane(static_cast<const P*>(nullptr), 0, &out);
    EXPECT_TRUE(out.empty());
}
