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
    // Points of a k x k grid lifted onto z = x^2 + y^2: every grid square
    // gives four coplanar lifted points, the case the Delaunay triangulation
    // meets. All points are corners.
    for (const int k : {5, 30}) {
        std::vector<PD> pts;
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) pts.emplace_back(x, y, x * x + y * y);
        std::vector<int> idx;
        const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
        ASSERT_GT(f, 0);
        ExpectValidHull(pts, idx, f);
        EXPECT_EQ(Corners(idx).size(), static_cast<size_t>(k * k));
        // Lower faces (outward normal toward -z) turn clockwise in the xy
        // plane and triangulate the (k - 1) x (k - 1) squares.
        int lower = 0;
        for (int t = 0; t < f; ++t) {
            const PD &a = pts[idx[3 * t]], &b = pts[idx[3 * t + 1]], &c = pts[idx[3 * t + 2]];
            const double cr = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (cr < 0) ++lower;
        }
        EXPECT_EQ(lower, 2 * (k - 1) * (k - 1));
    }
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

namespace {

// The hull of points in general position by brute force: every oriented
// triple with all other points strictly inside its plane, as rotated index
// triples.
std::set<std::array<int, 3>> BruteHull(const std::vector<PD>& pts)
{
    std::set<std::array<int, 3>> faces;
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = i + 1; k < n; ++k) {
                if (k == j) continue;
                bool face = true;
                for (int m = 0; m < n && face; ++m)
                    if (m != i && m != j && m != k) face = Vol6(pts[i], pts[j], pts[k], pts[m]) > 0;
                if (face) faces.insert({i, j, k});
            }
    return faces;
}

std::set<std::array<int, 3>> Rotated(const std::vector<int>& idx)
{
    std::set<std::array<int, 3>> s;
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
        std::array<int, 3> t = {idx[f], idx[f + 1], idx[f + 2]};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        s.insert(t);
    }
    return s;
}

// Closed and consistently wound (every directed edge once, with its
// reverse), V - E + F = 2, and no point farther than tol outside a face.
template <class T>
void ExpectClosedConvex(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx, int faces, double tol)
{
    ASSERT_EQ(idx.size(), 3u * faces);
    std::set<std::pair<int, int>> edges;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(edges.insert({idx[3 * f + e], idx[3 * f + (e + 1) % 3]}).second);
    for (const auto& e : edges) EXPECT_EQ(edges.count({e.second, e.first}), 1u);
    EXPECT_EQ(faces + 4, 2 * static_cast<int>(Corners(idx).size()));
    for (int f = 0; f < faces; ++f) {
        const CPt3D<T>&a = pts[idx[3 * f]], &b = pts[idx[3 * f + 1]], &c = pts[idx[3 * f + 2]];
        const double nx =
            (double(b.y) - a.y) * (double(c.z) - a.z) - (double(b.z) - a.z) * (double(c.y) - a.y);
        const double ny =
            (double(b.z) - a.z) * (double(c.x) - a.x) - (double(b.x) - a.x) * (double(c.z) - a.z);
        const double nz =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        ASSERT_GT(len, 0) << "face " << f;
        for (const CPt3D<T>& p : pts) {
            const double d =
                ((double(p.x) - a.x) * nx + (double(p.y) - a.y) * ny + (double(p.z) - a.z) * nz) / len;
            ASSERT_LE(d, tol) << "face " << f;
        }
    }
}

} // namespace

TEST(ConvexHull3D, RandomCloudsMatchTheBruteForceHull)
{
    uint32_t s = 2024;
    const auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xffff) / 65536.0 - 0.5;
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<PD> pts;
        const int n = 12 + 8 * round;
        for (int i = 0; i < n; ++i) {
            // A ball, a flat slab and a long rod: clouds of different shape.
            const double x = next(), y = next(), z = next();
            pts.emplace_back(x, round % 3 == 1 ? y * 0.01 : y, round % 3 == 2 ? z * 100 : z);
        }
        std::vector<int> idx;
        const int f = ConvexHull(pts.data(), n, &idx);
        ASSERT_GT(f, 0) << round;
        ExpectValidHull(pts, idx, f);
        EXPECT_EQ(Rotated(idx), BruteHull(pts)) << round;
    }
}

TEST(ConvexHull3D, ManyPointsOnASphere)
{
    // Every point is a corner: the hull keeps the visible faces consistent
    // while nearly coplanar neighbours go in, in float and in double.
    const int n = 3000;
    std::vector<PD> pd;
    std::vector<CPt3D<float>> pf;
    for (int i = 0; i < n; ++i) {
        const double z = 1 - (2 * i + 1.0) / n, r = std::sqrt(1 - z * z), a = 2.399963229728653 * i;
        pd.emplace_back(r * std::cos(a), r * std::sin(a), z);
        pf.emplace_back(static_cast<float>(pd.back().x), static_cast<float>(pd.back().y),
                        static_cast<float>(z));
    }
    std::vector<int> idx;
    const int fd = ConvexHull(pd.data(), n, &idx);
    ASSERT_EQ(fd, 2 * n - 4);
    ExpectClosedConvex(pd, idx, fd, 1e-12);
    const int ff = ConvexHull(pf.data(), n, &idx);
    ASSERT_GT(ff, 0);
    ExpectClosedConvex(pf, idx, ff, 1e-5);
    EXPECT_GE(static_cast<int>(Corners(idx).size()), n * 99 / 100);
}

TEST(ConvexHull3D, OnlyCornersBecomeVertices)
{
    // A 6 x 6 x 6 box grid and its face and edge points, shuffled: whatever
    // comes first, the hull has the 8 corners, each under its first index,
    // and points repeated later change nothing.
    std::vector<PD> pts;
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) pts.emplace_back(x, y, z);
    uint32_t s = 77;
    for (size_t i = pts.size() - 1; i > 0; --i) {
        s = s * 1664525u + 1013904223u;
        std::swap(pts[i], pts[(s >> 8) % (i + 1)]);
    }
    const size_t first = pts.size();
    for (size_t i = 0; i < first; i += 5) pts.push_back(pts[i]);
    std::vector<int> idx;
    const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
    ASSERT_EQ(f, 12);
    ExpectValidHull(pts, idx, f);
    for (int k : idx) {
        EXPECT_LT(k, static_cast<int>(first));
        EXPECT_TRUE(std::fmod(pts[k].x, 5) == 0 && std::fmod(pts[k].y, 5) == 0 &&
                    std::fmod(pts[k].z, 5) == 0);
    }
    EXPECT_EQ(Corners(idx).size(), 8u);
}

TEST(ConvexHull3D, LargeFlatAndStraightInputGivesNothing)
{
    // Thousands of points in one plane or on one line.
    std::vector<PD> plane, line;
    for (int i = 0; i < 4000; ++i) {
        plane.emplace_back(i % 63, (i * 7) % 59, 0);
        line.emplace_back(2.0 * i, -1.0 * i, 0.5 * i);
    }
    std::vector<int> idx;
    EXPECT_EQ(ConvexHull(plane.data(), 4000, &idx), 0);
    EXPECT_EQ(ConvexHull(line.data(), 4000, &idx), 0);
    EXPECT_TRUE(idx.empty());
    // One point off the plane makes a pyramid over the plane's hull.
    plane.emplace_back(30, 30, 5);
    const int f = ConvexHull(plane.data(), 4001, &idx);
    ASSERT_GT(f, 0);
    ExpectValidHull(plane, idx, f);
}

namespace {

// Rotation about a random axis, as a matrix of rows.
std::array<double, 9> Rotation(uint32_t seed)
{
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0;
    };
    double ax = next() - 0.5, ay = next() - 0.5, az = next() - 0.5;
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= len;
    ay /= len;
    az /= len;
    const double t = 6.283185307179586 * next(), c = std::cos(t), s = std::sin(t), u = 1 - c;
    return {c + ax * ax * u,      ax * ay * u - az * s, ax * az * u + ay * s,
            ay * ax * u + az * s, c + ay * ay * u,      ay * az * u - ax * s,
            az * ax * u - ay * s, az * ay * u + ax * s, c + az * az * u};
}

// The faces without area: from one of its corners, (b - a) x (c - a) is 0
// in double.
template <class T> int FlatFaces(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx)
{
    const auto spread = [](const CPt3D<T>& a, const CPt3D<T>& b, const CPt3D<T>& c) {
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double wx = double(c.x) - a.x, wy = double(c.y) - a.y, wz = double(c.z) - a.z;
        return std::max(
            {std::abs(uy * wz - uz * wy), std::abs(uz * wx - ux * wz), std::abs(ux * wy - uy * wx)});
    };
    int flat = 0;
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
        const CPt3D<T>&a = pts[idx[f]], &b = pts[idx[f + 1]], &c = pts[idx[f + 2]];
        if (!(spread(a, b, c) > 0 && spread(b, c, a) > 0 && spread(c, a, b) > 0)) ++flat;
    }
    return flat;
}

// Closed and consistently wound: every directed edge once, with its
// reverse, and V - E + F = 2; and no face without area.
template <class T>
void ExpectClosedMesh(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx, int faces)
{
    ASSERT_EQ(idx.size(), 3u * faces);
    std::set<std::pair<int, int>> edges;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(edges.insert({idx[3 * f + e], idx[3 * f + (e + 1) % 3]}).second);
    for (const auto& e : edges) EXPECT_EQ(edges.count({e.second, e.first}), 1u);
    EXPECT_EQ(faces + 4, 2 * static_cast<int>(Corners(idx).size()));
    EXPECT_EQ(FlatFaces(pts, idx), 0);
}

} // namespace

// Grids of a box turned and moved so that the points of a face are
// coplanar only up to rounding, at small, huge and tiny scales, and
// near-flat slivers: the hull is built and closed (a point that rounding
// puts on both sides of the faces around it is left out rather than the
// whole hull), and no face is without area (a point in line with an edge
// of the horizon only by rounding). A plane of points with one point off it, first or last, gives
// the pyramid.
TEST(ConvexHull3D, RoundedCoplanarPointsAtEveryScale)
{
    const auto cloud = [](int round, double scale) {
        const std::array<double, 9> m = Rotation(round + 1);
        const double offset = (round / 4) % 2 ? 1e4 * scale : 0;
        std::vector<PD> pts;
        const int k = 4 + round % 3;
        for (int z = 0; z < k; ++z)
            for (int y = 0; y < k; ++y)
                for (int x = 0; x < k; ++x) {
                    const double p[3] = {x - 1.5, y * 0.75, round >= 16 ? z * 1e-9 : z * 1.25};
                    pts.emplace_back(offset + scale * (m[0] * p[0] + m[1] * p[1] + m[2] * p[2]),
                                     offset + scale * (m[3] * p[0] + m[4] * p[1] + m[5] * p[2]),
                                     offset + scale * (m[6] * p[0] + m[7] * p[1] + m[8] * p[2]));
                }
        return pts;
    };
    for (int round = 0; round < 24; ++round) {
        // Float keeps its products within range down to about 1e-19 and up
        // to about 1e19.
        const double dScale[] = {1, 1e-100, 1e100, 1e-3}, fScale[] = {1, 1e-12, 1e12, 1e-3};
        SCOPED_TRACE(round);
        const std::vector<PD> pd = cloud(round, dScale[round % 4]);
        std::vector<int> idx;
        const int fd = ConvexHull(pd.data(), static_cast<int>(pd.size()), &idx);
        ASSERT_GT(fd, 0) << "double";
        ExpectClosedMesh(pd, idx, fd);
        const std::vector<PD> pg = cloud(round, fScale[round % 4]);
        std::vector<CPt3D<float>> pf;
        for (const PD& p : pg) pf.emplace_back(float(p.x), float(p.y), float(p.z));
        const int ff = ConvexHull(pf.data(), static_cast<int>(pf.size()), &idx);
        ASSERT_GT(ff, 0) << "float";
        ExpectClosedMesh(pf, idx, ff);
    }
    // Four points in a plane and one off it, first or last.
    std::vector<PD> pyramid = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {2, 2, 3}};
    for (int turn = 0; turn < 5; ++turn) {
        std::vector<int> idx;
        ASSERT_EQ(ConvexHull(pyramid.data(), 5, &idx), 6) << turn;
        ExpectValidHull(pyramid, idx, 6);
        std::rotate(pyramid.begin(), pyramid.begin() + 1, pyramid.end());
    }
}

TEST(ConvexHull3D, NearlyPlanarSetsHoldNoFaceWithoutArea)
{
    // Points of a turned plane, as a scatter with a few points off it or as
    // a grid under two apexes: rounding puts some points in line with an
    // edge of the hull being built, which must not leave a face of no area.
    uint64_t state = 42;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    int flatD = 0, flatF = 0;
    for (int round = 0; round < 400; ++round) {
        const double a[3] = {next() - 0.5, next() - 0.5, next() - 0.5},
                     b[3] = {next() - 0.5, next() - 0.5, next() - 0.5};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const int m = 8 + static_cast<int>(next() * 60);
        std::vector<PD> pd;
        std::vector<CPt3D<float>> pf;
        for (int i = 0; i < m; ++i) {
            double u, v, w;
            if (round % 2 == 0) {
                u = next() * 10;
                v = next() * 10;
                w = i % 7 == 0 ? next() - 0.5 : 0;
            } else {
                u = std::floor(next() * 5);
                v = std::floor(next() * 5);
                w = i < 2 ? 2 * i - 1 : 0;
            }
            pd.emplace_back(u * a[0] + v * b[0] + w * n[0] + 100, u * a[1] + v * b[1] + w * n[1] - 50,
                            u * a[2] + v * b[2] + w * n[2] + 7);
            pf.emplace_back(float(pd.back().x), float(pd.back().y), float(pd.back().z));
        }
        SCOPED_TRACE(round);
        std::vector<int> idx;
        const int fd = ConvexHull(pd.data(), m, &idx);
        ASSERT_GT(fd, 0);
        ExpectClosedMesh(pd, idx, fd);
        flatD += FlatFaces(pd, idx);
        const int ff = ConvexHull(pf.data(), m, &idx);
        ASSERT_GT(ff, 0);
        ExpectClosedMesh(pf, idx, ff);
        flatF += FlatFaces(pf, idx);
    }
    EXPECT_EQ(flatD, 0);
    EXPECT_EQ(flatF, 0);
}
