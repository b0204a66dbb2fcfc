#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/segment/TextPos.h"

using namespace VOQ;

namespace {

CRing2D<float> Box(float l, float t, float r, float b)
{
    return CRing2D<float>(std::vector<CPt2D<float>>{{l, t}, {r, t}, {r, b}, {l, b}});
}

bool Same(const CRing2D<float>& a, const CRing2D<float>& b)
{
    if (a.ORim() != b.ORim() || a.CountIRim() != b.CountIRim()) return false;
    for (int i = 0; i < a.CountIRim(); ++i)
        if (a.IRim(i) != b.IRim(i)) return false;
    return true;
}

} // namespace

TEST(GetBestTextPos, SmallRegionGivesTheCentreAndSizeOne)
{
    CRing2D<float> r(std::vector<CPt2D<float>>{{10, 10}, {14, 30}, {12, 50}});
    int size = 20;
    bool vertical = true;
    const CPt2D<double> p = GetBestTextPos(r, 3, &size, &vertical);
    EXPECT_EQ(p.x, 12.0);
    EXPECT_EQ(p.y, 30.0);
    EXPECT_EQ(size, 1);
    EXPECT_TRUE(vertical); // not written
}

TEST(GetBestTextPos, NonFiniteRegionGivesTheCentreAndSizeOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    int size = 20;
    bool vertical = true;
    GetBestTextPos(Box(0, 0, inf, 50), 3, &size, &vertical);
    EXPECT_EQ(size, 1);
    EXPECT_TRUE(vertical);
}

TEST(GetBestTextPos, LargeRegionIsRasterisedOnAtMostAThousandPixels)
{
    // Positions are grid pixel centres: (x - left) sx - 0.45 is a whole
    // column for sx = (1000 - 1.1) / 2000, likewise rows with H = 250.
    int size = 40;
    bool vertical = true;
    const CPt2D<double> p = GetBestTextPos(Box(100, 0, 2100, 500), 3, &size, &vertical);
    const double c = (p.x - 100) * ((1000 - 1.1) / 2000) - 0.45, r = p.y * ((250 - 1.1) / 500) - 0.45;
    EXPECT_NEAR(c, std::round(c), 1e-6);
    EXPECT_NEAR(r, std::round(r), 1e-6);
    EXPECT_GT(c, 0);
    EXPECT_LT(c, 1000);
    EXPECT_GT(r, 0);
    EXPECT_LT(r, 250);
    EXPECT_FALSE(vertical);
    EXPECT_GT(size, 1);
}

TEST(GetBestTextPos, SquareThatNeverFitsGivesTheDeepestPixel)
{
    // 100 x 5: the grid's deepest pixel is (2, 2); no square of half size 2
    // has its corners inside.
    int size = 50;
    bool vertical = true;
    const CPt2D<double> p = GetBestTextPos(Box(0, 0, 100, 5), 4, &size, &vertical);
    const double sx = (100 - 1.1) / 100, sy = (5 - 1.1) / 5;
    EXPECT_DOUBLE_EQ(p.x, 2.45 / sx);
    EXPECT_DOUBLE_EQ(p.y, 2.45 / sy);
    EXPECT_FALSE(vertical);
    EXPECT_EQ(size, static_cast<int>(4.0 * 1 / (sx + sy) + 0.5));
}

TEST(GetBestTextPos, TallRegionRunsVerticallyAndTiesGoHorizontal)
{
    int size = 8;
    bool vertical = false;
    GetBestTextPos(Box(0, 0, 20, 200), 4, &size, &vertical);
    EXPECT_TRUE(vertical);

    size = 8;
    vertical = true;
    GetBestTextPos(Box(0, 0, 200, 20), 4, &size, &vertical);
    EXPECT_FALSE(vertical);

    // A square offers the same margin both ways.
    size = 10;
    vertical = true;
    GetBestTextPos(Box(0, 0, 100, 100), 2, &size, &vertical);
    EXPECT_FALSE(vertical);
}

TEST(GetBestTextPos, RegionIsUnchangedAndAFactorBelowOneCountsAsOne)
{
    CRing2D<float> r = Box(3, 4, 83, 64);
    r.AddIRim(std::vector<CPt2D<float>>{{20, 20}, {40, 20}, {40, 40}, {20, 40}});
    const CRing2D<float> before = r;
    int s1 = 12, s0 = 12, sn = 12;
    bool v1 = false, v0 = true, vn = true;
    const CPt2D<double> p1 = GetBestTextPos(r, 1, &s1, &v1);
    const CPt2D<double> p0 = GetBestTextPos(r, 0, &s0, &v0);
    const CPt2D<double> pn = GetBestTextPos(r, -5, &sn, &vn);
    EXPECT_TRUE(Same(r, before));
    EXPECT_EQ(p0.x, p1.x);
    EXPECT_EQ(p0.y, p1.y);
    EXPECT_EQ(pn.x, p1.x);
    EXPECT_EQ(s0, s1);
    EXPECT_EQ(sn, s1);
    EXPECT_EQ(v0, v1);
    // The label lies in the region, off the hole.
    EXPECT_EQ(r.PtIn(CPt2D<float>(static_cast<float>(p1.x), static_cast<float>(p1.y))), 1);
}
