/*
 * Tests ImgAllFocus, which fuses two float images of one scene into a destination buffer. A
 * textured scene and its box-blurred copy are cut into two inputs, each sharp on the opposite
 * half. The first test expects the fused result to be far closer to the sharp scene than either
 * input. The second expects uniform inputs, which hold no texture to match, to make the call
 * return false.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/imgwarp/ImgAllFocus.h"

using namespace VOQ;

namespace {
using R = CRect<int>;

// A richly textured scene: sums of sinusoids with sharp checker detail.
std::vector<float> Scene(int w, int h)
{
    // Sinusoids whose phases depend on the other axis give smooth, non-repeating variation, and
    // the ±25 term flips on a 4-pixel checker, adding the fine detail that the blur removes.
    std::vector<float> img(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[y * w + x] = static_cast<float>(120 + 50 * std::sin(x * 0.21 + std::cos(y * 0.13) * 3) +
                                                40 * std::cos(y * 0.17 + std::sin(x * 0.07) * 4) +
                                                (((x / 4) + (y / 4)) % 2 ? 25 : -25));
    return img;
}

// Box blur of radius 3, edges clamped.
std::vector<float> Blur(const std::vector<float>& s, int w, int h)
{
    std::vector<float> out(s.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            // The 7×7 window always counts 49 samples, because clamping repeats edge pixels
            // instead of dropping them.
            for (int j = -3; j <= 3; ++j)
                for (int i = -3; i <= 3; ++i) {
                    const int xx = std::min(w - 1, std::max(0, x + i)),
                              yy = std::min(h - 1, std::max(0, y + j));
                    sum += s[yy * w + xx];
                    ++n;
                }
            out[y * w + x] = static_cast<float>(sum / n);
        }
    return out;
}
} // namespace

TEST(ImgAllFocus, SharpHalvesWin)
{
    const int w = 300, h = 300;
    const auto sharp = Scene(w, h);
    const auto blurred = Blur(sharp, w, h);
    // Image 1 sharp on the left, blurred on the right; image 2 the opposite.
    std::vector<float> a(w * h), b(w * h), d(w * h, -1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            a[y * w + x] = x < w / 2 ? sharp[y * w + x] : blurred[y * w + x];
            b[y * w + x] = x < w / 2 ? blurred[y * w + x] : sharp[y * w + x];
        }
    ASSERT_TRUE(ImgAllFocus<float>(a.data(), w, h, R(0, 0, w, h), b.data(), w, h, R(0, 0, w, h), d.data(), w,
                                   h, R(0, 0, w, h)));
    double errFused = 0, errA = 0, errB = 0;
    int n = 0;
    // A 20-pixel border and the columns within 11 of the seam at x = 150 are left out, so only
    // pixels clearly inside one half are scored.
    for (int y = 20; y < h - 20; ++y)
        for (int x = 20; x < w - 20; ++x) {
            if (std::abs(x - w / 2) < 12) continue;
            const int i = y * w + x;
            errFused += std::fabs(d[i] - sharp[i]);
            errA += std::fabs(a[i] - sharp[i]);
            errB += std::fabs(b[i] - sharp[i]);
            ++n;
        }
    // Each input is wrong over half the scored area, so the fused error must stay under 30% of
    // either input's error.
    EXPECT_LT(errFused, 0.3 * errA);
    EXPECT_LT(errFused, 0.3 * errB);
}

TEST(ImgAllFocus, FlatImagesFailToAlign)
{
    // Every pixel of both images is 5, so the call is expected to fail and return false.
    std::vector<float> a(200 * 200, 5.0f), b(200 * 200, 5.0f), d(200 * 200, 1.0f);
    EXPECT_FALSE(ImgAllFocus<float>(a.data(), 200, 200, R(0, 0, 200, 200), b.data(), 200, 200,
                                    R(0, 0, 200, 200), d.data(), 200, 200, R(0, 0, 200, 200)));
}
