#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "voq/mesh/InflateMesh.h"
#include "voq/mesh/Mesh.h"

using namespace VOQ;

namespace {

// The box [x0, x1] x [y0, y1] x [z0, z1] as 12 triangles wound outward.
std::vector<float> Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<float> s;
    for (const auto& f : q)
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) s.insert(s.end(), c[k], c[k] + 3);
    return s;
}

CCube<float> BoxOf(const std::vector<float>& s)
{
    CCube<float> b(s[0], s[1], s[2], s[0], s[1], s[2]);
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
        b.left = std::min(b.left, s[i]);
        b.top = std::min(b.top, s[i + 1]);
        b.front = std::min(b.front, s[i + 2]);
        b.right = std::max(b.right, s[i]);
        b.bottom = std::max(b.bottom, s[i + 1]);
        b.back = std::max(b.back, s[i + 2]);
    }
    return b;
}

// Every directed edge, by corner positions, has exactly one opposite.
bool IsClosed(const std::vector<float>& s)
{
    using P = std::array<float, 3>;
    std::map<std::pair<P, P>, int> edges;
    for (std::size_t t = 0; t + 9 <= s.size(); t += 9)
        for (int k = 0; k < 3; ++k) {
            const P a{s[t + 3 * k], s[t + 3 * k + 1], s[t + 3 * k + 2]};
            const int l = (k + 1) % 3;
            const P b{s[t + 3 * l], s[t + 3 * l + 1], s[t + 3 * l + 2]};
            ++edges[{a, b}];
        }
    for (const auto& e : edges) {
        const auto it = edges.find({e.first.second, e.first.first});
        if (e.second != 1 || it == edges.end() || it->second != 1) return false;
    }
    return !edges.empty();
}

long Far() { return -static_cast<long>(std::sqrt(3.0 * 1023 * 1023) * 100); }

} // namespace

TEST(ImgSignedDistMap3D, BlockInsideAnEmptyVolume)
{
    // A 3 x 3 x 3 block in a 5 x 5 x 5 volume: its centre lies one voxel
    // from the seeds of its outer layer, the outer layer is the seeds, and
    // the outside counts the distance to the block's nearest voxel.
    const int n = 5;
    std::vector<unsigned char> mask(n * n * n, 0);
    auto at = [&](int x, int y, int z) { return (z * n + y) * n + x; };
    for (int z = 1; z <= 3; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x) mask[at(x, y, z)] = 1;
    std::vector<long> out(n * n * n, 7);
    const CCube<int> all(0, 0, 0, n, n, n);
    ImgSignedDistMap3D(mask.data(), n, n, n, all, out.data(), n, n, n, all, 1.0);
    EXPECT_EQ(out[at(2, 2, 2)], 100);
    EXPECT_EQ(out[at(1, 1, 1)], 0);
    EXPECT_EQ(out[at(3, 2, 2)], 0);
    EXPECT_EQ(out[at(0, 2, 2)], -100);
    EXPECT_EQ(out[at(2, 2, 4)], -100);
    EXPECT_EQ(out[at(0, 0, 2)], -141);
    EXPECT_EQ(out[at(4, 4, 4)], -173);
    EXPECT_EQ(out[at(0, 0, 0)], -173);
}

TEST(ImgSignedDistMap3D, BallMatchesTheTrueDistanceClosely)
{
    // A ball of radius 9 in a 24^3 volume against the distance to the nearest
    // seed found by search: the sweeps may only overstate, and by little.
    const int n = 24;
    std::vector<unsigned char> mask(n * n * n, 0);
    auto at = [&](int x, int y, int z) { return (z * n + y) * n + x; };
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x - 11.3, dy = y - 12.1, dz = z - 11.7;
                mask[at(x, y, z)] = dx * dx + dy * dy + dz * dz <= 81 ? 1 : 0;
            }
    std::vector<int> seeds;
    for (int z = 1; z < n - 1; ++z)
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x)
                if (mask[at(x, y, z)] &&
                    (!mask[at(x - 1, y, z)] || !mask[at(x + 1, y, z)] || !mask[at(x, y - 1, z)] ||
                     !mask[at(x, y + 1, z)] || !mask[at(x, y, z - 1)] || !mask[at(x, y, z + 1)]))
                    seeds.push_back(at(x, y, z));
    std::vector<long> out(n * n * n);
    const CCube<int> all(0, 0, 0, n, n, n);
    ImgSignedDistMap3D(mask.data(), n, n, n, all, out.data(), n, n, n, all, 1.0);
    long worst = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double best = 1e30;
                for (int s : seeds) {
                    const int sx = s % n, sy = s / n % n, sz = s / (n * n);
                    best = std::min(best,
                                    double((x - sx) * (x - sx) + (y - sy) * (y - sy) + (z - sz) * (z - sz)));
                }
                const long truth = static_cast<long>(std::sqrt(best) * 100);
                const long v = out[at(x, y, z)];
                ASSERT_EQ(v < 0, mask[at(x, y, z)] == 0) << x << "," << y << "," << z;
                ASSERT_GE(std::labs(v), truth) << x << "," << y << "," << z;
                worst = std::max(worst, std::labs(v) - truth);
            }
    EXPECT_LE(worst, 60);
}

TEST(ImgSignedDistMap3D, WeightRegionsAndLimits)
{
    const int n = 6;
    auto at = [&](int x, int y, int z) { return (z * n + y) * n + x; };
    std::vector<unsigned char> mask(n * n * n, 0);
    mask[at(2, 2, 2)] = 1;
    std::vector<long> out(n * n * n, 0);
    const CCube<int> all(0, 0, 0, n, n, n);

    // The z weight stretches distances along z only.
    ImgSignedDistMap3D(mask.data(), n, n, n, all, out.data(), n, n, n, all, 2.0);
    EXPECT_EQ(out[at(2, 2, 2)], 0);
    EXPECT_EQ(out[at(3, 2, 2)], -100);
    EXPECT_EQ(out[at(2, 2, 3)], -200);

    // A mask without solid: every voxel stays far.
    std::vector<unsigned char> empty(n * n * n, 0);
    ImgSignedDistMap3D(empty.data(), n, n, n, all, out.data(), n, n, n, all, 1.0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](long v) { return v == Far(); }));

    // Regions are clipped and walked in step; voxels outside the output
    // region keep their values.
    std::fill(out.begin(), out.end(), 9);
    ImgSignedDistMap3D(mask.data(), n, n, n, CCube<int>(1, 1, 1, 4, 4, 4), out.data(), n, n, n,
                       CCube<int>(3, 3, 3, 99, 99, 99), 1.0);
    EXPECT_EQ(out[at(4, 4, 4)], 0); // mask voxel (2, 2, 2)
    EXPECT_EQ(out[at(5, 4, 4)], -100);
    EXPECT_EQ(out[at(2, 2, 2)], 9);

    // A side of more than 1023 voxels does not fit the packed offsets.
    std::vector<unsigned char> wide(1024 * 2 * 2, 1);
    std::vector<long> wout(1024 * 2 * 2, 5);
    testing::internal::CaptureStderr();
    ImgSignedDistMap3D(wide.data(), 1024, 2, 2, CCube<int>(0, 0, 0, 1024, 2, 2), wout.data(), 1024, 2, 2,
                       CCube<int>(0, 0, 0, 1024, 2, 2), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgSignedDistMap3D] The region is too large.\n");
    EXPECT_TRUE(std::all_of(wout.begin(), wout.end(), [](long v) { return v == 5; }));
}

TEST(InflateMesh, CubeInflatedAndDeflatedByOne)
{
    for (float offset : {1.0f, -1.0f}) {
        SCOPED_TRACE(offset);
        std::vector<float> soup = Box(0, 0, 0, 10, 10, 10);
        std::vector<float> out{1, 2, 3};
        const int r = InflateMesh<float>(soup.data(), static_cast<int>(soup.size()), offset, 100, &out);
        ASSERT_GT(r, 0);
        EXPECT_EQ(r, static_cast<int>(out.size()));
        EXPECT_EQ(r % 9, 0);
        const CCube<float> b = BoxOf(out);
        const float lo = offset > 0 ? -1 : 1, hi = offset > 0 ? 11 : 9;
        for (float v : {b.left, b.top, b.front}) EXPECT_NEAR(v, lo, 0.25);
        for (float v : {b.right, b.bottom, b.back}) EXPECT_NEAR(v, hi, 0.25);

        // Closed and wound outward.
        EXPECT_TRUE(IsClosed(out));
        CMesh<float> m(out.data(), r);
        ASSERT_FALSE(m.IsEmpty());
        const double side = offset > 0 ? 12 : 8;
        EXPECT_NEAR(m.Volume(), side * side * side, 0.12 * side * side * side);

        // The caller's soup holds voxel coordinates: for the grown box of 12
        // at 100 cells, s = 97 / 12 and the origin lies 1 unit in.
        const double s = offset > 0 ? 97.0 / 12 : 97.0 / 10;
        const double o = offset > 0 ? 1 : 0;
        EXPECT_NEAR(soup[0], o * s + 3, 1e-4);
        EXPECT_NEAR(soup[4], (10 + o) * s + 3, 1e-3); // corner (0, 10, 0)
    }
}

TEST(InflateMesh, SurfaceCentredOnFacesAtVoxelCentres)
{
    // The offset is measured from the centres of the solid's outer layer of
    // voxels, so a surface between voxel centres moves the result by up to
    // half a voxel (the grid follows the box's corner). With every face of
    // the cube on a voxel centre (2 voxels a unit) nothing else may move it:
    // no half-voxel origin, no lopsided smoothing window or level. At 2.25
    // voxels a unit the faces lie a quarter voxel off the centres on both
    // sides (5.25 and 27.75): the surface voxels are found by rounding, so
    // the result stays centred (truncation would shift it half a voxel).
    const struct {
        float offset;
        int resolution;
        float corner;
        float voxel;
        float outward; // voxels from a face out to its surface voxels' centres
    } cases[] = {{1, 27, 5.0f, 0.5f, 0}, {-1, 23, 3.0f, 0.5f, 0}, {1, 30, 5.25f, 1 / 2.25f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        std::vector<float> soup = Box(0, 0, 0, 10, 10, 10);
        std::vector<float> out;
        ASSERT_GT(
            InflateMesh<float>(soup.data(), static_cast<int>(soup.size()), c.offset, c.resolution, &out), 0);
        EXPECT_EQ(soup[0], c.corner); // the corner at (0, 0, 0) in voxel coordinates
        const CCube<float> b = BoxOf(out);
        const float voxel = c.voxel;
        for (const auto& lh : {std::make_pair(b.left, b.right), std::make_pair(b.top, b.bottom),
                               std::make_pair(b.front, b.back)}) {
            EXPECT_NEAR((lh.first + lh.second) / 2, 5, 0.05 * voxel);
            EXPECT_NEAR((lh.second - lh.first) / 2, 5 + c.offset + c.outward * voxel, 0.15 * voxel);
        }
    }
}

TEST(InflateMesh, RefusedInputs)
{
    const std::string point = "[InflateMesh] The entire mesh is a point.\n";
    const std::string low = "[InflateMesh] The resolution is too low.\n";
    const std::string high = "[InflateMesh] The resolution is too high.\n";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> soup;
        int count; // -1: the whole soup
        float offset;
        int resolution;
        std::string message;
    };
    const std::vector<float> cube = Box(0, 0, 0, 10, 10, 10);
    std::vector<float> withInf = cube;
    withInf[4] = inf;
    std::vector<float> withNaN = cube;
    withNaN[0] = nan; // the first corner seeds the box
    const std::vector<Case> cases = {
        {"null soup", {}, 9, 1, 100, point},
        {"two floats", {1, 2}, 2, 1, 100, point},
        {"all corners equal", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 1, 100, point},
        {"offset 0", cube, -1, 0, 100, low},
        {"offset below a hundredth of a voxel", cube, -1, 1e-5f, 100, low},
        {"resolution 2", cube, -1, 1, 2, low},
        {"negative resolution", cube, -1, 1, -50, low},
        {"flat triangle deflated", {0, 0, 0, 4, 0, 0, 0, 4, 0}, 9, -1, 100, low},
        {"infinite corner", withInf, -1, 1, 100, low},
        {"NaN corner", withNaN, -1, 1, 100, low},
        {"NaN offset", cube, -1, nan, 100, low},
        {"infinite offset", cube, -1, -inf, 100, low},
        {"1017 cells", cube, -1, -1, 1017, high},
        {"huge resolution", cube, -1, 1, 2000000000, high},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> soup = c.soup;
        std::vector<float> out{1, 2, 3};
        testing::internal::CaptureStderr();
        const int r = InflateMesh<float>(soup.empty() ? nullptr : soup.data(),
                                         c.count < 0 ? static_cast<int>(soup.size()) : c.count, c.offset,
                                         c.resolution, &out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(out.empty());
        // Refused before the soup is moved.
        ASSERT_EQ(soup.size(), c.soup.size());
        if (!soup.empty()) {
            EXPECT_EQ(std::memcmp(soup.data(), c.soup.data(), soup.size() * sizeof(float)), 0);
        }
    }
}

TEST(InflateMesh, FlatTriangleGrownPassesTheChecks)
{
    // A single triangle in z = 0 has no depth, but growing the box by the
    // offset gives it one; an open soup floods through, so the surface may
    // be empty, and that is no error.
    std::vector<float> soup = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    std::vector<float> out;
    testing::internal::CaptureStderr();
    const int r = InflateMesh<float>(soup.data(), 9, 0.5f, 40, &out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r, static_cast<int>(out.size()));
    EXPECT_NE(soup[3], 4.0f); // moved into voxel coordinates
}

TEST(InflateMesh, LargestAllowedGridSide)
{
    // 1016 cells on the long axis of a thin slab: the grid side is 1023,
    // the most the packed offsets hold, and the slab still inflates.
    std::vector<float> soup = Box(0, 0, 0, 100, 1, 1);
    std::vector<float> out;
    const int r = InflateMesh<float>(soup.data(), static_cast<int>(soup.size()), -0.1f, 1016, &out);
    ASSERT_GT(r, 0);
    const CCube<float> b = BoxOf(out);
    EXPECT_GT(b.left, -0.5);
    EXPECT_LT(b.right, 100.5);
    EXPECT_GT(b.Width(), 95);
}
