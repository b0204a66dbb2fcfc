#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "segment/SegmentTestUtil.h"
#include "voq/region2d/Area2.h"
#include "voq/segment/ImgTraceBoundary.h"

using namespace VOQ;
using SegTest::FromText;

namespace {

using Rows = std::vector<std::string>;
using Paths = std::vector<std::vector<CPt2D<float>>>;

// A filled square of side n at (x0, y0) with a centred square hole of side m.
std::vector<float> Square(int w, int h, int x0, int y0, int n, int m)
{
    std::vector<float> img(static_cast<size_t>(w * h), 0.0f);
    const int a = (n - m) / 2;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool hole = m > 0 && x >= a && x < a + m && y >= a && y < a + m;
            if (!hole) img[static_cast<size_t>((y0 + y) * w + x0 + x)] = 1.0f;
        }
    return img;
}

std::vector<CPt2D<int>> Line(int x0, int y0, int n)
{
    std::vector<CPt2D<int>> p;
    for (int i = 0; i < n; ++i) p.push_back(CPt2D<int>(x0 + i, y0));
    return p;
}

} // namespace

TEST(ImgTraceBoundary, FilledSquareGivesItsEightBorderCentres)
{
    const std::vector<float> img = Square(6, 6, 2, 1, 3, 0);
    Paths paths(4);
    ASSERT_EQ((ImgTraceBoundary<float, float>(img.data(), 6, 6, CRect<int>(0, 0, 6, 6), 0.0f, 1.0f, 0, false,
                                              &paths)),
              1);
    const std::vector<CPt2D<float>> want = {{2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {2, 2}};
    EXPECT_EQ(paths[0], want);
    EXPECT_LT(Area2(paths[0].data(), 8), 0.0); // clockwise with y down

    // Reduced, the contour of a filled rectangle keeps its four corners.
    ImgTraceBoundary<float, float>(img.data(), 6, 6, CRect<int>(0, 0, 6, 6), 0.0f, 1.0f, 0, true, &paths);
    EXPECT_EQ(paths[0], (std::vector<CPt2D<float>>{{2, 1}, {4, 1}, {4, 3}, {2, 3}}));
}

TEST(ImgTraceBoundary, DegenerateAndNearbyContoursAreDropped)
{
    struct Case {
        const char* name;
        int size, n, m;
        int want;
    };
    const Case cases[] = {
        {"single pixel", 5, 1, 0, 0},
        {"7x7 with a 3x3 hole: the hole lies alongside the outline", 9, 7, 3, 1},
        {"11x11 with a 3x3 hole: three pixels apart", 13, 11, 3, 2},
        {"one-pixel-wide hollow square", 9, 5, 3, 1},
    };
    for (const Case& c : cases) {
        const std::vector<float> img = Square(c.size, c.size, 1, 1, c.n, c.m);
        std::vector<std::vector<CPt2D<double>>> paths;
        EXPECT_EQ(
            (ImgTraceBoundary<float, double>(img.data(), c.size, c.size, CRect<int>(0, 0, c.size, c.size),
                                             0.0f, 0.5f, 0, false, &paths)),
            c.want)
            << c.name;
    }
    const std::vector<char> line = FromText<char>({".......", ".#####.", "......."});
    Paths paths;
    EXPECT_EQ(
        (ImgTraceBoundary<char, float>(line.data(), 7, 3, CRect<int>(0, 0, 7, 3), 0, 1, 2, true, &paths)), 0);
}

TEST(ImgTraceBoundary, LevelAtOrBelowBackgroundTracesTheDarkPixels)
{
    // background 0, level 0: object pixels are those <= 0 (the dark block),
    // and char 0x80 counts as -128.
    const std::vector<char> img = {9, 9, 9, 9, 9, 0, 0, 9, 9, 0, char(0x80), 9, 9, 9, 9, 9};
    Paths paths;
    ASSERT_EQ(
        (ImgTraceBoundary<char, float>(img.data(), 4, 4, CRect<int>(0, 0, 4, 4), 0, 0, 0, false, &paths)), 1);
    EXPECT_EQ(paths[0], (std::vector<CPt2D<float>>{{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
    // level above background: the bright ring, traced from the corner.
    ImgTraceBoundary<char, float>(img.data(), 4, 4, CRect<int>(0, 0, 4, 4), 0, 5, 0, false, &paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].front(), (CPt2D<float>(0, 0)));
    EXPECT_EQ(paths[0].size(), 12u);
}

TEST(RemoveNearbyShortPath, ExchangeSortOrderAndCloseness)
{
    // Far apart: only the order changes. Equal lengths: the exchange sort
    // leaves b before c here.
    std::vector<std::vector<CPt2D<int>>> p = {Line(0, 0, 1), Line(100, 0, 3), Line(200, 0, 3),
                                              Line(300, 0, 2)};
    RemoveNearbyShortPath(&p);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0][0].x, 100);
    EXPECT_EQ(p[1][0].x, 200);
    EXPECT_EQ(p[2][0].x, 300);
    EXPECT_EQ(p[3][0].x, 0);

    // Within two pixels of a longer path: removed; three away: kept; empty:
    // removed.
    p = {Line(0, 2, 5), Line(0, 0, 10), std::vector<CPt2D<int>>(), Line(0, 5, 4)};
    RemoveNearbyShortPath(&p);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].size(), 10u);
    EXPECT_EQ(p[1], Line(0, 5, 4));

    // A path that runs beyond the longer one at one end stays.
    p = {Line(0, 0, 10), Line(5, 1, 8)};
    RemoveNearbyShortPath(&p);
    EXPECT_EQ(p.size(), 2u);

    p.clear();
    RemoveNearbyShortPath(&p);
    EXPECT_TRUE(p.empty());
}

TEST(RemoveNearbyShortPath, ThousandsOfFarApartContoursStay)
{
    std::vector<std::vector<CPt2D<int>>> p;
    for (int i = 0; i < 3000; ++i) p.push_back(Line((i % 60) * 20, (i / 60) * 20, 8 + i % 5));
    RemoveNearbyShortPath(&p);
    EXPECT_EQ(p.size(), 3000u);
    for (size_t i = 1; i < p.size(); ++i) ASSERT_GE(p[i - 1].size(), p[i].size());
}
