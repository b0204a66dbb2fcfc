/*
 * Checks the pixel tracers: LinePoints turns integer or real segments into pixel lists, either
 * whole or clipped to a half-open CRect<int>, and CirclePoints traces circle outlines. Every call
 * tested here replaces the output vector's contents and returns the number of pixels written. The
 * tests pin exact pixel sequences for small cases and, for larger ones, check properties: pixels
 * stay inside the clip rectangle, circles have no repeats, and neighbouring pixels are
 * 8-connected.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "voq/geometry2d/Raster.h"

using VOQ::CirclePoints;
using VOQ::CLine2D;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::LinePoints;
using PI = CPt2D<int>;
using Pts = std::vector<PI>;

TEST(Raster, IntegerLine)
{
    // One segment with the pixels expected from a to b, both end points included and listed in
    // drawing order from a.
    struct Case {
        PI a, b;
        Pts expect;
    } cases[] = {
        {PI(0, 0), PI(5, 2), {PI(0, 0), PI(1, 0), PI(2, 1), PI(3, 1), PI(4, 2), PI(5, 2)}},
        {PI(0, 0), PI(4, 1), {PI(0, 0), PI(1, 0), PI(2, 0), PI(3, 1), PI(4, 1)}},
        {PI(0, 0), PI(2, 2), {PI(0, 0), PI(1, 1), PI(2, 2)}},
        {PI(0, 0), PI(1, 4), {PI(0, 0), PI(0, 1), PI(0, 2), PI(1, 3), PI(1, 4)}},
        {PI(3, 3), PI(0, 2), {PI(3, 3), PI(2, 3), PI(1, 2), PI(0, 2)}},
        {PI(7, -2), PI(7, -2), {PI(7, -2)}},
    };
    // Seeded with a stray pixel, so the equality checks fail if LinePoints appends instead of
    // replacing.
    Pts out{PI(9, 9)};
    for (const Case& c : cases) {
        // Example (0,0)-(5,2): x is the major axis, so six pixels, one per column, with y stepping
        // up at x=2 and again at x=4. Equal ends, as in the last case, give a single pixel.
        EXPECT_EQ(LinePoints(c.a, c.b, &out), static_cast<int>(c.expect.size()));
        EXPECT_EQ(out, c.expect);
    }
}

TEST(Raster, ClippedIntegerLine)
{
    const CRect<int> rc(0, 0, 10, 10);
    Pts out;
    // The rectangle is half-open, so the row y=5 keeps only columns 0 to 9: ten pixels.
    ASSERT_EQ(LinePoints(PI(-5, 5), PI(15, 5), rc, &out), 10);
    EXPECT_EQ(out.front(), PI(0, 5));
    EXPECT_EQ(out.back(), PI(9, 5));
    // Drawing from the other end keeps the clipped pixels in drawing order, so the first pixel is
    // now column 9.
    ASSERT_EQ(LinePoints(PI(15, 5), PI(-5, 5), rc, &out), 10);
    EXPECT_EQ(out.front(), PI(9, 5));
    EXPECT_EQ(out.back(), PI(0, 5));

    // A miss draws nothing.
    out.assign(3, PI());
    // Both ends lie at x < 0, so the segment never enters the rectangle. The three stale entries
    // must be cleared.
    EXPECT_EQ(LinePoints(PI(-5, -5), PI(-1, 20), rc, &out), 0);
    EXPECT_TRUE(out.empty());
    // A line through the corner pixel from outside draws that pixel in the
    // int and float forms; the double clip calls a mere touch a miss.
    ASSERT_EQ(LinePoints(PI(-1, 1), PI(1, -1), rc, &out), 1);
    EXPECT_EQ(out, (Pts{PI(0, 0)}));
    ASSERT_EQ(LinePoints(CPt2D<float>(-1, 1), CPt2D<float>(1, -1), rc, &out), 1);
    EXPECT_EQ(out, (Pts{PI(0, 0)}));
    EXPECT_EQ(LinePoints(CPt2D<double>(-1, 1), CPt2D<double>(1, -1), rc, &out), 0);

    // Every clipped pixel stays inside the rectangle.
    ASSERT_GT(LinePoints(PI(-30, -7), PI(40, 23), rc, &out), 0);
    // The streamed text names the offending pixel when a check fails.
    for (const PI& p : out) EXPECT_TRUE(rc.PtIn(p)) << p.x << "," << p.y;
}

TEST(Raster, RealEndPointsRoundHalfAwayFromZero)
{
    const CRect<int> rc(-5, -5, 5, 5);
    Pts out;
    // The ends round to (-1,0) and (1,1). The run is x major over three columns, so the count is
    // 3.
    ASSERT_EQ(LinePoints(CPt2D<double>(-0.5, 0), CPt2D<double>(0.5, 0.5), rc, &out), 3);
    EXPECT_EQ(out, (Pts{PI(-1, 0), PI(0, 0), PI(1, 1)}));
    ASSERT_EQ(LinePoints(CPt2D<float>(-0.5f, 0), CPt2D<float>(0.5f, 0.5f), rc, &out), 3);
    EXPECT_EQ(out, (Pts{PI(-1, 0), PI(0, 0), PI(1, 1)}));

    // y major, x interpolated from the unrounded ends.
    ASSERT_EQ(LinePoints(CPt2D<double>(0, 0), CPt2D<double>(1.2, 3), rc, &out), 4);
    // Worked: at y=1 the exact x is 0.4, giving column 0, and at y=2 it is 0.8, giving column 1.
    // The end (1.2,3) lands in column 1.
    EXPECT_EQ(out, (Pts{PI(0, 0), PI(0, 1), PI(1, 2), PI(1, 3)}));

    CLine2D<double> seg(-20, 2, 20, 2);
    // The CLine2D overload also writes the clipped segment back into seg, with its last end on the
    // final drawn column 9.
    ASSERT_EQ(LinePoints(seg, CRect<int>(0, 0, 10, 10), &out), 10);
    EXPECT_EQ(seg, CLine2D<double>(0, 2, 9, 2));
    EXPECT_EQ(out.front(), PI(0, 2));
    EXPECT_EQ(out.back(), PI(9, 2));
    CLine2D<double> miss(-20, 20, 20, 20);
    // On a miss the segment passed in is left as it was.
    EXPECT_EQ(LinePoints(miss, CRect<int>(0, 0, 10, 10), &out), 0);
    EXPECT_EQ(miss, CLine2D<double>(-20, 20, 20, 20));

    // The float pair overload clips the same way as the double segment above.
    ASSERT_EQ(LinePoints(CPt2D<float>(-20, 2), CPt2D<float>(20, 2), CRect<int>(0, 0, 10, 10), &out), 10);
    EXPECT_EQ(out.back(), PI(9, 2));
}

TEST(Raster, Circle)
{
    Pts out{PI(1, 1)};
    // Radius 0 draws nothing and still empties the stale output.
    EXPECT_EQ(CirclePoints(PI(3, 4), 0, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(CirclePoints(PI(3, 4), -2, &out), 0);

    // Radius 1 gives the four axis neighbours, starting at +x and turning toward +y.
    ASSERT_EQ(CirclePoints(PI(3, 4), 1, &out), 4);
    EXPECT_EQ(out, (Pts{PI(4, 4), PI(3, 5), PI(2, 4), PI(3, 3)}));

    // Only the first quarter is pinned: start at (cx+r, cy) and walk toward larger y.
    ASSERT_EQ(CirclePoints(PI(10, 20), 5, &out), 28);
    EXPECT_EQ(Pts(out.begin(), out.begin() + 5),
              (Pts{PI(15, 20), PI(15, 21), PI(15, 22), PI(14, 23), PI(13, 24)}));

    // Any radius: no repeats, 8-connected in order (closing too), passing the
    // four axis points in drawing order.
    for (int r : {2, 3, 4, 7, 10, 33}) {
        const int n = CirclePoints(PI(0, 0), r, &out);
        ASSERT_EQ(n, static_cast<int>(out.size()));
        std::set<std::pair<int, int>> seen;
        int axis[4] = {-1, -1, -1, -1};
        for (int i = 0; i < n; ++i) {
            const PI& p = out[i];
            // The index wraps to 0 so the last pixel must also touch the first one.
            const PI& q = out[(i + 1) % n];
            // insert returns false in second when a pixel repeats.
            EXPECT_TRUE(seen.insert({p.x, p.y}).second) << r;
            EXPECT_LE(std::abs(p.x - q.x), 1) << r;
            EXPECT_LE(std::abs(p.y - q.y), 1) << r;
            if (p == PI(r, 0)) axis[0] = i;
            if (p == PI(0, r)) axis[1] = i;
            if (p == PI(-r, 0)) axis[2] = i;
            if (p == PI(0, -r)) axis[3] = i;
        }
        // Drawing must start exactly at (r, 0); the checks below force the other axis points to
        // follow in order.
        EXPECT_EQ(axis[0], 0);
        EXPECT_LT(axis[0], axis[1]);
        EXPECT_LT(axis[1], axis[2]);
        EXPECT_LT(axis[2], axis[3]);
    }
}

TEST(Raster, NonFiniteEndPointsEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const CRect<int> rc(0, 0, 10, 10);
    Pts out;
    for (const CPt2D<double>& bad :
         {CPt2D<double>(nan, 3), CPt2D<double>(3, inf), CPt2D<double>(-inf, nan)}) {
        // No pixel list is demanded for NaN or infinite ends: only that the count matches what was
        // written and that every pixel stays inside.
        const int n = LinePoints(bad, CPt2D<double>(5, 5), rc, &out);
        EXPECT_EQ(n, static_cast<int>(out.size()));
        for (const PI& p : out) EXPECT_TRUE(rc.PtIn(p)) << p.x << "," << p.y;
    }
}
