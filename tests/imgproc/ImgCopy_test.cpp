/*
 * Tests ImgCopy, which copies a rectangular block between two image buffers and converts each
 * element from the source type to the destination type. Each test calls ImgCopy with both image
 * sizes and regions, compares the resulting pixels and, for GuardedImage destinations, checks
 * GuardsIntact. The cases cover placement, clipping of both regions to their images and to a
 * common size, conversion and saturation rules, and element order when source and destination
 * share a buffer.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgproc/ImgCopy.h"

using VOQ::CRect;
using VOQ::ImgCopy;
using VOQTest::GuardedImage;

namespace {

// Copies one element through a 1 x 1 image.
template <class S, class D> D Convert(S v)
{
    // Value-initialised, so a call that writes nothing leaves out at zero.
    D out{};
    ImgCopy<S, D>(&v, 1, 1, CRect<int>(0, 0, 1, 1), &out, 1, 1, CRect<int>(0, 0, 1, 1));
    return out;
}

} // namespace

TEST(ImgCopy, BlockLandsAtDestinationCorner)
{
    std::vector<char> src(24);
    for (int i = 0; i < 24; ++i) src[i] = static_cast<char>(i);
    GuardedImage<char> dst(3, 2, char(-1));
    // The region spans columns 2..4 and rows 1..2 of the 6-wide source, so its rows start at 1 * 6
    // + 2 = 8 and 2 * 6 + 2 = 14, giving the six expected values.
    ImgCopy<char, char>(src.data(), 6, 4, CRect<int>(2, 1, 5, 3), dst.data(), 3, 2, CRect<int>(0, 0, 3, 2));
    EXPECT_EQ(dst.pixels(), (std::vector<char>{8, 9, 10, 14, 15, 16}));
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(ImgCopy, RegionsAreClippedAndCutToTheCommonSize)
{
    std::vector<unsigned char> src(16);
    for (int i = 0; i < 16; ++i) src[i] = static_cast<unsigned char>(i + 1);

    struct Case {
        CRect<int> roi, roi2;
        std::vector<unsigned char> expect; // 3 x 3 destination afterwards
    };
    const Case cases[] = {
        // Source beyond the image: cut to columns 2..3, rows 2..3.
        {{2, 2, 9, 9}, {0, 0, 2, 2}, {11, 12, 0, 15, 16, 0, 0, 0, 0}},
        // Destination region larger than the clipped source: only the source size.
        {{0, 0, 2, 1}, {1, 1, 3, 3}, {0, 0, 0, 0, 1, 2, 0, 0, 0}},
        // Destination region (clipped) smaller than the source: common size.
        {{0, 0, 4, 4}, {1, 1, 9, 9}, {0, 0, 0, 0, 1, 2, 0, 5, 6}},
        // Destination corner outside its image, inverted regions, regions outside.
        {{0, 0, 4, 4}, {3, 0, 5, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{3, 3, 1, 1}, {0, 0, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{4, 0, 7, 4}, {0, 0, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        // A fresh zero-filled destination per case means any pixel outside the copied block must
        // still read 0; in the first case the clipped source rows start at 2 * 4 + 2 + 1 = 11 and
        // 15.
        GuardedImage<unsigned char> dst(3, 3, 0);
        ImgCopy<unsigned char, unsigned char>(src.data(), 4, 4, c.roi, dst.data(), 3, 3, c.roi2);
        EXPECT_EQ(dst.pixels(), c.expect)
            << c.roi.left << "," << c.roi.top << " -> " << c.roi2.left << "," << c.roi2.top;
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(ImgCopy, ElementConversions)
{
    // Float to integer conversion truncates toward zero: 254.99 gives 254 and -1.5 gives -1, not
    // -2.
    EXPECT_EQ((Convert<float, unsigned char>(254.99f)), 254);
    EXPECT_EQ((Convert<float, unsigned char>(0.7f)), 0);
    EXPECT_EQ((Convert<float, int>(-0.5f)), 0);
    EXPECT_EQ((Convert<float, int>(-1.5f)), -1);
    EXPECT_EQ((Convert<float, char>(-2.9f)), -2);
    EXPECT_EQ((Convert<float, short>(2.9f)), 2);
    // 2^24 + 1 has no exact float, so it rounds to 2^24.
    EXPECT_EQ((Convert<int, float>(16777217)), 16777216.0f);
    EXPECT_EQ((Convert<double, float>(1e40)), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Convert<double, float>(std::nan(""))));
    EXPECT_EQ((Convert<unsigned short, unsigned char>(255)), 255);
    // Integer narrowing wraps modulo 256 instead of saturating: 256 gives 0 and 300 gives 300 -
    // 256 = 44.
    EXPECT_EQ((Convert<unsigned short, unsigned char>(256)), 0);
    EXPECT_EQ((Convert<unsigned short, unsigned char>(300)), 44);
    EXPECT_EQ((Convert<unsigned short, unsigned char>(65535)), 255);
    EXPECT_EQ((Convert<char, float>(char(-128))), -128.0f);
    // The largest unsigned 64-bit value rounds up to 2^64 as a float, while the signed minimum
    // -2^63 is exact.
    EXPECT_EQ((Convert<unsigned long, float>(18446744073709551615ul)), 18446744073709551616.0f);
    EXPECT_EQ((Convert<long, float>(-9223372036854775807l - 1)), -9223372036854775808.0f);
    EXPECT_EQ((Convert<int, double>(-2147483647 - 1)), -2147483648.0);
    // Same-type float copies move the bit pattern, NaN included.
    EXPECT_TRUE(std::isnan(Convert<float, float>(std::nanf(""))));
}

TEST(ImgCopy, FloatsBeyondTheIntegerRangeAreClamped)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Unlike integer narrowing, float sources saturate at the destination's limits and NaN becomes
    // 0.
    EXPECT_EQ((Convert<float, unsigned char>(-5.0f)), 0);
    EXPECT_EQ((Convert<float, unsigned char>(300.0f)), 255);
    EXPECT_EQ((Convert<float, unsigned char>(nan)), 0);
    EXPECT_EQ((Convert<float, char>(-1000.0f)), -128);
    EXPECT_EQ((Convert<float, short>(1e10f)), 32767);
    EXPECT_EQ((Convert<float, unsigned short>(-inf)), 0);
    EXPECT_EQ((Convert<float, unsigned int>(-1.0f)), 0u);
    EXPECT_EQ((Convert<float, unsigned int>(5e9f)), 4294967295u);
    EXPECT_EQ((Convert<float, int>(inf)), 2147483647);
    EXPECT_EQ((Convert<float, int>(-3e9f)), -2147483647 - 1);
    EXPECT_EQ((Convert<float, int>(nan)), 0);
}

TEST(ImgCopy, WithinOneBufferFollowsElementOrder)
{
    const std::vector<char> row{1, 2, 3, 4, 5};
    // Onto itself: unchanged.
    GuardedImage<char> same(5, 1, row);
    ImgCopy<char, char>(same.data(), 5, 1, CRect<int>(0, 0, 5, 1), same.data(), 5, 1, CRect<int>(0, 0, 5, 1));
    EXPECT_EQ(same.pixels(), row);
    // Destination before the source: an exact shift.
    GuardedImage<char> left(5, 1, row);
    // Each source element is read before its slot is overwritten, so the row shifts exactly and
    // the last element keeps 5.
    ImgCopy<char, char>(left.data(), 5, 1, CRect<int>(1, 0, 5, 1), left.data(), 5, 1, CRect<int>(0, 0, 4, 1));
    EXPECT_EQ(left.pixels(), (std::vector<char>{2, 3, 4, 5, 5}));
    // Destination after the source: later source elements were already overwritten.
    GuardedImage<char> right(5, 1, row);
    // Copying runs in increasing element order, so each write lands on the next source element
    // before it is read and the first value spreads along the row.
    ImgCopy<char, char>(right.data(), 5, 1, CRect<int>(0, 0, 4, 1), right.data(), 5, 1,
                        CRect<int>(1, 0, 5, 1));
    EXPECT_EQ(right.pixels(), (std::vector<char>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(right.GuardsIntact());
}
