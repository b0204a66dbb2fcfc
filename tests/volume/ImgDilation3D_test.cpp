#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/volume/ImgDilation3D.h"

using VOQ::CCube;

namespace {

int Count(std::vector<char> const& v, char value)
{
    int n = 0;
    for (char c : v) n += c == value;
    return n;
}

} // namespace

TEST(ImgDilation3D, BallOfTheRadius)
{
    // One voxel in the middle of 7^3: the ball's voxel count per radius.
    struct Case {
        double radius;
        int count;
    } const cases[] = {{-1.0, 1},  {-0.5, 1}, {0.0, 1},
                       {0.9, 1},   {1.0, 7},  {1.5, 19},
                       {1.75, 27}, {2.0, 33}, {std::numeric_limits<double>::quiet_NaN(), 1},
                       {1e12, 343}};
    const CCube<int> box(0, 0, 0, 7, 7, 7);
    for (Case const& c : cases) {
        std::vector<char> src(343, 0), dst(343, 5);
        src[(3 * 7 + 3) * 7 + 3] = 1;
        VOQ::ImgDilation3D<char>(src.data(), 7, 7, 7, box, dst.data(), 7, 7, 7, box, 1, c.radius);
        EXPECT_EQ(Count(dst, 1), c.count) << c.radius;
        EXPECT_EQ(Count(dst, 0), 343 - c.count) << c.radius;
    }
}

TEST(ImgDilation3D, LargeBallsNearTheBorder)
{
    // Radius 20.5 around a voxel off the centre of 41^3: the ball is cut by
    // the cube's faces; counted against the plain rule.
    const int n = 41;
    const CCube<int> box(0, 0, 0, n, n, n);
    std::vector<char> src(n * n * n, 0), dst(src.size(), 0);
    src[(30 * n + 25) * n + 35] = 1;
    VOQ::ImgDilation3D<char>(src.data(), n, n, n, box, dst.data(), n, n, n, box, 1, 20.5);
    int expect = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                expect += (x - 35) * (x - 35) + (y - 25) * (y - 25) + (z - 30) * (z - 30) <= 420.25;
    EXPECT_EQ(Count(dst, 1), expect);
}

TEST(ImgDilation3D, GrowsOnlyFromSourceVoxelsAndInsideTheDestinationCube)
{
    // Two voxels four apart with radius 2 fill the segment between them, and
    // the growth does not feed on itself.
    std::vector<char> src(9, 0), dst(9, 0);
    src[2] = src[6] = 3;
    VOQ::ImgDilation3D<char>(src.data(), 9, 1, 1, CCube<int>(0, 0, 0, 9, 1, 1), dst.data(), 9, 1, 1,
                             CCube<int>(0, 0, 0, 9, 1, 1), 3, 2.0);
    EXPECT_EQ(dst, (std::vector<char>{3, 3, 3, 3, 3, 3, 3, 3, 3}));
    std::fill(src.begin(), src.end(), 0);
    src[0] = 3;
    VOQ::ImgDilation3D<char>(src.data(), 9, 1, 1, CCube<int>(0, 0, 0, 9, 1, 1), dst.data(), 9, 1, 1,
                             CCube<int>(0, 0, 0, 9, 1, 1), 3, 2.0);
    EXPECT_EQ(dst, (std::vector<char>{3, 3, 3, 0, 0, 0, 0, 0, 0}));

    // A 3^3 source copied into the corner region (2..5)^3 of a 6^3 volume: a
    // value voxel at the source's corner grows only inside that region.
    std::vector<char> s3(27, 0), d6(216, 9);
    s3[0] = 1;
    VOQ::ImgDilation3D<char>(s3.data(), 3, 3, 3, CCube<int>(0, 0, 0, 3, 3, 3), d6.data(), 6, 6, 6,
                             CCube<int>(2, 2, 2, 5, 5, 5), 1, 1.0);
    auto at = [&](int x, int y, int z) { return d6[(z * 6 + y) * 6 + x]; };
    EXPECT_EQ(at(2, 2, 2), 1);
    EXPECT_EQ(at(3, 2, 2), 1);
    EXPECT_EQ(at(2, 2, 3), 1);
    EXPECT_EQ(at(1, 2, 2), 9);
    EXPECT_EQ(at(3, 3, 2), 0);
    EXPECT_EQ(Count(d6, 1), 4);
    EXPECT_EQ(Count(d6, 0), 23);
}
