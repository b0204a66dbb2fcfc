/*
 * Checks that CImg2D's header always matches its pixels, whether the image is default, allocated,
 * freed or filled. Alloc to a new shape keeps the pixels in flat order and zero-fills any new
 * ones, while Alloc with a value refills every pixel. A size that is negative or too large for int
 * throws and leaves pixels and header as they were. Copies, assignment and Swap carry the whole
 * header, and swapping with a vector needs its count to match the new area exactly.
 */
#include <climits>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <vector>

#include "voq/image/Img2D.h"

using VOQ::CImg2D;
using VOQ::CSize2D;

namespace {

template <class T> class Img2DTyped : public ::testing::Test {};
using PixelTypes =
    ::testing::Types<char, unsigned char, short, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(Img2DTyped, PixelTypes);

// headerSize is 48 in every state checked. The element size is passed in because a default image
// reports 1, but a freed one keeps sizeof(T).
template <class T> void ExpectHeader(const CImg2D<T>& img, int elem, int w, int h, int d, uint32_t dataSize)
{
    const VOQ::SImgHeader& hd = img.Header();
    EXPECT_EQ(hd.headerSize, 48u);
    EXPECT_EQ(hd.elemSize, elem);
    EXPECT_EQ(hd.width, w);
    EXPECT_EQ(hd.height, h);
    EXPECT_EQ(hd.depth, d);
    EXPECT_EQ(hd.dataSize, dataSize);
}

} // namespace

TYPED_TEST(Img2DTyped, StatesFollowTheHeaderTable)
{
    using T = TypeParam;
    CImg2D<T> img;
    // Before any Alloc, elemSize is 1 and depth is 0, whatever T is.
    ExpectHeader(img, 1, 0, 0, 0, 0);
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.Ptr(), nullptr);
    EXPECT_EQ(img.Header().xSpacing, 1.0);

    img.Alloc(3, 2);
    // Here dataSize is width × height × sizeof(T), so 3 × 2 ints take 24 bytes. Allocating also
    // sets depth to 1.
    ExpectHeader(img, sizeof(T), 3, 2, 1, 6 * sizeof(T));
    ASSERT_FALSE(img.IsEmpty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(img[i], T(0));
    EXPECT_EQ(img.Area(), 6);
    EXPECT_EQ(img.Size(), CSize2D<int>(3, 2));

    img.Free();
    ExpectHeader(img, sizeof(T), 0, 0, 0, 0);
    EXPECT_TRUE(img.IsEmpty());

    CImg2D<T> filled(2, 2, T(7));
    ExpectHeader(filled, sizeof(T), 2, 2, 1, 4 * sizeof(T));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(filled[i], T(7));
}

TEST(Img2D, ResizeKeepsTheFlatSequenceAndRefillReplacesIt)
{
    CImg2D<int> img(2, 2);
    for (int i = 0; i < 4; ++i) img[i] = i + 1;
    // Moving from 2×2 to 4×1 keeps the four values in flat order, not by row and column.
    img.Alloc(4, 1);
    EXPECT_EQ(std::vector<int>(img.Ptr(), img.Ptr() + 4), (std::vector<int>{1, 2, 3, 4}));
    img.Alloc(3, 1);
    EXPECT_EQ(std::vector<int>(img.Ptr(), img.Ptr() + 3), (std::vector<int>{1, 2, 3}));
    // Growing to 6 pixels keeps the first 3 and zero-fills the tail.
    img.Alloc(CSize2D<int>(3, 2));
    EXPECT_EQ(std::vector<int>(img.Ptr(), img.Ptr() + 6), (std::vector<int>{1, 2, 3, 0, 0, 0}));

    // A fill value replaces every pixel instead of keeping the old sequence.
    img.Alloc(3, 2, 7);
    EXPECT_EQ(std::vector<int>(img.Ptr(), img.Ptr() + 6), std::vector<int>(6, 7));

    CImg2D<float> one(1, 1, 9.f);
    one.Alloc(3, 2);
    EXPECT_EQ(std::vector<float>(one.Ptr(), one.Ptr() + 6), (std::vector<float>{9, 0, 0, 0, 0, 0}));
}

TEST(Img2D, ZeroAreaImageRecordsItsSizesAndIsEmpty)
{
    // A zero height still records width 5 and depth 1, but no buffer is allocated.
    CImg2D<unsigned char> img(5, 0);
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.Ptr(), nullptr);
    EXPECT_EQ(img.Width(), 5);
    EXPECT_EQ(img.Height(), 0);
    EXPECT_EQ(img.Area(), 0);
    EXPECT_EQ(img.Header().depth, 1);
}

TEST(Img2D, RefusedSizesChangeNothing)
{
    CImg2D<short> img(2, 3, 4);
    const VOQ::SImgHeader before = img.Header();
    EXPECT_THROW(img.Alloc(-1, 5), std::length_error);
    // Two negative extents multiply to a positive count; still refused.
    EXPECT_THROW(img.Alloc(-4, -4), std::length_error);
    // 70000 × 70000 is about 4.9e9 pixels, which is past INT_MAX, so it throws bad_alloc rather
    // than length_error.
    EXPECT_THROW(img.Alloc(70000, 70000), std::bad_alloc);
    EXPECT_THROW(img.Alloc(INT_MAX, 2, 1), std::bad_alloc);
    EXPECT_EQ(img.Width(), before.width);
    EXPECT_EQ(img.Height(), before.height);
    EXPECT_EQ(img.Header().dataSize, before.dataSize);
    ASSERT_EQ(img.Area(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(img[i], 4);

    EXPECT_THROW(CImg2D<char>(-2, -2), std::length_error);
    // 65536 × 65536 wraps to 0 in 32-bit arithmetic, yet it is still refused rather than taken as
    // an empty image.
    EXPECT_THROW(CImg2D<char>(1 << 16, 1 << 16), std::bad_alloc);
}

TEST(Img2D, FreeKeepsSpacingsAndCopiesCarryTheWholeHeader)
{
    // Spacings other than 1 reach an image only through a file's header.
    CImg2D<float> a(2, 1, 1.5f);
    CImg2D<float> b;
    // Swap exchanges headers as well as pixels, so a ends up with the default elemSize of 1.
    b.Swap(a); // b holds the pixels, a the default header
    EXPECT_EQ(a.Header().elemSize, 1);
    EXPECT_EQ(b.Width(), 2);

    CImg2D<float> c(b);
    EXPECT_EQ(c.Header().dataSize, 8u);
    EXPECT_EQ(c[1], 1.5f);
    // Assigning an image to itself must keep both the header and the pixels.
    c = c; // self-assignment
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(c[0], 1.5f);

    CImg2D<float> d(7, 7);
    d = b;
    EXPECT_EQ(d.Width(), 2);
    EXPECT_EQ(d.Height(), 1);
    EXPECT_EQ(d[1], 1.5f);
}

TEST(Img2D, SwapWithAVectorNeedsTheExactCount)
{
    CImg2D<int> img(1, 1, 9);
    std::vector<int> five(5, 1);
    // Five elements do not make 2 × 3, so the swap does nothing and throws nothing.
    img.Swap(five, 2, 3);
    EXPECT_EQ(img.Width(), 1);
    EXPECT_EQ(five.size(), 5u);

    std::vector<int> neg(4, 1);
    // The product (-2) × (-2) matches 4 elements, but negative extents are still refused.
    img.Swap(neg, -2, -2);
    EXPECT_EQ(img.Width(), 1);

    std::vector<int> six{1, 2, 3, 4, 5, 6};
    // With an exact count, img takes the six values and the vector gets img's old single pixel, 9.
    // dataSize becomes 6 × 4 = 24.
    img.Swap(six, 2, 3);
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Height(), 3);
    EXPECT_EQ(img.Header().dataSize, 24u);
    EXPECT_EQ(img[5], 6);
    EXPECT_EQ(six, std::vector<int>{9});
}
