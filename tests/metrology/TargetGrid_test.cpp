/*
 * Draws synthetic calibration targets and checks the grid detectors on them. For circle grids,
 * ImgBlackCircleGrid must count columns and rows and return centres in row-major order. It must
 * fail, leaving the centres empty, when a stray blob or no dark area is present. For square grids,
 * ImgBlackSquareGrid is run for both pixel types in coarse mode, which reports the squares, end
 * points and scan lines it built, and in refined mode, which puts corners on the square edges.
 * ImgRefineSquareGrid must leave corner lists alone when their size does not match the grid or no
 * edges are found.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/TargetGrid.h"

using namespace VOQ;

namespace {
using R = CRect<int>;

// Dark discs of radius rad at (x0 + i dx, y0 + j dy) on a bright background.
std::vector<float> CircleGrid(int w, int h, int cols, int rows, int x0, int y0, int dx, int dy, double rad)
{
    // Background 220 and discs 20, so the threshold of 50 separates them.
    std::vector<float> img(w * h, 220.0f);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const double cx = x0 + i * dx, cy = y0 + j * dy;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad) img[y * w + x] = 20.0f;
        }
    return img;
}

template <class T>
std::vector<T> SquareGrid(int w, int h, int cols, int rows, int x0, int y0, int side, int gap)
{
    // Squares of side pixels are placed side + gap apart, starting at (x0, y0). The type parameter
    // lets the same layout be built as float or unsigned char.
    std::vector<T> img(w * h, static_cast<T>(220));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            for (int y = y0 + j * (side + gap); y < y0 + j * (side + gap) + side; ++y)
                for (int x = x0 + i * (side + gap); x < x0 + i * (side + gap) + side; ++x)
                    img[y * w + x] = static_cast<T>(20);
    return img;
}
} // namespace

TEST(CircleGrid, SevenByFiveAndStrayBlob)
{
    const int w = 320, h = 240;
    auto img = CircleGrid(w, h, 7, 5, 40, 40, 40, 40, 10.5);
    std::vector<float> tab;
    std::vector<CPt2D<double>> c;
    int cols = 0, rows = 0;
    ASSERT_TRUE(
        (ImgBlackCircleGrid<float, float>(img.data(), w, h, R(0, 0, w, h), 50.0f, &tab, &c, &cols, &rows)));
    EXPECT_EQ(cols, 7);
    EXPECT_EQ(rows, 5);
    ASSERT_EQ(c.size(), 35u);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) {
            // Disc centres are listed row by row, so disc (i, j) is at index j·7 + i.
            EXPECT_NEAR(c[j * 7 + i].x, 40 + 40 * i, 0.5) << i << "," << j;
            EXPECT_NEAR(c[j * 7 + i].y, 40 + 40 * j, 0.5) << i << "," << j;
        }
    // A stray blob inside the grid, off the border lines.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - 140) * (x - 140) + (y - 100) * (y - 100) <= 64) img[y * w + x] = 20.0f;
    EXPECT_FALSE(
        (ImgBlackCircleGrid<float, float>(img.data(), w, h, R(0, 0, w, h), 50.0f, &tab, &c, &cols, &rows)));
    // On failure, the centre list is cleared.
    EXPECT_TRUE(c.empty());
    // Nothing dark: false.
    std::vector<float> flat(w * h, 200.0f);
    EXPECT_FALSE(
        (ImgBlackCircleGrid<float, float>(flat.data(), w, h, R(0, 0, w, h), 50.0f, &tab, &c, &cols, &rows)));
}

TEST(CircleGrid, CentreOfClippedBlob)
{
    // A disc cut by the image's left edge: the centre comes from the clipped window.
    const int w = 40, h = 40;
    // A radius-8 disc centred at x = 2 extends past the left edge. The window R(0, 12, 10, 28)
    // sees only x from 0 to 9.
    auto img = CircleGrid(w, h, 1, 1, 2, 20, 0, 0, 8);
    const CPt2D<double> c = ImgBlackCircleCenter<float>(img.data(), w, h, R(0, 12, 10, 28));
    EXPECT_NEAR(c.y, 20, 0.01);
    // Only the part of the disc to the right of x = 0 is visible, so the centre estimate moves
    // right of 2.
    EXPECT_GT(c.x, 2.0);
    EXPECT_LT(c.x, 5.0);
}

template <class T> class SquareGridT : public ::testing::Test {};
using PixTypes = ::testing::Types<float, unsigned char>;
TYPED_TEST_SUITE(SquareGridT, PixTypes);

TYPED_TEST(SquareGridT, SixByFour)
{
    using T = TypeParam;
    const int w = 360, h = 260, side = 30, gap = 20;
    const auto img = SquareGrid<T>(w, h, 6, 4, 40, 40, side, gap);
    std::vector<float> tab;
    std::vector<CPt2D<double>> corners;
    std::vector<CRect<int>> sq;
    std::vector<CPt2D<int>> ep;
    std::vector<CLine2D<int>> lines;
    int cols = 0, rows = 0;
    // Coarse: the construction in order.
    ASSERT_TRUE((ImgBlackSquareGrid<T, float>(img.data(), w, h, R(0, 0, w, h), T(50), &tab, &corners, &cols,
                                              &rows, &sq, &ep, &lines, true)));
    // Each square gives two corners along each axis, so 6 × 4 squares give 12 × 8 corners.
    EXPECT_EQ(cols, 12);
    EXPECT_EQ(rows, 8);
    ASSERT_EQ(corners.size(), 96u);
    EXPECT_EQ(sq.size(), 24u);
    EXPECT_EQ(ep.size(), 40u);
    // Scan lines: 2, then 12, then 2, then 8, so index 14 is the first of the second group.
    ASSERT_EQ(lines.size(), 2u + 12 + 2 + 8);
    EXPECT_EQ(lines[0].start.y, lines[0].end.y);   // top scan line, horizontal
    EXPECT_EQ(lines[14].start.x, lines[14].end.x); // left scan line, vertical
    for (int i = 0; i < 12; ++i) {
        // For example, i = 3 is the right edge of square 1: 40 + 50 + 29 = 119.
        const double want = 40 + (i / 2) * (side + gap) + (i % 2) * (side - 1);
        EXPECT_NEAR(corners[i].x, want, 1.5) << i;
        EXPECT_NEAR(corners[i].y, 40, 1.5) << i;
    }
    // Refined: corners on the square edges (pixel edges lie half a pixel out).
    ASSERT_TRUE((ImgBlackSquareGrid<T, float>(img.data(), w, h, R(0, 0, w, h), T(50), &tab, &corners, &cols,
                                              &rows, nullptr, &ep, &lines, false)));
    ASSERT_EQ(corners.size(), 96u);
    // Refinement produces four lines per square.
    EXPECT_EQ(lines.size(), 24u * 4);
    for (int q = 0; q < 4; ++q)
        for (int p = 0; p < 6; ++p) {
            const double l = 40 + p * (side + gap), t = 40 + q * (side + gap);
            // Square (p, q) has its top-left corner at row 2q, column 2p, and its bottom-right
            // corner at row 2q + 1, column 2p + 1.
            const CPt2D<double>& tl = corners[(2 * q) * 12 + 2 * p];
            const CPt2D<double>& br = corners[(2 * q + 1) * 12 + 2 * p + 1];
            EXPECT_NEAR(tl.x, l - 0.5, 0.6);
            EXPECT_NEAR(tl.y, t - 0.5, 0.6);
            EXPECT_NEAR(br.x, l + side - 0.5, 0.6);
            EXPECT_NEAR(br.y, t + side - 0.5, 0.6);
        }
}

TEST(SquareGrid, OneRowAndStrayDetection)
{
    const int w = 360, h = 120, side = 30, gap = 20;
    auto img = SquareGrid<float>(w, h, 6, 1, 40, 40, side, gap);
    std::vector<float> tab;
    std::vector<CPt2D<double>> corners;
    int cols = 0, rows = 0;
    ASSERT_TRUE((ImgBlackSquareGrid<float, float>(img.data(), w, h, R(0, 0, w, h), 50.0f, &tab, &corners,
                                                  &cols, &rows, nullptr, nullptr, nullptr, true)));
    EXPECT_EQ(cols, 12);
    EXPECT_EQ(rows, 2);
    // A stray square breaks the count check.
    auto big = SquareGrid<float>(360, 260, 6, 4, 40, 40, side, gap);
    // An extra square at x 5 to 34, y 215 to 244 sits outside the grid's columns, so the counts no
    // longer match.
    for (int y = 215; y < 245; ++y)
        for (int x = 5; x < 35; ++x) big[y * 360 + x] = 20.0f;
    EXPECT_FALSE((ImgBlackSquareGrid<float, float>(big.data(), 360, 260, R(0, 0, 360, 260), 50.0f, &tab,
                                                   &corners, &cols, &rows, nullptr, nullptr, nullptr, true)));
}

TEST(SquareGrid, RefineGuardsAndTinySquares)
{
    std::vector<float> img(50 * 50, 200.0f);
    std::vector<CPt2D<double>> c{CPt2D<double>(1, 1), CPt2D<double>(2, 1)};
    // Two corners cannot fill a 2 × 2 grid, so the list is left alone.
    ImgRefineSquareGrid<float>(img.data(), 50, 50, R(0, 0, 50, 50), 2, 2, 50.0f, &c, nullptr, nullptr);
    EXPECT_EQ(c.size(), 2u); // not rows x columns: untouched
    std::vector<CPt2D<double>> t{CPt2D<double>(10, 10), CPt2D<double>(13, 10), CPt2D<double>(10, 13),
                                 CPt2D<double>(13, 13)};
    const auto before = t;
    std::vector<CPt2D<int>> ep;
    std::vector<CLine2D<int>> ln;
    // On a blank image, corners 3 pixels apart give no end points and four lines, and the corners
    // keep their values.
    ImgRefineSquareGrid<float>(img.data(), 50, 50, R(0, 0, 50, 50), 2, 2, 50.0f, &t, &ep, &ln);
    EXPECT_TRUE(ep.empty());
    EXPECT_EQ(ln.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], before[i]);
}
