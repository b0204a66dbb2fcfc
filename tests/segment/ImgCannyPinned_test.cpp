// The Canny detector gives exactly the pixels it gave when these hashes were
// taken: speed work on its filters and its suppression must keep every
// operation's order.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "support/PinnedOutput.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/segment/ImgEdgeDetect.h"

using VOQ::CRect;
using VOQTest::HashPixels;
using VOQTest::SeededImage;

namespace {

// Discs and squares at grey 200 over 20, plus seeded noise of +-10.
std::vector<float> Blobs(int w, int h)
{
    std::vector<float> img = SeededImage<float>(w, h, 41, -10.0, 10.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x % 40 - 20, cy = y % 36 - 18;
            const bool disc =
                (x / 40 + y / 36) % 2 == 0 ? cx * cx + cy * cy < 13 * 13 : cx * cx + cy * cy < 7 * 7;
            const bool square = x % 53 > 30 && y % 47 > 29;
            img[static_cast<std::size_t>(y) * w + x] += disc || square ? 200.0f : 20.0f;
        }
    return img;
}

struct CannyCase {
    int w, h;
    CRect<int> roi;
    float low, high;
    int n;
    std::uint64_t hash;
};

// Hysteresis and strength output (high not above low), several windows,
// regions inside and beyond the image.
const CannyCase kCanny[] = {
    {161, 119, CRect<int>(0, 0, 161, 119), 20.0f, 60.0f, 5, 0xb4b5861378e831b8ull},
    {161, 119, CRect<int>(0, 0, 161, 119), 20.0f, 20.0f, 5, 0x70f6357a09efde7full},
    {161, 119, CRect<int>(7, 4, 150, 117), 10.0f, 40.0f, 3, 0x5b1f04c0226249a4ull},
    {161, 119, CRect<int>(-4, 3, 170, 110), 15.0f, 50.0f, 9, 0x60a4ae289b57ce84ull},
    {161, 119, CRect<int>(0, 0, 161, 119), 30.0f, 5.0f, 16, 0xa4cacdf220f0bb68ull},
    {1043, 37, CRect<int>(0, 0, 1043, 37), 20.0f, 60.0f, 5, 0x6d2d0009879c1278ull},
};

} // namespace

TEST(ImgCannyPinned, EdgePixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const CannyCase& c : kCanny) {
            std::vector<float> img = Blobs(c.w, c.h);
            VOQ::ImgCannyEdge<float>(img.data(), c.w, c.h, c.roi, c.low, c.high, c.n);
            EXPECT_EQ(HashPixels(img), c.hash) << std::hex << HashPixels(img) << " " << c.w << "x" << c.h
                                               << " n " << c.n << " level " << level;
        }
    }
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}
