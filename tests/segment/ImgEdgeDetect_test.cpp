#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/segment/ImgEdgeDetect.h"

using namespace VOQ;
using VOQTest::GuardedImage;

namespace {

// Vertical step at column xs: value lo left of it, hi from it on; rows from
// splitRow on use hi2 instead of hi.
GuardedImage<float> Step(int w, int h, int xs, float lo, float hi, int splitRow = 1 << 20, float hi2 = 0)
{
    GuardedImage<float> img(w, h, 0.0f, -7.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = x < xs ? lo : y < splitRow ? hi : hi2;
    return img;
}

} // namespace

TEST(ImgCannyEdge, StepGivesAThinLinkedEdgeAndAZeroBorder)
{
    struct Case {
        int n, border;
    };
    // n <= 4 gives 3 taps (border 2), n = 5 and 6 give 5 taps (border 3).
    for (const Case c : {Case{1, 2}, Case{4, 2}, Case{5, 3}, Case{6, 3}}) {
        GuardedImage<float> img = Step(24, 20, 12, 0.0f, 100.0f);
        ImgCannyEdge<float>(img.data(), 24, 20, CRect<int>(0, 0, 24, 20), 2.0f, 10.0f, c.n);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                const float v = img.at(x, y);
                const bool inner = y >= c.border && y < 20 - c.border && x >= c.border && x < 24 - c.border;
                ASSERT_TRUE(v == 0.0f || v == 1.0f) << x << "," << y;
                if (!inner) { ASSERT_EQ(v, 0.0f) << c.n << ": " << x << "," << y; }
                if (v == 1.0f) { ASSERT_TRUE(x == 11 || x == 12) << x << "," << y; }
            }
        for (int y = c.border; y < 20 - c.border; ++y)
            EXPECT_TRUE(img.at(11, y) == 1.0f || img.at(12, y) == 1.0f);
        EXPECT_TRUE(img.GuardsIntact());
    }
}

TEST(ImgCannyEdge, HysteresisKeepsWeakPartsLinkedToStrongOnes)
{
    // An edge that fades from strong at the top to weak further down:
    // linked, its weak part stays. A separate weak edge alone goes.
    GuardedImage<float> img(40, 24, 0.0f, -7.0f);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            img.at(x, y) = x >= 10 && x < 20 ? 100.0f - 5.0f * y : x >= 32 ? 20.0f : 0.0f;
    GuardedImage<float> strength = img;
    ImgCannyEdge<float>(img.data(), 40, 24, CRect<int>(0, 0, 40, 24), 5.0f, 50.0f, 3);
    int linked = 0;
    for (int y = 11; y < 17; ++y) linked += img.at(9, y) == 1.0f || img.at(10, y) == 1.0f;
    EXPECT_EQ(linked, 6);
    for (int y = 0; y < 24; ++y)
        for (int x = 25; x < 40; ++x) ASSERT_EQ(img.at(x, y), 0.0f) << x << "," << y;

    // high == low: strengths, not a 0/1 map; the weak lone edge shows.
    ImgCannyEdge<float>(strength.data(), 40, 24, CRect<int>(0, 0, 40, 24), 5.0f, 5.0f, 3);
    float strong = 0.0f;
    float lone = 0.0f;
    for (int y = 3; y < 9; ++y) strong = std::max(strong, std::max(strength.at(9, y), strength.at(10, y)));
    for (int y = 3; y < 21; ++y) lone = std::max(lone, std::max(strength.at(31, y), strength.at(32, y)));
    EXPECT_GE(lone, 5.0f);
    EXPECT_GT(strong, 4.0f * lone);
    for (float v : strength.pixels()) ASSERT_TRUE(v == 0.0f || v >= 5.0f);
}

TEST(ImgCannyEdge, FlatImageHasNoEdgeEvenAtZeroThreshold)
{
    GuardedImage<float> img(12, 12, 5.0f);
    ImgCannyEdge<float>(img.data(), 12, 12, CRect<int>(0, 0, 12, 12), 0.0f, 0.0f, 3);
    for (float v : img.pixels()) ASSERT_EQ(v, 0.0f);
    // Only the region changes.
    GuardedImage<float> part = Step(16, 12, 8, 0.0f, 50.0f);
    ImgCannyEdge<float>(part.data(), 16, 12, CRect<int>(2, 1, 14, 11), 1.0f, 5.0f, 3);
    EXPECT_EQ(part.at(1, 5), 0.0f);
    EXPECT_EQ(part.at(14, 5), 50.0f);
    EXPECT_EQ(part.at(9, 0), 50.0f);
    EXPECT_TRUE(part.GuardsIntact());
}

TEST(ImgShenCastanEdge, CrossingsAtTheStepAndSmoothingLimits)
{
    GuardedImage<float> img = Step(24, 16, 12, 10.0f, 90.0f);
    GuardedImage<float> same = img;
    ImgShenCastanEdge<float>(img.data(), 24, 16, CRect<int>(0, 0, 24, 16), 1.0f, 1.0f, 2.0, 5);
    ImgShenCastanEdge<float>(same.data(), 24, 16, CRect<int>(0, 0, 24, 16), 1.0f, 1.0f, 0.9, 5);
    EXPECT_EQ(img.pixels(), same.pixels()); // b above 0.9 acts as 0.9
    int marked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            if (img.at(x, y) != 0.0f) {
                ++marked;
                EXPECT_GE(img.at(x, y), 1.0f);
                EXPECT_NEAR(x, 11.5, 2.0) << y;
            }
    EXPECT_GT(marked, 0);
    EXPECT_TRUE(img.GuardsIntact());

    // Without smoothing nothing exceeds the smoothed image: no crossing.
    GuardedImage<float> flat = Step(24, 16, 12, 10.0f, 90.0f);
    ImgShenCastanEdge<float>(flat.data(), 24, 16, CRect<int>(0, 0, 24, 16), 1.0f, 4.0f, -1.0, 5);
    for (float v : flat.pixels()) ASSERT_EQ(v, 0.0f);

    // Hysteresis form: a 0/1 map on the same place.
    GuardedImage<float> map = Step(24, 16, 12, 10.0f, 90.0f);
    ImgShenCastanEdge<float>(map.data(), 24, 16, CRect<int>(0, 0, 24, 16), 1.0f, 5.0f, 0.5, 3);
    int ones = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const float v = map.at(x, y);
            ASSERT_TRUE(v == 0.0f || v == 1.0f);
            if (v == 1.0f) {
                ++ones;
                EXPECT_NEAR(x, 11.5, 2.0);
            }
        }
    EXPECT_GT(ones, 0);
}

TEST(ImgShenCastanEdge, LowAtOrBelowZeroMakesEveryQuietPixelWeak)
{
    // Positions without a crossing have strength 0, which is then weak; the
    // strong crossings link nearly the whole region.
    GuardedImage<float> img = Step(20, 12, 10, 10.0f, 90.0f);
    ImgShenCastanEdge<float>(img.data(), 20, 12, CRect<int>(0, 0, 20, 12), -1.0f, 1.0f, 0.5, 3);
    int ones = 0;
    for (float v : img.pixels()) ones += v == 1.0f;
    EXPECT_GT(ones, 20 * 12 * 9 / 10);
}
