/*
 * Tests the polyline and polygon display shape: bulges expanded into drawn arcs, and how
 * mirroring, offsetting, rotation and vertex drags treat the bulge lists; construction from int
 * and float polygons; exact EPS, DXF and SVG bytes for open and closed shapes; hit and snap
 * results; and click, freehand and device-context behaviour under a GL fixture. The shape keeps
 * the bulges in m_vBulge and their vertices in m_vBulgeVtx apart from m_poly, the list it draws,
 * so the tests check both.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/PolyDisp.h"

using VOQ::CPoly2D;
using VOQ::CPolyDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

using Pts = std::vector<CPt2D<double>>;

// Black line, true as the last argument, and the closed flag as given.
CPolyDisp Poly(const Pts& v, bool closed) { return CPolyDisp(v, closed, SColor(0, 0, 0), true); }

} // namespace

TEST(PolyDisp, Bulges)
{
    const Pts v = {{0, 0}, {2, 0}, {2, 2}};
    // Bulge 1 turns the segment (0, 0)-(2, 0) into a half circle of 179 inner points, so 3 + 179 =
    // 182 vertices, and the segment's end (2, 0) moves to index 180.
    CPolyDisp p(v, {1, 0, 0}, false, SColor(0, 0, 0), true);
    ASSERT_EQ(p.m_poly.Count(), 182); // 179 inner points of the half circle
    EXPECT_EQ(p.m_poly.Vertex(180), CPt2D<double>(2, 0));
    // Index 90 is the middle of the arc, at radius 1 from the centre (1, 0).
    EXPECT_NEAR(p.m_poly.Vertex(90).x, 1, 1e-9); // below the chord on the canvas
    EXPECT_NEAR(p.m_poly.Vertex(90).y, 1, 1e-9);
    // DXF writes the three source vertices, not the expanded ones, with group 42 carrying the
    // first one's bulge; y is flipped against height 10, so 0 becomes 10 and 2 becomes 8.
    EXPECT_EQ(DXF(p, 10, 0), PolylineHead("0", false, 0) + "0\nVERTEX\n8\n0\n10\n0\n20\n10\n42\n1\n"
                                                           "0\nVERTEX\n8\n0\n10\n2\n20\n10\n"
                                                           "0\nVERTEX\n8\n0\n10\n2\n20\n8\n0\nSEQEND\n");

    // A last bulge bends the closing segment, also of an open polyline.
    CPolyDisp last(v, {0, 0, 0.5}, false, SColor(0, 0, 0), true);
    // The bulge on the last vertex adds arc points after index 2, on the way back to (0, 0).
    EXPECT_GT(last.m_poly.Count(), 3);
    EXPECT_EQ(last.m_poly.Vertex(2), CPt2D<double>(2, 2));

    // Mirrors negate the bulges; a double mirror keeps them.
    p.Rescale(-1, 1, CPt2D<double>(0, 0));
    // Mirroring x negates every bulge, turning zeros into -0.0, which compares equal to 0; it
    // mirrors the bulge vertices and rebuilds the drawn arc on the negative side.
    EXPECT_EQ(p.m_vBulge, (std::vector<double>{-1, -0.0, -0.0}));
    EXPECT_EQ(p.m_vBulgeVtx[1], CPt2D<double>(-2, 0));
    EXPECT_NEAR(p.m_poly.Vertex(90).x, -1, 1e-9);
    p.Rescale(-1, -1, CPt2D<double>(0, 0));
    EXPECT_EQ(p.m_vBulge[0], -1);
    // After the double mirror vertex 0 is still (0, 0), and the offset moves it to (1, 1).
    p.Offset(CPt2D<double>(1, 1));
    EXPECT_EQ(p.m_vBulgeVtx[0], CPt2D<double>(1, 1));
    // Rotating by pi about that same vertex leaves it and the bulge sign in place.
    p.Rotate(3.141592653589793, CPt2D<double>(1, 1));
    EXPECT_EQ(p.m_vBulgeVtx[0], CPt2D<double>(1, 1));
    EXPECT_EQ(p.m_vBulge[0], -1);

    // A vertex drag moves the drawn list only.
    int mode = CShape::MS_VERTEX;
    CRect<double> dirty;
    p.OnMouseDrag(CPt2D<double>(50, 50), CPt2D<double>(1, 1), &mode, &dirty);
    EXPECT_EQ(p.m_poly.Vertex(0), CPt2D<double>(50, 50));
    EXPECT_EQ(p.m_vBulgeVtx[0], CPt2D<double>(1, 1));

    // Mismatched lists: the plain polyline.
    CPolyDisp plain(v, {1, 0}, true, SColor(0, 0, 0), true);
    EXPECT_EQ(plain.m_poly.Count(), 3);
    EXPECT_TRUE(plain.m_vBulge.empty() && plain.m_vBulgeVtx.empty());

    // SetBulge with lists of different lengths leaves the shape.
    plain.SetBulge({0.5, 0.5}, {{0, 0}});
    EXPECT_TRUE(plain.m_vBulge.empty());
    // Lists of equal length are stored as given.
    plain.SetBulge({0.5}, {{7, 7}});
    EXPECT_EQ(plain.m_vBulge, std::vector<double>{0.5});
    EXPECT_EQ(plain.m_poly.Count(), 3); // the drawn list is not regenerated
    // Passing the shape's own lists back keeps them intact.
    plain.SetBulge(plain.m_vBulge, plain.m_vBulgeVtx);
    EXPECT_EQ(plain.m_vBulgeVtx, (Pts{{7, 7}}));
}

TEST(PolyDisp, FromPolygons)
{
    CPoly2D<int> pi;
    pi.AddVertex(CPt2D<int>(1, 2));
    pi.AddVertex(CPt2D<int>(3, 4));
    // Integer vertices become doubles, and the closed flag is stored.
    CPolyDisp a(pi, true, SColor(1, 2, 3), false);
    EXPECT_EQ(a.m_poly.VtxVec(), (Pts{{1, 2}, {3, 4}}));
    EXPECT_TRUE(a.m_bClosed);
    CPoly2D<float> pf;
    pf.AddVertex(CPt2D<float>(0.5f, 1.5f));
    CPolyDisp b(pf, false, SColor(1, 2, 3), true);
    EXPECT_EQ(b.m_poly.Vertex(0), CPt2D<double>(0.5, 1.5));
}

TEST(PolyDisp, OutputBytes)
{
    CPolyDisp open = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    // An open shape writes a moveto, one lineto per further vertex, and a stroke on the last, with
    // no closepath.
    EXPECT_EQ(EPS(open), "0 0 mt\n10 0 lt\n10 10 lt st\n");
    open.m_nLayer = 3;
    // A layer number that matches no table entry is written as layer 0, and y is flipped against
    // height 10.
    EXPECT_EQ(DXF(open, 10, 0, {VOQ::SLayer(1, "A")}), PolylineHead("0", false, 0) +
                                                           "0\nVERTEX\n8\n0\n10\n0\n20\n10\n"
                                                           "0\nVERTEX\n8\n0\n10\n10\n20\n10\n"
                                                           "0\nVERTEX\n8\n0\n10\n10\n20\n0\n0\nSEQEND\n");
    open.m_bSolidBK = true;
    open.m_bkColor = SColor(255, 0, 0);
    // Even with solid set, an open shape writes fill none in SVG.
    EXPECT_EQ(SVG(open), "<polyline points=\"0,0 10,0 10,10\" fill-rule=\"evenodd\" fill=\"none\" "
                         "stroke=\"rgb(0,0,0)\" />\n\n");
    EXPECT_FALSE(open.m_bSolidBK); // switched off for good

    CPolyDisp closed = Poly({{0, 0}, {10, 0}, {10, 10}}, true);
    closed.m_bSolidBK = true; // equal colours: the fill pass alone
    // A closed shape gets a closepath before the fill.
    EXPECT_EQ(EPS(closed), "0 0 mt\n10 0 lt\n10 10 lt cp fi\n");
    closed.m_bkColor = SColor(0, 255, 0);
    // With a different background the output sets the fill colour, fills, sets grey 0 and strokes
    // the same path.
    EXPECT_EQ(EPS(closed),
              "0 1 0 sc\n0 0 mt\n10 0 lt\n10 10 lt cp fi\n0 sg\n0 0 mt\n10 0 lt\n10 10 lt cp st\n");
    EXPECT_EQ(SVG(closed), "<polygon points=\"0,0 10,0 10,10\" fill-rule=\"evenodd\" fill=\"rgb(0,255,0)\" "
                           "stroke=\"rgb(0,0,0)\" />\n\n");
    // The closed flag, group 70 value 1, is followed directly by colour group 62.
    EXPECT_EQ(Count(DXF(closed, 0, 4), "70\n1\n62\n4\n"), 1);

    CPolyDisp one = Poly({{1, 1}}, true);
    // A single vertex writes nothing in DXF or EPS, yet SVG still writes a one-point polygon.
    EXPECT_EQ(DXF(one, 0, 0), "");
    EXPECT_EQ(EPS(one), "");
    EXPECT_EQ(SVG(one),
              "<polygon points=\"1,1\" fill-rule=\"evenodd\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n");
}

TEST(PolyDisp, HitAndSnap)
{
    CPolyDisp p = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    struct Case {
        bool closed, solid;
        CPt2D<double> pt;
        int mode;
    } cases[] = {
        {false, false, {0, -0.5}, 11}, {false, false, {10, 9.5}, 13}, {false, false, {0, -1}, 0}, // strict
        {false, false, {5, 0.5}, 2},   {false, false, {5, 5.5}, 0},   {true, false, {5, 5.5}, 2},
        {true, false, {7, 3}, 0},      {true, true, {7, 3}, 2},       {false, true, {7, 3}, 0},
    };
    // Each case sets the closed and solid flags and then checks HitTest with tolerance 1; (0, -1)
    // lies exactly 1 from a vertex and misses, so a hit needs a distance below the tolerance.
    for (const Case& c : cases) {
        p.m_bClosed = c.closed;
        p.m_bSolidBK = c.solid;
        // (5, 5.5) is near the closing edge from (10, 10) to (0, 0), so it hits only when closed,
        // and (7, 3) inside the triangle hits only when closed and solid.
        EXPECT_EQ(p.HitTest(c.pt, 1), c.mode) << c.pt.x << "," << c.pt.y;
    }
    p.m_bClosed = false;
    CPt2D<double> s;
    // Snap candidates include edge midpoints: (6, 4) is sqrt(2) from (5, 5), the middle of the
    // edge (10, 10)-(0, 0).
    EXPECT_NEAR(p.SnapPoint(CPt2D<double>(6, 4), &s), std::sqrt(2.0), 1e-12);
    EXPECT_EQ(s, CPt2D<double>(5, 5)); // the closing edge's midpoint, also when open
    CPolyDisp empty = Poly({}, false);
    s = CPt2D<double>(-1, -1);
    // Without vertices the fixed distance comes back, and snap is left as it was.
    EXPECT_EQ(empty.SnapPoint(CPt2D<double>(0, 0), &s), 1.7976931348623157e308);
    EXPECT_EQ(s, CPt2D<double>(-1, -1));
}

class PolyDispGL : public voqtest::GLTest {};

TEST_F(PolyDispGL, CreationByClicks)
{
    int received = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent&) { ++received; };
    owner->Bind(wxEVT_MENU, handler, 5105);
    CPolyDisp p(owner, 5105, SColor(0, 0, 0), false, CPolyDisp::CM_CLICK);
    CRect<double> dirty;
    p.OnLBUp(CPt2D<double>(0, 0));
    // The first click stores the point twice, and the second copy then follows the pointer.
    EXPECT_EQ(p.m_poly.VtxVec(), (Pts{{0, 0}, {0, 0}}));
    p.OnMouseMove(CPt2D<double>(5, 5), false, &dirty);
    EXPECT_EQ(p.m_poly.Vertex(1), CPt2D<double>(5, 5));
    EXPECT_EQ(dirty, CRect<double>(-1, -1, 5.5, 5.5)); // spans, then half the line width
    p.OnLBUp(CPt2D<double>(5, 5));
    p.OnMouseMove(CPt2D<double>(10, 0), false, &dirty);
    p.OnLBUp(CPt2D<double>(10, 0)); // the first click of the double click
    p.OnLBDClick(CPt2D<double>(10, 0));
    // The double click removes the rubber-band vertex left by the click before it, so three
    // vertices remain.
    EXPECT_EQ(p.m_poly.VtxVec(), (Pts{{0, 0}, {5, 5}, {10, 0}}));
    EXPECT_EQ(p.m_nMSMode, CShape::MS_IDLE);
    p.OnLBDClick(CPt2D<double>(10, 0)); // no longer being created
    // Once idle, a double click changes nothing.
    EXPECT_EQ(p.m_poly.Count(), 3);
    wxTheApp->ProcessPendingEvents();
    // The owner receives a single command for the whole creation.
    EXPECT_EQ(received, 1);
    owner->Unbind(wxEVT_MENU, handler, 5105);
}

TEST_F(PolyDispGL, FreehandCreation)
{
    // Freehand creation with no owner and id 0.
    CPolyDisp p(nullptr, 0, SColor(0, 0, 0), false, CPolyDisp::CM_FREEHAND);
    CRect<double> dirty;
    p.OnMouseMove(CPt2D<double>(1, 1), false, &dirty); // nothing before the press
    EXPECT_EQ(p.m_poly.Count(), 0);
    p.OnLBDown(CPt2D<double>(0, 0), 1);
    for (const CPt2D<double>& q : Pts{{3, 0}, {10, 0}, {12, 0}, {20, 0}, {2, 1}})
        p.OnMouseMove(q, false, &dirty);
    // Each move after the press appends a point: 1 + 5 = 6.
    EXPECT_EQ(p.m_poly.Count(), 6);
    p.OnLBDClick(CPt2D<double>(2, 1)); // does nothing freehand
    EXPECT_EQ(p.m_nMSMode, CShape::MS_CREATE);
    p.OnLBUp(CPt2D<double>(2, 1));
    // Releasing the button prunes the recorded points; here (10, 0) and the final (2, 1) are
    // removed.
    EXPECT_EQ(p.m_poly.VtxVec(), (Pts{{0, 0}, {3, 0}, {12, 0}, {20, 0}}));
    EXPECT_EQ(p.m_nMSMode, CShape::MS_IDLE);
}

TEST_F(PolyDispGL, DeviceContextHandles)
{
    // A 40 by 40 black bitmap, drawn with a dashed white pen and a transparent brush.
    wxBitmap bmp(40, 40, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    CPolyDisp p = Poly({{5, 5}, {30, 5}, {30, 30}}, true);
    p.m_nLineStyle = 3;
    EXPECT_TRUE(p.Draw(&dc, CPt2D<int>(0, 0), 1, 1)); // a solid pen for the handles
    EXPECT_EQ(dc.GetPen().GetStyle(), wxPENSTYLE_SOLID);
    p.m_nLineStyle = 0;
    // Of the three combinations of line style and m_bResize, Draw returns true only for the first.
    EXPECT_FALSE(p.Draw(&dc, CPt2D<int>(0, 0), 1, 1));
    p.m_bResize = false;
    p.m_nLineStyle = 3;
    EXPECT_FALSE(p.Draw(&dc, CPt2D<int>(0, 0), 1, 1));
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    // The pixels show the handles and the outline drawn in white, with no fill inside.
    EXPECT_GT(img.GetRed(31, 31), 200); // the handle square around (30, 30)
    EXPECT_EQ(img.GetRed(20, 10), 0);   // hollow inside
}
