/*
 * Tests ImgLabeling, which numbers connected groups of object pixels in a source region, writes
 * the labels into a destination region and reports each group's bounding rectangle and pixel
 * count. FloodLabels, a breadth-first labeller under a squared-distance rule, gives exact
 * expectations for random bitmaps at several gaps. Table cases cover connectivity, numbering order
 * and area limits, and further tests cover source-to-destination offsets, rejected regions (0
 * versus -1), the SObj object tests and label counts too large for the label type.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "voq/segment/ImgLabeling.h"

namespace VOQ {
// Lets gtest print a failing CRect comparison as its four edges. It must live in namespace VOQ,
// where argument-dependent lookup finds it.
void PrintTo(const CRect<int>& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace VOQ

using namespace VOQ;

namespace {

// A signed bitmap drawn as text: '#' is a set pixel (127), '.' an unset one
// (0) and 'n' a byte above 127 (unset: negative as a signed byte).
struct SBitmap {
    // w and h are the bitmap's size, and px holds one char per pixel in row-major order.
    int w = 0, h = 0;
    std::vector<char> px;
};

SBitmap Parse(const std::vector<std::string>& rows)
{
    SBitmap b;
    b.h = static_cast<int>(rows.size());
    b.w = static_cast<int>(rows[0].size());
    for (const std::string& r : rows)
        for (char c : r) b.px.push_back(c == '#' ? char(127) : c == 'n' ? static_cast<char>(200) : char(0));
    return b;
}

// Labels as text: 0 as '.', 1..9 as digits, anything else as '?'.
std::vector<std::string> Format(const std::vector<int>& lab, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            const int v = lab[y * w + x];
            // Labels above 9 or below 0 print as '?', so any stray value shows in a failure.
            r += v == 0 ? '.' : (v > 0 && v <= 9) ? static_cast<char>('0' + v) : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

// Reference labelling by flood fill: pixels join when dx^2 + dy^2 <= r2;
// components numbered from 1 in the raster order of their first pixel.
std::vector<int> FloodLabels(const std::vector<char>& px, int w, int h, int r2, int* count)
{
    std::vector<int> lab(px.size(), 0);
    // reach is the largest whole step whose square is at most r2, for example 3 for r2 = 9.
    int reach = 0;
    while ((reach + 1) * (reach + 1) <= r2) ++reach;
    *count = 0;
    // Scanning seeds in raster order numbers components by their first pixel, top row first and
    // then leftmost.
    for (int s = 0; s < w * h; ++s) {
        // A pixel is an object only when px is above 0, so 0 and negative chars are background.
        if (px[s] <= 0 || lab[s]) continue;
        lab[s] = ++*count;
        std::queue<int> q;
        q.push(s);
        while (!q.empty()) {
            const int x = q.front() % w, y = q.front() / w;
            q.pop();
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (dx * dx + dy * dy > r2 || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int t = ny * w + nx;
                    // Labelling a pixel when it is queued keeps it from being queued twice.
                    if (px[t] > 0 && !lab[t]) {
                        lab[t] = *count;
                        q.push(t);
                    }
                }
        }
    }
    return lab;
}

} // namespace

TEST(ImgLabeling, AgreesWithFloodFillOnRandomBitmaps)
{
    std::mt19937 rng(3);
    const int w = 37, h = 23;
    // Gap 5 gives r2 = 25, so pixels up to five apart in a row or column join.
    for (int gap : {0, 1, 2, 3, 5}) {
        for (double density : {0.15, 0.35, 0.55}) {
            SCOPED_TRACE(::testing::Message() << "gap " << gap << " density " << density);
            std::bernoulli_distribution set(density);
            std::vector<char> px(w * h);
            for (char& c : px) c = set(rng) ? 1 : 0;
            int expectedCount = 0;
            const std::vector<int> expected = FloodLabels(px, w, h,
                                                          gap < 1    ? 1
                                                          : gap == 1 ? 2
                                                                     : gap * gap,
                                                          &expectedCount);
            // lab starts at -1, so any destination pixel left unwritten differs from the
            // reference's 0 for background.
            std::vector<int> lab(px.size(), -1);
            std::vector<CRect<int>> rects;
            std::vector<int> areas;
            const CRect<int> all(0, 0, w, h);
            // minArea and maxArea of 0 apply no area limit, so every component counts.
            ASSERT_EQ(ImgLabeling(px.data(), w, h, all, lab.data(), w, h, all, gap, 0, 0, &rects, &areas),
                      expectedCount);
            EXPECT_EQ(lab, expected);
            std::vector<CRect<int>> rectsRef(expectedCount);
            std::vector<int> areasRef(expectedCount, 0);
            // The reference rectangles grow by |= over each pixel's one-pixel rectangle, and each
            // area is the component's pixel count, both indexed by label minus one.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (const int L = expected[y * w + x]) {
                        rectsRef[L - 1] |= CRect<int>(x, y, x + 1, y + 1);
                        ++areasRef[L - 1];
                    }
            EXPECT_EQ(rects, rectsRef);
            EXPECT_EQ(areas, areasRef);
        }
    }
}

TEST(ImgLabeling, ConnectivityOrderAndAreaFilter)
{
    struct Case {
        const char* name;
        std::vector<std::string> in;
        int gap, minArea, maxArea;
        int count;
        std::vector<std::string> out; // '9': the destination's old value
    };
    // Under gap 3, (2, 2) joins because 4 + 4 <= 9 and (3, 1) stays apart because 10 > 9. Under
    // gap 2, (1, 1) joins and (2, 1) stays apart. 'chain joins late' has three strokes that meet
    // only in the last row yet all carry label 1. In the area cases the components have 3 and 7
    // pixels (or 1, 2 and 3). Survivors are numbered from 1, and pixels of dropped components keep
    // the destination's old 9, while background is written 0.
    const Case cases[] = {
        {"corner gap 0", {"#.", ".#"}, 0, 0, 0, 2, {"1.", ".2"}},
        {"corner gap 1", {"#.", ".#"}, 1, 0, 0, 1, {"1.", ".1"}},
        {"negative gap acts as 0", {"#.", ".#"}, -4, 0, 0, 2, {"1.", ".2"}},
        {"gap 3 along a row", {"#..#...#"}, 3, 0, 0, 2, {"1..1...2"}},
        {"gap 3, dx 2 dy 2 joins", {"#....", ".....", "..#.."}, 3, 0, 0, 1, {"1....", ".....", "..1.."}},
        {"gap 3, dx 3 dy 1 apart", {"#....", "...#."}, 3, 0, 0, 2, {"1....", "...2."}},
        {"gap 2, dx 1 dy 1 joins", {"#....", ".#..#"}, 2, 0, 0, 2, {"1....", ".1..2"}},
        {"gap 2, dx 2 dy 1 apart", {"#...", "..#."}, 2, 0, 0, 2, {"1...", "..2."}},
        {"gap 2, two rows down", {"#", ".", "#"}, 2, 0, 0, 1, {"1", ".", "1"}},
        {"U shape", {"#..#", "#..#", "####"}, 0, 0, 0, 1, {"1..1", "1..1", "1111"}},
        {"first pixel order", {".....#", "#....."}, 0, 0, 0, 2, {".....1", "2....."}},
        {"chain joins late", {"#.#.#", "#.#.#", "#####"}, 0, 0, 0, 1, {"1.1.1", "1.1.1", "11111"}},
        {"bytes above 127 are unset", {"#n#", "nnn"}, 1, 0, 0, 2, {"1.2", "..."}},
        {"no set pixel", {"...", ".n."}, 1, 0, 0, 0, {"...", "..."}},
        {"minimum area", {"###.#####", "....##..."}, 0, 5, 0, 1, {"999.11111", "....11..."}},
        {"maximum area", {"###.#####", "....##..."}, 0, 0, 4, 1, {"111.99999", "....99..."}},
        {"both limits", {"#.##.###", "........"}, 0, 2, 2, 1, {"9.11.999", "........"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SBitmap b = Parse(c.in);
        std::vector<int> lab(b.px.size(), 9);
        const CRect<int> all(0, 0, b.w, b.h);
        // Five entries to start with, so the size checks show the outputs are resized to the count
        // rather than appended to.
        std::vector<CRect<int>> rects(5);
        std::vector<int> areas(5);
        EXPECT_EQ(ImgLabeling(b.px.data(), b.w, b.h, all, lab.data(), b.w, b.h, all, c.gap, c.minArea,
                              c.maxArea, &rects, &areas),
                  c.count);
        EXPECT_EQ(Format(lab, b.w, b.h), c.out);
        EXPECT_EQ(rects.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(areas.size(), static_cast<std::size_t>(c.count));
    }
}

TEST(ImgLabeling, RectanglesAndAreasFollowTheDestination)
{
    // A source region inside a larger bitmap, labelled into a buffer of the
    // region's size: rectangles come relative to the region's top-left.
    const SBitmap b = Parse({
        "#.........",
        "...##.....",
        "....#..#..",
        ".......#..",
        "..........",
    });
    // The 7 x 3 region starts at (2, 1), so (3, 1) lands at (1, 0). The pixel at (0, 0) lies
    // outside and is ignored.
    const CRect<int> region(2, 1, 9, 4);
    std::vector<int> lab(7 * 3, 9);
    std::vector<CRect<int>> rects;
    std::vector<int> areas;
    ASSERT_EQ(ImgLabeling(b.px.data(), b.w, b.h, region, lab.data(), 7, 3, CRect<int>(0, 0, 7, 3), 1, 0, 0,
                          &rects, &areas),
              2);
    EXPECT_EQ(Format(lab, 7, 3), (std::vector<std::string>{".11....", "..1..2.", ".....2."}));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], CRect<int>(1, 0, 3, 2));
    EXPECT_EQ(rects[1], CRect<int>(5, 1, 6, 3));
    EXPECT_EQ(areas, (std::vector<int>{3, 2}));

    // The same region laid at (1, 2) of a bigger destination: rectangles in
    // its coordinates, pixels outside the region untouched. The source region
    // reaching past the bitmap is clipped first.
    std::vector<int> big(9 * 6, 9);
    // The source region clips to rows 1 to 4 and stays seven columns wide. Only that 7 x 4 block
    // at the destination region's top-left is written, so column 8 keeps 9 and the rectangles
    // shift by (1, 2).
    ASSERT_EQ(ImgLabeling(b.px.data(), b.w, b.h, CRect<int>(2, 1, 9, 40), big.data(), 9, 6,
                          CRect<int>(1, 2, 9, 6), 1, 0, 0, &rects, nullptr),
              2);
    EXPECT_EQ(Format(big, 9, 6), (std::vector<std::string>{
                                     "999999999",
                                     "999999999",
                                     "9.11....9",
                                     "9..1..2.9",
                                     "9.....2.9",
                                     "9.......9",
                                 }));
    EXPECT_EQ(rects[0], CRect<int>(2, 2, 4, 4));
    EXPECT_EQ(rects[1], CRect<int>(6, 3, 7, 5));
}

TEST(ImgLabeling, EmptyOrTooSmallRegionsWriteNothing)
{
    const SBitmap b = Parse({"##", "##"});
    std::vector<int> lab(4, 9);
    std::vector<CRect<int>> rects(3);
    std::vector<int> areas(3);
    const CRect<int> all(0, 0, 2, 2);
    const struct {
        const char* name;
        CRect<int> src, dst;
        int result;
    } cases[] = {
        {"empty source region", CRect<int>(1, 1, 1, 2), all, 0},
        {"source region outside", CRect<int>(5, 5, 8, 8), all, 0},
        {"destination too narrow", all, CRect<int>(0, 0, 1, 2), -1},
        {"destination outside", all, CRect<int>(3, 0, 5, 2), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImgLabeling(b.px.data(), 2, 2, c.src, lab.data(), 2, 2, c.dst, 0, 0, 0, &rects, &areas),
                  c.result);
        EXPECT_EQ(lab, std::vector<int>(4, 9));
        EXPECT_TRUE(rects.empty());
        EXPECT_TRUE(areas.empty());
        // Refilling the outputs lets the next case show the clearing again.
        rects.resize(3);
        areas.resize(3);
    }
}

TEST(ImgLabeling, ObjectTestsOfTheInstances)
{
    // SObjNonPositive takes 0 and below but not NaN, SObjNonNegative takes 0 and above, SObjEqual
    // takes only its value, and SObjGreater is strict, so 0.5 is not an object. 0.6 and 0.9 are
    // three apart, so gap 3 joins them, and the rectangle spans the gap while the area counts only
    // the two pixels.
    const float nan = std::nanf("");
    {
        // Hole weights: 0 or less, a NaN is not an object.
        const float px[6] = {0.0f, -1.0f, nan, 0.5f, -2.0f, 0.0f};
        int lab[6];
        EXPECT_EQ(ImgLabeling(px, 6, 1, CRect<int>(0, 0, 6, 1), lab, 6, 1, CRect<int>(0, 0, 6, 1),
                              SObjNonPositive(), 0, 0, 0, nullptr, nullptr),
                  2);
        EXPECT_EQ(std::vector<int>(lab, lab + 6), (std::vector<int>{1, 1, 0, 0, 2, 2}));
    }
    {
        const signed char px[5] = {0, -3, 1, 5, -128};
        int lab[5];
        EXPECT_EQ(ImgLabeling(px, 5, 1, CRect<int>(0, 0, 5, 1), lab, 5, 1, CRect<int>(0, 0, 5, 1),
                              SObjNonPositive(), 0, 0, 0, nullptr, nullptr),
                  2);
        EXPECT_EQ(std::vector<int>(lab, lab + 5), (std::vector<int>{1, 1, 0, 0, 2}));
        EXPECT_EQ(ImgLabeling(px, 5, 1, CRect<int>(0, 0, 5, 1), lab, 5, 1, CRect<int>(0, 0, 5, 1),
                              SObjEqual<signed char>{1}, 1, 0, 0, nullptr, nullptr),
                  1);
        EXPECT_EQ(std::vector<int>(lab, lab + 5), (std::vector<int>{0, 0, 1, 0, 0}));
    }
    {
        const long px[4] = {-1, 0, 7, -5};
        float lab[4];
        EXPECT_EQ(ImgLabeling(px, 4, 1, CRect<int>(0, 0, 4, 1), lab, 4, 1, CRect<int>(0, 0, 4, 1),
                              SObjNonNegative(), 0, 0, 0, nullptr, nullptr),
                  1);
        EXPECT_EQ(std::vector<float>(lab, lab + 4), (std::vector<float>{0, 1, 1, 0}));
    }
    {
        // Above a threshold, joined across two pixels with gap 3; rectangles and
        // areas together.
        const float px[7] = {0.6f, 0.5f, 0.1f, 0.9f, 0.2f, 0.2f, 0.2f};
        float lab[7];
        std::vector<CRect<int>> rects;
        std::vector<int> areas;
        EXPECT_EQ(ImgLabeling(px, 7, 1, CRect<int>(0, 0, 7, 1), lab, 7, 1, CRect<int>(0, 0, 7, 1),
                              SObjGreater<float>{0.5f}, 3, 0, 0, &rects, &areas),
                  1);
        EXPECT_EQ(std::vector<float>(lab, lab + 7), (std::vector<float>{1, 0, 0, 1, 0, 0, 0}));
        EXPECT_EQ(rects, (std::vector<CRect<int>>{CRect<int>(0, 0, 4, 1)}));
        EXPECT_EQ(areas, (std::vector<int>{2}));
    }
}

TEST(ImgLabeling, LabelCountsBeyondTheLabelTypeFail)
{
    // Isolated pixels on every second row and column: 256 x 256 components,
    // one more than 16-bit labels hold.
    const int n = 512;
    // Every second row and column gives 256 * 256 = 65536 isolated pixels. Labels start at 1, so
    // unsigned short can number at most 65535.
    std::vector<float> px(static_cast<std::size_t>(n) * n, 0.0f);
    for (int y = 0; y < n; y += 2)
        for (int x = 0; x < n; x += 2) px[static_cast<std::size_t>(y) * n + x] = 3.0f;
    const CRect<int> all(0, 0, n, n);
    std::vector<unsigned short> lab(px.size(), 7);
    std::vector<CRect<int>> rects(2);
    EXPECT_EQ(ImgLabeling(px.data(), n, n, all, lab.data(), n, n, all, SObjEqual<float>{3.0f}, 0, 0, 0,
                          &rects, nullptr),
              -1);
    // Neither the labels nor the rectangles are touched, so the count is checked before anything
    // is written.
    EXPECT_EQ(lab, std::vector<unsigned short>(px.size(), 7));
    EXPECT_TRUE(rects.empty());

    // One component fewer fits, and the last one gets the largest label.
    px[static_cast<std::size_t>(n - 2) * n + (n - 2)] = 0.0f;
    EXPECT_EQ(ImgLabeling(px.data(), n, n, all, lab.data(), n, n, all, SObjEqual<float>{3.0f}, 0, 0, 0,
                          &rects, nullptr),
              65535);
    EXPECT_EQ(lab[static_cast<std::size_t>(n - 2) * n + (n - 4)], 65535);
    EXPECT_EQ(lab[1], 0);
    EXPECT_EQ(rects.back(), CRect<int>(n - 4, n - 2, n - 3, n - 1));

    // The area filter counts before the check: the same pixels with a
    // minimum the single pixels miss leave nothing to label.
    EXPECT_EQ(ImgLabeling(px.data(), n, n, all, lab.data(), n, n, all, SObjEqual<float>{3.0f}, 0, 2, 0,
                          &rects, nullptr),
              0);
}
