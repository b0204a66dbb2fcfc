/*
 * Checks ImgSignedDistMap on small text masks: each value is the floor of 100 times the Euclidean
 * distance to the nearest rim pixel, positive inside, negated outside and 0 on the rim. Map runs
 * the call into a guarded image prefilled with -7 and returns its pixels, so -7 marks a pixel left
 * unwritten and the guard check catches writes past the image. Later tests pair destination and
 * source regions by their top-left corners and check which regions are refused.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "segment/SegmentTestUtil.h"
#include "voq/segment/ImgSignedDistMap.h"

using namespace VOQ;
using VOQTest::GuardedImage;

namespace {

constexpr long kFar = 2316906; // floor(100 * sqrt(2 * 16383^2))

// The default region reaches past every picture used here, so the results cover the whole picture;
// the same region serves as source and destination.
std::vector<long> Map(const std::vector<std::string>& pic, CRect<int> roi = CRect<int>(0, 0, 1000, 1000))
{
    const int w = static_cast<int>(pic[0].size()), h = static_cast<int>(pic.size());
    const std::vector<char> mask = SegTest::FromText<char>(pic);
    GuardedImage<long> out(w, h, -7L, 77L);
    ImgSignedDistMap(mask.data(), w, h, roi, out.data(), w, h, roi);
    EXPECT_TRUE(out.GuardsIntact());
    return out.pixels();
}

} // namespace

TEST(ImgSignedDistMap, SingleInsidePixel)
{
    const std::vector<long> d = Map({".....", ".....", "..#..", ".....", "....."});
    // The lone inside pixel is its own rim: row neighbours are 100 away, diagonals floor(141.4) =
    // 141, and the corners floor(282.8) = 282.
    const std::vector<long> want = {-282, -223, -200, -223, -282, -223, -141, -100, -141, -223, -200, -100, 0,
                                    -100, -200, -223, -141, -100, -141, -223, -282, -223, -200, -223, -282};
    EXPECT_EQ(d, want);
}

TEST(ImgSignedDistMap, FiveByFiveSquare)
{
    const std::vector<long> d =
        Map({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."});
    int rim = 0;
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 5; ++x) {
            const long v = d[y * 7 + x];
            // An inside pixel with an outside neighbour is rim, giving the square's 16 edge
            // pixels; the centre is two steps in, so 200, and corner (0, 0) is sqrt 2 from rim
            // pixel (1, 1), so -141.
            if (x == 1 || x == 5 || y == 1 || y == 5) {
                EXPECT_EQ(v, 0);
                ++rim;
            } else {
                EXPECT_EQ(v, x == 3 && y == 3 ? 200 : 100) << x << "," << y;
            }
        }
    EXPECT_EQ(rim, 16);
    EXPECT_EQ(d[0], -141);
    EXPECT_EQ(d[3], -100);
}

TEST(ImgSignedDistMap, OutlineCountsAsOutside)
{
    const std::vector<long> d = Map({"22222", "21112", "21112", "21112", "22222"});
    EXPECT_EQ(d[2], -100);
    EXPECT_EQ(d[0], -141);
    EXPECT_EQ(d[12], 100);
    EXPECT_EQ(d[6], 0);
}

TEST(ImgSignedDistMap, OneOnTheRegionsBorderIsRim)
{
    // The mask holds 1 beyond the region; the region's own border is rim.
    const std::vector<long> d = Map({"#####", "#####", "#####", "#####"}, CRect<int>(1, 0, 5, 4));
    // The region starts at column 1, so column 1 lies on the region's border and is rim, and
    // column 2 is one step in.
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[6], 0);
    EXPECT_EQ(d[7], 100);
    EXPECT_EQ(d[0], -7); // outside the region: not written
}

TEST(ImgSignedDistMap, NoInsidePixelIsFarEverywhere)
{
    EXPECT_EQ(Map({"222", "...", "2.2"}), std::vector<long>(9, -kFar));
}

TEST(ImgSignedDistMap, OutputRegionIsPairedFromItsCorner)
{
    const std::vector<char> mask = SegTest::FromText<char>({"...", ".#.", "..."});
    GuardedImage<long> out(6, 5, -7L, 77L);
    // Source pixel (0, 0) lands at destination (2, 1), so mask centre (1, 1) appears at (3, 2);
    // the destination region's fourth row and column get no source pixel.
    ImgSignedDistMap(mask.data(), 3, 3, CRect<int>(0, 0, 3, 3), out.data(), 6, 5, CRect<int>(2, 1, 6, 5));
    EXPECT_EQ(out.at(3, 2), 0);
    EXPECT_EQ(out.at(2, 1), -141);
    EXPECT_EQ(out.at(4, 3), -141);
    EXPECT_EQ(out.at(5, 3), -7); // beyond the mask region's size
    EXPECT_EQ(out.at(2, 4), -7);
    EXPECT_EQ(out.at(1, 1), -7);
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(ImgSignedDistMap, RefusedRegionsWriteNothing)
{
    const std::vector<char> mask(3 * 3, 1);
    GuardedImage<long> out(3, 3, -7L, 77L);
    testing::internal::CaptureStderr();
    ImgSignedDistMap(mask.data(), 3, 3, CRect<int>(0, 0, 3, 3), out.data(), 3, 3, CRect<int>(1, 0, 3, 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ImgSignedDistMap] Destination region smaller than the source region.\n");
    EXPECT_EQ(out.pixels(), std::vector<long>(9, -7L));

    const int wide = 16384;
    const std::vector<char> row(wide, 1);
    GuardedImage<long> big(wide, 1, -7L, 77L);
    testing::internal::CaptureStderr();
    // A region 16384 wide is refused; 16383 wide, from column 1, is accepted: source column 1
    // lands at destination column 0 and is rim on the region's border.
    ImgSignedDistMap(row.data(), wide, 1, CRect<int>(0, 0, wide, 1), big.data(), wide, 1,
                     CRect<int>(0, 0, wide, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ImgSignedDistMap]"), std::string::npos);
    EXPECT_EQ(big.pixels(), std::vector<long>(wide, -7L));
    // One pixel less is accepted.
    ImgSignedDistMap(row.data(), wide, 1, CRect<int>(1, 0, wide, 1), big.data(), wide, 1,
                     CRect<int>(0, 0, wide, 1));
    EXPECT_EQ(big.at(0, 0), 0);
    EXPECT_EQ(big.at(wide - 1, 0), -7);
    EXPECT_TRUE(out.GuardsIntact() && big.GuardsIntact());
}
