#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgHalftone.h"

using VOQ::CPt2D;
using VOQ::CRect;
using voqtest::ChangedOutside;
using voqtest::GuardImg;

namespace {

std::int64_t Dist100(int dx, int dy)
{
    return static_cast<std::int64_t>(100.0 * std::sqrt(double(dx * dx + dy * dy)));
}

} // namespace

TEST(ImgHalftoneDot, FlatRegionStaysFlat)
{
    GuardImg<float> src(5, 4, 3.5f), dst(7, 6, -1.0f);
    VOQ::ImgHalftoneDot(src.data(), 5, 4, CRect<int>(0, 0, 5, 4), dst.data(), 7, 6, CRect<int>(1, 1, 6, 5));
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_EQ(dst.at(x, y), 3.5f);
    EXPECT_EQ(ChangedOutside(dst, CRect<int>(1, 1, 6, 5), -1.0f), 0);
}

// Hand-traced diffusion: the error goes right and into the row below, with
// integer shares truncated toward zero for short pixels.
TEST(ImgHalftoneDot, DiffusesTheErrorRightAndDown)
{
    // (0,0): 60 -> 100, d = 40: 17 right, 12 below, 2 below-right.
    // (1,0): 40 - 17 = 23 -> 0, d = -23: -10 right, -7 below, -4 below-left
    // (-69 / 16 truncates to -4, not -5), -1 below-right; and so on.
    GuardImg<short> src(4, 2, short(0)), dst(4, 2, short(-1));
    src.px = {60, 40, 30, 0, 100, 50, 50, 50};
    VOQ::ImgHalftoneDot(src.data(), 4, 2, CRect<int>(0, 0, 4, 2), dst.data(), 4, 2, CRect<int>(0, 0, 4, 2));
    EXPECT_EQ(dst.px, (std::vector<short>{100, 0, 0, 0, 100, 100, 0, 100}));

    // A smooth ramp keeps its mean brightness within a few percent.
    GuardImg<float> ramp(32, 32, 0.0f), out(32, 32, 0.0f);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ramp.at(x, y) = x / 31.0f;
    VOQ::ImgHalftoneDot(ramp.data(), 32, 32, CRect<int>(0, 0, 32, 32), out.data(), 32, 32,
                        CRect<int>(0, 0, 32, 32));
    for (int x0 : {0, 8, 16, 24}) {
        double in = 0, res = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = x0; x < x0 + 8; ++x) {
                in += ramp.at(x, y);
                res += out.at(x, y);
                ASSERT_TRUE(out.at(x, y) == 0.0f || out.at(x, y) == 1.0f);
            }
        EXPECT_NEAR(res / 256, in / 256, 0.05) << x0;
    }
}

// Gap 1 and cell 4 over 10 pixels: separators at 2 and 7, cells [0, 2),
// [3, 7) and [8, 10). With a minimum of 0 each cell's run is its rounded sum
// divided by the maximum, placed where it fits the source best.
TEST(ImgHalftoneLine, CellsGetRunsOfInkByBrightness)
{
    const std::vector<float> row = {6, 0, 0, 10, 10, 0, 0, 0, 10, 4};
    GuardImg<float> src(10, 1, 0.0f), dst(10, 1, -1.0f);
    src.px = row;
    VOQ::ImgHalftoneLine(src.data(), 10, 1, CRect<int>(0, 0, 10, 1), dst.data(), 10, 1,
                         CRect<int>(0, 0, 10, 1), true, 1, 4);
    EXPECT_EQ(dst.px, (std::vector<float>{10, 0, 0, 10, 10, 0, 0, 0, 10, 0}));

    VOQ::ImgHalftoneLine(src.data(), 10, 1, CRect<int>(0, 0, 10, 1), dst.data(), 10, 1,
                         CRect<int>(0, 0, 10, 1), false, 1, 4);
    // Dark ink: runs of n - u pixels of 0 on 10.
    EXPECT_EQ(dst.px, (std::vector<float>{0, 10, 10, 10, 0, 0, 10, 10, 0, 10}));

    // Gap and cell below 1 behave as 1.
    GuardImg<float> a(10, 1, 0.0f), b(10, 1, 0.0f);
    VOQ::ImgHalftoneLine(src.data(), 10, 1, CRect<int>(0, 0, 10, 1), a.data(), 10, 1, CRect<int>(0, 0, 10, 1),
                         true, 0, -2);
    VOQ::ImgHalftoneLine(src.data(), 10, 1, CRect<int>(0, 0, 10, 1), b.data(), 10, 1, CRect<int>(0, 0, 10, 1),
                         true, 1, 1);
    EXPECT_EQ(a.px, b.px);

    // A flat source leaves the whole destination region at its value.
    GuardImg<float> flat(6, 2, 2.0f), out(6, 2, -1.0f);
    VOQ::ImgHalftoneLine(flat.data(), 6, 2, CRect<int>(0, 0, 6, 2), out.data(), 6, 2, CRect<int>(0, 0, 6, 2),
                         true, 1, 2);
    EXPECT_EQ(out.px, std::vector<float>(12, 2.0f));
}

// Without growth the screens write their bare pattern.
TEST(ImgHalftoneScreens, RadiusZeroWritesThePattern)
{
    GuardImg<float> src(8, 9, 0.0f);
    for (int i = 0; i < 72; ++i) src.px[i] = float(i % 5);
    const int w = 8, h = 9;
    for (bool dark : {false, true}) {
        GuardImg<float> dst(w, h, -1.0f);
        VOQ::ImgHalftoneLine(src.data(), w, h, CRect<int>(0, 0, w, h), dst.data(), w, h,
                             CRect<int>(0, 0, w, h), dark, 1.0, 2.0, 0.0, 0.0);
        for (int y = 0; y < h; ++y) {
            const bool stripe = std::fmod(double(y + w + h), 3.0) <= 1.0;
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(dst.at(x, y), stripe != dark ? 4.0f : 0.0f) << x << ", " << y << " dark " << dark;
        }
    }
    // Rays about a centre: direction 0 (along +x) is on a ray, straight up
    // (pi / 2) lies in a gap for rays 0.5 wide every 1 radian.
    GuardImg<float> dst(w, h, -1.0f);
    VOQ::ImgHalftoneRadial(src.data(), w, h, CRect<int>(0, 0, w, h), dst.data(), w, h, CRect<int>(0, 0, w, h),
                           false, 0.5, 0.5, CPt2D<double>(3, 4), 0.0);
    EXPECT_EQ(dst.at(6, 4), 4.0f);
    EXPECT_EQ(dst.at(3, 1), 0.0f);
    // The spiral's band starts at the centre.
    VOQ::ImgHalftoneSpiral(src.data(), w, h, CRect<int>(0, 0, w, h), dst.data(), w, h, CRect<int>(0, 0, w, h),
                           false, 1.0, 3.0, CPt2D<double>(3, 4), 0.0);
    EXPECT_EQ(dst.at(3, 4), 4.0f);
}

TEST(ImgHalftoneDistMap, CentreSeedGivesEuclideanDistances)
{
    std::vector<unsigned char> mask(49, 0);
    mask[3 * 7 + 3] = 1;
    std::vector<std::int64_t> map(49, 12345);
    ASSERT_TRUE(VOQ::ImgHalftoneDistMap(mask.data(), 7, 7, CRect<int>(0, 0, 7, 7), map.data(), 7, 7,
                                        CRect<int>(0, 0, 7, 7), true));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(map[y * 7 + x], -Dist100(x - 3, y - 3)) << x << ", " << y;
    EXPECT_EQ(map[0], -424);
    EXPECT_EQ(map[3 * 7 + 5], -200);
    EXPECT_EQ(map[4 * 7 + 5], -223);

    // Seeds on the non-pattern pixels: the one pattern pixel is 100 from them.
    ASSERT_TRUE(VOQ::ImgHalftoneDistMap(mask.data(), 7, 7, CRect<int>(0, 0, 7, 7), map.data(), 7, 7,
                                        CRect<int>(0, 0, 7, 7), false));
    EXPECT_EQ(map[3 * 7 + 3], -100);
    EXPECT_EQ(map[0], 0);
}

// The first column takes no candidate from directly above, so distances down
// it grow by way of the second column.
TEST(ImgHalftoneDistMap, FirstColumnDetoursThroughItsNeighbour)
{
    std::vector<unsigned char> mask(6 * 8, 0);
    mask[0] = 1;
    std::vector<std::int64_t> map(6 * 8, 0);
    ASSERT_TRUE(VOQ::ImgHalftoneDistMap(mask.data(), 6, 8, CRect<int>(0, 0, 6, 8), map.data(), 6, 8,
                                        CRect<int>(0, 0, 6, 8), true));
    EXPECT_EQ(map[5 * 6 + 0], -Dist100(2, 5)); // trunc(100 sqrt 29), not 500
    EXPECT_EQ(map[5 * 6 + 1], -Dist100(1, 5));
}

TEST(ImgHalftoneDistMap, RegionsBeyondThePackedRangeAreRefused)
{
    std::vector<unsigned char> mask(16384, 0);
    mask[5] = 1;
    std::vector<std::int64_t> map(16384, 7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VOQ::ImgHalftoneDistMap(mask.data(), 16384, 1, CRect<int>(0, 0, 16384, 1), map.data(), 16384,
                                         1, CRect<int>(0, 0, 16384, 1), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgHalftoneDistMap] Region too large.\n");
    EXPECT_EQ(map, std::vector<std::int64_t>(16384, 7));
    // One pixel less is still exact.
    EXPECT_TRUE(VOQ::ImgHalftoneDistMap(mask.data(), 16384, 1, CRect<int>(0, 0, 16383, 1), map.data(), 16384,
                                        1, CRect<int>(0, 0, 16383, 1), true));

    // The screens refuse such a region when they have to grow it.
    GuardImg<float> src(16384, 2, 0.0f), dst(16384, 2, -1.0f);
    src.px[1] = 1.0f;
    testing::internal::CaptureStderr();
    VOQ::ImgHalftoneLine(src.data(), 16384, 2, CRect<int>(0, 0, 16384, 2), dst.data(), 16384, 2,
                         CRect<int>(0, 0, 16384, 2), false, 1.0, 2.0, 0.0, 2.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgHalftoneMask] Region too large.\n");
    EXPECT_EQ(dst.px, std::vector<float>(2 * 16384, -1.0f));
}

// Growth: a one-pixel line widens by the pixels at distance 1 where the
// source is bright enough to pay for them, and stays thin where it is dark.
TEST(ImgHalftoneMask, LinesGrowWhereTheSourcePays)
{
    const int W = 9, H = 6;
    GuardImg<float> src(W, H, 0.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) src.at(x, y) = y < 3 ? 1.0f : 0.0f;
    std::vector<unsigned char> mask(W * H, 0);
    for (int y = 0; y < H; ++y) mask[y * W + 4] = 1;
    GuardImg<float> dst(W, H, -1.0f);
    VOQ::ImgHalftoneMask(src.data(), W, H, CRect<int>(0, 0, W, H), mask.data(), W, H, CRect<int>(0, 0, W, H),
                         dst.data(), W, H, CRect<int>(0, 0, W, H), 1.0, true);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool lit = x == 4 || (y < 3 && (x == 3 || x == 5));
            EXPECT_EQ(dst.at(x, y), lit ? 1.0f : 0.0f) << x << ", " << y;
        }
}
