/*
 * Checks histogram counting, histogram equalisation, two threshold pickers and percentile clamping
 * on small vectors laid out as one-row or square images. The expected bins and values are worked
 * by hand, together with the edge cases: ROIs partly or wholly outside, degenerate ranges, zero or
 * negative bin counts, and NaN or infinite pixels and fractions.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/imgproc/ImgHistogram.h"

using VOQ::CRect;

namespace {

// A one-row ROI spanning the whole vector.
template <class T> CRect<int> Row(std::vector<T> const& v)
{
    return CRect<int>(0, 0, static_cast<int>(v.size()), 1);
}

} // namespace

TEST(ImgHistogram, EndsOfTheRangeAndBeyond)
{
    // The registration's use: a row of distances, its own range, 1000 bins.
    const std::vector<double> d{0.0, 2.0, 1.25, 0.75, 2.0};
    std::vector<int> c(1000, -1);
    // Over [0, 2] with 1000 bins a value goes to bin value / 2 × 1000: 1.25 to 625 and 0.75 to
    // 375, while the maximum 2.0 falls in the last bin, not one past it.
    VOQ::ImgHistogram<double>(d.data(), 5, 1, Row(d), 0.0, 2.0, c.data(), 1000);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[999], 2);
    EXPECT_EQ(c[625], 1);
    EXPECT_EQ(c[375], 1);
    int total = 0;
    for (int v : c) total += v;
    EXPECT_EQ(total, 5);

    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> f{-inf, -0.1f, 0.0f, 0.99f, 1.0f, 1e30f, inf, std::nanf("")};
    std::vector<int> fc(4, -1);
    // Values below the range go to bin 0 and values above it to bin 3; 0.99 × 4 = 3.96 also lands
    // in bin 3.
    VOQ::ImgHistogram<float>(f.data(), 8, 1, Row(f), 0.0f, 1.0f, fc.data(), 4);
    EXPECT_EQ(fc, (std::vector<int>{4, 0, 0, 4})); // NaN counts in bin 0
}

TEST(ImgHistogram, EveryByteInItsOwnBin)
{
    std::vector<unsigned char> b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<unsigned char>(i);
    std::vector<int> c(256, 0);
    // With range 0..255 and 256 bins, 255 falls in the last bin like the other end values.
    VOQ::ImgHistogram<unsigned char>(b.data(), 16, 16, CRect<int>(0, 0, 16, 16), 0, 255, c.data(), 256);
    EXPECT_EQ(c, std::vector<int>(256, 1));
}

TEST(ImgHistogram, RangeBinsAndRegion)
{
    const std::vector<float> f{1, 2, 3, 4};
    // max <= min, or no bins: counts untouched, stale values included.
    for (auto range : {std::pair<float, float>{2, 2}, {3, 1}, {std::nanf(""), 1}}) {
        std::vector<int> c{7, 8};
        VOQ::ImgHistogram<float>(f.data(), 2, 2, CRect<int>(0, 0, 2, 2), range.first, range.second, c.data(),
                                 2);
        EXPECT_EQ(c, (std::vector<int>{7, 8}));
    }
    // Zero or negative bin counts write nothing, not even the first int.
    for (int n : {0, -5}) {
        int guard = 42;
        VOQ::ImgHistogram<float>(f.data(), 2, 2, CRect<int>(0, 0, 2, 2), 0, 1, &guard, n);
        EXPECT_EQ(guard, 42);
    }
    // Partly outside: only the pixels inside; wholly outside: cleared, nothing counted.
    std::vector<int> c{7, 8};
    // The ROI clips to column 1, pixels 2 and 4; over [0, 4] with two bins both go to bin 1, and
    // the stale 7 and 8 are cleared first.
    VOQ::ImgHistogram<float>(f.data(), 2, 2, CRect<int>(1, -3, 5, 9), 0, 4, c.data(), 2);
    EXPECT_EQ(c, (std::vector<int>{0, 2}));
    // A ROI starting at x = 2 lies wholly outside, yet the counts are still zeroed.
    VOQ::ImgHistogram<float>(f.data(), 2, 2, CRect<int>(2, 0, 5, 2), 0, 4, c.data(), 2);
    EXPECT_EQ(c, (std::vector<int>{0, 0}));
}

TEST(ImgHistoEqu, LookupUsesNMinusOne)
{
    std::vector<float> img(6, 0.5f);
    // Every pixel is counted in bin 2 of 4 but maps to 0, so the lookup lands on a lower bin than
    // the counting did.
    VOQ::ImgHistoEqu<float>(img.data(), 3, 2, CRect<int>(0, 0, 3, 2), 0.0f, 1.0f, 4);
    EXPECT_EQ(img, std::vector<float>(6, 0.0f));

    // Over [0, 3] with 4 bins the counts are 2, 1, 1, 2 (9 and -9 at the
    // ends), the cumulative fractions 2/6, 3/6, 4/6, 1.
    std::vector<float> ramp{0, 1, 2, 3, 9, -9};
    // A pixel becomes min + cumulative fraction × (max − min): 1 becomes 3/6 × 3 = 1.5, and 9 and
    // -9 take the end bins, 3 and 1.
    VOQ::ImgHistoEqu<float>(ramp.data(), 6, 1, CRect<int>(0, 0, 6, 1), 0.0f, 3.0f, 4);
    const std::vector<float> expect{1.0f, 1.5f, 2.0f, 3.0f, 3.0f, 1.0f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(ramp[i], expect[i]) << i;

    // Nothing to do: no range, no bins, no pixels.
    std::vector<float> keep{1, 2};
    VOQ::ImgHistoEqu<float>(keep.data(), 2, 1, CRect<int>(0, 0, 2, 1), 1.0f, 1.0f, 4);
    VOQ::ImgHistoEqu<float>(keep.data(), 2, 1, CRect<int>(0, 0, 2, 1), 0.0f, 4.0f, 0);
    // A ROI with left past right has no pixels.
    VOQ::ImgHistoEqu<float>(keep.data(), 2, 1, CRect<int>(2, 0, 0, 1), 0.0f, 4.0f, 4);
    EXPECT_EQ(keep, (std::vector<float>{1, 2}));
}

TEST(ImgThre_TwoPeak, PeakBinsLowerEdges)
{
    const std::vector<float> flat(5, 3.5f);
    // A flat image returns its own value.
    EXPECT_EQ(VOQ::ImgThre_TwoPeak<float>(flat.data(), 5, 1, Row(flat)), 3.5f);
    const float expect = static_cast<float>(2 + 8.0 * 255 / 512);
    const std::vector<float> moreLow{2, 2, 2, 10};
    const std::vector<float> moreHigh{2, 10, 10, 10};
    // The expected value lies halfway between 2 and 2 + 8 × 255/256, the lower edges of the first
    // and last of 256 bins over [2, 10]; it is the same whichever peak holds more pixels.
    EXPECT_FLOAT_EQ(VOQ::ImgThre_TwoPeak<float>(moreLow.data(), 4, 1, Row(moreLow)), expect);
    EXPECT_FLOAT_EQ(VOQ::ImgThre_TwoPeak<float>(moreHigh.data(), 4, 1, Row(moreHigh)), expect);
    // An empty ROI returns 0 without reading, so a null image pointer is allowed.
    EXPECT_EQ(VOQ::ImgThre_TwoPeak<float>(nullptr, 4, 1, CRect<int>(4, 0, 8, 1)), 0);
}

TEST(ImgThre_TwoPeak, LargeCountsDoNotOverflowTheWeights)
{
    // First peak at bin 0 with 60,000 pixels; bin 255 holds 50,000 (weight
    // 255^2 * 50,000 > 2^31) and bin 128 holds 55,000 (smaller weight). In 32
    // bits the far bin's weight would wrap and lose.
    std::vector<float> img;
    img.insert(img.end(), 60000, 0.0f);
    img.insert(img.end(), 55000, 128.0f);
    img.insert(img.end(), 50000, 255.0f);
    const int n = static_cast<int>(img.size());
    const float t = VOQ::ImgThre_TwoPeak<float>(img.data(), n, 1, CRect<int>(0, 0, n, 1));
    // Halfway between the lower edges of bin 0 and bin 255 over [0, 255].
    EXPECT_FLOAT_EQ(t, static_cast<float>(255.0 * 255 / 512));
}

TEST(ImgThre_IterSel, SelectsBetweenClasses)
{
    const std::vector<unsigned char> two{10, 11, 11, 10};
    // The threshold of {10, 11} is 10, the lower class's value.
    EXPECT_EQ(VOQ::ImgThre_IterSel<unsigned char>(two.data(), 4, 1, Row(two)), 10);
    const std::vector<unsigned char> flat(3, 200);
    EXPECT_EQ(VOQ::ImgThre_IterSel<unsigned char>(flat.data(), 3, 1, Row(flat)), 200);

    // Two clusters: the threshold settles between them.
    std::vector<float> f;
    f.insert(f.end(), 10, 0.0f);
    f.insert(f.end(), 10, 100.0f);
    f.push_back(30.0f);
    const int n = static_cast<int>(f.size());
    const float t = VOQ::ImgThre_IterSel<float>(f.data(), n, 1, CRect<int>(0, 0, n, 1));
    EXPECT_GT(t, 30.0f);
    EXPECT_LT(t, 100.0f);
    const std::vector<unsigned char> b{0, 0, 0, 250, 250, 250, 90};
    const unsigned char tb = VOQ::ImgThre_IterSel<unsigned char>(b.data(), 7, 1, Row(b));
    EXPECT_GT(tb, 90);
    EXPECT_LT(tb, 250);

    EXPECT_EQ(VOQ::ImgThre_IterSel<float>(nullptr, 4, 1, CRect<int>(0, 0, 0, 1)), 0);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> odd{-inf, 1, std::nanf(""), inf};
    // Only checks that the loop ends with infinities and NaN present; the result is not tested.
    VOQ::ImgThre_IterSel<float>(odd.data(), 4, 1, Row(odd)); // must end without faults
}

TEST(ImgClampExtreme, CutsBothEnds)
{
    std::vector<float> img(100);
    for (int i = 0; i < 100; ++i) img[i] = static_cast<float>(i);
    float lo = -1, hi = -1;
    // Cutting 10% from each end of 0..99 should put the limits near 10 and 90, clamp the values
    // beyond them and leave the rest unchanged.
    VOQ::ImgClampExtreme<float>(img.data(), 10, 10, CRect<int>(0, 0, 10, 10), 0.1, 0.1, &lo, &hi);
    EXPECT_GT(lo, 5.0f);
    EXPECT_LT(lo, 15.0f);
    EXPECT_GT(hi, 85.0f);
    EXPECT_LT(hi, 95.0f);
    int low = 0, high = 0;
    for (int i = 0; i < 100; ++i) {
        EXPECT_GE(img[i], lo);
        EXPECT_LE(img[i], hi);
        low += img[i] == lo;
        high += img[i] == hi;
        if (i > lo && i < hi) { EXPECT_EQ(img[i], static_cast<float>(i)); }
    }
    EXPECT_GE(low, 5);
    EXPECT_GE(high, 5);
}

TEST(ImgClampExtreme, CrossingFlatAndEmptyRegions)
{
    // Percentiles that cross: every pixel becomes their mean.
    std::vector<double> img{1, 2, 3, 4, 5, 6, 7, 8};
    double lo = 0, hi = 0;
    // Fractions summing to more than 1 cross, so both limits meet at one value and every pixel
    // takes it.
    VOQ::ImgClampExtreme<double>(img.data(), 8, 1, CRect<int>(0, 0, 8, 1), 0.9, 0.9, &lo, &hi);
    EXPECT_EQ(lo, hi);
    EXPECT_EQ(img, std::vector<double>(8, lo));

    // Flat: the limits are the value, nothing changes.
    std::vector<float> flat(4, 2.5f);
    float flo = 0, fhi = 0;
    VOQ::ImgClampExtreme<float>(flat.data(), 4, 1, CRect<int>(0, 0, 4, 1), 0.2, 0.2, &flo, &fhi);
    EXPECT_EQ(flo, 2.5f);
    EXPECT_EQ(fhi, 2.5f);
    EXPECT_EQ(flat, std::vector<float>(4, 2.5f));

    // Nothing to cut and no limits wanted, or no pixels: the image is not read.
    VOQ::ImgClampExtreme<float>(nullptr, 4, 1, CRect<int>(0, 0, 4, 1), 0, 0, nullptr, nullptr);
    // Negative fractions behave like zero ones.
    VOQ::ImgClampExtreme<float>(nullptr, 4, 1, CRect<int>(0, 0, 4, 1), -1, 2.0 - 3.0, nullptr, nullptr);
    flo = fhi = 9;
    // A ROI wholly outside sets both limits to 0.
    VOQ::ImgClampExtreme<float>(nullptr, 4, 1, CRect<int>(4, 0, 9, 1), 0.1, 0.1, &flo, &fhi);
    EXPECT_EQ(flo, 0);
    EXPECT_EQ(fhi, 0);

    // NaN pixels stay; NaN fractions count as 0.
    std::vector<float> withNaN{std::nanf(""), 0, 10, 20, 30};
    // NaN fractions act as 0, so the limits are the smallest and largest non-NaN pixels, 0 and 30.
    VOQ::ImgClampExtreme<float>(withNaN.data(), 5, 1, CRect<int>(0, 0, 5, 1), std::nan(""), std::nan(""),
                                &flo, &fhi);
    EXPECT_TRUE(std::isnan(withNaN[0]));
    EXPECT_EQ(flo, 0);
    EXPECT_EQ(fhi, 30);
}
