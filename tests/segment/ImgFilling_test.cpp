/*
 * Tests ImgFilling, a seeded fill that writes a value into reachable pixels and stops at any pixel
 * for which the comparison against that value holds. Each test loads a small picture into a
 * GuardedImage, whose guard cells show writes outside the buffer, runs the fill and compares
 * pixels or their text form. Two local models act as oracles. Reference is a breadth-first search
 * under a squared-distance rule. Literal is a span-by-span fill whose spans jump gaps, and the
 * library must match it pixel for pixel for every gap tried.
 */
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "segment/SegmentTestUtil.h"
#include "voq/segment/ImgFilling.h"

using namespace VOQ;
using SegTest::FromText;
using SegTest::ToText;
using VOQTest::GuardedImage;

namespace {

using Rows = std::vector<std::string>;

// Fills a char picture with value 1 under greater-or-equal and returns it as
// text; the guards around the buffer must stay intact.
Rows FillChar(const Rows& pic, CPt2D<int> seed, int gap, CRect<int> roi = CRect<int>(-100, -100, 100, 100))
{
    // Every row is taken to be as wide as the first, so pic must be non-empty and rectangular.
    const int w = static_cast<int>(pic[0].size()), h = static_cast<int>(pic.size());
    GuardedImage<char> img(w, h, FromText<char>(pic));
    // The default region reaches far past any test picture, so callers that omit roi rely on the
    // fill clipping it to the image.
    ImgFilling(img.data(), w, h, roi, char(1), std::greater_equal<char>(), seed, gap);
    EXPECT_TRUE(img.GuardsIntact());
    return ToText(img.data(), w, h);
}

// Reference: the pixels below 1 reachable from the seed, steps with
// dx^2 + dy^2 <= r2 (r2 = 1 for 4-, 2 for 8-connectivity).
std::vector<char> Reference(std::vector<char> px, int w, int h, CPt2D<int> seed, int r2)
{
    // A seed already at or above 1 is a stop pixel and fills nothing, which mirrors the library
    // case tested below.
    if (px[seed.y * w + seed.x] >= 1) return px;
    // reach is the largest whole step with reach squared at most r2: r2 = 1 or 2 gives 1 and r2 =
    // 9 gives 3. The square of side 2 * reach + 1 then holds every offset the disc test can
    // accept.
    int reach = 0;
    while ((reach + 1) * (reach + 1) <= r2) ++reach;
    std::queue<CPt2D<int>> q;
    // Marking a pixel when it is queued, not when it is popped, keeps it from entering the queue
    // twice.
    px[seed.y * w + seed.x] = 1;
    q.push(seed);
    while (!q.empty()) {
        const CPt2D<int> p = q.front();
        q.pop();
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int x = p.x + dx, y = p.y + dy;
                // Disc test: with r2 = 2 the diagonal (1, 1) passes (1 + 1 <= 2), and with r2 = 1
                // it fails.
                if (dx * dx + dy * dy > r2 || x < 0 || y < 0 || x >= w || y >= h) continue;
                if (px[y * w + x] >= 1) continue;
                px[y * w + x] = 1;
                q.push(CPt2D<int>(x, y));
            }
    }
    return px;
}

// The fill written out step by step, without shortcuts, for comparison.
std::vector<char> Literal(std::vector<char> px, int w, int h, CPt2D<int> seed, int gap)
{
    // stop reads the live buffer, so pixels this run has already filled also end later scans.
    auto stop = [&](int x, int y) { return px[y * w + x] >= 1; };
    // d is the gap clamped to at least 0 and s, the span step, is at least 1. Gaps 0 and 1
    // therefore both grow spans one pixel at a time, and only d tells them apart in the row
    // search.
    const int d = gap > 0 ? gap : 0, s = d > 1 ? d : 1;
    std::deque<CPt2D<int>> work{seed};
    while (!work.empty()) {
        const CPt2D<int> p = work.front();
        work.pop_front();
        // A point may be filled between being queued and being popped, so it is checked again
        // here.
        if (stop(p.x, p.y)) continue;
        px[p.y * w + p.x] = 1;
        // g and t are the span's left and right ends. Each pass fills every free pixel within s of
        // the end and moves the end to the farthest one. With s = 2 a single stop pixel is jumped,
        // but two adjacent stop pixels end the span.
        int g = p.x, t = p.x;
        for (;;) {
            // lo equals g only at column 0, so the span ends at the image's left border.
            const int lo = std::max(g - s, 0);
            if (lo >= g) break;
            int low = g;
            for (int x = g - 1; x >= lo; --x)
                if (!stop(x, p.y)) px[p.y * w + x] = 1, low = x;
            if (low == g) break;
            g = low;
        }
        for (;;) {
            const int hi = std::min(t + s, w - 1);
            if (hi <= t) break;
            int high = t;
            for (int x = t + 1; x <= hi; ++x)
                if (!stop(x, p.y)) px[p.y * w + x] = 1, high = x;
            if (high == t) break;
            t = high;
        }
        // i runs from 1 to 2s and alternates rows: i = 1 is p.y - 1, i = 2 is p.y + 1, i = 3 is
        // p.y - 2, i = 4 is p.y + 2.
        for (int i = 1; i <= 2 * s; ++i) {
            const int dy = (i + 1) / 2, y = i % 2 ? p.y - dy : p.y + dy;
            if (y < 0 || y >= h) continue;
            // D is the horizontal reach at row offset dy. For d = 3 and dy = 2, sqrt(9 - 4)
            // truncates to 2, and for dy = d it is 0. Below d = 2 D is d itself, so gap 1 widens
            // the search by one pixel for diagonals and gap 0 does not widen it.
            const int D = d < 2 ? d : static_cast<int>(std::sqrt(static_cast<double>(d * d - dy * dy)));
            const int m = std::max(D, 1);
            // counter starts at m, so the first free pixel is queued. After that a free pixel is
            // queued only when at least m stop pixels separate it from the previous free one; with
            // m = 1, each run of free pixels gets one seed, its first pixel.
            int counter = m;
            // The search covers the whole span, including the stop pixels it jumped, widened by D
            // on each side and clamped to the image.
            for (int x = std::max(g - D, 0); x <= std::min(t + D, w - 1); ++x) {
                if (stop(x, y)) {
                    ++counter;
                } else {
                    if (counter >= m) work.push_back(CPt2D<int>(x, y));
                    counter = 0;
                }
            }
        }
    }
    return px;
}

} // namespace

// The seeds lie left of the image, right of it, right of a region that ends at column 3, below a
// region that ends at row 3, and on the stop pixel at (2, 1). Every case must leave the picture as
// it was.
TEST(ImgFilling, SeedOutsideTheRegionOrOnAStopPixelChangesNothing)
{
    const Rows pic = {".....", ".222.", ".....", "....."};
    struct {
        CPt2D<int> seed;
        CRect<int> roi;
    } cases[] = {
        {CPt2D<int>(-1, 0), CRect<int>(0, 0, 5, 4)}, {CPt2D<int>(5, 0), CRect<int>(0, 0, 5, 4)},
        {CPt2D<int>(3, 2), CRect<int>(0, 0, 3, 4)},  {CPt2D<int>(0, 3), CRect<int>(0, 0, 5, 3)},
        {CPt2D<int>(2, 1), CRect<int>(0, 0, 5, 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillChar(pic, c.seed, 0, c.roi), pic) << c.seed.x << "," << c.seed.y;
}

TEST(ImgFilling, CornerJointHoldsGapZeroButNotGapOne)
{
    // A ring closed by a diagonal step: 4-connected fill stays in, 8-connected leaks.
    const Rows diag = {"......", "..22..", ".2..2.", ".2..2.", "..22..", "......"};
    // From (2, 2) the 4-connected fill reaches only the four inner pixels.
    EXPECT_EQ(FillChar(diag, CPt2D<int>(2, 2), 0),
              (Rows{"......", "..22..", ".2112.", ".2112.", "..22..", "......"}));
    // (2, 2) touches the outside pixel (1, 1) diagonally, so the fill escapes and covers every
    // free pixel.
    EXPECT_EQ(FillChar(diag, CPt2D<int>(2, 2), 1),
              (Rows{"111111", "112211", "121121", "121121", "112211", "111111"}));
}

// With gap 2 a span jumps one stop column but not two. Vertically the row search reaches dy = 2,
// which crosses one stop row but not two.
TEST(ImgFilling, GapTwoCrossesAOnePixelWallButNotATwoPixelWall)
{
    EXPECT_EQ(FillChar({"..2..", "..2..", "..2.."}, CPt2D<int>(0, 0), 2), (Rows{"11211", "11211", "11211"}));
    EXPECT_EQ(FillChar({"..22..", "..22..", "..22.."}, CPt2D<int>(0, 0), 2),
              (Rows{"1122..", "1122..", "1122.."}));
    EXPECT_EQ(FillChar({"...", "...", "222", "..."}, CPt2D<int>(0, 0), 2),
              (Rows{"111", "111", "222", "111"}));
    EXPECT_EQ(FillChar({"...", "...", "222", "222", "..."}, CPt2D<int>(0, 0), 2),
              (Rows{"111", "111", "222", "222", "..."}));
}

// With value 1 the pixels 2, 1 and 3 stop, while 0, -5 and -1 fill. The second seed fills indexes
// 5 and 6 between the 1 and the 3, and index 3 stays 0 because stops wall it off on both sides.
TEST(ImgFilling, GreaterOrEqualStopsAtOutlineAndFilledValues)
{
    const std::vector<char> px = {0, -5, 2, 0, 1, -1, 0, 3};
    GuardedImage<char> img(8, 1, px);
    ImgFilling(img.data(), 8, 1, CRect<int>(0, 0, 8, 1), char(1), std::greater_equal<char>(),
               CPt2D<int>(0, 0), 0);
    EXPECT_EQ(img.pixels(), (std::vector<char>{1, 1, 2, 0, 1, -1, 0, 3}));
    ImgFilling(img.data(), 8, 1, CRect<int>(0, 0, 8, 1), char(1), std::greater_equal<char>(),
               CPt2D<int>(5, 0), 0);
    EXPECT_EQ(img.pixels(), (std::vector<char>{1, 1, 2, 0, 1, 1, 1, 3}));
}

// Every comparison with NaN is false, so a NaN pixel never stops and is filled. In b, the 2.0 at
// index 3 stops the fill, so the 9 after it is kept.
TEST(ImgFilling, FloatComparisonsAndNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Equality: every pixel different from the value is filled, NaN too.
    GuardedImage<float> a(4, 1, std::vector<float>{0.5f, nan, 7.0f, 3.0f}, -9.0f);
    ImgFilling(a.data(), 4, 1, CRect<int>(0, 0, 4, 1), 3.0f, std::equal_to<float>(), CPt2D<int>(0, 0), 0);
    EXPECT_EQ(a.pixels(), (std::vector<float>{3, 3, 3, 3}));
    // At most: pixels above the value are filled, a pixel at or below stops.
    GuardedImage<float> b(5, 1, std::vector<float>{9.0f, nan, 5.0f, 2.0f, 9.0f}, -9.0f);
    ImgFilling(b.data(), 5, 1, CRect<int>(0, 0, 5, 1), 2.0f, std::less_equal<float>(), CPt2D<int>(0, 0), 0);
    EXPECT_EQ(b.pixels(), (std::vector<float>{2, 2, 2, 2, 9}));
    EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
}

// With a NaN fill value the test expects each of three comparisons and gaps 0 to 2 to leave every
// pixel 0.
TEST(ImgFilling, NaNFillValueReturnsWithTheImageUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuardedImage<float> img(6, 3, 0.0f, -9.0f);
    ImgFilling(img.data(), 6, 3, CRect<int>(0, 0, 6, 3), nan, std::equal_to<float>(), CPt2D<int>(1, 1), 2);
    ImgFilling(img.data(), 6, 3, CRect<int>(0, 0, 6, 3), nan, std::greater_equal<float>(), CPt2D<int>(1, 1),
               0);
    ImgFilling(img.data(), 6, 3, CRect<int>(0, 0, 6, 3), nan, std::less_equal<float>(), CPt2D<int>(1, 1), 1);
    EXPECT_EQ(img.pixels(), std::vector<float>(18, 0.0f));
    EXPECT_TRUE(img.GuardsIntact());
}

// The region covers columns 1 to 3 and rows 1 to 2. Every gap, even 5, which would reach past it,
// must fill just these six pixels.
TEST(ImgFilling, NeverWritesOutsideTheRegion)
{
    const Rows pic = {"......", "......", "......", "......"};
    for (int gap : {0, 1, 2, 5}) {
        EXPECT_EQ(FillChar(pic, CPt2D<int>(2, 1), gap, CRect<int>(1, 1, 4, 3)),
                  (Rows{"......", ".111..", ".111..", "......"}))
            << gap;
    }
}

// Gap 13 already exceeds both sides of the 8 x 5 picture, so the largest int must end the fill and
// give the same pixels.
TEST(ImgFilling, HugeGapEndsAndEqualsTheRegionSpan)
{
    const Rows pic = {"..2.....", "222222..", "......22", "2222222.", "........"};
    const Rows ref = FillChar(pic, CPt2D<int>(0, 0), 13);
    EXPECT_EQ(FillChar(pic, CPt2D<int>(0, 0), std::numeric_limits<int>::max()), ref);
    EXPECT_EQ(ref, (Rows{"11211111", "22222211", "11111122", "22222221", "11111111"}));
}

// Gap 0 and 1 give exactly 4- and 8-connectivity. With gap >= 2 the rows
// around a span are searched from the whole span, stop pixels it crossed
// included, so the fill reaches at least every pixel of the distance rule.
TEST(ImgFilling, MatchesReferenceConnectivityOnRandomWalls)
{
    // The fixed seed keeps all 40 trials reproducible, and walls take about 45 percent of the
    // pixels.
    std::mt19937 gen(11);
    std::bernoulli_distribution wall(0.45);
    const int w = 23, h = 17;
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<char> px(static_cast<size_t>(w) * h);
        for (char& c : px) c = wall(gen) ? 2 : 0;
        const CPt2D<int> seed(trial % w, (trial * 7) % h);
        for (int gap : {-3, 0, 1, 2, 3, 4}) {
            // Gap to squared distance: -3 and 0 give 1 (4-connected), 1 gives 2 (8-connected), and
            // any larger gap g gives g * g, so gap 3 admits (2, 2) because 8 <= 9.
            const int r2 = gap <= 0 ? 1 : gap == 1 ? 2 : gap * gap;
            GuardedImage<char> img(w, h, px);
            ImgFilling(img.data(), w, h, CRect<int>(0, 0, w, h), char(1), std::greater_equal<char>(), seed,
                       gap);
            ASSERT_TRUE(img.GuardsIntact());
            const std::vector<char> ref = Reference(px, w, h, seed, r2);
            // Up to gap 1 the results must be equal. Above it only inclusion is required, because
            // searching under jumped stop pixels can reach further than the disc.
            if (gap <= 1) {
                ASSERT_EQ(img.pixels(), ref) << "trial " << trial << " gap " << gap;
            } else {
                for (size_t i = 0; i < px.size(); ++i)
                    ASSERT_TRUE(ref[i] != 1 || img.data()[i] == 1) << "trial " << trial << " gap " << gap;
            }
            // Literal clamps a negative gap to 0 just as the library must, so every gap, -3
            // included, is compared exactly.
            ASSERT_EQ(img.pixels(), Literal(px, w, h, seed, gap)) << "trial " << trial << " gap " << gap;
        }
    }
}

// The span (2..4) crosses the stop pixel at column 3; the row two below is
// searched under the whole span and (3, 2) is filled, although the filled
// pixels of the span lie sqrt(5) from it.
TEST(ImgFilling, RowsAroundASpanAreSearchedUnderItsCrossedStopPixels)
{
    // The span from (2, 0) fills (4, 0) across the stop pixel at (3, 0) and ends where (5, 0) and
    // (6, 0) both stop. Row 1 is all stop. Row 2, at dy = 2 with D = 0, is searched over columns 2
    // to 4 and finds (3, 2).
    EXPECT_EQ(FillChar({"22.2.22", "2222222", "222.222"}, CPt2D<int>(2, 0), 2),
              (Rows{"2212122", "2222222", "2221222"}));
}

// The char fill scans sixteen pixels at a time; the float fill pixel by
// pixel. Both must set the same pixels and read and write nothing outside
// the region, whatever the alignment of spans and region edges.
TEST(ImgFilling, CharAndFloatFillsAgree)
{
    // About 15 percent of pixels take values 0 to 6 and the rest -5 to 1, so most are free but a
    // scattering of 1s and above stop the fill.
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> value(-3, 3);
    std::bernoulli_distribution sparse(0.15);
    const int w = 97, h = 31;
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<char> px(static_cast<size_t>(w) * h);
        for (char& c : px)
            c = sparse(gen) ? static_cast<char>(value(gen) + 3) : static_cast<char>(value(gen) - 2);
        std::vector<float> pf(px.begin(), px.end());
        // The region edges move with the trial. For trial 20 they are (1, 0, 77, 29), so the
        // fill's span edges fall at varied offsets from region and scan boundaries.
        const CRect<int> roi(trial % 19, trial % 5, w - trial % 23, h - trial % 3);
        // The offsets are taken modulo the region's size, so the seed always lies inside it.
        const CPt2D<int> seed(roi.left + (trial * 13) % (roi.Width()), roi.top + (trial * 7) % roi.Height());
        for (int gap : {0, 1}) {
            GuardedImage<char> c(w, h, px);
            GuardedImage<float> f(w, h, pf, -99.0f);
            ImgFilling(c.data(), w, h, roi, char(1), std::greater_equal<char>(), seed, gap);
            ImgFilling(f.data(), w, h, roi, 1.0f, std::greater_equal<float>(), seed, gap);
            // Both buffers start with equal values, so any mismatch after the char result is
            // widened means the two fills changed different pixels.
            for (int i = 0; i < w * h; ++i)
                ASSERT_EQ(static_cast<float>(c.data()[i]), f.data()[i]) << trial << " " << i;
            ASSERT_TRUE(c.GuardsIntact() && f.GuardsIntact());
        }
    }
}
