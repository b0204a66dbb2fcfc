/*
 * Checks the region statistics of ImgStat on one-row or small images: minimum, maximum, mean,
 * median, sample variance, standard deviation, the combined statistics call and the boundary mean.
 * The cases pin down behaviour at the edges: NaN results that follow from strict comparisons,
 * integer truncation, and the zeros returned for regions that clip to nothing. Row gives the
 * region covering a whole one-row vector.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/imgproc/ImgStat.h"

using VOQ::CRect;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class T> CRect<int> Row(std::vector<T> const& v)
{
    return CRect<int>(0, 0, static_cast<int>(v.size()), 1);
}

} // namespace

TEST(ImgMinMax, StrictComparisonsFromTheFirstPixel)
{
    struct Case {
        std::vector<float> row;
        float min, max; // NaN: expected NaN
    };
    // Strict < and > against a NaN are false. A later NaN is therefore skipped, giving -1 and 7,
    // while a NaN first pixel is never replaced, so both results stay NaN.
    const Case cases[] = {
        {{3, kNaN, -1, 7}, -1, 7},
        {{kNaN, 3, -1}, kNaN, kNaN},
        {{5}, 5, 5},
    };
    for (Case const& c : cases) {
        const int n = static_cast<int>(c.row.size());
        float mn = 0, mx = 0;
        VOQ::ImgMinMax<float>(c.row.data(), n, 1, Row(c.row), &mn, &mx);
        if (std::isnan(c.min)) {
            EXPECT_TRUE(std::isnan(mn) && std::isnan(mx));
        } else {
            EXPECT_EQ(mn, c.min);
            EXPECT_EQ(mx, c.max);
        }
        const float lo = VOQ::ImgMin<float>(c.row.data(), n, 1, Row(c.row));
        const float hi = VOQ::ImgMax<float>(c.row.data(), n, 1, Row(c.row));
        if (std::isnan(c.min)) {
            EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
        } else {
            EXPECT_EQ(lo, c.min);
            EXPECT_EQ(hi, c.max);
        }
    }
    // The bytes are expected to read as -128 and 127 in char.
    const char bytes[2] = {static_cast<char>(0x80), 0x7F};
    char cmin = 0, cmax = 0;
    VOQ::ImgMinMax<char>(bytes, 2, 1, CRect<int>(0, 0, 2, 1), &cmin, &cmax);
    EXPECT_EQ(cmin, -128);
    EXPECT_EQ(cmax, 127);
    const short s[4] = {4, -3, 9, 2};
    EXPECT_EQ(VOQ::ImgMin<short>(s, 2, 2, CRect<int>(0, 0, 2, 2)), -3);
    // The region starts at row 1, so it covers 9 and 2 only.
    EXPECT_EQ(VOQ::ImgMin<short>(s, 2, 2, CRect<int>(0, 1, 2, 2)), 2);
}

TEST(RegionStatistics, EmptyRegionsReadNothing)
{
    // Every region here clips to nothing; a null image shows nothing is read.
    const CRect<int> empties[] = {
        {0, 0, 0, 1}, {5, 0, 9, 1}, {2, 1, 1, 0}, {-9, -9, -1, -1}, {2147483647, 0, 2147483647, 1}};
    for (CRect<int> const& r : empties) {
        double dmin = 1, dmax = 1;
        VOQ::ImgMinMax<double>(nullptr, 3, 1, r, &dmin, &dmax);
        EXPECT_EQ(dmin, 0);
        EXPECT_EQ(dmax, 0);
        EXPECT_EQ(VOQ::ImgMin<float>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgMax<float>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgMean<unsigned char>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgMedian<float>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgVariance<double>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgStdDev<float>(nullptr, 3, 1, r), 0);
        EXPECT_EQ(VOQ::ImgBoundaryMean<char>(nullptr, 3, 1, r), 0);
        float smin = 1, smax = 1, smean = 1;
        double sd = 1;
        VOQ::ImgStatistics<float>(nullptr, 3, 1, r, &smin, &smax, &smean, &sd);
        EXPECT_EQ(smin, 0);
        EXPECT_EQ(smax, 0);
        EXPECT_EQ(sd, 0);
    }
    // The float mean of a region with no pixels is 0 / n: NaN for n = 0.
    EXPECT_TRUE(std::isnan(VOQ::ImgMean<float>(nullptr, 3, 1, CRect<int>(0, 0, 0, 1))));
}

TEST(ImgMean, TruncatedForBytes)
{
    const unsigned char b[2] = {1, 2};
    // (1 + 2) / 2 = 1.5 is truncated to 1. The 9 x 9 region clips to the three pixels, and their
    // sum 764, beyond a byte, still gives 764 / 3 = 254.67, stored as 254.
    EXPECT_EQ(VOQ::ImgMean<unsigned char>(b, 2, 1, CRect<int>(0, 0, 2, 1)), 1);
    const unsigned char full[3] = {255, 255, 254};
    EXPECT_EQ(VOQ::ImgMean<unsigned char>(full, 3, 1, CRect<int>(-4, -4, 9, 9)), 254);
    const float f[4] = {1, 2, 3, 5};
    EXPECT_FLOAT_EQ(VOQ::ImgMean<float>(f, 2, 2, CRect<int>(0, 0, 2, 2)), 2.75f);
}

TEST(ImgMedian, UpperMiddleElement)
{
    struct Case {
        std::vector<float> v;
        float median;
    };
    // The median is element n / 2 after sorting. For 5, 1, 4, 2 that is 1, 2, 4, 5 at index 2,
    // giving 4. With NaNs sorted last, 0, 1, 5, NaN, NaN gives 5.
    const Case cases[] = {
        {{5, 1, 4, 2}, 4},
        {{7}, 7},
        {{3, 1, 2}, 2},
        {{1, 2, 3, 4}, 3},
        // NaNs sort after every number.
        {{kNaN, 1, kNaN, 0, 5}, 5},
    };
    for (Case const& c : cases) {
        const int n = static_cast<int>(c.v.size());
        EXPECT_EQ(VOQ::ImgMedian<float>(c.v.data(), n, 1, Row(c.v)), c.median);
    }
    const float grid[6] = {9, 1, 8, 2, 7, 3};
    // Columns 1 and 2 give 1, 8, 7, 3, sorted 1, 3, 7, 8, and index 2 holds 7.
    EXPECT_EQ(VOQ::ImgMedian<float>(grid, 3, 2, CRect<int>(1, 0, 3, 2)), 7);
}

TEST(ImgVariance, SampleVarianceNeverNegative)
{
    const std::vector<float> v{1, 2, 3, 4};
    // The mean is 2.5, the squared deviations sum to 2.25 + 0.25 + 0.25 + 2.25 = 5, and dividing
    // by n - 1 = 3 gives 5 / 3.
    EXPECT_NEAR(VOQ::ImgVariance<float>(v.data(), 4, 1, Row(v)), 5.0 / 3, 1e-12);
    // One pixel would give 0 / 0 under n - 1, but the expected result is 0.
    EXPECT_EQ(VOQ::ImgVariance<float>(v.data(), 1, 1, CRect<int>(0, 0, 1, 1)), 0);
    const std::vector<double> flat(3, 2.0);
    EXPECT_EQ(VOQ::ImgStdDev<double>(flat.data(), 3, 1, Row(flat)), 0);
}

TEST(ImgStatistics, AllFourInOnePass)
{
    const double v[4] = {1, 2, 3, 4};
    double mn, mx, mean, sd;
    VOQ::ImgStatistics<double>(v, 4, 1, CRect<int>(0, 0, 4, 1), &mn, &mx, &mean, &sd);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 4);
    EXPECT_EQ(mean, 2.5);
    // This is the square root of the sample variance 5 / 3 from the test above.
    EXPECT_NEAR(sd, std::sqrt(5.0 / 3), 1e-12);
    const float one = 6;
    float fmn, fmx, fmean;
    // sd is reused from the first call, so the expected 0 shows a single pixel overwrites it.
    VOQ::ImgStatistics<float>(&one, 1, 1, CRect<int>(0, 0, 1, 1), &fmn, &fmx, &fmean, &sd);
    EXPECT_EQ(fmn, 6);
    EXPECT_EQ(fmean, 6);
    EXPECT_EQ(sd, 0);
}

TEST(ImgBoundaryMean, Ring)
{
    const float ring[9] = {1, 1, 1, 1, 100, 1, 1, 1, 1};
    // Only the eight edge pixels count, so the centre 100 has no effect.
    EXPECT_EQ(VOQ::ImgBoundaryMean<float>(ring, 3, 3, CRect<int>(0, 0, 3, 3)), 1);
    const float row[3] = {2, 4, 6};
    // The row case follows the column rule: (2 + 2 * 4 + 6) / 4 = 4.
    EXPECT_EQ(VOQ::ImgBoundaryMean<float>(row, 3, 1, CRect<int>(0, 0, 3, 1)), 4);
    // One column: inner pixels twice, ends once, over 2 * (height - 1).
    const float col[4] = {1, 2, 3, 4};
    // 1 + 2 * 2 + 2 * 3 + 4 = 15, over 2 * (4 - 1) = 6.
    EXPECT_FLOAT_EQ(VOQ::ImgBoundaryMean<float>(col, 1, 4, CRect<int>(0, 0, 1, 4)), 15.0f / 6);
    const char c[4] = {-3, -4, -4, -4};
    // All four pixels of a 2 x 2 image are on the boundary: -15 / 4 = -3.75 is expected as -3,
    // truncated toward zero.
    EXPECT_EQ(VOQ::ImgBoundaryMean<char>(c, 2, 2, CRect<int>(0, 0, 2, 2)), -3);
}
