#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/Mandelbrot.h"
#include "voq/metrology/WhiteLight.h"

using namespace VOQ;

namespace {

using R = CRect<int>;

// One pixel's scan of a 1 x 1 image; returns (height, contrast).
template <class T> std::pair<float, float> Scan1(const std::vector<T>& s, bool refine)
{
    float h = -1, c = -1;
    ImgWhiteLightVSI<T, float, float>(s.data(), 1, 1, R(0, 0, 1, 1), &h, 1, 1, R(0, 0, 1, 1), &c, 1, 1,
                                      R(0, 0, 1, 1), static_cast<int>(s.size()), refine);
    return {h, c};
}

} // namespace

TEST(WhiteLight, PeaksContrastAndRefinement)
{
    using V = std::vector<unsigned char>;
    EXPECT_EQ(Scan1(V{10, 50, 90, 50, 10}, false), std::make_pair(2.0f, 80.0f));
    EXPECT_EQ(Scan1(V{10, 50, 90, 50, 10}, true), std::make_pair(2.0f, 80.0f));
    EXPECT_NEAR(Scan1(V{10, 50, 90, 70, 10}, true).first, 2.0 + 20.0 / 120.0, 1e-6); // 2.1667
    EXPECT_EQ(Scan1(V{10, 50, 90, 70, 10}, false).first, 2.0f);
    EXPECT_EQ(Scan1(V{90, 50, 60, 70, 10}, true).first, 0.0f);  // first frame: not refined
    EXPECT_EQ(Scan1(V{10, 50, 60, 70, 90}, true).first, 4.0f);  // last frame: not refined
    EXPECT_EQ(Scan1(V{10, 90, 30, 90, 10}, false).first, 1.0f); // tie: the earlier frame
    EXPECT_EQ(Scan1(V{200, 10}, true), std::make_pair(0.0f, 190.0f));
    EXPECT_EQ(Scan1(std::vector<unsigned short>{1000, 60000, 5}, false), std::make_pair(1.0f, 59995.0f));
    // Signed frames: -5 lies below 3.
    EXPECT_EQ(Scan1(std::vector<short>{-5, 3, -7}, false), std::make_pair(1.0f, 10.0f));
    // One frame: only frame 0 is read.
    EXPECT_EQ(Scan1(V{42}, true), std::make_pair(0.0f, 0.0f));
}

TEST(WhiteLight, RegionsAndCounts)
{
    // A 3 x 2 stack of 3 frames; the region is the right column pair.
    const int w = 3, h = 2, n = 3;
    std::vector<unsigned char> frames(w * h * n, 0);
    for (int k = 0; k < n; ++k)
        for (int p = 0; p < w * h; ++p)
            frames[k * w * h + p] = static_cast<unsigned char>(k == (p % 3) ? 100 : 10);
    std::vector<float> hs(4, -1), cs(4, -1);
    ImgWhiteLightVSI<unsigned char, float, float>(frames.data(), w, h, R(1, 0, 3, 2), hs.data(), 2, 2,
                                                  R(0, 0, 2, 2), cs.data(), 2, 2, R(0, 0, 2, 2), n, false);
    EXPECT_EQ(hs, (std::vector<float>{1, 2, 1, 2}));
    EXPECT_EQ(cs, (std::vector<float>{90, 90, 90, 90}));

    // An output region smaller than the source: only what both hold.
    std::vector<float> h1(1, -1), c1(1, -1);
    ImgWhiteLightVSI<unsigned char, float, float>(frames.data(), w, h, R(0, 0, 3, 2), h1.data(), 1, 1,
                                                  R(0, 0, 5, 5), c1.data(), 1, 1, R(0, 0, 1, 1), n, false);
    EXPECT_EQ(h1[0], 0.0f);

    // A count below 1 writes nothing.
    ImgWhiteLightVSI<unsigned char, float, float>(frames.data(), w, h, R(0, 0, 3, 2), hs.data(), 2, 2,
                                                  R(0, 0, 2, 2), cs.data(), 2, 2, R(0, 0, 2, 2), 0, true);
    EXPECT_EQ(hs, (std::vector<float>{1, 2, 1, 2}));
}

TEST(Mandelbrot, CountsAndEdges)
{
    // 4 x 4 over [-2, 2) x [-2, 2): pixel (2, 2) is c = 0; pixel (0, 0) is
    // c = -2 - 2i with |c| >= 2.
    std::vector<float> img(16, -1.0f);
    EXPECT_EQ(ImgMandelbrot<float>(img.data(), 4, 4, R(0, 0, 4, 4), -2, -2, 2, 2, 50), 0);
    EXPECT_EQ(img[2 * 4 + 2], 50.0f);
    EXPECT_EQ(img[0], 0.0f);
    EXPECT_EQ(img[2 * 4 + 0], 0.0f);  // c = -2: |z0|^2 = 4 is not below 4
    EXPECT_EQ(img[2 * 4 + 1], 50.0f); // c = -1 cycles
    // Empty region: the limit, image untouched.
    std::vector<float> keep(4, -1.0f);
    EXPECT_EQ(ImgMandelbrot<float>(keep.data(), 2, 2, R(2, 2, 4, 4), -2, -2, 2, 2, 30), 30);
    for (float v : keep) EXPECT_EQ(v, -1.0f);
    // x1 = x0: a real span of 1; a limit of 0 gives 0 everywhere.
    EXPECT_EQ(ImgMandelbrot<float>(keep.data(), 2, 2, R(0, 0, 2, 2), 0, 0, 0, 0.5, 20), 4);
    EXPECT_EQ(keep[0], 20.0f); // c = 0
    EXPECT_EQ(keep[1], 4.0f);  // c = 0.5: 0.5, 0.75, 1.0625, 1.6289, then 3.15
    EXPECT_EQ(ImgMandelbrot<float>(keep.data(), 2, 2, R(0, 0, 2, 2), 0, 0, 0, 0.5, 0), 0);
    for (float v : keep) EXPECT_EQ(v, 0.0f);
}
