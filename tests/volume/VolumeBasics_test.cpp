/*
 * Checks the volume helpers from ImgCopy3D.h against voxels worked out by hand: filling a clipped
 * cube and the shell along its faces, copying a block between volumes, linear mapping of an
 * intensity window, region statistics, and copying single planes out of and into a volume. Voxels
 * are stored x fastest, then y, then z, so (x, y, z) of a W x H volume sits at (z * H + y) * W +
 * x. Tests whose writes could run past a region use GuardedVolume and end by checking
 * GuardsIntact.
 */
#include <gtest/gtest.h>
#include <vector>

#include "GuardedVolume.h"
#include "voq/volume/ImgCopy3D.h"

using VOQ::CCube;
using VOQ::CRect;
using VOQTest::GuardedVolume;

TEST(ImgAssign3D, FillsTheClippedRegionAndTheBorderShell)
{
    GuardedVolume<unsigned char> v(4, 3, 2, 0);
    // The cube spans (-5, 1, 1) up to but not including (2, 9, 9). Clipped to the 4 x 3 x 2 volume
    // it keeps x 0..1, y 1..2 and z 1, which is four voxels set to 7.
    VOQ::ImgAssign3D<unsigned char>(v.data(), 4, 3, 2, CCube<int>(-5, 1, 1, 2, 9, 9), 7);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(v.at(x, y, z), (x < 2 && y >= 1 && z == 1) ? 7 : 0);
    EXPECT_TRUE(v.GuardsIntact());

    // The shell: exactly the voxels within the thickness of a face.
    struct Case {
        // Shell thickness per face, counted inward: l and r along x, t and b along y, f and k
        // along z.
        int l, t, f, r, b, k;
    };
    // Zero thicknesses give no shell, and negative ones count as zero. Thicknesses of 9 exceed
    // every side, so the whole cube fills. In the second case the shell is column x = 1, slices z
    // = 1 and 2, and row y = 4.
    for (Case c :
         {Case{0, 0, 0, 0, 0, 0}, Case{1, 0, 2, 0, 1, 0}, Case{-3, 1, 0, 2, -1, 1}, Case{9, 9, 9, 9, 9, 9}}) {
        GuardedVolume<unsigned char> b(6, 5, 4, 0);
        // The cube covers x 1..4, all of y (0..4) and z 1..3, so x = 0, x = 5 and slice z = 0 must
        // stay 0.
        const CCube<int> cube(1, 0, 1, 5, 5, 4);
        VOQ::ImgAssignBorder3D<unsigned char>(b.data(), 6, 5, 4, cube, 1, c.l, c.t, c.f, c.r, c.b, c.k);
        auto th = [](int t) { return t < 0 ? 0 : t; };
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    // y needs no bound here because the cube spans the whole y range.
                    const bool in = x >= 1 && x < 5 && z >= 1;
                    const bool shell = in && (x < 1 + th(c.l) || x >= 5 - th(c.r) || y < th(c.t) ||
                                              y >= 5 - th(c.b) || z < 1 + th(c.f) || z >= 4 - th(c.k));
                    EXPECT_EQ(b.at(x, y, z), shell ? 1 : 0) << x << y << z << " case " << c.l << c.r;
                }
        EXPECT_TRUE(b.GuardsIntact());
    }
}

TEST(ImgCopy3D, WalkStopsAtTheDestinationBufferAndIgnoresTheFarFaces)
{
    std::vector<unsigned char> src(4 * 4 * 4);
    // Values i + 1 keep every source voxel nonzero, so an untouched destination voxel (0) cannot
    // pass for a copied one.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i + 1);
    // A destination cube whose far faces are smaller than the source: only
    // its corner counts, the block is cut where the buffer ends.
    GuardedVolume<unsigned char> dst(3, 3, 3, 0);
    // Only the near corner (1, 1, 1) of the destination cube counts. From there the 3 x 3 x 3
    // buffer leaves room for a 2 x 2 x 2 block, filled from source (0, 0, 0).
    VOQ::ImgCopy3D(src.data(), 4, 4, 4, CCube<int>(0, 0, 0, 4, 4, 4), dst.data(), 3, 3, 3,
                   CCube<int>(1, 1, 1, 1, 1, 1));
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_EQ(dst.at(1, 1, 1), src[0]);
    // Destination (2, 2, 2) is one step from the block corner on each axis, so it holds source (1,
    // 1, 1), at index 21.
    EXPECT_EQ(dst.at(2, 2, 2), src[(1 * 4 + 1) * 4 + 1]);
    EXPECT_EQ(dst.at(0, 0, 0), 0);
}

TEST(ImgLinear3D, MapsTheRangeUpwardWhateverTheOrderOfItsEnds)
{
    std::vector<unsigned short> src{0, 50, 100, 101, 500, 1000, 2000};
    const int n = static_cast<int>(src.size());
    std::vector<unsigned char> out(src.size(), 9);
    // With both window ends at 100, values up to 100 map to the low output 0 and values above it
    // to 255.
    VOQ::ImgLinear3D<unsigned short, unsigned char>(src.data(), n, 1, 1, CCube<int>(0, 0, 0, n, 1, 1),
                                                    out.data(), n, 1, 1, CCube<int>(0, 0, 0, n, 1, 1), 100,
                                                    100, 0, 255);
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 0, 255, 255, 255, 255}));
    // Both the window ends and the output ends are given in reverse order. The mapping still runs
    // upward: 0 goes to 0, 500 to 127.5 (kept as 127), and 1000 to 255.
    VOQ::ImgLinear3D<unsigned short, unsigned char>(src.data(), n, 1, 1, CCube<int>(0, 0, 0, n, 1, 1),
                                                    out.data(), n, 1, 1, CCube<int>(0, 0, 0, n, 1, 1), 1000,
                                                    0, 255, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 127);
    EXPECT_EQ(out[5], 255);

    // The long span is taken in double: no overflow at the type's ends.
    std::vector<long> big{-9223372036854775807L - 1, 0, 9223372036854775807L};
    std::vector<unsigned char> b(3);
    // 0 lies halfway between the long minimum and maximum, so it maps to 254 / 2 = 127.
    VOQ::ImgLinear3D<long, unsigned char>(big.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), b.data(), 3, 1,
                                          1, CCube<int>(0, 0, 0, 3, 1, 1), big[0], big[2], 0, 254);
    EXPECT_EQ(b, (std::vector<unsigned char>{0, 127, 254}));
    // Equal ends at the type's maximum: nothing above, everything low.
    VOQ::ImgLinear3D<long, unsigned char>(big.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), b.data(), 3, 1,
                                          1, CCube<int>(0, 0, 0, 3, 1, 1), big[2], big[2], 3, 200);
    EXPECT_EQ(b, (std::vector<unsigned char>{3, 3, 3}));
}

TEST(VolumeStatistics, ValuesTruncationAndEmptyRegions)
{
    std::vector<unsigned char> v{0, 0, 0, 4};
    const CCube<int> all(0, 0, 0, 2, 2, 1);
    unsigned char mn = 9, mx = 9, mean = 9;
    double sd = -1;
    VOQ::ImgStatistics3D<unsigned char>(v.data(), 2, 2, 1, all, &mn, &mx, &mean, &sd);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 4);
    EXPECT_EQ(mean, 1);
    // The mean is 1 and the squared deviations sum to 12. Dividing by n - 1 = 3 gives variance 4
    // and deviation 2; dividing by n would give the square root of 3.
    EXPECT_DOUBLE_EQ(sd, 2.0);

    std::vector<unsigned char> ab{1, 2};
    // The mean of 1 and 2 is 1.5, truncated to 1 in the voxel type.
    EXPECT_EQ(VOQ::ImgMean3D<unsigned char>(ab.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1)), 1);
    EXPECT_DOUBLE_EQ(VOQ::ImgVariance3D<unsigned char>(ab.data(), 2, 1, 1, CCube<int>(0, 0, 0, 1, 1, 1)),
                     0.0);
    std::vector<unsigned char> zt{0, 2};
    // Mean 1, squared deviations 1 + 1 = 2, divided by n - 1 = 1 gives 2.
    EXPECT_DOUBLE_EQ(VOQ::ImgVariance3D<unsigned char>(zt.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1)),
                     2.0);

    std::vector<unsigned short> us{3, 65535, 7};
    EXPECT_EQ(VOQ::ImgMax3D<unsigned short>(us.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1)), 65535);
    std::vector<long> lv{-5, 10, 1L << 40};
    EXPECT_EQ(VOQ::ImgMax3D<long>(lv.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1)), 1L << 40);
    long lmn = 0, lmx = 0;
    VOQ::ImgMinMax3D<long>(lv.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), &lmn, &lmx);
    EXPECT_EQ(lmn, -5);
    EXPECT_EQ(lmx, 1L << 40);
    // Only -5 and 10 are covered, and 5 / 2 = 2.5 truncates to 2.
    EXPECT_EQ(VOQ::ImgMean3D<long>(lv.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1)), 2);

    // Empty regions: 0 for the single results, outputs left for the others.
    const CCube<int> none(5, 5, 5, 9, 9, 9);
    EXPECT_EQ(VOQ::ImgMax3D<unsigned short>(us.data(), 3, 1, 1, none), 0);
    EXPECT_EQ(VOQ::ImgMean3D<long>(lv.data(), 3, 1, 1, none), 0);
    EXPECT_EQ(VOQ::ImgVariance3D<unsigned char>(v.data(), 2, 2, 1, none), 0.0);
    lmn = lmx = 42;
    VOQ::ImgMinMax3D<long>(lv.data(), 3, 1, 1, none, &lmn, &lmx);
    EXPECT_EQ(lmn, 42);
    mn = mx = mean = 42;
    sd = 42;
    VOQ::ImgStatistics3D<unsigned char>(v.data(), 2, 2, 1, none, &mn, &mx, &mean, &sd);
    EXPECT_EQ(mn + mx + mean, 126);
    EXPECT_EQ(sd, 42);
}

TEST(PlaneCopies, EachPlaneBothWaysAndPlanesOutsideTheVolume)
{
    // 4 x 2 x 2 volume, voxel value (z * 2 + y) * 4 + x.
    std::vector<unsigned char> vol(16);
    for (int i = 0; i < 16; ++i) vol[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> yz(4, 0);
    // Plane x = 3, with y across and z down: (y 0, z 0) = 3, (1, 0) = 7, (0, 1) = 11, (1, 1) = 15.
    VOQ::ImgCopyYZ_2D(vol.data(), 4, 2, 2, CRect<int>(0, 0, 2, 2), 3, yz.data(), 2, 2,
                      CRect<int>(0, 0, 2, 2));
    EXPECT_EQ(yz, (std::vector<unsigned char>{3, 7, 11, 15}));
    std::vector<float> xz(8, 0);
    // Plane y = 1 goes into float pixels: row z = 0 holds 4..7 and row z = 1 holds 12..15.
    VOQ::ImgCopyXZ_2D(vol.data(), 4, 2, 2, CRect<int>(0, 0, 4, 2), 1, xz.data(), 4, 2,
                      CRect<int>(0, 0, 4, 2));
    EXPECT_EQ(xz, (std::vector<float>{4, 5, 6, 7, 12, 13, 14, 15}));
    // A destination smaller than the rectangle: cut to the common size.
    std::vector<unsigned char> small(2, 0);
    // The rectangle x 1..3, z 0..1 at y = 0 meets a 2 x 1 image, which leaves x 1 and 2 of row z =
    // 0.
    VOQ::ImgCopyXZ_2D(vol.data(), 4, 2, 2, CRect<int>(1, 0, 4, 2), 0, small.data(), 2, 1,
                      CRect<int>(0, 0, 2, 1));
    EXPECT_EQ(small, (std::vector<unsigned char>{1, 2}));

    // Back into a volume along each plane.
    std::vector<unsigned char> img{100, 101, 102, 103};
    for (int plane = 0; plane < 3; ++plane) {
        GuardedVolume<unsigned char> out(4, 2, 2, 0);
        const CRect<int> r(0, 0, 2, 2);
        if (plane == 0)
            VOQ::ImgCopy2D_XY(img.data(), 2, 2, r, out.data(), 4, 2, 2, CRect<int>(2, 0, 4, 2), 1);
        if (plane == 1)
            VOQ::ImgCopy2D_XZ(img.data(), 2, 2, r, out.data(), 4, 2, 2, CRect<int>(1, 0, 3, 2), 1);
        if (plane == 2)
            VOQ::ImgCopy2D_YZ(img.data(), 2, 2, r, out.data(), 4, 2, 2, CRect<int>(0, 0, 2, 2), 3);
        std::vector<unsigned char> expect(16, 0);
        auto at = [&](int x, int y, int z) -> unsigned char& { return expect[(z * 2 + y) * 4 + x]; };
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j) {
                // Image column j and row k land at (2 + j, k) in slice z = 1 for XY, at (1 + j, k)
                // with y = 1 for XZ, and at (j, k) with x = 3 for YZ.
                const unsigned char v = img[k * 2 + j];
                if (plane == 0) at(2 + j, k, 1) = v;
                if (plane == 1) at(1 + j, 1, k) = v;
                if (plane == 2) at(3, j, k) = v;
            }
        EXPECT_EQ(out.voxels(), expect) << plane;
        EXPECT_TRUE(out.GuardsIntact());
    }
    // Each index lies outside the two-voxel axis the plane is taken along (the XY call uses 5 in
    // place of 2), so neither call may write anything.
    for (int idx : {-1, 2, 100}) {
        GuardedVolume<unsigned char> out(4, 2, 2, 0);
        VOQ::ImgCopy2D_XZ(img.data(), 2, 2, CRect<int>(0, 0, 2, 2), out.data(), 4, 2, 2,
                          CRect<int>(0, 0, 2, 2), idx);
        VOQ::ImgCopy2D_XY(img.data(), 2, 2, CRect<int>(0, 0, 2, 2), out.data(), 4, 2, 2,
                          CRect<int>(0, 0, 2, 2), idx == 2 ? 5 : idx);
        EXPECT_EQ(out.voxels(), std::vector<unsigned char>(16, 0)) << idx;
    }
}
