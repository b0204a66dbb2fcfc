/*
 * Exercises the non-closed spline display shape through its public fields and outputs: the
 * construction defaults and the arrow-size setter, curve sampling through GetDrawingData, the
 * arrowhead geometry and how heads and curve go to EPS, SVG and DXF, hit testing and snapping,
 * knot dragging, and interactive creation under a GL fixture. Most shapes come from the Spline
 * helper, so a test varies only the knots and the head flags. The EPS, SVG and DXF helpers from
 * ShapeOutput.h turn a shape into strings, and Count tallies the substrings in them.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/NCSplDisp.h"

using VOQ::CNCSpl;
using VOQ::CNCSplDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

using Pts = std::vector<CPt2D<double>>;

// Passes black as the colour and true as the flag after it; Construction shows that shapes built
// this way end up with m_bSolidBK false.
CNCSplDisp Spline(const Pts& knots, bool startArrow = false, bool endArrow = false, double size = 30)
{
    return CNCSplDisp(knots, SColor(0, 0, 0), true, startArrow, endArrow, size);
}

} // namespace

TEST(NCSplDisp, Construction)
{
    CNCSplDisp d;
    EXPECT_TRUE(d.m_bSolidBK);
    EXPECT_EQ(d.m_dArrowSize, 30);
    // The default head angle is compared exactly; Arrowheads uses half of it to place the rear
    // corners.
    EXPECT_EQ(d.m_dArrowAngle, 0.6981317007977318);
    CNCSpl<double> spl;
    spl.AddKnot(CPt2D<double>(1, 2));
    CNCSplDisp fromSpline(spl, SColor(0, 0, 0), false, true, false, 12);
    EXPECT_TRUE(fromSpline.m_bSolidBK);
    EXPECT_EQ(fromSpline.m_spl.Count(), 1);
    CNCSplDisp fromPoints = Spline({{0, 0}, {1, 1}});
    EXPECT_FALSE(fromPoints.m_bSolidBK);
    // The bounding rectangle stays zero until an output pass fills it; Sampling reads it after an
    // EPS pass.
    EXPECT_EQ(fromPoints.BoundingRect(), CRect<double>(0, 0, 0, 0)); // until drawn
    // Negative sizes leave the old value, but zero is stored, and Arrowheads shows that size zero
    // suppresses both heads.
    fromPoints.SetArrowSize(-1);
    EXPECT_EQ(fromPoints.m_dArrowSize, 30);
    fromPoints.SetArrowSize(0);
    EXPECT_EQ(fromPoints.m_dArrowSize, 0);
}

TEST(NCSplDisp, Sampling)
{
    CNCSplDisp s = Spline({{0, 0}, {100, 0}});
    CPt2D<double> a[3], b[3];
    Pts curve;
    ASSERT_TRUE(s.GetDrawingData(CPt2D<int>(0, 0), 1, 1, a, b, &curve));
    // 100 units at scale 1 with steps of 5 make 20 steps plus the end point, so x runs 0, 5, ...,
    // 100.
    ASSERT_EQ(curve.size(), 21u); // about every 5 pixels
    for (size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(curve[i].x, 5.0 * i, 1e-9);
        EXPECT_EQ(curve[i].y, 0);
    }
    // At scale 2 the span is 200 device pixels, so there are 40 steps and 41 points, shifted by
    // the origin (10, 20): from (10, 20) to (210, 20).
    ASSERT_TRUE(s.GetDrawingData(CPt2D<int>(10, 20), 2, 1, a, b, &curve)); // 5 device pixels
    EXPECT_EQ(curve.size(), 41u);
    EXPECT_EQ(curve.front(), CPt2D<double>(10, 20));
    EXPECT_EQ(curve.back(), CPt2D<double>(210, 20));

    CNCSplDisp diag = Spline({{0, 0}, {10, 20}});
    // The EPS path starts with a moveto at the first knot.
    EXPECT_EQ(EPS(diag).substr(0, 7), "0 0 mt\n");
    EXPECT_EQ(diag.BoundingRect(), CRect<double>(0, 0, 10, 20));
    CNCSplDisp one = Spline({{0, 0}});
    // A single knot gives no drawing data, empties the curve vector, and makes all three outputs
    // empty.
    EXPECT_FALSE(one.GetDrawingData(CPt2D<int>(0, 0), 1, 1, a, b, &curve));
    EXPECT_TRUE(curve.empty());
    EXPECT_EQ(EPS(one) + SVG(one) + DXF(one, 0, 0), "");
}

TEST(NCSplDisp, Arrowheads)
{
    CNCSplDisp s = Spline({{0, 0}, {100, 0}}, true, true);
    CPt2D<double> a[3], b[3];
    Pts curve;
    bool drawn[2];
    // drawn gets one flag per end; a holds the start head's three corners with the tip first, and
    // b holds the end head's.
    ASSERT_TRUE(s.GetDrawingData(CPt2D<int>(0, 0), 1, 1, a, b, &curve, drawn));
    EXPECT_TRUE(drawn[0] && drawn[1]);
    EXPECT_EQ(a[0], CPt2D<double>(0, 0));
    EXPECT_EQ(b[0], CPt2D<double>(100, 0));
    // base is how far the rear corners sit from the tip along the axis: size times the cosine of
    // half the angle, with the two corners mirrored in y.
    const double base = 30 * std::cos(0.6981317007977318 / 2);
    EXPECT_NEAR(a[1].x, base, 1e-9);
    EXPECT_NEAR(a[1].y, -a[2].y, 1e-9);
    // The curve stops at the heads' outlines instead of running into the tips.
    EXPECT_NEAR(curve.front().x, base, 1e-9);
    EXPECT_NEAR(curve.back().x, 100 - base, 1e-9);

    // Solid with equal colours: the heads are only filled.
    s.m_bSolidBK = true;
    // When the background equals the line colour, each head is filled once, never stroked, and no
    // colour operator is written.
    std::string eps = EPS(s);
    EXPECT_EQ(Count(eps, " lt cp fi\n"), 2);
    EXPECT_EQ(Count(eps, " lt cp st\n"), 0);
    EXPECT_EQ(Count(eps, " sg\n") + Count(eps, " sc\n"), 0);
    // With a different background the fill colour is set first (255, 255, 0 becomes 1 1 0 in EPS),
    // and each head is filled and then stroked.
    s.m_bkColor = SColor(255, 255, 0);
    eps = EPS(s);
    EXPECT_EQ(eps.find("1 1 0 sc\n0 0 mt "), 0u);
    EXPECT_EQ(Count(eps, " lt cp st\n"), 2);
    const std::string svg = SVG(s);
    // Only the start head's polygon begins at its tip (0, 0); both heads are filled yellow, and
    // the curve is a single unfilled polyline with a black stroke, followed by a blank line.
    EXPECT_EQ(Count(svg, "<polygon points=\"0,0 "), 1);
    EXPECT_EQ(Count(svg, "fill=\"rgb(255,255,0)\""), 2);
    EXPECT_EQ(Count(svg, "<polyline"), 1);
    EXPECT_NE(svg.find("\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n"), std::string::npos);
    EXPECT_TRUE(s.m_bSolidBK); // restored after the curve
    const std::string dxf = DXF(s, 0, 0);
    // Two closed polylines hold the heads, and the marker that is counted next occurs once, for
    // the curve.
    EXPECT_EQ(Count(dxf, PolylineHead("0", true, 0)), 2);
    EXPECT_EQ(Count(dxf, "66\n1\n0\nVERTEX"), 1); // the open curve

    // Size 0: no heads with both flags set.
    s.m_dArrowSize = 0;
    EXPECT_EQ(Count(SVG(s), "<polygon"), 0);

    // Every curve point at the tip: the heads are left out of every output.
    CNCSplDisp same = Spline({{5, 5}, {5, 5}}, true, true);
    same.m_bSolidBK = true;
    // Both knots at (5, 5) give a zero-length curve: GetDrawingData still succeeds, but it marks
    // neither head as drawn, so no output has a polygon, a DXF closed flag or a closepath.
    ASSERT_TRUE(same.GetDrawingData(CPt2D<int>(0, 0), 1, 1, a, b, &curve, drawn));
    EXPECT_FALSE(drawn[0] || drawn[1]);
    EXPECT_EQ(Count(SVG(same), "<polygon"), 0);
    EXPECT_EQ(Count(DXF(same, 0, 0), "70\n1\n"), 0);
    EXPECT_EQ(Count(EPS(same), " cp "), 0);
}

TEST(NCSplDisp, HitTestAndLoopsEnd)
{
    // The third knot lies behind the first, so the first segment overshoots (10, 10).
    CNCSplDisp s = Spline({{0, 0}, {10, 10}, {-20, -20}});
    // A point within 0.5 of a knot answers MS_VERTEX plus that knot's index, here 1.
    EXPECT_EQ(s.HitTest(CPt2D<double>(10.2, 10), 0.5), CShape::MS_VERTEX + 1);
    CPt2D<double> on;
    ASSERT_TRUE(s.m_spl.GetPointAt(0, 0.5, &on));
    // A point on the curve but away from the knots answers MS_MOVE.
    EXPECT_EQ(s.HitTest(on, 0.5), CShape::MS_MOVE);
    // The first segment swings beyond its knots in x and in y: not searched.
    CPt2D<double> beyond;
    // At parameter sqrt(2/3) the curve passes (10.5, 10.5), outside the knots' box widened by the
    // tolerance, so it misses even though it lies on the curve.
    ASSERT_TRUE(s.m_spl.GetPointAt(0, std::sqrt(2.0 / 3), &beyond));
    EXPECT_GT(beyond.x, 10.5);
    EXPECT_GT(beyond.y, 10.5);
    EXPECT_EQ(s.HitTest(beyond, 0.5), CShape::MS_IDLE);

    // Tolerances not above 0, and knots far apart, still end.
    EXPECT_EQ(s.HitTest(on, 0), CShape::MS_IDLE);
    EXPECT_EQ(s.HitTest(on, -1), CShape::MS_IDLE);
    // A 1e12 span with a 1e-3 tolerance must still finish, and sampling such a span is capped at
    // 100002 points.
    CNCSplDisp far = Spline({{0, 0}, {1e12, 1}});
    EXPECT_EQ(far.HitTest(CPt2D<double>(5e11, 7), 1e-3), CShape::MS_IDLE);
    CPt2D<double> a[3], b[3];
    Pts curve;
    ASSERT_TRUE(far.GetDrawingData(CPt2D<int>(0, 0), 1, 1, a, b, &curve));
    EXPECT_LE(curve.size(), 100002u);

    CPt2D<double> snap;
    // Snapping goes to the nearest knot: from (9, 9) to (10, 10) is sqrt(2).
    EXPECT_DOUBLE_EQ(s.SnapPoint(CPt2D<double>(9, 9), &snap), std::sqrt(2.0));
    EXPECT_EQ(snap, CPt2D<double>(10, 10));
    CNCSplDisp none;
    // Without knots SnapPoint returns this fixed distance, and HitTest finds nothing.
    EXPECT_EQ(none.SnapPoint(CPt2D<double>(0, 0), &snap), 1.7976931348623157e308);
    EXPECT_EQ(none.HitTest(CPt2D<double>(0, 0), 1), CShape::MS_IDLE);
}

TEST(NCSplDisp, Dragging)
{
    CNCSplDisp s = Spline({{0, 0}, {10, 0}});
    CRect<double> dirty;
    // MS_VERTEX + 1 drags knot 1 to the current point.
    int mode = CShape::MS_VERTEX + 1;
    s.OnMouseDrag(CPt2D<double>(10, 10), CPt2D<double>(10, 0), &mode, &dirty);
    EXPECT_EQ(s.m_spl.Knot(1), CPt2D<double>(10, 10));
    // The shape was never drawn, so the cached rectangle is still zero at the origin, and the
    // widening shows as 2 on every side.
    EXPECT_EQ(dirty, CRect<double>(-2, -2, 2, 2)); // the cached rectangle, widened for the handles
    // Knot index 2 does not exist, so the drag leaves the knots unchanged.
    mode = CShape::MS_VERTEX + 2;
    s.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(10, 0), &mode, &dirty);
    EXPECT_EQ(s.m_spl.Knot(1), CPt2D<double>(10, 10));
    mode = CShape::MS_MOVE;
    // MS_MOVE offsets the knots by now minus last, here (1, 1).
    s.OnMouseDrag(CPt2D<double>(1, 1), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(s.m_spl.Knot(0), CPt2D<double>(1, 1));
}

// The fixture supplies the GL environment and the owner frame through Env().
class NCSplDispGL : public voqtest::GLTest {};

TEST_F(NCSplDispGL, CreationKnotByKnot)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    // Counts the menu command that the shape sends its owner when creation ends.
    owner->Bind(wxEVT_MENU, handler, 5106);
    CNCSplDisp s(owner, 5106, SColor(0, 0, 0));
    EXPECT_FALSE(s.m_bSolidBK);
    CRect<double> dirty;
    // The first click adds the clicked knot plus a rubber-band knot that follows the pointer.
    s.OnLBUp(CPt2D<double>(0, 0));
    EXPECT_EQ(s.m_spl.Count(), 2);
    s.OnMouseMove(CPt2D<double>(5, 5), false, &dirty);
    EXPECT_EQ(s.m_spl.Knot(1), CPt2D<double>(5, 5));
    // The dirty rectangle covers both knots with 0.5 added on each side.
    EXPECT_EQ(dirty, CRect<double>(-0.5, -0.5, 5.5, 5.5));
    s.OnLBUp(CPt2D<double>(5, 5));
    s.OnMouseMove(CPt2D<double>(9, 0), false, &dirty);
    s.OnLBUp(CPt2D<double>(9, 0));
    EXPECT_EQ(s.m_spl.Count(), 4);
    // The click before the double click left a fourth, rubber-band knot; the double click drops
    // it, keeps (9, 0) as the last knot and returns to idle.
    s.OnLBDClick(CPt2D<double>(9, 0));
    EXPECT_EQ(s.m_spl.Count(), 3);
    EXPECT_EQ(s.m_spl.Knot(2), CPt2D<double>(9, 0));
    EXPECT_EQ(s.m_nMSMode, CShape::MS_IDLE);
    // The command arrives only once pending events are processed, and it arrives exactly once.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    owner->Unbind(wxEVT_MENU, handler, 5106);
}
