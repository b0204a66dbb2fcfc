/*
 * Checks the pixel-mapping templates of ImgMap on tiny hand-built images whose results can be
 * worked out by hand: subpixel reads, weighted blending, row and column gradients, clamping,
 * linear range mapping and gamma. Each call passes an image buffer with its width, height and a
 * CRect region, and the test compares the written pixels. GuardedImage buffers also check that
 * nothing was written beyond the image. Tables of cases drive most tests, and each failure message
 * names the case's coordinates or step.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgproc/ImgMap.h"

using VOQ::CRect;
using VOQTest::GuardedImage;

TEST(ImgGetSubpixel, BilinearSamples)
{
    // The 2 x 2 image is row-major: (0,0)=0, (1,0)=10, (0,1)=20, (1,1)=30.
    const float img[4] = {0, 10, 20, 30};
    const CRect<int> all(0, 0, 2, 2);
    struct Case {
        double x, y;
        bool ok;
        float value;
    };
    // Expected values are worked by hand. (1.7, 0.3) expects 16 = 10 + 0.3 * (30 - 10), column 1
    // interpolated along y alone. (-0.5, 0) expects -5, continuing the 0-to-10 slope of row 0 half
    // a pixel to the left. Points at 2 or beyond, NaN and huge values are refused.
    const Case cases[] = {
        {0.5, 0.5, true, 15},
        {0.25, 0, true, 2.5f},
        {1.7, 0.3, true, 16},
        {1, 1, true, 30},
        {0, 1.5, true, 20},
        {-0.5, 0, true, -5},
        {2, 0, false, 0},
        {0, 2, false, 0},
        // Before the image's first column or row: nothing to read there.
        {-1.5, 0, false, 0},
        {0, -1.2, false, 0},
        {std::nan(""), 0, false, 0},
        {1e300, 0, false, 0},
        {0, -1e300, false, 0},
    };
    for (Case const& c : cases) {
        // -99 is a marker that shows a refused read leaves the output untouched.
        float v = -99;
        EXPECT_EQ(VOQ::ImgGetSubpixel<float>(img, 2, 2, all, c.x, c.y, &v), c.ok) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(v, c.ok ? c.value : -99) << c.x << "," << c.y;
    }
    // One column left of a region that starts at column 1 uses column 0.
    float v = 0;
    // x = 0.5 expects 5, halfway between column 0 (0) and column 1 (10), so x is taken in image
    // coordinates even though the region begins at column 1.
    EXPECT_TRUE(VOQ::ImgGetSubpixel<float>(img, 2, 2, CRect<int>(1, 0, 2, 2), 0.5, 0, &v));
    EXPECT_FLOAT_EQ(v, 5);

    const unsigned short us[4] = {10, 11, 10, 11};
    unsigned short u = 0;
    // 10 + 0.9 * (11 - 10) = 10.9. Rows 0 and 1 are equal, so y = 0.5 adds nothing.
    EXPECT_TRUE(VOQ::ImgGetSubpixel<unsigned short>(us, 2, 2, all, 0.9, 0.5, &u));
    EXPECT_EQ(u, 10); // 10.9 truncated
}

TEST(ImgBlend, WeightsAndRounding)
{
    struct Case {
        unsigned char s, d;
        double a, b;
        unsigned char expect;
    };
    // Each case expects a * s + b * d, rounded and held to the byte range: 0.5 * 255 = 127.5 gives
    // 128, 2 * 200 = 400 gives 255, -1 * 10 gives 0, and 3 + 4 = 7. A NaN weight gives 0.
    const Case cases[] = {
        {255, 0, 0.5, 0.5, 128}, {200, 7, 2, 0, 255},        {10, 20, -1, 0, 0},
        {3, 4, 1, 1, 7},         {9, 9, std::nan(""), 1, 0},
    };
    for (Case const& c : cases) {
        unsigned char d = c.d;
        VOQ::ImgBlend<unsigned char>(&c.s, 1, 1, CRect<int>(0, 0, 1, 1), &d, 1, 1, CRect<int>(0, 0, 1, 1),
                                     c.a, c.b);
        EXPECT_EQ(d, c.expect);
    }
    const float src[2] = {1, 2};
    GuardedImage<float> dst(2, 1, std::vector<float>{10, 20});
    // 3 * 1 - 0.5 * 10 = -2 and 3 * 2 - 0.5 * 20 = -4. The 9 x 9 destination region is larger than
    // the 2 x 1 image, so the intact guards show the writes were clipped to the image.
    VOQ::ImgBlend<float, float>(src, 2, 1, CRect<int>(0, 0, 2, 1), dst.data(), 2, 1, CRect<int>(0, 0, 9, 9),
                                3, -0.5);
    EXPECT_EQ(dst.pixels(), (std::vector<float>{-2, -4}));
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(ImgGradient, RowDifferences)
{
    struct Case {
        int step;
        std::vector<float> row, expect;
    };
    // Step 1 gives row[i] - row[i-1], and step 2 gives row[i+1] - row[i-1], such as 9 - 1 = 8.
    // Step 3 gives row[i+1] - row[i-2], as in 16 - 1 = 15 and 25 - 4 = 21. Positions where the
    // span leaves the row get 0, and step 0 behaves like step 1.
    const Case cases[] = {
        {1, {1, 4, 9, 16}, {0, 3, 5, 7}},          {2, {1, 4, 9, 16}, {0, 8, 12, 0}},
        {0, {1, 4, 9, 16}, {0, 3, 5, 7}},          {3, {1, 4}, {0, 0}},
        {3, {1, 4, 9, 16, 25}, {0, 0, 15, 21, 0}},
    };
    for (Case const& c : cases) {
        const int n = static_cast<int>(c.row.size());
        // In place along a row.
        GuardedImage<float> x(n, 1, c.row);
        // One row of n pixels run along x must match one column of n pixels run along y.
        VOQ::ImgGradientX<float>(x.data(), n, 1, CRect<int>(0, 0, n, 1), c.step);
        EXPECT_EQ(x.pixels(), c.expect) << "step " << c.step;
        // In place along a column.
        GuardedImage<float> y(1, n, c.row);
        VOQ::ImgGradientY<float>(y.data(), 1, n, CRect<int>(0, 0, 1, n), c.step);
        EXPECT_EQ(y.pixels(), c.expect) << "step " << c.step;
        // Into a destination.
        GuardedImage<float> dx(n, 1, 0.0f);
        // The two-type overloads read c.row and write into a separate destination, and must give
        // the same values as the in-place forms.
        VOQ::ImgGradientX<float, float>(c.row.data(), n, 1, CRect<int>(0, 0, n, 1), dx.data(), n, 1,
                                        CRect<int>(0, 0, n, 1), c.step);
        EXPECT_EQ(dx.pixels(), c.expect);
        GuardedImage<float> dy(1, n, 0.0f);
        VOQ::ImgGradientY<float, float>(c.row.data(), 1, n, CRect<int>(0, 0, 1, n), dy.data(), 1, n,
                                        CRect<int>(0, 0, 1, n), c.step);
        EXPECT_EQ(dy.pixels(), c.expect);
        EXPECT_TRUE(x.GuardsIntact() && y.GuardsIntact() && dx.GuardsIntact() && dy.GuardsIntact());
    }
}

TEST(ImgGradient, RegionsAndSmallDestinations)
{
    // 4 x 2 image; the region covers columns 1..3 only.
    GuardedImage<float> img(4, 2, std::vector<float>{100, 1, 2, 4, 100, 3, 5, 9});
    // Column 1, the region's first column, gets 0 instead of a difference with column 0 outside
    // the region, and column 0 keeps its 100s.
    VOQ::ImgGradientX<float>(img.data(), 4, 2, CRect<int>(1, 0, 4, 2), 1);
    EXPECT_EQ(img.pixels(), (std::vector<float>{100, 0, 1, 2, 100, 0, 2, 4}));
    // A destination smaller than the source region receives only what fits.
    const std::vector<float> src{1, 2, 4, 8, 16, 32};
    GuardedImage<float> dst(2, 1, -1.0f);
    // The source row 0 gradient is 0, 2 - 1, 4 - 2. Only its first two values fit the 2 x 1
    // destination, and row 1 is dropped.
    VOQ::ImgGradientX<float, float>(src.data(), 3, 2, CRect<int>(0, 0, 3, 2), dst.data(), 2, 1,
                                    CRect<int>(0, 0, 2, 1), 1);
    EXPECT_EQ(dst.pixels(), (std::vector<float>{0, 1}));
    EXPECT_TRUE(dst.GuardsIntact());
    GuardedImage<float> dsty(2, 1, -1.0f);
    // The destination holds only source row 0, and the y gradient of a first row has no row above
    // it, so both values are 0.
    VOQ::ImgGradientY<float, float>(src.data(), 3, 2, CRect<int>(0, 0, 3, 2), dsty.data(), 2, 1,
                                    CRect<int>(0, 0, 2, 1), 1);
    EXPECT_EQ(dsty.pixels(), (std::vector<float>{0, 0}));
    EXPECT_TRUE(dsty.GuardsIntact());
}

TEST(ImgClamp, OrdersItsBounds)
{
    GuardedImage<float> img(4, 1, std::vector<float>{0, 3, 9, std::nanf("")});
    // The bounds are passed as 5, 1 and expected to act as [1, 5]. The NaN pixel is expected to
    // pass through unchanged.
    VOQ::ImgClamp<float>(img.data(), 4, 1, CRect<int>(0, 0, 4, 1), 5, 1);
    EXPECT_EQ(img.at(0, 0), 1);
    EXPECT_EQ(img.at(1, 0), 3);
    EXPECT_EQ(img.at(2, 0), 5);
    EXPECT_TRUE(std::isnan(img.at(3, 0)));
}

TEST(ImgLinear, RisingMapping)
{
    const std::vector<float> in{9, 10, 10.5f, 11, 50, std::nanf("")};
    std::vector<unsigned char> out(in.size(), 7);
    const int n = static_cast<int>(in.size());
    // The source range 10..10 is flat, and 10.5 expects 100, halfway up 0..200. This places 10 at
    // the bottom and 11 at the top, although the output bounds are passed as 200, 0. Values below
    // the range, above it or NaN expect the ends or 0.
    VOQ::ImgLinear<float, unsigned char>(in.data(), n, 1, CRect<int>(0, 0, n, 1), out.data(), n, 1,
                                         CRect<int>(0, 0, n, 1), 10, 10, 200, 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 100, 200, 200, 0}));

    const float q = 0.25f;
    float r = 0;
    // Output bounds 1, 0 still map 0.25 to 0.25, so the mapping rises.
    VOQ::ImgLinear<float, float>(&q, 1, 1, CRect<int>(0, 0, 1, 1), &r, 1, 1, CRect<int>(0, 0, 1, 1), 0, 1, 1,
                                 0);
    EXPECT_FLOAT_EQ(r, 0.25f);

    // A flat range at the top of the source type widens without wrapping.
    const std::vector<unsigned short> us{65534, 65535};
    std::vector<unsigned char> ub(2, 7);
    // Both pixels expect 10, the low output: 65534 lies below the range and 65535 is its bottom.
    VOQ::ImgLinear<unsigned short, unsigned char>(us.data(), 2, 1, CRect<int>(0, 0, 2, 1), ub.data(), 2, 1,
                                                  CRect<int>(0, 0, 2, 1), 65535, 65535, 10, 250);
    EXPECT_EQ(ub, (std::vector<unsigned char>{10, 10}));
    const std::vector<unsigned short> ramp{0, 500, 1000, 2000};
    // Only the first two of the four ramp values fit the 2 x 1 destination. 500 maps to 127.5,
    // stored as 127.
    VOQ::ImgLinear<unsigned short, unsigned char>(ramp.data(), 4, 1, CRect<int>(0, 0, 4, 1), ub.data(), 2, 1,
                                                  CRect<int>(0, 0, 2, 1), 0, 1000, 0, 255);
    EXPECT_EQ(ub, (std::vector<unsigned char>{0, 127}));
}

TEST(ImgGamma, KeepsTheRegionRange)
{
    const std::vector<unsigned char> src{0, 128, 255};
    std::vector<unsigned char> dst(3, 9);
    // The region's own minimum 0 and maximum 255 bound the curve: (128 / 255)^2 * 255 = 64.25,
    // stored as 64, and the ends stay fixed.
    VOQ::ImgGamma<unsigned char, unsigned char>(src.data(), 3, 1, CRect<int>(0, 0, 3, 1), dst.data(), 3, 1,
                                                CRect<int>(0, 0, 3, 1), 2.0);
    EXPECT_EQ(dst, (std::vector<unsigned char>{0, 64, 255}));

    // Gamma 1 or a flat region: the destination is not written.
    const std::vector<float> flat{3, 3};
    std::vector<float> fd{7, 8};
    VOQ::ImgGamma<float, float>(flat.data(), 2, 1, CRect<int>(0, 0, 2, 1), fd.data(), 2, 1,
                                CRect<int>(0, 0, 2, 1), 0.5);
    EXPECT_EQ(fd, (std::vector<float>{7, 8}));
    const std::vector<float> ramp{1, 2, 5};
    VOQ::ImgGamma<float, float>(ramp.data(), 3, 1, CRect<int>(0, 0, 3, 1), fd.data(), 2, 1,
                                CRect<int>(0, 0, 2, 1), 1.0);
    EXPECT_EQ(fd, (std::vector<float>{7, 8}));
    // Float: ((v - m) / (M - m))^g * (M - m) + m; only what fits the destination.
    VOQ::ImgGamma<float, float>(ramp.data(), 3, 1, CRect<int>(0, 0, 3, 1), fd.data(), 2, 1,
                                CRect<int>(0, 0, 2, 1), 2.0);
    // With m = 1 and M = 5, the value 2 gives (1 / 4)^2 * 4 + 1 = 1.25. The value 5 is never read
    // because the destination holds two pixels.
    EXPECT_FLOAT_EQ(fd[0], 1);
    EXPECT_FLOAT_EQ(fd[1], 1.25f);

    // A negative gamma sends the minimum to infinity: the byte is held to 255.
    VOQ::ImgGamma<unsigned char, unsigned char>(src.data(), 3, 1, CRect<int>(0, 0, 3, 1), dst.data(), 3, 1,
                                                CRect<int>(0, 0, 3, 1), -1.0);
    // 255 maps to (1)^-1 * 255 = 255, the same byte as the infinite minimum.
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[2], 255);
}
