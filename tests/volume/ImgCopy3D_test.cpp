/*
 * Pins how ImgCopy3D and ImgCopyXY_2D move voxels between buffers. The source region is clipped to
 * its volume, and its first voxel lands at the destination cube's corner. The copy is cut where
 * the destination buffer ends, and the element type may change on the way. Each destination starts
 * from a marker value, so an unwritten voxel shows as that marker.
 */
#include <gtest/gtest.h>
#include <vector>

#include "voq/volume/ImgCopy3D.h"

using VOQ::CCube;
using VOQ::CRect;

TEST(ImgCopy3D, CopiesTheClippedSourceToTheDestinationCorner)
{
    // A source region (-2, 0, 0, 3, 1, 1) on a wide volume copies x = 0, 1, 2.
    std::vector<short> src(10 * 2 * 2);
    // Values i + 1 make each copied voxel recognisable: source voxel (x, y, z) holds (z * 2 + y) *
    // 10 + x + 1, so 1, 2 and 3 are x = 0..2 of the first row.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<short>(i + 1);
    std::vector<short> dst(8 * 2 * 2, 0);
    VOQ::ImgCopy3D(src.data(), 10, 2, 2, CCube<int>(-2, 0, 0, 3, 1, 1), dst.data(), 8, 2, 2,
                   CCube<int>(4, 1, 1, 8, 2, 2));
    std::vector<short> expect(32, 0);
    // Clipping x = -2..2 to the volume leaves x = 0..2, which land at destination x = 4..6 of row
    // y = 1, plane z = 1.
    expect[(1 * 2 + 1) * 8 + 4] = 1;
    expect[(1 * 2 + 1) * 8 + 5] = 2;
    expect[(1 * 2 + 1) * 8 + 6] = 3;
    EXPECT_EQ(dst, expect);

    // Whole volumes, and a destination too small for the source: cut to it.
    std::vector<float> a(2 * 2 * 2);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i);
    std::vector<float> b(3 * 3 * 3, -1.f);
    VOQ::ImgCopy3D(a.data(), 2, 2, 2, CCube<int>(0, 0, 0, 2, 2, 2), b.data(), 3, 3, 3,
                   CCube<int>(1, 1, 1, 3, 3, 3));
    EXPECT_EQ(b[(1 * 3 + 1) * 3 + 1], 0.f);
    // Source voxel (1,1,1) holds 7 and lands at (2,2,2), one step past the corner (1,1,1) on each
    // axis.
    EXPECT_EQ(b[(2 * 3 + 2) * 3 + 2], 7.f);
    std::vector<float> c(3 * 3 * 3, -1.f);
    VOQ::ImgCopy3D(a.data(), 2, 2, 2, CCube<int>(0, 0, 0, 2, 2, 2), c.data(), 3, 3, 3,
                   CCube<int>(2, 2, 2, 3, 3, 3));
    // Only (2,2,2) of the 3^3 buffer lies at or past that corner, so exactly one voxel may change,
    // and it takes the source's first value, 0.
    int written = 0;
    for (float v : c) written += v != -1.f;
    EXPECT_EQ(written, 1);
    EXPECT_EQ(c.back(), 0.f);

    // A region wholly outside the buffer writes nothing.
    std::vector<unsigned char> u(8, 5), t(8, 9);
    VOQ::ImgCopy3D(u.data(), 2, 2, 2, CCube<int>(5, 5, 5, 9, 9, 9), t.data(), 2, 2, 2,
                   CCube<int>(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(t, std::vector<unsigned char>(8, 9));

    // char to unsigned char keeps the byte.
    std::vector<char> sc{-1, 65};
    std::vector<unsigned char> du(2);
    VOQ::ImgCopy3D(sc.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1), du.data(), 2, 1, 1,
                   CCube<int>(0, 0, 0, 2, 1, 1));
    EXPECT_EQ(du[0], 255);
    EXPECT_EQ(du[1], 65);
}

TEST(ImgCopyXY_2D, CopiesOnePlaneAndIgnoresPlanesOutsideTheVolume)
{
    std::vector<unsigned char> vol(3 * 2 * 4);
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>(i);
    std::vector<float> img(3 * 2, -1.f);
    VOQ::ImgCopyXY_2D(vol.data(), 3, 2, 4, CRect<int>(0, 0, 3, 2), 2, img.data(), 3, 2,
                      CRect<int>(0, 0, 3, 2));
    // Plane z = 2 of a 3 x 2 volume starts at index 2 * 6 = 12.
    EXPECT_EQ(img, (std::vector<float>{12, 13, 14, 15, 16, 17}));

    std::vector<unsigned char> part(4, 0);
    VOQ::ImgCopyXY_2D(vol.data(), 3, 2, 4, CRect<int>(1, 0, 3, 2), 3, part.data(), 2, 2,
                      CRect<int>(0, 0, 2, 2));
    // Plane 3 starts at 18, so x = 1, 2 of rows y = 0 and 1 give 19, 20 and 22, 23.
    EXPECT_EQ(part, (std::vector<unsigned char>{19, 20, 22, 23}));

    // Planes below 0 or at or past the depth 4 leave the image untouched.
    for (int z : {-1, 4, 1000}) {
        std::vector<float> keep(6, -1.f);
        VOQ::ImgCopyXY_2D(vol.data(), 3, 2, 4, CRect<int>(0, 0, 3, 2), z, keep.data(), 3, 2,
                          CRect<int>(0, 0, 3, 2));
        EXPECT_EQ(keep, std::vector<float>(6, -1.f)) << z;
    }
}
