/*
 * Tests CLineDisp, a line shape. It checks its defaults, the arrow head triangle, and the visible
 * line shortened to the head's base. It checks the bounding rectangle and the exact DXF, EPS and
 * SVG text produced through the ShapeOutput helpers. It also covers hit and snap tolerances,
 * dragging in resize, move and rotate modes, and creation by two left-button releases, which posts
 * a menu event to the owner frame.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/LineDisp.h"

using VOQ::CLine2D;
using VOQ::CLineDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

constexpr double kPi = 3.141592653589793;

// Sets only the geometry on a default-constructed line, which strokes black as the SVG
// expectations show.
CLineDisp Line(double x1, double y1, double x2, double y2)
{
    CLineDisp l;
    l.m_line = CLine2D<double>(x1, y1, x2, y2);
    return l;
}

} // namespace

TEST(LineDisp, DefaultsAndArrowSize)
{
    CLineDisp l;
    EXPECT_TRUE(l.m_bStarted);
    EXPECT_TRUE(l.m_bSolidBK);
    EXPECT_FALSE(l.m_bStartArrow || l.m_bEndArrow);
    EXPECT_EQ(l.m_dArrowSize, 30);
    EXPECT_EQ(l.m_dArrowAngle, 0.6981317007977318);
    // Built with an owner, an id and a colour, the line starts unstarted and with a hollow
    // background.
    CLineDisp c(nullptr, 1, SColor(9, 9, 9));
    EXPECT_FALSE(c.m_bStarted);
    EXPECT_FALSE(c.m_bSolidBK);
    // A negative size is ignored; zero is accepted.
    l.SetArrowSize(-1);
    EXPECT_EQ(l.m_dArrowSize, 30);
    l.SetArrowSize(0);
    EXPECT_EQ(l.m_dArrowSize, 0);
}

TEST(LineDisp, BoundingRectAndHeads)
{
    CLineDisp h = Line(0, 5, 10, 5);
    // The horizontal line has zero height and is padded by 0.5 on every side; the diagonal line is
    // not padded.
    EXPECT_EQ(h.BoundingRect(), CRect<double>(-0.5, 4.5, 10.5, 5.5));
    CLineDisp d = Line(0, 0, 10, 10);
    EXPECT_EQ(d.BoundingRect(), CRect<double>(0, 0, 10, 10));

    CLineDisp a = Line(0, 0, 100, 0);
    a.m_bEndArrow = true;
    CPt2D<double> head[3];
    // head[0] is the tip at the end. The wings lie 30 back from the tip at half the arrow angle on
    // either side of the line, and the visible line stops at the wings' base.
    ASSERT_TRUE(a.GetArrow(false, head));
    EXPECT_EQ(head[0], CPt2D<double>(100, 0));
    const double half = a.m_dArrowAngle / 2;
    EXPECT_NEAR(head[1].x, 100 - 30 * std::cos(half), 1e-9);
    EXPECT_NEAR(std::fabs(head[1].y), 30 * std::sin(half), 1e-9);
    EXPECT_NEAR(head[1].y, -head[2].y, 1e-9);
    EXPECT_NEAR(a.VisibleLine().end.x, 100 - 30 * std::cos(half), 1e-9);
    EXPECT_EQ(a.VisibleLine().start, CPt2D<double>(0, 0));
    const CRect<double> br = a.BoundingRect();
    // The wing reaches 30*sin(half) below the line, so the bounds grow to take it in.
    EXPECT_NEAR(br.bottom, 30 * std::sin(half), 1e-9);

    // A zero-length segment has no heads; its visible line is the point.
    CLineDisp z = Line(3, 3, 3, 3);
    z.m_bStartArrow = z.m_bEndArrow = true;
    EXPECT_FALSE(z.GetArrow(true, head));
    EXPECT_EQ(z.VisibleLine(), CLine2D<double>(3, 3, 3, 3));
    EXPECT_EQ(SVG(z), "<line x1=\"3\" y1=\"3\" x2=\"3\" y2=\"3\" stroke=\"rgb(0,0,0)\" />\n");

    // A head longer than the segment: not clamped, the line runs backwards.
    CLineDisp s = Line(0, 0, 10, 0);
    s.m_bStartArrow = true;
    // A head of 30 pulls the start 30*cos(half) along a line only 10 long, so the start passes the
    // end.
    EXPECT_GT(s.VisibleLine().start.x, 10);

    // Size 0 suppresses the heads in every output.
    a.SetArrowSize(0);
    EXPECT_EQ(Count(SVG(a), "<polygon"), 0);
    EXPECT_EQ(Count(DXF(a, 0, 0), "POLYLINE"), 0);
}

TEST(LineDisp, OutputBytes)
{
    CLineDisp l = Line(0, 0, 10, 0);
    // Both y values print as 50 for the height argument 50, and the last argument is written as
    // colour code 62.
    EXPECT_EQ(DXF(l, 50, 2), "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n10\n21\n50\n62\n2\n");
    EXPECT_EQ(EPS(l), "0 0 mt 10 0 lt st\n");
    EXPECT_EQ(SVG(l), "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" stroke=\"rgb(0,0,0)\" />\n");

    // A head: closed polyline T, W1, W2, then the line; EPS passes.
    CLineDisp a = Line(0, 0, 100, 0);
    a.m_bStartArrow = true;
    a.m_dArrowSize = 10;
    // With size 10 the wings sit near (7.07, plus or minus 7.07), and the visible line starts
    // there.
    a.m_dArrowAngle = kPi / 2; // wings at 45 degrees
    a.m_bkColor = SColor(255, 0, 0);
    CPt2D<double> h[3];
    ASSERT_TRUE(a.GetArrow(true, h));
    const std::string dxf = DXF(a, 0, 0);
    // The DXF starts with the head's closed polyline of three vertices, then SEQEND, then the
    // LINE.
    EXPECT_EQ(dxf.find(PolylineHead("0", true, 0)), 0u);
    EXPECT_EQ(Count(dxf, "VERTEX"), 3);
    EXPECT_NE(dxf.find("\n0\nSEQEND\n0\nLINE\n"), std::string::npos);
    const std::string eps = EPS(a);
    // The head is first filled in the background colour, where 255 is written as 1, and then
    // outlined in gray 0.
    EXPECT_EQ(eps.find("1 0 0 sc\n"), 0u);
    EXPECT_EQ(Count(eps, " lt cp fi\n"), 1);
    EXPECT_EQ(Count(eps, "0 sg\n"), 1);
    EXPECT_EQ(Count(eps, " lt cp st\n"), 1);
    EXPECT_NE(eps.find(" mt 0 0 lt "), std::string::npos); // W1 mt T lt W2
    a.m_bSolidBK = false;                                  // outlines only, no colour lines
    const std::string hollow = EPS(a);
    // With a hollow background there is no fill and no colour-setting line at all.
    EXPECT_EQ(Count(hollow, " lt cp fi\n"), 0);
    EXPECT_EQ(Count(hollow, "sc\n") + Count(hollow, "sg\n"), 0);
    EXPECT_EQ(Count(SVG(a), "<polygon points=\"0,0 "), 1);
}

TEST(LineDisp, HitAndSnap)
{
    CLineDisp l = Line(0, 0, 4, 0);
    struct Case {
        CPt2D<double> pt;
        double tol;
        int mode;
    } cases[] = {
        {{2, 2}, 3, CShape::MS_RESIZE},      // both ends in reach: the start wins
        {{0, 3}, 3, CShape::MS_RESIZE},      // exactly tol from the start
        {{4, -3}, 3, CShape::MS_RESIZE + 1}, // exactly tol from the end
        {{2, 1}, 1, CShape::MS_MOVE},        // exactly tol from the segment
        {{2, 1.01}, 1, CShape::MS_IDLE},
    };
    for (const Case& c : cases) EXPECT_EQ(l.HitTest(c.pt, c.tol), c.mode) << c.pt.x << "," << c.pt.y;
    CPt2D<double> s;
    // Each end of the line lies sqrt(4 + 100), about 10.2, from (2, 10), while the midpoint (2, 0)
    // lies exactly 10 away.
    EXPECT_DOUBLE_EQ(l.SnapPoint(CPt2D<double>(2, 10), &s), 10); // the midpoint is strictly nearer
    EXPECT_EQ(s, CPt2D<double>(2, 0));
    CLineDisp v = Line(0, 0, 0, 10);
    v.SnapPoint(CPt2D<double>(100, 5 + 1e-12), &s);
    // The snap lands exactly on the midpoint, not at the projection 5 + 1e-12.
    EXPECT_EQ(s, CPt2D<double>(0, 5));
    CLineDisp z = Line(0, 0, 10, 0);
    z.SnapPoint(CPt2D<double>(5, 1000), &s);
    EXPECT_EQ(s, CPt2D<double>(5, 0));
}

TEST(LineDisp, Dragging)
{
    CLineDisp l = Line(0, 0, 10, 0);
    CRect<double> dirty;
    int mode = CShape::MS_RESIZE + 1;
    // Mode MS_RESIZE + 1 drags the end. The dirty rectangle is the union of the old padded bounds
    // (-0.5,-0.5,10.5,0.5) and the new bounds (0,0,10,10).
    l.OnMouseDrag(CPt2D<double>(10, 10), CPt2D<double>(10, 0), &mode, &dirty);
    EXPECT_EQ(l.m_line.end, CPt2D<double>(10, 10));
    EXPECT_EQ(dirty, CRect<double>(-0.5, -0.5, 10.5, 10));
    mode = CShape::MS_MOVE;
    l.OnMouseDrag(CPt2D<double>(1, 1), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(l.m_line, CLine2D<double>(1, 1, 11, 11));
    mode = CShape::MS_ROTATE; // a quarter turn about the midpoint (6, 6)
    // From the midpoint (6, 6), the pointer turns from (0, -6) to (6, 0). The start offset (-5,
    // -5) becomes (-5, 5), so the start moves to (1, 11).
    l.OnMouseDrag(CPt2D<double>(6, 0), CPt2D<double>(12, 6), &mode, &dirty);
    EXPECT_NEAR(l.m_line.start.x, 1, 1e-9);
    EXPECT_NEAR(l.m_line.start.y, 11, 1e-9);
    mode = 7; // no handle of a line
    l.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(6, 0), &mode, &dirty);
    EXPECT_NEAR(l.m_line.start.x, 1, 1e-9);
}

class LineDispGL : public voqtest::GLTest {};

// The second release posts a wxEVT_MENU with the line's id to its owner. The handler counts
// deliveries.
TEST_F(LineDispGL, CreationByTwoReleases)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    owner->Bind(wxEVT_MENU, handler, 5101);
    CLineDisp l(owner, 5101, SColor(0, 0, 0));
    CRect<double> dirty;
    // Before the first release the line is not started, so the mouse move leaves it empty.
    l.OnMouseMove(CPt2D<double>(5, 5), false, &dirty); // before the first release: nothing
    EXPECT_EQ(l.m_line, CLine2D<double>());
    // The first release puts both ends at the point and enters MS_CREATE; later moves drag the
    // end.
    l.OnLBUp(CPt2D<double>(1, 2));
    EXPECT_EQ(l.m_line, CLine2D<double>(1, 2, 1, 2));
    EXPECT_EQ(l.m_nMSMode, CShape::MS_CREATE);
    l.OnMouseMove(CPt2D<double>(7, 9), false, &dirty);
    EXPECT_EQ(l.m_line.end, CPt2D<double>(7, 9));
    l.OnLBUp(CPt2D<double>(7, 9));
    EXPECT_EQ(l.m_nMSMode, CShape::MS_IDLE);
    // The event is queued rather than sent, so pending events must be processed before the count
    // is checked.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    // Unbinding keeps the shared frame from calling a lambda that captures this test's locals once
    // the test has ended.
    owner->Unbind(wxEVT_MENU, handler, 5101);
}
