/*
 * Checks ImgFltMean3D, ImgFltVariance3D and ImgConvZ against hand-worked rows and a brute-force
 * mean. Windows are cut to the volume, so a voxel near an edge averages only the neighbours that
 * exist. Results are truncated to the voxel type, and integer overflow in the convolution wraps.
 * The long case uses a guarded destination to see that writes stop at the buffer's end.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#include "GuardedVolume.h"
#include "voq/volume/ImgFltMean3D.h"

using VOQ::CCube;
using VOQTest::GuardedVolume;

namespace {

// The mean of the cut window by brute force, truncated.
template <class T>
std::vector<T> BruteMean(std::vector<T> const& v, int w, int h, int d, int wx, int wy, int wz)
{
    // A window larger than the volume behaves as the whole extent, so Win{31, 2, 9} below is held
    // to 7 across and 6 deep.
    wx = std::min(wx, w), wy = std::min(wy, h), wz = std::min(wz, d);
    std::vector<T> out(v.size());
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0;
                int n = 0;
                // Even windows lean forward: width 2 spans x..x+1, width 3 spans x-1..x+1, and
                // width 4 spans x-1..x+2.
                for (int k = z - (wz - 1) / 2; k <= z + wz / 2; ++k)
                    for (int j = y - (wy - 1) / 2; j <= y + wy / 2; ++j)
                        for (int i = x - (wx - 1) / 2; i <= x + wx / 2; ++i)
                            if (i >= 0 && i < w && j >= 0 && j < h && k >= 0 && k < d) {
                                s += static_cast<double>(v[(k * h + j) * w + i]);
                                ++n;
                            }
                // Dividing by n, the count of voxels actually inside, gives edges their shorter
                // average. n is at least 1 because the window always holds the voxel itself, and
                // the cast truncates toward zero.
                out[(z * h + y) * w + x] = static_cast<T>(s / n);
            }
    return out;
}

} // namespace

TEST(ImgFltMean3D, RowExamplesAndWindowRules)
{
    std::vector<unsigned char> row{10, 20, 40};
    std::vector<unsigned char> out(3);
    VOQ::ImgFltMean3D<unsigned char>(row.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), out.data(), 3, 1, 1,
                                     CCube<int>(0, 0, 0, 3, 1, 1), 3, 1, 1);
    // Window 3 gives (10 + 20) / 2 = 15 at the left edge, 70 / 3 = 23.3 truncated to 23 in the
    // middle, and (20 + 40) / 2 = 30 at the right edge.
    EXPECT_EQ(out, (std::vector<unsigned char>{15, 23, 30}));
    VOQ::ImgFltMean3D<unsigned char>(row.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), out.data(), 3, 1, 1,
                                     CCube<int>(0, 0, 0, 3, 1, 1), 2, 1, 1);
    // Window 2 looks forward: (10 + 20) / 2 = 15 and (20 + 40) / 2 = 30, while the last voxel
    // averages only itself, 40.
    EXPECT_EQ(out, (std::vector<unsigned char>{15, 30, 40}));
    // A window size of 0 or less on any axis leaves the destination as it was.
    for (int bad : {0, -3}) {
        std::vector<unsigned char> keep(3, 9);
        VOQ::ImgFltMean3D<unsigned char>(row.data(), 3, 1, 1, CCube<int>(0, 0, 0, 3, 1, 1), keep.data(), 3, 1,
                                         1, CCube<int>(0, 0, 0, 3, 1, 1), 1, bad, 1);
        EXPECT_EQ(keep, std::vector<unsigned char>(3, 9));
    }
}

TEST(ImgFltMean3D, MatchesTheBruteForceMeanForManyWindows)
{
    const int w = 7, h = 5, d = 6;
    std::vector<unsigned short> v(w * h * d);
    // Both sides read the same v, so rand's stream need not match across platforms.
    std::srand(3);
    for (auto& x : v) x = static_cast<unsigned short>(std::rand() % 60000);
    struct Win {
        int x, y, z;
    };
    for (Win win : {Win{1, 1, 1}, Win{2, 3, 4}, Win{5, 5, 5}, Win{31, 2, 9}, Win{4, 1, 6}}) {
        std::vector<unsigned short> out(v.size());
        VOQ::ImgFltMean3D<unsigned short>(v.data(), w, h, d, CCube<int>(0, 0, 0, w, h, d), out.data(), w, h,
                                          d, CCube<int>(0, 0, 0, w, h, d), win.x, win.y, win.z);
        EXPECT_EQ(out, BruteMean(v, w, h, d, win.x, win.y, win.z)) << win.x << win.y << win.z;
    }
}

TEST(ImgFltMean3D, LongValuesAndCornerOnlyDestination)
{
    std::vector<long> v{9223372036854775807L, 9223372036854775807L, -9223372036854775807L - 1, 4};
    GuardedVolume<long> out(2, 2, 1, 0);
    // Only the destination cube's corner (0,1,0) places the result. The four-voxel source row
    // starting there meets the buffer's end after two voxels.
    VOQ::ImgFltMean3D<long>(v.data(), 4, 1, 1, CCube<int>(0, 0, 0, 4, 1, 1), out.data(), 2, 2, 1,
                            CCube<int>(0, 1, 0, 1, 1, 1), 2, 1, 1);
    // Held to long's range, cut at the destination buffer's end.
    EXPECT_EQ(out.at(0, 1, 0), 9223372036854775807L);
    // The second mean is (LONG_MAX + LONG_MIN) / 2 = -1 / 2 = -0.5, which truncates to 0.
    EXPECT_EQ(out.at(1, 1, 0), 0);
    EXPECT_EQ(out.at(0, 0, 0), 0);
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(ImgFltVariance3D, SampleVarianceOfTheCutWindow)
{
    std::vector<unsigned char> row{0, 255};
    std::vector<unsigned short> out(2, 9);
    VOQ::ImgFltVariance3D<unsigned char, unsigned short>(row.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1),
                                                         out.data(), 2, 1, 1, CCube<int>(0, 0, 0, 2, 1, 1), 2,
                                                         1, 1);
    // At x = 0 the window holds 0 and 255. Their mean is 127.5, and 2 * 127.5^2 over n - 1 = 1
    // gives 32512.5, truncated to 32512. At x = 1 the window is cut to the single 255, giving 0.
    EXPECT_EQ(out, (std::vector<unsigned short>{32512, 0}));
    std::vector<unsigned char> flat(27, 200);
    std::vector<unsigned short> f(27, 9);
    VOQ::ImgFltVariance3D<unsigned char, unsigned short>(flat.data(), 3, 3, 3, CCube<int>(0, 0, 0, 3, 3, 3),
                                                         f.data(), 3, 3, 3, CCube<int>(0, 0, 0, 3, 3, 3), 3,
                                                         3, 3);
    // A flat volume has no spread, so every window gives 0.
    EXPECT_EQ(f, std::vector<unsigned short>(27, 0));
}

TEST(ImgConvZ, InPlaceSumsWrapAndSizeErrors)
{
    std::vector<unsigned char> v{200, 100};
    const float two = 2;
    VOQ::ImgConvZ<unsigned char, float>(v.data(), 1, 1, 2, CCube<int>(0, 0, 0, 1, 1, 2), &two, 1);
    // Mask {2} gives 200 * 2 = 400, which wraps to 400 - 256 = 144 instead of stopping at 255; 100
    // * 2 gives 200.
    EXPECT_EQ(v, (std::vector<unsigned char>{144, 200}));
    std::vector<unsigned char> u{1, 0};
    const float neg = -1;
    VOQ::ImgConvZ<unsigned char, float>(u.data(), 1, 1, 2, CCube<int>(0, 0, 0, 1, 1, 2), &neg, 1);
    // 1 * -1 wraps to 255 the same way.
    EXPECT_EQ(u, (std::vector<unsigned char>{255, 0}));

    const float m3[3] = {0.25f, 0.5f, 0.25f};
    std::vector<unsigned char> d3{0, 100, 200};
    testing::internal::CaptureStderr();
    VOQ::ImgConvZ<unsigned char, float>(d3.data(), 1, 1, 3, CCube<int>(0, 0, 0, 1, 1, 3), m3, 3);
    // A mask of 3 on a depth of 3 is refused with a message and the data left unchanged, while
    // depth 4 below is accepted.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ImgConvZ] Mask array size error.\n");
    EXPECT_EQ(d3, (std::vector<unsigned char>{0, 100, 200}));
    std::vector<unsigned char> d4{0, 100, 200, 40};
    VOQ::ImgConvZ<unsigned char, float>(d4.data(), 1, 1, 4, CCube<int>(0, 0, 0, 1, 1, 4), m3, 3);
    // The mask is centred: z = 1 gives 0 + 50 + 50 = 100, and z = 2 gives 0.25 * 100 + 0.5 * 200 +
    // 0.25 * 40 = 135. The two end planes, each missing a neighbour, keep their values.
    EXPECT_EQ(d4, (std::vector<unsigned char>{0, 100, 135, 40}));

    const float m2[2] = {1, 1};
    std::vector<unsigned char> d2{1, 2, 3};
    VOQ::ImgConvZ<unsigned char, float>(d2.data(), 1, 1, 3, CCube<int>(0, 0, 0, 1, 1, 3), m2, 2);
    // An even mask reaches forward: z = 0 gives 1 + 2 = 3 and z = 1 gives 2 + 3 = 5, while the
    // last plane keeps its 3.
    EXPECT_EQ(d2, (std::vector<unsigned char>{3, 5, 3}));
}
