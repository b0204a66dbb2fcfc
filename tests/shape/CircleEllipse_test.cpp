/*
 * Tests the circle and ellipse shapes: their polygons, hit-test modes, snapping, rescaling with
 * mirrors, handle drags and the exact DXF, EPS and SVG text they write. The Circle and Ellipse
 * helpers build black shapes from a centre and size. A GL test creates a circle through mouse
 * calls and checks the posted menu event, and another draws circles of huge radius into a memory
 * bitmap. The ellipse drag cases run in order on one shape, each drag starting from the size and
 * mode the previous one left.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"

using VOQ::CCircle;
using VOQ::CCircleDisp;
using VOQ::CEllipse;
using VOQ::CEllipseDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

constexpr double kPi = 3.141592653589793;

CCircleDisp Circle(double x, double y, double r)
{
    return CCircleDisp(CCircle<double>(x, y, r), SColor(0, 0, 0), true);
}

CEllipseDisp Ellipse(double x, double y, double w, double h, double a)
{
    return CEllipseDisp(CEllipse<double>(x, y, w, h, a), SColor(0, 0, 0), true);
}

} // namespace

TEST(CircleDisp, Polygon)
{
    std::vector<CPt2D<double>> p;
    // The first point sits at angle 0, (1 + 10, 2), and the points then run downward on the y-down
    // canvas.
    Circle(1, 2, 10).ToPolygon(&p);
    ASSERT_EQ(p.size(), 360u);
    EXPECT_EQ(p[0], CPt2D<double>(11, 2));
    EXPECT_GT(p[1].y, 2); // below the first point on the y-down canvas
    Circle(0, 0, 10000).ToPolygon(&p);
    // The point count depends on the radius: 360 at radius 10, 629 at radius 10000.
    EXPECT_EQ(p.size(), 629u);
    Circle(0, 0, 0).ToPolygon(&p);
    EXPECT_EQ(p.size(), 360u); // a point drawn as a polygon
}

TEST(CircleDisp, GeometryHitAndSnap)
{
    CCircleDisp c = Circle(0, 0, 2);
    // The centre of a radius-2 circle is 2 from the rim, within tolerance 3, so the rim mode wins
    // over moving.
    EXPECT_EQ(c.HitTest(CPt2D<double>(0, 0), 3), CCircleDisp::MS_RIM); // the rim test comes first
    CCircleDisp big = Circle(0, 0, 20);
    // A hollow circle ignores a point 12 from its rim and 8 from its centre.
    EXPECT_EQ(big.HitTest(CPt2D<double>(8, 0), 3), CShape::MS_IDLE);
    // Within tolerance of the centre a hollow circle is still picked up for moving.
    EXPECT_EQ(big.HitTest(CPt2D<double>(1, 0), 3), CShape::MS_MOVE);
    EXPECT_EQ(big.HitTest(CPt2D<double>(22, 0), 3), CCircleDisp::MS_RIM);
    // (23, 0) is exactly 3 from the rim, and only distances below the tolerance count.
    EXPECT_EQ(big.HitTest(CPt2D<double>(23, 0), 3), CShape::MS_IDLE); // strict rim test
    big.m_bSolidBK = true;
    EXPECT_EQ(big.HitTest(CPt2D<double>(8, 0), 3), CShape::MS_MOVE);

    CPt2D<double> s;
    EXPECT_EQ(big.SnapPoint(CPt2D<double>(0, 0), &s), 0);
    EXPECT_EQ(s, CPt2D<double>(0, 0));
    big.SnapPoint(CPt2D<double>(0, 20), &s);
    EXPECT_EQ(s, CPt2D<double>(0, 20));

    CCircleDisp r = Circle(1, 1, 3);
    // About the origin, centre (1, 1) scales to (2, -2) and the radius to 3 * 2 = 6, the sign of
    // the factor dropped.
    r.Rescale(2, -2, CPt2D<double>(0, 0));
    EXPECT_EQ(r.m_circle.Center(), CPt2D<double>(2, -2));
    EXPECT_EQ(r.m_circle.Radius(), 6);
    r.Rescale(-1, 1, CPt2D<double>(0, 0));
    EXPECT_EQ(r.m_circle.Center(), CPt2D<double>(-2, -2));
    EXPECT_EQ(r.m_circle.Radius(), 6);
    // Centre (-2, -2) plus or minus the radius 6 gives the rectangle from (-8, -8) to (4, 4).
    EXPECT_EQ(r.BoundingRect(), CRect<double>(-8, -8, 4, 4));

    // Dragging: the rim resizes about the fixed centre, rotation is ignored.
    CRect<double> dirty;
    int mode = CCircleDisp::MS_RIM;
    // The new radius is the distance from centre (-2, -2) to (-2, 8), which is 10; the dirty
    // rectangle is the centre plus or minus 10.
    r.OnMouseDrag(CPt2D<double>(-2, 8), CPt2D<double>(-2, 4), &mode, &dirty);
    EXPECT_EQ(r.m_circle.Radius(), 10);
    EXPECT_EQ(dirty, CRect<double>(-12, -12, 8, 8));
    mode = CShape::MS_ROTATE;
    r.OnMouseDrag(CPt2D<double>(5, 5), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(r.m_circle.Center(), CPt2D<double>(-2, -2));

    // Moving with the rotate key held: one rotation step, which a circle
    // ignores; the next step without the key moves again.
    r.m_nMSMode = CShape::MS_MOVE;
    r.OnLBDown(CPt2D<double>(0, 0), 1);
    r.OnMouseMove(CPt2D<double>(3, 3), true, &dirty);
    EXPECT_EQ(r.m_circle.Center(), CPt2D<double>(-2, -2));
    EXPECT_EQ(r.m_nMSMode, CShape::MS_MOVE);
    r.OnMouseMove(CPt2D<double>(4, 3), false, &dirty);
    // Only the step from (3, 3) to (4, 3) counts, so the key-held step still moved the drag's
    // reference point.
    EXPECT_EQ(r.m_circle.Center(), CPt2D<double>(-1, -2));
}

TEST(CircleDisp, OutputBytes)
{
    CCircleDisp c = Circle(5, 10, 3);
    c.m_nLayer = 4;
    // With height 100 the centre's y is written as 100 - 10 = 90.
    EXPECT_EQ(DXF(c, 100, 0), "0\nCIRCLE\n8\n0\n10\n5\n20\n90\n40\n3\n");
    // Layer 4 finds no entry in the one-entry list, so the layer name stays 0 while the colour
    // group 62 is still written.
    EXPECT_EQ(DXF(c, 100, 5, {VOQ::SLayer(1, "A")}), "0\nCIRCLE\n8\n0\n10\n5\n20\n90\n40\n3\n62\n5\n");
    c.m_nLayer = 0;
    // Layer 0 picks the list's first entry and writes its name A.
    EXPECT_EQ(DXF(c, 100, 5, {VOQ::SLayer(1, "A")}), "0\nCIRCLE\n8\nA\n10\n5\n20\n90\n40\n3\n62\n5\n");
    EXPECT_EQ(EPS(c), "newpath 5 10 3 0 360 arc st\n");
    EXPECT_EQ(SVG(c), "<circle cx=\"5\" cy=\"10\" r=\"3\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n");
    c.m_bSolidBK = true; // equal colours: the fill pass only, no colour line
    EXPECT_EQ(EPS(c), "newpath 5 10 3 0 360 arc fi\n");
    c.m_bkColor = SColor(51, 102, 255);
    // Each channel is divided by 255: 51, 102 and 255 give 0.2, 0.4 and 1; the outline then
    // follows in black with 0 sg.
    EXPECT_EQ(EPS(c), "0.2 0.4 1 sc\nnewpath 5 10 3 0 360 arc fi\n0 sg\nnewpath 5 10 3 0 360 arc st\n");
}

class CircleDispGL : public voqtest::GLTest {};

TEST_F(CircleDispGL, CreationByTwoReleases)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    owner->Bind(wxEVT_MENU, handler, 5103);
    CCircleDisp c(owner, 5103, SColor(0, 0, 0));
    CRect<double> dirty;
    c.OnMouseMove(CPt2D<double>(9, 9), false, &dirty);
    EXPECT_EQ(c.m_circle.Radius(), 0);
    // The first release fixes the centre at the release point.
    c.OnLBUp(CPt2D<double>(3, 4));
    EXPECT_TRUE(c.m_bStarted);
    EXPECT_EQ(c.m_circle.Center(), CPt2D<double>(3, 4));
    c.OnMouseMove(CPt2D<double>(6, 8), false, &dirty);
    // (6, 8) lies 3 across and 4 down from the centre (3, 4), so the radius is 5.
    EXPECT_EQ(c.m_circle.Radius(), 5);
    EXPECT_EQ(dirty, CRect<double>(-2.5, -1.5, 8.5, 9.5)); // widened by half the line width
    EXPECT_EQ(received, 0);
    c.OnLBUp(CPt2D<double>(6, 8));
    EXPECT_EQ(c.m_nMSMode, CShape::MS_IDLE);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    owner->Unbind(wxEVT_MENU, handler, 5103);
}

// A shape file may give any finite radius: drawing it must not overflow the
// device coordinates (the diameter once wrapped to a negative int).
TEST_F(CircleDispGL, HugeRadiusDrawsWithoutOverflow)
{
    wxBitmap bmp(40, 40, 24);
    wxMemoryDC dc(bmp);
    // A radius of 1.5e9 still fits an int, but its diameter of 3e9 does not; the centre lies far
    // outside the 40-pixel bitmap.
    for (const double r : {1e300, 3e9, 1.5e9}) {
        CCircleDisp c = Circle(1e12, -1e12, r);
        EXPECT_FALSE(c.Draw(&dc, CPt2D<int>(0, 0), 1, 1)) << r;
    }
}

TEST(EllipseDisp, Polygon)
{
    std::vector<CPt2D<double>> p;
    Ellipse(1, 2, 20, 10, 0).ToPolygon(&p);
    ASSERT_EQ(p.size(), 360u);
    // The +width/2 end comes first: (1 + 10, 2).
    EXPECT_EQ(p[0], CPt2D<double>(11, 2));
    EXPECT_NEAR(p[90].x, 1, 1e-9);
    // A quarter of the way round lies the +height/2 end, at (1, 2 + 5) on the y-down canvas.
    EXPECT_NEAR(p[90].y, 7, 1e-9);
    Ellipse(1, 2, 20, 10, kPi / 2).ToPolygon(&p);
    EXPECT_NEAR(p[0].x, 1, 1e-9);
    // Turned by pi / 2, the first point moves up by the half width, to (1, 2 - 10).
    EXPECT_NEAR(p[0].y, -8, 1e-9);
}

TEST(EllipseDisp, RescaleAngles)
{
    const double a = 0.3;
    struct Case {
        double sx, sy, angle;
    } cases[] = {{-1, 1, kPi - a}, {1, -1, -a}, {-1, -1, a + kPi}, {2, 3, a}};
    for (const Case& c : cases) {
        CEllipseDisp e = Ellipse(1, 1, 4, 2, a);
        e.Rescale(c.sx, c.sy, CPt2D<double>(0, 0));
        EXPECT_DOUBLE_EQ(e.m_ellipse.Angle(), c.angle);
        // Width and height scale by the mean of the absolute factors: for 2 and 3 that is 2.5,
        // giving 10 by 5.
        const double f = (std::fabs(c.sx) + std::fabs(c.sy)) / 2;
        EXPECT_DOUBLE_EQ(e.m_ellipse.Width(), 4 * f);
        EXPECT_DOUBLE_EQ(e.m_ellipse.Height(), 2 * f);
        EXPECT_EQ(e.m_ellipse.Center(), CPt2D<double>(c.sx, c.sy));
    }
}

TEST(EllipseDisp, HitSnapAndDrag)
{
    CEllipseDisp turned = Ellipse(0, 0, 20, 10, kPi / 2); // the +w/2 end at (0, -10)
    // Modes 6 and 7 are the width ends and 8 and 9 the height ends; after the pi / 2 turn the 6
    // handle sits at (0, -10), not at (10, 0).
    EXPECT_EQ(turned.HitTest(CPt2D<double>(0.5, -10), 1), 6);
    EXPECT_EQ(turned.HitTest(CPt2D<double>(10, 0.5), 1), CShape::MS_IDLE);
    CEllipseDisp e = Ellipse(0, 0, 20, 10, 0);
    EXPECT_EQ(e.HitTest(CPt2D<double>(10, 0), 1), 6);
    EXPECT_EQ(e.HitTest(CPt2D<double>(-10, 0), 1), 7);
    EXPECT_EQ(e.HitTest(CPt2D<double>(0, 5.5), 1), 8);
    EXPECT_EQ(e.HitTest(CPt2D<double>(0, -5), 1), 9);
    // (11, 0) is exactly the tolerance 1 from the handle at (10, 0), and that is not a hit.
    EXPECT_EQ(e.HitTest(CPt2D<double>(11, 0), 1), CShape::MS_IDLE); // handles are strict
    EXPECT_EQ(e.HitTest(CPt2D<double>(0, 0), 1), CShape::MS_IDLE);  // hollow: not at the centre
    const double x = 10 * std::cos(0.5), y = 5 * std::sin(0.5);
    EXPECT_EQ(e.HitTest(CPt2D<double>(x, y), 0.1), CShape::MS_MOVE); // on the outline
    e.m_bSolidBK = true;
    EXPECT_EQ(e.HitTest(CPt2D<double>(0, 0), 1), CShape::MS_MOVE);

    CPt2D<double> s;
    turned.SnapPoint(CPt2D<double>(1, -11), &s);
    EXPECT_NEAR(s.x, 0, 1e-9);
    EXPECT_NEAR(s.y, -10, 1e-9);

    CEllipseDisp d = Ellipse(0, 0, 10, 4, 0);
    CRect<double> dirty;
    int mode = 6;
    // Dragging the width end from (5, 0) to (10, 0) widens 10 to 15 while the centre stays put.
    d.OnMouseDrag(CPt2D<double>(10, 0), CPt2D<double>(5, 0), &mode, &dirty);
    EXPECT_EQ(d.m_ellipse.Width(), 15);
    EXPECT_EQ(d.m_ellipse.Center(), CPt2D<double>(0, 0));
    EXPECT_EQ(mode, 6);
    CEllipseDisp d2 = Ellipse(0, 0, 10, 4, 0);
    // Dragging that end past the centre, to -8, gives width |10 - 13| = 3, and the mode flips to
    // the opposite end, 7.
    d2.OnMouseDrag(CPt2D<double>(-8, 0), CPt2D<double>(5, 0), &mode, &dirty);
    EXPECT_EQ(d2.m_ellipse.Width(), 3);
    EXPECT_EQ(mode, 7);
    mode = 9;
    d2.OnMouseDrag(CPt2D<double>(0, 6), CPt2D<double>(0, -2), &mode, &dirty);
    // The height is measured from the far end at y = 2 to the new point at y = 6, which is 4; the
    // mode flips from 9 to 8.
    EXPECT_EQ(d2.m_ellipse.Height(), 4); // from the opposite end at y = 2
    EXPECT_EQ(mode, 8);
    mode = CShape::MS_ROTATE;
    // Turning the drag from (5, 0) to (0, -5), straight up on the y-down canvas, sets the angle to
    // pi / 2.
    d2.OnMouseDrag(CPt2D<double>(0, -5), CPt2D<double>(5, 0), &mode, &dirty);
    EXPECT_DOUBLE_EQ(d2.m_ellipse.Angle(), kPi / 2);
}

TEST(EllipseDisp, OutputBytes)
{
    CEllipseDisp e = Ellipse(10, 20, 8, 6, 0);
    EXPECT_EQ(SVG(e),
              "<ellipse cx=\"10\" cy=\"20\" rx=\"4\" ry=\"3\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n");
    e.m_ellipse.SetAngle(kPi / 6);
    // The angle pi / 6 is written as -30 degrees, negated for SVG's y-down axes.
    EXPECT_EQ(SVG(e), "<ellipse cx=\"10\" cy=\"20\" rx=\"4\" ry=\"3\" transform=\"rotate(-30 10,20)\" "
                      "fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n");
    const std::string dxf = DXF(e, 100, 3);
    EXPECT_EQ(dxf.find(PolylineHead("0", true, 3)), 0u);
    // The DXF ellipse is a closed polyline of its 360 polygon points.
    EXPECT_EQ(Count(dxf, "0\nVERTEX\n"), 360);
    EXPECT_EQ(dxf.substr(dxf.size() - 9), "0\nSEQEND\n");
    e.m_bSolidBK = true;
    const std::string eps = EPS(e);
    // After the first point, each of the other 359 points is drawn with lt, and the path is closed
    // and filled just once.
    EXPECT_EQ(Count(eps, " lt"), 359);
    EXPECT_EQ(Count(eps, " cp fi\n"), 1);
    EXPECT_EQ(Count(eps, " cp st\n"), 0);
}
