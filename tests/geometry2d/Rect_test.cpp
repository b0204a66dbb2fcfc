/*
 * Checks CRect<T>, a left/top/right/bottom rectangle with half-open coverage: left and top are
 * inside, right and bottom are not. Construction, intersection, inflation and deflation keep sides
 * as given, even when reversed. Union skips empty operands, and Regularize is the explicit
 * reordering step. Partition splits a rectangle into the strips left uncovered by another. The
 * PrintTo overload lets googletest print rectangles in failure messages.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <vector>

#include "voq/geometry2d/Rect.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CSize2D;
using RI = CRect<int>;

namespace VOQ {
// Readable failure messages for the rectangle comparisons below.
template <class T> void PrintTo(const CRect<T>& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace VOQ

TEST(Rect, ConstructionAndAccessors)
{
    EXPECT_EQ(RI(), RI(0, 0, 0, 0));
    // A point plus a size gives right = 2+4 and bottom = 3+5.
    EXPECT_EQ(RI(CPt2D<int>(2, 3), CSize2D<int>(4, 5)), RI(2, 3, 6, 8));
    EXPECT_EQ(RI(CPt2D<int>(9, 9), CPt2D<int>(1, 2)), RI(9, 9, 1, 2)); // not reordered

    RI r(1, 2, 7, 5);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r.Height(), 3);
    EXPECT_EQ(r.MinDim(), 3);
    EXPECT_EQ(r.MaxDim(), 6);
    EXPECT_EQ(r.Area(), 18);
    EXPECT_EQ(r.Size(), CSize2D<int>(6, 3));
    EXPECT_EQ(r.LeftTop(), CPt2D<int>(1, 2));
    EXPECT_EQ(r.RightTop(), CPt2D<int>(7, 2));
    EXPECT_EQ(r.LeftBottom(), CPt2D<int>(1, 5));
    EXPECT_EQ(r.RightBottom(), CPt2D<int>(7, 5));

    RI rev(0, 0, -3, 4);
    // Reversed sides give negative width and area: -3 * 4 = -12.
    EXPECT_EQ(rev.Width(), -3);
    EXPECT_EQ(rev.Area(), -12);

    r.SetRect(CPt2D<int>(5, 6), CPt2D<int>(0, 1));
    EXPECT_EQ(r, RI(5, 6, 0, 1));
    r.SetRect(1, 1, 2, 2);
    EXPECT_EQ(r, RI(1, 1, 2, 2));
}

TEST(Rect, HalfOpenEmptinessAndPtIn)
{
    // A rectangle is empty when its width or height is zero or negative.
    EXPECT_TRUE(RI(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(RI(5, 5, 9, 5).IsEmpty());
    EXPECT_TRUE(RI(9, 5, 5, 9).IsEmpty());
    RI unit(0, 0, 1, 1);
    EXPECT_FALSE(unit.IsEmpty());
    EXPECT_TRUE(unit.PtIn(0, 0));
    EXPECT_FALSE(unit.PtIn(1, 0));
    EXPECT_FALSE(unit.PtIn(0, 1));

    RI r(0, 0, 10, 10);
    const struct {
        CPt2D<int> p;
        bool in;
    } cases[] = {{{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 0}, false}};
    for (const auto& c : cases) EXPECT_EQ(r.PtIn(c.p), c.in) << c.p.x << ", " << c.p.y;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every comparison with NaN is false, so a NaN coordinate is never inside.
    EXPECT_FALSE(CRect<float>(0, 0, 10, 10).PtIn(nan, 1.0f));
}

TEST(Rect, IntersectionIsNotNormalised)
{
    const struct {
        RI a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}},
        {{0, 0, 100, 50}, {-10, 20, 40, 80}, {0, 20, 40, 50}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a & c.b, c.expected);
        RI inPlace = c.a;
        // The compound form returns a reference to the rectangle itself.
        EXPECT_EQ(&(inPlace &= c.b), &inPlace);
        EXPECT_EQ(inPlace, c.expected);
    }
    EXPECT_TRUE((RI(0, 0, 10, 10) & RI(20, 20, 30, 30)).IsEmpty());

    // Image clipping: a region partly outside the buffer keeps its inside part.
    EXPECT_EQ(RI(0, 0, 64, 48) & RI(-5, 40, 10, 60), RI(0, 40, 10, 48));
}

TEST(Rect, IntersectionKeepsLeftOperandWhereUnordered)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CRect<double> a(nan, 0, 10, nan);
    CRect<double> b(1, 2, nan, 8);
    // Where a comparison involves NaN, the left operand's side is kept: left and bottom stay NaN,
    // right stays 10, and top takes the larger value, 2.
    CRect<double> q = a & b;
    EXPECT_TRUE(std::isnan(q.left));
    EXPECT_EQ(q.top, 2);
    EXPECT_EQ(q.right, 10);
    EXPECT_TRUE(std::isnan(q.bottom));
    // NaN sides make the rectangle unequal to itself.
    EXPECT_TRUE(q != q);
}

TEST(Rect, UnionSkipsEmptyOperands)
{
    const struct {
        RI a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 5, 20}, {0, 0, 10, 10}}, {{3, 3, 3, 3}, {1, 1, 2, 2}, {1, 1, 2, 2}},
        {{3, 3, 3, 3}, {7, 7, 7, 7}, {3, 3, 3, 3}},      {{0, 0, 2, 2}, {5, -1, 6, 1}, {0, -1, 6, 2}},
        {{10, 10, 0, 0}, {4, 4, 6, 6}, {4, 4, 6, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a | c.b, c.expected);
        RI inPlace = c.a;
        EXPECT_EQ(&(inPlace |= c.b), &inPlace);
        EXPECT_EQ(inPlace, c.expected);
    }
    CRect<double> d(0.5, 0.5, 0.5, 0.5);
    d |= CRect<double>(-1, 2, 3, 4.5);
    // d has zero size, so the union is simply the other rectangle.
    EXPECT_EQ(d, CRect<double>(-1, 2, 3, 4.5));
}

TEST(Rect, Center)
{
    EXPECT_EQ(RI(0, 0, 5, 5).Center(), CPt2D<int>(2, 2));
    // Worked: (-5+0)/2 gives -2, while floor would give -3.
    EXPECT_EQ(RI(-5, -5, 0, 0).Center(), CPt2D<int>(-2, -2)); // truncation, not floor
    EXPECT_EQ(CRect<float>(0, 0, 5, 5).Center(), CPt2D<float>(2.5f, 2.5f));
    EXPECT_EQ(CRect<double>(-1, 2, 4, 3).Center(), CPt2D<double>(1.5, 2.5));
}

TEST(Rect, InflateDeflateOffset)
{
    RI r(0, 0, 10, 10);
    // The four-value Inflate moves left and top outward by the first two values and right and
    // bottom by the last two.
    r.Inflate(1, 2, 3, 4);
    EXPECT_EQ(r, RI(-1, -2, 13, 14));
    r.Deflate(1, 2, 3, 4);
    EXPECT_EQ(r, RI(0, 0, 10, 10));
    r.Inflate(2, 3);
    EXPECT_EQ(r, RI(-2, -3, 12, 13));
    r.Deflate(8, 8);
    // Worked: (-2,-3,12,13) shrunk by 8 on every side gives (6,5,4,5).
    EXPECT_EQ(r, RI(6, 5, 4, 5)); // reversed, unchecked
    r.Offset(1, -1);
    EXPECT_EQ(r, RI(7, 4, 5, 4));
    r.Offset(CPt2D<int>(-7, -4));
    EXPECT_EQ(r, RI(0, 0, -2, 0));
}

TEST(Rect, RectInComparesSides)
{
    RI r(0, 0, 10, 10);
    EXPECT_TRUE(r.RectIn(RI(0, 0, 10, 10)));
    EXPECT_TRUE(r.RectIn(RI(2, 2, 2, 2)));
    // Only the sides are compared against r's sides, so a reversed rectangle with every side
    // inside r passes.
    EXPECT_TRUE(r.RectIn(RI(8, 8, 3, 3))); // reversed but inside
    EXPECT_FALSE(r.RectIn(RI(5, 5, 11, 6)));
    EXPECT_FALSE(r.RectIn(RI(-1, 5, 3, 6)));
}

TEST(Rect, RescaleAndRegularize)
{
    const struct {
        RI r;
        double sx, sy;
        CPt2D<int> c;
        RI expected;
    } cases[] = {
        {{0, 0, 10, 10}, 0.5, 0.5, {5, 5}, {2, 2, 7, 7}},
        {{-3, -3, 3, 3}, 1.5, 1.5, {0, 0}, {-4, -4, 4, 4}},
        {{1, 0, 3, 2}, -1, 1, {0, 0}, {-3, 0, -1, 2}},
    };
    for (const auto& c : cases) {
        RI r = c.r;
        r.Rescale(c.sx, c.sy, c.c);
        EXPECT_EQ(r, c.expected);
    }

    CRect<double> d(0, 0, 4, 2);
    d.Rescale(2, -0.5, CPt2D<double>(1, 1));
    // Worked: x sides go to 1 + 2*(0-1) = -1 and 1 + 2*(4-1) = 7. y sides go to 1.5 and 0.5 and
    // are swapped into order.
    EXPECT_EQ(d, CRect<double>(-1, 0.5, 7, 1.5));

    RI g(10, 0, 0, 5);
    g.Regularize();
    EXPECT_EQ(g, RI(0, 0, 10, 5));
    // A second Regularize changes nothing.
    g.Regularize();
    EXPECT_EQ(g, RI(0, 0, 10, 5));
    RI h(0, 9, 3, 1);
    h.Regularize();
    EXPECT_EQ(h, RI(0, 1, 3, 9));
}

TEST(Rect, Partition)
{
    const RI r(0, 0, 10, 10);
    const struct {
        RI other;
        int result;
        std::vector<RI> pieces;
    } cases[] = {
        {{20, 20, 30, 30}, -1, {}},
        {{10, 0, 20, 10}, -1, {}}, // touching sides do not overlap
        {{-5, -5, 15, 15}, 0, {}},
        {{0, 0, 10, 10}, 0, {}},
        {{-5, -5, 5, 15}, 1, {{5, 0, 10, 10}}},
        {{0, 0, 10, 5}, 1, {{0, 5, 10, 10}}},
        {{3, 3, 6, 6}, 4, {{0, 0, 3, 10}, {6, 0, 10, 10}, {0, 0, 10, 3}, {0, 6, 10, 10}}},
        {{5, -1, 12, 4}, 2, {{0, 0, 5, 10}, {0, 4, 10, 10}}},
    };
    for (const auto& c : cases) {
        // A stale entry shows that Partition clears its output before filling it.
        std::vector<RI> pieces = {RI(1, 1, 2, 2)}; // stale content is cleared
        EXPECT_EQ(r.Partition(c.other, &pieces), c.result);
        EXPECT_EQ(pieces, c.pieces);
    }
}
