/*
 * Tests for integral-image tables and dark-square detection, run on synthetic images with a
 * uniform bright background and one dark square. ImgIntegral is checked cell by cell against hand
 * sums. ImgBlackSquare is run for float and byte pixels, and the tests check that it finds the
 * square, that the result sits in image coordinates, and that it finds nothing when the square is
 * spoiled or does not fit the region.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/BlackSquare.h"

using namespace VOQ;

namespace {
using R = CRect<int>;

// Fills a w x h buffer with bright, then paints a side x side square with its top-left corner at
// (x0, y0). The index y * w + x is not checked, so the caller must keep the square inside the
// image.
template <class T> std::vector<T> DarkSquare(int w, int h, int x0, int y0, int side, int dark, int bright)
{
    // The element count is formed in std::size_t, so w * h is multiplied after widening.
    std::vector<T> img(static_cast<std::size_t>(w) * h, static_cast<T>(bright));
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) img[y * w + x] = static_cast<T>(dark);
    return img;
}
} // namespace

TEST(Integral, TablesAndRegions)
{
    // Pixel (x, y) holds y * 4 + x + 1, so every sum can be checked by hand.
    std::vector<float> src{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; // 4 x 3
    std::vector<float> sum(6, -1), sq(6, -1);
    // Source region (1, 1)-(4, 3) takes columns 1..3 of rows 1..2, which are 6 7 8 and 10 11 12.
    // The 3 x 2 table therefore holds 6, 6+7 = 13, 21 in its first row and 6+10 = 16, 16+7+11 =
    // 34, 34+8+12 = 54 in its second.
    ImgIntegral<float, float>(src.data(), 4, 3, R(1, 1, 4, 3), sum.data(), 3, 2, R(0, 0, 3, 2), sq.data(), 3,
                              2, R(0, 0, 3, 2));
    EXPECT_EQ(sum, (std::vector<float>{6, 13, 21, 16, 34, 54}));
    EXPECT_EQ(sq[0], 36.0f);
    EXPECT_EQ(sq[5], 36.0f + 49 + 64 + 100 + 121 + 144);
    // A smaller table region bounds the walk.
    std::vector<float> small(9, -1);
    // The table region (1, 1)-(3, 3) is only 2 x 2, so the sums start from source pixel (0, 0) at
    // table cell (1, 1). Cells outside that region keep their -1.
    ImgIntegral<float, float>(src.data(), 4, 3, R(0, 0, 4, 3), small.data(), 3, 3, R(1, 1, 3, 3));
    EXPECT_EQ(small[4], 1.0f);
    EXPECT_EQ(small[8], 1.0f + 2 + 5 + 6);
    EXPECT_EQ(small[0], -1.0f);
    // Bytes 200 and 100 are summed in the float table type, so the total 300 does not wrap at 255.
    std::vector<unsigned char> b{200, 100};
    std::vector<float> bs(2);
    ImgIntegral<unsigned char, float>(b.data(), 2, 1, R(0, 0, 2, 1), bs.data(), 2, 1, R(0, 0, 2, 1));
    EXPECT_EQ(bs[1], 300.0f);
}

template <class T> class BlackSq : public ::testing::Test {};
using PixTypes = ::testing::Types<float, unsigned char>;
TYPED_TEST_SUITE(BlackSq, PixTypes);

TYPED_TEST(BlackSq, OneSquareOfSide40)
{
    using T = TypeParam;
    const int w = 120, h = 100;
    // The dark square (20) spans x 40..79 and y 30..69 on a background of 220, so its centre is
    // (60, 50).
    const auto img = DarkSquare<T>(w, h, 40, 30, 40, 20, 220);
    std::vector<float> tab;
    // The vector starts with a junk rectangle. The expected count of 1 shows that the function
    // replaces its contents rather than appending.
    std::vector<R> sq{R(1, 1, 2, 2)};
    for (int minSize : {6, 2}) {
        ASSERT_EQ((ImgBlackSquare<T, float>(img.data(), w, h, R(0, 0, w, h), T(50), minSize, 60, &tab, &sq)),
                  1);
        EXPECT_TRUE(sq[0].PtIn(60, 50));
        EXPECT_NEAR(sq[0].Width(), 40, 8);
    }
    // The scratch table passed in ends up with one entry per image pixel.
    EXPECT_EQ(tab.size(), static_cast<std::size_t>(w * h));
    // The same square inside an offset region lands at the same image place.
    std::vector<R> sq2;
    ASSERT_EQ((ImgBlackSquare<T, float>(img.data(), w, h, R(10, 5, w, h), T(50), 6, 60, &tab, &sq2)), 1);
    EXPECT_TRUE(sq2[0].PtIn(60, 50));
    // A bright spot in the centre block: rejected.
    auto spot = img;
    // A bright 20 x 20 patch covers x 50..69 and y 40..59, which is the middle of the square. With
    // minSize 30 the square is refused and the output list is emptied.
    for (int y = 40; y < 60; ++y)
        for (int x = 50; x < 70; ++x) spot[y * w + x] = T(220);
    EXPECT_EQ((ImgBlackSquare<T, float>(spot.data(), w, h, R(0, 0, w, h), T(50), 30, 60, &tab, &sq)), 0);
    EXPECT_TRUE(sq.empty());
    // Region too small: nothing.
    EXPECT_EQ((ImgBlackSquare<T, float>(img.data(), w, h, R(0, 0, 12, 12), T(50), 6, 60, &tab, &sq)), 0);
}

TEST(BlackSq, MaxSizeBoundedByRegion)
{
    // Region 100 x 100: any maxSize above trunc(99 / 1.4) = 70 tries the same sizes.
    const int w = 100, h = 100;
    // The square spans x 30..69 and y 30..69 with value 0, on a background of 200.
    const auto img = DarkSquare<float>(w, h, 30, 30, 40, 0, 200);
    std::vector<float> tab;
    std::vector<R> a, b;
    ASSERT_EQ((ImgBlackSquare<float, float>(img.data(), w, h, R(0, 0, w, h), 50.0f, 6, 70, &tab, &a)), 1);
    ASSERT_EQ((ImgBlackSquare<float, float>(img.data(), w, h, R(0, 0, w, h), 50.0f, 6, 5000, &tab, &b)), 1);
    // The rectangle found with maxSize 70 and the one found with maxSize 5000 must match exactly.
    EXPECT_EQ(a[0], b[0]);
}
