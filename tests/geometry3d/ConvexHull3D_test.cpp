#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "voq/geometry3d/ConvexHull3D.h"
#include "voq/geometry3d/Triangulate3D.h"
#include "voq/geometry3d/detail/Orient3D.h"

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

// Signed integers of up to 4096 bits in 32-bit limbs, least significant
// first: exact arithmetic on doubles written as integers of a common unit
// (enough for three factors of coordinates that span 1300 binary orders).
struct SBig {
    static constexpr int kLimbs = 128;
    bool neg = false;
    int n = 0; // limbs in use, the top one not 0
    uint32_t mag[kLimbs];

    void Trim()
    {
        while (n > 0 && mag[n - 1] == 0) --n;
        if (n == 0) neg = false;
    }
};

int CompareMagnitude(const SBig& a, const SBig& b)
{
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n; i-- > 0;)
        if (a.mag[i] != b.mag[i]) return a.mag[i] < b.mag[i] ? -1 : 1;
    return 0;
}

SBig Add(const SBig& a, const SBig& b)
{
    SBig r;
    if (a.neg != b.neg) {
        // The difference of the magnitudes, with the sign of the larger.
        const bool aBig = CompareMagnitude(a, b) >= 0;
        const SBig &x = aBig ? a : b, &y = aBig ? b : a;
        r.neg = x.neg;
        r.n = x.n;
        int64_t borrow = 0;
        for (int i = 0; i < x.n; ++i) {
            const int64_t d = int64_t(x.mag[i]) - (i < y.n ? y.mag[i] : 0) - borrow;
            borrow = d < 0;
            r.mag[i] = uint32_t(d + (borrow << 32));
        }
    } else {
        r.neg = a.neg;
        r.n = std::max(a.n, b.n) + 1;
        uint64_t carry = 0;
        for (int i = 0; i < r.n; ++i) {
            carry += uint64_t(i < a.n ? a.mag[i] : 0) + (i < b.n ? b.mag[i] : 0);
            r.mag[i] = uint32_t(carry);
            carry >>= 32;
        }
    }
    r.Trim();
    return r;
}

SBig Sub(const SBig& a, SBig b)
{
    if (b.n > 0) b.neg = !b.neg;
    return Add(a, b);
}

SBig Mul(const SBig& a, const SBig& b)
{
    SBig r;
    r.neg = a.neg != b.neg;
    r.n = a.n + b.n;
    EXPECT_LE(r.n, SBig::kLimbs);
    std::fill(r.mag, r.mag + r.n, 0u);
    for (int i = 0; i < a.n; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < b.n; ++j) {
            carry += uint64_t(a.mag[i]) * b.mag[j] + r.mag[i + j];
            r.mag[i + j] = uint32_t(carry);
            carry >>= 32;
        }
        r.mag[i + b.n] = uint32_t(carry);
    }
    r.Trim();
    return r;
}

// The exponent of x's least significant bit (x != 0).
int LowBit(double x)
{
    int e;
    std::frexp(x, &e);
    return e - 53;
}

// x / 2^unit, an integer since unit <= LowBit(x).
SBig FromDouble(double x, int unit)
{
    SBig r;
    if (x == 0) return r;
    int e;
    const uint64_t m = static_cast<uint64_t>(std::ldexp(std::abs(std::frexp(x, &e)), 53));
    const int shift = e - 53 - unit, w = shift / 32, b = shift % 32;
    r.neg = x < 0;
    r.n = w + 3;
    EXPECT_LE(r.n, SBig::kLimbs);
    std::fill(r.mag, r.mag + r.n, 0u);
    r.mag[w] = uint32_t(m << b);
    r.mag[w + 1] = uint32_t(m >> (32 - b));
    r.mag[w + 2] = b == 0 ? 0 : uint32_t(m >> (64 - b));
    r.Trim();
    return r;
}

// a as m * 2^e, m rounded from its three leading limbs.
double Approx(const SBig& a, int* e)
{
    const int low = std::max(a.n - 3, 0);
    double m = 0;
    for (int i = a.n; i-- > low;) m = m * 4294967296.0 + a.mag[i];
    *e = 32 * low;
    return a.neg ? -m : m;
}

// (a - p) . ((b - p) x (c - p)) exactly: the differences as integers in
// units of the least significant bit of the twelve coordinates.
struct SExactVolume {
    SBig u[3], v[3], w[3], det;
    int unit = 0;
};

SExactVolume ExactVolume(const double* a, const double* b, const double* c, const double* p)
{
    SExactVolume x;
    x.unit = INT32_MAX;
    for (const double* q : {a, b, c, p})
        for (int k = 0; k < 3; ++k)
            if (q[k] != 0) x.unit = std::min(x.unit, LowBit(q[k]));
    for (int k = 0; k < 3; ++k) {
        const SBig P = FromDouble(p[k], x.unit);
        x.u[k] = Sub(FromDouble(a[k], x.unit), P);
        x.v[k] = Sub(FromDouble(b[k], x.unit), P);
        x.w[k] = Sub(FromDouble(c[k], x.unit), P);
    }
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        x.det = Add(x.det, Mul(x.u[k], Sub(Mul(x.v[k1], x.w[k2]), Mul(x.v[k2], x.w[k1]))));
    }
    return x;
}

int ExactSign(const double* a, const double* b, const double* c, const double* p)
{
    const SBig det = ExactVolume(a, b, c, p).det;
    return det.n == 0 ? 0 : det.neg ? -1 : 1;
}

// A face a, b, c wound counter-clockwise seen from outside, and whether
// points lie inside its plane, on it, or outside by at most a tolerance.
// The rounded normal and distance with generous bounds on their rounding
// errors settle most points, long arithmetic the rest.
class CFacePlane {
public:
    CFacePlane(const double* a, const double* b, const double* c) : m_a(a), m_b(b), m_c(c)
    {
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            const double u1 = b[k1] - a[k1], u2 = b[k2] - a[k2], w1 = c[k1] - a[k1], w2 = c[k2] - a[k2];
            m_n[k] = u1 * w2 - u2 * w1;
            m_err[k] = 1e-14 * (std::abs(u1 * w2) + std::abs(u2 * w1));
            m_len += m_n[k] * m_n[k];
            m_lenErr += m_err[k];
        }
        m_len = std::sqrt(m_len);
    }

    // *outside receives how far outside p lies (0 inside).
    bool Holds(const double* p, double tol, double* outside) const
    {
        *outside = 0;
        double d = 0, err = 0;
        for (int k = 0; k < 3; ++k) {
            const double t = p[k] - m_a[k];
            d += t * m_n[k];
            err += std::abs(t) * (m_err[k] + 1e-14 * std::abs(m_n[k]));
        }
        if (d < -err) return true;
        if (m_len > 2 * m_lenErr && (d + err) / (m_len - m_lenErr) <= tol) {
            *outside = std::max(0.0, d / m_len);
            return true;
        }
        const SExactVolume x = ExactVolume(m_a, m_b, m_c, p);
        if (!x.det.neg) return true;
        // The distance -det / |(b - a) x (c - a)|, in the unit.
        SBig ba[3], ca[3];
        for (int k = 0; k < 3; ++k) {
            ba[k] = Sub(x.v[k], x.u[k]);
            ca[k] = Sub(x.w[k], x.u[k]);
        }
        double n[3];
        int e[3], top = INT32_MIN;
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            n[k] = Approx(Sub(Mul(ba[k1], ca[k2]), Mul(ba[k2], ca[k1])), &e[k]);
            if (n[k] != 0) top = std::max(top, e[k]);
        }
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            n[k] = n[k] == 0 ? 0 : std::ldexp(n[k], e[k] - top);
            sum += n[k] * n[k];
        }
        int de;
        const double det = -Approx(x.det, &de);
        *outside = std::ldexp(det / std::sqrt(sum), de - top + x.unit);
        return *outside <= tol;
    }

private:
    const double *m_a, *m_b, *m_c;
    double m_n[3], m_err[3], m_len = 0, m_lenErr = 0;
};

// The points scaled by a power of two (exactly) so that the box's largest
// side is about 1: no product of the checks leaves the range of double.
template <class T> std::vector<std::array<double, 3>> BoxScaled(const std::vector<CPt3D<T>>& pts)
{
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const CPt3D<T>& p : pts) {
        const double c[3] = {double(p.x), double(p.y), double(p.z)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    int e;
    std::frexp(std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}), &e);
    std::vector<std::array<double, 3>> q;
    for (const CPt3D<T>& p : pts)
        q.push_back({std::ldexp(double(p.x), -e), std::ldexp(double(p.y), -e), std::ldexp(double(p.z), -e)});
    return q;
}

// Closed and consistently wound: every directed edge once, with its
// reverse, and V - E + F = 2; no face without area; and every point inside
// the plane of every face, or outside it by no more than rounding (here
// 10^-12 of the largest side of the points' box).
template <class T>
void ExpectSoundHull(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx, int faces)
{
    ASSERT_EQ(idx.size(), 3u * faces);
    std::set<std::pair<int, int>> edges;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(edges.insert({idx[3 * f + e], idx[3 * f + (e + 1) % 3]}).second);
    for (const auto& e : edges) EXPECT_EQ(edges.count({e.second, e.first}), 1u);
    EXPECT_EQ(faces + 4, 2 * static_cast<int>(Corners(idx).size()));
    EXPECT_EQ(FlatFaces(pts, idx), 0);
    const std::vector<std::array<double, 3>> q = BoxScaled(pts);
    const double tol = 1e-12;
    double worst = 0;
    int outside = 0;
    for (int f = 0; f < faces; ++f) {
        const CFacePlane plane(q[idx[3 * f]].data(), q[idx[3 * f + 1]].data(), q[idx[3 * f + 2]].data());
        for (const auto& p : q) {
            double d;
            outside += !plane.Holds(p.data(), tol, &d);
            worst = std::max(worst, d);
        }
    }
    EXPECT_EQ(outside, 0) << "farthest outside a face by " << worst << " of the box, rounding " << tol;
}

} // namespace

// Grids of a box turned and moved so that the points of a face are
// coplanar, and those of an edge in line, only up to rounding, at small,
// huge and tiny scales, and near-flat slivers: the hull is built, closed,
// holds every point (a point left out in line with two corners lies within
// rounding of the hull) and has no face without area. A plane of points
// with one point off it, first or last, gives the pyramid.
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
        ExpectSoundHull(pd, idx, fd);
        const std::vector<PD> pg = cloud(round, fScale[round % 4]);
        std::vector<CPt3D<float>> pf;
        for (const PD& p : pg) pf.emplace_back(float(p.x), float(p.y), float(p.z));
        const int ff = ConvexHull(pf.data(), static_cast<int>(pf.size()), &idx);
        ASSERT_GT(ff, 0) << "float";
        ExpectSoundHull(pf, idx, ff);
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
        ExpectSoundHull(pd, idx, fd);
        flatD += FlatFaces(pd, idx);
        const int ff = ConvexHull(pf.data(), m, &idx);
        ASSERT_GT(ff, 0);
        ExpectSoundHull(pf, idx, ff);
        flatF += FlatFaces(pf, idx);
    }
    EXPECT_EQ(flatD, 0);
    EXPECT_EQ(flatF, 0);
}

namespace {

// A 64-bit linear congruential generator.
struct SRandom {
    uint64_t state;
    double Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    int Below(int n) { return static_cast<int>(Next() * n); }
};

using Cloud = std::vector<PD>;

// The points turned about a random axis and moved by offset.
Cloud Turned(const Cloud& in, SRandom& r, double offset)
{
    const std::array<double, 9> m = Rotation(static_cast<uint32_t>(r.Next() * 4294967296.0));
    Cloud out;
    for (const PD& p : in)
        out.emplace_back(offset + m[0] * p.x + m[1] * p.y + m[2] * p.z,
                         0.5 * offset + m[3] * p.x + m[4] * p.y + m[5] * p.z,
                         -offset + m[6] * p.x + m[7] * p.y + m[8] * p.z);
    return out;
}

// Copies of a twentieth of the points, put in at random places.
Cloud Repeated(Cloud pts, SRandom& r)
{
    for (size_t i = pts.size() / 20; i > 0; --i) {
        const PD p = pts[static_cast<size_t>(r.Below(static_cast<int>(pts.size())))];
        pts.insert(pts.begin() + r.Below(static_cast<int>(pts.size()) + 1), p);
    }
    return pts;
}

// A few hundred points of a disc of radius 100 in the plane z = 0, many in
// straight runs (evenly spaced or not, some from rim to rim), lifted off
// the plane by up to lift: each scattered point by its own amount, a
// run along a straight line; or, with fewLifted, only one scattered point
// in twenty and the centre, by exactly lift up or down. Then turned, maybe
// moved, and a twentieth repeated.
Cloud Disc(SRandom& r, double lift, bool fewLifted)
{
    const int n = 100 + r.Below(300);
    const auto height = [&]() { return fewLifted ? 0 : lift * (2 * r.Next() - 1); };
    Cloud pts;
    while (static_cast<int>(pts.size()) < n) {
        if (r.Next() < 0.4) {
            const double a = 6.283185307179586 * r.Next(), b = a + 1 + 4 * r.Next();
            const double rb = r.Next() < 0.5 ? 100 : 100 * std::sqrt(r.Next());
            const PD p(100 * std::cos(a), 100 * std::sin(a), height()),
                q(rb * std::cos(b), rb * std::sin(b), height());
            const int k = 3 + r.Below(25);
            const bool even = r.Next() < 0.5;
            for (int j = 0; j < k; ++j) {
                const double t = even ? double(j) / (k - 1) : r.Next();
                pts.emplace_back(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
            }
        } else {
            const double a = 6.283185307179586 * r.Next(), rr = 100 * std::sqrt(r.Next());
            double z = r.Next() < 0.3 ? 0 : height();
            if (fewLifted && r.Next() < 0.05) z = r.Next() < 0.5 ? lift : -lift;
            pts.emplace_back(rr * std::cos(a), rr * std::sin(a), z);
        }
    }
    if (fewLifted) pts.emplace_back(0, 0, lift);
    return Repeated(Turned(pts, r, r.Next() < 0.5 ? 0 : 1000 * r.Next()), r);
}

std::vector<CPt3D<float>> ToFloat(const Cloud& pts)
{
    std::vector<CPt3D<float>> out;
    for (const PD& p : pts) out.emplace_back(float(p.x), float(p.y), float(p.z));
    return out;
}

// The hull of the points is sound (ExpectSoundHull); when the set may give
// nothing instead, an empty result passes too.
template <class T> void ExpectHullOf(const std::vector<CPt3D<T>>& pts, bool mayBeEmpty)
{
    std::vector<int> idx;
    const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
    if (f == 0 && mayBeEmpty) return;
    ASSERT_GT(f, 0);
    ExpectSoundHull(pts, idx, f);
}

} // namespace

TEST(Orient3D, SignIsExact)
{
    // Points on a plane through three others, then moved by a few units in
    // the last place, near the origin and far from it, at scales from
    // 10^-10 to 10^10: the rounded determinant cannot tell their side, the
    // exact sign must. Integer points hold the fourth on the plane exactly,
    // and so does the plane z = 2 x for points whose coordinates mix large
    // and small magnitudes, so that their differences round. Last, points
    // whose coordinates are 0 or lie near either end of the range where the
    // sign is exact (2^-300 to 2^300), some shared between the points, so
    // that the rounding errors of their differences and products of those
    // decide the sign.
    SRandom r{7};
    int zero = 0;
    for (int round = 0; round < 4000; ++round) {
        const int kind = round % 4;
        const double scale =
            kind == 0 ? std::ldexp(1.0, r.Below(40) - 20) : std::pow(10.0, 20 * r.Next() - 10);
        const double offset = round % 2 ? 1e3 * scale : 0;
        double q[4][3];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                if (kind == 0)
                    q[i][k] = scale * (r.Below(2001) - 1000);
                else if (kind == 1)
                    q[i][k] = offset + scale * (r.Next() - 0.5);
                else if (kind == 2)
                    q[i][k] = k == 2 ? 2 * q[i][0] : std::ldexp(r.Next() - 0.5, r.Below(2) ? 60 : -60);
                else if (i > 0 && r.Next() < 0.3)
                    q[i][k] = q[r.Below(i)][k];
                else
                    q[i][k] = r.Next() < 0.2
                                  ? 0
                                  : std::ldexp(r.Next() < 0.5 ? -1 - r.Next() : 1 + r.Next(),
                                               r.Below(2) ? 298 - r.Below(20) : -300 + r.Below(20));
            }
        if (kind < 2) {
            const double s = kind == 0 ? r.Below(5) - 2 : 4 * r.Next() - 2,
                         t = kind == 0 ? r.Below(5) - 2 : 4 * r.Next() - 2;
            for (int k = 0; k < 3; ++k) q[3][k] = q[0][k] + s * (q[1][k] - q[0][k]) + t * (q[2][k] - q[0][k]);
        }
        for (int nudge = r.Below(3); nudge > 0; --nudge) {
            double& c = q[3][r.Below(3)];
            if (kind < 3 || c != 0) c = std::nextafter(c, r.Next() < 0.5 ? -HUGE_VAL : HUGE_VAL);
        }
        const int order = r.Below(4);
        for (int k = 0; k < 3; ++k) std::swap(q[order][k], q[3][k]);
        // With a bound from the points' span given beforehand, and without.
        double span = 0;
        for (int k = 0; k < 3; ++k) {
            const auto [lo, hi] = std::minmax({q[0][k], q[1][k], q[2][k], q[3][k]});
            span = std::max(span, hi - lo);
        }
        const PD a(q[0][0], q[0][1], q[0][2]), b(q[1][0], q[1][1], q[1][2]), c(q[2][0], q[2][1], q[2][2]),
            d(q[3][0], q[3][1], q[3][2]);
        const double got = detail::Orient3D(a, b, c, d),
                     sure = detail::Orient3D(a, b, c, d, detail::StaticBound(span));
        const int want = ExactSign(q[0], q[1], q[2], q[3]);
        ASSERT_EQ((got > 0) - (got < 0), want) << round;
        ASSERT_EQ((sure > 0) - (sure < 0), want) << round;
        zero += want == 0;
    }
    EXPECT_GT(zero, 500);
}

// The sets of the fault: nearly planar discs with straight runs of points,
// lifted off their plane by 10^-12 to 10^-2 of the radius, turned, with
// repeated points, in double and in float. Rounded visibility tests let
// faces whose corners are in line up to rounding turn across the hull and
// left points far outside on many of them; every point must lie inside or
// within rounding, with the hull closed and no face without area.
TEST(ConvexHull3D, NearlyPlanarDiscsWithStraightRunsHoldEveryPoint)
{
    for (const uint64_t seed : {11u, 12u, 13u})
        for (int set = 0; set < 25; ++set) {
            SRandom r{seed * 1000 + static_cast<uint64_t>(set)};
            const Cloud pts = Disc(r, 100 * std::pow(10.0, -2 - 10 * r.Next()), false);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " set " << set);
            ExpectHullOf(pts, false);
            ExpectHullOf(ToFloat(pts), false);
        }
}

// Clouds of other kinds, each with its expected result: a hull for sets
// that span a volume (also when only a few points are lifted off a plane,
// by 10^-6 of the extent in double and 10^-2 in float), nothing for
// coincident points, and nothing or a sound hull for sets that are
// coplanar or collinear up to rounding. A needle or two layers thinner than
// float's rounding may turn into a few distinct points or one plane in
// float (on other seeds), so there they may give nothing.
TEST(ConvexHull3D, CloudsOfEveryKindHoldEveryPoint)
{
    enum EExpect { Hull, HullInDouble, HullOrNothing, Nothing };
    struct SKind {
        const char* name;
        Cloud (*make)(SRandom&, bool forFloat);
        EExpect expect;
    };
    const SKind kinds[] = {
        {"box",
         [](SRandom& r, bool) {
             Cloud pts;
             const double s = std::pow(10.0, 8 * r.Next() - 4);
             for (int i = 50 + r.Below(200); i > 0; --i)
                 pts.emplace_back(s * r.Next(), s * r.Next(), s * r.Next());
             return Repeated(pts, r);
         },
         Hull},
        {"sphere",
         [](SRandom& r, bool) {
             Cloud pts;
             for (int i = 50 + r.Below(200); i > 0; --i) {
                 const double z = 2 * r.Next() - 1, a = 6.283185307179586 * r.Next(),
                              q = std::sqrt(1 - z * z);
                 pts.emplace_back(q * std::cos(a), q * std::sin(a), z);
             }
             return Repeated(Turned(pts, r, r.Next() < 0.5 ? 0 : 10), r);
         },
         Hull},
        {"turned grid, full or of two thin layers",
         [](SRandom& r, bool) {
             const int k = 3 + r.Below(6);
             const double thin = r.Next() < 0.5 ? 1 : std::pow(10.0, -3 - 9 * r.Next());
             const double s = std::pow(10.0, 6 * r.Next() - 3);
             Cloud pts;
             for (int z = 0; z < (thin < 1 ? 2 : k); ++z)
                 for (int y = 0; y < k; ++y)
                     for (int x = 0; x < k; ++x) pts.emplace_back(s * x, s * y, s * z * thin);
             for (size_t i = pts.size() - 1; i > 0; --i)
                 std::swap(pts[i], pts[static_cast<size_t>(r.Below(int(i) + 1))]);
             return Repeated(Turned(pts, r, r.Next() < 0.5 ? 0 : 100 * s), r);
         },
         HullInDouble},
        {"needle",
         [](SRandom& r, bool) {
             const double h = 100 * std::pow(10.0, -14 + 4 * r.Next());
             Cloud pts;
             for (int i = 4 + r.Below(100); i > 0; --i)
                 pts.emplace_back(r.Below(3) ? r.Below(50) : 100 * r.Next(), h * (2 * r.Next() - 1),
                                  h * (2 * r.Next() - 1));
             return Repeated(Turned(pts, r, r.Next() < 0.5 ? 0 : 10), r);
         },
         HullInDouble},
        {"tiny or huge disc",
         [](SRandom& r, bool forFloat) {
             Cloud pts = Disc(r, 100 * std::pow(10.0, -2 - 8 * r.Next()), false);
             const double s = forFloat ? (r.Next() < 0.5 ? 1e-30 : 1e30) : (r.Next() < 0.5 ? 1e-150 : 1e150);
             for (PD& p : pts) p = PD(p.x * s, p.y * s, p.z * s);
             return pts;
         },
         Hull},
        {"disc with a few points lifted by 1e-6 of its size (1e-2 in float)",
         [](SRandom& r, bool forFloat) { return Disc(r, forFloat ? 2 : 2e-4, true); }, Hull},
        {"disc lifted by rounding only", [](SRandom& r, bool) { return Disc(r, 0, false); }, HullOrNothing},
        {"turned line",
         [](SRandom& r, bool) {
             Cloud pts;
             for (int i = 4 + r.Below(100); i > 0; --i)
                 pts.emplace_back(r.Below(3) ? r.Below(50) : 100 * r.Next(), 0, 0);
             return Repeated(Turned(pts, r, r.Next() < 0.5 ? 0 : 10), r);
         },
         HullOrNothing},
        {"one point repeated",
         [](SRandom& r, bool) {
             return Cloud(static_cast<size_t>(4 + r.Below(20)), PD(r.Next(), r.Next(), r.Next()));
         },
         Nothing},
    };
    for (const SKind& kind : kinds)
        for (const uint64_t seed : {21u, 22u, 23u})
            for (int set = 0; set < 8; ++set) {
                SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed << " set " << set);
                SRandom r{seed * 1000 + static_cast<uint64_t>(set)};
                const Cloud pd = kind.make(r, false);
                const std::vector<CPt3D<float>> pf = ToFloat(kind.make(r, true));
                if (kind.expect == Nothing) {
                    std::vector<int> idx;
                    EXPECT_EQ(ConvexHull(pd.data(), static_cast<int>(pd.size()), &idx), 0);
                    EXPECT_EQ(ConvexHull(pf.data(), static_cast<int>(pf.size()), &idx), 0);
                    continue;
                }
                ExpectHullOf(pd, kind.expect == HullOrNothing);
                ExpectHullOf(pf, kind.expect != Hull);
            }
}

// Points on and near the coordinate planes, some with a copy that differs
// in one coordinate made tiny: from 10^-17 (below the rounding
// of the other coordinates' differences) down to subnormal. Two nearly
// coincident corners were each left out as the middle of a triangle in line
// up to rounding, the other vouching for it, so the hull lost the corner;
// coordinates below about 2^-300 of the largest made products of rounding
// errors fall below the range of double in the exact tests, which then
// took points on the wrong side of a face (the tetrahedron below came out
// inside out). Each left a point far outside the hull. Sets that span a
// volume get a sound hull; those flat up to rounding may give nothing.
TEST(ConvexHull3D, NearlyCoincidentPointsAndTinyCoordinatesHoldEveryPoint)
{
    const struct {
        std::vector<PD> pts;
        bool mayBeEmpty;
    } fixtures[] = {
        {{{-1, -2, -0.82743008195110668},
          {-1, -2, 6e-17},
          {1, 0, 0.6331255832455005},
          {0, 0, -2},
          {0, -2, 0},
          {9e-17, -2, 0},
          {-2, -0.15413785646092437, -3e-17}},
         false},
        {{{0.022913446994257791, 0.4039565669395464, 0.23374810155672265},
          {0, 1, -1e-200},
          {0, 0, -3e-200},
          {-0.81637791846746532, -1e-200, 0},
          {3e-200, 0.15589399479587263, 0},
          {0, -0.97242035928683257, 0}},
         false},
        {{{-2, -1.5e-323, 0},
          {0, 0.83110664705639392, -0.41125230142384628},
          {0, 0, 1e-323},
          {-1.5e-323, 0, 0}},
         true},
    };
    for (size_t i = 0; i < std::size(fixtures); ++i) {
        SCOPED_TRACE(testing::Message() << "fixture " << i);
        ExpectHullOf(fixtures[i].pts, fixtures[i].mayBeEmpty);
    }
    const double tiny[] = {1e-17, 1e-30, 1e-120, 1e-200, 1e-300, 0x1p-1040, 0x1p-1074};
    for (const uint64_t seed : {41u, 42u, 43u})
        for (int set = 0; set < 700; ++set) {
            SRandom r{seed * 1000 + static_cast<uint64_t>(set)};
            const double t = tiny[r.Below(7)];
            Cloud pts;
            for (int i = 5 + r.Below(25); i > 0; --i) {
                double c[3];
                for (double& v : c)
                    v = r.Next() < 0.4 ? 0 : r.Next() < 0.5 ? r.Below(5) - 2 : 2 * r.Next() - 1;
                pts.emplace_back(c[0], c[1], c[2]);
                if (r.Next() < 0.5) {
                    c[r.Below(3)] = (r.Next() < 0.5 ? -t : t) * (1 + r.Below(3));
                    pts.emplace_back(c[0], c[1], c[2]);
                }
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << " set " << set);
            ExpectHullOf(pts, true);
            ExpectHullOf(ToFloat(pts), true);
        }
}

// A cube whose corners are clusters of up to 80 nearly coincident points,
// with straight runs along four edges, turned: leaving out the points in
// line up to rounding takes more than the nine builds allowed on these two
// sets, and the last one holds a face without area. Nothing is sound then;
// such a face was given as a hull.
TEST(ConvexHull3D, BuildsThatDoNotSettleGiveNothing)
{
    for (const int set : {2385, 5522}) {
        SRandom r{static_cast<uint64_t>(set) + 99};
        const double tiny[] = {1e-17, 1e-30, 3e-17, 1e-120};
        const double t = tiny[r.Below(4)];
        const int m = 2 + r.Below(80);
        Cloud pts;
        for (int c = 0; c < 8; ++c) {
            const double corner[3] = {double(c & 1), double((c >> 1) & 1), double((c >> 2) & 1)};
            pts.emplace_back(corner[0], corner[1], corner[2]);
            for (int j = r.Below(m); j > 0; --j) {
                double q[3] = {corner[0], corner[1], corner[2]};
                for (double& v : q)
                    if (v == 0 && r.Next() < 0.6) v = (r.Next() < 0.5 ? -t : t) * (1 + r.Below(5));
                pts.emplace_back(q[0], q[1], q[2]);
            }
        }
        if (set % 2) {
            for (int e = 0; e < 4; ++e)
                for (int j = 1; j < 30; ++j) pts.emplace_back(j / 30.0, e & 1, e >> 1);
            pts = Turned(pts, r, set % 4 == 1 ? 0 : 10);
        }
        for (size_t i = pts.size() - 1; i > 0; --i)
            std::swap(pts[i], pts[static_cast<size_t>(r.Below(int(i) + 1))]);
        SCOPED_TRACE(set);
        ExpectHullOf(pts, true);
        ExpectHullOf(ToFloat(pts), true);
    }
}

namespace {

// What is wrong with a hull of a small set, judged by exact orientation
// (detail::Orient3D, whose sign the test above checks by long arithmetic):
// not closed and consistently wound, a point outside a face, or a vertex
// that is no corner of the set (it lies inside a face or an edge of the
// hull). Empty when the hull is sound, else a short description. A point
// outside by no more than rounding (10^-12 of the box) is a corner left out
// in line with two others up to rounding; *leftOut counts those.
template <class T>
std::string HullFault(const std::vector<CPt3D<T>>& in, const std::vector<int>& idx, int faces, int* leftOut)
{
    *leftOut = 0;
    if (faces <= 0 || idx.size() != 3u * faces) return "no hull";
    std::map<std::pair<int, int>, int> edges;
    std::map<int, std::vector<int>> around; // vertex -> its faces
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            ++edges[{idx[3 * f + e], idx[3 * f + (e + 1) % 3]}];
            around[idx[3 * f + e]].push_back(f);
        }
    for (const auto& [e, count] : edges)
        if (count != 1 || !edges.count({e.second, e.first})) return "open or wound both ways";
    if (faces + 4 != 2 * static_cast<int>(around.size())) return "V - E + F != 2";
    const std::vector<std::array<double, 3>> q = BoxScaled(in);
    std::vector<PD> pts;
    for (const auto& c : q) pts.emplace_back(c[0], c[1], c[2]);
    const auto orient = [&](int a, int b, int c, int d) {
        const double o = detail::Orient3D(pts[a], pts[b], pts[c], pts[d]);
        return (o > 0) - (o < 0);
    };
    std::set<int> outside;
    for (int f = 0; f < faces; ++f) {
        const int a = idx[3 * f], b = idx[3 * f + 1], c = idx[3 * f + 2];
        for (int p = 0; p < static_cast<int>(pts.size()); ++p) {
            if (orient(a, b, c, p) >= 0) continue;
            double by;
            if (!CFacePlane(q[a].data(), q[b].data(), q[c].data()).Holds(q[p].data(), 1e-12, &by))
                return "point " + std::to_string(p) + " outside face " + std::to_string(f);
            outside.insert(p);
        }
    }
    *leftOut = static_cast<int>(outside.size());
    // Four vertices that span the hull: three points are in line exactly
    // when they lie in one plane with each of the four.
    int span[4] = {idx[0], idx[1], idx[2], -1};
    for (const auto& vf : around)
        if (orient(span[0], span[1], span[2], vf.first) != 0) span[3] = vf.first;
    if (span[3] < 0) return "flat";
    const auto inLine = [&](int a, int b, int c) {
        for (int s : span)
            if (orient(a, b, c, s) != 0) return false;
        return true;
    };
    // The hull is closed and convex: a vertex that is no corner lies inside
    // a face of it, where every triangle round it lies in one plane, or
    // inside an edge, between two of its neighbours in line with it.
    for (const auto& [v, fs] : around) {
        std::set<int> nb;
        for (int f : fs)
            for (int e = 0; e < 3; ++e)
                if (idx[3 * f + e] != v) nb.insert(idx[3 * f + e]);
        const int* f0 = &idx[3 * fs[0]];
        bool planar = true;
        for (int w : nb) planar = planar && orient(f0[0], f0[1], f0[2], w) == 0;
        if (planar) return "vertex " + std::to_string(v) + " inside a face";
        for (int u : nb)
            for (int w : nb) {
                if (u >= w || !inLine(u, v, w)) continue;
                const PD &U = pts[u], &V = pts[v], &W = pts[w];
                const auto between = [](double a, double b, double c) {
                    return (a < b && b < c) || (c < b && b < a);
                };
                if (between(U.x, V.x, W.x) || between(U.y, V.y, W.y) || between(U.z, V.z, W.z))
                    return "vertex " + std::to_string(v) + " inside an edge";
            }
    }
    return "";
}

// The hull's vertices as points, to compare hulls of one set in other
// orders (a repeated corner's index follows its first copy).
template <class T>
std::set<std::array<T, 3>> VertexPoints(const std::vector<CPt3D<T>>& pts, const std::vector<int>& idx)
{
    std::set<std::array<T, 3>> s;
    for (int i : idx) s.insert({pts[i].x, pts[i].y, pts[i].z});
    return s;
}

// The hull of the set in its own order, reversed and in two shuffled
// orders: each sound (HullFault), all with the same vertices unless a
// corner in line with two others up to rounding was left out (which of
// them goes depends on the order; *leftOut says so). Empty when so, else
// the first fault.
template <class T> std::string OrderFault(std::vector<CPt3D<T>> pts, SRandom& r, bool* leftOut)
{
    *leftOut = false;
    std::set<std::array<T, 3>> first;
    bool same = true;
    for (int order = 0; order < 4; ++order) {
        if (order == 1) std::reverse(pts.begin(), pts.end());
        if (order >= 2)
            for (size_t i = pts.size() - 1; i > 0; --i)
                std::swap(pts[i], pts[static_cast<size_t>(r.Below(int(i) + 1))]);
        std::vector<int> idx;
        const int f = ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx);
        int out = 0;
        const std::string fault = HullFault(pts, idx, f, &out);
        if (!fault.empty()) return "order " + std::to_string(order) + ": " + fault;
        *leftOut = *leftOut || out > 0;
        if (order == 0)
            first = VertexPoints(pts, idx);
        else
            same = same && VertexPoints(pts, idx) == first;
    }
    return same || *leftOut ? "" : "other vertices in other orders";
}

} // namespace

// Points on faces and edges of the hull became vertices where the farthest
// point from a face, or a corner of the start, was chosen by rounded
// values: of points equally far, or nearly so, rounding could pick one
// inside a face or an edge. Two layers one unit in the last place apart,
// the top one with a point inside the triangle of three others; a point
// exactly on the edge between two others; the exact midpoint of an edge;
// and a lattice scaled by 10^-305 (not a power of two, so some products
// round), which gave 7 corners in one order and 8 in the reverse. Whatever
// the order, the vertices are the strict corners.
TEST(ConvexHull3D, PointsOnFacesAndEdgesAreNoCorners)
{
    const double z1 = 1 + 0x1p-52;
    // Points xyz of a lattice scaled by s.
    const auto lattice = [](double s, const std::vector<int>& codes) {
        std::vector<PD> pts;
        for (const int c : codes) pts.emplace_back(s * (c / 100), s * (c / 10 % 10), s * (c % 10));
        return pts;
    };
    std::vector<int> cube;
    for (int c = 0; c < 27; ++c) cube.push_back(c / 9 * 100 + c / 3 % 3 * 10 + c % 3);
    const struct {
        const char* name;
        std::vector<PD> pts;
        int corners, faces;
    } fixtures[] = {
        {"thin layers",
         {{0.10336231846550414, 0.42478400408089689, 1},
          {0.064697326223302154, 0.70805157569757016, 1},
          {0.94950343746769639, 0.50227939256486231, 1},
          {0.74505134537832518, 0.57525642517100173, z1},
          {0.75133273222953989, 0.32180019006413918, z1},
          {0.91541606763342753, 0.76504249914908984, z1},
          {0.50716842541557805, 0.55642416557779895, z1}},
         6,
         8},
        {"on an edge",
         {{0.92349653447264402, 0.83228621272130121, 0.24256834594417165},
          {0.92349653447264402, 1.0841332070985865, 0.24256834594417165},
          {0.91388883688559619, 0.83228621272130121, 0.6706535963431951},
          {0.92349653447264402, 0.83228621272130121, 0.6706535963431951},
          {0.92349653447264402, 1.0841332070985865, 0.6706535963431951},
          {0.92349653447264402, 0.83228621272130121, 0.51437184610538333}},
         5,
         6},
        // 101 is the midpoint of 200 and 002.
        {"edge midpoint", lattice(1e-305, {330, 0, 200, 2, 112, 101, 310}), 6, 8},
        {"lattice", lattice(1e-305, {130, 330, 0, 200, 2, 112, 101, 310}), 7, 10},
        // A cube of side 10^-305 with the centres of its faces and edges.
        {"cube lattice", lattice(0.5e-305, cube), 8, 12},
    };
    for (const auto& fixture : fixtures) {
        std::vector<PD> pts = fixture.pts;
        const int n = static_cast<int>(pts.size());
        // Every rotation of the order, forward and reversed.
        for (int order = 0; order < 2 * n; ++order) {
            SCOPED_TRACE(testing::Message() << fixture.name << ", order " << order);
            std::vector<int> idx;
            const int f = ConvexHull(pts.data(), n, &idx);
            int leftOut;
            EXPECT_EQ(HullFault(pts, idx, f, &leftOut), "");
            EXPECT_EQ(leftOut, 0);
            EXPECT_EQ(f, fixture.faces);
            EXPECT_EQ(Corners(idx).size(), static_cast<size_t>(fixture.corners));
            std::rotate(pts.begin(), pts.begin() + 1, pts.end());
            if (order == n - 1) std::reverse(pts.begin(), pts.end());
        }
    }
}

// Sets full of points on the faces and edges of their hulls, each in four
// orders (OrderFault): thin parallel layers with points inside and on the
// sides of a layer's outline, subsets of small integer lattices at scales
// that are powers of two or not, and boxes and tetrahedra with points on
// their faces and edges; those that float holds exactly in float as well.
// Where some products round (lattices scaled by 10^-305, 0.1 or 3), a
// corner in line with two others up to rounding may be left out, and
// which one depends on the order: such sets need only sound hulls.
TEST(ConvexHull3D, SweepOfPointsOnFacesAndEdges)
{
    const auto layers = [](SRandom& r) {
        const double gaps[] = {0x1p-52, 0x1p-40, 1e-9, 0.25};
        const double gap = gaps[r.Below(4)];
        const bool eighths = r.Next() < 0.5; // on a grid, so that points fall on sides
        Cloud pts;
        const int nLayers = 2 + r.Below(2);
        for (int l = 0; l < nLayers; ++l)
            for (int i = 3 + r.Below(8); i > 0; --i) {
                const double x = eighths ? r.Below(9) / 8.0 : r.Next();
                const double y = eighths ? r.Below(9) / 8.0 : r.Next();
                pts.emplace_back(x, y, 1 + l * gap);
            }
        return Repeated(pts, r);
    };
    const auto lattice = [](SRandom& r) {
        const double scales[] = {1, 0x1p-600, 0x1p900, 1e-305, 0.1, 3};
        const double s = scales[r.Below(6)];
        const int m = 1 + r.Below(4);
        Cloud pts;
        for (int i = 6 + r.Below(20); i > 0; --i) {
            const int x = r.Below(m + 1), y = r.Below(m + 1), z = r.Below(m + 1);
            pts.emplace_back(s * x, s * y, s * z);
        }
        return pts;
    };
    const auto onFacesAndEdges = [](SRandom& r) {
        Cloud pts;
        if (r.Next() < 0.5) {
            // A box with random sides, some corners missing; points with
            // one or two coordinates on its sides.
            const double lo[3] = {r.Next(), r.Next(), r.Next()},
                         hi[3] = {lo[0] + r.Next(), lo[1] + r.Next(), lo[2] + r.Next()};
            for (int c = 0; c < 8; ++c)
                if (r.Next() < 0.9)
                    pts.emplace_back(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]);
            for (int i = 4 + r.Below(16); i > 0; --i) {
                double q[3];
                for (int k = 0; k < 3; ++k) q[k] = lo[k] + r.Next() * (hi[k] - lo[k]);
                for (int fixed = 1 + r.Below(2); fixed > 0; --fixed) {
                    const int k = r.Below(3);
                    q[k] = r.Next() < 0.5 ? lo[k] : hi[k];
                }
                pts.emplace_back(q[0], q[1], q[2]);
            }
        } else {
            // A tetrahedron of integer corners; points of its faces and
            // edges in eighths of the way.
            PD t[4];
            for (PD& p : t) {
                const int x = r.Below(9) - 4, y = r.Below(9) - 4, z = r.Below(9) - 4;
                p = PD(x, y, z);
            }
            for (const PD& p : t) pts.push_back(p);
            for (int i = 4 + r.Below(16); i > 0; --i) {
                const int a = r.Below(4), b = (a + 1 + r.Below(3)) % 4;
                const int c = r.Next() < 0.4 ? b : r.Below(4); // on an edge, or a face
                const int wa = 1 + r.Below(6), wb = 1 + r.Below(7 - wa), wc = 8 - wa - wb;
                pts.emplace_back((wa * t[a].x + wb * t[b].x + wc * t[c].x) / 8,
                                 (wa * t[a].y + wb * t[b].y + wc * t[c].y) / 8,
                                 (wa * t[a].z + wb * t[b].z + wc * t[c].z) / 8);
            }
        }
        return Repeated(pts, r);
    };
    const struct {
        const char* name;
        std::function<Cloud(SRandom&)> make;
    } kinds[] = {{"thin layers", layers}, {"lattice", lattice}, {"faces and edges", onFacesAndEdges}};
    for (const auto& kind : kinds) {
        int sets = 0, faults = 0, leftOut = 0;
        std::string first;
        for (const uint64_t seed : {51u, 52u, 53u})
            for (int set = 0; set < 150; ++set) {
                SRandom r{seed * 1000 + static_cast<uint64_t>(set)};
                const Cloud pts = kind.make(r);
                std::vector<int> idx;
                if (ConvexHull(pts.data(), static_cast<int>(pts.size()), &idx) == 0) continue; // flat
                ++sets;
                bool out = false;
                std::string fault = OrderFault(pts, r, &out);
                leftOut += out;
                const std::vector<CPt3D<float>> pf = ToFloat(pts);
                bool exact = true;
                for (size_t i = 0; i < pts.size(); ++i)
                    exact = exact && double(pf[i].x) == pts[i].x && double(pf[i].y) == pts[i].y &&
                            double(pf[i].z) == pts[i].z;
                if (fault.empty() && exact) fault = OrderFault(pf, r, &out);
                if (fault.empty()) continue;
                if (faults++ == 0)
                    first = "seed " + std::to_string(seed) + " set " + std::to_string(set) + ": " + fault;
            }
        EXPECT_EQ(faults, 0) << kind.name << ", of " << sets << " sets; first " << first;
        // Only rounded lattices may leave a corner out, and few do.
        EXPECT_LE(leftOut, sets / 20) << kind.name;
    }
}
