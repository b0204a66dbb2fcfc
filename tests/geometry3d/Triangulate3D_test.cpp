#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "voq/geometry3d/Triangulate3D.h"
#include "voq/region2d/Triangulate.h"

using VOQ::CPt3D;

TEST(Triangulate3D, FacesOnEachMainPlane)
{
    struct Case {
        const char* name;
        std::vector<CPt3D<float>> face;
        std::vector<int> want;
    };
    const Case cases[] = {
        // Normal along y: triangulated as (x, z).
        {"xz square", {{0, 3, 0}, {10, 3, 0}, {10, 3, 10}, {0, 3, 10}}, {3, 0, 1, 1, 2, 3}},
        // Normal along x: (y, z), with a straight vertex cut after vertex 0.
        {"yz pentagon", {{5, 0, 0}, {5, 1, 0}, {5, 2, 0}, {5, 2, 2}, {5, 0, 2}}, {4, 0, 1, 1, 2, 3, 3, 4, 1}},
        // Slightly tilted face, normal mostly along z: (x, y).
        {"tilted triangle", {{0, 0, 0}, {4, 0, 1}, {0, 4, 1}}, {0, 1, 2}},
        // Collinear in space: zero area after projection.
        {"line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> idx = {7};
        const int n = VOQ::TriangulatePolygon(c.face.data(), static_cast<int>(c.face.size()), &idx);
        EXPECT_EQ(idx, c.want) << c.name;
        EXPECT_EQ(n, static_cast<int>(c.want.size() / 3)) << c.name;
    }
}

TEST(Triangulate3D, FewerThanThreeVerticesLeaveOutputAlone)
{
    const std::vector<CPt3D<float>> two = {{0, 0, 0}, {1, 0, 0}};
    std::vector<int> idx = {1, 2, 3};
    EXPECT_EQ(VOQ::TriangulatePolygon(two.data(), 2, &idx), 0);
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 3}));
}

TEST(Triangulate3D, CornerFormGivesThePointsOfTheIndexForm)
{
    using P = VOQ::CPt3D<float>;
    // A square upright in the x-z plane.
    const P square[4] = {P(0, 1, 0), P(2, 1, 0), P(2, 1, 2), P(0, 1, 2)};
    std::vector<int> idx;
    std::vector<P> corners = {P(9, 9, 9)};
    ASSERT_EQ(VOQ::TriangulatePolygon(square, 4, &idx), 2);
    ASSERT_EQ(VOQ::TriangulatePolygon(square, 4, &corners), 2);
    ASSERT_EQ(corners.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(corners[i].x, square[idx[i]].x);
        EXPECT_EQ(corners[i].y, square[idx[i]].y);
        EXPECT_EQ(corners[i].z, square[idx[i]].z);
    }
    // Too few points: nothing, and the old content is gone.
    EXPECT_EQ(VOQ::TriangulatePolygon(square, 2, &corners), 0);
    EXPECT_TRUE(corners.empty());
}

namespace {

using P3 = CPt3D<float>;
using V3 = CPt3D<double>;

V3 Cross3(const P3& a, const P3& b, const P3& c)
{
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    return V3(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const V3& v) { return std::sqrt(Dot(v, v)); }

// Twice the face's vector area (Newell).
V3 FaceVec(const std::vector<P3>& f)
{
    V3 s(0, 0, 0);
    for (size_t i = 1; i + 1 < f.size(); ++i) s += Cross3(f[0], f[i], f[i + 1]);
    return s;
}

double TriArea(const std::vector<P3>& f, const std::vector<int>& idx)
{
    double a = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        a += Len(Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]])) / 2;
    return a;
}

// The two triangles of a quad's diagonal d (0: 0-2, 1: 1-3).
std::vector<int> Diagonal(int d)
{
    return d == 0 ? std::vector<int>{0, 1, 2, 2, 3, 0} : std::vector<int>{1, 2, 3, 3, 0, 1};
}

// Cosine between the normals of two triangles of idx starting at t.
double Facing(const std::vector<P3>& f, const std::vector<int>& idx)
{
    const V3 a = Cross3(f[idx[0]], f[idx[1]], f[idx[2]]), b = Cross3(f[idx[3]], f[idx[4]], f[idx[5]]);
    return Dot(a, b) / (Len(a) * Len(b));
}

std::vector<int> Cut(const std::vector<P3>& f)
{
    std::vector<int> idx;
    const int n = VOQ::TriangulatePolygon(f.data(), static_cast<int>(f.size()), &idx);
    EXPECT_EQ(static_cast<size_t>(n) * 3, idx.size());
    return idx;
}

// The old cut: the clipper on the main-plane projection alone.
std::vector<int> ClipperCut(const std::vector<P3>& f)
{
    std::vector<VOQ::CPt2D<float>> flat;
    VOQ::ProjectToMainPlane(f.data(), static_cast<int>(f.size()), &flat);
    std::vector<int> idx;
    VOQ::TriangulatePolygon(flat.data(), static_cast<int>(flat.size()), &idx);
    return idx;
}

// Whether triangles cover the planar face: n - 2 of them, their areas
// adding up to the face's and none facing against it.
::testing::AssertionResult CoversPlanar(const std::vector<P3>& f, const std::vector<int>& idx, double rel)
{
    const V3 nv = FaceVec(f);
    const double want = Len(nv) / 2, got = TriArea(f, idx);
    if (idx.size() != 3 * (f.size() - 2))
        return ::testing::AssertionFailure() << idx.size() / 3 << " triangles of " << f.size() << " corners";
    if (std::fabs(got - want) > rel * want)
        return ::testing::AssertionFailure() << "area " << got << " of " << want;
    for (size_t t = 0; t < idx.size(); t += 3)
        if (Dot(Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]]), nv) / Len(nv) / 2 < -rel * want)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " faces against the face";
    return ::testing::AssertionSuccess();
}

} // namespace

// Faces the main-plane projection misreads: two corners closer than float
// differences resolve, two corners that meet only in the projection, and a
// projection that crosses itself. Each must come out whole.
TEST(Triangulate3D, FacesTheProjectionMisreadsComeOutWhole)
{
    struct Case {
        const char* name;
        std::vector<P3> face;
        double area; // 0: the quad's diagonal whose triangles face the same way
    };
    const Case cases[] = {
        // A dart of area 4 with its reflex corner doubled 7e-16 apart.
        {"concave pentagon, corners 2 and 3 7e-16 apart",
         {{0, 2, 0}, {-2, -2, 0}, {0, 0, 0}, {7e-16f, 0, 0}, {2, -2, 0}},
         4.0},
        // Normal mostly along z; corners 2 and 3 differ in z only.
        {"non-planar quad, corners 2 and 3 apart in the dropped axis",
         {{1.6f, -1.2f, 1.0f}, {-1.8f, 0.6f, -0.9f}, {-1.1f, 1.5f, -1.6f}, {-1.1f, 1.5f, -1.0f}},
         0},
        // Corners 3.5 % of its diagonal off its plane; the x-y projection
        // crosses itself.
        {"non-planar quad whose projection crosses itself",
         {{-1.7f, 5.6f, 3.8f}, {3.3f, -8.1f, 7.2f}, {-5.0f, 8.1f, 5.2f}, {-0.6f, 4.6f, 1.9f}},
         0},
    };
    for (const Case& c : cases) {
        const std::vector<int> idx = Cut(c.face);
        ASSERT_EQ(idx.size(), 3 * (c.face.size() - 2)) << c.name;
        double want = c.area;
        if (want == 0) {
            // Exactly one diagonal has triangles facing the same way.
            const double f0 = Facing(c.face, Diagonal(0)), f1 = Facing(c.face, Diagonal(1));
            ASSERT_LT(f0 * f1, 0) << c.name;
            want = TriArea(c.face, Diagonal(f0 > 0 ? 0 : 1));
            EXPECT_GT(Facing(c.face, idx), 0) << c.name;
        }
        EXPECT_NEAR(TriArea(c.face, idx), want, 1e-6 * want) << c.name;
        std::vector<int> used(c.face.size(), 0);
        for (int i : idx) used[static_cast<size_t>(i)] = 1;
        EXPECT_EQ(std::count(used.begin(), used.end(), 1), static_cast<long>(c.face.size())) << c.name;
    }
}

TEST(Triangulate3D, DegenerateFaces)
{
    // All corners on one line: nothing.
    EXPECT_TRUE(Cut({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {2, 2, 2}, {-1, -1, -1}}).empty());
    EXPECT_TRUE(Cut({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}).empty());
    // A repeated corner adds no triangle; the rest is cut whole.
    const std::vector<P3> rep = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    const std::vector<int> idx = Cut(rep);
    EXPECT_EQ(idx.size(), 6u);
    EXPECT_NEAR(TriArea(rep, idx), 12.0, 1e-9);
    // A sliver quad from a furniture model, its long sides 2e-6 apart (both
    // ends within the merging distance): still two triangles, facing alike.
    const std::vector<P3> thin = {{-5.78798389f, 16.0830517f, 18.3698406f},
                                  {-10.5405083f, 16.1062965f, 18.3698406f},
                                  {-10.5405083f, 16.1062965f, 18.3698425f},
                                  {-5.78798389f, 16.0830498f, 18.3698406f}};
    const std::vector<int> cut = Cut(thin);
    ASSERT_EQ(cut.size(), 6u);
    EXPECT_GE(Facing(thin, cut), 0);
    EXPECT_GE(TriArea(thin, cut), Len(FaceVec(thin)) / 2 * (1 - 1e-6));
    // A bow tie has no net area but two lobes: two triangles, as a fan.
    EXPECT_EQ(Cut({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}).size(), 6u);
}

namespace {

// A face of the generator's kind, placed in a random frame.
enum EKind { STAR, MONOTONE, CONVEX, NEAR_DUP, KIND_COUNT };
const char* const kKind[] = {"star", "monotone", "convex", "near-duplicate"};

template <class R> double Uni(R& rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}

template <class R> std::vector<VOQ::CPt2D<double>> Outline(R& rng, EKind kind)
{
    std::vector<VOQ::CPt2D<double>> v;
    const int n = std::uniform_int_distribution<int>(3, kind == CONVEX ? 90 : 40)(rng);
    if (kind == MONOTONE) {
        // Upper and lower chains over increasing x: x-monotone, often far
        // from star-shaped.
        std::vector<double> xs(static_cast<size_t>(n));
        for (double& x : xs) x = Uni(rng, 0, 100);
        std::sort(xs.begin(), xs.end());
        std::vector<VOQ::CPt2D<double>> up, lo;
        for (int i = 0; i < n; ++i) {
            if (i == 0 || i == n - 1 || Uni(rng, 0, 1) < 0.5)
                up.emplace_back(xs[static_cast<size_t>(i)], i == 0 || i == n - 1 ? 0 : Uni(rng, 1, 30));
            else
                lo.emplace_back(xs[static_cast<size_t>(i)], -Uni(rng, 1, 30));
        }
        v = lo;
        v.insert(v.begin(), up.front());
        v.push_back(up.back());
        for (size_t i = up.size() - 1; i-- > 1;) v.push_back(up[i]);
        return v;
    }
    // Angles jittered within their share of the turn: no gap reaches half
    // a turn, so the outline is star-shaped around the centre.
    std::vector<double> ang(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ang[static_cast<size_t>(i)] = 6.283185307179586 * (i + Uni(rng, 0, 0.9)) / n;
    const double rx = Uni(rng, 5, 50), ry = Uni(rng, 5, 50);
    for (double a : ang) {
        const double r = kind == CONVEX ? 1.0 : Uni(rng, 0.2, 1.0);
        v.emplace_back(rx * r * std::cos(a), ry * r * std::sin(a));
    }
    return v;
}

// Two random orthonormal directions u and w.
template <class R> void RandomFrame(R& rng, V3* u, V3* w)
{
    V3 a(Uni(rng, -1, 1), Uni(rng, -1, 1), Uni(rng, -1, 1)),
        t(Uni(rng, -1, 1), Uni(rng, -1, 1), Uni(rng, -1, 1));
    a = V3(a.x / Len(a), a.y / Len(a), a.z / Len(a));
    const double d = Dot(t, a);
    V3 b(t.x - d * a.x, t.y - d * a.y, t.z - d * a.z);
    *u = a;
    *w = V3(b.x / Len(b), b.y / Len(b), b.z / Len(b));
}

template <class R> std::vector<P3> Place(R& rng, const std::vector<VOQ::CPt2D<double>>& v)
{
    // A random orthonormal frame (u, w) and offset.
    V3 u, w;
    RandomFrame(rng, &u, &w);
    const V3 o(Uni(rng, -100, 100), Uni(rng, -100, 100), Uni(rng, -100, 100));
    std::vector<P3> f;
    for (const auto& p : v)
        f.emplace_back(static_cast<float>(o.x + p.x * u.x + p.y * w.x),
                       static_cast<float>(o.y + p.x * u.y + p.y * w.y),
                       static_cast<float>(o.z + p.x * u.z + p.y * w.z));
    return f;
}

// Random simple faces of each kind: n - 2 triangles covering the face, and
// where the clipper alone already cut the face whole, the same triangles.
template <class R> void SweepFaces(unsigned seed)
{
    R rng(seed);
    for (int k = 0; k < KIND_COUNT; ++k) {
        const EKind kind = static_cast<EKind>(k);
        for (int rep = 0; rep < 150; ++rep) {
            std::vector<P3> f = Place(rng, Outline(rng, kind));
            if (kind == NEAR_DUP) {
                // A corner doubled a tiny step away, along any axis.
                const size_t at = std::uniform_int_distribution<size_t>(0, f.size() - 1)(rng);
                P3 q = f[at];
                const int axis = std::uniform_int_distribution<int>(0, 2)(rng);
                float& c = axis == 0 ? q.x : (axis == 1 ? q.y : q.z);
                c = std::nextafter(c, Uni(rng, 0, 1) < 0.5 ? -1e9f : 1e9f);
                f.insert(f.begin() + static_cast<long>(at) + 1, q);
            }
            const std::string what = std::string(kKind[k]) + " #" + std::to_string(rep) + " seed " +
                                     std::to_string(seed) + ", " + std::to_string(f.size()) + " corners";
            const std::vector<int> idx = Cut(f);
            EXPECT_TRUE(CoversPlanar(f, idx, 1e-4)) << what;
            const std::vector<int> old = ClipperCut(f);
            if (old.size() == 3 * (f.size() - 2) && CoversPlanar(f, old, 1e-4)) {
                EXPECT_EQ(idx, old) << what;
            }
        }
    }
}

} // namespace

TEST(Triangulate3D, RandomFacesAreCutWhole)
{
    for (unsigned seed : {1u, 7u, 42u}) SweepFaces<std::mt19937>(seed);
    for (unsigned seed : {3u, 99u}) SweepFaces<std::minstd_rand>(seed);
}

// Random quads, bent out of their plane by up to 40 % and seen from any
// side: two triangles; where a diagonal's triangles face the same way, the
// cut's do; where the projection alone was cut soundly, the same diagonal.
TEST(Triangulate3D, RandomNonPlanarQuads)
{
    for (unsigned seed : {2u, 5u, 11u, 23u}) {
        std::mt19937 rng(seed);
        for (int rep = 0; rep < 400; ++rep) {
            const double w = Uni(rng, 0.1, 10), h = Uni(rng, 0.1, 10),
                         bend = Uni(rng, 0, 0.4) * std::max(w, h);
            std::vector<VOQ::CPt2D<double>> rect = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            for (auto& p : rect)
                p = VOQ::CPt2D<double>(p.x + Uni(rng, -0.3, 0.3) * w, p.y + Uni(rng, -0.3, 0.3) * h);
            std::vector<P3> f = Place(rng, rect);
            // Bend: one corner moves off the plane along its normal.
            const V3 nv = FaceVec(f);
            const double s = Uni(rng, -1, 1) * bend / Len(nv);
            P3& c = f[std::uniform_int_distribution<size_t>(0, 3)(rng)];
            c = P3(static_cast<float>(c.x + s * nv.x), static_cast<float>(c.y + s * nv.y),
                   static_cast<float>(c.z + s * nv.z));
            const std::string what = "seed " + std::to_string(seed) + " #" + std::to_string(rep);
            const std::vector<int> idx = Cut(f);
            ASSERT_EQ(idx.size(), 6u) << what;
            if (Facing(f, Diagonal(0)) > 0 || Facing(f, Diagonal(1)) > 0) {
                EXPECT_GT(Facing(f, idx), 0) << what;
            }
            const std::vector<int> old = ClipperCut(f);
            if (old.size() == 6 && Facing(f, old) > 0) { EXPECT_EQ(idx, old) << what; }
        }
    }
}

namespace {

// A face whose corners are nearly in line or nearly coincide, in the plane
// z = 0 (kind 0..3: a quad bent at one corner towards its neighbours' line,
// towards the other diagonal, with a side shrunk to almost nothing, with a
// corner almost on a side's extension; kind 4: a convex face with corners
// put on its sides, off them by float rounding only).
template <class R> std::vector<P3> NearlyFlatCorners(R& rng, int kind)
{
    std::vector<VOQ::CPt2D<double>> v;
    if (kind == 4) {
        const int n = std::uniform_int_distribution<int>(5, 40)(rng);
        std::vector<double> ang(static_cast<size_t>(n));
        for (double& a : ang) a = Uni(rng, 0, 6.283185307179586);
        std::sort(ang.begin(), ang.end());
        for (double a : ang) v.emplace_back(std::cos(a), std::sin(a));
        for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k) {
            const size_t i = std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng);
            const VOQ::CPt2D<double> a = v[i], b = v[(i + 1) % v.size()];
            const double t = Uni(rng, 0.1, 0.9);
            v.insert(v.begin() + static_cast<long>(i) + 1,
                     VOQ::CPt2D<double>(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
        }
    } else {
        const double a0 = Uni(rng, 0, 6.283185307179586);
        for (int i = 0; i < 4; ++i) {
            const double a = a0 + i * 1.5707963267948966 + Uni(rng, -0.6, 0.6), r = Uni(rng, 0.3, 2);
            v.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        const int k = std::uniform_int_distribution<int>(0, 3)(rng), p = (k + 3) & 3, q = (k + 1) & 3;
        const double eps = std::pow(10.0, -Uni(rng, 3, 9)) * (Uni(rng, 0, 1) < 0.5 ? 1 : -1);
        const VOQ::CPt2D<double> P = v[p], Q = v[q], O = v[(k + 2) & 3];
        const double t = Uni(rng, 0.05, 0.95);
        if (kind == 0)
            v[k] = VOQ::CPt2D<double>(P.x + (Q.x - P.x) * t - (Q.y - P.y) * eps,
                                      P.y + (Q.y - P.y) * t + (Q.x - P.x) * eps);
        else if (kind == 1)
            v[k] = VOQ::CPt2D<double>(P.x + (Q.x - P.x) * t + eps * (O.x - v[k].x),
                                      P.y + (Q.y - P.y) * t + eps * (O.y - v[k].y));
        else if (kind == 2)
            v[k] = VOQ::CPt2D<double>(Q.x + eps, Q.y + eps * Uni(rng, -1, 1));
        else
            v[k] = VOQ::CPt2D<double>(P.x + (Q.x - P.x) * (1 + 1.0 / t) + eps,
                                      P.y + (Q.y - P.y) * (1 + 1.0 / t));
    }
    const double scale = std::pow(10.0, std::uniform_int_distribution<int>(-3, 3)(rng)),
                 off = Uni(rng, 0, 1) < 0.5 ? Uni(rng, -1e3, 1e3) * scale : 0;
    std::vector<P3> f;
    for (const auto& p : v)
        f.emplace_back(static_cast<float>(p.x * scale + off), static_cast<float>(p.y * scale + off), 0.0f);
    return f;
}

// Whether no triangle faces against the face, in the exact cross products
// of the corners (double products of float differences): where the
// clipper's float signs cut a sliver that faces back, a quad rightly takes
// the other diagonal.
bool NoneAgainst(const std::vector<P3>& f, const std::vector<int>& idx)
{
    const V3 nv = FaceVec(f);
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        if (Dot(Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]]), nv) < 0) return false;
    return true;
}

template <class R> void SweepNearlyFlatCorners(unsigned seed, int* compared)
{
    R rng(seed);
    for (int rep = 0; rep < 2500; ++rep) {
        const int kind = rep % 5;
        const std::vector<P3> f = NearlyFlatCorners(rng, kind);
        const std::vector<int> old = ClipperCut(f);
        if (!CoversPlanar(f, old, 1e-6) || !NoneAgainst(f, old)) continue;
        ++*compared;
        EXPECT_EQ(Cut(f), old) << "kind " << kind << " #" << rep << " seed " << seed;
    }
}

} // namespace

// Faces the clipper cut soundly keep its triangles, also where corners are
// nearly in line or nearly coincide and the float signs of the clipper are
// within rounding: the shortcuts must not pick other ears there.
TEST(Triangulate3D, NearlyFlatCornersKeepTheClippersCut)
{
    // A quad whose corner 1 lies 1.4e-8 of its size off the line of 0 and 2.
    const std::vector<P3> quad = {{-0.00543940719f, -0.0105338721f, 0},
                                  {-0.000429873704f, -0.00463779969f, 0},
                                  {0.00423448114f, 0.000852008525f, 0},
                                  {-0.00351901026f, 0.0108855804f, 0}};
    EXPECT_EQ(Cut(quad), ClipperCut(quad));
    EXPECT_EQ(Cut(quad), (std::vector<int>{1, 2, 3, 3, 0, 1}));
    // A convex face with corner 1 put on the side from 0 to 2.
    const std::vector<P3> convex = {{0, -0.00644520158f, 0.999979258f}, {0, -0.303836942f, 0.899528146f},
                                    {0, -0.601228654f, 0.799077034f},   {0, -0.970152676f, 0.242495f},
                                    {0, -0.999741852f, 0.0227194875f},  {0, -0.895638049f, -0.444783688f},
                                    {0, -0.161859766f, -0.986813784f},  {0, 0.743853867f, -0.668342292f},
                                    {0, 0.811554611f, -0.584276557f},   {0, 0.402554721f, 0.207851335f}};
    EXPECT_EQ(Cut(convex), ClipperCut(convex));
    int compared = 0;
    for (unsigned seed : {1u, 2u, 3u}) SweepNearlyFlatCorners<std::mt19937>(seed, &compared);
    for (unsigned seed : {4u, 5u}) SweepNearlyFlatCorners<std::minstd_rand>(seed, &compared);
    EXPECT_GT(compared, 5000);
}

// A corner that is not a finite number gives no triangle, wherever it sits
// and whichever fallback the face would reach; the output is cleared.
TEST(Triangulate3D, NonFiniteCornerGivesNothing)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float b : bad)
        for (int n = 3; n <= 8; ++n)
            for (int at = 0; at < n; ++at)
                for (int axis = 0; axis < 3; ++axis) {
                    std::vector<P3> f;
                    for (int i = 0; i < n; ++i) {
                        const double a = 6.283185307179586 * i / n;
                        f.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                                       0.0f);
                    }
                    (axis == 0 ? f[at].x : axis == 1 ? f[at].y : f[at].z) = b;
                    std::vector<int> idx = {1, 2, 3};
                    EXPECT_EQ(VOQ::TriangulatePolygon(f.data(), n, &idx), 0)
                        << b << " at corner " << at << " axis " << axis << " of " << n;
                    EXPECT_TRUE(idx.empty());
                }
}

// A strip folded back on itself: two unit squares, one above the other,
// joined by two narrow ends. Its vector area is only that of the ends, and
// the projection along it stacks the squares' corners in pairs, which the
// clipper drops as repeats: its two triangles add up to the vector area
// but leave both squares out. The cut keeps every corner, n - 2 triangles,
// in any placement.
TEST(Triangulate3D, FaceFoldedBackOnItselfKeepsEveryCorner)
{
    const std::vector<P3> folded = {{0, 0, 0},    {1, 0, 0},    {1, 0, 0.1f}, {0, 0, 0.1f},
                                    {0, 1, 0.1f}, {1, 1, 0.1f}, {1, 1, 0},    {0, 1, 0}};
    std::vector<std::vector<P3>> faces = {folded};
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        // The same strip in a random frame.
        V3 u, w;
        RandomFrame(rng, &u, &w);
        const V3 z(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
        std::vector<P3> f;
        for (const P3& p : folded)
            f.emplace_back(static_cast<float>(p.x * u.x + p.y * w.x + p.z * z.x),
                           static_cast<float>(p.x * u.y + p.y * w.y + p.z * z.y),
                           static_cast<float>(p.x * u.z + p.y * w.z + p.z * z.z));
        faces.push_back(f);
    }
    for (size_t k = 0; k < faces.size(); ++k) {
        const std::vector<P3>& f = faces[k];
        const std::vector<int> idx = Cut(f);
        ASSERT_EQ(idx.size(), 3 * (f.size() - 2)) << "placement " << k;
        std::vector<int> used(f.size(), 0);
        for (int i : idx) used[static_cast<size_t>(i)] = 1;
        EXPECT_EQ(std::count(used.begin(), used.end(), 1), static_cast<long>(f.size())) << "placement " << k;
        V3 sum(0, 0, 0);
        for (size_t t = 0; t < idx.size(); t += 3) sum += Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]]);
        const V3 face = FaceVec(f);
        EXPECT_NEAR(Len(V3(sum.x - face.x, sum.y - face.y, sum.z - face.z)), 0, 1e-6) << "placement " << k;
    }
}

namespace {

// Faces the projection cannot cut: corners at random in space, nearly flat
// but crossing themselves, figure eights and wavy rings bent far out of any
// plane. Corners in general position: every face gives n - 2 triangles
// through all its corners, their vector areas adding up to the face's.
template <class R> void SweepHostileFaces(unsigned seed)
{
    R rng(seed);
    for (int rep = 0; rep < 1000; ++rep) {
        const int n = std::uniform_int_distribution<int>(3, 60)(rng), kind = rep % 4;
        std::vector<P3> f;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            if (kind == 0)
                f.emplace_back(static_cast<float>(Uni(rng, -1, 1)), static_cast<float>(Uni(rng, -1, 1)),
                               static_cast<float>(Uni(rng, -1, 1)));
            else if (kind == 1)
                f.emplace_back(static_cast<float>(Uni(rng, -1, 1)), static_cast<float>(Uni(rng, -1, 1)),
                               static_cast<float>(Uni(rng, -0.01, 0.01)));
            else if (kind == 2)
                f.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(2 * a)),
                               static_cast<float>(Uni(rng, -0.3, 0.3)));
            else
                f.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                               static_cast<float>(2 * std::sin(3 * a) + Uni(rng, -0.01, 0.01)));
        }
        const std::string what = "kind " + std::to_string(kind) + " #" + std::to_string(rep) + " seed " +
                                 std::to_string(seed) + ", " + std::to_string(n) + " corners";
        const std::vector<int> idx = Cut(f);
        ASSERT_EQ(idx.size(), 3 * static_cast<size_t>(n - 2)) << what;
        std::vector<int> used(f.size(), 0);
        V3 sum(0, 0, 0);
        for (size_t t = 0; t < idx.size(); t += 3) {
            for (size_t k = 0; k < 3; ++k) used[static_cast<size_t>(idx[t + k])] = 1;
            sum += Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]]);
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), 1), static_cast<long>(n)) << what;
        const V3 face = FaceVec(f);
        EXPECT_LE(Len(V3(sum.x - face.x, sum.y - face.y, sum.z - face.z)), 1e-6 * n) << what;
    }
}

} // namespace

TEST(Triangulate3D, HostileFacesAreCutThroughEveryCorner)
{
    for (unsigned seed : {1u, 2u, 3u}) SweepHostileFaces<std::mt19937>(seed);
    for (unsigned seed : {4u, 5u}) SweepHostileFaces<std::minstd_rand>(seed);
}

// Faces whose corners, once the nearly coinciding ones are merged, lie on
// one line: all their area is in the merged corners. They still give
// n - 2 triangles that add up to the face's vector area.
TEST(Triangulate3D, AreaOnlyInNearlyCoincidingCornersIsCut)
{
    const std::vector<std::vector<P3>> faces = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1e-6f, 1e-6f}, {2, 0, 1e-6f}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1e-6f, 0}, {2, 1e-6f, 1e-6f}},
        {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1e-6f, 2, 1e-6f}, {0, 2, 1e-6f}},
        {{5, 5, 5}, {6, 5, 5}, {7, 5, 5}, {7, 5 + 1e-6f, 5 + 1e-6f}, {7, 5, 5 + 1e-6f}},
    };
    for (size_t k = 0; k < faces.size(); ++k) {
        const std::vector<P3>& f = faces[k];
        const V3 face = FaceVec(f);
        ASSERT_GT(Len(face), 0) << "face " << k;
        const std::vector<int> idx = Cut(f);
        ASSERT_EQ(idx.size(), 3 * (f.size() - 2)) << "face " << k;
        V3 sum(0, 0, 0);
        for (size_t t = 0; t < idx.size(); t += 3) sum += Cross3(f[idx[t]], f[idx[t + 1]], f[idx[t + 2]]);
        EXPECT_NEAR(Len(V3(sum.x - face.x, sum.y - face.y, sum.z - face.z)), 0, 1e-3 * Len(face))
            << "face " << k;
    }
}
