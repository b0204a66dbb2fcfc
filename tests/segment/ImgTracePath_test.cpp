/*
 * Checks ImgTracePath, which follows one-pixel-wide strokes of pixels equal to a given value and
 * returns them as polylines reduced to their corners, with a flag per path telling whether it
 * closes. SImg holds a zero-filled image and traces it over the whole image with the rounds each
 * test passes, 0 in all of them. Each test draws strokes and compares the returned vertices and
 * flags.
 */
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "voq/segment/ImgTracePath.h"

using namespace VOQ;

namespace {

using Poly = std::vector<CPt2D<double>>;

template <class T> struct SImg {
    int w, h;
    std::vector<T> px;
    SImg(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), T(0)) {}
    void Set(int x, int y, T v) { px[static_cast<size_t>(y * w + x)] = v; }
    // Each call replaces both output vectors, as the presized vectors in the first test show;
    // closed may be null.
    int Trace(T value, int rounds, std::vector<Poly>* out, std::vector<bool>* closed) const
    {
        return ImgTracePath<T, double>(px.data(), w, h, CRect<int>(0, 0, w, h), value, rounds, out, closed);
    }
};

} // namespace

TEST(ImgTracePath, HorizontalLineRunsLeftToRightAndReducesToItsEnds)
{
    SImg<unsigned short> img(20, 10);
    for (int x = 3; x < 9; ++x) img.Set(x, 4, 7);
    std::vector<Poly> out(3);
    std::vector<bool> closed(3, true);
    ASSERT_EQ(img.Trace(7, 0, &out, &closed), 1);
    // The six pixels from x = 3 to 8 reduce to their two ends, and the stale entries are gone.
    EXPECT_EQ(out[0], (Poly{{3, 4}, {8, 4}}));
    EXPECT_EQ(closed, std::vector<bool>{false});
    // Another value, or none at all: nothing.
    EXPECT_EQ(img.Trace(5, 0, &out, &closed), 0);
    // A value no pixel holds yields 0 paths and clears both outputs.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(closed.empty());
}

TEST(ImgTracePath, MinimumLengthGrowsWithTheRegion)
{
    struct Case {
        int size, length;
        int want;
    };
    // Minimum 4 below 250 pixels, 5 from 250 to 349; isolated pixels never.
    const Case cases[] = {{100, 1, 0}, {100, 3, 0}, {100, 4, 1}, {249, 4, 1}, {250, 4, 0}, {250, 5, 1}};
    for (const Case& c : cases) {
        SImg<float> img(c.size, c.size);
        for (int x = 0; x < c.length; ++x) img.Set(10 + x, 10, 2.5f);
        std::vector<Poly> out;
        EXPECT_EQ(img.Trace(2.5f, 0, &out, nullptr), c.want) << c.size << " " << c.length;
    }
}

TEST(ImgTracePath, SquareOutlineClosesFromItsTopLeftAlongTheTopRow)
{
    SImg<float> img(9, 9);
    for (int i = 0; i < 5; ++i) {
        img.Set(2 + i, 2, 1.0f);
        img.Set(2 + i, 6, 1.0f);
        img.Set(2, 2 + i, 1.0f);
        img.Set(6, 2 + i, 1.0f);
    }
    // The NaN pixel away from the outline changes neither the path nor whether it closes.
    img.Set(0, 0, std::numeric_limits<float>::quiet_NaN());
    std::vector<Poly> out;
    std::vector<bool> closed;
    ASSERT_EQ(img.Trace(1.0f, 0, &out, &closed), 1);
    // The closed outline starts at its top-left pixel and runs along the top row first, clockwise
    // with y down, keeping only the four corners.
    EXPECT_EQ(out[0], (Poly{{2, 2}, {6, 2}, {6, 6}, {2, 6}}));
    EXPECT_EQ(closed, std::vector<bool>{true});
}

TEST(ImgTracePath, ForkTakesTheBranchThatContinuesTheDirection)
{
    // A diagonal stroke from (8, 1) down to (5, 4) meets a horizontal line;
    // coming down-left, the path turns left rather than right.
    SImg<unsigned short> img(16, 8);
    for (int i = 0; i < 4; ++i) img.Set(8 - i, 1 + i, 3);
    for (int x = 0; x < 12; ++x) img.Set(x, 4, 3);
    std::vector<Poly> out;
    ASSERT_GE(img.Trace(3, 0, &out, nullptr), 1);
    EXPECT_EQ(out[0], (Poly{{8, 1}, {5, 4}, {0, 4}}));
}

TEST(ImgTracePath, ALaterPathCrossesAnEarlierOne)
{
    // A plus sign: the vertical stroke is traced first and goes straight
    // through the crossing; the horizontal one then crosses its visited pixel.
    SImg<float> img(11, 11);
    for (int i = 0; i < 11; ++i) {
        img.Set(5, i, 1.0f);
        img.Set(i, 5, 1.0f);
    }
    std::vector<Poly> out;
    std::vector<bool> closed;
    ASSERT_EQ(img.Trace(1.0f, 0, &out, &closed), 2);
    EXPECT_EQ(out[0], (Poly{{5, 0}, {5, 10}}));
    EXPECT_EQ(out[1], (Poly{{0, 5}, {10, 5}}));
    // Each stroke has two free ends, so neither path is closed.
    EXPECT_EQ(closed, (std::vector<bool>{false, false}));
}
