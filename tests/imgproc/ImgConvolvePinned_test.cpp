// The Gaussian and the row and column mask filters give exactly the pixels
// they gave when these hashes were taken, at every SIMD level: speed work on
// them must keep every sum's order.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "support/PinnedOutput.h"
#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/detail/ImgSimd.h"

using VOQ::CRect;
using VOQTest::HashPixels;
using VOQTest::SeededImage;

namespace {

// Image size, filter region, Gaussian tap counts in x and y, and the pixel hashes expected for a
// float and a byte image.
struct GaussCase {
    int w, h;
    CRect<int> roi;
    int nx, ny;
    std::uint64_t floatHash, byteHash;
};

// Odd sizes, regions that leave a margin or stick out of the image, even and
// odd tap counts, one direction skipped, and a row too wide for the fused
// sweep (its 15-row ring would be large).
const GaussCase kGauss[] = {
    {131, 77, CRect<int>(0, 0, 131, 77), 3, 3, 0xe0635d70139eb8dfull, 0x8b4ef149c7242550ull},
    {131, 77, CRect<int>(0, 0, 131, 77), 5, 5, 0x11fc96e9decfd17cull, 0x14c4b5300bb84938ull},
    {131, 77, CRect<int>(5, 3, 120, 70), 15, 15, 0x48da2be91fb09fffull, 0xf295e28057392451ull},
    {131, 77, CRect<int>(-3, -2, 140, 80), 4, 6, 0xfdc9479879a7c4afull, 0xf3b8f90db85d8e94ull},
    {131, 77, CRect<int>(7, 1, 130, 76), 9, 1, 0xac82debc6f829006ull, 0xc520c936812518c3ull},
    {131, 77, CRect<int>(2, 9, 99, 77), 1, 12, 0x328403772b633f15ull, 0x3b970acab6ea544full},
    {131, 77, CRect<int>(0, 0, 131, 77), 2, 2, 0xe2361d3274fab46cull, 0x9c9751758ed344dbull},
    {131, 77, CRect<int>(1, 1, 130, 76), 31, 17, 0xd4777bdc2d437e1full, 0xd602de3d15922c30ull},
    {1037, 41, CRect<int>(3, 0, 1030, 41), 5, 15, 0xb968c03e37f3b41bull, 0x48542fc77fed09c7ull},
    {150000, 24, CRect<int>(0, 0, 150000, 24), 15, 15, 0x24d289d3c385363dull, 0x7d17e58755555320ull},
};

// Image size, region and one-dimensional mask, with the hashes expected after the row filter and
// after the column filter.
struct MaskCase {
    int w, h;
    CRect<int> roi;
    std::vector<float> mask;
    std::uint64_t rowHash, columnHash;
};

// Masks of 5, 4 and 11 taps with mixed signs; the second region leaves a margin on every side.
const MaskCase kMasks[] = {
    {97,
     61,
     CRect<int>(0, 0, 97, 61),
     {-1.0f, 0.5f, 2.0f, 0.25f, -0.75f},
     0x75fb53a191381cbdull,
     0xc3861ed2c2ac327dull},
    {97,
     61,
     CRect<int>(4, 2, 90, 59),
     {0.1f, 0.7f, 0.2f, -0.3f},
     0x27932478fb42c3adull,
     0x66358b7de14d0bb9ull},
    {97,
     61,
     CRect<int>(0, 0, 97, 61),
     {0.01f, -0.02f, 0.03f, 0.3f, 0.9f, -0.4f, 0.05f, 0.06f, -0.07f, 0.08f, 0.09f},
     0x73af6da71cc62b36ull,
     0xe4b0f7c36966110bull},
};

// Builds the same seeded image (seed 17) on every call, so the hash is repeatable; the failure
// messages call it again to print the actual hash.
template <class T> std::uint64_t Gauss(const GaussCase& c, double lo, double hi)
{
    std::vector<T> img = SeededImage<T>(c.w, c.h, 17, lo, hi);
    VOQ::ImgFltGauss<T>(img.data(), c.w, c.h, c.roi, c.nx, c.ny);
    return HashPixels(img);
}

} // namespace

TEST(ImgConvolvePinned, GaussianPixelsUnchanged)
{
    // Walks from the top SIMD level down to 0 through the global level setting, checking every
    // level against the same hashes.
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const GaussCase& c : kGauss) {
            // Floats take values between -20 and 300, including negatives, while bytes span the
            // full 0 to 255 range.
            EXPECT_EQ(Gauss<float>(c, -20.0, 300.0), c.floatHash)
                << std::hex << Gauss<float>(c, -20.0, 300.0) << " float " << c.w << "x" << c.h << " " << c.nx
                << "/" << c.ny << " level " << level;
            EXPECT_EQ(Gauss<unsigned char>(c, 0.0, 256.0), c.byteHash)
                << std::hex << Gauss<unsigned char>(c, 0.0, 256.0) << " byte " << c.w << "x" << c.h << " "
                << c.nx << "/" << c.ny << " level " << level;
        }
    }
    // Restores the top level so later tests do not run at a lowered one.
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

TEST(ImgConvolvePinned, MaskFilterPixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const MaskCase& c : kMasks) {
            const int n = static_cast<int>(c.mask.size());
            // b starts as a copy of a, so the row and column filters both work on the same input
            // pixels.
            std::vector<float> a = SeededImage<float>(c.w, c.h, 23, -1000.0, 1000.0), b = a;
            VOQ::ImgConvX<float, float>(a.data(), c.w, c.h, c.roi, c.mask.data(), n);
            VOQ::ImgConvY<float, float>(b.data(), c.w, c.h, c.roi, c.mask.data(), n);
            EXPECT_EQ(HashPixels(a), c.rowHash)
                << std::hex << HashPixels(a) << " row " << n << " level " << level;
            EXPECT_EQ(HashPixels(b), c.columnHash)
                << std::hex << HashPixels(b) << " column " << n << " level " << level;
        }
    }
    // Restores the top SIMD level that the loop lowered.
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}
