// ImgResize in every mode and the projective warp give exactly the pixels
// they gave when these hashes were taken: speed work on them must keep
// every operation's order.
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "support/PinnedOutput.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgwarp/ImgProjAlign.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/imgwarp/ImgResizePass.h"

using VOQ::CRect;
using VOQTest::HashPixels;
using VOQTest::SeededImage;

namespace {

// Holds the source size and region, the destination size and region, and the expected destination
// hash for each of the five modes, separately for float and unsigned char pixels.
struct ResizeCase {
    int sw, sh;
    CRect<int> roi;
    int dw, dh;
    CRect<int> roi2;
    std::uint64_t floatHash[5], byteHash[5]; // by mode
};

// Up, down, one axis up and the other down, regions inside larger images
// and regions that stick out of them.
const ResizeCase kResize[] = {
    {37,
     29,
     CRect<int>(0, 0, 37, 29),
     80,
     61,
     CRect<int>(0, 0, 80, 61),
     {0xb32f3ffe23bc5c2aull, 0x58c8ec346b01e654ull, 0x1d537b529c718743ull, 0x71ea3554c115bdb3ull,
      0x8106ebb287cfad2cull},
     {0x30d4f33f034653f9ull, 0x61d557a878a10f90ull, 0xe0226eccfe693e0full, 0xfe3deb7ec3379067ull,
      0x9f37b5222d74dbf3ull}},
    {50,
     40,
     CRect<int>(3, 5, 40, 34),
     90,
     70,
     CRect<int>(4, 2, 84, 63),
     {0xfb53830553630ae9ull, 0x341e0b0f84520c1full, 0x74b5611f727d804ull, 0x8496f46884aaf15full,
      0x2aa528fade2d74ddull},
     {0x34a32cba2c4605bbull, 0x3c3b5436c4220b10ull, 0x35b1a60452f01e80ull, 0x62335f1ce0b9c3c2ull,
      0xaeb08ed71581b9faull}},
    {80,
     61,
     CRect<int>(0, 0, 80, 61),
     23,
     17,
     CRect<int>(0, 0, 23, 17),
     {0x8ccd89eae599b770ull, 0x8a554c9d07563da8ull, 0x8a554c9d07563da8ull, 0x8a554c9d07563da8ull,
      0x8a554c9d07563da8ull},
     {0xb28e703a2d4a214aull, 0x6ba79a900afaeb56ull, 0x6ba79a900afaeb56ull, 0x6ba79a900afaeb56ull,
      0x6ba79a900afaeb56ull}},
    {40,
     30,
     CRect<int>(-2, 0, 40, 33),
     91,
     20,
     CRect<int>(0, 1, 91, 19),
     {0xe37ba6228278ebafull, 0xf81549f344e9f824ull, 0xc086342d6b0a8374ull, 0xc00d12f47d9296e0ull,
      0xb44efaeda38732e5ull},
     {0x48283a2e354f2062ull, 0x5acfdcbe74b0a901ull, 0x9f6d188c73c6b7e8ull, 0x2f3a2f49584be912ull,
      0x2c08463f87f4d4b9ull}},
    {40,
     30,
     CRect<int>(0, 0, 40, 30),
     25,
     70,
     CRect<int>(0, 0, 25, 70),
     {0xb875a214c3c07349ull, 0x9f93125a4cfb3dbcull, 0xa415d4acb5a03648ull, 0xecb605f72be3196bull,
      0xfe4271c1cbc92374ull},
     {0x6973eaf111e6e0edull, 0xd727b530a60aa59aull, 0xea0283ca9ef23cadull, 0xdc7a775f96e2dbbeull,
      0xae5878d991ac965full}},
    {1031,
     7,
     CRect<int>(0, 0, 1031, 7),
     2099,
     13,
     CRect<int>(0, 0, 2099, 13),
     {0x5ef00f1149aac55eull, 0x1f92b4e3df4d7b19ull, 0x53515af19f1c5a49ull, 0xab46dadcba9815bcull,
      0x3c5dba1357c3f78aull},
     {0x3d8380df3be2090aull, 0xa7f4b60533a1e9b3ull, 0xcf298d2b55c67791ull, 0x3d80a74f34e8bbecull,
      0xb1b28dd8c362bda3ull}},
};

// Builds the source from SeededImage with seed 31 and range arguments 0 and hi. It prefills the
// whole destination with 7, so pixels outside roi2 enter the hash too, and a stray write or a
// missed pixel changes it.
template <class T> std::uint64_t Resize(const ResizeCase& c, int mode, double hi)
{
    const std::vector<T> src = SeededImage<T>(c.sw, c.sh, 31, 0.0, hi);
    std::vector<T> dst(static_cast<std::size_t>(c.dw) * c.dh, T(7));
    VOQ::ImgResize<T, T>(src.data(), c.sw, c.sh, c.roi, dst.data(), c.dw, c.dh, c.roi2, mode);
    return HashPixels(dst);
}

// hom holds the nine homography entries, and the hash pairs are indexed by the bilinear flag (0
// nearest, 1 bilinear). In the second case the last three entries (-0.02, 0, 1) give the
// denominator 1 - 0.02 x, which is 0 at x = 50.
struct WarpCase {
    int sw, sh;
    CRect<int> roi;
    int dw, dh;
    CRect<int> roi2;
    double hom[9];
    std::uint64_t floatHash[2], byteHash[2]; // nearest, bilinear
};

// A mild perspective as in registration, a strong one whose denominator
// passes through 0 inside the destination (at x = 50) and blows up beside
// it, and a shrink with an offset.
const WarpCase kWarp[] = {
    {97,
     83,
     CRect<int>(0, 0, 97, 83),
     101,
     79,
     CRect<int>(0, 0, 101, 79),
     {1.01, 0.02, -5.0, -0.015, 0.99, 7.0, 1e-4, -2e-4, 1.0},
     {0xa71509ea2763376dull, 0xad74b884faeaaeabull},
     {0x2b87d9a239304e50ull, 0x75553f31027f4690ull}},
    {97,
     83,
     CRect<int>(4, 3, 90, 80),
     101,
     79,
     CRect<int>(2, 3, 99, 77),
     {1.0, 0.05, 2.0, -0.03, 1.0, 1.5, -0.02, 0.0, 1.0},
     {0x9c7bc3cdb9d9031cull, 0x1357486a963cfbb9ull},
     {0xb406231cbf2c7b70ull, 0xc28cf18c89cfb286ull}},
    {97,
     83,
     CRect<int>(0, 0, 97, 83),
     1029,
     9,
     CRect<int>(-5, 0, 1040, 12),
     {0.09, 0.0, 1.25, 0.001, 8.9, 0.5, 0.0, 0.0, 1.0},
     {0xcc1adfe85079a691ull, 0x5bb53516a4c4e9d5ull},
     {0xa29f0b616e93723full, 0xb92122772df0be17ull}},
};

// Like Resize but with seed 37. The destination prefilled with 7 is hashed whole, so pixels the
// warp leaves alone are pinned as well.
template <class T> std::uint64_t Warp(const WarpCase& c, bool bilinear, double hi)
{
    const std::vector<T> src = SeededImage<T>(c.sw, c.sh, 37, 0.0, hi);
    std::vector<T> dst(static_cast<std::size_t>(c.dw) * c.dh, T(7));
    VOQ::ImgProjDefm<T>(src.data(), c.sw, c.sh, c.roi, dst.data(), c.dw, c.dh, c.roi2, c.hom, bilinear);
    return HashPixels(dst);
}

} // namespace

// The same hashes must hold at every SIMD level from kSimdTop down to 0, so vector and scalar
// paths must give identical pixels. SimdLevel() is a shared setting read by the later calls, and
// it is set before each sweep. In the 80 x 61 to 23 x 17 case, modes 1 to 4 share one hash because
// a shrink on both axes is the same area pass.
TEST(ImgWarpPinned, ResizePixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const ResizeCase& c : kResize)
            for (int mode = 0; mode < 5; ++mode) {
                // Float and byte pixels are hashed for every case and mode, so both element types'
                // code paths are pinned.
                const std::uint64_t f = Resize<float>(c, mode, 255.0),
                                    b = Resize<unsigned char>(c, mode, 256.0);
                EXPECT_EQ(f, c.floatHash[mode])
                    << std::hex << f << " float " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                    << " mode " << mode << " level " << level;
                EXPECT_EQ(b, c.byteHash[mode])
                    << std::hex << b << " byte " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                    << " mode " << mode << " level " << level;
            }
    }
    // Restores the top level so tests that run afterwards do not inherit level 0 from the loop.
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

TEST(ImgWarpPinned, ProjectiveWarpPixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const WarpCase& c : kWarp)
            for (int bilinear = 0; bilinear < 2; ++bilinear) {
                // The loop counter doubles as the index into the nearest and bilinear hash pair.
                const std::uint64_t f = Warp<float>(c, bilinear != 0, 255.0);
                const std::uint64_t b = Warp<unsigned char>(c, bilinear != 0, 256.0);
                EXPECT_EQ(f, c.floatHash[bilinear]) << std::hex << f << " float " << c.dw << "x" << c.dh
                                                    << " bilinear " << bilinear << " level " << level;
                EXPECT_EQ(b, c.byteHash[bilinear]) << std::hex << b << " byte " << c.dw << "x" << c.dh
                                                   << " bilinear " << bilinear << " level " << level;
            }
    }
    // Puts the shared level back to kSimdTop, as the resize test does.
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

namespace {

// Linear enlargement of the height with a changed width, done in one sweep,
// against its two passes (the width pass into the top rows, then the height
// pass in place), down to one-pixel sources and rows narrower than a
// register.
template <class T> void GrowMatchesTwoPasses(unsigned seed, double hi)
{
    std::mt19937 gen(seed);
    for (int round = 0; round < 300; ++round) {
        // Every tenth round draws widths up to 600 source and 900 destination pixels, which span
        // several register stretches. Other rounds stay tiny, down to one pixel.
        const int sw = 1 + static_cast<int>(gen() % (round % 10 == 0 ? 600 : 12));
        const int sh = 1 + static_cast<int>(gen() % 9);
        const int dw = 1 + static_cast<int>(gen() % (round % 10 == 0 ? 900 : 30));
        // dh always exceeds sh, so the height is enlarged; rounds with equal widths are skipped
        // below.
        const int dh = sh + 1 + static_cast<int>(gen() % 20);
        if (dw == sw) continue;
        // Offsets of 0 to 2 and margins of 0 to 2 put both regions inside larger images, so row
        // strides differ from region widths.
        const int sx = static_cast<int>(gen() % 3), sy = static_cast<int>(gen() % 3);
        const int dx = static_cast<int>(gen() % 3), dy = static_cast<int>(gen() % 3);
        const int w = sw + sx + static_cast<int>(gen() % 3), h = sh + sy + static_cast<int>(gen() % 3);
        const int w2 = dw + dx + static_cast<int>(gen() % 3), h2 = dh + dy + static_cast<int>(gen() % 3);
        const CRect<int> roi(sx, sy, sx + sw, sy + sh), roi2(dx, dy, dx + dw, dy + dh);
        const std::vector<T> src = SeededImage<T>(w, h, seed + round, 0.0, hi);
        // Each level must match the two-pass result computed at that same level; the levels are
        // not compared with each other here.
        for (int level = 0; level <= VOQ::detail::kSimdTop; ++level) {
            VOQ::detail::SimdLevel() = level;
            std::vector<T> got(static_cast<std::size_t>(w2) * h2, T(7)), want = got;
            ASSERT_TRUE((VOQ::ImgResizeLinear<T, T>(src.data(), w, h, roi, got.data(), w2, h2, roi2)));
            // top is roi2 cut to the source height. The width pass fills dw x sh at (dx, dy), and
            // the in-place height pass then grows it to dh rows.
            const CRect<int> top(dx, dy, dx + dw, dy + sh);
            ASSERT_TRUE((VOQ::ImgResizeLinearX<T, T>(src.data(), w, h, roi, want.data(), w2, h2, top)));
            ASSERT_TRUE(VOQ::ImgResizeLinearYInPlace<T>(want.data(), w2, h2, top, dh));
            // The hashes cover the whole buffers, including the 7 fill around the regions, so a
            // write outside roi2 also fails.
            ASSERT_EQ(HashPixels(got), HashPixels(want))
                << sw << "x" << sh << " to " << dw << "x" << dh << " level " << level << " round " << round;
        }
    }
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

// The projective warp at every level against level 0 on small and odd
// sizes (one pixel, rows shorter than a register, rows of several
// stretches), with homographies that send points far out, to infinity or
// to NaN.
template <class T> void WarpSameAtEveryLevel(unsigned seed, double hi)
{
    std::mt19937 gen(seed);
    // small and shift keep the homography near the identity with a translation of up to 20 pixels.
    std::uniform_real_distribution<double> small(-0.05, 0.05), shift(-20.0, 20.0);
    const double odd[] = {0.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + static_cast<int>(gen() % 20), h = 1 + static_cast<int>(gen() % 20);
        const int w2 = 1 + static_cast<int>(gen() % (round % 8 == 0 ? 700 : 11)),
                  h2 = 1 + static_cast<int>(gen() % 6);
        double hom[9] = {1 + small(gen), small(gen),       shift(gen),       small(gen), 1 + small(gen),
                         shift(gen),     small(gen) * 0.1, small(gen) * 0.1, 1.0};
        // In rounds 1, 5, 9 and so on, one of the nine entries becomes 0, ±1e300, NaN or infinity,
        // sending points far out or making them undefined.
        if (round % 4 == 1) hom[gen() % 9] = odd[gen() % 5];
        // Both regions may start at -1 and end up to one past their image, which exercises
        // clipping. roi2 always spans all h2 rows.
        const CRect<int> roi(static_cast<int>(gen() % 3) - 1, static_cast<int>(gen() % 3) - 1,
                             w + 1 - static_cast<int>(gen() % 3), h + 1 - static_cast<int>(gen() % 3));
        const CRect<int> roi2(static_cast<int>(gen() % 3) - 1, 0, w2 + 1 - static_cast<int>(gen() % 3), h2);
        const std::vector<T> src = SeededImage<T>(w, h, seed + round, 0.0, hi);
        // Level 0 runs first and becomes the reference for every later level, kept separately for
        // each sampling mode.
        std::uint64_t first[2] = {0, 0};
        for (int level = 0; level <= VOQ::detail::kSimdTop; ++level) {
            VOQ::detail::SimdLevel() = level;
            for (int bilinear = 0; bilinear < 2; ++bilinear) {
                std::vector<T> dst(static_cast<std::size_t>(w2) * h2, T(7));
                VOQ::ImgProjDefm<T>(src.data(), w, h, roi, dst.data(), w2, h2, roi2, hom, bilinear != 0);
                const std::uint64_t got = HashPixels(dst);
                if (level == 0)
                    first[bilinear] = got;
                else
                    ASSERT_EQ(got, first[bilinear]) << "round " << round << " level " << level;
            }
        }
    }
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

} // namespace

TEST(ImgWarpPinned, LinearEnlargementInOneSweepIsTheTwoPasses)
{
    // Float and byte pixels use separate seeds, so their random cases differ.
    GrowMatchesTwoPasses<float>(41, 255.0);
    GrowMatchesTwoPasses<unsigned char>(43, 256.0);
}

TEST(ImgWarpPinned, ProjectiveWarpSameAtEveryLevelOnSmallAndOddCases)
{
    // Same split as above: float and byte runs with their own seeds.
    WarpSameAtEveryLevel<float>(47, 255.0);
    WarpSameAtEveryLevel<unsigned char>(53, 256.0);
}
