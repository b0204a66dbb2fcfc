/*
 * Pins ImgFilling3D's flood fill on guarded volumes. From a seed voxel, it sets to the fill value
 * each reached voxel for which the comparison of voxel against value fails. Voxels for which the
 * comparison holds act as walls and keep their values. The radius sets how far one step of the
 * fill reaches, and the guards check that nothing is written outside the buffer.
 */
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "GuardedVolume.h"
#include "voq/volume/ImgFilling3D.h"

using VOQ::CCube;
using VOQ::CPt3D;
using VOQTest::GuardedVolume;

namespace {

using GE = std::greater_equal<unsigned char>;

// Counts over the voxels only, so the guard elements never add to the total.
int Count(GuardedVolume<unsigned char> const& v, unsigned char value)
{
    int n = 0;
    for (unsigned char x : v.voxels()) n += x == value;
    return n;
}

} // namespace

TEST(ImgFilling3D, FillsTheClippedCubeOnlyAndIgnoresOutsideSeeds)
{
    GuardedVolume<unsigned char> v(6, 5, 4, 0);
    const CCube<int> cube(1, 1, 1, 5, 9, 3);
    // The cube's y end 9 is cut to the volume's 5, leaving x 1..4, y 1..4 and z 1..2: 4 * 4 * 2 =
    // 32 voxels, all reached from the seed.
    VOQ::ImgFilling3D(v.data(), 6, 5, 4, cube, static_cast<unsigned char>(1), GE(), CPt3D<int>(2, 2, 2), 0);
    EXPECT_EQ(Count(v, 1), 4 * 4 * 2);
    EXPECT_EQ(v.at(0, 1, 1), 0);
    EXPECT_TRUE(v.GuardsIntact());
    GuardedVolume<unsigned char> u(3, 3, 3, 0);
    // Seed (3,0,0) lies just past the x end of a 3-wide volume, so nothing is filled.
    VOQ::ImgFilling3D(u.data(), 3, 3, 3, CCube<int>(0, 0, 0, 3, 3, 3), static_cast<unsigned char>(1), GE(),
                      CPt3D<int>(3, 0, 0), 0);
    EXPECT_EQ(Count(u, 1), 0);
}

TEST(ImgFilling3D, ClosedBoxKeepsItsInsideForRadiusZeroAndOne)
{
    // Box faces at 3 and 12 in a 16^3 volume.
    for (int radius : {0, 1}) {
        GuardedVolume<unsigned char> v(16, 16, 16, 0);
        for (int z = 3; z <= 12; ++z)
            for (int y = 3; y <= 12; ++y)
                for (int x = 3; x <= 12; ++x)
                    if (x == 3 || x == 12 || y == 3 || y == 12 || z == 3 || z == 12) v.at(x, y, z) = 2;
        // The seed sits outside the box, so the fill must go around it: 4096 voxels less the 10^3
        // of faces and inside leaves 3096 set to 1.
        VOQ::ImgFilling3D(v.data(), 16, 16, 16, CCube<int>(0, 0, 0, 16, 16, 16),
                          static_cast<unsigned char>(1), GE(), CPt3D<int>(0, 0, 0), radius);
        // Even radius 1, which joins voxels touching along an edge, cannot pass a closed one-voxel
        // face, so the inside stays 0.
        EXPECT_EQ(v.at(8, 8, 8), 0) << radius;
        EXPECT_EQ(v.at(0, 0, 0), 1);
        EXPECT_EQ(v.at(15, 15, 15), 1);
        EXPECT_EQ(v.at(3, 8, 8), 2);
        EXPECT_EQ(Count(v, 1), 16 * 16 * 16 - 10 * 10 * 10);
    }
}

TEST(ImgFilling3D, ReachOfTheRadius)
{
    // A wall of holding voxels at x = 3: radius 1 stops, radius 2 crosses
    // it and sets the voxel just beyond it.
    for (int radius : {1, 2, 1000000000}) {
        GuardedVolume<unsigned char> v(7, 3, 3, 0);
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < 3; ++y) v.at(3, y, z) = 5;
        VOQ::ImgFilling3D(v.data(), 7, 3, 3, CCube<int>(0, 0, 0, 7, 3, 3), static_cast<unsigned char>(1),
                          GE(), CPt3D<int>(0, 1, 1), radius);
        // From the seed at x = 0, radius 2 crosses the wall at x = 3 and fills on to the far
        // corner (6,2,2); the wall voxel, since 5 >= 1 holds, keeps its 5.
        EXPECT_EQ(v.at(4, 1, 1), radius >= 2 ? 1 : 0) << radius;
        EXPECT_EQ(v.at(6, 2, 2), radius >= 2 ? 1 : 0) << radius;
        EXPECT_EQ(v.at(3, 1, 1), 5);
    }
    // Two fillable voxels touching along an edge only: radius 1 joins them.
    for (int radius : {0, 1}) {
        GuardedVolume<unsigned char> v(2, 2, 1, 9);
        v.at(0, 0, 0) = 0;
        v.at(1, 1, 0) = 0;
        // Every 9 passes 9 >= 1 and is a wall, so the two zeros share no face and meet only along
        // an edge.
        VOQ::ImgFilling3D(v.data(), 2, 2, 1, CCube<int>(0, 0, 0, 2, 2, 1), static_cast<unsigned char>(1),
                          GE(), CPt3D<int>(0, 0, 0), radius);
        EXPECT_EQ(v.at(1, 1, 0), radius == 1 ? 1 : 0);
    }
}

TEST(ImgFilling3D, OtherComparisons)
{
    GuardedVolume<unsigned char> v(5, 1, 1, 0);
    v.at(2, 0, 0) = 5;
    VOQ::ImgFilling3D(v.data(), 5, 1, 1, CCube<int>(0, 0, 0, 5, 1, 1), static_cast<unsigned char>(5),
                      std::equal_to<unsigned char>(), CPt3D<int>(0, 0, 0), 0);
    // With equal_to, the voxel already holding 5 is the wall, so the fill from x = 0 covers x = 0
    // and 1 and stops.
    EXPECT_EQ(v.voxels(), (std::vector<unsigned char>{5, 5, 5, 0, 0}));

    GuardedVolume<unsigned char> u(5, 1, 1, 50);
    u.at(3, 0, 0) = 10;
    VOQ::ImgFilling3D(u.data(), 5, 1, 1, CCube<int>(0, 0, 0, 5, 1, 1), static_cast<unsigned char>(10),
                      std::less_equal<unsigned char>(), CPt3D<int>(1, 0, 0), 0);
    // With less_equal, 50 <= 10 fails and is filled, while 10 <= 10 holds, so the fill from x = 1
    // covers x = 0..2 and never reaches x = 4.
    EXPECT_EQ(u.voxels(), (std::vector<unsigned char>{10, 10, 10, 10, 50}));

    std::vector<char> s{-1, -1, 3, -1};
    VOQ::ImgFilling3D(s.data(), 4, 1, 1, CCube<int>(0, 0, 0, 4, 1, 1), static_cast<char>(1),
                      std::greater_equal<char>(), CPt3D<int>(0, 0, 0), 0);
    // char compares signed: -1 >= 1 fails and is filled, and the 3 stops the fill before the last
    // -1.
    EXPECT_EQ(s, (std::vector<char>{1, 1, 3, -1}));
}
