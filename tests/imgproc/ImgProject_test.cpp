#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgProject.h"

using VOQ::CLine2D;
using VOQ::CRect;
using voqtest::GuardImg;

TEST(ImgProj, RowAndColumnMeans)
{
    GuardImg<float> img(5, 4, 9.0f);
    const float vals[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.at(1 + x, 1 + y) = vals[y][x];
    std::vector<float> p(7, -1.0f);
    VOQ::ImgProjX(img.data(), 5, 4, CRect<int>(1, 1, 4, 3), &p);
    EXPECT_EQ(p, (std::vector<float>{2, 5}));
    VOQ::ImgProjY(img.data(), 5, 4, CRect<int>(1, 1, 4, 3), &p);
    EXPECT_EQ(p, (std::vector<float>{2.5f, 3.5f, 4.5f}));
    // A region outside the image gives an empty profile.
    VOQ::ImgProjX(img.data(), 5, 4, CRect<int>(5, 0, 8, 4), &p);
    EXPECT_TRUE(p.empty());
    VOQ::ImgProjY(img.data(), 5, 4, CRect<int>(0, 4, 5, 6), &p);
    EXPECT_TRUE(p.empty());
}

TEST(ImgProj, MeansAlongSegments)
{
    GuardImg<float> img(6, 5, 0.0f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) img.at(x, y) = float(x + 10 * y);
    const CRect<int> all(0, 0, 6, 5);

    float m[3] = {-1, -1, -1};
    // One segment: the four pixels of row 0 from column 0 to 3.
    VOQ::ImgProjAny(img.data(), 6, 5, all, CLine2D<int>(0, 0, 3, 0), CLine2D<int>(0, 4, 3, 4), m, 1);
    EXPECT_FLOAT_EQ(m[0], 1.5f);
    EXPECT_EQ(m[1], -1.0f);

    // A fan of three vertical segments stepping from column 0 to column 4;
    // the mean of a linear image along a segment is its midpoint value.
    VOQ::ImgProjAny(img.data(), 6, 5, all, CLine2D<int>(0, 0, 0, 4), CLine2D<int>(4, 0, 4, 4), m, 3);
    EXPECT_FLOAT_EQ(m[0], 20.0f);
    EXPECT_FLOAT_EQ(m[1], 22.0f);
    EXPECT_FLOAT_EQ(m[2], 24.0f);

    // A diagonal sampled bilinearly: still the midpoint value.
    VOQ::ImgProjAny(img.data(), 6, 5, all, CLine2D<int>(0, 0, 5, 3), CLine2D<int>(0, 0, 5, 3), m, 1);
    EXPECT_NEAR(m[0], 2.5 + 15.0, 1e-5);

    // A segment wholly outside the region gives 0; one clipped to it averages
    // the part inside.
    m[0] = -1;
    VOQ::ImgProjAny(img.data(), 6, 5, CRect<int>(0, 0, 3, 3), CLine2D<int>(4, 4, 5, 4),
                    CLine2D<int>(4, 4, 5, 4), m, 1);
    EXPECT_EQ(m[0], 0.0f);
    double sum = -1;
    EXPECT_EQ(VOQ::ImgProjLine(img.data(), 6, 5, CRect<int>(0, 0, 3, 3), -5, 1, 20, 1, &sum), 3);
    EXPECT_DOUBLE_EQ(sum, 10 + 11 + 12);
}

// Along the last column a vertical segment must not read the column beyond.
TEST(ImgProj, SegmentOnTheLastColumnStaysInside)
{
    GuardImg<float> img(3, 4, 1.0f);
    double sum = 0;
    EXPECT_EQ(VOQ::ImgProjLine(img.data(), 3, 4, CRect<int>(0, 0, 3, 4), 2, 0, 2, 3, &sum), 4);
    EXPECT_DOUBLE_EQ(sum, 4.0);
}

TEST(ImgRadon, UniformRegionAtRightAngles)
{
    const int W = 6, H = 4;
    GuardImg<float> src(W, H, 2.0f);
    // Angle 0: bin i collects row i; inner bins get v (W - 1) 2 / (W + H).
    GuardImg<float> dst(H, 2, -1.0f);
    VOQ::ImgRadon(src.data(), W, H, CRect<int>(0, 0, W, H), dst.data(), H, 2, CRect<int>(0, 0, H, 2), 0.0,
                  0.0);
    for (int i = 1; i < H - 1; ++i) EXPECT_NEAR(dst.at(i, 0), 2.0 * (W - 1) * 2.0 / (W + H), 1e-5) << i;

    // A quarter turn: bins run along x and the chords are columns.
    GuardImg<float> dst2(W, 2, -1.0f);
    VOQ::ImgRadon(src.data(), W, H, CRect<int>(0, 0, W, H), dst2.data(), W, 2, CRect<int>(0, 0, W, 2),
                  std::acos(-1.0) / 2, 0.0);
    for (int i = 1; i < W - 1; ++i) EXPECT_NEAR(dst2.at(i, 0), 2.0 * (H - 1) * 2.0 / (W + H), 1e-5) << i;

    // K grows with x at a quarter turn: a bright last column lands in the
    // last bin.
    GuardImg<float> col(W, H, 0.0f);
    for (int y = 0; y < H; ++y) col.at(W - 1, y) = 5.0f;
    GuardImg<float> dst3(W, 2, -1.0f);
    VOQ::ImgRadon(col.data(), W, H, CRect<int>(0, 0, W, H), dst3.data(), W, 2, CRect<int>(0, 0, W, 2),
                  std::acos(-1.0) / 2, 0.0);
    EXPECT_GT(dst3.at(W - 1, 0), 0.0f);
    EXPECT_EQ(dst3.at(0, 0), -1.0f); // no contribution: left as it was
}

TEST(ImgRadon, EmptyBinsAndDegenerateSizesWriteNothing)
{
    struct Case {
        int W, H, N, angles;
    } cases[] = {{5, 4, 4, 3}, {5, 1, 4, 3}, {1, 4, 4, 3}, {5, 4, 1, 3}, {5, 4, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " bins " << c.N << " angles " << c.angles);
        // The first case is all zero; the others are degenerate.
        GuardImg<float> src(c.W, c.H, (c.W == 5 && c.H == 4 && c.N == 4 && c.angles == 3) ? 0.0f : 3.0f);
        GuardImg<float> dst(c.N + 2, c.angles + 2, -1.0f);
        VOQ::ImgRadon(src.data(), c.W, c.H, CRect<int>(0, 0, c.W, c.H), dst.data(), c.N + 2, c.angles + 2,
                      CRect<int>(1, 1, 1 + c.N, 1 + c.angles), 0.1, 0.3);
        EXPECT_EQ(dst.px, std::vector<float>((c.N + 2) * (c.angles + 2), -1.0f));
    }
}

TEST(ImgRadon, ByteOutputKeepsTheLowByte)
{
    // Angle 0, W = 148, H = 2, N = 2: each bin gets 255 * 147 * 2 / 150 =
    // 499.8, truncated to 499 and stored as 499 - 256 = 243.
    const int W = 148, H = 2;
    GuardImg<unsigned char> src(W, H, (unsigned char)255);
    GuardImg<unsigned char> dst(2, 2, (unsigned char)1);
    VOQ::ImgRadon(src.data(), W, H, CRect<int>(0, 0, W, H), dst.data(), 2, 2, CRect<int>(0, 0, 2, 2), 0.0,
                  0.0);
    EXPECT_EQ(dst.at(0, 0), 243);
    EXPECT_EQ(dst.at(1, 1), 243);
}
