#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgFilter.h"

using VOQ::CRect;
using voqtest::ChangedOutside;
using voqtest::ForWindow;
using voqtest::GuardImg;
using voqtest::RandomImg;

namespace {

// Source region 13 x 9 at (3, 2) of a 23 x 17 image; destination region of the
// same size at (5, 4) of a 20 x 15 image.
const int SW = 23, SH = 17, DW = 20, DH = 15, RW = 13, RH = 9;
const CRect<int> kSrcRoi(3, 2, 3 + RW, 2 + RH);
const CRect<int> kDstRoi(5, 4, 5 + RW, 4 + RH);

struct Win {
    int bw, bh;
};
const Win kWindows[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {4, 5}, {5, 2}, {7, 9}, {13, 9}, {100, 3}, {6, 100}};

// Brute-force statistics over the cut window of every pixel of the region.
// Every filter but the minimum first clamps the window to the region's size.
template <class T, class Stat>
std::vector<double> Reference(const GuardImg<T>& src, int bw, int bh, Stat stat, bool clamp = true)
{
    if (clamp) {
        bw = std::min(bw, RW);
        bh = std::min(bh, RH);
    }
    std::vector<double> out;
    for (int y = 0; y < RH; ++y)
        for (int x = 0; x < RW; ++x)
            ForWindow(x, y, RW, RH, bw, bh, [&](int x0, int x1, int y0, int y1) {
                std::vector<double> v;
                for (int yy = y0; yy <= y1; ++yy)
                    for (int xx = x0; xx <= x1; ++xx)
                        v.push_back(static_cast<double>(src.at(kSrcRoi.left + xx, kSrcRoi.top + yy)));
                out.push_back(stat(v));
            });
    return out;
}

double Mean(const std::vector<double>& v)
{
    double s = 0;
    for (double a : v) s += a;
    return s / v.size();
}

double Variance(const std::vector<double>& v)
{
    if (v.size() < 2) return 0;
    double m = Mean(v), q = 0;
    for (double a : v) q += (a - m) * (a - m);
    return q / (v.size() - 1);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <class D>
void ExpectRegion(const GuardImg<D>& dst, const std::vector<double>& ref, double tol, D fill,
                  const char* what, const Win& win)
{
    SCOPED_TRACE(testing::Message() << what << " window " << win.bw << " x " << win.bh);
    for (int y = 0; y < RH; ++y)
        for (int x = 0; x < RW; ++x) {
            double got = static_cast<double>(dst.at(kDstRoi.left + x, kDstRoi.top + y));
            ASSERT_NEAR(got, ref[static_cast<std::size_t>(y) * RW + x], tol)
                << "at offset " << x << ", " << y;
        }
    EXPECT_EQ(ChangedOutside(dst, kDstRoi, fill), 0);
}

} // namespace

// Every filter against a direct evaluation over the cut windows, for odd, even
// and oversized windows, with a frame around the destination region that must
// stay untouched.
TEST(ImgFilter, MatchesDirectWindowStatistics)
{
    auto bytes = RandomImg<unsigned char>(SW, SH, 0, 255, 1);
    auto ints = RandomImg<int>(SW, SH, -100000, 100000, 2);
    auto longs = RandomImg<long>(SW, SH, -1000, 1000, 3);
    auto floats = RandomImg<float>(SW, SH, -500, 500, 4);
    for (auto& p : floats.px) p *= 0.37f;

    for (const Win& win : kWindows) {
        {
            GuardImg<unsigned char> dst(DW, DH, 77);
            VOQ::ImgFltMean(bytes.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            auto ref = Reference(bytes, win.bw, win.bh,
                                 [](const std::vector<double>& v) { return std::trunc(Mean(v)); });
            ExpectRegion(dst, ref, 0.0, (unsigned char)77, "mean u8", win);
        }
        {
            GuardImg<int> dst(DW, DH, -7);
            VOQ::ImgFltMean(ints.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            auto ref = Reference(ints, win.bw, win.bh,
                                 [](const std::vector<double>& v) { return std::trunc(Mean(v)); });
            ExpectRegion(dst, ref, 0.0, -7, "mean int", win);
        }
        {
            GuardImg<double> dst(DW, DH, -7);
            VOQ::ImgFltMean(ints.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(ints, win.bw, win.bh, Mean), 1e-9, -7.0, "mean int->double", win);
        }
        {
            GuardImg<float> dst(DW, DH, -7);
            VOQ::ImgFltMean(floats.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(floats, win.bw, win.bh, Mean), 1e-3, -7.0f, "mean float", win);
        }
        {
            GuardImg<float> dst(DW, DH, -7);
            VOQ::ImgFltVariance(floats.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(floats, win.bw, win.bh, Variance), 0.5, -7.0f, "variance", win);
        }
        {
            GuardImg<float> dst(DW, DH, -7);
            VOQ::ImgFltStdDev(floats.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            auto ref = Reference(floats, win.bw, win.bh,
                                 [](const std::vector<double>& v) { return std::sqrt(Variance(v)); });
            ExpectRegion(dst, ref, 1e-2, -7.0f, "std dev", win);
        }
        {
            GuardImg<unsigned char> dst(DW, DH, 77);
            VOQ::ImgFltMedian(bytes.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(bytes, win.bw, win.bh, Median), 0.0, (unsigned char)77, "median u8",
                         win);
        }
        {
            GuardImg<float> dst(DW, DH, -7);
            VOQ::ImgFltMedian(floats.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(floats, win.bw, win.bh, Median), 0.0, -7.0f, "median float", win);
        }
        {
            GuardImg<long> dst(DW, DH, -7);
            VOQ::ImgFltMin(longs.data(), SW, SH, kSrcRoi, dst.data(), DW, DH, kDstRoi, win.bw, win.bh);
            ExpectRegion(dst, Reference(longs, win.bw, win.bh, Minimum, false), 0.0, -7L, "min", win);
        }
    }
}

// Weighted mean against a direct evaluation with random positive weights from
// a region at another place in a third image.
TEST(ImgFilter, WeightedMeanMatchesDirectSums)
{
    auto floats = RandomImg<float>(SW, SH, -500, 500, 5);
    auto bytes = RandomImg<unsigned char>(SW, SH, 0, 255, 6);
    auto weights = RandomImg<float>(30, 12, 1, 9, 7);
    const CRect<int> wroi(11, 1, 11 + RW, 1 + RH);
    auto weighted = [&](auto const& src, int bw, int bh) {
        bw = std::min(bw, RW);
        bh = std::min(bh, RH);
        std::vector<double> out;
        for (int y = 0; y < RH; ++y)
            for (int x = 0; x < RW; ++x)
                ForWindow(x, y, RW, RH, bw, bh, [&](int x0, int x1, int y0, int y1) {
                    double s = 0, g = 0;
                    for (int yy = y0; yy <= y1; ++yy)
                        for (int xx = x0; xx <= x1; ++xx) {
                            double wt = weights.at(wroi.left + xx, wroi.top + yy);
                            s += wt * src.at(kSrcRoi.left + xx, kSrcRoi.top + yy);
                            g += wt;
                        }
                    out.push_back(s / g);
                });
        return out;
    };
    for (const Win& win : kWindows) {
        GuardImg<float> dst(DW, DH, -7);
        VOQ::ImgFltMean(floats.data(), SW, SH, kSrcRoi, weights.data(), 30, 12, wroi, dst.data(), DW, DH,
                        kDstRoi, win.bw, win.bh);
        ExpectRegion(dst, weighted(floats, win.bw, win.bh), 1e-3, -7.0f, "weighted float", win);

        GuardImg<unsigned char> dst8(DW, DH, 77);
        VOQ::ImgFltMean(bytes.data(), SW, SH, kSrcRoi, weights.data(), 30, 12, wroi, dst8.data(), DW, DH,
                        kDstRoi, win.bw, win.bh);
        auto ref = weighted(bytes, win.bw, win.bh);
        for (double& r : ref) r = std::trunc(r + 1e-9);
        ExpectRegion(dst8, ref, 1.0, (unsigned char)77, "weighted u8", win);
    }
}

TEST(ImgFilter, MeanSmallCases)
{
    // A single 9 far from the edges spreads as 1 over its 3 x 3 neighbourhood;
    // in the corner its window holds 4 pixels and gives 9/4 truncated.
    GuardImg<unsigned char> src(7, 7, 0), dst(7, 7, 50);
    src.at(3, 3) = 9;
    src.at(0, 0) = 9;
    const CRect<int> all(0, 0, 7, 7);
    VOQ::ImgFltMean(src.data(), 7, 7, all, dst.data(), 7, 7, all, 3, 3);
    const int expect[7][7] = {{2, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0},
                              {0, 0, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(dst.at(x, y), expect[y][x]) << x << ", " << y;

    // bw = 2: the pixel and its right neighbour; the last column alone.
    // bw = 100 on a row of 5 acts as 5: the first pixel averages columns 0-2.
    const float row[5] = {1, 3, 5, 7, 20};
    struct Case {
        int bw;
        float expect[5];
    } cases[] = {{2, {2, 4, 6, 13.5f, 20}}, {100, {3, 4, 7.2f, 8.75f, 32.0f / 3}}, {1, {1, 3, 5, 7, 20}}};
    for (const Case& c : cases) {
        float out[5] = {};
        VOQ::ImgFltMean(row, 5, 1, CRect<int>(0, 0, 5, 1), out, 5, 1, CRect<int>(0, 0, 5, 1), c.bw, 1);
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], c.expect[i]) << "bw " << c.bw << " at " << i;
    }
}

TEST(ImgFilter, WeightedMeanZeroAndUnitWeights)
{
    auto src = RandomImg<unsigned char>(9, 6, 0, 255, 8);
    const CRect<int> all(0, 0, 9, 6);
    GuardImg<float> zero(9, 6, 0.0f), one(9, 6, 1.0f);
    GuardImg<unsigned char> a(9, 6, 0), b(9, 6, 0);
    VOQ::ImgFltMean(src.data(), 9, 6, all, zero.data(), 9, 6, all, a.data(), 9, 6, all, 5, 3);
    EXPECT_EQ(a.px, src.px);
    VOQ::ImgFltMean(src.data(), 9, 6, all, one.data(), 9, 6, all, a.data(), 9, 6, all, 5, 3);
    VOQ::ImgFltMean(src.data(), 9, 6, all, b.data(), 9, 6, all, 5, 3);
    EXPECT_EQ(a.px, b.px);
}

// A weighted mean whose value leaves the byte range or is not a number still
// stores a defined byte: NaN gives 0, huge values hold at the 32-bit ends.
TEST(ImgFilter, WeightedMeanOutOfRangeIntoBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float w0, w1;
        unsigned char expect;
    } cases[] = {
        {nan, 1.0f, 0},                     // NaN weight sum
        {1.0f, -0.9921875f, 128},           // 255 * 128 = 0x7F80 fits in 32 bits: its low byte
        {1e30f, -0.99999994f * 1e30f, 255}, // beyond 2^31: held at INT_MAX, low byte 0xFF
        {-1e30f, 0.99999994f * 1e30f, 255}, // sign flips with the sum: still positive
    };
    const unsigned char src[2] = {255, 0};
    for (const Case& c : cases) {
        const float wt[2] = {c.w0, c.w1};
        unsigned char out[2] = {9, 9};
        VOQ::ImgFltMean(src, 2, 1, CRect<int>(0, 0, 2, 1), wt, 2, 1, CRect<int>(0, 0, 2, 1), out, 2, 1,
                        CRect<int>(0, 0, 2, 1), 2, 1);
        EXPECT_EQ(out[0], c.expect) << c.w0 << " " << c.w1;
    }
}

TEST(ImgFilter, MedianVarianceSmallCases)
{
    // The upper middle value of an even count.
    const float row[2] = {5, 7};
    float out[2] = {};
    VOQ::ImgFltMedian(row, 2, 1, CRect<int>(0, 0, 2, 1), out, 2, 1, CRect<int>(0, 0, 2, 1), 2, 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);

    // Constant region: variance 0 everywhere, corners included; a 1 x 1
    // window sets the destination to 0.
    GuardImg<float> flat(6, 5, 3.3f), var(6, 5, -1);
    const CRect<int> all(0, 0, 6, 5);
    for (Win win : {Win{3, 3}, Win{1, 1}, Win{4, 2}}) {
        VOQ::ImgFltVariance(flat.data(), 6, 5, all, var.data(), 6, 5, all, win.bw, win.bh);
        for (float v : var.px) EXPECT_EQ(v, 0.0f);
        VOQ::ImgFltStdDev(flat.data(), 6, 5, all, var.data(), 6, 5, all, win.bw, win.bh);
        for (float v : var.px) EXPECT_EQ(v, 0.0f);
    }

    // NaN in a median window is ordered above the numbers.
    const float withNan[5] = {1, std::numeric_limits<float>::quiet_NaN(), 2, 3, 4};
    float med[5] = {};
    VOQ::ImgFltMedian(withNan, 5, 1, CRect<int>(0, 0, 5, 1), med, 5, 1, CRect<int>(0, 0, 5, 1), 3, 1);
    EXPECT_TRUE(std::isnan(med[0])) << "1, NaN: the upper value";
    EXPECT_EQ(med[2], 3.0f) << "NaN, 2, 3";
    EXPECT_EQ(med[3], 3.0f);
}

// Regions that miss, are inverted, or do not match in size never write outside
// the destination region (or at all, when nothing is left).
TEST(ImgFilter, RegionGuards)
{
    auto src = RandomImg<float>(10, 8, 0, 100, 9);
    struct Case {
        CRect<int> roi, roi2;
        CRect<int> written; // destination pixels that may change
        int bw, bh;
    } cases[] = {
        {CRect<int>(0, 0, 10, 8), CRect<int>(2, 3, 5, 5), CRect<int>(2, 3, 5, 5), 3,
         3}, // smaller destination
        {CRect<int>(6, 5, 8, 6), CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 2, 1), 5, 5}, // smaller source
        {CRect<int>(7, 2, 3, 6), CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 0, 0), 3, 3}, // inverted source
        {CRect<int>(0, 0, 10, 8), CRect<int>(9, 9, 2, 2), CRect<int>(0, 0, 0, 0), 3,
         3}, // inverted destination
        {CRect<int>(20, 20, 30, 30), CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 0, 0), 3,
         3},                                                                              // misses the image
        {CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 10, 8), CRect<int>(0, 0, 0, 0), 0, 3}, // empty window
        {CRect<int>(-5, -5, 4, 3), CRect<int>(8, 6, 40, 40), CRect<int>(8, 6, 10, 8), 4, 4}, // both clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roi " << c.roi.left << "," << c.roi.top << "," << c.roi.right
                                        << "," << c.roi.bottom);
        GuardImg<float> dst(10, 8, -3.0f);
        GuardImg<float> wt(10, 8, 1.0f);
        VOQ::ImgFltMean(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, c.bw, c.bh);
        VOQ::ImgFltMean(src.data(), 10, 8, c.roi, wt.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, c.bw,
                        c.bh);
        VOQ::ImgFltMedian(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, c.bw, c.bh);
        VOQ::ImgFltVariance(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, c.bw, c.bh);
        VOQ::ImgFltStdDev(src.data(), 10, 8, c.roi, dst.data(), 10, 8, c.roi2, c.bw, c.bh);
        EXPECT_EQ(ChangedOutside(dst, c.written, -3.0f), 0);
        GuardImg<long> lsrc(10, 8, 5), ldst(10, 8, -3);
        VOQ::ImgFltMin(lsrc.data(), 10, 8, c.roi, ldst.data(), 10, 8, c.roi2, c.bw, c.bh);
        EXPECT_EQ(ChangedOutside(ldst, c.written, -3L), 0);
    }
}
