// Bilinear sampling at the image's last row and column reads nothing outside
// the image (the buffers are exactly the image's size, so the sanitizer would
// see any stray read), and the values there are the pixels themselves.
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/EdgePts.h"

using namespace VOQ;

template <class T> class LastRowColumn : public ::testing::Test {};
using PixTypes = ::testing::Types<float, unsigned char>;
TYPED_TEST_SUITE(LastRowColumn, PixTypes);

TYPED_TEST(LastRowColumn, SamplesStayInside)
{
    using T = TypeParam;
    const int w = 7, h = 5;
    std::vector<T> img(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img[static_cast<size_t>(y * w + x)] = static_cast<T>(10 * y + x);
    std::vector<T> v;
    std::vector<CPt2D<double>> pos;
    const CRect<int> all(0, 0, w, h);

    // Along the last row: exact pixel values of that row (no share of a row below).
    const int n = ImgLineDataSubpixel<T>(img.data(), w, h, all, CPt2D<double>(0, h - 1),
                                         CPt2D<double>(w - 1, h - 1), &v, &pos);
    ASSERT_EQ(n, w - 1);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(pos[static_cast<size_t>(i)].y, h - 1);
        EXPECT_NEAR(static_cast<double>(v[static_cast<size_t>(i)]),
                    10.0 * (h - 1) + pos[static_cast<size_t>(i)].x, 1.0);
    }
    // Down the last column, and the diagonal into the last pixel.
    ASSERT_EQ(ImgLineDataSubpixel<T>(img.data(), w, h, all, CPt2D<double>(w - 1, 0),
                                     CPt2D<double>(w - 1, h - 1), &v, &pos),
              h - 1);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(static_cast<double>(v[i]), 10.0 * pos[i].y + (w - 1), 1.0);
    EXPECT_GT(ImgLineDataSubpixel<T>(img.data(), w, h, all, CPt2D<double>(0, 0), CPt2D<double>(w + 5, h + 5),
                                     &v, &pos),
              0);
    // A probe lying on the last column, across the whole image, for both finders.
    std::vector<CPt2D<double>> e;
    std::vector<CLine2D<double>> probes;
    ImgEdgePtsAcrossLine<T>(img.data(), w, h, all,
                            CLine2D<double>(CPt2D<double>(w - 1, -3), CPt2D<double>(w - 1, h + 3)), T(1), 0,
                            1, 4, 3, &e, &probes);
    EXPECT_EQ(probes.size(), 3u);
    std::vector<CPt2D<int>> ei;
    ImgLineEdgePts<T>(img.data(), w, h, all, CLine2D<int>(w - 1, 0, w - 1, h - 1), T(1), 0, 1, &ei);
    EXPECT_EQ(ei.size(), 1u);
}

// A half-width or probe extent near the int range finds nothing and does not
// overflow the window arithmetic.
TYPED_TEST(LastRowColumn, HugeWindowsFindNothing)
{
    using T = TypeParam;
    std::vector<T> img(20 * 20, T(0));
    for (size_t i = 200; i < img.size(); ++i) img[i] = T(200); // a step at row 10
    const CRect<int> all(0, 0, 20, 20);
    std::vector<CPt2D<int>> ei;
    EXPECT_EQ(
        ImgLineEdgePts<T>(img.data(), 20, 20, all, CLine2D<int>(5, 0, 5, 19), T(100), 0, 2147483647, &ei), 0);
    std::vector<CPt2D<double>> e;
    std::vector<CLine2D<double>> probes;
    const CLine2D<double> line(CPt2D<double>(2, 10), CPt2D<double>(18, 10));
    EXPECT_EQ(ImgEdgePtsAcrossLine<T>(img.data(), 20, 20, all, line, T(100), 0, 2147483647, 2147483647, 2, &e,
                                      &probes),
              0);
    EXPECT_EQ(probes.size(), 2u);
    EXPECT_EQ(
        ImgEdgePtsAcrossLine<T>(img.data(), 20, 20, all, line, T(100), 0, 1, 2147483647, 2, &e, &probes), 2);
}
