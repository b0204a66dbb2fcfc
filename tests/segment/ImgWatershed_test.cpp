#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "segment/SegmentTestUtil.h"
#include "voq/segment/ImgWatershed.h"

using namespace VOQ;
using SegTest::ToText;
using VOQTest::GuardedImage;

namespace {

using Rows = std::vector<std::string>;

// Heights as numbers, one row a vector; -1 is background.
struct SHeights {
    int w = 0, h = 0;
    std::vector<long> px;
};

SHeights Rows2Heights(const std::vector<std::vector<long>>& rows)
{
    SHeights s;
    s.h = static_cast<int>(rows.size());
    s.w = static_cast<int>(rows[0].size());
    for (const auto& r : rows) s.px.insert(s.px.end(), r.begin(), r.end());
    return s;
}

// Cones of the given peaks: height = max over peaks of (top - 10 * distance),
// -1 where every cone is below 0.
SHeights Cones(int w, int h, const std::vector<std::vector<double>>& peaks)
{
    SHeights s{w, h, std::vector<long>(static_cast<size_t>(w) * h, -1)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double best = -1;
            for (const auto& p : peaks) best = std::max(best, p[2] - 10 * std::hypot(x - p[0], y - p[1]));
            s.px[y * w + x] = best < 0 ? -1 : static_cast<long>(best);
        }
    return s;
}

struct SResult {
    int K;
    std::vector<float> labels;
};

SResult Flood(const SHeights& s, int distance, int minArea,
              CRect<int> roi = CRect<int>(0, 0, 1 << 20, 1 << 20))
{
    GuardedImage<float> dst(s.w, s.h, -5.0f, 77.0f);
    const int K = ImgWatershed(s.px.data(), s.w, s.h, roi, dst.data(), s.w, s.h, roi, distance, minArea);
    EXPECT_TRUE(dst.GuardsIntact());
    return SResult{K, dst.pixels()};
}

std::set<float> Labels(const SResult& r) { return std::set<float>(r.labels.begin(), r.labels.end()); }

} // namespace

TEST(ImgWatershed, SingleConeIsOneRegion)
{
    const SHeights s = Cones(15, 11, {{7, 5, 60}});
    const SResult r = Flood(s, 0, 1);
    EXPECT_EQ(r.K, 1);
    for (size_t i = 0; i < s.px.size(); ++i) ASSERT_EQ(r.labels[i], s.px[i] >= 0 ? 1.0f : 0.0f) << i;
}

TEST(ImgWatershed, TwoConesAndTheMinimumBasinArea)
{
    // A large cone and a small one joined by a saddle.
    const SHeights s = Cones(30, 15, {{9, 7, 80}, {21, 7, 50}});
    const SResult both = Flood(s, 0, 10);
    EXPECT_EQ(both.K, 2);
    EXPECT_EQ(Labels(both), (std::set<float>{0, 1, 2}));
    // A component's groups carry falling marker values and are kept in
    // rising value order: the right cone's region comes first.
    EXPECT_EQ(both.labels[7 * 30 + 9], 2.0f);
    EXPECT_EQ(both.labels[7 * 30 + 21], 1.0f);
    int small = 0;
    for (float v : both.labels) small += v == 1.0f;

    const SResult merged = Flood(s, 0, small + 1);
    EXPECT_EQ(merged.K, 1);
    EXPECT_EQ(Labels(merged), (std::set<float>{0, 1}));

    // A limit above every basin still keeps the largest one.
    EXPECT_EQ(Flood(s, 0, 1 << 30).K, 1);
}

TEST(ImgWatershed, MaximaGroupsFollowTheMergeDistance)
{
    // A plateau of three pixels is one marker; two peaks three columns apart
    // are one marker with distance 3 and two with distance 2.
    const SHeights plateau = Rows2Heights({{1, 5, 9, 9, 9, 5, 1}});
    EXPECT_EQ(Flood(plateau, 0, 0).K, 1);
    const SHeights twin = Rows2Heights({{1, 5, 9, 5, 4, 9, 5, 1}});
    EXPECT_EQ(Flood(twin, 3, 0).K, 1);
    EXPECT_EQ(Flood(twin, 2, 0).K, 2);
    EXPECT_EQ(Flood(twin, -4, 0).K, 2);
}

TEST(ImgWatershed, BackgroundStopsTheFloodAndSeparatesComponents)
{
    const SHeights s = Rows2Heights({{1, 3, 2, -1, 2, 5, 4, -3, 7}, {2, 4, 1, -1, 1, 3, 2, -1, 6}});
    const SResult r = Flood(s, 5, 100);
    EXPECT_EQ(r.K, 3);
    EXPECT_EQ(ToText(r.labels.data(), 9, 2), (Rows{"111.222.3", "111.222.3"}));
}

TEST(ImgWatershed, MaximaAreJudgedOverTheWholeImage)
{
    // Inside the region (columns 1 ..) the highest pixel is column 1, but
    // column 0, outside it, is higher: column 1 is no maximum, and the
    // region's only maximum is the peak at column 4.
    const SHeights s = Rows2Heights({{9, 8, 2, 3, 6, 1}});
    const SResult r = Flood(s, 0, 0, CRect<int>(1, 0, 6, 1));
    EXPECT_EQ(r.K, 1);
    const SResult all = Flood(s, 0, 0, CRect<int>(0, 0, 6, 1));
    EXPECT_EQ(all.K, 2);

    // A component with no maximum of its own gets no marker and stays 0:
    // the single pixel at column 2 is overlooked by a higher pixel outside.
    const SHeights t = Rows2Heights({{9, -1, 5}, {-1, -1, -1}, {-1, -1, -1}});
    const SHeights u = Rows2Heights({{-1, 9, -1}, {-1, -1, 5}, {-1, -1, -1}});
    const SResult ru = Flood(u, 0, 0, CRect<int>(2, 0, 3, 3));
    EXPECT_EQ(ru.K, 0);
    EXPECT_EQ(ru.labels[1 * 3 + 2], 0.0f);
    EXPECT_EQ(Flood(t, 0, 0).K, 2);
}

TEST(ImgWatershed, EarlierMarkersAreNotTakenForLaterMaxima)
{
    // Component A (first in raster order) has two markers, 2 on its peak at
    // column 1 and 1 on column 5. Component B, numbered 2, has maxima at
    // (8, 0) and (0, 2), so its maxima rectangle covers A's marker 2.
    const SHeights s = Rows2Heights(
        {{-1, 5, 4, 3, 4, 5, -1, -1, 9}, {-1, -1, -1, -1, -1, -1, -1, -1, 8}, {7, 6, 5, 4, 3, 4, 5, 6, 7}});
    const SResult r = Flood(s, 0, 0);
    EXPECT_EQ(r.K, 4);
    std::set<float> a, b;
    for (int x = 1; x <= 5; ++x) a.insert(r.labels[x]);
    for (size_t i = 9; i < r.labels.size(); ++i)
        if (s.px[i] >= 0) b.insert(r.labels[i]);
    b.insert(r.labels[8]);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 2u);
    for (float v : a) EXPECT_EQ(b.count(v), 0u);
}

TEST(ImgWatershed, EveryObjectPixelGetsARegion)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> px(0, 40), py(0, 30), top(30, 120);
    for (int trial = 0; trial < 8; ++trial) {
        std::vector<std::vector<double>> peaks;
        for (int k = 0; k < 6; ++k) peaks.push_back({px(gen), py(gen), top(gen)});
        const SHeights s = Cones(40, 30, peaks);
        const SResult r = Flood(s, 1, 5);
        ASSERT_GE(r.K, 1);
        std::set<float> seen;
        for (size_t i = 0; i < s.px.size(); ++i) {
            if (s.px[i] < 0) {
                ASSERT_EQ(r.labels[i], 0.0f);
            } else {
                ASSERT_GE(r.labels[i], 1.0f);
                ASSERT_LE(r.labels[i], static_cast<float>(r.K));
                seen.insert(r.labels[i]);
            }
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(r.K));
    }
}

TEST(ImgWatershed, RegionsAndRefusals)
{
    const SHeights s = Cones(12, 9, {{6, 4, 40}});
    // The destination region is paired from its corner; pixels beyond the
    // source region's size are not written.
    GuardedImage<float> big(20, 15, -5.0f, 77.0f);
    EXPECT_EQ(ImgWatershed(s.px.data(), 12, 9, CRect<int>(0, 0, 12, 9), big.data(), 20, 15,
                           CRect<int>(3, 2, 20, 15), 0, 0),
              1);
    EXPECT_EQ(big.at(3 + 6, 2 + 4), 1.0f);
    EXPECT_EQ(big.at(2, 2), -5.0f);
    EXPECT_EQ(big.at(3 + 12, 2), -5.0f);
    EXPECT_EQ(big.at(3, 2 + 9), -5.0f);
    EXPECT_TRUE(big.GuardsIntact());

    // Too small a destination region: -1, a message and nothing written.
    GuardedImage<float> small(12, 9, -5.0f, 77.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ImgWatershed(s.px.data(), 12, 9, CRect<int>(0, 0, 12, 9), small.data(), 12, 9,
                           CRect<int>(1, 0, 12, 9), 0, 0),
              -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ImgWatershed] Destination region smaller than the source region.\n");
    EXPECT_EQ(small.pixels(), std::vector<float>(12 * 9, -5.0f));

    // Empty region, and no object pixel.
    EXPECT_EQ(ImgWatershed(s.px.data(), 12, 9, CRect<int>(20, 0, 30, 9), small.data(), 12, 9,
                           CRect<int>(0, 0, 12, 9), 0, 0),
              0);
    const std::vector<long> none(12 * 9, -1);
    EXPECT_EQ(ImgWatershed(none.data(), 12, 9, CRect<int>(0, 0, 12, 9), small.data(), 12, 9,
                           CRect<int>(0, 0, 12, 9), 0, 0),
              0);
    EXPECT_EQ(small.pixels(), std::vector<float>(12 * 9, 0.0f));
}

TEST(ImgWatershed, MoreMaximaGroupsThanSixteenBitsHold)
{
    // One component with 256 x 256 = 65536 separate single-pixel maxima.
    SHeights s{512, 512, std::vector<long>(512 * 512, 1)};
    for (int y = 0; y < 512; y += 2)
        for (int x = 0; x < 512; x += 2) s.px[y * 512 + x] = 2;
    const SResult r = Flood(s, 0, 0);
    EXPECT_EQ(r.K, 65536);
    EXPECT_EQ(Labels(r).size(), 65536u);
}

TEST(ImgWatershed, TallHeightsTakeTheSameOrder)
{
    // Heights beyond the bucket range are queued another way; scaling every
    // height by 2^32 changes neither the maxima, nor the order, nor the
    // gradient directions.
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> px(0, 50), py(0, 40), top(30, 200);
    for (int trial = 0; trial < 4; ++trial) {
        std::vector<std::vector<double>> peaks;
        for (int k = 0; k < 9; ++k) peaks.push_back({px(gen), py(gen), top(gen)});
        SHeights s = Cones(50, 40, peaks);
        const SResult low = Flood(s, 1, 3);
        for (long& v : s.px)
            if (v >= 0) v <<= 32;
        const SResult tall = Flood(s, 1, 3);
        EXPECT_EQ(low.K, tall.K);
        EXPECT_EQ(low.labels, tall.labels);
    }
}
