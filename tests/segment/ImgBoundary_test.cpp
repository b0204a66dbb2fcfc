#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "segment/SegmentTestUtil.h"
#include "voq/segment/ImgLabeling.h"
#include "voq/segment/ImgTraceBoundary.h"
#include "voq/segment/detail/Contour.h"

using namespace VOQ;
using namespace VOQ::detail;
using SegTest::FromText;

namespace {

using Rows = std::vector<std::string>;
using Pts = std::vector<CPt2D<int>>;

Pts P(std::initializer_list<std::pair<int, int>> xy)
{
    Pts p;
    for (auto& q : xy) p.push_back(CPt2D<int>(q.first, q.second));
    return p;
}

std::vector<Contour> Boundary(const Rows& rows, CRect<int> roi = CRect<int>(-100, -100, 1000, 1000))
{
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    const std::vector<char> img = FromText<char>(rows);
    std::vector<Contour> out(3, P({{9, 9}}));
    const int n = ImgBoundary<char, SBndEqual>(img.data(), w, h, roi, char(1), &out);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

} // namespace

TEST(ImgBoundary, NeighbourTablesRunClockwiseAndRestartBehindTheStep)
{
    for (int d = 0; d < 8; ++d) {
        // Each step turns 45 degrees clockwise (y down) from the previous.
        const int* a = NeighbourDir8[d];
        const int* b = NeighbourDir8[(d + 1) % 8];
        EXPECT_GT(a[0] * b[1] - a[1] * b[0], 0) << d;
        EXPECT_EQ(NextSearchDir8[d], d % 2 == 0 ? (d + 7) % 8 : (d + 6) % 8);
    }
    EXPECT_EQ(NeighbourDir8[0][1], -1);
    EXPECT_EQ(NeighbourDir8[2][0], 1);
}

TEST(ImgBoundary, TheWorkedContoursAreExact)
{
    struct Case {
        const char* name;
        Rows rows;
        std::vector<Pts> want;
    };
    const std::vector<Case> cases = {
        {"empty", {"...", "..."}, {}},
        {"single pixel", {"...", ".#.", "..."}, {P({{1, 1}})}},
        {"two pixels", {"....", ".##.", "...."}, {P({{1, 1}, {2, 1}})}},
        {"3x3", {"###", "###", "###"}, {P({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}})}},
        {"5x5 with hole",
         {"#####", "#####", "##.##", "#####", "#####"},
         {P({{0, 0},
             {1, 0},
             {2, 0},
             {3, 0},
             {4, 0},
             {4, 1},
             {4, 2},
             {4, 3},
             {4, 4},
             {3, 4},
             {2, 4},
             {1, 4},
             {0, 4},
             {0, 3},
             {0, 2},
             {0, 1}}),
          P({{2, 1}, {3, 2}, {2, 3}, {1, 2}})}},
        {"line of five", {"#####"}, {P({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}})}},
        // A pixel passed several times is listed each time.
        {"bow tie",
         {"#.#", ".#.", "#.#"},
         {P({{0, 0}, {1, 1}, {2, 0}, {1, 1}, {2, 2}, {1, 1}, {0, 2}, {1, 1}})}},
        // The start joins two parts: passed another way, it is listed again.
        {"start joins two parts", {".#.", "#.#"}, {P({{1, 0}, {2, 1}, {1, 0}, {0, 1}})}},
    };
    for (const Case& c : cases) {
        const std::vector<Contour> got = Boundary(c.rows);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(ImgBoundary, AThinFirstObjectNoLongerHidesTheOthers)
{
    // The line's contour has eight points for five border pixels; the
    // two-pixel object beside it used to be lost to a count comparison.
    const std::vector<Contour> got = Boundary({"#####", ".....", "..##."});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], P({{2, 2}, {3, 2}}));
}

TEST(ImgBoundary, RegionOffsetGivesImageCoordinatesAndClipsObjects)
{
    const Rows rows = {"......", ".####.", ".####.", ".####.", "......"};
    // Only columns 2.. and rows 2.. are in the region: pixels outside count
    // as background.
    const std::vector<Contour> got = Boundary(rows, CRect<int>(2, 2, 6, 5));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], P({{2, 2}, {3, 2}, {4, 2}, {4, 3}, {3, 3}, {2, 3}}));
}

TEST(ImgBoundary, InternalPiecesClipAndEmptyTheirOutputs)
{
    const std::vector<char> img = FromText<char>({"##.", "##.", "..#"});
    Pts out = P({{7, 7}});
    EXPECT_EQ(
        (CollectBoundaryPixel<char, SBndEqual>(img.data(), 3, 3, CRect<int>(0, 0, 9, 9), char(1), &out)), 5);
    EXPECT_EQ(out, P({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}}));
    EXPECT_EQ((TraceFirstContour<char, SBndEqual>(img.data(), 3, 3, CRect<int>(5, 5, 9, 9), char(1), &out)),
              0);
    EXPECT_TRUE(out.empty());

    const std::vector<int> labels = {0, 2, 2, 0, 1, 2, 0, 0, 0};
    EXPECT_EQ(TraceLabelContour(labels.data(), 3, 3, CRect<int>(-4, -4, 3, 3), 1, &out), 3);
    EXPECT_EQ(out, P({{1, 0}, {2, 0}, {2, 1}}));
}

TEST(ImgBoundary, CharCompareAsSignedBytesAndFloatNaNIsNoObject)
{
    // 0xFF is -1: not >= 1.
    const std::vector<char> img = {char(0xFF), 1, 1, char(0x80)};
    std::vector<Contour> out;
    ImgBoundary<char, SBndGreaterEqual>(img.data(), 4, 1, CRect<int>(0, 0, 4, 1), char(1), &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], P({{1, 0}, {2, 0}}));
    ImgBoundary<char, SBndLessEqual>(img.data(), 4, 1, CRect<int>(0, 0, 4, 1), char(0), &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], P({{3, 0}}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> f = {nan, 5, nan, 5};
    ImgBoundary<float, SBndGreaterEqual>(f.data(), 4, 1, CRect<int>(0, 0, 4, 1), 1.0f, &out);
    EXPECT_EQ(out.size(), 2u);
}

namespace {
void ExpectEveryBorderPixelOnAContour(const std::vector<char>& img, int w, int h,
                                      const std::vector<Contour>& out, const std::string& what);
} // namespace

TEST(ImgBoundary, RandomImagesGiveClosedChainsAndLoseNoObject)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 12);
        const int h = 1 + static_cast<int>(rng() % 12);
        std::vector<char> img(static_cast<size_t>(w * h));
        for (char& c : img) c = static_cast<char>(rng() % 100 < 45 ? 1 : 0);
        std::vector<Contour> out;
        ImgBoundary<char, SBndEqual>(img.data(), w, h, CRect<int>(0, 0, w, h), char(1), &out);
        std::set<std::pair<int, int>> onContour;
        for (const Contour& c : out) {
            ASSERT_FALSE(c.empty());
            for (size_t i = 0; i < c.size(); ++i) {
                const CPt2D<int>& a = c[i];
                const CPt2D<int>& b = c[(i + 1) % c.size()];
                ASSERT_EQ(img[static_cast<size_t>(a.y * w + a.x)], 1);
                if (c.size() > 1) {
                    ASSERT_TRUE(std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1) << trial;
                }
                onContour.insert({a.x, a.y});
            }
        }
        // No object is lost: every 8-connected object has a pixel on a
        // contour.
        std::vector<int> labels(img.size());
        std::vector<CRect<int>> rects;
        const int n = ImgLabeling(img.data(), w, h, CRect<int>(0, 0, w, h), labels.data(), w, h,
                                  CRect<int>(0, 0, w, h), 1, 0, 0, &rects, nullptr);
        std::vector<bool> seen(static_cast<size_t>(n), false);
        for (const auto& p : onContour)
            seen[static_cast<size_t>(labels[static_cast<size_t>(p.second * w + p.first)] - 1)] = true;
        for (int k = 0; k < n; ++k) EXPECT_TRUE(seen[static_cast<size_t>(k)]) << trial << " object " << k;
        ExpectEveryBorderPixelOnAContour(img, w, h, out, "trial " + std::to_string(trial));
    }
}

TEST(SmoothReducePath, ClosedFlagsSmoothingAndReduction)
{
    const std::vector<Contour> in = {P({{0, 0}, {1, 0}, {2, 0}, {3, 0}}),
                                     P({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}}), P({{5, 5}})};
    std::vector<std::vector<CPt2D<double>>> out(2);
    std::vector<bool> closed(5, true);
    SmoothReducePath<double>(&in, 0, true, &out, &closed);
    EXPECT_EQ(closed, (std::vector<bool>{false, true, true}));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (std::vector<CPt2D<double>>{{0, 0}, {3, 0}}));
    EXPECT_EQ(out[1].size(), 4u); // (0, 1) lies on a straight run

    std::vector<std::vector<CPt2D<float>>> sm;
    SmoothReducePath<float>(&in, 1, false, &sm, nullptr);
    ASSERT_EQ(sm[1].size(), 5u);
    // Closed: the first point is the mean of the last, itself and the next.
    EXPECT_FLOAT_EQ(sm[1][0].x, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(sm[1][0].y, 1.0f / 3.0f);
    EXPECT_EQ(sm[0].front(), (CPt2D<float>(0, 0))); // open ends stay
}

namespace {

// Square rings side by side on one row band: ring k has outer side sides[k]
// and wall walls[k].
std::vector<char> Rings(const std::vector<int>& sides, const std::vector<int>& walls, int* w, int* h)
{
    *h = 2 + *std::max_element(sides.begin(), sides.end()) + 2;
    *w = 2;
    for (int s : sides) *w += s + 2;
    std::vector<char> img(static_cast<size_t>(*w) * *h, 0);
    int x0 = 2;
    for (size_t k = 0; k < sides.size(); ++k) {
        const int s = sides[k], t = walls[k];
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const bool wall = x < t || y < t || x >= s - t || y >= s - t;
                if (wall) img[static_cast<size_t>(2 + y) * *w + x0 + x] = 1;
            }
        x0 += s + 2;
    }
    return img;
}

// Every pixel with a 4-neighbour outside the object (or the image) lies on
// some contour (so it does where no two holes share a wall of 2 px: see
// HolesJoinedByAThinWallShareOneContour).
void ExpectEveryBorderPixelOnAContour(const std::vector<char>& img, int w, int h,
                                      const std::vector<Contour>& out, const std::string& what)
{
    std::set<std::pair<int, int>> on;
    for (const Contour& c : out)
        for (const CPt2D<int>& p : c) on.insert({p.x, p.y});
    auto obj = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && img[y * w + x] == 1; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (obj(x, y) && !(obj(x - 1, y) && obj(x + 1, y) && obj(x, y - 1) && obj(x, y + 1))) {
                EXPECT_TRUE(on.count({x, y})) << what << ": border pixel (" << x << ", " << y << ") lost";
            }
}

} // namespace

TEST(ImgBoundary, EveryHoleGetsItsContourWhateverTheWallWidth)
{
    struct Case {
        std::vector<int> sides, walls;
        size_t contours; // a ring of wall 1 is one contour through all its pixels
    };
    const std::vector<Case> cases = {
        {{9, 9, 9}, {2, 2, 2}, 6},   {{9, 10, 11}, {3, 2, 1}, 5},       {{8, 11, 9}, {1, 3, 2}, 5},
        {{12, 9, 12}, {2, 1, 3}, 5}, {{7, 12, 12, 7}, {2, 2, 3, 1}, 7},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        const std::vector<char> img = Rings(c.sides, c.walls, &w, &h);
        std::vector<Contour> out;
        ImgBoundary<char, SBndEqual>(img.data(), w, h, CRect<int>(0, 0, w, h), char(1), &out);
        std::string what = "walls";
        for (int t : c.walls) what += " " + std::to_string(t);
        EXPECT_EQ(out.size(), c.contours) << what;
        ExpectEveryBorderPixelOnAContour(img, w, h, out, what);
    }

    // The hole's contour of the second object, a ring of wall 2, follows its
    // outer one: it starts at the top-left pixel touching the hole and runs
    // clockwise like the outer; the first object's hole comes last.
    int w = 0, h = 0;
    const std::vector<char> img = Rings({5, 6}, {2, 2}, &w, &h);
    std::vector<Contour> out;
    ImgBoundary<char, SBndEqual>(img.data(), w, h, CRect<int>(0, 0, w, h), char(1), &out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], P({{11, 3}, {12, 3}, {13, 4}, {13, 5}, {12, 6}, {11, 6}, {10, 5}, {10, 4}}));
    EXPECT_EQ(out[3], P({{4, 3}, {5, 4}, {4, 5}, {3, 4}}));
}

// Two holes side by side behind a wall of 2 px: their borders touch and are
// one group, traced once around both holes; the wall between them, which
// that contour leaves out, gets no contour of its own. A second such object
// gives the same contours as the first: its outer one, then the one around
// its holes.
TEST(ImgBoundary, HolesJoinedByAThinWallShareOneContour)
{
    const int w = 34, h = 12;
    std::vector<char> img(static_cast<size_t>(w) * h, 0);
    for (int x0 : {2, 18})
        for (int y = 2; y < 10; ++y)
            for (int x = 0; x < 14; ++x) {
                const bool hole = y >= 4 && y < 8 && ((x >= 2 && x < 6) || (x >= 8 && x < 12));
                if (!hole) img[static_cast<size_t>(y) * w + x0 + x] = 1;
            }
    std::vector<Contour> out;
    ImgBoundary<char, SBndEqual>(img.data(), w, h, CRect<int>(0, 0, w, h), char(1), &out);
    ASSERT_EQ(out.size(), 4u);
    // The wall's middle rows, (8..9, 5..6) in the first object, lie on no
    // contour.
    for (const Contour& c : out) {
        for (const CPt2D<int>& p : c) {
            EXPECT_FALSE(p.x >= 8 && p.x <= 9 && p.y >= 5 && p.y <= 6) << p.x << "," << p.y;
        }
    }
    // The second object's two contours are the first object's, moved.
    auto moved = [](Contour c) {
        for (CPt2D<int>& p : c) p.x += 16;
        return c;
    };
    EXPECT_EQ(out[1], moved(out[0]));
    EXPECT_EQ(out[2], moved(out[3]));
}
