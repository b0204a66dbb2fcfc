// The mesh's signed distance map of a byte mask.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "voq/mesh/detail/SignedDistMap.h"

namespace {

using VOQ::CRect;
using VOQ::detail::ImgSignedDistMap;

constexpr std::int64_t kFar = 2316906;

std::vector<std::int64_t> Map(const std::vector<char>& mask, int w, int h)
{
    std::vector<std::int64_t> out(mask.size(), 777);
    ImgSignedDistMap(mask.data(), w, h, CRect<int>(0, 0, w, h), out.data(), w, h, CRect<int>(0, 0, w, h));
    return out;
}

TEST(SignedDistMap, BlockOfThreeByThree)
{
    std::vector<char> mask(25, 0);
    for (int j = 1; j < 4; ++j)
        for (int i = 1; i < 4; ++i) mask[j * 5 + i] = 1;
    const std::vector<std::int64_t> expect = {-141, -100, -100, -100, -141, -100, 0,    0, 0,
                                              -100, -100, 0,    100,  0,    -100, -100, 0, 0,
                                              0,    -100, -141, -100, -100, -100, -141};
    EXPECT_EQ(Map(mask, 5, 5), expect);
}

TEST(SignedDistMap, NothingInsideIsFarEverywhere)
{
    for (char v : {char(0), char(2), char(127), char(-1)}) {
        const std::vector<char> mask(6 * 4, v);
        EXPECT_EQ(Map(mask, 6, 4), std::vector<std::int64_t>(24, -kFar)) << int(v);
    }
}

TEST(SignedDistMap, FullMaskGrowsFromTheRegionBorder)
{
    const int w = 9, h = 7;
    const std::vector<char> mask(w * h, 1);
    const auto out = Map(mask, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int d = std::min(std::min(i, j), std::min(w - 1 - i, h - 1 - j));
            EXPECT_EQ(out[j * w + i], 100 * d) << i << "," << j;
        }
}

TEST(SignedDistMap, SingleSeedReachesEveryPixelExactly)
{
    // One inside pixel is its own rim; every other pixel must receive the
    // exact offset to it through both sweeps, in every direction.
    const int w = 13, h = 11, cx = 4, cy = 7;
    std::vector<char> mask(w * h, 0);
    mask[cy * w + cx] = 1;
    const auto out = Map(mask, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double d = std::sqrt(double((i - cx) * (i - cx) + (j - cy) * (j - cy)));
            EXPECT_EQ(out[j * w + i], -static_cast<std::int64_t>(100.0 * d)) << i << "," << j;
        }
}

TEST(SignedDistMap, NarrowRegionsGetNoVerticalPropagation)
{
    // One column: every inside pixel touches the region's side, and nothing
    // travels up or down to the outside pixels.
    const std::vector<char> col = {0, 1, 1, 1, 0};
    EXPECT_EQ(Map(col, 1, 5), (std::vector<std::int64_t>{-kFar, 0, 0, 0, -kFar}));
    // Two columns: only the row-wise steps run.
    const std::vector<char> two = {0, 0, 1, 0, 0, 0};
    EXPECT_EQ(Map(two, 2, 3), (std::vector<std::int64_t>{-kFar, -kFar, 0, -100, -kFar, -kFar}));
}

TEST(SignedDistMap, RegionsAreClippedAndPairedFromTheirCorners)
{
    // Mask region (1, 1)-(4, 4) of a 5 x 5 mask lands at (3, 0) of a 6 x 4
    // output whose region reaches past its right edge: the common 3 x 3 size
    // is written, nothing else.
    std::vector<char> mask(25, 0);
    mask[2 * 5 + 2] = 1;
    std::vector<std::int64_t> out(24, 777);
    ImgSignedDistMap(mask.data(), 5, 5, CRect<int>(1, 1, 4, 4), out.data(), 6, 4, CRect<int>(3, 0, 9, 3));
    const std::vector<std::int64_t> expect = {777, 777, 777, -141, -100, -141, 777, 777, 777, -100, 0,   -100,
                                              777, 777, 777, -141, -100, -141, 777, 777, 777, 777,  777, 777};
    EXPECT_EQ(out, expect);
}

TEST(SignedDistMap, RefusesRegionsBeyondTheOffsetRange)
{
    const int w = VOQ::detail::kSignedDistMapMaxSide + 1;
    std::vector<char> mask(w, 1);
    std::vector<std::int64_t> out(w, 777);
    testing::internal::CaptureStderr();
    ImgSignedDistMap(mask.data(), w, 1, CRect<int>(0, 0, w, 1), out.data(), w, 1, CRect<int>(0, 0, w, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ImgSignedDistMap]"), std::string::npos);
    EXPECT_EQ(out, std::vector<std::int64_t>(w, 777));
}

} // namespace
