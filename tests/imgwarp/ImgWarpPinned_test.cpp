// ImgResize in every mode and the projective warp give exactly the pixels
// they gave when these hashes were taken: speed work on them must keep
// every operation's order.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "support/PinnedOutput.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgwarp/ImgProjAlign.h"
#include "voq/imgwarp/ImgResize.h"

using VOQ::CRect;
using VOQTest::HashPixels;
using VOQTest::SeededImage;

namespace {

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

template <class T> std::uint64_t Resize(const ResizeCase& c, int mode, double hi)
{
    const std::vector<T> src = SeededImage<T>(c.sw, c.sh, 31, 0.0, hi);
    std::vector<T> dst(static_cast<std::size_t>(c.dw) * c.dh, T(7));
    VOQ::ImgResize<T, T>(src.data(), c.sw, c.sh, c.roi, dst.data(), c.dw, c.dh, c.roi2, mode);
    return HashPixels(dst);
}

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

template <class T> std::uint64_t Warp(const WarpCase& c, bool bilinear, double hi)
{
    const std::vector<T> src = SeededImage<T>(c.sw, c.sh, 37, 0.0, hi);
    std::vector<T> dst(static_cast<std::size_t>(c.dw) * c.dh, T(7));
    VOQ::ImgProjDefm<T>(src.data(), c.sw, c.sh, c.roi, dst.data(), c.dw, c.dh, c.roi2, c.hom, bilinear);
    return HashPixels(dst);
}

} // namespace

TEST(ImgWarpPinned, ResizePixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const ResizeCase& c : kResize)
            for (int mode = 0; mode < 5; ++mode) {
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
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}

TEST(ImgWarpPinned, ProjectiveWarpPixelsUnchanged)
{
    for (int level = VOQ::detail::kSimdTop; level >= 0; --level) {
        VOQ::detail::SimdLevel() = level;
        for (const WarpCase& c : kWarp)
            for (int bilinear = 0; bilinear < 2; ++bilinear) {
                const std::uint64_t f = Warp<float>(c, bilinear != 0, 255.0);
                const std::uint64_t b = Warp<unsigned char>(c, bilinear != 0, 256.0);
                EXPECT_EQ(f, c.floatHash[bilinear]) << std::hex << f << " float " << c.dw << "x" << c.dh
                                                    << " bilinear " << bilinear << " level " << level;
                EXPECT_EQ(b, c.byteHash[bilinear]) << std::hex << b << " byte " << c.dw << "x" << c.dh
                                                   << " bilinear " << bilinear << " level " << level;
            }
    }
    VOQ::detail::SimdLevel() = VOQ::detail::kSimdTop;
}
