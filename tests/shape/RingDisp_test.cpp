/*
 * Unit tests for CRingDisp, a region made of an outer rim and holes. The tests show a flat point
 * list split into rims by the counts array, with inconsistent counts, missing counts and short
 * bulge lists each giving an empty region. Bulges are kept per rim alongside the sampled outline
 * and follow rescales and offsets. They also cover the DXF, SVG and EPS text with even-odd
 * filling, hit modes for edges, vertices and the hole, vertex-only snapping, vertex and move
 * drags, and filling through a wxWidgets device context that leaves the hole empty.
 */
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/shape/RingDisp.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CRing2D;
using VOQ::CRingDisp;
using VOQ::CShape;
using VOQ::SColor;
using namespace voqtest;

namespace {

using Pts = std::vector<CPt2D<double>>;

// A 10 x 10 square with a triangular hole.
const Pts kSquareWithHole = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {4, 2}, {4, 4}};
// Four points for the outer square, then three for the triangular hole.
const int kCounts[2] = {4, 3};

// The boolean passed true does not turn on solid filling; m_bSolidBK stays false.
CRingDisp SquareWithHole() { return CRingDisp(kSquareWithHole, kCounts, 2, SColor(0, 0, 0), true); }

} // namespace

TEST(RingDisp, RimsFromCounts)
{
    CRingDisp r = SquareWithHole();
    EXPECT_EQ(r.m_ring.ORim().size(), 4u);
    ASSERT_EQ(r.m_ring.CountIRim(), 1);
    EXPECT_EQ(r.m_ring.IRim(0), (Pts{{2, 2}, {4, 2}, {4, 4}}));
    // The hole's first vertex gives mode 15, the mode the drag test later uses to move it.
    EXPECT_EQ(r.HitTest(CPt2D<double>(2, 2), 0.5), 15); // the hole's first vertex
    EXPECT_FALSE(r.m_bSolidBK);

    // Counts that do not fit the points build an empty region.
    const int negative[2] = {4, -1};
    // 4 + 4 = 8 needs more than the seven points available.
    const int tooMany[2] = {4, 4};
    const int* bad[] = {negative, tooMany};
    for (const int* counts : bad)
        EXPECT_EQ(CRingDisp(kSquareWithHole, counts, 2, SColor(0, 0, 0), true).m_ring.CountVtx(), 0);
    // Zero rims and a null counts pointer each give an empty region as well.
    EXPECT_EQ(CRingDisp(kSquareWithHole, kCounts, 0, SColor(0, 0, 0), true).m_ring.CountVtx(), 0);
    EXPECT_EQ(CRingDisp(kSquareWithHole, nullptr, 2, SColor(0, 0, 0), true).m_ring.CountVtx(), 0);
    const std::vector<double> shortBulges(6, 0.0);
    // Six bulges for seven points also give an empty region.
    EXPECT_EQ(CRingDisp(kSquareWithHole, shortBulges, kCounts, 2, SColor(0, 0, 0), true).m_ring.CountVtx(),
              0);

    CRing2D<float> rf(std::vector<CPt2D<float>>{{0, 0}, {1, 0}, {1, 1}});
    rf.AddIRim(std::vector<CPt2D<float>>{{0.25f, 0.5f}});
    // A float ring converts to double: four vertices, with the hole point 0.25, 0.5 exact.
    CRingDisp from(rf, SColor(0, 0, 0), false);
    EXPECT_EQ(from.m_ring.CountVtx(), 4);
    EXPECT_EQ(from.m_ring.IRim(0)[0], CPt2D<double>(0.25, 0.5));
}

TEST(RingDisp, BulgesPerRim)
{
    std::vector<double> bulges = {0, 0, 0, 0, 0.5, 0, 0};
    CRingDisp r(kSquareWithHole, bulges, kCounts, 2, SColor(0, 0, 0), true);
    // A rim whose bulges are all zero keeps none, so it returns null.
    EXPECT_EQ(r.RimBulges(0), nullptr); // the outer rim is plain
    ASSERT_NE(r.RimBulges(1), nullptr);
    // Bulge 0.5 on the hole's first vertex turns that edge into an arc, sampled as extra points in
    // the ring used for drawing.
    EXPECT_GT(r.m_ring.IRim(0).size(), 3u); // the arc sampled into the drawn hole
    const std::string dxf = DXF(r, 0, 0);
    // The hole first, from its own vertices with its bulge; then the outer rim.
    const std::string head = PolylineHead("0", true, 0);
    // With height 0 each y is written negated. The hole's polyline holds its original three
    // vertices with the bulge in group 42.
    EXPECT_EQ(dxf, head +
                       "0\nVERTEX\n8\n0\n10\n2\n20\n-2\n42\n0.5\n0\nVERTEX\n8\n0\n10\n4\n20\n-2\n"
                       "0\nVERTEX\n8\n0\n10\n4\n20\n-4\n0\nSEQEND\n" +
                       head +
                       "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n"
                       "0\nVERTEX\n8\n0\n10\n10\n20\n-10\n0\nVERTEX\n8\n0\n10\n0\n20\n-10\n0\nSEQEND\n");
    // Scaling y by -1 reverses the arc's direction, so the bulge changes sign. The kept vertex (4,
    // 2) becomes (8, -2).
    r.Rescale(2, -1, CPt2D<double>(0, 0));
    EXPECT_EQ((*r.RimBulges(1))[0], -0.5);
    EXPECT_EQ(r.m_vvBulgeVtx[1][1], CPt2D<double>(8, -2));
    // Offset moves the kept bulge vertices along with the ring: (8, -2) to (9, -1), and the outer
    // (10, 0) scaled to (20, 0) and then to (21, 1).
    r.Offset(CPt2D<double>(1, 1));
    EXPECT_EQ(r.m_vvBulgeVtx[1][1], CPt2D<double>(9, -1));
    EXPECT_EQ(r.m_ring.ORim()[1], CPt2D<double>(21, 1));
}

TEST(RingDisp, OutputBytes)
{
    const Pts pts = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {0, 0}, {1, 0}, {1, 1}};
    CRingDisp r(pts, kCounts, 2, SColor(0, 0, 0), true);
    // Each rim's subpath repeats its first point after M, holes come before the outer rim, and
    // fill-rule evenodd leaves the hole unfilled.
    EXPECT_EQ(SVG(r), "<path d=\"M 0 0 L 0 0 L 1 0 L 1 1Z M -5 -5 L -5 -5 L 5 -5 L 5 5 L -5 5Z \" "
                      "fill-rule=\"evenodd\" fill=\"none\" stroke=\"rgb(0,0,0)\" />\n\n");
    // EPS puts both rims in one path; hollow, it is stroked once.
    EXPECT_EQ(EPS(r), "-5 -5 mt\n5 -5 lt\n5 5 lt\n-5 5 lt cp\n0 0 mt\n1 0 lt\n1 1 lt cp st\n");
    r.m_bSolidBK = true; // equal colours: the fill pass alone
    // eofill fills by the even-odd rule, so the hole stays open.
    EXPECT_EQ(EPS(r), "-5 -5 mt\n5 -5 lt\n5 5 lt\n-5 5 lt cp\n0 0 mt\n1 0 lt\n1 1 lt cp eofill\n");
    r.m_bkColor = SColor(128, 128, 128);
    const std::string eps = EPS(r);
    // 128 / 255 = 0.501961, written as grey first. Then one even-odd fill, one switch to grey 0
    // and one stroke.
    EXPECT_EQ(eps.find("0.501961 sg\n"), 0u);
    EXPECT_EQ(Count(eps, " eofill\n"), 1);
    EXPECT_EQ(Count(eps, "0 sg\n"), 1);
    EXPECT_EQ(Count(eps, " st\n"), 1);
}

TEST(RingDisp, HitSnapAndDrag)
{
    CRingDisp r = SquareWithHole();
    // (3, 1.8) is 0.2 from the hole's edge y = 2.
    EXPECT_EQ(r.HitTest(CPt2D<double>(3, 1.8), 0.5), CShape::MS_MOVE); // near the hole's edge
    EXPECT_EQ(r.HitTest(CPt2D<double>(7, 7), 0.5), CShape::MS_IDLE);
    EXPECT_EQ(r.HitTest(CPt2D<double>(0.2, 0), 0.5), CShape::MS_VERTEX);
    r.m_bSolidBK = true;
    EXPECT_EQ(r.HitTest(CPt2D<double>(7, 7), 0.5), CShape::MS_MOVE);
    // (3.5, 2.5) lies inside the hole and at least 0.5 from its edges, so even a solid region
    // misses it.
    EXPECT_EQ(r.HitTest(CPt2D<double>(3.5, 2.5), 0.1), CShape::MS_IDLE); // inside the hole
    CPt2D<double> s;
    // (0, 0) and (10, 0) are both sqrt(25 + 400) away, and the earlier vertex wins.
    EXPECT_EQ(r.SnapPoint(CPt2D<double>(5, -20), &s), std::sqrt(425.0));
    EXPECT_EQ(s, CPt2D<double>(0, 0)); // never an edge midpoint; ties to the earlier vertex
    CRingDisp empty(Pts{}, kCounts, 0, SColor(0, 0, 0), true);
    // An empty region returns the largest double.
    EXPECT_EQ(empty.SnapPoint(CPt2D<double>(0, 0), &s), 1.7976931348623157e308);

    CRect<double> dirty;
    int mode = 15;
    // Mode 15 moves the hole's first vertex from (2, 2) to the pointer (3, 3).
    r.OnMouseDrag(CPt2D<double>(3, 3), CPt2D<double>(2, 2), &mode, &dirty);
    EXPECT_EQ(r.m_ring.IRim(0)[0], CPt2D<double>(3, 3));
    EXPECT_EQ(dirty, CRect<double>(-2, -2, 12, 12)); // widened by 2 for the handles
    mode = 18;
    // With mode 18 that vertex does not move.
    r.OnMouseDrag(CPt2D<double>(1, 1), CPt2D<double>(3, 3), &mode, &dirty);
    EXPECT_EQ(r.m_ring.IRim(0)[0], CPt2D<double>(3, 3));
    mode = CShape::MS_MOVE;
    // A move shifts every vertex by the pointer's step, so (0, 0) goes to (1, 1).
    r.OnMouseDrag(CPt2D<double>(1, 1), CPt2D<double>(0, 0), &mode, &dirty);
    EXPECT_EQ(r.m_ring.ORim()[0], CPt2D<double>(1, 1));
}

class RingDispGL : public voqtest::GLTest {};

TEST_F(RingDispGL, DeviceContext)
{
    wxBitmap bmp(40, 40, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    const Pts pts = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const int counts[2] = {4, 4};
    // Outer square 0 to 30, square hole 10 to 20, drawn with origin (5, 5) at scale 1.
    CRingDisp r(pts, counts, 2, SColor(0, 0, 0), false);
    EXPECT_FALSE(r.Draw(&dc, CPt2D<int>(5, 5), 1, 1));
    // Two points cannot fill the counts, and the outer rim is then forced to two vertices.
    CRingDisp thin(Pts{{0, 0}, {30, 30}}, counts, 1, SColor(0, 0, 0), false);
    thin.m_ring.ORim().resize(2);
    EXPECT_FALSE(thin.Draw(&dc, CPt2D<int>(0, 0), 1, 1)); // under 3 vertices: nothing
    dc.SelectObject(wxNullBitmap);
    const wxImage img = bmp.ConvertToImage();
    // Pixel (10, 10) is shape point (5, 5) inside the fill. Pixel (20, 20) is (15, 15) inside the
    // hole. Pixel (38, 38) lies past the edge at 35.
    EXPECT_EQ(img.GetRed(10, 10), 255); // filled
    EXPECT_EQ(img.GetRed(20, 20), 0);   // the hole stays empty
    EXPECT_EQ(img.GetRed(38, 38), 0);
}
