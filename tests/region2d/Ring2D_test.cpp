/*
 * Tests CRing2D's own members and the Area2 and Length helpers over int, float and double
 * coordinates. The cases cover area, perimeter and counts with holes, the copying and exchanging
 * setters, hole removal, the bounding rectangle, the centre, the point-in test, and the Rotate,
 * Rescale and Offset transforms. Several cases pass a region its own rim or vertex as the
 * argument, to check that the member reads the argument before it changes the region. Square lists
 * the corners from (x0, y0) through (x1, y0).
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRing2D;

namespace {

constexpr double kPi = 3.141592653589793;

template <class T> std::vector<CPt2D<T>> Square(T x0, T y0, T x1, T y1)
{
    return {CPt2D<T>(x0, y0), CPt2D<T>(x1, y0), CPt2D<T>(x1, y1), CPt2D<T>(x0, y1)};
}

template <class T> class Ring2DTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(Ring2DTyped, CoordTypes);

} // namespace

TYPED_TEST(Ring2DTyped, EmptyRegion)
{
    using T = TypeParam;
    // A default region has no rims, so every measure is zero and both tested points give 0,
    // outside.
    const CRing2D<T> r;
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_EQ(r.CountVtx(), 0);
    EXPECT_EQ(r.Area(), 0.0);
    EXPECT_EQ(r.Perimeter(), 0.0);
    EXPECT_EQ(r.Center(), CPt2D<T>(0, 0));
    EXPECT_EQ(r.BoundingRect(), CRect<T>(0, 0, 0, 0));
    EXPECT_EQ(r.PtIn(CPt2D<T>(0, 0)), 0);
    EXPECT_EQ(r.PtIn(5, 5), 0);
}

TYPED_TEST(Ring2DTyped, AreaPerimeterAndCountsWithHoles)
{
    using T = TypeParam;
    auto outer = Square<T>(0, 0, 10, 10);
    auto hole = Square<T>(2, 2, 4, 4);
    // All four orientation pairs give 96 = 100 - 4, so the hole is subtracted whichever way either
    // rim runs. The perimeter adds every rim, 40 + 8, and CountVtx counts the vertices of both
    // rims.
    for (int flip = 0; flip < 4; ++flip) {
        auto o = outer, h = hole;
        if (flip & 1) std::reverse(o.begin(), o.end());
        if (flip & 2) std::reverse(h.begin(), h.end());
        CRing2D<T> r(o);
        r.AddIRim(h);
        EXPECT_EQ(r.Area(), 96.0) << "flip " << flip;
        EXPECT_EQ(r.Perimeter(), 48.0);
        EXPECT_EQ(r.CountVtx(), 8);
    }
    // A two-vertex hole has no area but a closed length of twice its edge.
    CRing2D<T> r(outer);
    r.AddIRim(std::vector<CPt2D<T>>{CPt2D<T>(1, 1), CPt2D<T>(4, 5)});
    EXPECT_EQ(r.Area(), 100.0);
    // The edge from (1, 1) to (4, 5) is 5 long and is counted there and back: 40 + 2 * 5.
    EXPECT_EQ(r.Perimeter(), 50.0);
    // Holes are subtracted wherever they lie.
    CRing2D<T> neg(Square<T>(0, 0, 1, 1));
    neg.AddIRim(Square<T>(5, 5, 7, 7));
    // 1 - 4 = -3: a hole lying outside the outer rim is still taken away.
    EXPECT_EQ(neg.Area(), -3.0);
}

TEST(Area2, SignLengthAndTriangleForm)
{
    const std::vector<CPt2D<double>> ccw = {{0, 0}, {0, 1}, {1, 1}};
    const std::vector<CPt2D<double>> cw = {{0, 0}, {1, 0}, {1, 1}};
    // Area2 gives twice the signed area. The unit right triangle gives 1 or -1 depending on vertex
    // order, and fewer than three points give 0.
    EXPECT_EQ(VOQ::Area2(ccw.data(), 3), 1.0);
    EXPECT_EQ(VOQ::Area2(cw.data(), 3), -1.0);
    EXPECT_EQ(VOQ::Area2(ccw.data(), 2), 0.0);
    EXPECT_EQ(VOQ::Area2(ccw[0], ccw[1], ccw[2]), 1.0);
    EXPECT_EQ(VOQ::Area2(cw[0], cw[1], cw[2]), -1.0);

    const std::vector<CPt2D<int>> tri = {{0, 0}, {3, 4}, {3, 0}};
    // The edges of length 5 and 4 give 9 when open; closing adds the edge of length 3 back to (0,
    // 0).
    EXPECT_EQ(VOQ::Length(tri.data(), 3, false), 9.0);
    EXPECT_EQ(VOQ::Length(tri.data(), 3, true), 12.0);
    EXPECT_EQ(VOQ::Length(tri.data(), 1, true), 0.0);
    EXPECT_EQ(VOQ::Length(tri.data(), 1, false), 0.0);

    // int differences beyond the 32-bit range are still exact.
    const int big = 2000000000;
    const std::vector<CPt2D<int>> wide = {{0, -big}, {1, big}, {0, big}};
    // The expected -4e9 lies beyond the int range, yet it must come out exactly.
    EXPECT_EQ(VOQ::Area2(wide.data(), 3), -4.0e9);
    const std::vector<CPt2D<int>> far = {{-big, 0}, {big, 0}};
    EXPECT_EQ(VOQ::Length(far.data(), 2, false), 4.0e9);
}

TEST(Ring2D, SettersCopyOrExchange)
{
    using R = CRing2D<int>;
    using Rim = R::Rim;
    R r(Square<int>(0, 0, 10, 10));
    r.AddIRim(Square<int>(1, 1, 2, 2));

    R keep = r;
    // SetORim with a vector copies it and keeps the holes; SetRing replaces the outer rim and
    // drops every hole.
    keep.SetORim(Square<int>(0, 0, 20, 20));
    EXPECT_EQ(keep.CountIRim(), 1);
    keep.SetRing(Square<int>(0, 0, 30, 30));
    EXPECT_EQ(keep.CountIRim(), 0);
    EXPECT_EQ(keep.ORim()[2], CPt2D<int>(30, 30));

    // Exchanging twice with the same vector restores the outer rim.
    Rim v = Square<int>(5, 5, 6, 6);
    // The pointer form exchanges: v receives the old outer rim and the region takes v's contents.
    r.SetRing(&v);
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_EQ(v, Square<int>(0, 0, 10, 10));
    EXPECT_EQ(r.ORim(), Square<int>(5, 5, 6, 6));
    r.SetRing(&v);
    EXPECT_EQ(r.ORim(), Square<int>(0, 0, 10, 10));

    std::vector<Rim> three = {Square<int>(1, 1, 2, 2), Square<int>(3, 3, 4, 4), Square<int>(5, 5, 6, 6)};
    // Each rim is moved out of the vector; the vector keeps its three entries, now empty.
    r.AddIRim(&three);
    EXPECT_EQ(r.CountIRim(), 3);
    ASSERT_EQ(three.size(), 3u);
    for (const Rim& e : three) EXPECT_TRUE(e.empty());
    EXPECT_EQ(r.IRim(2), Square<int>(5, 5, 6, 6));

    Rim one = Square<int>(7, 7, 8, 8);
    r.AddIRim(&one);
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(r.CountIRim(), 4);

    // Copying a region's own rim into it must survive the vector's growth.
    r.AddIRim(r.IRim(0));
    r.AddIRim(r.AllIRim());
    EXPECT_EQ(r.CountIRim(), 10);
    EXPECT_EQ(r.IRim(4), Square<int>(1, 1, 2, 2));
    EXPECT_EQ(r.IRim(9), Square<int>(1, 1, 2, 2));

    std::vector<Rim> w;
    // Exchanges the hole list with the empty w, so w receives all 10 holes.
    r.SetIRim(&w);
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_EQ(w.size(), 10u);

    const CPt2D<int> pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    r.SetORim(pts, 2);
    r.AddIRim(pts, 3);
    // Two outer vertices plus three hole vertices.
    EXPECT_EQ(r.CountVtx(), 5);

    R other;
    r.Swap(other);
    EXPECT_EQ(r.CountVtx(), 0);
    EXPECT_EQ(other.CountVtx(), 5);
    other.Clear();
    EXPECT_EQ(other.CountVtx(), 0);
    EXPECT_EQ(other.CountIRim(), 0);
}

TEST(Ring2D, RemoveIRim)
{
    CRing2D<int> r(Square<int>(0, 0, 10, 10));
    for (int k = 0; k < 3; ++k) r.AddIRim(Square<int>(k, k, k + 1, k + 1));
    // Index 3 is past the last of the three holes, so nothing is removed.
    r.RemoveIRim(3);
    EXPECT_EQ(r.CountIRim(), 3);
    r.RemoveIRim(0);
    ASSERT_EQ(r.CountIRim(), 2);
    EXPECT_EQ(r.IRim(0)[0], CPt2D<int>(1, 1));
    EXPECT_EQ(r.IRim(1)[0], CPt2D<int>(2, 2));
    // -1 removes all holes at once and leaves the outer rim untouched.
    r.RemoveIRim(-1);
    EXPECT_EQ(r.CountIRim(), 0);
    EXPECT_EQ(r.ORim().size(), 4u);
}

TEST(Ring2D, BoundingRectCoversAllRims)
{
    CRing2D<int> r(std::vector<CPt2D<int>>{{1, 1}, {5, 1}, {5, 5}});
    r.AddIRim(std::vector<CPt2D<int>>{{2, 2}, {7, 3}, {3, 4}});
    // The right side, 7, comes from the hole's vertex (7, 3), so holes widen the box.
    EXPECT_EQ(r.BoundingRect(), CRect<int>(1, 1, 7, 5));

    CRing2D<int> single(std::vector<CPt2D<int>>{{3, 4}});
    EXPECT_EQ(single.BoundingRect(), CRect<int>(3, 4, 3, 4));

    CRing2D<double> holeOnly;
    holeOnly.AddIRim(Square<double>(-2, 3, 4, 9));
    EXPECT_EQ(holeOnly.BoundingRect(), CRect<double>(-2, 3, 4, 9));

    // A running rectangle of zeros counts as unset.
    CRing2D<int> origin(std::vector<CPt2D<int>>{{0, 0}});
    origin.AddIRim(Square<int>(5, 5, 9, 9));
    // The expected box is the hole's alone: the lone vertex at the origin does not stretch it to
    // (0, 0).
    EXPECT_EQ(origin.BoundingRect(), CRect<int>(5, 5, 9, 9));
}

TEST(Ring2D, CenterTruncatesForInt)
{
    // (0 + 1) / 2 truncates to 0, and (-1 + 0) / 2 = -0.5 truncates toward zero, giving 0 rather
    // than -1.
    EXPECT_EQ(CRing2D<int>(std::vector<CPt2D<int>>{{0, 0}, {1, 0}}).Center(), CPt2D<int>(0, 0));
    EXPECT_EQ(CRing2D<int>(std::vector<CPt2D<int>>{{-1, 0}, {0, 0}}).Center(), CPt2D<int>(0, 0));
    EXPECT_EQ(CRing2D<double>(std::vector<CPt2D<double>>{{-1, 0}, {0, 3}}).Center(),
              CPt2D<double>(-0.5, 1.5));
    CRing2D<float> f(Square<float>(0, 0, 1, 1));
    f.AddIRim(Square<float>(100, 100, 200, 200)); // holes do not move the centre
    EXPECT_EQ(f.Center(), CPt2D<float>(0.5f, 0.5f));
}

TEST(Ring2D, PtInCountsRimsByParity)
{
    CRing2D<int> r(Square<int>(0, 0, 10, 10));
    r.AddIRim(Square<int>(2, 2, 6, 6));
    // PtIn returns 1 inside, 0 outside or in a hole, 2 on an edge and 3 on a vertex.
    EXPECT_EQ(r.PtIn(1, 1), 1);
    EXPECT_EQ(r.PtIn(3, 3), 0);  // in the hole
    EXPECT_EQ(r.PtIn(4, 2), 2);  // on the hole's edge
    EXPECT_EQ(r.PtIn(6, 6), 3);  // on the hole's vertex
    EXPECT_EQ(r.PtIn(10, 5), 2); // on the outer edge
    EXPECT_EQ(r.PtIn(20, 5), 0);
    r.AddIRim(Square<int>(3, 3, 8, 8)); // overlaps the first hole
    // (4, 4) lies in both holes, so three rims enclose it: the outer rim and two holes. That is an
    // odd count, so it is inside. (7, 7) lies in the second hole only, so two rims enclose it and
    // it is outside.
    EXPECT_EQ(r.PtIn(CPt2D<int>(4, 4)), 1);
    EXPECT_EQ(r.PtIn(7, 7), 0);

    CRing2D<float> holeOnly;
    holeOnly.ORim().clear();
    holeOnly.AddIRim(Square<float>(0, 0, 4, 4));
    // With no outer rim, the hole's rim alone encloses (1, 1), an odd count.
    EXPECT_EQ(holeOnly.PtIn(1.f, 1.f), 1);
}

TEST(Ring2D, TransformsFollowThePointRules)
{
    CRing2D<double> d(std::vector<CPt2D<double>>{{1.1, 2.3}, {-4.7, 0.9}});
    d.AddIRim(std::vector<CPt2D<double>>{{3.3, 3.7}});
    const CRing2D<double> before = d;
    d.Rotate(2 * kPi, CPt2D<double>(0.3, 0.1));
    // A full turn about an off-origin centre must leave every double exactly as it was, so the
    // outer vertices are compared with memcmp.
    EXPECT_EQ(std::memcmp(d.ORim().data(), before.ORim().data(), 2 * sizeof(CPt2D<double>)), 0);
    EXPECT_EQ(d.IRim(0), before.IRim(0));

    CRing2D<int> i(std::vector<CPt2D<int>>{{1, 0}});
    i.AddIRim(std::vector<CPt2D<int>>{{0, 2}});
    i.Rotate(kPi / 2, CPt2D<int>(0, 0));
    // A quarter turn maps (x, y) to (y, -x) here: (1, 0) to (0, -1) and (0, 2) to (2, 0).
    EXPECT_EQ(i.ORim()[0], CPt2D<int>(0, -1));
    EXPECT_EQ(i.IRim(0)[0], CPt2D<int>(2, 0));

    // Rotating about one of the region's own vertices.
    CRing2D<double> self(std::vector<CPt2D<double>>{{1, 1}, {2, 1}});
    // The centre is a reference into the rim. (1, 1) stays put and (2, 1) turns to (0, 1), so the
    // centre is read before its own vertex moves.
    self.Rotate(kPi, self.ORim()[0]);
    EXPECT_EQ(self.ORim()[0], CPt2D<double>(1, 1));
    EXPECT_EQ(self.ORim()[1], CPt2D<double>(0, 1));

    CRing2D<int> s(std::vector<CPt2D<int>>{{-3, 5}});
    s.Rescale(0.5, 0.5, CPt2D<int>(0, 0));
    // (-1.5, 2.5) truncates toward zero to (-1, 2).
    EXPECT_EQ(s.ORim()[0], CPt2D<int>(-1, 2));
    CRing2D<int> sc(std::vector<CPt2D<int>>{{7, 7}});
    sc.Rescale(0.5, -1.0, CPt2D<int>(2, 3)); // 2 + trunc(2.5), 3 + trunc(-4)
    EXPECT_EQ(sc.ORim()[0], CPt2D<int>(4, -1));
    CRing2D<float> sf(std::vector<CPt2D<float>>{{1.f, 3.f}});
    sf.Rescale(3.0, 0.25, CPt2D<float>(0.5f, 1.f));
    // 0.5 + (1 - 0.5) * 3 = 2 and 1 + (3 - 1) * 0.25 = 1.5.
    EXPECT_EQ(sf.ORim()[0], CPt2D<float>(2.f, 1.5f));

    CRing2D<int> o(Square<int>(0, 0, 1, 1));
    o.AddIRim(std::vector<CPt2D<int>>{{5, 5}});
    o.Offset(2, -3);
    // (1, 1) + (2, -3) = (3, -2).
    EXPECT_EQ(o.ORim()[2], CPt2D<int>(3, -2));
    o.Offset(o.IRim(0)[0]); // offset by one of its own vertices: (7, 2)
    // The hole vertex (7, 2) is itself moved to (14, 4), yet the outer rim still moves by (7, 2),
    // so (2, -3) becomes (9, -1).
    EXPECT_EQ(o.IRim(0)[0], CPt2D<int>(14, 4));
    EXPECT_EQ(o.ORim()[0], CPt2D<int>(9, -1));

    // int sums past the 32-bit range wrap instead of overflowing.
    CRing2D<int> w(std::vector<CPt2D<int>>{{2147483647, -2147483647 - 1}});
    w.Offset(1, -1);
    EXPECT_EQ(w.ORim()[0], CPt2D<int>(-2147483647 - 1, 2147483647));
}
