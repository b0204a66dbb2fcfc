/*
 * Tests CRing2D::Cut and the crossing finders that feed it. Cut takes the crossing records along a
 * cut line (SIntsec: rim, edge and point, with rim -1 for the outer rim), the indices of the
 * records on the outer rim, and two of those records, b and c. It moves the part of the region
 * between b and c into out, keeps the rest, and renumbers the remaining records to the edges of
 * the rest. When Cut refuses, the region, the records and the index list stay as given, out stays
 * empty, and a message beginning "[CRing2D<T>::Cut] " goes to stderr. IntsecHLnPy, IntsecRowPy and
 * the segment form of IntsecLnRg find the crossings of a horizontal run or a segment with a
 * polyline or a region.
 */
#include <gtest/gtest.h>
#include <vector>

#include "RegionTestUtil.h"
#include "voq/geometry2d/Intsec.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Ring2D.h"
#include "voq/region2d/RingCut.h"

using VOQ::CLine2D;
using VOQ::CPt2D;
using VOQ::CRing2D;
using VOQ::SIntsec;

namespace {

using rgtest::Pts;

// Builds a crossing record on the given rim and edge, converting the point's coordinates to T.
template <class T> SIntsec<T> Rec(int rim, int edge, double x, double y)
{
    return SIntsec<T>(rim, edge, CPt2D<T>(static_cast<T>(x), static_cast<T>(y)));
}

// Collects only the edge indices, so renumbering can be compared with the expected list.
template <class T> std::vector<int> Edges(const std::vector<SIntsec<T>>& xs)
{
    std::vector<int> e;
    for (const auto& r : xs) e.push_back(r.nEdge);
    return e;
}

template <class T> class RingCutTyped : public ::testing::Test {};
using CoordTypes = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(RingCutTyped, CoordTypes);

} // namespace

TYPED_TEST(RingCutTyped, OuterRimOnly)
{
    using T = TypeParam;
    const auto sq = Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        const char* name;
        std::vector<SIntsec<T>> xs;
        std::vector<CPt2D<T>> piece, rest;
        std::vector<int> edges;
    };
    // In "halves" the piece runs forward from (5, 0) on edge 0 to (5, 10) on edge 2; in the rest,
    // (0, 10) to (0, 0) is still edge 3. In "corner" the rest's new edge from (10, 5) to (10, 10)
    // is edge 2, so record 1 now names 2. In "wrapped" the record at (10, 5) lies between the
    // first two going forward; the rest starts at (5, 0), and its edge 1 is (10, 0)-(10, 10).
    const Case cases[] = {
        // Direct; the record on edge 3 keeps its index (shift 0).
        {"halves",
         {Rec<T>(-1, 0, 5, 0), Rec<T>(-1, 2, 5, 10), Rec<T>(-1, 3, 0, 5)},
         Pts<T>({{5, 0}, {10, 0}, {10, 10}, {5, 10}}),
         Pts<T>({{0, 0}, {5, 0}, {5, 10}, {0, 10}}),
         {0, 2, 3}},
        // Consecutive edges: a corner is cut off and the rim gains a vertex.
        {"corner",
         {Rec<T>(-1, 0, 5, 0), Rec<T>(-1, 1, 10, 5)},
         Pts<T>({{5, 0}, {10, 0}, {10, 5}}),
         Pts<T>({{0, 0}, {5, 0}, {10, 5}, {10, 10}, {0, 10}}),
         {0, 2}},
        // Another outer crossing between the edges: the piece wraps around
        // the rim's start.
        {"wrapped",
         {Rec<T>(-1, 0, 5, 0), Rec<T>(-1, 2, 5, 10), Rec<T>(-1, 1, 10, 5)},
         Pts<T>({{5, 10}, {0, 10}, {0, 0}, {5, 0}}),
         Pts<T>({{5, 0}, {10, 0}, {10, 10}, {5, 10}}),
         {0, 2, 1}},
        // Crossings given in the other order along the line.
        {"reversed",
         {Rec<T>(-1, 2, 5, 10), Rec<T>(-1, 0, 5, 0)},
         Pts<T>({{5, 0}, {10, 0}, {10, 10}, {5, 10}}),
         Pts<T>({{0, 0}, {5, 0}, {5, 10}, {0, 10}}),
         {2, 0}},
    };
    for (const Case& c : cases) {
        CRing2D<T> rg(sq);
        auto xs = c.xs;
        std::vector<int> outer = {0, 1};
        std::vector<CRing2D<T>> out(1);
        // b = 0 and c = 1 name the first two records, both listed in outer. The piece is appended
        // after out's one stale entry, so it lands at out[1].
        EXPECT_TRUE(rg.Cut(xs, outer, 0, 1, &out)) << c.name;
        ASSERT_EQ(out.size(), 2u) << c.name;
        EXPECT_EQ(out[1].ORim(), c.piece) << c.name;
        EXPECT_EQ(out[1].CountIRim(), 0) << c.name;
        EXPECT_EQ(rg.ORim(), c.rest) << c.name;
        EXPECT_EQ(Edges(xs), c.edges) << c.name;
        // outer is unchanged, since no hole arc joins the outer rim.
        EXPECT_EQ(outer, (std::vector<int>{0, 1})) << c.name;
    }
}

TYPED_TEST(RingCutTyped, CutThroughHole)
{
    using T = TypeParam;
    CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
    CRing2D<T> keep(Pts<T>({{1, 1}, {2, 1}, {2, 2}}));
    rg.AddIRim(keep.ORim());
    // The row y = 5 from left to right, a second stretch of the same line
    // (records 4 to 7) whose hole records name the same hole.
    std::vector<SIntsec<T>> xs = {Rec<T>(-1, 3, 0, 5),  Rec<T>(0, 3, 4, 5),   Rec<T>(0, 1, 6, 5),
                                  Rec<T>(-1, 1, 10, 5), Rec<T>(-1, 1, 10, 5), Rec<T>(0, 0, 5, 4),
                                  Rec<T>(0, 2, 5, 6),   Rec<T>(-1, 1, 10, 5)};
    // Records 0, 3, 4 and 7 lie on the outer rim. b = 0 and c = 3 cut between (0, 5) and (10, 5),
    // and the hole records 1 and 2 between them form one pair on hole 0.
    std::vector<int> outer = {0, 3, 4, 7};
    std::vector<CRing2D<T>> out;
    ASSERT_TRUE(rg.Cut(xs, outer, 0, 3, &out));
    ASSERT_EQ(out.size(), 1u);

    // The piece runs along the hole's upper arc, this region along its lower
    // one; the hole stays behind as an empty rim, the untouched one stays.
    EXPECT_EQ(out[0].ORim(), Pts<T>({{10, 5}, {10, 10}, {0, 10}, {0, 5}, {4, 5}, {4, 6}, {6, 6}, {6, 5}}));
    EXPECT_EQ(rg.ORim(), Pts<T>({{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 4}, {4, 4}, {4, 5}, {0, 5}}));
    // Hole 0 stays as an empty rim, so hole 1 keeps its index.
    ASSERT_EQ(rg.CountIRim(), 2);
    EXPECT_TRUE(rg.IRim(0).empty());
    EXPECT_EQ(rg.IRim(1), keep.ORim());
    // Each half has area 50 less half the hole's 4, which is 48. Area2 gives twice that, -96, with
    // the same sign as for the whole square.
    EXPECT_EQ(VOQ::Area2(out[0].ORim().data(), 8), -96.0);
    EXPECT_EQ(VOQ::Area2(rg.ORim().data(), 8), -96.0);

    // Hole records follow the hole's rest; those of the later stretch move
    // onto the outer rim behind the inserted arc (which starts at 3).
    EXPECT_EQ(xs[1].nRim, 0);
    EXPECT_EQ(xs[1].nEdge, 2);
    EXPECT_EQ(xs[2].nEdge, 0);
    // Record 5 at (5, 4) now lies on the rest's edge 4, from (6, 4) to (4, 4), part of the arc
    // inserted from the hole.
    EXPECT_EQ(xs[5].nRim, -1);
    EXPECT_EQ(xs[5].nEdge, 4);
    EXPECT_EQ(xs[6].nRim, -1);
    EXPECT_EQ(xs[6].nEdge, 6);
    // (0, 5) lies on the rest's last edge, 7, which runs from (0, 5) to (0, 0).
    EXPECT_EQ(xs[0].nEdge, 7);
    EXPECT_EQ(xs[3].nEdge, 1);
    // Records 5 and 6 joined the outer rim, so their indices enter the list in order.
    EXPECT_EQ(outer, (std::vector<int>{0, 3, 4, 5, 6, 7}));
}

TEST(RingCut, RefusesInconsistentRecords)
{
    CRing2D<float> rg(Pts<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rg.AddIRim(Pts<float>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
    const CRing2D<float> before = rg;
    const std::vector<SIntsec<float>> good = {Rec<float>(-1, 3, 0, 5), Rec<float>(0, 3, 4, 5),
                                              Rec<float>(0, 1, 6, 5), Rec<float>(-1, 1, 10, 5)};
    struct Case {
        const char* name;
        std::vector<SIntsec<float>> xs;
        std::vector<int> outer;
        int b, c;
        bool nullOut;
    };
    // Copies the consistent records with record k replaced, so that each case breaks just one
    // thing.
    auto with = [&](int k, SIntsec<float> r) {
        auto v = good;
        v[k] = r;
        return v;
    };
    // Each case breaks one precondition: no output vector; c past the four records; b negative or
    // after c; b naming a hole record; an outer edge outside 0..3; an odd count of hole records
    // between b and c (record 1 alone under outer {0, 2}); a hole pair split over two rims; an
    // outer-rim record between b and c missing from outer; a hole edge outside 0..3; or a listed
    // index, 9, past the records.
    const Case cases[] = {
        {"no output", good, {0, 3}, 0, 3, true},
        {"c past the records", good, {0, 3}, 0, 4, false},
        {"b negative", good, {0, 3}, -1, 3, false},
        {"b after c", good, {0, 3}, 3, 0, false},
        {"b on a hole", good, {0, 3}, 1, 3, false},
        {"outer edge too large", with(3, Rec<float>(-1, 4, 10, 5)), {0, 3}, 0, 3, false},
        {"outer edge negative", with(0, Rec<float>(-1, -1, 0, 5)), {0, 3}, 0, 3, false},
        {"odd hole records", good, {0, 2}, 0, 2, false},
        {"pair on two rims", with(2, Rec<float>(1, 1, 6, 5)), {0, 3}, 0, 3, false},
        {"outer record inside", with(1, Rec<float>(-1, 2, 4, 5)), {0, 3}, 0, 3, false},
        {"hole edge too large", with(2, Rec<float>(0, 4, 6, 5)), {0, 3}, 0, 3, false},
        {"list names no record", good, {0, 3, 2, 9}, 0, 3, false},
    };
    for (const Case& c : cases) {
        CRing2D<float> r = rg;
        auto xs = c.xs;
        auto outer = c.outer;
        std::vector<CRing2D<float>> out;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Cut(xs, outer, c.b, c.c, c.nullOut ? nullptr : &out)) << c.name;
        // rfind with start position 0 can only match at 0, so the captured text must begin with
        // the prefix.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[CRing2D<T>::Cut] ", 0), 0u) << c.name;
        EXPECT_EQ(r.ORim(), before.ORim()) << c.name;
        EXPECT_EQ(r.IRim(0), before.IRim(0)) << c.name;
        EXPECT_EQ(Edges(xs), Edges(c.xs)) << c.name;
        EXPECT_EQ(outer, c.outer) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TYPED_TEST(RingCutTyped, RowCrossings)
{
    using T = TypeParam;
    const auto sq = Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto diamond = Pts<T>({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    struct Case {
        const char* name;
        std::vector<CPt2D<T>> poly;
        bool closed;
        T x1, x2, y;
        std::vector<CPt2D<T>> pts;
        std::vector<int> idx;
    };
    // pts and idx start with stale entries and are replaced. At y = 5 the square's crossings come
    // in edge order, (10, 5) on edge 1 before (0, 5) on edge 3, whichever way the bounds run.
    // Bounds are inclusive, yet equal bounds find nothing, even at x = 0 on the rim.
    const Case cases[] = {
        // A horizontal edge on the row gives its start; the edge ending on
        // the row gives nothing.
        {"on bottom edge", sq, true, -5, 20, 0, Pts<T>({{0, 0}, {10, 0}}), {0, 1}},
        {"bounds reversed", sq, true, 20, -5, 5, Pts<T>({{10, 5}, {0, 5}}), {1, 3}},
        {"bounds inclusive", sq, true, 0, 10, 5, Pts<T>({{10, 5}, {0, 5}}), {1, 3}},
        {"short of the rim", sq, true, 1, 9, 5, {}, {}},
        {"equal bounds", sq, true, 0, 0, 5, {}, {}},
        // Vertices on the row count once, with the edge that starts there.
        {"vertices", diamond, true, 0, 10, 5, Pts<T>({{10, 5}, {0, 5}}), {1, 3}},
        // The last vertex of an open polyline never counts.
        {"open", diamond, false, 0, 10, 5, Pts<T>({{10, 5}}), {1}},
    };
    for (const Case& c : cases) {
        std::vector<CPt2D<T>> pts(3);
        std::vector<int> idx(2);
        const int n = static_cast<int>(c.poly.size());
        EXPECT_EQ(VOQ::IntsecHLnPy(c.x1, c.x2, c.y, c.poly.data(), n, c.closed, &pts, &idx),
                  static_cast<int>(c.pts.size()))
            << c.name;
        EXPECT_EQ(pts, c.pts) << c.name;
        EXPECT_EQ(idx, c.idx) << c.name;
        std::vector<CPt2D<T>> pts2;
        // IntsecRowPy takes the same inputs in another order and must find the same points, here
        // with no index vector.
        EXPECT_EQ(VOQ::IntsecRowPy(c.poly.data(), n, c.closed, &pts2, nullptr, c.x1, c.x2, c.y),
                  static_cast<int>(c.pts.size()));
        EXPECT_EQ(pts2, c.pts) << c.name;
    }
}

TEST(RingCut, RowCrossingArithmetic)
{
    // x = 3 + (1 - 2) * (0 - 3) / (0 - 2): the int quotient truncates -1.5.
    const std::vector<CPt2D<int>> pi = {{0, 0}, {3, 2}};
    std::vector<CPt2D<int>> oi;
    EXPECT_EQ(VOQ::IntsecHLnPy(0, 10, 1, pi.data(), 2, false, &oi, nullptr), 1);
    EXPECT_EQ(oi, (std::vector<CPt2D<int>>{{2, 1}}));
    const std::vector<CPt2D<float>> pf = {{0, 0}, {3, 2}};
    std::vector<CPt2D<float>> of;
    EXPECT_EQ(VOQ::IntsecHLnPy(0.f, 10.f, 1.f, pf.data(), 2, false, &of, nullptr), 1);
    // The float quotient keeps the exact 1.5, where int gives 2.
    EXPECT_EQ(of, (std::vector<CPt2D<float>>{{1.5f, 1.f}}));
}

TYPED_TEST(RingCutTyped, SegmentCrossingsWithRegion)
{
    using T = TypeParam;
    CRing2D<T> rg(Pts<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // An empty hole at index 0 pushes the real hole to index 1, as the rim indices in loc show.
    rg.AddIRim(std::vector<CPt2D<T>>());
    rg.AddIRim(Pts<T>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
    std::vector<CPt2D<T>> pts(2);
    std::vector<CPt2D<int>> loc(2);
    // The segment y = 5 from x = -1 to 11 crosses four edges. They are listed rim by rim in edge
    // order, not along the segment, so (10, 5) on edge 1 comes before (0, 5). loc gives rim -1 for
    // the outer rim, and the empty hole adds nothing.
    EXPECT_EQ(VOQ::IntsecLnRg(CLine2D<T>(-1, 5, 11, 5), rg, &pts, &loc), 4);
    EXPECT_EQ(pts, Pts<T>({{10, 5}, {0, 5}, {6, 5}, {4, 5}}));
    EXPECT_EQ(loc, (std::vector<CPt2D<int>>{{-1, 1}, {-1, 3}, {1, 1}, {1, 3}}));

    // Ends on the rim are no crossings.
    EXPECT_EQ(VOQ::IntsecLnRg(CLine2D<T>(0, 5, 4, 5), rg, &pts, nullptr), 0);
    EXPECT_EQ(VOQ::IntsecLnRg(CLine2D<T>(20, 5, 30, 5), rg, &pts, &loc), 0);
    // A segment wholly outside clears both outputs.
    EXPECT_TRUE(pts.empty());
    EXPECT_TRUE(loc.empty());

    // Without an outer rim the holes are not looked at.
    CRing2D<T> holesOnly;
    holesOnly.AddIRim(rg.IRim(1));
    pts.resize(1);
    EXPECT_EQ(VOQ::IntsecLnRg(CLine2D<T>(-1, 5, 11, 5), holesOnly, &pts, &loc), 0);
    // pts held one entry beforehand and is emptied.
    EXPECT_TRUE(pts.empty());
}
