/*
 * Unit tests for CRectDisp, the axis-aligned rectangle shape. Each test builds rectangles through
 * the local Rect helper and checks one area: the stored sides after construction, the outline
 * polygon with square and rounded corners, and the exact DXF, EPS and SVG text. Others cover hit
 * testing and snapping, and the rotate, rescale and drag operations. Under the GL fixture it also
 * checks creation with the mouse and drawing into a wxWidgets memory device context. The expected
 * output strings come from the shared DXF, EPS, SVG and PolylineHead helpers, so they depend on
 * those helpers' arguments as well as on the shape.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/RectDisp.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRectDisp;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

// Builds a black rectangle from its four sides. The constructor's boolean is passed true, which
// the first test shows leaves m_bDrag and m_bResize set.
CRectDisp Rect(double l, double t, double r, double b, double radius = 0)
{
    return CRectDisp(CRect<double>(l, t, r, b), SColor(0, 0, 0), true, radius);
}

} // namespace

TEST(RectDisp, ConstructionFromCoordinates)
{
    CRectDisp r = Rect(10, 8, 2, 4, 1.5); // sides out of order
    // The constructor reorders the sides, so (10, 8, 2, 4) is stored as left 2, top 4, right 10,
    // bottom 8.
    EXPECT_EQ(r.m_rect, CRect<double>(2, 4, 10, 8));
    EXPECT_EQ(r.m_dRadius, 1.5);
    EXPECT_TRUE(r.m_bAnchorPlaced);
    EXPECT_EQ(r.m_ptAnchor, CPt2D<double>(0, 0));
    EXPECT_EQ(r.m_nMSMode, CShape::MS_IDLE);
    EXPECT_TRUE(r.m_bDrag && r.m_bResize);
    CRect<int> ri;
    // GetRect rounds each side to int with halves going away from zero: -0.5 to -1, 0.5 to 1 and
    // 2.5 to 3, while 3.49 goes down to 3.
    Rect(-0.5, 0.5, 2.5, 3.49).GetRect(&ri);
    EXPECT_EQ(ri, CRect<int>(-1, 1, 3, 3));
}

TEST(RectDisp, OutlinePolygon)
{
    std::vector<CPt2D<double>> p;
    // With no radius the polygon is the four corners, starting at the top-left and running
    // clockwise on the y-down canvas.
    Rect(0, 0, 10, 5).ToPolygon(&p);
    EXPECT_EQ(p, (std::vector<CPt2D<double>>{{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    Rect(0, 0, 10, 5, -3).ToPolygon(&p); // a negative radius: square corners
    EXPECT_EQ(p.size(), 4u);

    // Radius 5 gives 364 points: four arcs of 91 points each (90 segments plus both ends). Arc k
    // therefore starts at index 91 k, in the order bottom-right, bottom-left, top-left, top-right.
    Rect(0, 0, 100, 100, 5).ToPolygon(&p);
    ASSERT_EQ(p.size(), 364u);
    EXPECT_EQ(p[0], CPt2D<double>(100, 95)); // bottom-right arc starts on the right edge
    EXPECT_NEAR(p[90].x, 95, 1e-9);          // and ends on the bottom edge
    EXPECT_NEAR(p[90].y, 100, 1e-9);
    EXPECT_EQ(p[91], CPt2D<double>(5, 100)); // bottom-left
    EXPECT_EQ(p[182], CPt2D<double>(0, 5));  // top-left
    EXPECT_EQ(p[273], CPt2D<double>(95, 0)); // top-right
    EXPECT_NEAR(p[363].x, 100, 1e-9);
    EXPECT_NEAR(p[363].y, 5, 1e-9);

    // The polygon limits the radius to 0.495 of the smaller side.
    Rect(0, 0, 4, 100, 5).ToPolygon(&p);
    // 0.495 x 4 = 1.98, so the first arc starts 1.98 above the bottom-right corner instead of 5.
    EXPECT_NEAR(p[0].y, 100 - 1.98, 1e-12);
}

TEST(RectDisp, OutputBytes)
{
    CRectDisp sq = Rect(0, 0, 10, 5);
    // Group 10 carries x and group 20 carries y. Each y is written as the given height minus y, so
    // with height 5 the top edge (y 0) comes out as 5 and the bottom edge as 0.
    EXPECT_EQ(DXF(sq, 5, 0), PolylineHead("0", true, 0) +
                                 "0\nVERTEX\n8\n0\n10\n0\n20\n5\n0\nVERTEX\n8\n0\n10\n10\n20\n5"
                                 "\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n0\nVERTEX\n8\n0\n10\n0\n20\n0"
                                 "\n0\nSEQEND\n");
    // A rectangle with square corners becomes a single rs call with x, y, width and height.
    EXPECT_EQ(EPS(sq), "0 0 10 5 rs\n");
    EXPECT_EQ(SVG(sq),
              "<rect x=\"0\" y=\"0\" width=\"10\" height=\"5\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n");

    // Radius 7 on a 10 x 5 rectangle: 2.5 in DXF and EPS, 7 in SVG.
    CRectDisp round = Rect(0, 0, 10, 5, 7);
    const std::string dxf = DXF(round, 5, 0);
    // Each rounded corner writes two vertices, and the second carries group 42 with bulge 0.414.
    // That is tan of 22.5 degrees, the DXF bulge for a quarter arc.
    EXPECT_EQ(Count(dxf, "VERTEX"), 8);
    EXPECT_EQ(Count(dxf, "42\n0.414\n"), 4);
    EXPECT_EQ(dxf.substr(PolylineHead("0", true, 0).size()),
              "0\nVERTEX\n8\n0\n10\n7.5\n20\n5\n0\nVERTEX\n8\n0\n10\n2.5\n20\n5\n42\n0.414\n"
              "0\nVERTEX\n8\n0\n10\n0\n20\n2.5\n0\nVERTEX\n8\n0\n10\n0\n20\n2.5\n42\n0.414\n"
              "0\nVERTEX\n8\n0\n10\n2.5\n20\n0\n0\nVERTEX\n8\n0\n10\n7.5\n20\n0\n42\n0.414\n"
              "0\nVERTEX\n8\n0\n10\n10\n20\n2.5\n0\nVERTEX\n8\n0\n10\n10\n20\n2.5\n42\n0.414\n0\nSEQEND\n");
    round.m_dRadius = 2;
    round.m_bSolidBK = true;
    round.m_bkColor = SColor(0, 0, 255);
    // Filled and rounded, the same path is written twice: first in the background colour and ended
    // with fi, then in grey 0 and ended with st. Each corner is an arc given by its centre,
    // radius, and start and end degrees.
    EXPECT_EQ(EPS(round), "0 0 1 sc\n10 2 mt\n8 3 2 0 90 arc\n2 3 2 90 180 arc\n2 2 2 180 270 arc\n"
                          "8 2 2 270 360 arc cp fi\n"
                          "0 sg\n10 2 mt\n8 3 2 0 90 arc\n2 3 2 90 180 arc\n2 2 2 180 270 arc\n"
                          "8 2 2 270 360 arc cp st\n");
    round.m_dRadius = 7;
    round.m_bSolidBK = false;
    EXPECT_EQ(SVG(round), "<rect x=\"0\" y=\"0\" width=\"10\" height=\"5\" rx=\"7\" ry=\"7\" fill=\"none\" "
                          "stroke=\"rgb(0,0,0)\" />\n");
    // Every writer treats a negative radius as square corners.
    round.m_dRadius = -1;
    EXPECT_EQ(SVG(round), SVG(sq));
    EXPECT_EQ(EPS(round), "0 0 10 5 rs\n");
    EXPECT_EQ(Count(DXF(round, 5, 0), "VERTEX"), 4);
}

TEST(RectDisp, HitAndSnap)
{
    CRectDisp r = Rect(0, 0, 10, 10);
    // Each case gives the HitTest mode expected: 6 to 9 for the top-left, top-right, bottom-left
    // and bottom-right corners, 2 for an edge or a solid interior, 0 for a miss.
    struct Case {
        CPt2D<double> pt;
        double tol;
        bool solid;
        int mode;
    } cases[] = {
        {{0.5, 0.5}, 1, false, 6}, {{9.5, 0.5}, 1, false, 7}, {{0.5, 9.5}, 1, false, 8},
        {{9.5, 9.5}, 1, false, 9}, {{0, -1}, 1, false, 0}, // a corner exactly tol away: no hit, nor the edge
        {{5, 0.5}, 1, false, 2},   {{5, 5}, 1, false, 0},     {{5, 5}, 1, true, 2},
        {{11.5, 5}, 1, true, 0},
    };
    for (const Case& c : cases) {
        r.m_bSolidBK = c.solid;
        EXPECT_EQ(r.HitTest(c.pt, c.tol), c.mode) << c.pt.x << "," << c.pt.y;
    }
    CPt2D<double> s;
    // SnapPoint returns the distance to the point it picks; from (5, 6) that is the centre (5, 5),
    // 1 away.
    EXPECT_DOUBLE_EQ(r.SnapPoint(CPt2D<double>(5, 6), &s), 1);
    EXPECT_EQ(s, CPt2D<double>(5, 5));
    // From (5, -1) it picks the middle of the top edge, also 1 away.
    r.SnapPoint(CPt2D<double>(5, -1), &s);
    EXPECT_EQ(s, CPt2D<double>(5, 0));
    r.SnapPoint(CPt2D<double>(5, 100), &s); // midpoint of the bottom edge
    EXPECT_EQ(s, CPt2D<double>(5, 10));
}

TEST(RectDisp, GeometryAndDragging)
{
    CRectDisp r = Rect(0, 0, 10, 4);
    // Turning about its own centre leaves the sides unchanged.
    r.Rotate(1.234, r.Center());
    EXPECT_EQ(r.m_rect, CRect<double>(0, 0, 10, 4));
    r.Rotate(3.141592653589793 / 2, CPt2D<double>(0, 0)); // centre (5, 2) to (2, -5)
    // Only the centre moves. The width stays 10 and the height 4, so left = 2 - 5 = -3 and top =
    // -5 - 2 = -7.
    EXPECT_NEAR(r.m_rect.left, -3, 1e-9);
    EXPECT_NEAR(r.m_rect.top, -7, 1e-9);
    EXPECT_NEAR(r.m_rect.Width(), 10, 1e-9);

    CRectDisp m = Rect(0, 0, 10, 4, 3);
    // Scaling x by -2 about the origin maps right 10 to -20. The sides are then reordered, and the
    // corner radius is not scaled.
    m.Rescale(-2, 1, CPt2D<double>(0, 0));
    EXPECT_EQ(m.m_rect, CRect<double>(-20, 0, 0, 4));
    EXPECT_EQ(m.m_dRadius, 3);

    CRectDisp d = Rect(0, 0, 10, 10);
    CRect<double> dirty;
    int mode = 6;
    // Mode 6 drags the top-left corner to (15, 2) while the bottom-right corner (10, 10) stays
    // put; the sides are reordered to (10, 2, 15, 10).
    d.OnMouseDrag(CPt2D<double>(15, 2), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(d.m_rect, CRect<double>(10, 2, 15, 10));
    EXPECT_EQ(mode, 7); // the top-right corner now follows the pointer
    // dirty covers the old and the new rectangle together.
    EXPECT_EQ(dirty, CRect<double>(0, 0, 15, 10));
    mode = 9;
    // Mode 9 moves the bottom-right corner from (15, 10) to (12, 8).
    d.OnMouseDrag(CPt2D<double>(12, 8), CPt2D<double>(15, 10), &mode, &dirty);
    EXPECT_EQ(d.m_rect, CRect<double>(10, 2, 12, 8));
    EXPECT_EQ(mode, 9);
    mode = CShape::MS_ROTATE;
    // A rotate drag leaves the axis-aligned rectangle as it was.
    d.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(5, 5), &mode, &dirty);
    EXPECT_EQ(d.m_rect, CRect<double>(10, 2, 12, 8));
}

// The GL fixture's environment supplies the owner frame that the window constructor needs.
class RectDispGL : public voqtest::GLTest {};

TEST_F(RectDispGL, CreationAndDeviceContext)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    // The handler counts menu events with the shape's id, which the test expects once creation
    // ends.
    owner->Bind(wxEVT_MENU, handler, 5102);
    CRectDisp r(owner, 5102, SColor(0, 0, 0));
    // Built from a window, the shape starts with line style 3.
    EXPECT_EQ(r.m_nLineStyle, 3);
    CRect<double> dirty;
    // Before the first click, moving the mouse does not size the rectangle.
    r.OnMouseMove(CPt2D<double>(5, 5), false, &dirty);
    EXPECT_EQ(r.m_rect, CRect<double>());
    // The first button release fixes the anchor corner.
    r.OnLBUp(CPt2D<double>(10, 10));
    EXPECT_EQ(r.m_ptAnchor, CPt2D<double>(10, 10));
    r.OnMouseMove(CPt2D<double>(4, 20), false, &dirty);
    // Later moves span the rectangle from the anchor (10, 10) to the pointer (4, 20), with the
    // sides reordered.
    EXPECT_EQ(r.m_rect, CRect<double>(4, 10, 10, 20));
    r.OnLBUp(CPt2D<double>(4, 20));
    EXPECT_EQ(r.m_nMSMode, CShape::MS_IDLE);
    // Nothing arrives until pending events are processed, and then exactly one event arrives.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    owner->Unbind(wxEVT_MENU, handler, 5102);

    wxBitmap bmp(40, 40, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    CRectDisp q = Rect(5, 5, 15, 10);
    // Origin (0, 0) and scale 2 put the rectangle (5, 5, 15, 10) at pixels 10 to 30 across and 10
    // to 20 down, and Draw returns false.
    EXPECT_FALSE(q.Draw(&dc, CPt2D<int>(0, 0), 2, 2));
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    EXPECT_EQ(img.GetRed(10, 15), 255); // left edge at x = 10
    EXPECT_EQ(img.GetRed(20, 10), 255); // top edge at y = 10
    EXPECT_EQ(img.GetRed(20, 15), 0);   // hollow inside

    // A shape file may give any finite size: the height's +1 must not
    // overflow the int it was clamped to.
    wxMemoryDC dc2(bmp);
    CRectDisp huge = Rect(0, 0, 1e300, 1e300);
    // A 1e300-square rectangle must also draw and return false.
    EXPECT_FALSE(huge.Draw(&dc2, CPt2D<int>(0, 0), 1, 1));
}
