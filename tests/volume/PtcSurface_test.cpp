#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/volume/PtcSurface.h"

using VOQ::CPt3D;
using Pt = CPt3D<float>;

namespace {

std::vector<Pt> Sphere(const Pt& c, double r, int n)
{
    std::vector<Pt> pts;
    const double golden = 3.14159265358979323846 * (3 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1 - 2 * (i + 0.5) / n, s = std::sqrt(1 - z * z), a = golden * i;
        pts.emplace_back(static_cast<float>(c.x + r * s * std::cos(a)),
                         static_cast<float>(c.y + r * s * std::sin(a)), static_cast<float>(c.z + r * z));
    }
    return pts;
}

// Every soup corner lies within tol of the sphere; the surface is closed
// and its triangles face outward.
void ExpectSphereSurface(const std::vector<float>& soup, const Pt& c, double r, double tol)
{
    ASSERT_FALSE(soup.empty());
    ASSERT_EQ(soup.size() % 9, 0u);
    double outward = 0;
    for (size_t t = 0; t < soup.size() / 9; ++t) {
        const float* f = &soup[9 * t];
        const Pt a(f[0], f[1], f[2]), b(f[3], f[4], f[5]), e(f[6], f[7], f[8]);
        for (const Pt& p : {a, b, e}) ASSERT_NEAR(VOQ::Distance(p, c), r, tol);
        outward += VOQ::DotProduct(VOQ::CrossProduct(b - a, e - a), a - c);
    }
    EXPECT_GT(outward, 0);
}

} // namespace

TEST(PtcFltMean, SmallCloudsAreCopiedOthersAveraged)
{
    const std::vector<Pt> five = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {9, 0, 1}};
    std::vector<Pt> out(5);
    VOQ::PtcFltMean<float>(five.data(), 5, 10, out.data());
    EXPECT_EQ(out, five);

    // Six points on a line, k = 10: k' = min(10, 3) = 3 nearest points.
    const std::vector<Pt> six = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {10, 0, 0}};
    out.resize(6);
    VOQ::PtcFltMean<float>(six.data(), 6, 10, out.data());
    EXPECT_EQ(out[0], Pt(1, 0, 0));      // 0, 1, 2
    EXPECT_EQ(out[2], Pt(2, 0, 0));      // 1, 2, 3
    EXPECT_FLOAT_EQ(out[5].x, 17.f / 3); // 10, 4, 3

    // k = 1 still averages 3 points; means come from the input, never from
    // outputs already written.
    std::vector<Pt> line;
    for (int i = 0; i < 20; ++i) line.emplace_back(float(i * i), 0, 0);
    out.resize(20);
    VOQ::PtcFltMean<float>(line.data(), 20, 1, out.data());
    EXPECT_FLOAT_EQ(out[0].x, (0 + 1 + 4) / 3.f);
    EXPECT_FLOAT_EQ(out[1].x, (0 + 1 + 4) / 3.f);
    EXPECT_FLOAT_EQ(out[5].x, (16 + 25 + 36) / 3.f);
}

TEST(PtcMerge, MutualNearestPairsBecomeMidpoints)
{
    const std::vector<Pt> a = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    std::vector<Pt> out{{9, 9, 9}};
    // With itself: every pair is mutual and the cloud comes back in order.
    VOQ::PtcMerge<float>(a.data(), 3, a.data(), 3, &out);
    EXPECT_EQ(out, a);

    VOQ::PtcMerge<float>(nullptr, 0, a.data(), 3, &out);
    EXPECT_EQ(out, a);
    VOQ::PtcMerge<float>(a.data(), 3, nullptr, 0, &out);
    EXPECT_EQ(out, a);

    // Equal sizes: the first cloud is S and comes first, merged or not; the
    // second cloud's unmerged points follow.
    const std::vector<Pt> b = {{1, 0, 0}, {50, 0, 0}, {2, 0, 0}};
    VOQ::PtcMerge<float>(a.data(), 3, b.data(), 3, &out);
    // a[0] -> b[0] (1,0,0), whose nearest in a is a[0]: merged at 0.5.
    // a[1] -> b[2] (2,0,0), whose nearest in a is a[0]: a[1] passes.
    // a[2] -> b[2], not mutual: passes. Unmerged b[1], b[2] follow.
    const std::vector<Pt> want = {{0.5f, 0, 0}, {10, 0, 0}, {20, 0, 0}, {50, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(out, want);

    // The larger cloud is L whichever argument it is.
    const std::vector<Pt> one = {{19, 0, 0}};
    VOQ::PtcMerge<float>(a.data(), 3, one.data(), 1, &out);
    const std::vector<Pt> want2 = {{19.5f, 0, 0}, {0, 0, 0}, {10, 0, 0}};
    EXPECT_EQ(out, want2);
}

TEST(PtcToSurf, ReconstructsASphereFromPointsAlone)
{
    const Pt c(3, -2, 5);
    const auto pts = Sphere(c, 10, 3000);
    std::vector<float> soup;
    const int n = VOQ::PtcToSurf<float>(pts.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    EXPECT_EQ(n, static_cast<int>(soup.size()));
    ExpectSphereSurface(soup, c, 10, 0.5);
}

TEST(PtcToSurf, ReconstructsASphereFromPointsAndNormals)
{
    const Pt c(0, 0, 0);
    const auto pts = Sphere(c, 10, 3000);
    std::vector<Pt> nvs;
    for (const Pt& p : pts) nvs.emplace_back(p.x / 10, p.y / 10, p.z / 10);
    std::vector<float> soup;
    const int n =
        VOQ::PtcToSurf<float>(pts.data(), nvs.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    EXPECT_EQ(n, static_cast<int>(soup.size()));
    ExpectSphereSurface(soup, c, 10, 0.5);

    // Points without a normal leave their voxels without a value: the
    // surface gets a hole there and nothing is built near them.
    for (size_t i = 0; i < pts.size(); ++i)
        if (pts[i].z > 8) nvs[i] = Pt(0, 0, 0);
    VOQ::PtcToSurf<float>(pts.data(), nvs.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    ASSERT_FALSE(soup.empty());
    for (size_t i = 2; i < soup.size(); i += 3) EXPECT_LT(soup[i], 9.f);

    // A normal that is not a number leaves its voxels without a value too.
    nvs[0] = Pt(std::nanf(""), 0, 0);
    VOQ::PtcToSurf<float>(pts.data(), nvs.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    ASSERT_FALSE(soup.empty());
    for (float f : soup) ASSERT_TRUE(std::isfinite(f));
}

TEST(PtcToSurf, PointsWithoutAPositionAreLeftOut)
{
    const Pt c(0, 0, 0);
    const auto clean = Sphere(c, 10, 3000);
    std::vector<Pt> nvs;
    for (const Pt& p : clean) nvs.emplace_back(p.x / 10, p.y / 10, p.z / 10);
    std::vector<float> want, wantNv;
    VOQ::PtcToSurf<float>(clean.data(), static_cast<int>(clean.size()), 10, 1.5f, &want);
    VOQ::PtcToSurf<float>(clean.data(), nvs.data(), static_cast<int>(clean.size()), 10, 1.5f, &wantNv);

    // The same cloud with unusable points spread through it gives the same
    // surface, in both forms.
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    auto pts = clean;
    auto nvs2 = nvs;
    const Pt bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (int i = 0; i < 3; ++i) {
        pts.insert(pts.begin() + i * 1000, bad[i]);
        nvs2.insert(nvs2.begin() + i * 1000, Pt(1, 0, 0));
    }
    std::vector<float> soup;
    VOQ::PtcToSurf<float>(pts.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    EXPECT_EQ(soup, want);
    VOQ::PtcToSurf<float>(pts.data(), nvs2.data(), static_cast<int>(pts.size()), 10, 1.5f, &soup);
    EXPECT_EQ(soup, wantNv);

    // Too few usable points: nothing.
    const std::vector<Pt> few = {{0, 0, 0}, {nan, 1, 0}, {1, 0, 0}, {0, 0, inf}};
    EXPECT_EQ(VOQ::PtcToSurf<float>(few.data(), 4, 10, 1.5f, &soup), 0);
    EXPECT_TRUE(soup.empty());
}

TEST(PtcToSurf, DegenerateCloudsGiveNothing)
{
    std::vector<float> soup{1};
    const std::vector<Pt> flat = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 3, 0}};
    EXPECT_EQ(VOQ::PtcToSurf<float>(flat.data(), 5, 10, 1.5f, &soup), 0);
    EXPECT_TRUE(soup.empty());
    EXPECT_EQ(VOQ::PtcToSurf<float>(flat.data(), 2, 10, 1.5f, &soup), 0);
    EXPECT_EQ(VOQ::PtcToSurf<float>(flat.data(), flat.data(), 0, 10, 1.5f, &soup), 0);

    // A long thin box whose voxel grid would pass the byte budget fails with the
    // memory message instead of wrapping the voxel count.
    const std::vector<Pt> wide = {{0, 0, 0}, {1e7f, 0, 0}, {0, 1e-3f, 0}, {0, 0, 1e-3f}, {1, 1e-4f, 1e-4f}};
    std::vector<Pt> nv(5, Pt(0, 0, 1));
    testing::internal::CaptureStderr();
    EXPECT_EQ(VOQ::PtcToSurf<float>(wide.data(), nv.data(), 5, 10, 1.5f, &soup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SurfFromPtsNVs] Insufficient memory.\n");
    // A non-finite extent likewise.
    const std::vector<Pt> inf = {{0, 0, 0}, {3e38f, 0, 0}, {-3e38f, 1, 0}, {0, 0, 1}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(VOQ::PtcToSurf<float>(inf.data(), nv.data(), 4, 10, 1.5f, &soup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SurfFromPtsNVs] Insufficient memory.\n");
    // Finite extents whose product overflows float: the voxel edge would be
    // infinite and every voxel centre not a number.
    const std::vector<Pt> huge = {{0, 0, 0}, {1e13f, 0, 0}, {0, 1e13f, 0}, {0, 0, 1e13f}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(VOQ::PtcToSurf<float>(huge.data(), nv.data(), 4, 10, 1.5f, &soup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SurfFromPtsNVs] Insufficient memory.\n");
}

TEST(PtcToSurf, VoxelEdgeOfOneIsMovedOffOne)
{
    // Scale a sphere cloud so that the voxel edge 0.5 (ex ey ez / n)^0.33
    // comes out within 0.0001 of 1, where mapping the grid back to the box
    // would divide by zero; the edge becomes 1.1 and the surface stays finite.
    const int n = 2000;
    auto pts = Sphere(Pt(0, 0, 0), 1, n);
    std::vector<Pt> nvs(pts);
    auto edge = [&](const std::vector<Pt>& p) {
        float lo[3] = {p[0].x, p[0].y, p[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
        for (const Pt& q : p) {
            const float c[3] = {q.x, q.y, q.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        return 0.5f *
               std::pow((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]) / static_cast<float>(n), 0.33f);
    };
    float scale = static_cast<float>(std::pow(1.0 / edge(pts), 1 / 0.99));
    std::vector<Pt> scaled;
    for (int attempt = 0; attempt < 20; ++attempt) {
        scaled.clear();
        for (const Pt& p : pts) scaled.emplace_back(p.x * scale, p.y * scale, p.z * scale);
        const float s = edge(scaled);
        if (std::fabs(s - 1) < 0.0001f) break;
        scale *= static_cast<float>(std::pow(1.0 / s, 1 / 0.99));
    }
    ASSERT_LT(std::fabs(edge(scaled) - 1), 0.0001f);
    std::vector<float> soup;
    ASSERT_GT(VOQ::PtcToSurf<float>(scaled.data(), nvs.data(), n, 10, 1.5f, &soup), 0);
    for (float f : soup) ASSERT_TRUE(std::isfinite(f));
    ExpectSphereSurface(soup, Pt(0, 0, 0), scale, 0.1 * scale + 1.2);
}
