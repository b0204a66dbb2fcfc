/*
 * Tests the point marker shape: default fields and setters, rescaling with hit and snap, and the
 * exact DXF, EPS and SVG output for each style code. The Marker helper builds a marker from a
 * style code, a position and a size, so the expected strings can be worked out by hand: with size
 * 2 at (10, 20), the cross, circle and upright markers reach x 8 to 12 and y 18 to 22.
 */
#include <gtest/gtest.h>

#include "ShapeOutput.h"
#include "voq/shape/PtDisp.h"

using VOQ::CPt2D;
using VOQ::CPtDisp;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using VOQ::SLayer;
using namespace voqtest;

namespace {

CPtDisp Marker(int style, double x = 10, double y = 20, float size = 2)
{
    // The style goes through SetStyle, while size and position are set directly.
    CPtDisp p;
    p.SetStyle(style);
    p.m_fSize = size;
    p.m_pt = CPt2D<double>(x, y);
    return p;
}

} // namespace

TEST(PtDisp, DefaultsAndSetters)
{
    CPtDisp p;
    EXPECT_EQ(p.m_nStyle, 1);
    EXPECT_EQ(p.m_fSize, 4.0f);
    EXPECT_TRUE(p.m_bSolidBK);
    EXPECT_EQ(p.m_nMSMode, CShape::MS_IDLE);
    // The creating constructor starts in MS_CREATE, with solid set.
    CPtDisp c(nullptr, 3, SColor(1, 2, 3));
    EXPECT_TRUE(c.m_bSolidBK);
    EXPECT_EQ(c.m_nMSMode, CShape::MS_CREATE);

    p.SetSize(0);
    // Zero and negative sizes leave the previous size.
    p.SetSize(-3);
    EXPECT_EQ(p.m_fSize, 4.0f);
    p.SetSize(2.5f);
    EXPECT_EQ(p.m_fSize, 2.5f);

    p.m_pt = CPt2D<double>(2.5, -2.5);
    CPt2D<int> q;
    // GetPoint rounds halves away from zero: 2.5 becomes 3, and -2.5 becomes -3.
    p.GetPoint(&q);
    EXPECT_EQ(q, CPt2D<int>(3, -3));
}

TEST(PtDisp, GeometryAndEditing)
{
    CPtDisp p = Marker(2, 10, 20, 2);
    // The box extends by the size on each side: 10 ± 2 and 20 ± 2.
    EXPECT_EQ(p.BoundingRect(), CRect<double>(8, 18, 12, 22));
    // The position is scaled about the origin: (10, 20) by (-2, 1) gives (-20, 20).
    p.Rescale(-2, 1, CPt2D<double>(0, 0));
    EXPECT_EQ(p.m_pt, CPt2D<double>(-20, 20));
    EXPECT_EQ(p.m_fSize, 3.0f);                                       // times 1.5
    // (-17, 24) lies 3 and 4 away, so its distance is exactly 5, and a distance equal to the
    // tolerance still hits.
    EXPECT_EQ(p.HitTest(CPt2D<double>(-17, 24), 5), CShape::MS_MOVE); // exactly at tol
    EXPECT_EQ(p.HitTest(CPt2D<double>(-17, 24), 4.99), CShape::MS_IDLE);
    CPt2D<double> snap;
    EXPECT_DOUBLE_EQ(p.SnapPoint(CPt2D<double>(-17, 24), &snap), 5);
    EXPECT_EQ(snap, p.m_pt);

    // Creation and dragging make the marker jump to the pointer.
    CRect<double> dirty;
    p.OnMouseCreate(CPt2D<double>(0, 0), &dirty);
    EXPECT_EQ(p.m_pt, CPt2D<double>(0, 0));
    // The union of the old box around (-20, 20) with size 3 and the new box around (0, 0).
    EXPECT_EQ(dirty, CRect<double>(-23, -3, 3, 23));
    int mode = CShape::MS_ROTATE;
    p.OnMouseDrag(CPt2D<double>(5, 5), CPt2D<double>(0, 0), &mode, &dirty);
    // MS_ROTATE leaves the marker where it is.
    EXPECT_EQ(p.m_pt, CPt2D<double>(0, 0));
    mode = CShape::MS_MOVE;
    p.OnMouseDrag(CPt2D<double>(7, 1), CPt2D<double>(6, 0), &mode, &dirty);
    // The marker jumps to the pointer at (7, 1) instead of moving by the delta (1, 1).
    EXPECT_EQ(p.m_pt, CPt2D<double>(7, 1));
}

TEST(PtDisp, DXF)
{
    const std::vector<SLayer> layers = {SLayer(1, "L1")};
    CPtDisp diamond = Marker(4);
    // Style 4 is a closed polyline with y flipped against height 100, so 20 becomes 80, reaching
    // ±2 in y and ±1.4 in x.
    EXPECT_EQ(DXF(diamond, 100, 3, layers), PolylineHead("L1", true, 3) +
                                                "0\nVERTEX\n8\nL1\n10\n10\n20\n82"
                                                "\n0\nVERTEX\n8\nL1\n10\n11.4\n20\n80"
                                                "\n0\nVERTEX\n8\nL1\n10\n10\n20\n78"
                                                "\n0\nVERTEX\n8\nL1\n10\n8.6\n20\n80"
                                                "\n0\nSEQEND\n");
    CPtDisp cross = Marker(1);
    cross.m_nLayer = 5; // beyond the table
    // The cross is two diagonal lines; with colour 0 no group 62 is written.
    EXPECT_EQ(DXF(cross, 100, 0, layers), "0\nLINE\n8\n0\n10\n8\n20\n82\n11\n12\n21\n78\n"
                                          "0\nLINE\n8\n0\n10\n8\n20\n78\n11\n12\n21\n82\n");
    CPtDisp upright = Marker(2);
    // The upright marker is a vertical and a horizontal line, each followed by colour group 62.
    EXPECT_EQ(DXF(upright, 100, 4), "0\nLINE\n8\n0\n10\n10\n20\n82\n11\n10\n21\n78\n62\n4\n"
                                    "0\nLINE\n8\n0\n10\n8\n20\n80\n11\n12\n21\n80\n62\n4\n");
    CPtDisp circle = Marker(3);
    // A CIRCLE entity at the flipped centre, with group 40 holding the size as its radius.
    EXPECT_EQ(DXF(circle, 100, 7, layers), "0\nCIRCLE\n8\nL1\n10\n10\n20\n80\n40\n2\n62\n7\n");
    // Unknown codes are squares in every output.
    for (int code : {0, -1, 9}) {
        CPtDisp sq = Marker(code);
        // The fallback square has half-size 1 around (10, 80).
        EXPECT_EQ(DXF(sq, 100, 0), PolylineHead("0", true, 0) +
                                       "0\nVERTEX\n8\n0\n10\n9\n20\n81\n0\nVERTEX\n8\n0\n10\n11\n20\n81"
                                       "\n0\nVERTEX\n8\n0\n10\n11\n20\n79\n0\nVERTEX\n8\n0\n10\n9\n20\n79"
                                       "\n0\nSEQEND\n")
            << code;
        EXPECT_EQ(EPS(sq), "9 19 2 2 rf\n") << code; // solid with equal colours: the fill alone
    }
}

TEST(PtDisp, EPS)
{
    CPtDisp diamond = Marker(4);
    diamond.m_bkColor = SColor(255, 0, 0);
    // With a different background the diamond is filled in that colour and then stroked in grey 0.
    EXPECT_EQ(EPS(diamond), "1 0 0 sc\n10 18 mt 11.4 20 lt 10 22 lt 8.6 20 lt cp fi\n"
                            "0 sg\n10 18 mt 11.4 20 lt 10 22 lt 8.6 20 lt cp st\n");
    CPtDisp hollow = Marker(0);
    hollow.m_bSolidBK = false;
    // Without solid the square is only stroked, with rs.
    EXPECT_EQ(EPS(hollow), "9 19 2 2 rs\n");
    CPtDisp cross = Marker(1);
    cross.m_bkColor = SColor(255, 0, 0); // strokes never fill nor set colours
    EXPECT_EQ(EPS(cross), "8 18 mt 12 22 lt st 8 22 mt 12 18 lt st\n");
    CPtDisp upright = Marker(2);
    EXPECT_EQ(EPS(upright), "10 18 mt 10 22 lt st 8 20 mt 12 20 lt st\n");
    CPtDisp circle = Marker(3); // solid with equal colours: the fill alone
    // The circle is a full arc that is filled and not stroked.
    EXPECT_EQ(EPS(circle), "newpath 10 20 2 0 360 arc fi\n");
    CPtDisp star = Marker(8, 0, 0, 1000);
    star.m_bSolidBK = false;
    // At size 1000 the coordinates are rounded to whole numbers; the star's ten points alternate
    // between radius 1000 and radius 382, starting straight up at y -1000.
    EXPECT_EQ(EPS(star), "0 -1000 mt 225 -309 lt 951 -309 lt 363 118 lt 588 809 lt\n"
                         "0 382 lt -588 809 lt -363 118 lt -951 -309 lt -225 -309 lt cp st\n");
}

TEST(PtDisp, SVG)
{
    CPtDisp wide = Marker(5);
    wide.m_bSolidBK = false;
    // Style 5 is the diamond lying on its side: ±2 in x and ±1.4 in y.
    EXPECT_EQ(SVG(wide),
              "<polygon points=\"8,20 10,21.4 12,20 10,18.6\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n");
    CPtDisp upright = Marker(2);
    EXPECT_EQ(SVG(upright), "<line x1=\"10\" y1=\"18\" x2=\"10\" y2=\"22\" stroke=\"rgb(0,0,0)\" />\n"
                            "<line x1=\"8\" y1=\"20\" x2=\"12\" y2=\"20\" stroke=\"rgb(0,0,0)\" />\n");
    CPtDisp sq = Marker(0);
    sq.m_bkColor = SColor(0, 0, 255);
    // The square becomes a rect from (9, 19), filled with the background colour.
    EXPECT_EQ(SVG(sq), "<rect x=\"9\" y=\"19\" width=\"2\" height=\"2\" fill=\"rgb(0,0,255)\" "
                       "stroke=\"rgb(0,0,0)\" />\n");
    CPtDisp circle = Marker(3);
    // With equal colours the circle is filled in the line colour.
    EXPECT_EQ(SVG(circle),
              "<circle cx=\"10\" cy=\"20\" r=\"2\" fill=\"rgb(0,0,0)\" stroke=\"rgb(0,0,0)\" />\n");
}
