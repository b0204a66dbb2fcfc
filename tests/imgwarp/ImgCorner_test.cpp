/*
 * Tests ImgHarrisCornerStrength, which writes a corner response per pixel, and ImgHarrisCorner,
 * which picks corner points from such a response. Response runs the strength over the whole image
 * into a guarded buffer and returns its pixels, so tests can compare responses for different
 * windows directly. The strength tests cover window rounding, the sign of the response on flat,
 * ramp and edge images, and refusal of mismatched regions. The picking test takes a square's
 * response and checks the order of corners, sub-region coordinates and the clearing of the output
 * when no response passes the threshold.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgwarp/ImgCorner.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQTest::GuardedImage;

namespace {

std::vector<float> Response(std::vector<float> const& src, int w, int h, int window)
{
    // The -1 fill exposes any pixel the call does not write, and GuardsIntact is checked after the
    // call.
    GuardedImage<float> dst(w, h, -1.0f);
    EXPECT_TRUE((VOQ::ImgHarrisCornerStrength<float, float>(
        src.data(), w, h, CRect<int>(0, 0, w, h), dst.data(), w, h, CRect<int>(0, 0, w, h), window)));
    EXPECT_TRUE(dst.GuardsIntact());
    return dst.pixels();
}

// A bright square on a dark ground; its corners at (l, t) and (r - 1, b - 1).
std::vector<float> Square(int w, int h, int l, int t, int r, int b)
{
    // Background 10, square 200 over the half-open span x in [l, r), y in [t, b).
    std::vector<float> v(static_cast<size_t>(w) * h, 10.0f);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) v[static_cast<size_t>(y) * w + x] = 200.0f;
    return v;
}

} // namespace

TEST(ImgHarrisCornerStrength, WindowSizeIsTheLargestOddAtMostWindow)
{
    const int w = 24, h = 22;
    std::mt19937 gen(2);
    std::uniform_real_distribution<float> d(0, 100);
    std::vector<float> src(static_cast<size_t>(w) * h);
    for (float& v : src) v = d(gen);
    // Windows 4, 1 and -5 all match window 3, and 10 matches 9: even sizes round down to odd ones,
    // and anything below 3 acts as 3.
    EXPECT_EQ(Response(src, w, h, 4), Response(src, w, h, 3));
    EXPECT_EQ(Response(src, w, h, 1), Response(src, w, h, 3));
    EXPECT_EQ(Response(src, w, h, -5), Response(src, w, h, 3));
    EXPECT_EQ(Response(src, w, h, 10), Response(src, w, h, 9));
    // Window 5 must differ from 3, so the rounding does not collapse distinct odd sizes.
    EXPECT_NE(Response(src, w, h, 5), Response(src, w, h, 3));
}

TEST(ImgHarrisCornerStrength, NoCornerWithoutTwoDirections)
{
    const int w = 16, h = 14;
    // The ramp varies only along x, and the edge steps from 0 to 100 between columns 6 and 7, so
    // each has gradient in one direction only.
    std::vector<float> flat(static_cast<size_t>(w) * h, 42.0f), ramp(flat.size()), edge(flat.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ramp[static_cast<size_t>(y) * w + x] = 3.0f * x;
            edge[static_cast<size_t>(y) * w + x] = x < 7 ? 0.0f : 100.0f;
        }
    // A uniform image has no gradient, so every response is exactly 0.
    for (float v : Response(flat, w, h, 5)) EXPECT_EQ(v, 0.0f);
    for (auto const* img : {&ramp, &edge}) {
        bool negative = false;
        // A one-direction structure may never score above 0, and at least one pixel must score
        // below 0.
        for (float v : Response(*img, w, h, 5)) {
            EXPECT_LE(v, 0.0f);
            negative = negative || v < 0;
        }
        EXPECT_TRUE(negative);
    }
}

TEST(ImgHarrisCornerStrength, RegionsMustMatch)
{
    const std::vector<float> src(100, 1.0f);
    // The first destination region is 9×10 against a 10×10 source, and the second runs past the
    // buffer width of 10. Both must fail, print a tagged message and leave the 5-filled
    // destination untouched.
    for (CRect<int> roi2 : {CRect<int>(0, 0, 9, 10), CRect<int>(12, 0, 20, 10)}) {
        GuardedImage<float> dst(10, 10, 5.0f);
        testing::internal::CaptureStderr();
        EXPECT_FALSE((VOQ::ImgHarrisCornerStrength<float, float>(src.data(), 10, 10, CRect<int>(0, 0, 10, 10),
                                                                 dst.data(), 10, 10, roi2, 3)));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[ImgHarrisCornerStrength]"),
                  std::string::npos);
        EXPECT_EQ(dst.pixels(), std::vector<float>(100, 5.0f));
    }
}

TEST(ImgHarrisCorner, FindsTheFourCornersOfASquare)
{
    const int w = 32, h = 30;
    // The square spans x 9..20 and y 8..21, so its corners are at (9, 8), (20, 8), (9, 21) and
    // (20, 21).
    const std::vector<float> resp = Response(Square(w, h, 9, 8, 21, 22), w, h, 5);
    float top = 0;
    for (float v : resp) top = std::max(top, v);
    ASSERT_GT(top, 0.0f);
    // The vector starts with three placeholder entries and must come back holding exactly the four
    // found corners.
    std::vector<CPt2D<int>> corners(3, CPt2D<int>(-1, -1));
    const int n =
        VOQ::ImgHarrisCorner<float>(resp.data(), w, h, CRect<int>(0, 0, w, h), 4, 0.2f * top, &corners);
    ASSERT_EQ(n, 4);
    ASSERT_EQ(corners.size(), 4u);
    // Row by row from the top, left to right, each near its corner.
    const CPt2D<int> expect[] = {{9, 8}, {20, 8}, {9, 21}, {20, 21}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(corners[i].x - expect[i].x), 2) << i;
        EXPECT_LE(std::abs(corners[i].y - expect[i].y), 2) << i;
    }
    // A sub-region reports buffer coordinates and only its own corners.
    EXPECT_EQ(
        VOQ::ImgHarrisCorner<float>(resp.data(), w, h, CRect<int>(0, 0, 16, 15), 4, 0.2f * top, &corners), 1);
    EXPECT_LE(std::abs(corners[0].x - 9) + std::abs(corners[0].y - 8), 4);

    // A threshold above every response: nothing, and the vector is cleared.
    EXPECT_EQ(VOQ::ImgHarrisCorner<float>(resp.data(), w, h, CRect<int>(0, 0, w, h), 4, 2 * top, &corners),
              0);
    EXPECT_TRUE(corners.empty());
}
