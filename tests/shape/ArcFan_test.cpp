/*
 * Tests the arc and fan shapes: their polygons, hit-test modes, snap points, mirroring rescale and
 * drags, and the exact DXF, EPS and SVG text they write. The plain tests build shapes with the Arc
 * and Fan helpers, centred at the origin in black. The GL test drives a fan through the mouse
 * calls of interactive creation and checks that the menu event reaches its owner only once the
 * pending events are processed.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/FanDisp.h"

using VOQ::CArc;
using VOQ::CArcDisp;
using VOQ::CFan;
using VOQ::CFanDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

CArcDisp Arc(double r, double s, double e)
{
    return CArcDisp(CArc<double>(0, 0, r, s, e), SColor(0, 0, 0), true);
}
CFanDisp Fan(double r, double s, double e)
{
    return CFanDisp(CFan<double>(0, 0, r, s, e), SColor(0, 0, 0), true);
}

} // namespace

// For the 90-degree sweep at radius 10 the polygon holds 91 points, running from the end point
// back to the start point.
TEST(ArcDisp, Polygon)
{
    std::vector<CPt2D<double>> p;
    CArcDisp q(CArc<double>(5, 7, 10, 0, kPi / 2), SColor(0, 0, 0), true);
    q.ToPolygon(&p);
    ASSERT_EQ(p.size(), 91u);
    EXPECT_NEAR(p.front().x, 5, 1e-9); // the end point first
    // The end angle pi / 2 lies at y = 7 - 10 = -3, so angles grow upward on this y-down canvas.
    EXPECT_NEAR(p.front().y, -3, 1e-9);
    EXPECT_EQ(p.back(), CPt2D<double>(15, 7));
    // Equal start and end angles give a zero sweep, which still yields two identical points.
    Arc(10, 1, 1).ToPolygon(&p);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], p[1]);
}

TEST(ArcDisp, HitTable)
{
    // In the table below 5 is the end handle, 4 the start handle, 2 the arc itself and 0 no hit,
    // as the row comments show.
    struct Case {
        double s, e;
        CPt2D<double> pt;
        double tol;
        int mode;
    } cases[] = {
        {0, kPi / 2, {0, -13}, 3, 5},             // exactly tol from the end point
        {0, kPi / 2, {13, 0}, 3, 4},              // exactly tol from the start point
        {0, 0.1, {10, -0.5}, 3, 5},               // both in reach: the end wins
        {0, kPi / 2, {7.07, -7.07}, 0.5, 2},      // on the arc inside the sweep
        {0, kPi / 2, {-7.07, 7.07}, 0.5, 0},      // on the circle outside the sweep
        {0, kPi / 2, {3, -3}, 0.5, 0},            // inside the circle
        {350 * kDeg, 10 * kDeg, {10, 0}, 0.1, 2}, // the sweep runs through angle 0
        {350 * kDeg, 10 * kDeg, {-10, 0}, 0.1, 0},
        {1, 1, {10 * std::cos(2.0), -10 * std::sin(2.0)}, 0.5, 0}, // sweep 0
    };
    for (const Case& c : cases) {
        CArcDisp a = Arc(10, c.s, c.e);
        EXPECT_EQ(a.HitTest(c.pt, c.tol), c.mode) << c.pt.x << "," << c.pt.y;
        a.m_bSolidBK = true; // plays no part
        EXPECT_EQ(a.HitTest(c.pt, c.tol), c.mode);
    }
    CArcDisp a = Arc(10, 0, kPi / 2);
    CPt2D<double> s;
    // (10, -10) lies exactly 10 from both the start (10, 0) and the end (0, -10).
    a.SnapPoint(CPt2D<double>(10, -10), &s); // equally near: the start
    EXPECT_EQ(s, CPt2D<double>(10, 0));
}

TEST(ArcDisp, GeometryAndDragging)
{
    CArcDisp a = Arc(10, 0, kPi / 2);
    // Mirroring y maps angle a to -a, so 0 .. pi / 2 becomes -pi / 2 .. 0, start and end swapping.
    a.Rescale(1, -1, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(a.m_arc.StartAngle(), -kPi / 2);
    EXPECT_DOUBLE_EQ(a.m_arc.EndAngle(), 0);
    // Mirroring x maps a to pi - a: -pi / 2 .. 0 becomes pi .. 3 pi / 2.
    a.Rescale(-1, 1, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(a.m_arc.StartAngle(), kPi);
    EXPECT_DOUBLE_EQ(a.m_arc.EndAngle(), kPi + kPi / 2);
    // Both factors negative turn the arc by pi about (1, 0): start pi + pi = 2 pi, radius 10 * 2 =
    // 20, centre 1 + (-2)(0 - 1) = 3.
    a.Rescale(-2, -2, CPt2D<double>(1, 0));
    EXPECT_DOUBLE_EQ(a.m_arc.StartAngle(), 2 * kPi);
    EXPECT_EQ(a.m_arc.Radius(), 20);
    EXPECT_EQ(a.m_arc.Center(), CPt2D<double>(3, 0));

    CArcDisp d = Arc(10, 0, kPi / 2);
    CRect<double> dirty;
    int mode = CShape::MS_RESIZE;
    // The new point (20, 0) comes first and the old point (10, 0) second; the radius follows the
    // new point.
    d.OnMouseDrag(CPt2D<double>(20, 0), CPt2D<double>(10, 0), &mode, &dirty);
    EXPECT_EQ(d.m_arc.Radius(), 20); // the whole arc grows
    EXPECT_NEAR(d.m_arc.EndPoint().y, -20, 1e-9);
    mode = 6;
    // With mode 6, dragging onto the centre leaves the radius at 20.
    d.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(20, 0), &mode, &dirty);
    EXPECT_EQ(d.m_arc.Radius(), 20);
}

TEST(ArcDisp, OutputBytes)
{
    CArcDisp a = Arc(10, 0, kPi / 2);
    // With 100 as the second argument the centre's y is written as 100 - 0 = 100, and the angles
    // go out in degrees, 0 and 90.
    EXPECT_EQ(DXF(a, 100, 0), "0\nARC\n8\n0\n10\n0\n20\n100\n40\n10\n50\n0\n51\n90\n");
    // A colour argument of 1 appends the group 62 with that value; 0 writes none.
    EXPECT_EQ(DXF(a, 100, 1), "0\nARC\n8\n0\n10\n0\n20\n100\n40\n10\n50\n0\n51\n90\n62\n1\n");
    // EPS draws with arcn from 0 to -90, the angles negated for the y-down canvas.
    EXPECT_EQ(EPS(a), "newpath 0 0 10 0 -90 arcn st\n");
    const std::string svg = SVG(a);
    EXPECT_EQ(svg.substr(0, 30), "<path d=\"M 10 0 A 10 10 0 0 0 ");
    EXPECT_EQ(svg.substr(svg.find("\" fill")), "\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n");
    CArcDisp big = Arc(10, 0, 1.5 * kPi);
    // The fourth flag of the SVG arc turns to 1 once the sweep passes pi, here 270 degrees.
    EXPECT_EQ(SVG(big).substr(0, 30), "<path d=\"M 10 0 A 10 10 0 1 0 ");
}

TEST(FanDisp, PolygonAndOutputs)
{
    std::vector<CPt2D<double>> p;
    Fan(10, 0, kPi / 2).ToPolygon(&p);
    // The fan polygon is the 91 arc points, from end to start, followed by the centre.
    ASSERT_EQ(p.size(), 92u);
    EXPECT_EQ(p.back(), CPt2D<double>(0, 0));
    EXPECT_EQ(p[90], CPt2D<double>(10, 0));

    CFanDisp half = Fan(10, 0, kPi);
    // A height of 0 leaves every y at 0 - y, so the half fan's three vertices are (0, 0), (10, 0)
    // with its bulge and (-10, 0).
    const std::string dxf = DXF(half, 0, 0);
    EXPECT_EQ(dxf.find(PolylineHead("0", true, 0)), 0u);
    EXPECT_EQ(dxf.substr(PolylineHead("0", true, 0).size()),
              // The bulge tan(pi / 4) as the double it is.
              "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n42\n0.9999999999999999"
              "\n0\nVERTEX\n8\n0\n10\n-10\n20\n0\n0\nSEQEND\n");
    // The path starts at the centre with mt, runs the arc with arcn and closes back with cp before
    // stroking.
    EXPECT_EQ(EPS(half), "0 0 mt 0 0 10 0 -180 arcn cp st\n");
    CFanDisp big = Fan(10, 0, 1.5 * kPi);
    const std::string svg = SVG(big);
    EXPECT_EQ(svg.substr(0, 30), "<path d=\"M 10 0 A 10 10 0 1 0 ");
    EXPECT_NE(svg.find("L 0 0 Z\" fill=\"none\""), std::string::npos);
    EXPECT_EQ(Count(svg, " L 0 0"), 0); // "L" follows the end point's y directly
}

TEST(FanDisp, HitAndSnap)
{
    struct Case {
        bool solid;
        CPt2D<double> pt;
        int mode;
    } cases[] = {
        {false, {0, -10.5}, 5},   {false, {10.5, 0}, 4}, {true, {3, -3}, 2},
        {false, {3, -3}, 0},      {false, {5, 0.5}, 2},  {false, {0.5, -5}, 2},
        {false, {7.07, -7.3}, 2}, {true, {3, 3}, 0},     {false, {-7.07, 7.07}, 0},
    };
    for (const Case& c : cases) {
        CFanDisp f = Fan(10, 0, kPi / 2);
        f.m_bSolidBK = c.solid;
        EXPECT_EQ(f.HitTest(c.pt, 1), c.mode) << c.pt.x << "," << c.pt.y;
    }
    CFanDisp f = Fan(10, 0, kPi / 2);
    CPt2D<double> s;
    // The centre snaps to itself, and the call returns 0.
    EXPECT_EQ(f.SnapPoint(CPt2D<double>(0, 0), &s), 0);
    EXPECT_EQ(s, CPt2D<double>(0, 0));
    // (20, -20) lies sqrt(500) from both the start (10, 0) and the end (0, -10); the start is
    // chosen.
    f.SnapPoint(CPt2D<double>(20, -20), &s);
    EXPECT_EQ(s, CPt2D<double>(10, 0));
}

class FanDispGL : public voqtest::GLTest {};

TEST_F(FanDispGL, CreationByThreeReleases)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    // The id 5104 ties the handler to the one fan built below with the same id.
    owner->Bind(wxEVT_MENU, handler, 5104);
    CFanDisp f(owner, 5104, SColor(0, 0, 0));
    EXPECT_EQ(f.BoundingRect(), CRect<double>(0, 0, 0, 0));
    CRect<double> dirty;
    // Before the first release there is no centre, so moving the mouse leaves the radius at 0.
    f.OnMouseMove(CPt2D<double>(4, 4), false, &dirty);
    EXPECT_EQ(f.m_fan.Radius(), 0);
    f.OnLBUp(CPt2D<double>(0, 0));
    EXPECT_TRUE(f.m_bCenterPlaced);
    f.OnMouseMove(CPt2D<double>(30, 0), false, &dirty);
    EXPECT_EQ(f.m_fan.Radius(), 30);
    // After the centre is placed the bounding rectangle spans only the centre and the first radius
    // point.
    EXPECT_EQ(f.BoundingRect(), CRect<double>(0, 0, 30, 0)); // the first radius
    f.OnLBUp(CPt2D<double>(50, 0));
    EXPECT_TRUE(f.m_bSweepBegun);
    EXPECT_EQ(f.m_fan.Radius(), 50);
    std::vector<CPt2D<double>> p;
    f.ToPolygon(&p);
    // At the second release the sweep is still zero, so the polygon is two equal arc points plus
    // the centre.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], p[1]);
    f.OnMouseMove(CPt2D<double>(0, -60), false, &dirty); // the sweep also sets the radius
    EXPECT_EQ(f.m_fan.Radius(), 60);
    EXPECT_NEAR(f.m_fan.ArcAngle(), kPi / 2, 1e-12);
    // Nothing is posted until the third release ends the creation.
    EXPECT_EQ(received, 0);
    f.OnLBUp(CPt2D<double>(0, -60));
    EXPECT_EQ(f.m_nMSMode, CShape::MS_IDLE);
    // The event is queued, not sent at once, so the count rises only once pending events are
    // processed.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    // The handler refers to a local counter, so it is unbound before that counter goes out of
    // scope.
    owner->Unbind(wxEVT_MENU, handler, 5104);
}
