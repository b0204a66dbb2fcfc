#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "voq/volume/ImgWatershed3D.h"

using VOQ::CCube;

namespace {

struct Vol {
    int w, h, d;
    std::vector<long> v;
    Vol(int w_, int h_, int d_, long fill = -1)
        : w(w_), h(h_), d(d_), v(static_cast<size_t>(w_) * h_ * d_, fill)
    {}
    long& at(int x, int y, int z) { return v[(static_cast<size_t>(z) * h + y) * w + x]; }
    size_t idx(int x, int y, int z) const { return (static_cast<size_t>(z) * h + y) * w + x; }
    CCube<int> box() const { return CCube<int>(0, 0, 0, w, h, d); }
};

int Shed(Vol const& s, std::vector<unsigned short>* lbl, int seedGap, int minVolume)
{
    lbl->assign(s.v.size(), 77);
    return VOQ::ImgWatershed3D<long, unsigned short>(s.v.data(), s.w, s.h, s.d, s.box(), lbl->data(), s.w,
                                                     s.h, s.d, s.box(), seedGap, minVolume);
}

// Two balls of radius 4 at x = 4 and x = 11 joined through their overlap:
// the value is 10 x (4 - distance to the nearer centre), a distance map
// with one maximum per ball and a saddle between them.
Vol TwoBalls()
{
    Vol s(16, 9, 9);
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x) {
                const double d1 = std::sqrt((x - 4.0) * (x - 4) + (y - 4.0) * (y - 4) + (z - 4.0) * (z - 4));
                const double d2 =
                    std::sqrt((x - 11.0) * (x - 11) + (y - 4.0) * (y - 4) + (z - 4.0) * (z - 4));
                const double r = 4.0 - std::min(d1, d2);
                if (r >= 0) s.at(x, y, z) = static_cast<long>(10 * r);
            }
    return s;
}

} // namespace

TEST(ImgWatershed3D, SplitsTouchingBlobsAtTheirSaddle)
{
    Vol s = TwoBalls();
    std::vector<unsigned short> lbl;
    ASSERT_EQ(Shed(s, &lbl, 0, 0), 2);
    const unsigned short a = lbl[s.idx(4, 4, 4)], b = lbl[s.idx(11, 4, 4)];
    EXPECT_NE(a, b);
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x) {
                const unsigned short l = lbl[s.idx(x, y, z)];
                if (s.at(x, y, z) < 0)
                    EXPECT_EQ(l, 0);
                else if (x <= 6)
                    EXPECT_EQ(l, a) << x << " " << y << " " << z;
                else if (x >= 9)
                    EXPECT_EQ(l, b) << x << " " << y << " " << z;
                else
                    EXPECT_TRUE(l == a || l == b);
            }
    // minVolume above any region: only the seed with the larger count stays
    // (the balls are mirror images, so both counts may tie).
    const int k = Shed(s, &lbl, 0, 100000);
    EXPECT_GE(k, 1);
    EXPECT_LE(k, 2);

    // A single ball: one label over all of it.
    Vol one(9, 9, 9);
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const double r =
                    4.0 - std::sqrt((x - 4.0) * (x - 4) + (y - 4.0) * (y - 4) + (z - 4.0) * (z - 4));
                if (r >= 0) one.at(x, y, z) = static_cast<long>(10 * r);
            }
    ASSERT_EQ(Shed(one, &lbl, 0, 0), 1);
    for (size_t i = 0; i < lbl.size(); ++i) EXPECT_EQ(lbl[i], one.v[i] >= 0 ? 1 : 0);
}

TEST(ImgWatershed3D, SeedsFromMaxima)
{
    // Two maxima three voxels apart: two seeds with gap 0, one with gap 4.
    Vol row(8, 1, 1);
    const long values[] = {3, 4, 5, 4, 4, 5, 4, 3};
    for (int x = 0; x < 8; ++x) row.at(x, 0, 0) = values[x];
    std::vector<unsigned short> lbl;
    EXPECT_EQ(Shed(row, &lbl, 0, 0), 2);
    EXPECT_EQ(Shed(row, &lbl, 4, 0), 1);
    for (unsigned short l : lbl) EXPECT_EQ(l, 1);

    // A plateau of equal maxima, face-connected, is one seed; a negative
    // voxel stays 0 and parts the row into two regions.
    Vol plateau(8, 1, 1, 1);
    plateau.at(1, 0, 0) = plateau.at(2, 0, 0) = plateau.at(3, 0, 0) = 4;
    plateau.at(5, 0, 0) = -3;
    EXPECT_EQ(Shed(plateau, &lbl, 0, 0), 2);
    EXPECT_EQ(lbl, (std::vector<unsigned short>{1, 1, 1, 1, 1, 0, 2, 2}));

    // No foreground: a cleared cube and 0.
    Vol none(3, 3, 3);
    EXPECT_EQ(Shed(none, &lbl, 0, 0), 0);
    EXPECT_EQ(lbl, std::vector<unsigned short>(27, 0));
}

TEST(ImgWatershed3D, SeedsStayWithTheirOwnRegion)
{
    // Region 1 (row 0, x = 0..2) has two maxima, so its first seed carries
    // number 2, the number of region 2, whose maxima at (0, 2) and (8, 0)
    // span a box around that seed. Region 2 must not take it.
    Vol s(9, 3, 1);
    s.at(0, 0, 0) = 5;
    s.at(1, 0, 0) = 1;
    s.at(2, 0, 0) = 5;
    for (int x = 0; x < 9; ++x) s.at(x, 2, 0) = 1;
    for (int x = 4; x < 9; ++x) s.at(x, 0, 0) = s.at(x, 1, 0) = 1;
    s.at(0, 2, 0) = 9;
    s.at(8, 0, 0) = 9;
    std::vector<unsigned short> lbl;
    const int k = Shed(s, &lbl, 0, 0);
    ASSERT_GE(k, 4);
    std::vector<int> owner(k + 1, 0); // 1 region 1, 2 region 2
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const unsigned short l = lbl[s.idx(x, y, 0)];
            if (s.at(x, y, 0) < 0) {
                EXPECT_EQ(l, 0);
                continue;
            }
            ASSERT_GE(l, 1);
            ASSERT_LE(l, k);
            const int region = y == 0 && x < 3 ? 1 : 2;
            if (owner[l] == 0) owner[l] = region;
            EXPECT_EQ(owner[l], region) << x << " " << y;
        }
    EXPECT_NE(lbl[s.idx(0, 0, 0)], lbl[s.idx(2, 0, 0)]);
}

TEST(ImgWatershed3D, TooManySeedsFailWithAClearedCube)
{
    // One region with 255 x 257 = 65535 isolated peaks.
    Vol s(510, 514, 1, 0);
    for (int y = 0; y < 514; y += 2)
        for (int x = 0; x < 510; x += 2) s.at(x, y, 0) = 1;
    std::vector<unsigned short> lbl;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Shed(s, &lbl, 0, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ImgWatershed3D] The number of seeds has exceeded the capacity of T2\n");
    EXPECT_EQ(lbl, std::vector<unsigned short>(s.v.size(), 0));
}
