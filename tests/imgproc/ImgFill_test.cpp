/*
 * Tests the image fill routines, which write one value into the clipped region, strips along its
 * edges, the corners outside quarter circles, or the pixels inside or outside a circle or an
 * ellipse. Each test fills a GuardedImage, compares the pixels, often through Picture, and checks
 * that the guards are intact. The cases stress clipping, inverted and empty regions, and
 * oversized, negative or NaN shape parameters.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "voq/imgproc/ImgFill.h"

using VOQ::CRect;
using VOQTest::GuardedImage;

namespace {

// The image as rows of '#' (written) and '.' (untouched).
std::string Picture(GuardedImage<unsigned char> const& img)
{
    std::string s;
    for (int y = 0; y < img.h(); ++y) {
        // Any nonzero pixel counts as written, so the tests fill with a nonzero value on a zero
        // background.
        for (int x = 0; x < img.w(); ++x) s += img.at(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(ImgAssign, FillsTheClippedRegionOnly)
{
    struct Case {
        CRect<int> roi;
        int written;
    };
    // Filling with 1 makes the pixel sum the count of written pixels: the first region clips to
    // the whole 4 x 3 image (12), the second starts at column 4 past the image, the third covers
    // columns 1..2 of row 1, and the fourth is inverted.
    const Case cases[] = {
        {{-5, -5, 9, 8}, 12},
        {{4, 0, 7, 3}, 0},
        {{1, 1, 3, 2}, 2},
        {{3, 2, 1, 0}, 0},
    };
    for (Case const& c : cases) {
        GuardedImage<unsigned char> img(4, 3, 0);
        VOQ::ImgAssign<unsigned char>(img.data(), 4, 3, c.roi, 1);
        int n = 0;
        for (unsigned char v : img.pixels()) n += v;
        EXPECT_EQ(n, c.written);
        EXPECT_TRUE(img.GuardsIntact());
    }
    GuardedImage<float> f(2, 2, 0.0f, -1.0f);
    // Region (0, 1, 2, 2) is the second row, so only the last two elements change.
    VOQ::ImgAssign<float>(f.data(), 2, 2, CRect<int>(0, 1, 2, 2), 2.5f);
    EXPECT_EQ(f.pixels(), (std::vector<float>{0, 0, 2.5f, 2.5f}));
    EXPECT_TRUE(f.GuardsIntact());
}

TEST(ImgAssignBorder, Strips)
{
    struct Case {
        int w, h;
        CRect<int> roi;
        int l, t, r, b;
        const char* picture;
    };
    // The four numbers after the region are the left, top, right and bottom strip widths; a
    // negative width writes nothing, overlapping or oversized strips cover the region, and in the
    // third case the strips follow the inner region with no bottom strip.
    const Case cases[] = {
        {5, 4, {0, 0, 5, 4}, -2, 1, 0, 1, "#####\n.....\n.....\n#####\n"},
        {4, 3, {0, 0, 4, 3}, 3, 0, 3, 0, "####\n####\n####\n"},
        {6, 5, {1, 1, 5, 4}, 1, 1, 1, 0, "......\n.####.\n.#..#.\n.#..#.\n......\n"},
        {4, 3, {0, 0, 4, 3}, 100, 100, 100, 100, "####\n####\n####\n"},
        {4, 3, {5, 0, 9, 3}, 1, 1, 1, 1, "....\n....\n....\n"},
    };
    for (Case const& c : cases) {
        GuardedImage<unsigned char> img(c.w, c.h, 0);
        VOQ::ImgAssignBorder<unsigned char>(img.data(), c.w, c.h, c.roi, 1, c.l, c.t, c.r, c.b);
        EXPECT_EQ(Picture(img), c.picture);
        EXPECT_TRUE(img.GuardsIntact());
    }
}

TEST(ImgAssignRoundCorner, CornersOutsideTheQuarterCircles)
{
    // A zero, negative or NaN radius writes nothing.
    for (double radius : {0.0, -1.0, std::nan("")}) {
        GuardedImage<unsigned char> img(10, 10, 0);
        VOQ::ImgAssignRoundCorner<unsigned char>(img.data(), 10, 10, CRect<int>(0, 0, 10, 10), 1, radius);
        EXPECT_EQ(img.pixels(), std::vector<unsigned char>(100, 0));
    }
    // Radius 100 is held to d = 5, corner squares of c = 6.
    GuardedImage<unsigned char> img(10, 10, 0);
    VOQ::ImgAssignRoundCorner<unsigned char>(img.data(), 10, 10, CRect<int>(0, 0, 10, 10), 1, 100.0);
    EXPECT_EQ(img.at(0, 0), 1);
    EXPECT_EQ(img.at(5, 5), 0);
    EXPECT_EQ(img.at(9, 0), 1);
    EXPECT_EQ(img.at(0, 9), 1);
    EXPECT_EQ(img.at(9, 9), 1);
    // Circle centres (5, 5) and (4, 5) (the top-right square starts at
    // column 4): row 1 keeps columns 2..7, row 4 columns 1..8.
    const std::string p = Picture(img);
    // Each picture row is 10 characters plus a newline, so row 1 starts at offset 11 and row 4 at
    // 44.
    EXPECT_EQ(p.substr(11, 11), "##......##\n");
    EXPECT_EQ(p.substr(44, 11), "#........#\n");
    EXPECT_TRUE(img.GuardsIntact());
}

TEST(ImgAssignRoundCorner, SmallRegionsStayInsideTheRegionAndImage)
{
    // The corner squares (c = 6) are larger than the region and reach past
    // the image's edges; they are cut to the region.
    GuardedImage<unsigned char> img(10, 10, 0);
    VOQ::ImgAssignRoundCorner<unsigned char>(img.data(), 10, 10, CRect<int>(7, 7, 10, 10), 1, 5.0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            if (x < 7 || y < 7) { EXPECT_EQ(img.at(x, y), 0) << x << "," << y; }
        }
    }
    EXPECT_TRUE(img.GuardsIntact());
    GuardedImage<unsigned char> empty(10, 10, 0);
    // A region with zero width and height writes nothing.
    VOQ::ImgAssignRoundCorner<unsigned char>(empty.data(), 10, 10, CRect<int>(3, 3, 3, 3), 1, 5.0);
    EXPECT_EQ(empty.pixels(), std::vector<unsigned char>(100, 0));
    EXPECT_TRUE(empty.GuardsIntact());
}

TEST(ImgAssignCircle, InsideAndOutside)
{
    GuardedImage<unsigned char> in(5, 5, 0);
    VOQ::ImgAssignCircle<unsigned char>(in.data(), 5, 5, CRect<int>(0, 0, 5, 5), 1, 2, 2, 1, true);
    EXPECT_EQ(Picture(in), ".....\n..#..\n.###.\n..#..\n.....\n");

    GuardedImage<unsigned char> out(5, 5, 0);
    VOQ::ImgAssignCircle<unsigned char>(out.data(), 5, 5, CRect<int>(0, 0, 5, 5), 1, 2, 2, 1, false);
    // Outside mode leaves only the centre unwritten, so the four neighbours at distance exactly 1
    // are written in both modes.
    EXPECT_EQ(Picture(out), "#####\n#####\n##.##\n#####\n#####\n");

    // A circle missing the region: the outside mode fills all of it.
    GuardedImage<unsigned char> miss(5, 5, 0);
    VOQ::ImgAssignCircle<unsigned char>(miss.data(), 5, 5, CRect<int>(1, 1, 4, 4), 1, 40, 40, 2, false);
    EXPECT_EQ(Picture(miss), ".....\n.###.\n.###.\n.###.\n.....\n");

    // Huge or NaN parameters neither write outside nor fault.
    for (double v : {1e300, -1e300, std::nan("")}) {
        GuardedImage<unsigned char> g(5, 5, 0);
        // Only the guards are checked here, not the pixels.
        VOQ::ImgAssignCircle<unsigned char>(g.data(), 5, 5, CRect<int>(0, 0, 5, 5), 1, v, 2, v, true);
        VOQ::ImgAssignCircle<unsigned char>(g.data(), 5, 5, CRect<int>(0, 0, 5, 5), 1, 2, v, 3, false);
        EXPECT_TRUE(g.GuardsIntact());
    }
}

TEST(ImgAssignEllipse, InsideAndOutside)
{
    // Width 4 along x, height 2: foci at (2 +- sqrt(3), 2), L = 4.
    const VOQ::CEllipse<double> e(2, 2, 4, 2, 0);
    GuardedImage<unsigned char> in(5, 5, 0);
    VOQ::ImgAssignEllipse<unsigned char>(in.data(), 5, 5, CRect<int>(0, 0, 5, 5), 1, e, true);
    // Row 2 is written end to end because (0, 2) and (4, 2) lie on the ellipse, their focal
    // distances summing to L; (1, 1) sums to about 4.15 and stays unwritten.
    EXPECT_EQ(Picture(in), ".....\n..#..\n#####\n..#..\n.....\n");
    EXPECT_TRUE(in.GuardsIntact());

    // Outside mode: the complement plus the pixels on the ellipse, also
    // beyond the ellipse's box.
    GuardedImage<unsigned char> out(7, 5, 0);
    VOQ::ImgAssignEllipse<unsigned char>(out.data(), 7, 5, CRect<int>(0, 0, 7, 5), 1, e, false);
    // In row 2 only columns 1..3 inside the ellipse stay unwritten; columns 0 and 4 lie on it.
    EXPECT_EQ(Picture(out), "#######\n##.####\n#...###\n##.####\n#######\n");
    EXPECT_TRUE(out.GuardsIntact());

    // An ellipse missing the region: the outside mode fills all of it, the
    // inside mode nothing.
    const VOQ::CEllipse<double> far(50, 50, 4, 2, 0.3);
    GuardedImage<float> f(4, 3, 0.0f);
    // The region clips to columns 1..2 over all three rows.
    VOQ::ImgAssignEllipse<float>(f.data(), 4, 3, CRect<int>(1, 0, 3, 9), 2.0f, far, true);
    EXPECT_EQ(f.pixels(), std::vector<float>(12, 0.0f));
    VOQ::ImgAssignEllipse<float>(f.data(), 4, 3, CRect<int>(1, 0, 3, 9), 2.0f, far, false);
    EXPECT_EQ(f.pixels(), (std::vector<float>{0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 0}));
    EXPECT_TRUE(f.GuardsIntact());
}
