/*
 * Tests ImgComplete, which fills each pixel whose weight is at or below zero with an
 * inverse-squared-distance mean of the valid pixels around its hole. It checks hand-worked sums
 * and compares against Reference, a slow direct version. Each image sits in a GuardedImage, and
 * GuardsIntact checks that nothing was written outside it. The cases cover holes that touch only
 * at a corner, a hole at the region's edge, NaN values and weights, unsigned char truncation,
 * signed char weights, and regions that are outside the image or empty.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/segment/ImgComplete.h"

using namespace VOQ;
using VOQTest::GuardedImage;

namespace {

// Reference: 4-connected holes of the weights (<= 0), each pixel the Shepard
// mean of the valid pixels 8-adjacent to its hole.
std::vector<float> Reference(std::vector<float> img, const std::vector<float>& wt, int w, int h)
{
    // lab holds each pixel's hole number, 0 for none. src keeps the input values, so a filled
    // pixel never feeds a later hole.
    std::vector<int> lab(img.size(), 0);
    int n = 0;
    const std::vector<float> src = img;
    for (int s = 0; s < w * h; ++s) {
        // A NaN weight fails both wt <= 0 and wt > 0, so it neither starts a hole nor serves as a
        // source.
        if (!(wt[s] <= 0) || lab[s]) continue;
        ++n;
        std::vector<int> hole;
        // A breadth-first flood over the four edge neighbours gathers every pixel of hole n.
        std::queue<int> q;
        q.push(s);
        lab[s] = n;
        while (!q.empty()) {
            const int p = q.front();
            q.pop();
            hole.push_back(p);
            const int x = p % w, y = p / w;
            const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& c : nb) {
                if (c[0] < 0 || c[1] < 0 || c[0] >= w || c[1] >= h) continue;
                const int k = c[1] * w + c[0];
                if (wt[k] <= 0 && !lab[k]) {
                    lab[k] = n;
                    q.push(k);
                }
            }
        }
        std::vector<int> border;
        // Sources are the positive-weight pixels with a pixel of hole n among their eight
        // neighbours. A source's own label is 0, so the 3x3 scan needs no centre skip.
        for (int k = 0; k < w * h; ++k) {
            if (!(wt[k] > 0)) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = k % w + dx, y = k / w + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h && lab[y * w + x] == n) touches = true;
                }
            if (touches) border.push_back(k);
        }
        // A hole with no valid neighbour keeps its values.
        if (border.empty()) continue;
        for (int p : hole) {
            double s1 = 0, s2 = 0;
            // Each weight is 1 over the squared distance, never a division by zero since no source
            // lies in the hole. A 4-neighbour weighs 1 and a diagonal weighs 1/2.
            for (int b : border) {
                const double dx = p % w - b % w, dy = p / w - b / w;
                s1 += src[b] / (dx * dx + dy * dy);
                s2 += 1 / (dx * dx + dy * dy);
            }
            img[p] = static_cast<float>(s1 / s2);
        }
    }
    return img;
}

} // namespace

TEST(ImgComplete, OnePixelHoleTakesEdgesPlusHalfTheCornersOverSix)
{
    // Edge neighbours 1 + 2 + 3 + 4 = 10 at weight 1, corners 2 + 4 + 6 + 8 = 20 at weight 1/2, so
    // the total weight is 6 and the result is 20 / 6. The 99 in the hole plays no part.
    GuardedImage<float> img(3, 3, std::vector<float>{2, 1, 4, 2, 99, 3, 6, 4, 8}, -9.0f);
    const std::vector<float> wt = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    ImgComplete(img.data(), wt.data(), 3, 3, CRect<int>(0, 0, 3, 3));
    EXPECT_EQ(img.at(1, 1), static_cast<float>((10 + 20 / 2.0) / 6));
    EXPECT_EQ(img.at(0, 0), 2.0f);
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgComplete, UnsignedCharTruncatesTheMean)
{
    // (4 * 128 + (128 + 128 + 128 + 127) / 2) / 6 = 127.92
    GuardedImage<unsigned char> img(3, 3,
                                    std::vector<unsigned char>{128, 128, 128, 128, 0, 128, 128, 128, 127});
    // A weight of -2 marks a hole just as 0 does.
    const std::vector<float> wt = {1, 1, 1, 1, -2, 1, 1, 1, 1};
    ImgComplete(img.data(), wt.data(), 3, 3, CRect<int>(0, 0, 3, 3));
    EXPECT_EQ(img.at(1, 1), 127);
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgComplete, HoleOnTheRegionsEdgeReadsOnlyInsideTheRegion)
{
    GuardedImage<float> img(3, 1, std::vector<float>{1000, 0, 20}, -9.0f);
    const std::vector<float> wt = {1, 0, 1};
    // The region spans columns 1 and 2 only, so the 1000 in column 0 is not a source although it
    // neighbours the hole, and the hole takes 20 alone.
    ImgComplete(img.data(), wt.data(), 3, 1, CRect<int>(1, 0, 3, 1));
    EXPECT_EQ(img.pixels(), (std::vector<float>{1000, 20, 20}));
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgComplete, CornerTouchingHolesAreSeparate)
{
    const std::vector<float> px = {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 0, 12, 13, 14, 15, 16};
    // The holes at (1, 1) and (2, 2) touch only diagonally, so they are two 4-connected holes and
    // neither is a source for the other.
    const std::vector<float> wt = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    GuardedImage<float> img(4, 4, px, -9.0f);
    ImgComplete(img.data(), wt.data(), 4, 4, CRect<int>(0, 0, 4, 4));
    // Hole (1, 1): its seven valid neighbours; (2, 1) and (1, 2) border both.
    const double s1 = 2 + 5 + 7 + 10 + (1 + 3 + 9) / 2.0, s2 = 4 + 3 / 2.0;
    EXPECT_EQ(img.at(1, 1), static_cast<float>(s1 / s2));
    EXPECT_EQ(img.pixels(), Reference(px, wt, 4, 4));
}

TEST(ImgComplete, NaNValuesSpreadButNaNWeightsAreNeitherHoleNorSource)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuardedImage<float> a(4, 1, std::vector<float>{10, 500, 0, 30}, -9.0f);
    // Pixel 1's NaN weight keeps its 500 and keeps it out of the mean, so hole pixel 2 takes 30
    // from pixel 3 alone.
    const std::vector<float> wa = {1, nan, 0, 1};
    ImgComplete(a.data(), wa.data(), 4, 1, CRect<int>(0, 0, 4, 1));
    EXPECT_EQ(a.pixels(), (std::vector<float>{10, 500, 30, 30}));

    // A NaN source value makes the weighted mean NaN.
    GuardedImage<float> b(3, 1, std::vector<float>{nan, 0, 4}, -9.0f);
    const std::vector<float> wb = {1, 0, 1};
    ImgComplete(b.data(), wb.data(), 3, 1, CRect<int>(0, 0, 3, 1));
    EXPECT_TRUE(std::isnan(b.at(1, 0)));
    EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
}

TEST(ImgComplete, NothingToFillFrom)
{
    const std::vector<float> px = {1, 2, 3, 4};
    GuardedImage<float> img(2, 2, px, -9.0f);
    // Every weight is <= 0, so the single hole has no source and the image stays as it was.
    const std::vector<float> none = {0, -1, 0, 0};
    ImgComplete(img.data(), none.data(), 2, 2, CRect<int>(0, 0, 2, 2));
    EXPECT_EQ(img.pixels(), px);
    const std::vector<float> some = {1, 0, 1, 1};
    // A region wholly outside the image and one of zero width both change nothing.
    ImgComplete(img.data(), some.data(), 2, 2, CRect<int>(5, 5, 9, 9));
    ImgComplete(img.data(), some.data(), 2, 2, CRect<int>(1, 0, 1, 2));
    EXPECT_EQ(img.pixels(), px);
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgComplete, CharWeightsAreSignedBytes)
{
    GuardedImage<float> img(4, 1, std::vector<float>{8, 0, 0, 16}, -9.0f);
    // 200 read as a signed byte is negative, so pixels 1 and 2 form one hole fed by 8 and 16.
    // Pixel 1 gets 12 / 1.25 = 9.6.
    const std::vector<char> wt = {1, static_cast<char>(200), -3, 100};
    ImgComplete(img.data(), wt.data(), 4, 1, CRect<int>(0, 0, 4, 1));
    // Pixel 1: 8 at d2 1, 16 at d2 4; pixel 2 the mirror image.
    EXPECT_EQ(img.pixels(), (std::vector<float>{8, static_cast<float>((8 + 16 / 4.0) / 1.25),
                                                static_cast<float>((8 / 4.0 + 16) / 1.25), 16}));
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgComplete, MatchesTheReferenceOnRandomHoles)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> val(0, 100);
    // Each pixel is missing with probability 0.4, which gives holes of many shapes and sizes. Each
    // result must match Reference within 1e-4.
    std::bernoulli_distribution missing(0.4);
    const int w = 19, h = 13;
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<float> px(static_cast<size_t>(w) * h), wt(px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            px[i] = val(gen);
            wt[i] = missing(gen) ? 0.0f : 1.0f;
        }
        GuardedImage<float> img(w, h, px, -9.0f);
        ImgComplete(img.data(), wt.data(), w, h, CRect<int>(0, 0, w, h));
        const std::vector<float> ref = Reference(px, wt, w, h);
        for (size_t i = 0; i < px.size(); ++i) ASSERT_NEAR(img.data()[i], ref[i], 1e-4f) << trial << " " << i;
        EXPECT_TRUE(img.GuardsIntact());
    }
}
