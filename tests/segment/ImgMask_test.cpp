/*
 * Tests ImgMaskPolygon and ImgMaskRing, which write a mask over a region: 2 on the outline, 1
 * inside and 0 outside, with a ring's holes kept outside. Masks start at 9 in a GuardedImage, so
 * unwritten pixels and writes past the buffer both show. The cases check agreement across vertex
 * and mask types, holes, clipping to the region, degenerate and non-finite input, thin slivers and
 * RoundXY's rounding.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "imgproc/GuardedImage.h"
#include "segment/SegmentTestUtil.h"
#include "voq/segment/ImgMask.h"

using namespace VOQ;
using SegTest::ToText;
using VOQTest::GuardedImage;

namespace {

using Rows = std::vector<std::string>;

// Counts the pixels equal to v, for checks that need totals but not positions.
template <class M> int Count(const GuardedImage<M>& img, M v)
{
    int n = 0;
    for (M p : img.pixels()) n += p == v;
    return n;
}

} // namespace

TEST(ImgMask, SquareGivesOutlineTwoInsideOneOutsideZero)
{
    const CPt2D<int> sq[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    GuardedImage<char> m(40, 40, char(9));
    ImgMaskPolygon(m.data(), 40, 40, CRect<int>(0, 0, 40, 40), sq, 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The square covers 10 to 20 inclusive, 11 x 11 pixels: 4 * 11 - 4 = 40 on the outline
            // and 9 * 9 = 81 inside.
            const bool in = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            const bool rim = in && (x == 10 || x == 20 || y == 10 || y == 20);
            ASSERT_EQ(m.at(x, y), rim ? 2 : in ? 1 : 0) << x << "," << y;
        }
    EXPECT_EQ(Count(m, char(2)), 40);
    EXPECT_EQ(Count(m, char(1)), 81);
    EXPECT_TRUE(m.GuardsIntact());

    // Every instance agrees on the same square; the float mask holds exactly
    // 0.0, 1.0 and 2.0.
    const CPt2D<float> sqf[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const CPt2D<double> sqd[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    GuardedImage<char> mf(40, 40, char(9)), md(40, 40, char(9)), rf(40, 40, char(9)), rd(40, 40, char(9));
    GuardedImage<float> fi(40, 40, 9.0f), ff(40, 40, 9.0f);
    const CRect<int> all(0, 0, 40, 40);
    ImgMaskPolygon(mf.data(), 40, 40, all, sqf, 4);
    ImgMaskPolygon(md.data(), 40, 40, all, sqd, 4);
    ImgMaskPolygon(fi.data(), 40, 40, all, sq, 4);
    ImgMaskRing(rf.data(), 40, 40, all, CRing2D<float>(sqf, 4));
    ImgMaskRing(rd.data(), 40, 40, all, CRing2D<double>(sqd, 4));
    ImgMaskRing(ff.data(), 40, 40, all, CRing2D<float>(sqf, 4));
    // Each char mask must equal the integer-vertex polygon mask pixel for pixel.
    for (const auto* g : {&mf, &md, &rf, &rd}) {
        EXPECT_EQ(g->pixels(), m.pixels());
        EXPECT_TRUE(g->GuardsIntact());
    }
    for (const auto* g : {&fi, &ff}) {
        for (int i = 0; i < 1600; ++i) ASSERT_EQ(g->data()[i], static_cast<float>(m.data()[i]));
        EXPECT_TRUE(g->GuardsIntact());
    }
}

TEST(ImgMask, RingHoleKeepsItsOutlineAndStaysOutside)
{
    // The hole's outline is drawn 2 like the outer one, while the pixels inside the hole stay 0.
    CRing2D<float> ring(std::vector<CPt2D<float>>{{1, 1}, {11, 1}, {11, 9}, {1, 9}});
    ring.AddIRim(std::vector<CPt2D<float>>{{4, 3}, {8, 3}, {8, 7}, {4, 7}});
    GuardedImage<char> m(13, 11, char(9));
    ImgMaskRing(m.data(), 13, 11, CRect<int>(0, 0, 13, 11), ring);
    EXPECT_EQ(ToText(m.data(), 13, 11),
              (Rows{".............", ".22222222222.", ".21111111112.", ".21122222112.", ".2112...2112.",
                    ".2112...2112.", ".2112...2112.", ".21122222112.", ".21111111112.", ".22222222222.",
                    "............."}));
    EXPECT_TRUE(m.GuardsIntact());
}

TEST(ImgMask, OutlineBeyondTheRegionIsCutAndTheInsideFilledToTheRegionsBorder)
{
    // Only the sides at 10 fall in the region: rows 0 to 9 are 1 with a 2 at column 10, and row 10
    // is 2. The sides at -5 draw no outline on the region border.
    const CPt2D<int> sq[] = {{-5, -5}, {10, -5}, {10, 10}, {-5, 10}};
    GuardedImage<char> m(14, 14, char(9));
    ImgMaskPolygon(m.data(), 14, 14, CRect<int>(0, 0, 14, 14), sq, 4);
    Rows want;
    for (int y = 0; y < 14; ++y)
        want.push_back(y < 10 ? "11111111112..." : y == 10 ? "22222222222..." : "..............");
    EXPECT_EQ(ToText(m.data(), 14, 14), want);

    // A region smaller than the mask: nothing outside it is touched.
    GuardedImage<char> r(14, 14, char(9));
    // The region covers columns 8 to 11 and rows 8 to 12. Inside it the mask must equal the
    // full-region result, and outside it the pixels keep 9.
    ImgMaskPolygon(r.data(), 14, 14, CRect<int>(8, 8, 12, 13), sq, 4);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const bool in = x >= 8 && x < 12 && y >= 8 && y < 13;
            ASSERT_EQ(r.at(x, y), in ? m.at(x, y) : 9) << x << "," << y;
        }
    EXPECT_TRUE(m.GuardsIntact() && r.GuardsIntact());
}

TEST(ImgMask, ShapesThatLeaveTheRegionAllZero)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const CPt2D<int> big[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    const CPt2D<int> far[] = {{100, 100}, {120, 100}, {120, 120}};
    const CPt2D<float> withNan[] = {{1, 1}, {8, 1}, {nan, 8}};
    const CPt2D<float> withInf[] = {{1, 1}, {inf, 1}, {4, 8}};
    const CRect<int> all(0, 0, 10, 10);
    auto check = [](GuardedImage<char>& m, const char* what) {
        EXPECT_EQ(m.pixels(), std::vector<char>(100, 0)) << what;
        EXPECT_TRUE(m.GuardsIntact()) << what;
    };
    {
        GuardedImage<char> m(10, 10, char(9));
        // The test expects 0 everywhere when the polygon encloses the region but no outline pixel
        // lies inside it.
        ImgMaskPolygon(m.data(), 10, 10, all, big, 4);
        check(m, "covers the region");
    }
    {
        GuardedImage<char> m(10, 10, char(9));
        ImgMaskPolygon(m.data(), 10, 10, all, far, 3);
        check(m, "misses the region");
    }
    // A count of 0 or below must still write 0 over the region.
    for (int n : {0, -3}) {
        GuardedImage<char> m(10, 10, char(9));
        ImgMaskPolygon(m.data(), 10, 10, all, big, n);
        check(m, "count");
    }
    {
        GuardedImage<char> m(10, 10, char(9));
        ImgMaskPolygon(m.data(), 10, 10, all, static_cast<const CPt2D<int>*>(nullptr), 4);
        check(m, "null vertices");
    }
    for (const CPt2D<float>* v : {withNan, withInf}) {
        GuardedImage<char> m(10, 10, char(9));
        ImgMaskPolygon(m.data(), 10, 10, all, v, 3);
        check(m, "non-finite polygon");
        GuardedImage<char> r(10, 10, char(9));
        CRing2D<float> ring(std::vector<CPt2D<float>>{{0, 0}, {9, 0}, {9, 9}});
        // A finite outer triangle with a non-finite hole must give 0 everywhere, not a mask that
        // ignores the hole.
        ring.AddIRim(std::vector<CPt2D<float>>(v, v + 3));
        ImgMaskRing(r.data(), 10, 10, all, ring);
        check(r, "non-finite hole");
    }
    {
        GuardedImage<char> m(10, 10, char(9));
        ImgMaskRing(m.data(), 10, 10, all, CRing2D<float>());
        check(m, "empty ring");
    }
}

TEST(ImgMask, FarCoordinatesAreCutToTheRegion)
{
    // The far corners put the third side entirely outside the region, so only x = 2 and y = 2 are
    // outline and everything beyond them is 1.
    const CPt2D<float> tri[] = {{2, 2}, {1e6f, 2}, {2, 1e6f}};
    GuardedImage<char> m(10, 10, char(9));
    ImgMaskPolygon(m.data(), 10, 10, CRect<int>(0, 0, 10, 10), tri, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(m.at(x, y), x < 2 || y < 2 ? 0 : x == 2 || y == 2 ? 2 : 1);
    EXPECT_TRUE(m.GuardsIntact());

    // Near the float range the clipped edges are not exact, but the mask
    // still holds only mask values and nothing outside it is written.
    const CPt2D<float> huge[] = {{2, 2}, {3e38f, 2}, {2, 3e38f}, {-3e38f, -3e38f}};
    GuardedImage<char> g(10, 10, char(9));
    ImgMaskPolygon(g.data(), 10, 10, CRect<int>(0, 0, 10, 10), huge, 4);
    for (char v : g.pixels()) ASSERT_TRUE(v == 0 || v == 1 || v == 2);
    EXPECT_TRUE(g.GuardsIntact());
}

TEST(ImgMask, SliverIsOutlineOnly)
{
    // The sliver is 0.4 pixel high at most, so it has no inside pixel, only 12 outline pixels in
    // row 3, columns 1 to 12.
    const CPt2D<double> sliver[] = {{1, 3}, {12, 3.2}, {1, 3.4}};
    GuardedImage<char> m(14, 7, char(9));
    ImgMaskPolygon(m.data(), 14, 7, CRect<int>(0, 0, 14, 7), sliver, 3);
    EXPECT_EQ(Count(m, char(1)), 0);
    EXPECT_EQ(Count(m, char(2)), 12);
}

TEST(ImgMask, RoundXYRoundsAndHoldsToTheRectangle)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each value gets 0.5 added, is truncated and is then held to columns and rows 0 to 9. 2.5
    // becomes 3, 3.4 becomes 3, 12.2 is held to 9, -3.0 is held to 0, NaN gives the left and top
    // edges, and infinities give the nearer edge.
    struct {
        float x, y;
        int ex, ey;
    } cases[] = {
        {2.5f, -0.7f, 3, 0}, {12.2f, 9.6f, 9, 9}, {0.49f, 8.5f, 0, 9},   {-3.0f, 3.4f, 0, 3},
        {nan, nan, 0, 0},    {inf, -inf, 9, 0},   {3e30f, -3e30f, 9, 0},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        RoundXY(c.x, c.y, CRect<int>(0, 0, 10, 10), &x, &y);
        EXPECT_EQ(x, c.ex) << c.x;
        EXPECT_EQ(y, c.ey) << c.y;
    }
    // Truncated first, then held: -0.2 + 0.5 truncates to 0, at the right
    // side of a rectangle ending at 0.
    int x = 7, y = 7;
    // The rectangle spans columns -5 to -1 and rows 2 to 3. y = 4.4 + 0.5 truncates to 4 and is
    // held to 3.
    RoundXY(-0.2f, 4.4f, CRect<int>(-5, 2, 0, 4), &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 3);
}
