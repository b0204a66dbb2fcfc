/*
 * Unit tests for CRectRotDisp, the rectangle given by centre, width, height and angle. The tests
 * check conversion from an int rectangle, the corner order and the rotation direction on the
 * y-down canvas, and outline point counts with the corner radius clamped. They also cover
 * mirroring and scaling of the angle and sizes, snapping, hit modes, corner drags that pass
 * through the opposite corner, and the exact DXF, EPS and SVG text. Two GL tests draw a filled and
 * a hollow rectangle through OpenGL and a polygon into a wxWidgets memory device context, then
 * read pixels back.
 */
#include <GL/glew.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "voq/shape/RectRotDisp.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRectRot;
using VOQ::CRectRotDisp;
using VOQ::CShape;
using VOQ::SColor;

namespace {

// Pi to double precision, for angles and for comparing the angles that the rescales produce.
constexpr double kPi = 3.141592653589793;

// Builds a black rectangle centred on (cx, cy) with angle a in radians and corner radius radius.
CRectRotDisp Rect(double cx, double cy, double w, double h, double a = 0, double radius = 0)
{
    return CRectRotDisp(CRectRot<double>(cx, cy, w, h, a), SColor(0, 0, 0), true, radius);
}

} // namespace

TEST(RectRotDisp, ConstructionCornersAndBounds)
{
    // The int rectangle is converted to double. The boolean passed false leaves m_bDrag unset.
    CRectRotDisp r(CRectRot<int>(5, 6, 4, 2, 0.5), SColor(1, 1, 1), false, 2);
    EXPECT_EQ(r.m_rect.center, CPt2D<double>(5, 6));
    EXPECT_EQ(r.m_rect.width, 4);
    EXPECT_EQ(r.m_rect.angle, 0.5);
    EXPECT_EQ(r.m_dRadius, 2);
    EXPECT_FALSE(r.m_bDrag);

    CPt2D<double> c[4];
    // With angle 0 the corners run top-left, top-right, bottom-right, bottom-left, so y -1 is the
    // top on the y-down canvas.
    CRectRotDisp::GetCorners(CRectRot<double>(0, 0, 4, 2, 0), c);
    EXPECT_EQ(c[0], CPt2D<double>(-2, -1));
    EXPECT_EQ(c[1], CPt2D<double>(2, -1));
    EXPECT_EQ(c[2], CPt2D<double>(2, 1));
    EXPECT_EQ(c[3], CPt2D<double>(-2, 1));
    // At a quarter turn, corner 0 (-2, -1) maps to (x cos a + y sin a, -x sin a + y cos a) = (-1,
    // 2).
    CRectRotDisp::GetCorners(CRectRot<double>(0, 0, 4, 2, kPi / 2), c);
    EXPECT_NEAR(c[0].x, -1, 1e-12); // a quarter turn counter-clockwise on the y-down canvas
    EXPECT_NEAR(c[0].y, 2, 1e-12);
    // The bounds of the turned 4 x 2 rectangle are 2 wide and 4 high, from x -1 to 1 and y -2 to
    // 2.
    const CRect<double> b = Rect(0, 0, 4, 2, kPi / 2).BoundingRect();
    EXPECT_NEAR(b.left, -1, 1e-12);
    EXPECT_NEAR(b.bottom, 2, 1e-12);
}

TEST(RectRotDisp, OutlinePointCounts)
{
    std::vector<CPt2D<double>> pts;
    Rect(0, 0, 100, 60, 0, 0).ToPolygon(&pts);
    // Radius 0 and a negative radius both give the four plain corners.
    EXPECT_EQ(pts.size(), 4u);
    Rect(0, 0, 100, 60, 0, -5).ToPolygon(&pts);
    EXPECT_EQ(pts.size(), 4u);
    Rect(0, 0, 100, 60, 0, 10).ToPolygon(&pts);
    // Radius 10 gives four arcs of 91 points. The first arc starts on the right edge x = 50, 10
    // above the bottom edge y = 30.
    EXPECT_EQ(pts.size(), 364u);
    EXPECT_DOUBLE_EQ(pts[0].x, 50);
    EXPECT_DOUBLE_EQ(pts[0].y, 20);
    Rect(0, 0, 100, 40, 0, 1000).ToPolygon(&pts); // the radius is clamped to 0.495 x 40
    EXPECT_DOUBLE_EQ(pts[0].x, 50);
    // 0.495 x 40 = 19.8, so the first point sits at 20 - 19.8 = 0.2.
    EXPECT_NEAR(pts[0].y, 0.2, 1e-12);
}

TEST(RectRotDisp, RescaleRotateAndSnap)
{
    CRectRotDisp r = Rect(10, 0, 4, 2, 0.3);
    // Mirroring x about the centre keeps the sizes positive and turns the angle a into pi - a.
    r.Rescale(-1, 1, CPt2D<double>(10, 0));
    EXPECT_EQ(r.m_rect.width, 4);
    EXPECT_DOUBLE_EQ(r.m_rect.angle, kPi - 0.3);
    // The centre scales by the x factor, from 10 to 20, while both sizes grow by 3, the mean of 2
    // and 4: 4 to 12 and 2 to 6.
    r.Rescale(2, 4, CPt2D<double>(0, 0));
    EXPECT_EQ(r.m_rect.width, 12);
    EXPECT_EQ(r.m_rect.height, 6);
    EXPECT_EQ(r.m_rect.center, CPt2D<double>(20, 0));
    // Mirroring both axes adds pi to the angle.
    r.Rescale(-1, -1, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(r.m_rect.angle, 2 * kPi - 0.3);
    // Mirroring y alone negates the angle.
    r.Rescale(1, -1, CPt2D<double>(0, 0));
    EXPECT_DOUBLE_EQ(r.m_rect.angle, -(2 * kPi - 0.3));

    CRectRotDisp s = Rect(0, 0, 4, 2);
    CPt2D<double> snap;
    // Between corner 1 (2, -1) and the midpoint (2, 0) of edge 1-2: the corner.
    EXPECT_DOUBLE_EQ(s.SnapPoint(CPt2D<double>(2, -0.5), &snap), 0.5);
    EXPECT_EQ(snap, CPt2D<double>(2, -1));
    // The centre is also a snap point.
    s.SnapPoint(CPt2D<double>(0.2, 0.1), &snap);
    EXPECT_EQ(snap, CPt2D<double>(0, 0));
}

TEST(RectRotDisp, HitTest)
{
    // Corners at (-10, -5), (10, -5), (10, 5) and (-10, 5) give modes 6 to 9 in corner order.
    CRectRotDisp r = Rect(0, 0, 20, 10);
    // 0.5 from corner 0 gives mode 6.
    EXPECT_EQ(r.HitTest(CPt2D<double>(-10.5, -5), 1), 6);
    // 0.5 from corner 2 gives mode 8.
    EXPECT_EQ(r.HitTest(CPt2D<double>(10, 5.5), 1), 8);
    EXPECT_EQ(r.HitTest(CPt2D<double>(-10, 6), 1), 0); // exactly at the tolerance: neither corner nor edge
    // Near the bottom edge gives mode 2.
    EXPECT_EQ(r.HitTest(CPt2D<double>(0, 5.5), 1), 2);
    // The middle of a hollow rectangle is a miss, while a solid one is hit there.
    EXPECT_EQ(r.HitTest(CPt2D<double>(0, 0), 1), 0);
    r.m_bSolidBK = true;
    EXPECT_EQ(r.HitTest(CPt2D<double>(0, 0), 1), 2);
}

TEST(RectRotDisp, DraggingACornerAcrossKeepsPositiveSizes)
{
    CRectRotDisp r = Rect(0, 0, 20, 10);
    int mode = 6; // corner 0 at (-10, -5); corner 2 (10, 5) stays
    CRect<double> dirty;
    // The fixed corner (10, 5) and the pointer (20, 15) span the new rectangle, with centre (15,
    // 10) and size 10 x 10.
    r.OnMouseDrag(CPt2D<double>(20, 15), CPt2D<double>(-10, -5), &mode, &dirty);
    EXPECT_EQ(r.m_rect.center, CPt2D<double>(15, 10));
    EXPECT_DOUBLE_EQ(r.m_rect.width, 10);
    EXPECT_DOUBLE_EQ(r.m_rect.height, 10);
    EXPECT_EQ(mode, 8); // the pointer is now over corner 2
    // dirty joins the old bounds (-10, -5, 10, 5) with the new ones (10, 5, 20, 15).
    EXPECT_EQ(dirty, CRect<double>(-10, -5, 20, 15));

    mode = CShape::MS_MOVE;
    // A move shifts the centre by the pointer's step, (1, 1).
    r.OnMouseDrag(CPt2D<double>(1, 1), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(r.m_rect.center, CPt2D<double>(16, 11));
    mode = CShape::MS_ROTATE;
    // The pointer goes from right of the centre (16, 11) to above it. On the y-down canvas that
    // turn is a quarter turn counter-clockwise, so the angle becomes pi / 2.
    r.OnMouseDrag(CPt2D<double>(16, 1), CPt2D<double>(26, 11), &mode, &dirty);
    EXPECT_DOUBLE_EQ(r.m_rect.angle, kPi / 2);
    CRect<double> untouched;
    mode = 5;
    // Mode 5 leaves the passed dirty rectangle empty.
    r.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(9, 9), &mode, &untouched);
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST(RectRotDisp, DxfBytes)
{
    // Layer index 0 names layer L0 in group 8.
    std::vector<VOQ::SLayer> layers{VOQ::SLayer(1, "L0")};
    std::ostringstream sq;
    // The second argument is the height, so y is written as 100 - y: the corners at y 19 and 21
    // become 81 and 79. Group 66 announces the vertices that follow, and group 70 value 1 closes
    // the polyline.
    Rect(10, 20, 4, 2).WriteDXF(sq, 100, 0, layers);
    EXPECT_EQ(sq.str(), "0\nPOLYLINE\n8\nL0\n10\n0\n20\n0\n66\n1\n70\n1\n"
                        "0\nVERTEX\n8\nL0\n10\n8\n20\n81\n"
                        "0\nVERTEX\n8\nL0\n10\n12\n20\n81\n"
                        "0\nVERTEX\n8\nL0\n10\n12\n20\n79\n"
                        "0\nVERTEX\n8\nL0\n10\n8\n20\n79\n0\nSEQEND\n");

    CRectRotDisp round = Rect(50, 20, 100, 40, 0, 1000); // the writer clamps to 20
    // Layer 3 is past the end of the one-entry list, and the test expects layer name 0.
    round.m_nLayer = 3;
    std::ostringstream rd;
    // Colour 5 adds group 62 to the header, which the colour-0 case above leaves out. With height
    // 40 the y values are flipped, and each corner writes a vertex pair whose second vertex holds
    // the quarter-arc bulge 0.414.
    round.WriteDXF(rd, 40, 5, layers);
    EXPECT_EQ(rd.str(), "0\nPOLYLINE\n8\n0\n10\n0\n20\n0\n66\n1\n70\n1\n62\n5\n"
                        "0\nVERTEX\n8\n0\n10\n20\n20\n40\n0\nVERTEX\n8\n0\n10\n80\n20\n40\n42\n0.414\n"
                        "0\nVERTEX\n8\n0\n10\n100\n20\n20\n0\nVERTEX\n8\n0\n10\n100\n20\n20\n42\n0.414\n"
                        "0\nVERTEX\n8\n0\n10\n80\n20\n0\n0\nVERTEX\n8\n0\n10\n20\n20\n0\n42\n0.414\n"
                        "0\nVERTEX\n8\n0\n10\n0\n20\n20\n0\nVERTEX\n8\n0\n10\n0\n20\n20\n42\n0.414\n"
                        "0\nSEQEND\n");
}

TEST(RectRotDisp, EpsAndSvgBytes)
{
    CRectRotDisp r = Rect(10, 20, 4, 2);
    std::ostringstream a;
    // WriteEPS returns false and, when hollow, writes one stroked path.
    EXPECT_FALSE(r.WriteEPS(a));
    EXPECT_EQ(a.str(), "8 19 mt 12 19 lt 12 21 lt 8 21 lt cp st\n");

    r.m_bSolidBK = true;
    r.m_bkColor = SColor(255, 255, 255);
    r.m_color = SColor(255, 0, 0);
    std::ostringstream b;
    r.WriteEPS(b);
    // A solid rectangle writes the path twice: first filled in the background colour, then stroked
    // in the line colour. Grey colours use sg, and others use r g b with sc.
    EXPECT_EQ(b.str(), "1 sg\n8 19 mt 12 19 lt 12 21 lt 8 21 lt cp fi\n"
                       "1 0 0 sc\n8 19 mt 12 19 lt 12 21 lt 8 21 lt cp st\n");
    r.m_color = r.m_bkColor;
    std::ostringstream c;
    r.WriteEPS(c);
    // With the line colour equal to the background colour, only the filled path is written.
    EXPECT_EQ(c.str(), "8 19 mt 12 19 lt 12 21 lt 8 21 lt cp fi\n");

    CRectRotDisp round = Rect(50, 20, 100, 40, 0, 10);
    std::ostringstream d;
    round.WriteEPS(d);
    // Radius 10 on the 100 x 40 rectangle becomes four quarter arcs, each given by centre, radius
    // and start and end degrees, starting from the right edge.
    EXPECT_EQ(d.str(), "100 20 mt\n90 30 10 0 90 arc\n10 30 10 90 180 arc\n10 10 10 180 270 arc\n"
                       "90 10 10 270 360 arc cp st\n");

    std::ostringstream s1;
    Rect(10, 20, 4, 2).WriteSVG(s1);
    // x and y are the centre minus half the width and height: 10 - 2 = 8 and 20 - 1 = 19.
    EXPECT_EQ(s1.str(),
              "<rect x=\"8\" y=\"19\" width=\"4\" height=\"2\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n");
    std::ostringstream s2;
    Rect(10, 20, 4, 2, kPi / 2, 1000).WriteSVG(s2);
    // The radius is written unclamped. The quarter turn becomes rotate(-90) about the centre, with
    // the opposite sign to the shape's counter-clockwise angle.
    EXPECT_EQ(s2.str(), "<rect x=\"8\" y=\"19\" width=\"4\" height=\"2\" rx=\"1000\" ry=\"1000\" "
                        "transform=\"rotate(-90 10,20)\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n");
}

// Uses the shared GL fixture for a context, its size and pixel readback.
class RectRotGL : public voqtest::GLTest {};

TEST_F(RectRotGL, FilledAndHollowDrawing)
{
    const int w = Env().Width(), h = Env().Height();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The shapes are drawn between PrepareGLWorld and RestoreGLWorld, which set up and end the
    // overlay for the window's size.
    CShape::PrepareGLWorld(VOQ::CSize2D<int>(w, h));
    CRectRotDisp solid = Rect(30, 30, 40, 20, 0, 5);
    solid.m_bSolidBK = true;
    solid.m_bkColor = SColor(0, 0, 255);
    solid.m_color = SColor(255, 0, 0);
    // Red outline, blue fill, radius 5, centred on (30, 30).
    solid.glDraw(CPt2D<int>(0, 0), 1, 1);
    CRectRotDisp hollow = Rect(100, 30, 40, 20);
    hollow.m_color = SColor(0, 255, 0);
    hollow.glDraw(CPt2D<int>(0, 0), 1, 1);
    CShape::RestoreGLWorld();
    // The outline pass switched polygons to lines; the overlay's end gives
    // what is drawn next its filled polygons back.
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(mode[1], GL_FILL);
    // Rows come back bottom-up with three bytes a pixel, so the lambda below flips y with h - 1 -
    // y.
    const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
    auto at = [&](int x, int y, int ch) { return px[3 * ((h - 1 - y) * w + x) + ch]; };
    EXPECT_EQ(at(30, 30, 2), 255); // filled inside
    EXPECT_EQ(at(30, 30, 0), 0);
    EXPECT_EQ(at(100, 30, 1), 0); // hollow inside
    int outline = 0;
    // The outline is checked over rows 18 to 22, so it may land on either side of y = 20.
    for (int y = 18; y <= 22; ++y) outline += at(100, y, 1) != 0;
    EXPECT_GT(outline, 0); // the top edge at y = 20
}

TEST_F(RectRotGL, DeviceContextPolygon)
{
    wxBitmap bmp(40, 40, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    CRectRotDisp r = Rect(10, 10, 10, 6);
    // Origin (5, 5) and scale 2 map a shape point p to 2 p + 5. The centre (10, 10) lands at 25,
    // the bottom edge 13 at 31 and the left edge 5 at 15.
    EXPECT_FALSE(r.Draw(&dc, CPt2D<int>(5, 5), 2, 2));
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    EXPECT_EQ(img.GetRed(25, 25), 255); // centre (10, 10) x 2 + 5
    EXPECT_EQ(img.GetRed(25, 35), 0);   // below the bottom edge at 31
    EXPECT_EQ(img.GetRed(12, 25), 0);   // left of the left edge at 15
}
