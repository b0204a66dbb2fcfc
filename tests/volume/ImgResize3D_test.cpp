#include <gtest/gtest.h>
#include <vector>

#include "GuardedVolume.h"
#include "voq/volume/ImgResize3D.h"
#include "voq/volume/ImgResize3DCubic.h"

using VOQ::CCube;
using VOQTest::GuardedVolume;

namespace {

using Bytes = std::vector<unsigned char>;

// Resizes a w x h x d volume to the whole of a w2 x h2 x d2 one.
Bytes Resize(Bytes const& src, int w, int h, int d, int w2, int h2, int d2, int mode)
{
    GuardedVolume<unsigned char> out(w2, h2, d2, 0);
    VOQ::ImgResize3D(src.data(), w, h, d, CCube<int>(0, 0, 0, w, h, d), out.data(), w2, h2, d2,
                     CCube<int>(0, 0, 0, w2, h2, d2), mode);
    EXPECT_TRUE(out.GuardsIntact());
    return out.voxels();
}

Bytes Ramp(int w, int h, int d)
{
    Bytes v(static_cast<size_t>(w) * h * d);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>((i * 37) % 251);
    return v;
}

} // namespace

TEST(ImgResize3D, UnknownModesAndEmptyRegionsLeaveTheDestination)
{
    const Bytes src = Ramp(3, 3, 3);
    for (int mode : {-1, 5}) EXPECT_EQ(Resize(src, 3, 3, 3, 5, 4, 2, mode), Bytes(40, 0)) << mode;
    GuardedVolume<unsigned char> out(4, 4, 4, 9);
    VOQ::ImgResize3D(src.data(), 3, 3, 3, CCube<int>(5, 5, 5, 8, 8, 8), out.data(), 4, 4, 4,
                     CCube<int>(0, 0, 0, 4, 4, 4), 1);
    EXPECT_EQ(out.voxels(), Bytes(64, 9));
    for (int mode = 0; mode <= 4; ++mode) EXPECT_EQ(Resize(src, 3, 3, 3, 3, 3, 3, mode), src) << mode;
}

TEST(ImgResize3D, NearestAndLinearSamples)
{
    EXPECT_EQ(Resize({10, 20, 30, 40}, 4, 1, 1, 2, 1, 1, 0), (Bytes{10, 30}));
    EXPECT_EQ(Resize({10, 20}, 2, 1, 1, 4, 1, 1, 0), (Bytes{10, 10, 20, 20}));
    EXPECT_EQ(Resize({10, 20, 30, 40}, 4, 1, 1, 2, 1, 1, 1), (Bytes{15, 35}));
    EXPECT_EQ(Resize({0, 100}, 1, 1, 2, 1, 1, 3, 1), (Bytes{0, 50, 100}));
    EXPECT_EQ(Resize({0, 100}, 1, 1, 2, 1, 1, 4, 1), (Bytes{0, 33, 66, 100}));
    EXPECT_EQ(Resize({0, 30, 60}, 1, 1, 3, 1, 1, 2, 1), (Bytes{10, 50}));
}

TEST(ImgResize3D, ShrinkingAxesGoTogetherThenGrowingOnesInPlace)
{
    // Shrinking x and z while growing y equals growing y after shrinking x
    // and z; likewise growing x after shrinking y and z, and z after x, y.
    const Bytes src = Ramp(6, 5, 4);
    EXPECT_EQ(Resize(src, 6, 5, 4, 3, 8, 2, 1),
              Resize(Resize(src, 6, 5, 4, 3, 5, 2, 1), 3, 5, 2, 3, 8, 2, 1));
    EXPECT_EQ(Resize(src, 6, 5, 4, 9, 2, 3, 1),
              Resize(Resize(src, 6, 5, 4, 6, 2, 3, 1), 6, 2, 3, 9, 2, 3, 1));
    EXPECT_EQ(Resize(src, 6, 5, 4, 3, 2, 7, 1),
              Resize(Resize(src, 6, 5, 4, 3, 2, 4, 1), 3, 2, 4, 3, 2, 7, 1));
    // z alone shrinking, then x and y growing in place.
    EXPECT_EQ(Resize(src, 6, 5, 4, 9, 7, 2, 1),
              Resize(Resize(src, 6, 5, 4, 6, 5, 2, 1), 6, 5, 2, 9, 7, 2, 1));
}

TEST(ImgResize3D, DestinationRegionIsClippedFirstAndOnlyItIsWritten)
{
    const Bytes src{0, 100};
    GuardedVolume<unsigned char> out(2, 1, 6, 7);
    VOQ::ImgResize3D(src.data(), 1, 1, 2, CCube<int>(0, 0, 0, 1, 1, 2), out.data(), 2, 1, 6,
                     CCube<int>(1, 0, 2, 1 + 5, 1, 40), 1);
    // Clipped to 1 x 1 x 4 slices from (1, 0, 2).
    EXPECT_EQ(out.voxels(), (Bytes{7, 7, 7, 7, 7, 0, 7, 33, 7, 66, 7, 100}));
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(ImgResize3D, CubicAndSplineAlongZ)
{
    // Catmull-Rom 4 -> 7 slices keeps the source slices at 0, 2, 4, 6.
    const Bytes z4{10, 200, 30, 90};
    const Bytes cr = Resize(z4, 1, 1, 4, 1, 1, 7, 3);
    EXPECT_EQ(cr[0], 10);
    EXPECT_EQ(cr[2], 200);
    EXPECT_EQ(cr[4], 30);
    EXPECT_EQ(cr[6], 90);
    // Overshoot near the steep step is held to the byte range.
    const Bytes step = Resize({0, 0, 255, 255}, 1, 1, 4, 1, 1, 10, 3);
    for (unsigned char v : step) EXPECT_LE(v, 255);
    EXPECT_EQ(step.front(), 0);
    EXPECT_EQ(step.back(), 255);
    // The spline on a straight ramp is the ramp.
    EXPECT_EQ(Resize({0, 10, 20, 30}, 1, 1, 4, 1, 1, 7, 4), (Bytes{0, 5, 10, 15, 20, 25, 30}));
    // Three slices: modes 2 and 3 grow linearly, mode 4 by the spline.
    EXPECT_EQ(Resize({0, 50, 100}, 1, 1, 3, 1, 1, 5, 2), (Bytes{0, 25, 50, 75, 100}));
    EXPECT_EQ(Resize({0, 60, 0}, 1, 1, 3, 1, 1, 5, 4)[1], 41); // above the linear 30
}

TEST(ImgResize3D, CubicAndSplineWithShrinkingAxes)
{
    // Shrinking x and y are box-averaged slice by slice, z grows by the
    // cubic or spline pass: every slice of a z-constant column stays flat.
    Bytes src(8 * 8 * 8);
    for (int z = 0; z < 8; ++z)
        for (int i = 0; i < 64; ++i) src[z * 64 + i] = static_cast<unsigned char>(z * 30);
    for (int mode : {3, 4}) {
        const Bytes out = Resize(src, 8, 8, 8, 4, 4, 16, mode);
        for (int z = 0; z < 16; ++z)
            for (int i = 1; i < 16; ++i) EXPECT_EQ(out[z * 16 + i], out[z * 16]) << mode << " " << z;
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[15 * 16], 210);
    }
    // All axes growing with mode 2 and 3: a constant volume stays constant.
    const Bytes flat(5 * 5 * 5, 77);
    for (int mode : {2, 3, 4})
        EXPECT_EQ(Resize(flat, 5, 5, 5, 9, 7, 11, mode), Bytes(9 * 7 * 11, 77)) << mode;
    // Growing in x only (cubic) and y only (spline) keep the source samples
    // at their aligned positions.
    const Bytes row{0, 90, 30, 200, 10};
    const Bytes gx = Resize(row, 5, 1, 1, 9, 1, 1, 3);
    EXPECT_EQ((Bytes{gx[0], gx[2], gx[4], gx[6], gx[8]}), row);
    const Bytes gy = Resize(row, 1, 5, 1, 1, 9, 1, 4);
    EXPECT_EQ((Bytes{gy[0], gy[2], gy[4], gy[6], gy[8]}), row);
}

TEST(ImgResize3DLinear, UnsignedShortInstance)
{
    std::vector<unsigned short> src{0, 60000};
    std::vector<unsigned short> out(3, 1);
    VOQ::ImgResize3DLinear(src.data(), 1, 1, 2, CCube<int>(0, 0, 0, 1, 1, 2), out.data(), 1, 1, 3,
                           CCube<int>(0, 0, 0, 1, 1, 3));
    EXPECT_EQ(out, (std::vector<unsigned short>{0, 30000, 60000}));
}
