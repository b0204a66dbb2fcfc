// Cutting paths: lead-in and lead-out strokes on closed polylines, and
// regions broken into bridged pieces.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "voq/geometry2d/ArcPath.h"
#include "voq/geometry2d/Distance.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"

using namespace VOQ;

namespace {

using P = CPt2D<double>;
using Pts = std::vector<P>;

CPolyDisp Closed(const Pts& v) { return CPolyDisp(v, true, SColor(0, 0, 0), true); }

void ExpectPath(const CPolyDisp& p, const Pts& want)
{
    const Pts& got = p.m_poly.VtxVec();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

double Length(const Pts& v)
{
    double s = 0;
    for (size_t i = 1; i < v.size(); ++i) s += Distance(v[i - 1], v[i]);
    return s;
}

// Owns what BreakEdge_LeadIO hands out.
struct SOut {
    std::vector<CPolyDisp*> v;
    ~SOut()
    {
        for (CPolyDisp* p : v) delete p;
    }
};

const Pts kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

TEST(GenLeadIO, OuterAndHoleCorners)
{
    // Outer: the first choice lies inside and is refused; the second puts the
    // leads in line with the first and the last edge.
    CPolyDisp a = Closed(kSquare);
    a.GenLeadIO(true, 2, 2);
    EXPECT_FALSE(a.m_bClosed);
    ExpectPath(a, {{-2, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, -2}});

    // A hole takes the first choice, inside the square.
    CPolyDisp h = Closed(kSquare);
    h.GenLeadIO(false, 2, 2);
    const Pts& v = h.m_poly.VtxVec();
    ASSERT_EQ(v.size(), 7u);
    EXPECT_NEAR(v.front().x, 1, 1e-9);
    EXPECT_NEAR(v.front().y, std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(v.back().x, std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(v.back().y, 1, 1e-9);

    // Only a lead-out; no leads at all rotates and stays closed.
    CPolyDisp o = Closed(kSquare);
    o.GenLeadIO(true, 0, 3);
    ExpectPath(o, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, -3}});
    CPolyDisp z = Closed({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    z.GenLeadIO(true, 0, 0);
    EXPECT_TRUE(z.m_bClosed);
    ExpectPath(z, {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}});
}

TEST(GenLeadIO, StartVertexAndNoOps)
{
    // Already first: the corner vertex (10, 0) stays the start.
    CPolyDisp a = Closed({{10, 0}, {10, 10}, {0, 10}, {0, 0}});
    a.GenLeadIO(true, 0, 0);
    ExpectPath(a, {{10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // Open or empty polylines are left alone.
    CPolyDisp open(kSquare, false, SColor(0, 0, 0), true);
    open.GenLeadIO(true, 2, 2);
    ExpectPath(open, kSquare);
    CPolyDisp empty(Pts{}, true, SColor(0, 0, 0), true);
    empty.GenLeadIO(true, 2, 2);
    EXPECT_TRUE(empty.m_poly.VtxVec().empty());
    EXPECT_TRUE(empty.m_bClosed);
    // All vertices equal: no lead fits, the polyline stays closed.
    CPolyDisp dot = Closed({{3, 3}, {3, 3}, {3, 3}});
    dot.GenLeadIO(true, 2, 2);
    EXPECT_TRUE(dot.m_bClosed);
    EXPECT_EQ(dot.m_poly.Count(), 3);
}

TEST(GenLeadIO, WithArcsDrawingAndBulgesShowOnePath)
{
    // A 20 x 10 slot with a half circle bulging out on the right, starting
    // mid-edge: the start moves to the corner (0, 0).
    const Pts v{{10, 0}, {0, 0}, {0, 10}, {20, 10}, {20, 0}};
    const std::vector<double> b{0, 0, 0, 1, 0};
    Pts outline;
    GenBulgeVertex<double>(v, b, &outline);
    CPolyDisp p(v, b, true, SColor(0, 0, 0), true);
    p.GenLeadIO(true, 2, 3);
    EXPECT_FALSE(p.m_bClosed);
    ASSERT_EQ(p.m_vBulgeVtx.size(), 8u);
    ASSERT_EQ(p.m_vBulge.size(), 8u);
    EXPECT_EQ(p.m_vBulgeVtx[1], P(0, 0));
    EXPECT_EQ(p.m_vBulgeVtx[6], P(0, 0));
    EXPECT_EQ(p.m_vBulge.front(), 0);
    EXPECT_EQ(p.m_vBulge[6], 0);
    EXPECT_EQ(p.m_vBulge.back(), 0);
    // The arc's bulge moved with its vertex.
    EXPECT_EQ(p.m_vBulgeVtx[3], P(20, 10));
    EXPECT_EQ(p.m_vBulge[3], 1);
    // The drawn list is the arc-sampled bulge path, leads at both ends.
    Pts sampled;
    GenBulgeVertex<double>(p.m_vBulgeVtx, p.m_vBulge, &sampled);
    ExpectPath(p, sampled);
    const Pts& d = p.m_poly.VtxVec();
    EXPECT_NEAR(Distance(d.front(), P(0, 0)), 2, 1e-9);
    EXPECT_NEAR(Distance(d.back(), P(0, 0)), 3, 1e-9);
    // Both leads lie in the scrap area outside the slot.
    for (const P& q : {d.front(), d.back()})
        EXPECT_EQ((PointInPolygon<double, double>(q, outline.data(), static_cast<int>(outline.size()))), 0);
}

TEST(BreakEdge_LeadIO, BridgedSquareGivesTwelvePieces)
{
    const Pts sq{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const int counts[1] = {4};
    CRingDisp ring(sq, counts, 1, SColor(255, 0, 0), true);
    ring.m_nLineWidth = 3;
    ring.m_nLayer = 2;
    SOut out;
    out.v.push_back(nullptr); // emptied, not deleted
    ASSERT_EQ(ring.BreakEdge_LeadIO(2, 30, 0, 0, &out.v), 12);
    int corners = 0, straight = 0;
    for (const CPolyDisp* p : out.v) {
        EXPECT_FALSE(p->m_bClosed);
        EXPECT_TRUE(p->m_vBulge.empty());
        const double len = Length(p->m_poly.VtxVec());
        if (std::fabs(len - 47) < 1e-9) ++corners;
        if (std::fabs(len - 23.5) < 1e-9) ++straight;
        EXPECT_EQ(p->m_color, SColor(255, 0, 0));
        EXPECT_EQ(p->m_nLineWidth, 3);
        EXPECT_EQ(p->m_nLayer, 2);
        EXPECT_TRUE(p->m_bDrag);
    }
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(straight, 8);
    // The first piece runs through vertex 0.
    const Pts& first = out.v[0]->m_poly.VtxVec();
    EXPECT_NE(std::find(first.begin(), first.end(), P(0, 0)), first.end());
}

TEST(BreakEdge_LeadIO, HolesFirstAndUnbridgedRims)
{
    // Outer square 0..100 with a hole 40..60: nothing needs a bridge with a
    // maximum cut of 500, so every rim becomes one lead path.
    const Pts pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {40, 40}, {60, 40}, {60, 60}, {40, 60}};
    const int counts[2] = {4, 4};
    CRingDisp ring(pts, counts, 2, SColor(0, 0, 0), false);
    SOut out;
    ASSERT_EQ(ring.BreakEdge_LeadIO(2, 500, 2, 2, &out.v), 2);
    const Pts& hole = out.v[0]->m_poly.VtxVec();
    const Pts& outer = out.v[1]->m_poly.VtxVec();
    ASSERT_EQ(hole.size(), 7u);
    ASSERT_EQ(outer.size(), 7u);
    // The hole's leads lie inside it, the outer contour's outside.
    EXPECT_GT(hole.front().x, 40);
    EXPECT_GT(hole.front().y, 40);
    EXPECT_EQ(outer.front(), P(-2, 0));
    EXPECT_EQ(outer.back(), P(0, -2));

    // Bridge width 0: one closed polyline per rim; no leads keeps them closed.
    SOut closed;
    ASSERT_EQ(ring.BreakEdge_LeadIO(0, 30, 0, 0, &closed.v), 2);
    EXPECT_TRUE(closed.v[0]->m_bClosed);
    EXPECT_TRUE(closed.v[1]->m_bClosed);
}

TEST(BreakEdge_LeadIO, EmptyRimsGiveNothing)
{
    // An empty region (its counts do not fit) has an empty outer rim.
    const int counts[1] = {9};
    CRingDisp empty(Pts{{0, 0}, {1, 0}, {1, 1}}, counts, 1, SColor(0, 0, 0), false);
    ASSERT_TRUE(empty.Rim(0).empty());
    SOut out;
    EXPECT_EQ(empty.BreakEdge_LeadIO(2, 30, 1, 1, &out.v), 0);
    EXPECT_TRUE(out.v.empty());
    EXPECT_EQ(empty.BreakEdge_LeadIO(0, 0, 1, 1, &out.v), 0);
    EXPECT_EQ(empty.BreakEdge_LeadIO(2, 30, 1, 1, nullptr), 0);

    // An empty hole adds nothing, with bridges or without.
    const int withHole[2] = {4, 0};
    CRingDisp holed(Pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, withHole, 2, SColor(0, 0, 0), false);
    ASSERT_EQ(holed.RimCount(), 2);
    ASSERT_TRUE(holed.Rim(1).empty());
    EXPECT_EQ(holed.BreakEdge_LeadIO(2, 30, 0, 0, &out.v), 12);
    for (CPolyDisp* p : out.v) delete p;
    EXPECT_EQ(holed.BreakEdge_LeadIO(0, 0, 2, 2, &out.v), 1);
}

TEST(BreakEdge_LeadIO, RimWithArcsKeepsItsBulges)
{
    const Pts v{{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    const std::vector<double> b{0, 1, 0, 0};
    const int counts[1] = {4};
    CRingDisp ring(v, b, counts, 1, SColor(0, 0, 0), false);
    SOut out;
    ASSERT_EQ(ring.BreakEdge_LeadIO(0, 0, 2, 2, &out.v), 1);
    const CPolyDisp& p = *out.v[0];
    EXPECT_FALSE(p.m_bClosed);
    ASSERT_EQ(p.m_vBulge.size(), 7u);
    EXPECT_NE(std::find(p.m_vBulge.begin(), p.m_vBulge.end(), 1.0), p.m_vBulge.end());
    EXPECT_GT(p.m_poly.Count(), 7);
}
