#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/foundation/NR.h"
#include "voq/imgproc/ImgNoise.h"

using VOQ::CRect;
using voqtest::GuardImg;

namespace {

GuardImg<float> Ramp(int w, int h)
{
    GuardImg<float> img(w, h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = static_cast<float>(x + 10 * y);
    return img;
}

} // namespace

TEST(ImgMosaic, BlockSizesBelowTwoChangeNothing)
{
    for (auto [bw, bh] : {std::pair{1, 1}, {0, 1}, {-3, 0}}) {
        auto img = Ramp(6, 4);
        VOQ::ImgMosaic(img.data(), 6, 4, CRect<int>(0, 0, 6, 4), bw, bh);
        EXPECT_EQ(img.px, Ramp(6, 4).px) << bw << " x " << bh;
    }
}

TEST(ImgMosaic, HorizontalPairsAreAveraged)
{
    auto img = Ramp(4, 2);
    VOQ::ImgMosaic(img.data(), 4, 2, CRect<int>(0, 0, 4, 2), 2, 1);
    EXPECT_EQ(img.px, (std::vector<float>{0.5f, 0.5f, 2.5f, 2.5f, 10.5f, 10.5f, 12.5f, 12.5f}));
}

// The last block keeps its full width beyond the region as far as the image
// reaches, and is cut at the image's edge.
TEST(ImgMosaic, EdgeBlocksReachPastTheRegionButNotTheImage)
{
    auto left = Ramp(10, 1);
    VOQ::ImgMosaic(left.data(), 10, 1, CRect<int>(0, 0, 5, 1), 2, 1);
    EXPECT_EQ(left.px, (std::vector<float>{0.5f, 0.5f, 2.5f, 2.5f, 4.5f, 4.5f, 6, 7, 8, 9}));

    auto right = Ramp(10, 1);
    VOQ::ImgMosaic(right.data(), 10, 1, CRect<int>(5, 0, 10, 1), 2, 1);
    EXPECT_EQ(right.px, (std::vector<float>{0, 1, 2, 3, 4, 5.5f, 5.5f, 7.5f, 7.5f, 9}));

    // Blocks also reach below the region.
    auto twoD = Ramp(3, 3);
    VOQ::ImgMosaic(twoD.data(), 3, 3, CRect<int>(0, 0, 3, 1), 3, 2);
    EXPECT_EQ(twoD.px, (std::vector<float>{6, 6, 6, 6, 6, 6, 20, 21, 22}));
}

TEST(ImgNoise, RegionsWithoutSignalAreRefused)
{
    for (float v : {0.0f, 0.4f}) {
        GuardImg<float> img(5, 4, v);
        int seed = -7;
        EXPECT_FALSE(VOQ::ImgNoise(img.data(), 5, 4, CRect<int>(0, 0, 5, 4), 20.0, seed)) << v;
        EXPECT_EQ(img.px, std::vector<float>(20, v));
        EXPECT_EQ(seed, -7);
    }
    GuardImg<float> img(5, 4, 3.0f);
    int seed = -7;
    EXPECT_TRUE(VOQ::ImgNoise(img.data(), 5, 4, CRect<int>(5, 0, 9, 4), 20.0, seed));
    EXPECT_EQ(img.px, std::vector<float>(20, 3.0f));
}

// One generator value per pixel, row by row, scaled to the amplitude that the
// mean square and the ratio in decibels give.
TEST(ImgNoise, AddsScaledUniformNoiseFromTheCallersSeed)
{
    // Mean square 4: (a + 1)(2a + 1) / 6 = 4 gives a = (sqrt(193) - 3) / 4.
    const double a = (std::sqrt(193.0) - 3.0) / 4.0;
    for (double snr : {0.0, 20.0, -6.0}) {
        SCOPED_TRACE(snr);
        GuardImg<float> img(6, 5, 2.0f);
        const CRect<int> roi(1, 1, 5, 4);
        int seed = -3;
        ASSERT_TRUE(VOQ::ImgNoise(img.data(), 6, 5, roi, snr, seed));

        const double A = a / std::pow(10.0, snr / 20.0);
        int ref = -3;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                float want = 2.0f;
                if (roi.PtIn(x, y)) want += static_cast<float>((2.0 * NR::ran1(ref) - 1.0) * A);
                ASSERT_EQ(img.at(x, y), want) << x << ", " << y;
            }
        // The caller's seed carries the state on.
        EXPECT_EQ(seed, ref);
    }
}

TEST(ImgNoise, EqualSeedsGiveEqualResults)
{
    auto a = Ramp(7, 3), b = Ramp(7, 3);
    int s1 = 0, s2 = 0;
    ASSERT_TRUE(VOQ::ImgNoise(a.data(), 7, 3, CRect<int>(0, 0, 7, 3), 10.0, s1));
    ASSERT_TRUE(VOQ::ImgNoise(b.data(), 7, 3, CRect<int>(0, 0, 7, 3), 10.0, s2));
    EXPECT_EQ(a.px, b.px);
    EXPECT_NE(a.px, Ramp(7, 3).px);
}
