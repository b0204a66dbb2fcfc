#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

#include "FilterTestUtil.h"
#include "voq/imgproc/ImgExtrema.h"

using VOQ::CPt2D;
using VOQ::CRect;
using voqtest::ChangedOutside;
using voqtest::GuardImg;

namespace {

// A region of W x H distinct values (a shuffled ramp) at (2, 1) of a larger
// image, so every neighbourhood has one strict extremum.
const int W = 17, H = 13;
const CRect<int> kRoi(2, 1, 2 + W, 1 + H);
const CRect<int> kMarkRoi(1, 3, 1 + W, 3 + H);

GuardImg<double> DistinctImg(unsigned seed)
{
    GuardImg<double> img(W + 4, H + 3, -1e9);
    std::vector<double> v(W * H);
    std::iota(v.begin(), v.end(), 0.0);
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.at(kRoi.left + x, kRoi.top + y) = v[y * W + x];
    return img;
}

// Whether the pixel at offset (x, y) beats every other region pixel for which
// inside(dx, dy) holds.
template <class In> bool Beats(const GuardImg<double>& img, int x, int y, bool minima, In inside)
{
    const double c = img.at(kRoi.left + x, kRoi.top + y);
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx) {
            if ((xx == x && yy == y) || !inside(xx - x, yy - y)) continue;
            double s = img.at(kRoi.left + xx, kRoi.top + yy);
            if (minima ? s <= c : s >= c) return false;
        }
    return true;
}

} // namespace

// With distinct values, a pixel is marked exactly when it beats its whole
// neighbourhood; the corner of the region must also beat the full window-sized
// block that starts at it.
TEST(ImgExtrema, MarksStrictExtremaOfDistinctValues)
{
    struct Case {
        int bw, bh, radius; // radius 0: window form
    } cases[] = {{3, 3, 0}, {5, 3, 0}, {4, 7, 0}, {3, 9, 0}, {0, 0, 2}, {0, 0, 3}, {0, 0, 5}};
    for (unsigned seed = 1; seed <= 4; ++seed)
        for (const Case& c : cases)
            for (bool minima : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " bw " << c.bw << " bh " << c.bh << " radius " << c.radius
                             << (minima ? " minima" : " maxima"));
                auto img = DistinctImg(seed);
                GuardImg<unsigned char> marks(W + 2, H + 5, 7);
                int count;
                int hx, hy, bx, by;
                long long r2 = 0;
                if (c.radius == 0) {
                    count = VOQ::ImgLocalExtrema(img.data(), img.w, img.h, kRoi, marks.data(), marks.w,
                                                 marks.h, kMarkRoi, c.bw, c.bh, minima);
                    bx = c.bw | 1;
                    by = c.bh | 1;
                    hx = bx / 2;
                    hy = by / 2;
                } else {
                    count = VOQ::ImgLocalExtrema(img.data(), img.w, img.h, kRoi, marks.data(), marks.w,
                                                 marks.h, kMarkRoi, c.radius, minima);
                    int m = static_cast<int>(c.radius / 1.4142135623730951);
                    hx = hy = m;
                    bx = by = 2 * m + 1;
                    r2 = static_cast<long long>(c.radius) * c.radius;
                }
                int marked = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        bool want = Beats(img, x, y, minima, [&](int dx, int dy) {
                            bool inWin = std::abs(dx) <= hx && std::abs(dy) <= hy;
                            return inWin || dx * dx + dy * dy <= r2;
                        });
                        if (x == 0 && y == 0)
                            want = want && Beats(img, 0, 0, minima,
                                                 [&](int dx, int dy) { return dx < bx && dy < by; });
                        const unsigned char got = marks.at(kMarkRoi.left + x, kMarkRoi.top + y);
                        ASSERT_EQ(got, want ? 1 : 0) << "at " << x << ", " << y;
                        marked += got;
                    }
                EXPECT_EQ(count, marked);
                EXPECT_EQ(ChangedOutside(marks, kMarkRoi, (unsigned char)7), 0);
            }
}

TEST(ImgExtrema, PeaksPlateausAndSizes)
{
    // One 10 in a field of 0: marked wherever it lies. As minima nothing is
    // marked when the 10 lies below the first row, since the zeros tie with
    // each other; a 10 in the first row lets the first zero after it in its
    // window stand as that window's first minimum.
    const CPt2D<int> spots[] = {{0, 0}, {1, 0}, {5, 0}, {0, 4}, {3, 3}, {6, 5}, {6, 0}, {0, 5}};
    for (const CPt2D<int>& s : spots) {
        GuardImg<float> img(7, 6, 0.0f);
        img.at(s.x, s.y) = 10.0f;
        GuardImg<char> marks(7, 6, 5);
        const CRect<int> all(0, 0, 7, 6);
        EXPECT_EQ(VOQ::ImgLocalExtrema(img.data(), 7, 6, all, marks.data(), 7, 6, all, 3, 3, false), 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(marks.at(x, y), (x == s.x && y == s.y) ? 1 : 0) << s.x << "," << s.y;
        if (s.y > 0) {
            EXPECT_EQ(VOQ::ImgLocalExtrema(img.data(), 7, 6, all, marks.data(), 7, 6, all, 3, 3, true), 0);
            EXPECT_EQ(ChangedOutside(marks, CRect<int>(), (char)0), 0);
        }
    }

    // A constant region has no extremum of either kind.
    GuardImg<double> flat(8, 8, 4.0);
    GuardImg<double> dm(8, 8, 9.0);
    const CRect<int> all(0, 0, 8, 8);
    for (bool minima : {false, true}) {
        EXPECT_EQ(VOQ::ImgLocalExtrema(flat.data(), 8, 8, all, dm.data(), 8, 8, all, 3, 3, minima), 0);
        EXPECT_EQ(VOQ::ImgLocalExtrema(flat.data(), 8, 8, all, dm.data(), 8, 8, all, 4, minima), 0);
        EXPECT_EQ(ChangedOutside(dm, CRect<int>(), 0.0), 0);
    }

    // Two equal maxima closer than half a window: only the first in row-major
    // order stays marked.
    GuardImg<double> twin(9, 9, 0.0);
    twin.at(4, 4) = twin.at(5, 4) = 3.0;
    GuardImg<unsigned char> tm(9, 9, 0);
    EXPECT_EQ(VOQ::ImgLocalExtrema(twin.data(), 9, 9, CRect<int>(0, 0, 9, 9), tm.data(), 9, 9,
                                   CRect<int>(0, 0, 9, 9), 5, 5, false),
              1);
    EXPECT_EQ(tm.at(4, 4), 1);

    // Window sizes 2 and 4 act as 3 and 5; radius 1 acts as radius 2.
    auto img = DistinctImg(9);
    auto run = [&](int bw, int bh, int radius) {
        GuardImg<unsigned char> m(W + 2, H + 5, 0);
        if (radius)
            VOQ::ImgLocalExtrema(img.data(), img.w, img.h, kRoi, m.data(), m.w, m.h, kMarkRoi, radius, false);
        else
            VOQ::ImgLocalExtrema(img.data(), img.w, img.h, kRoi, m.data(), m.w, m.h, kMarkRoi, bw, bh, false);
        return m.px;
    };
    EXPECT_EQ(run(2, 4, 0), run(3, 5, 0));
    EXPECT_EQ(run(-1, 1, 0), run(3, 3, 0));
    EXPECT_EQ(run(0, 0, 1), run(0, 0, 2));
}

TEST(ImgExtrema, FirstMinMaxPosition)
{
    const double v[8] = {3, 9, 1, 9, 1, 0, 9, 0};
    struct Case {
        CRect<int> roi;
        double min, max;
        CPt2D<int> minPos, maxPos;
    } cases[] = {
        {CRect<int>(0, 0, 4, 2), 0, 9, {1, 1}, {1, 0}},
        {CRect<int>(2, 0, 9, 9), 0, 9, {3, 1}, {3, 0}},
        {CRect<int>(0, 1, 1, 2), 1, 1, {0, 1}, {0, 1}},
        {CRect<int>(3, 0, 1, 2), 0, 0, {-1, -1}, {-1, -1}}, // inverted: nothing read
        {CRect<int>(4, 2, 9, 9), 0, 0, {-1, -1}, {-1, -1}}, // beyond the image
    };
    for (const Case& c : cases) {
        CPt2D<int> p;
        EXPECT_EQ(VOQ::ImgMinPos(v, 4, 2, c.roi, &p), c.min);
        EXPECT_EQ(p, c.minPos);
        EXPECT_EQ(VOQ::ImgMaxPos(v, 4, 2, c.roi, &p), c.max);
        EXPECT_EQ(p, c.maxPos);
    }
}

// Empty, inverted and mismatched regions: no mark outside the cut mark region
// changes and an empty one gives 0.
TEST(ImgExtrema, RegionGuards)
{
    auto img = DistinctImg(3);
    struct Case {
        CRect<int> roi, roi2, written;
    } cases[] = {
        {CRect<int>(10, 5, 2, 1), kMarkRoi, CRect<int>()},
        {kRoi, CRect<int>(40, 40, 50, 50), CRect<int>()},
        {kRoi, CRect<int>(0, 0, 3, 2), CRect<int>(0, 0, 3, 2)},
        {CRect<int>(-9, -9, 4, 3), CRect<int>(15, 17, 90, 90), CRect<int>(15, 17, 19, 18)},
    };
    for (const Case& c : cases) {
        GuardImg<double> marks(W + 2, H + 5, 7.0);
        int n = VOQ::ImgLocalExtrema(img.data(), img.w, img.h, c.roi, marks.data(), marks.w, marks.h, c.roi2,
                                     3, 3, false);
        int r = VOQ::ImgLocalExtrema(img.data(), img.w, img.h, c.roi, marks.data(), marks.w, marks.h, c.roi2,
                                     3, true);
        EXPECT_EQ(ChangedOutside(marks, c.written, 7.0), 0);
        if (c.written.left == c.written.right) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(r, 0);
        }
    }
    // A huge radius is bounded by the region, not by the radius.
    GuardImg<unsigned char> m(W + 2, H + 5, 0);
    EXPECT_EQ(
        VOQ::ImgLocalExtrema(img.data(), img.w, img.h, kRoi, m.data(), m.w, m.h, kMarkRoi, 2147483647, false),
        1);
}
