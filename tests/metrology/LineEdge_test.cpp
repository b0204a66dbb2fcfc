/*
 * Tests for sampling and searching along lines in an image. ImgLineData reads integer samples
 * along a segment clipped to the region. ImgLineDataSubpixel reads bilinear samples. ImgMinPathY
 * traces the cheapest top-to-bottom path through a cost grid, which it modifies as it works.
 * ImgLineEdgePts finds steps along a segment, and ImgEdgePtsAcrossLine places probes across a line
 * and refines an edge on each. Typed suites run the same checks for two pixel or cost types.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/EdgePts.h"
#include "voq/metrology/LineData.h"

using namespace VOQ;

namespace {
using R = CRect<int>;
using P = CPt2D<int>;
} // namespace

TEST(LineData, SamplesAlongClippedSegment)
{
    std::vector<float> img(10 * 8);
    // Pixel (x, y) holds 10 * y + x, so each sample value gives its position.
    for (int i = 0; i < 80; ++i) img[i] = static_cast<float>(i);
    std::vector<float> v{7.0f};
    std::vector<P> pts;
    // A zero-length segment gives the single pixel (3, 4) = 43, and the earlier content of v is
    // replaced.
    EXPECT_EQ(ImgLineData<float>(img.data(), 10, 8, R(0, 0, 10, 8), P(3, 4), P(3, 4), &v, &pts), 1);
    EXPECT_EQ(v[0], 43.0f);
    EXPECT_EQ(ImgLineData<float>(img.data(), 10, 8, R(0, 0, 10, 8), P(2, 5), P(6, 5), &v, &pts), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 52.0f + i);
    // The reversed segment reads the same pixels in reverse order.
    EXPECT_EQ(ImgLineData<float>(img.data(), 10, 8, R(0, 0, 10, 8), P(6, 5), P(2, 5), &v, nullptr), 5);
    EXPECT_EQ(v[0], 56.0f);
    EXPECT_EQ(v[4], 52.0f);
    // Starts outside the region: sampled from where it enters.
    EXPECT_EQ(ImgLineData<float>(img.data(), 10, 8, R(4, 0, 10, 8), P(0, 2), P(8, 2), &v, &pts), 5);
    EXPECT_EQ(pts.front(), P(4, 2));
    // A segment wholly outside the region gives 0 samples and empties both outputs.
    EXPECT_EQ(ImgLineData<float>(img.data(), 10, 8, R(0, 0, 10, 8), P(-5, -3), P(-1, -9), &v, &pts), 0);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(pts.empty());
    std::vector<unsigned char> b(80, 9);
    std::vector<unsigned char> bv;
    // The diagonal (0, 0)-(9, 7) gives max(9, 7) + 1 = 10 samples.
    EXPECT_EQ(ImgLineData<unsigned char>(b.data(), 10, 8, R(0, 0, 10, 8), P(0, 0), P(9, 7), &bv, nullptr),
              10);
}

template <class T> class MinPath : public ::testing::Test {};
using CostTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MinPath, CostTypes);

TYPED_TEST(MinPath, RulesAndTies)
{
    using T = TypeParam;
    // path[y] is the absolute column chosen in row y. The initial 42 must be replaced.
    std::vector<int> path{42};
    // Constant cost: straight down the region's left column.
    std::vector<T> c(6 * 5, T(1));
    // With equal costs, ties go to the leftmost column of the region, which is column 1.
    ImgMinPathY<T>(c.data(), 6, 5, R(1, 0, 6, 5), false, &path);
    EXPECT_EQ(path, std::vector<int>(5, 1));
    // One column: copies of left, costs untouched.
    std::vector<T> d(6 * 5, T(2));
    // A one-column region gives that column in every row and leaves the cost buffer unchanged.
    ImgMinPathY<T>(d.data(), 6, 5, R(3, 0, 4, 5), false, &path);
    EXPECT_EQ(path, std::vector<int>(5, 3));
    EXPECT_EQ(d, std::vector<T>(30, T(2)));
    // Single row: leftmost least cost.
    std::vector<T> e{5, 3, 1, 1, 4};
    ImgMinPathY<T>(e.data(), 5, 1, R(0, 0, 5, 1), false, &path);
    EXPECT_EQ(path, std::vector<int>{2});
    // Empty region: empty path, nothing touched.
    ImgMinPathY<T>(e.data(), 5, 1, R(2, 0, 2, 1), false, &path);
    EXPECT_TRUE(path.empty());
    // A cheap diagonal valley, absolute columns of an offset region.
    const int w = 8, h = 4;
    std::vector<T> f(w * h, T(10));
    // Zero-cost cells at (2 + y, y) form a diagonal inside region columns 2..6. The zero at (0, 0)
    // lies outside the region, is not chosen, and is left unchanged.
    for (int y = 0; y < h; ++y) f[y * w + 2 + y] = 0;
    f[0 * w + 0] = 0; // outside the region, never used
    ImgMinPathY<T>(f.data(), w, h, R(2, 0, 7, 4), false, &path);
    EXPECT_EQ(path, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(f[0], T(0));
}

TYPED_TEST(MinPath, ClosedRetrace)
{
    using T = TypeParam;
    const int w = 6, h = 4;
    std::vector<T> base(w * h, T(10));
    for (int y = 0; y < h; ++y) base[y * w + 1 + y] = 0; // ends 1 and 4
    // The path call rewrites the cost buffer, so each run starts from a fresh copy of base.
    std::vector<T> c = base;
    std::vector<int> path;
    ImgMinPathY<T>(c.data(), w, h, R(0, 0, w, h), false, &path);
    EXPECT_EQ(path, (std::vector<int>{1, 2, 3, 4}));
    c = base;
    // The open path ends at column 4, three columns from its start at 1. In closed mode it is
    // retraced so that the last row returns to column 1.
    ImgMinPathY<T>(c.data(), w, h, R(0, 0, w, h), true, &path);
    EXPECT_EQ(path.back(), 1);
    EXPECT_EQ(path.size(), 4u);
    // Ends one column apart stay as traced.
    std::vector<T> g(w * h, T(10));
    // The traced ends are at columns 2 and 3, one apart, so closed mode keeps them.
    g[0 * w + 2] = g[1 * w + 2] = g[2 * w + 3] = g[3 * w + 3] = 0;
    ImgMinPathY<T>(g.data(), w, h, R(0, 0, w, h), true, &path);
    EXPECT_EQ(path, (std::vector<int>{2, 2, 3, 3}));
}

namespace {

// One row of samples as an image, so a horizontal segment reads them in order.
template <class T> std::vector<T> Row(std::initializer_list<int> v)
{
    std::vector<T> r;
    for (int x : v) r.push_back(static_cast<T>(x));
    return r;
}

} // namespace

template <class T> class EdgeAlong : public ::testing::Test {};
using PixTypes = ::testing::Types<float, unsigned char>;
TYPED_TEST_SUITE(EdgeAlong, PixTypes);

TYPED_TEST(EdgeAlong, PlateauAndPolarity)
{
    using T = TypeParam;
    const auto v = Row<T>({0, 0, 0, 0, 100, 100, 100, 100});
    std::vector<P> e{P(9, 9)};
    const CLine2D<int> seg(0, 0, 7, 0);
    // The step from 0 to 100 lies between samples 3 and 4 and is reported at sample 3. With
    // polarity 1 the rise is found, with -1 nothing is found, and with 0 either sign is accepted.
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 8, 1), seg, T(10), 1, 2, &e), 1);
    EXPECT_EQ(e[0], P(3, 0));
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 8, 1), seg, T(10), -1, 2, &e), 0);
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 8, 1), seg, T(10), 0, 2, &e), 1);
    EXPECT_EQ(e[0], P(3, 0));
    // Too few samples: empty even though it held points.
    e.assign(3, P(1, 1));
    // The region keeps only 4 samples, which is too few. The call returns 0 and clears the 3
    // points already in e.
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 4, 1), seg, T(10), 0, 2, &e), 0);
    EXPECT_TRUE(e.empty());
    // Half-width 0 and -3 behave as 1.
    std::vector<P> e1, e2;
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 8, 1), seg, T(10), 1, 0, &e1), 1);
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 8, 1, R(0, 0, 8, 1), seg, T(10), 1, -3, &e2), 1);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(e1[0], P(3, 0));
}

TYPED_TEST(EdgeAlong, SeparationOfHits)
{
    using T = TypeParam;
    // n = 1: steps at samples 3 and 6 (3 apart, > 2n) both kept; rise then fall both kept.
    const auto v = Row<T>({0, 0, 0, 50, 50, 50, 100, 100, 100});
    std::vector<P> e;
    EXPECT_EQ(ImgLineEdgePts<T>(v.data(), 9, 1, R(0, 0, 9, 1), CLine2D<int>(0, 0, 8, 0), T(20), 1, 1, &e), 2);
    const auto u = Row<T>({0, 0, 0, 90, 90, 0, 0, 0});
    EXPECT_EQ(ImgLineEdgePts<T>(u.data(), 8, 1, R(0, 0, 8, 1), CLine2D<int>(0, 0, 7, 0), T(20), 0, 1, &e), 2);
    // Same sign within 2n and weaker: dropped.
    const auto s = Row<T>({0, 0, 0, 60, 80, 80, 80, 80});
    // The rise of 60 at sample 3 and the rise of 20 at sample 4 are one sample apart. Both pass
    // threshold 5, and only the stronger one is kept.
    EXPECT_EQ(ImgLineEdgePts<T>(s.data(), 8, 1, R(0, 0, 8, 1), CLine2D<int>(0, 0, 7, 0), T(5), 1, 1, &e), 1);
}

template <class T> class EdgeAcross : public ::testing::Test {};
TYPED_TEST_SUITE(EdgeAcross, PixTypes);

TYPED_TEST(EdgeAcross, ProbesAndRefinement)
{
    using T = TypeParam;
    const int w = 40, h = 40;
    // Dark above, bright below; a linear ramp across rows 18..22.
    std::vector<T> img(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows 18..22 take the values 20, 70, 120, 170 and 220, so the middle value 120 falls
            // at row 20, on the line itself.
            const int v = y <= 18 ? 20 : y >= 22 ? 220 : 20 + (y - 18) * 50;
            img[y * w + x] = static_cast<T>(v);
        }
    const CLine2D<double> line(CPt2D<double>(5, 20), CPt2D<double>(33, 20));
    std::vector<CPt2D<double>> e;
    std::vector<CLine2D<double>> pr;
    // Five probes are spread evenly over x = 5..33, which is 28 / 4 = 7 apart. Each probe is 10
    // long and runs downward, from dark to bright.
    const int k = ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), line, T(10), 1, 2, 6, 5, &e, &pr);
    ASSERT_EQ(k, 5);
    ASSERT_EQ(pr.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(pr[i].Center().x, 5 + 7 * i, 1e-9);
        EXPECT_NEAR(pr[i].Center().y, 20, 1e-9);
        EXPECT_GT(pr[i].end.y, pr[i].start.y); // runs downward
        EXPECT_NEAR(pr[i].Length(), 10, 1e-9);
        EXPECT_NEAR(e[i].x, 5 + 7 * i, 1e-6);
        EXPECT_NEAR(e[i].y, 20, 0.15); // middle of the ramp, samples 1.11 apart
    }
    // Polarity -1 finds no falling edge, but the 5 probes are still reported.
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), line, T(10), -1, 2, 6, 5, &e, &pr), 0);
    EXPECT_EQ(pr.size(), 5u);
    // One probe sits at the line's start. Two probes sit at both ends, x = 5 and x = 33. A count
    // of 0 gives no probes and clears pr.
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), line, T(10), 1, 2, 6, 1, &e, &pr), 1);
    EXPECT_EQ(pr.size(), 1u);
    EXPECT_NEAR(pr[0].Center().x, 5, 1e-9);
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), line, T(10), 1, 2, 6, 2, &e, &pr), 2);
    EXPECT_NEAR(pr[1].Center().x, 33, 1e-9);
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), line, T(10), 1, 2, 6, 0, &e, &pr), 0);
    EXPECT_TRUE(pr.empty());
    const CLine2D<double> dot(CPt2D<double>(5, 20), CPt2D<double>(5, 20));
    // A zero-length line gives no direction for the probes, so the result is empty.
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), w, h, R(0, 0, w, h), dot, T(10), 1, 2, 6, 3, &e, &pr), 0);
    EXPECT_TRUE(pr.empty());
}

TYPED_TEST(EdgeAcross, FlatProfile)
{
    using T = TypeParam;
    std::vector<T> img(30 * 30, T(50));
    const CLine2D<double> line(CPt2D<double>(5, 15), CPt2D<double>(25, 15));
    std::vector<CPt2D<double>> e;
    // A flat profile has no step above 1, so no probe yields an edge.
    EXPECT_EQ(
        ImgEdgePtsAcrossLine<T>(img.data(), 30, 30, R(0, 0, 30, 30), line, T(1), 0, 2, 4, 3, &e, nullptr), 0);
    // t = 0, p > 0: the unrefined sample n of every probe.
    std::vector<T> vals;
    std::vector<CPt2D<double>> pos;
    EXPECT_EQ(
        ImgEdgePtsAcrossLine<T>(img.data(), 30, 30, R(0, 0, 30, 30), line, T(0), 1, 2, 4, 3, &e, nullptr), 3);
    // This reads the first probe's samples directly, so the reported point can be matched to
    // sample 2.
    ImgLineDataSubpixel<T>(img.data(), 30, 30, R(0, 0, 30, 30), CPt2D<double>(5, 11), CPt2D<double>(5, 19),
                           &vals, &pos);
    EXPECT_NEAR(e[0].y, pos[2].y, 1e-9);
}

TEST(LineDataSubpixel, BilinearAndTruncation)
{
    // Last column and row are read without stepping past the image.
    std::vector<float> f{0, 10, 20, 30};
    std::vector<float> v;
    std::vector<CPt2D<double>> pos;
    // The segment is clipped to the 2 x 2 image and yields one sample at (0.005, 0.5). Bilinear
    // weights give 0.005 * 10 + 0.5 * 20 = 10.05.
    EXPECT_EQ(ImgLineDataSubpixel<float>(f.data(), 2, 2, R(0, 0, 2, 2), CPt2D<double>(-3, 0.5),
                                         CPt2D<double>(5, 0.5), &v, &pos),
              1);
    EXPECT_NEAR(v[0], 10.05f, 1e-4); // (0.005, 0.5)
    std::vector<unsigned char> b{0, 9, 0, 9};
    std::vector<unsigned char> bv;
    // The point (0.5, 0.5) blends 0, 9, 0 and 9 to 4.5, which becomes 4 when stored as a byte.
    EXPECT_EQ(ImgLineDataSubpixel<unsigned char>(b.data(), 2, 2, R(0, 0, 2, 2), CPt2D<double>(0.5, 0),
                                                 CPt2D<double>(0.5, 1), &bv, &pos),
              1);
    EXPECT_EQ(bv[0], 4); // 4.5 truncated
    // A segment that misses the image gives no samples and empties v.
    EXPECT_EQ(ImgLineDataSubpixel<float>(f.data(), 2, 2, R(0, 0, 2, 2), CPt2D<double>(5, 5),
                                         CPt2D<double>(9, 9), &v, &pos),
              0);
    EXPECT_TRUE(v.empty());
}
