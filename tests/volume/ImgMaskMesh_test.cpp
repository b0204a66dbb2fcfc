/*
 * Tests the voxel drawing routines on small guarded volumes. ImgMaskMesh marks the voxels of a
 * triangle soup 2 inside a region cube and, with the fill flag, sets the enclosed voxels to 1 and
 * the exterior voxels to 0. ImgMaskTri3D draws single triangles, ImgMaskLine3D draws lines and
 * clips them in place, and ImgAssignByMask copies a value through a 2-D mask. BoxSoup builds the
 * closed test mesh and Count tallies the voxels of one value. GuardsIntact is called after the
 * writes to check the buffer's bounds.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "GuardedVolume.h"
#include "voq/volume/ImgMaskMesh.h"

using VOQ::CCube;
using VOQ::CLine3D;
using VOQ::CPt3D;
using VOQ::CRect;
using VOQTest::GuardedVolume;

namespace {

// The closed, outward-facing surface of the box [a, b]^3: 12 triangles.
std::vector<float> BoxSoup(float a, float b)
{
    // Corner k has x = b for k in {1,2,5,6}, y = b for {2,3,6,7} and z = b for k >= 4.
    const float c[8][3] = {{a, a, a}, {b, a, a}, {b, b, a}, {a, b, a},
                           {a, a, b}, {b, a, b}, {b, b, b}, {a, b, b}};
    // There are two triangles per face, wound so that the normal points out: for {0,2,1} the cross
    // product of (0→2) and (0→1) is (0,0,-(b-a)²), which points down out of the z = a face.
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    std::vector<float> s;
    for (auto const& t : f)
        for (int k : t) s.insert(s.end(), c[k], c[k] + 3);
    return s;
}

template <class T> int Count(GuardedVolume<T> const& v, int value)
{
    int n = 0;
    // The bool adds 1 per match, and the voxel is promoted to int before the comparison, so char
    // and unsigned char volumes both work.
    for (T x : v.voxels()) n += x == value;
    return n;
}

} // namespace

TEST(ImgMaskMesh, ClosedBoxGivesOutsideSurfaceAndInside)
{
    const std::vector<float> soup = BoxSoup(3, 12);
    // The volume is filled with 9 so that untouched voxels can be told from the 0 and 1 that the
    // fill writes.
    GuardedVolume<unsigned char> v(16, 16, 16, 9);
    VOQ::ImgMaskMesh<unsigned char, float>(v.data(), 16, 16, 16, CCube<int>(0, 0, 0, 16, 16, 16), soup.data(),
                                           static_cast<int>(soup.size()), true);
    EXPECT_EQ(v.at(8, 8, 8), 1);
    EXPECT_EQ(v.at(0, 0, 0), 0);
    // The face plane x = 3 is itself rasterised as surface.
    EXPECT_EQ(v.at(3, 8, 8), 2);
    EXPECT_EQ(v.at(12, 12, 12), 2);
    // The surface is closed: the shell of the box is exactly the surface.
    EXPECT_EQ(Count(v, 2), 10 * 10 * 10 - 8 * 8 * 8);
    // The interior voxels run from 4 to 11 on each axis, giving 8 per axis and 512 in all.
    EXPECT_EQ(Count(v, 1), 8 * 8 * 8);
    EXPECT_TRUE(v.GuardsIntact());

    // Without the fill: 2 on the surface, 0 elsewhere; outside the region
    // nothing changes. The char instance agrees.
    GuardedVolume<char> c(16, 16, 16, 9);
    // The region covers only y < 8, so the upper half of the volume must keep its 9.
    VOQ::ImgMaskMesh<char, float>(c.data(), 16, 16, 16, CCube<int>(0, 0, 0, 16, 8, 16), soup.data(),
                                  static_cast<int>(soup.size()), false);
    EXPECT_EQ(c.at(3, 5, 8), 2);
    // This voxel lies inside the box, but without the fill every voxel that is not surface becomes
    // 0.
    EXPECT_EQ(c.at(8, 5, 8), 0);
    EXPECT_EQ(c.at(8, 12, 8), 9);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(ImgMaskMesh, MeshEnclosingTheRegionAndDegenerateSoups)
{
    // Every corner inside the mesh: nothing is flooded, all non-surface 1.
    const std::vector<float> big = BoxSoup(-5, 20);
    GuardedVolume<unsigned char> v(6, 6, 6, 9);
    VOQ::ImgMaskMesh<unsigned char, float>(v.data(), 6, 6, 6, CCube<int>(0, 0, 0, 6, 6, 6), big.data(),
                                           static_cast<int>(big.size()), true);
    EXPECT_EQ(Count(v, 1), 216);

    // A null soup, too few floats: the region ends all 0, nothing read.
    for (int count : {0, 3, 8}) {
        GuardedVolume<unsigned char> u(4, 4, 4, 9);
        VOQ::ImgMaskMesh<unsigned char, float>(u.data(), 4, 4, 4, CCube<int>(0, 0, 0, 4, 4, 4),
                                               count ? big.data() : nullptr, count, true);
        // The region is still cleared to 0 even when no triangle is drawn.
        EXPECT_EQ(Count(u, 0), 64) << count;
    }
    // Trailing floats are ignored, non-finite triangles skipped.
    std::vector<float> soup = BoxSoup(3, 12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The 20 extra floats form one triangle with a NaN, one with an infinity and 2 leftover floats
    // that make no whole triangle.
    soup.insert(soup.end(), {nan, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, inf, 1, 5, 1, 1, 1, 5, 7, 7});
    GuardedVolume<unsigned char> w(16, 16, 16, 9);
    VOQ::ImgMaskMesh<unsigned char, float>(w.data(), 16, 16, 16, CCube<int>(0, 0, 0, 16, 16, 16), soup.data(),
                                           static_cast<int>(soup.size()), true);
    EXPECT_EQ(Count(w, 2), 10 * 10 * 10 - 8 * 8 * 8);
    EXPECT_EQ(Count(w, 1), 8 * 8 * 8);
}

TEST(ImgMaskTri3D, PointFlatAndSlantedTriangles)
{
    GuardedVolume<unsigned char> v(8, 8, 8, 0);
    const CCube<int> all(0, 0, 0, 8, 8, 8);
    const CPt3D<float> point[3] = {{2.1f, 2.2f, 2.3f}, {1.9f, 2.4f, 1.6f}, {2.0f, 1.7f, 2.4f}};
    // The last argument, 2, is the value written. All three vertices round to (2,2,2), so exactly
    // one voxel is set.
    VOQ::ImgMaskTri3D<unsigned char, float>(v.data(), 8, 8, 8, all, point, 2);
    EXPECT_EQ(Count(v, 2), 1);
    EXPECT_EQ(v.at(2, 2, 2), 2);

    GuardedVolume<unsigned char> f(8, 8, 8, 0);
    // The z values from 3.8 to 4.2 all round to 4, so only slice 4 may change.
    const CPt3D<float> flat[3] = {{1, 1, 4.2f}, {6, 1, 3.8f}, {1, 6, 4.0f}};
    VOQ::ImgMaskTri3D<unsigned char, float>(f.data(), 8, 8, 8, all, flat, 2);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (z != 4) { EXPECT_EQ(f.at(x, y, z), 0); }
    EXPECT_EQ(f.at(2, 2, 4), 2);
    // The point (6,6) has x + y = 12, which lies beyond the hypotenuse joining (6,1) and (1,6).
    EXPECT_EQ(f.at(6, 6, 4), 0);

    // A slanted triangle: every slice between its ends is met, with no gap.
    GuardedVolume<unsigned char> s(10, 10, 10, 0);
    const CPt3D<float> slant[3] = {{1, 1, 1}, {8, 2, 8}, {2, 8, 5}};
    VOQ::ImgMaskTri3D<unsigned char, float>(s.data(), 10, 10, 10, CCube<int>(0, 0, 0, 10, 10, 10), slant, 2);
    // z spans 1 to 8, and each slice must hold at least one voxel, so that the surface shows no
    // holes between slices.
    for (int z = 1; z <= 8; ++z) {
        int n = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) n += s.at(x, y, z) == 2;
        EXPECT_GT(n, 0) << z;
    }
    EXPECT_EQ(s.at(1, 1, 1), 2);
    EXPECT_EQ(s.at(8, 2, 8), 2);
    EXPECT_TRUE(s.GuardsIntact());
}

TEST(ImgAssignByMask, CommonSizeOfBothClippedRectangles)
{
    // The mask is 3×2 and the target rectangle (1,2)-(3,3) is 2×1, so only their common 2×1 part
    // is used: mask entries {1, 0} map to img[7] and img[8], and only the nonzero entry writes 7.
    const std::vector<char> mask{1, 0, 2, -1, 1, 1};
    std::vector<char> img(9, 0);
    VOQ::ImgAssignByMask(mask.data(), 3, 2, CRect<int>(0, 0, 3, 2), img.data(), 3, 3, CRect<int>(1, 2, 3, 3),
                         7);
    EXPECT_EQ(img, (std::vector<char>{0, 0, 0, 0, 0, 0, 0, 7, 0}));
}

TEST(ImgMaskLine3D, DigitalLinesAndClipping)
{
    GuardedVolume<unsigned short> v(8, 8, 8, 0);
    const CCube<int> all(0, 0, 0, 8, 8, 8);
    // x is the dominant axis with 6 steps, so 7 voxels are drawn, one per x value, with y = x/2
    // rounded.
    CLine3D<float> line(0, 0, 0, 6, 3, 0);
    VOQ::ImgMaskLine3D<unsigned short, float>(v.data(), 8, 8, 8, all, &line, 500);
    EXPECT_EQ(Count(v, 500), 7);
    EXPECT_EQ(v.at(6, 3, 0), 500);
    EXPECT_EQ(v.at(2, 1, 0), 500);

    // The line spans x from -4 to 20. It is clipped in place to the region, ending at x = 0 and x
    // = 7, which leaves 8 voxels.
    CLine3D<float> clipped(-4, 2, 2, 20, 2, 2);
    VOQ::ImgMaskLine3D<unsigned short, float>(v.data(), 8, 8, 8, all, &clipped, 9);
    EXPECT_EQ(clipped.start.x, 0.f);
    EXPECT_EQ(clipped.end.x, 7.f);
    EXPECT_EQ(Count(v, 9), 8);

    // Both ends round to (3,3,3), giving a single voxel.
    CLine3D<float> one(3.2f, 3.1f, 3.3f, 2.9f, 3.4f, 2.8f);
    VOQ::ImgMaskLine3D<unsigned short, float>(v.data(), 8, 8, 8, all, &one, 11);
    EXPECT_EQ(Count(v, 11), 1);
    // The line lies wholly outside the region, so nothing is drawn.
    CLine3D<float> away(20, 20, 20, 30, 30, 30);
    VOQ::ImgMaskLine3D<unsigned short, float>(v.data(), 8, 8, 8, all, &away, 12);
    EXPECT_EQ(Count(v, 12), 0);
    EXPECT_TRUE(v.GuardsIntact());
}
