#include <gtest/gtest.h>
#include <vector>

#include "voq/segment/ImgEdge.h"

using namespace VOQ;

namespace {

using IPts = std::vector<CPt2D<int>>;

// One row per entry of rows, repeated h times; the transpose when cols.
template <class T> std::vector<T> Rows(const std::vector<T>& row, int h)
{
    std::vector<T> img;
    for (int y = 0; y < h; ++y) img.insert(img.end(), row.begin(), row.end());
    return img;
}

template <class T> std::vector<T> Transpose(const std::vector<T>& img, int w, int h)
{
    std::vector<T> t(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t[static_cast<size_t>(x * h + y)] = img[static_cast<size_t>(y * w + x)];
    return t;
}

} // namespace

TEST(ImgEdge, IdealStepForwardBackwardAndSubpixel)
{
    // Rising step between columns 4 and 5.
    const std::vector<unsigned char> row = {10, 10, 10, 10, 10, 50, 50, 50, 50, 50};
    const std::vector<unsigned char> img = Rows(row, 3);
    const CRect<int> all(0, 0, 10, 3);
    IPts out(5);
    for (int t : {1, 2, 3}) {
        EXPECT_EQ(ImgEdgeX<unsigned char>(img.data(), 10, 3, all, 40, 0, t, 0, 1, &out), 3);
        EXPECT_EQ(out, (IPts{{4, 0}, {4, 1}, {4, 2}})) << t;
        EXPECT_EQ(ImgEdgeX<unsigned char>(img.data(), 10, 3, all, 40, 1, t, -1, 1, &out), 3);
        EXPECT_EQ(out[0], (CPt2D<int>(5, 0))) << t;
        // Above the step's height: nothing.
        EXPECT_EQ(ImgEdgeX<unsigned char>(img.data(), 10, 3, all, 41, 0, t, 0, 1, &out), 0);
    }
    // A rising step is not a falling one.
    EXPECT_EQ(ImgEdgeX<unsigned char>(img.data(), 10, 3, all, 10, -1, 2, 0, 1, &out), 0);

    std::vector<CPt2D<double>> sub(9);
    for (int k : {0, -1}) {
        ASSERT_EQ(ImgEdgeXSubpixel<unsigned char>(img.data(), 10, 3, all, 40, 0, 2, k, 1, &sub), 3);
        for (const CPt2D<double>& p : sub) EXPECT_DOUBLE_EQ(p.x, 4.5) << k;
    }

    // The column form of the transposed image gives the transposed points.
    const std::vector<float> f(img.begin(), img.end());
    const std::vector<float> ft = Transpose(f, 10, 3);
    EXPECT_EQ(ImgEdgeY<float>(ft.data(), 3, 10, CRect<int>(0, 0, 3, 10), 40.0f, 1, 2, 0, 2, &out), 2);
    EXPECT_EQ(out, (IPts{{0, 4}, {2, 4}}));
    ASSERT_EQ(ImgEdgeYSubpixel<float>(ft.data(), 3, 10, CRect<int>(0, 0, 3, 10), 40.0f, 1, 2, 1, 1, &sub), 3);
    EXPECT_DOUBLE_EQ(sub[1].y, 4.5);
    EXPECT_DOUBLE_EQ(sub[1].x, 1.0);
}

TEST(ImgEdge, SelectionGroupingAndLimits)
{
    // Edges: rise at 3|4, fall at 9|10, rise at 15|16.
    std::vector<float> row(22, 0.0f);
    for (int x = 4; x < 10; ++x) row[static_cast<size_t>(x)] = 8.0f;
    for (int x = 16; x < 22; ++x) row[static_cast<size_t>(x)] = 8.0f;
    const CRect<int> r(0, 0, 22, 1);
    IPts out;
    struct Case {
        int polarity, k;
        IPts want;
    };
    const Case cases[] = {
        {0, 0, {{3, 0}, {9, 0}, {15, 0}}},
        {1, 0, {{3, 0}, {15, 0}}},
        {-1, 0, {{9, 0}}},
        {0, 2, {{9, 0}}},
        {0, 4, {}},
        {0, -1, {{16, 0}}},
        {0, -3, {{4, 0}}},
    };
    for (const Case& c : cases) {
        ImgEdgeX<float>(row.data(), 22, 1, r, 4.0f, c.polarity, 2, c.k, 1, &out);
        EXPECT_EQ(out, c.want) << c.polarity << " " << c.k;
    }

    // A uniform row with threshold 0: every centre is its own edge.
    const std::vector<unsigned char> flat(8, 5);
    EXPECT_EQ(ImgEdgeX<unsigned char>(flat.data(), 8, 1, CRect<int>(0, 0, 8, 1), 0, 1, 2, 0, 1, &out), 4);
    EXPECT_EQ(out, (IPts{{2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    // Width not above 2t, an empty region, t <= 0 as 1.
    EXPECT_EQ(ImgEdgeX<unsigned char>(flat.data(), 8, 1, CRect<int>(0, 0, 8, 1), 0, 1, 4, 0, 1, &out), 0);
    EXPECT_EQ(ImgEdgeX<unsigned char>(flat.data(), 8, 1, CRect<int>(9, 0, 12, 1), 0, 1, 1, 0, 1, &out), 0);
    EXPECT_EQ(ImgEdgeX<unsigned char>(flat.data(), 8, 1, CRect<int>(0, 0, 8, 1), 0, 1, -5, 0, 0, &out), 6);
    // A huge half-width does not overflow.
    EXPECT_EQ(
        ImgEdgeX<unsigned char>(flat.data(), 8, 1, CRect<int>(0, 0, 8, 1), 0, 1, 0x7fffffff, 0, 1, &out), 0);

    // Opposite signs never join, even when close; same signs within 2t do.
    const std::vector<float> spike = {0, 0, 0, 0, 9, 0, 0, 0, 0};
    ImgEdgeX<float>(spike.data(), 9, 1, CRect<int>(0, 0, 9, 1), 1.0f, 0, 1, 0, 1, &out);
    EXPECT_EQ(out, (IPts{{3, 0}, {5, 0}}));
    const std::vector<float> ramp = {0, 0, 0, 4, 8, 12, 12, 12, 12};
    ImgEdgeX<float>(ramp.data(), 9, 1, CRect<int>(0, 0, 9, 1), 1.0f, 0, 1, 0, 1, &out);
    EXPECT_EQ(out, (IPts{{3, 0}}));
}

TEST(ImgEdge, LineStepRegionAndRampRefinement)
{
    std::vector<unsigned char> img;
    const std::vector<unsigned char> row = {0, 0, 0, 0, 20, 40, 60, 80, 80, 80, 80, 80};
    img = Rows(row, 8);
    IPts out;
    EXPECT_EQ(ImgEdgeX<unsigned char>(img.data(), 12, 8, CRect<int>(0, 1, 12, 8), 10, 0, 2, 0, 3, &out), 3);
    EXPECT_EQ(out[0].y, 1);
    EXPECT_EQ(out[1].y, 4);
    EXPECT_EQ(out[2].y, 7);
    // The linear ramp crosses its mid level 40 at column 5.
    std::vector<CPt2D<double>> sub;
    ImgEdgeXSubpixel<unsigned char>(img.data(), 12, 8, CRect<int>(0, 0, 12, 8), 10, 1, 2, 1, 8, &sub);
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_NEAR(sub[0].x, 5.0, 1e-12);
    EXPECT_EQ(sub[0].y, 0.0);
}
