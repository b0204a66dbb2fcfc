/*
 * Checks CRectGrid, a point-lookup index built over a vector of double rectangles, optionally with
 * a per-index mask choosing which entries are indexed. Find fills a vector with candidate indices
 * for one point. The randomised test requires the candidates to be sorted and unique, to come only
 * from indexed entries, and to include every indexed rectangle that holds a finite point, or every
 * indexed rectangle when the point is not finite. The other tests bound how many candidates come
 * back, so the grid does more than return everything.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "voq/geometry2d/RectGrid.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRectGrid;

namespace {

// The test is closed on all four sides, unlike the half-open CRect::PtIn. Any NaN side or
// coordinate makes it false.
bool Holds(const CRect<double>& r, const CPt2D<double>& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

} // namespace

// Whatever the rectangles (touching, equal, huge, wider than the largest
// double, empty, reversed, non-finite), every one that holds a point is offered for it, in ascending
// index, each once, and only the indexed ones.
TEST(RectGrid, OffersEveryRectangleHoldingThePoint)
{
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // A fixed seed keeps every round reproducible.
    std::mt19937 rng(7);
    auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<int> found;
    for (int round = 0; round < 200; ++round) {
        std::vector<CRect<double>> rects;
        // n may be 0, so building over an empty list is exercised too.
        const int n = uni(0, 60);
        for (int i = 0; i < n; ++i) {
            // Width and height are 0 to 2 in steps of 0.5. Zero gives a degenerate rectangle that
            // still holds points on it.
            const double x = uni(-10, 10), y = uni(-10, 10), w = uni(0, 4) * 0.5, h = uni(0, 4) * 0.5;
            // Cases 0 to 7 each come up 1 time in 13. The plain rectangle takes the other 5.
            switch (uni(0, 12)) {
            case 0: rects.emplace_back(x, y, x - 1, y + h); break; // reversed
            case 1: rects.emplace_back(-inf, y, x, y + h); break;
            case 2: rects.emplace_back(x, nan, x + w, y); break;
            case 3: rects.emplace_back(-50, -50, 50, 50); break;
            case 4: rects.emplace_back(x * 1e9, y, x * 1e9 + w, y + h); break;
            case 5: rects.emplace_back(x, y, x, y); break;
            // right - left is about 3.4e308, beyond the largest double, so any width computed from
            // it overflows to infinity.
            case 6: rects.emplace_back(-1.7e308, y, 1.7e308, y + h); break;
            // The left side reaches up to ±1.7e308, close to the top of the double range.
            case 7: rects.emplace_back(x * 1.7e307, y, x * 1.7e307 + w, y + h); break;
            default: rects.emplace_back(x, y, x + w, y + h);
            }
        }
        std::vector<char> use(rects.size());
        // Each entry is indexed with probability 5/6.
        for (char& u : use) u = uni(0, 5) != 0;
        // In half the rounds no mask is passed, and every rectangle counts as indexed.
        const bool all = uni(0, 1) == 0;
        const CRectGrid grid(rects, all ? nullptr : &use);
        for (int q = 0; q < 60; ++q) {
            CPt2D<double> p(uni(-24, 24) * 0.5, uni(-24, 24) * 0.5);
            // Queries 0 to 3 are special points: NaN x, -inf y, the exact right-bottom corner of
            // rectangle 0 (found only if the boundary is treated as closed), and a huge x.
            if (q == 0) p.x = nan;
            if (q == 1) p.y = -inf;
            if (q == 2 && !rects.empty()) p = CPt2D<double>(rects[0].right, rects[0].bottom);
            if (q == 3) p.x = uni(-10, 10) * 1.7e307;
            // found is reused across all queries and rounds. The checks apply to the whole vector
            // after each call.
            grid.Find(p, &found);
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
            ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            for (int k : found) ASSERT_TRUE(all || use[static_cast<size_t>(k)]);
            const bool finite = std::isfinite(p.x) && std::isfinite(p.y);
            for (size_t k = 0; k < rects.size(); ++k) {
                if (!all && !use[k]) continue;
                // For a finite point, rectangles that do not hold it may be offered or not. For a
                // non-finite point, every indexed rectangle must be offered.
                if (finite && !Holds(rects[k], p)) continue;
                // binary_search is valid here because sortedness was asserted above.
                EXPECT_TRUE(std::binary_search(found.begin(), found.end(), static_cast<int>(k)))
                    << "round " << round << " rect " << k;
            }
        }
    }
}

TEST(RectGrid, FindsFewCandidatesAmongManySmallRectangles)
{
    std::vector<CRect<double>> rects;
    // A 100 x 100 field of 2 x 2 squares at pitch 3; the square in column x and row y has index
    // y*100+x.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) rects.emplace_back(x * 3.0, y * 3.0, x * 3.0 + 2, y * 3.0 + 2);
    // Index 10000 covers the whole field. Being the highest index, it must be the last candidate.
    rects.emplace_back(-1, -1, 400, 400);
    const CRectGrid grid(rects);
    std::vector<int> found;
    // Worked: 151 lies in 150..152, column 50 and row 50, which is index 5050.
    grid.Find(CPt2D<double>(151, 151), &found);
    EXPECT_LE(found.size(), 10u);
    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), 50 * 100 + 50));
    EXPECT_EQ(found.back(), 10000);

    // Large rectangles tiling the same area go to coarser cells: a point
    // meets the few near it, not all of them.
    for (int k = 0; k < 100; ++k)
        rects.emplace_back((k % 10) * 30.0, (k / 10) * 30.0, (k % 10) * 30.0 + 30, (k / 10) * 30.0 + 30);
    const CRectGrid mixed(rects);
    mixed.Find(CPt2D<double>(151, 151), &found);
    EXPECT_LE(found.size(), 24u);
    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), 50 * 100 + 50));
    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), 10001 + 5 * 10 + 5));
    // An empty grid returns no candidates.
    const CRectGrid none(std::vector<CRect<double>>{});
    none.Find(CPt2D<double>(0, 0), &found);
    EXPECT_TRUE(found.empty());
}

// A dense cluster and one outline far away (or a frame around both): the
// cells stay the cluster's size, so a point meets its neighbours only.
TEST(RectGrid, DenseClusterKeepsItsCellsBesideAFarOutline)
{
    for (const double far : {1e7, 1e12, 1e300}) {
        std::vector<CRect<double>> rects;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) rects.emplace_back(x * 1.5, y * 1.5, x * 1.5 + 1, y * 1.5 + 1);
        rects.emplace_back(far, far, far + 1, far + 1);
        rects.emplace_back(-far, -far, far + 2, far + 2);
        const CRectGrid grid(rects);
        std::vector<int> found;
        // Worked: 75.2 / 1.5 is about 50.1, and square 50 spans 75..76, so index 5050 must be
        // offered.
        grid.Find(CPt2D<double>(75.2, 75.2), &found);
        EXPECT_LE(found.size(), 8u) << far;
        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), 50 * 100 + 50)) << far;
        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), 10001)) << far;
        grid.Find(CPt2D<double>(far + 0.5, far + 0.5), &found);
        // Only the far square and the frame hold this point, and no cluster square may be offered
        // for it.
        EXPECT_EQ(found, (std::vector<int>{10000, 10001})) << far;
    }
}
