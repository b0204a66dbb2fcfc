/*
 * Tests ImgMotion3D, which places a J×K×L grid of windows over a region of the second volume and
 * reports, for each window, its centre, its integer displacement relative to the first volume and
 * a match score. Motion fixes every tuning argument and only varies the region and the grid
 * counts, collecting the three result vectors into a Field. The cases cover a known 3-column
 * shift, identical volumes, grid centre placement and rejected window counts, which must print one
 * error and leave the outputs alone.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "voq/volume/ImgMotion3D.h"

using VOQ::CCube;
using VOQ::CPt3D;

namespace {

// There are more and narrower blobs, exp(-r²/8), than in the matching test, giving texture that
// windows of a few voxels can lock onto.
std::vector<unsigned char> Smooth(int w, int h, int d, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<double> acc(static_cast<size_t>(w) * h * d, 0.0);
    for (int b = 0; b < 60; ++b) {
        const double cx = rng() % w, cy = rng() % h, cz = rng() % d, a = 20 + rng() % 60;
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
                    acc[(static_cast<size_t>(z) * h + y) * w + x] += a * std::exp(-r2 / 8.0);
                }
    }
    std::vector<unsigned char> v(acc.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(std::min(255.0, acc[i]));
    return v;
}

// Each index of the three vectors describes one grid window, in the order ImgMotion3D writes them.
struct Field {
    std::vector<CPt3D<int>> centres, motions;
    std::vector<float> scores;
};

bool Motion(std::vector<unsigned char> const& v1, std::vector<unsigned char> const& v2, int w, int h, int d,
            CCube<int> const& c2, int J, int K, int L, Field* f)
{
    // The first volume's region is always the whole volume. Only the second region and J, K, L
    // vary from test to test.
    return VOQ::ImgMotion3D<unsigned char>(v1.data(), w, h, d, CCube<int>(0, 0, 0, w, h, d), v2.data(), w, h,
                                           d, c2, 10, 10, 10, 5, 5, 5, 2, 2, 2, 8, 8, 8, 3, 3, 3, 1, 1, 1, J,
                                           K, L, &f->centres, &f->motions, &f->scores);
}

} // namespace

TEST(ImgMotion3D, ShiftedAndIdenticalVolumes)
{
    const int w = 48, h = 32, d = 32;
    const std::vector<unsigned char> v1 = Smooth(w, h, d, 11);
    // Every voxel of volume 2 is the voxel of volume 1 three columns right.
    std::vector<unsigned char> v2(v1.size(), 0);
    // v2 at x equals v1 at x + 3. The last 3 columns of v2 stay 0.
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x + 3 < w; ++x) v2[(z * h + y) * w + x] = v1[(z * h + y) * w + x + 3];
    Field f;
    // The region stops at x = 40, well short of the zeroed columns 45 to 47.
    ASSERT_TRUE(Motion(v1, v2, w, h, d, CCube<int>(0, 0, 0, 40, 32, 32), 4, 3, 3, &f));
    // The grid has 4 × 3 × 3 = 36 windows.
    ASSERT_EQ(f.motions.size(), 36u);
    for (size_t i = 0; i < f.motions.size(); ++i) {
        EXPECT_EQ(f.motions[i], CPt3D<int>(3, 0, 0)) << i;
        EXPECT_NEAR(f.scores[i], 1.f, 1e-4) << i;
    }

    ASSERT_TRUE(Motion(v1, v1, w, h, d, CCube<int>(0, 0, 0, w, h, d), 3, 3, 2, &f));
    for (size_t i = 0; i < f.motions.size(); ++i) {
        EXPECT_EQ(f.motions[i], CPt3D<int>(0, 0, 0)) << i;
        EXPECT_NEAR(f.scores[i], 1.f, 1e-4) << i;
    }

    // One grid point: one seed at the region's centre, refined once.
    ASSERT_TRUE(Motion(v1, v2, w, h, d, CCube<int>(0, 0, 0, 40, 32, 32), 1, 1, 1, &f));
    ASSERT_EQ(f.motions.size(), 1u);
    EXPECT_EQ(f.motions[0], CPt3D<int>(3, 0, 0));
    // The centre is the region start plus (size - 1)/2 in integer division: (40 - 1)/2 = 19 and
    // (32 - 1)/2 = 15.
    EXPECT_EQ(f.centres[0], CPt3D<int>(19, 15, 15));
}

TEST(ImgMotion3D, GridPositions)
{
    const int w = 100, h = 8, d = 8;
    const std::vector<unsigned char> v = Smooth(w, h, d, 2);
    Field f;
    ASSERT_TRUE(Motion(v, v, w, h, d, CCube<int>(0, 0, 0, w, h, d), 4, 1, 1, &f));
    ASSERT_EQ(f.centres.size(), 4u);
    // The 4 cells along x are each 25 wide, so the centres are 25i + (25 - 1)/2 = 25i + 12. Along
    // y and z, (8 - 1)/2 = 3.
    const int xs[] = {12, 37, 62, 87};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.centres[i], CPt3D<int>(xs[i], 3, 3)) << i;
}

TEST(ImgMotion3D, WindowCountsOutsideTheRegionFail)
{
    const int w = 12, h = 10, d = 8;
    const std::vector<unsigned char> v = Smooth(w, h, d, 4);
    const std::string msg =
        "[ImgMotion3D] Error: nWinX<1 || nWinX>nCw || nWinY<1 || nWinY>nCh || nWinZ<1 || nWinZ>nCd\n";
    struct Case {
        int J, K, L;
    } const cases[] = {{0, 1, 1}, {7, 1, 1}, {1, 0, 1}, {1, 11, 1}, {1, 1, 0}, {1, 1, 9}};
    for (Case const& c : cases) {
        Field f;
        f.scores.assign(1, 4.f);
        testing::internal::CaptureStderr();
        // The region is clipped to the volume first: 6 columns wide.
        EXPECT_FALSE(Motion(v, v, w, h, d, CCube<int>(6, -5, -5, 50, 50, 50), c.J, c.K, c.L, &f));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), msg);
        // The score vector keeps its earlier content, so a failing call must not clear or fill it.
        EXPECT_EQ(f.scores, std::vector<float>{4.f});
        EXPECT_TRUE(f.motions.empty());
    }
}
