// Ruler, grid ruler and protractor: their scales in every output and drawn
// under Xvfb; the colour bar, legend, part and image shape layouts.
#include <GL/glew.h>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

#include "shape/ShapeOutput.h"
#include "support/GLFixture.h"
#include "voq/foundation/Color.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/Protractor.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;
using voqtest::Count;

namespace {

// Pi to double precision, for fan angles and rotated grids.
constexpr double kPi = 3.141592653589793;
// White, so drawn lines pass the Lit threshold.
const SColor kWhite(255, 255, 255);

// GL fixture that draws shapes onto a black window and keeps the pixels for the Lit checks.
class Scales : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        voqtest::GLTest::SetUp();
        // Loads the colour tables, which the colour bar test indexes through SColorTable::ppCT.
        SColorTable::Initialize();
    }
    // Clears to black, runs f between PrepareGLWorld and RestoreGLWorld, and stores the window's
    // pixels in px together with their width and height.
    template <class F> void Render(F f)
    {
        w = Env().Width();
        h = Env().Height();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CShape::PrepareGLWorld(CSize2D<int>(w, h));
        f();
        CShape::RestoreGLWorld();
        px = Env().ReadPixels(0, 0, w, h);
    }
    bool Lit(int x, int y) const
    {
        // Rows are stored bottom-up with three bytes a pixel, so y is flipped.
        const unsigned char* p = &px[3 * ((h - 1 - y) * w + x)];
        // A pixel counts as lit when any channel is above 100.
        return p[0] > 100 || p[1] > 100 || p[2] > 100;
    }
    // Lit at the pixel or one of its eight neighbours (lines on integer
    // coordinates may land on either side).
    bool LitNear(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Lit(x + dx, y + dy)) return true;
        return false;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

// Builds a ruler along the segment from (x1, y1) to (x2, y2) with the given unit.
CRuler Ruler(double x1, double y1, double x2, double y2, double unit)
{
    CRuler r;
    r.m_line = CLine2D<double>(x1, y1, x2, y2);
    r.SetUnit(unit);
    return r;
}

// ---------------------------------------------------------------- ruler

TEST_F(Scales, RulerTicksAndLabels)
{
    // A 100-long ruler with unit 10.
    CRuler r = Ruler(0, 0, 100, 0, 10);
    std::vector<CLine2D<double>> ticks;
    std::vector<CTextDisp> labels;
    // Layout hands each tick and each label to the two callbacks in turn.
    r.Layout([&](const CLine2D<double>& l) { ticks.push_back(l); },
             [&](CTextDisp& t) { labels.push_back(t); });
    ASSERT_EQ(ticks.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_NEAR(ticks[i].start.x, 10 * i, 1e-9);
        EXPECT_NEAR(ticks[i].end.x, 10 * i, 1e-9);
        // Ticks run down from the line: 30 long at i = 0 and 10, 20 at the halfway tick, 10
        // elsewhere.
        EXPECT_NEAR(ticks[i].end.y, i % 10 == 0 ? 30 : i == 5 ? 20 : 10, 1e-9) << i;
    }
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].m_strText, "0");
    EXPECT_EQ(labels[1].m_strText, "100");
    // The label's font size is 10 for unit 10, and it sits at y 40, 10 past the end of the long
    // tick.
    EXPECT_EQ(labels[1].m_font.pointSize, 10);
    EXPECT_NEAR(labels[1].m_ptRef.x, 100, 1e-9);
    EXPECT_NEAR(labels[1].m_ptRef.y, 40, 1e-9);

    const CRect<double> b = r.BoundingRect();
    // The bounds reach from x -10 to 120 and from y 0 to 50.
    EXPECT_NEAR(b.left, -10, 1e-9);
    EXPECT_NEAR(b.top, 0, 1e-9);
    EXPECT_NEAR(b.right, 120, 1e-9);
    EXPECT_NEAR(b.bottom, 50, 1e-9);

    // 11 ticks and the line itself in EPS and DXF.
    r.m_bLabel = false;
    // 11 ticks plus the line.
    EXPECT_EQ(Count(voqtest::EPS(r), " lt st\n"), 12);
    EXPECT_EQ(Count(voqtest::DXF(r, 100, 0), "0\nLINE\n"), 12);

    int n = 0;
    // 95 long gives ticks at 0 to 90 only, 10 in all.
    Ruler(0, 0, 95, 0, 10).Layout([&](const CLine2D<double>&) { ++n; }, [](CTextDisp&) {});
    EXPECT_EQ(n, 10);
    n = 0;
    // A ruler of zero length still gives its single 30-long tick.
    Ruler(5, 5, 5, 5, 10)
        .Layout(
            [&](const CLine2D<double>& l) {
                ++n;
                EXPECT_NEAR(l.Length(), 30, 1e-9);
            },
            [](CTextDisp&) {});
    EXPECT_EQ(n, 1);
    r.SetUnit(0);
    // Zero and negative units are ignored, and the unit stays 10.
    r.SetUnit(-3);
    EXPECT_EQ(r.m_dUnit, 10);
    // Unit 0.3: the formula gives size 0, so the label keeps its default.
    Ruler(0, 0, 10, 0, 0.3)
        .Layout([](const CLine2D<double>&) {}, [](CTextDisp& t) { EXPECT_EQ(t.m_font.pointSize, 12); });
}

TEST_F(Scales, RulerDrawnInGL)
{
    CRuler r = Ruler(10, 20, 110, 20, 10);
    r.m_bLabel = false;
    r.SetColor(kWhite);
    Render([&] { r.glDraw(CPt2D<int>(0, 0), 1, 1); });
    EXPECT_TRUE(LitNear(60, 20)); // the line
    EXPECT_TRUE(LitNear(10, 45)); // tick 0, 30 long
    EXPECT_TRUE(LitNear(60, 37)); // tick 5, 20 long
    EXPECT_FALSE(Lit(60, 45));    // ... not 30
    EXPECT_TRUE(LitNear(30, 27)); // tick 2, 10 long
    EXPECT_FALSE(Lit(30, 35));
    EXPECT_FALSE(Lit(35, 25)); // between ticks
}

// ---------------------------------------------------------------- grid ruler

CGridRuler Grid(double cx, double cy, double w, double h, double angle, double unit)
{
    CGridRuler g;
    // Builds a grid ruler over the rotated rectangle, with lines spaced unit apart.
    g.m_rect = CRectRot<double>(cx, cy, w, h, angle);
    g.SetUnit(unit);
    return g;
}

TEST_F(Scales, GridRulerLinesAndLabels)
{
    // A 100 x 50 grid with unit 10: horizontal lines at y 0 to 50 (6) and vertical ones at x 0 to
    // 100 (11).
    CGridRuler g = Grid(50, 25, 100, 50, 0, 10);
    int horizontal = 0, vertical = 0;
    std::vector<CTextDisp> labels;
    g.Layout(
        [&](const CLine2D<double>& l) {
            if (std::fabs(l.start.y - l.end.y) < 1e-9) ++horizontal;
            if (std::fabs(l.start.x - l.end.x) < 1e-9) ++vertical;
        },
        [&](CTextDisp& t) { labels.push_back(t); });
    EXPECT_EQ(horizontal, 6);
    EXPECT_EQ(vertical, 11);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].m_strText, "0");
    EXPECT_NEAR(labels[0].m_ptRef.x, -20, 1e-9); // 20 left of the left edge
    EXPECT_EQ(labels[1].m_strText, "0");
    EXPECT_EQ(labels[2].m_strText, "100");
    EXPECT_NEAR(labels[2].m_ptRef.x, 100, 1e-9);
    // The label sits 35 from the centre line y 25, that is, 10 past the edge.
    EXPECT_NEAR(std::fabs(labels[2].m_ptRef.y - 25), 35, 1e-9); // 10 beyond the edge
    EXPECT_EQ(labels[2].m_font.pointSize, 10);
    // 6 + 11 = 17 strokes.
    EXPECT_EQ(Count(voqtest::EPS(g), " lt st\n"), 17);
    g.m_bLabels = false;
    EXPECT_EQ(Count(voqtest::DXF(g, 100, 0), "0\nLINE\n"), 17);

    // Rotated by 90 degrees the longer offset goes to the other family.
    CGridRuler t = Grid(50, 25, 100, 50, kPi / 2, 10);
    std::vector<double> offsets;
    CLine2D<double> last;
    // Each label is measured from the start of the line handed over just before it.
    t.Layout([&](const CLine2D<double>& l) { last = l; },
             [&](CTextDisp& x) {
                 offsets.push_back(std::hypot(x.m_ptRef.x - last.start.x, x.m_ptRef.y - last.start.y));
             });
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_NEAR(offsets.front(), 10, 1e-9);
    EXPECT_NEAR(offsets.back(), 20, 1e-9);

    // The spacing adds up: ten additions of 0.3 stay below 3, so the line at
    // the far edge is drawn.
    int n = 0;
    // A 3 x 3 grid with unit 0.3 gives one line in each family for every step the loop below
    // counts.
    Grid(1.5, 1.5, 3, 3, 0, 0.3).Layout([&](const CLine2D<double>&) { ++n; }, [](CTextDisp&) {});
    double t3 = 0;
    int expect = 0;
    // Counts the steps with the same repeated additions of 0.3.
    for (; t3 <= 3; t3 += 0.3) ++expect;
    EXPECT_EQ(n, 2 * expect);
    EXPECT_EQ(expect, 11);

    CGridRuler wide = Grid(0, 0, 100, 50, 0, 10);
    wide.SetLineWidth(10);
    const CRect<double> b = wide.BoundingRect();
    // The bounds run from -90 to 60 around a grid that spans -50 to 50.
    EXPECT_NEAR(b.Width(), 150, 1e-9);
    EXPECT_NEAR((b.left + b.right) / 2, -15, 1e-9);
    wide.SetUnit(0);
    wide.SetUnit(-5);
    // NaN is ignored like zero and negative units.
    wide.SetUnit(std::nan(""));
    EXPECT_EQ(wide.m_dUnit, 10);

    int zero = 0, zeroLabels = 0;
    // A zero-size grid gives one line in each family and no labels.
    Grid(5, 5, 0, 0, 0, 10)
        .Layout([&](const CLine2D<double>&) { ++zero; }, [&](CTextDisp&) { ++zeroLabels; });
    EXPECT_EQ(zero, 2);
    EXPECT_EQ(zeroLabels, 0);
}

TEST_F(Scales, GridRulerDrawnInGL)
{
    // Spans x 10 to 110 and y 20 to 80, with lines every 10.
    CGridRuler g = Grid(60, 50, 100, 60, 0, 10);
    g.m_bLabels = false;
    g.SetColor(kWhite);
    Render([&] { g.glDraw(CPt2D<int>(0, 0), 1, 1); });
    EXPECT_TRUE(LitNear(30, 50)); // vertical line x = 30
    EXPECT_TRUE(LitNear(55, 40)); // horizontal line y = 40
    // (35, 45) falls between the lines.
    EXPECT_FALSE(Lit(35, 45));
    EXPECT_FALSE(Lit(5, 45)); // left of the grid
}

// ---------------------------------------------------------------- protractor

TEST_F(Scales, ProtractorScale)
{
    // A half circle of radius 100 about the origin, angles from 0 to pi. The line width starts at
    // 0.
    CProtractor p(CFan<double>(0, 0, 100, 0, kPi), kWhite, false);
    EXPECT_EQ(p.m_nLineWidth, 0);
    int ticks = 0, inner = 0, centre = 0;
    std::vector<CTextDisp> labels;
    std::vector<double> tickLen;
    p.Layout(
        [&](const CLine2D<double>& l, bool atCentre) {
            // The callback's flag marks the centre lines, which are 20 long.
            if (atCentre) {
                ++centre;
                EXPECT_NEAR(l.Length(), 20, 1e-9);
            } else if (std::fabs(Distance(l.start, CPt2D<double>(0, 0)) - 20) < 1e-6) {
                ++inner;
                EXPECT_NEAR(Distance(l.end, CPt2D<double>(0, 0)), 80, 1e-6);
            } else {
                // Any other line is a tick ending on the rim at 100.
                tickLen.push_back(l.Length());
                EXPECT_NEAR(Distance(l.end, CPt2D<double>(0, 0)), 100, 1e-6);
                ++ticks;
            }
        },
        [&](CTextDisp& t) { labels.push_back(t); });
    EXPECT_EQ(ticks, 180);
    EXPECT_EQ(inner, 18);
    EXPECT_EQ(centre, 2);
    // Tick lengths: 6 at tick 0, 4 at tick 5, and 2 at tick 7 as an ordinary tick.
    EXPECT_NEAR(tickLen[0], 6, 1e-9);
    EXPECT_NEAR(tickLen[5], 4, 1e-9);
    EXPECT_NEAR(tickLen[7], 2, 1e-9);
    ASSERT_EQ(labels.size(), 18u);
    EXPECT_EQ(labels[17].m_strText, "170");
    // Labels use font size 4 and sit 87 from the centre; the last one reads 170.
    EXPECT_EQ(labels[0].m_font.pointSize, 4);
    EXPECT_NEAR(Distance(labels[3].m_ptRef, CPt2D<double>(0, 0)), 87, 1e-6);
    // 180 ticks, 18 inner lines, 2 centre lines; labels write no strokes.
    EXPECT_EQ(Count(voqtest::EPS(p), " lt st\n"), 200);
    EXPECT_EQ(Count(voqtest::DXF(p, 100, 0), "0\nLINE\n"), 200);

    // Calls the base fan's BoundingRect explicitly, to compare the protractor's own bounds with
    // the fan's.
    const CRect<double> fb = p.CFanDisp::BoundingRect();
    const CRect<double> pb = p.BoundingRect();
    // The protractor's bounds reach 2 further than the fan's on each side.
    EXPECT_NEAR(pb.left, fb.left - 2, 1e-9);
    EXPECT_NEAR(pb.bottom, fb.bottom + 2, 1e-9);

    int small = 0;
    // At radius 20 no labels are laid out.
    CProtractor(CFan<double>(0, 0, 20, 0, kPi), kWhite, false)
        .Layout([](const CLine2D<double>&, bool) {}, [&](CTextDisp&) { ++small; });
    EXPECT_EQ(small, 0);

    int none = 0, centres = 0;
    // With both angle arguments 1 there are no ticks or inner lines, only the two centre lines.
    CProtractor(CFan<double>(0, 0, 100, 1, 1), kWhite, false)
        .Layout([&](const CLine2D<double>&, bool c) { (c ? centres : none)++; }, [](CTextDisp&) {});
    EXPECT_EQ(none, 0);
    EXPECT_EQ(centres, 2);

    // Through angle 0: tick 10 of a sweep from 350 degrees points along +x.
    CProtractor wrap(CFan<double>(0, 0, 100, 350 * kPi / 180, 15 * kPi / 180), kWhite, false);
    std::vector<CLine2D<double>> segs;
    wrap.Layout(
        [&](const CLine2D<double>& l, bool c) {
            if (!c) segs.push_back(l);
        },
        [](CTextDisp&) {});
    // tick 0, inner 0, ticks 1..9, tick 10 at index 11
    ASSERT_GT(segs.size(), 11u);
    // 350 + 10 = 360 degrees, so the tick ends at (100, 0).
    EXPECT_NEAR(segs[11].end.x, 100, 1e-6);
    EXPECT_NEAR(segs[11].end.y, 0, 1e-6);
}

TEST_F(Scales, ProtractorDrawnInGL)
{
    CProtractor p(CFan<double>(80, 100, 75, 0, kPi), kWhite, false);
    Render([&] { p.glDraw(CPt2D<int>(0, 0), 1, 1); });
    // Tick 0 runs from x 150.5 to 155 on the line y 100.
    EXPECT_TRUE(LitNear(153, 100)); // tick 0 along +x, 4.5 long at the rim
    // Tick 90 runs from y 25 to 29.5.
    EXPECT_TRUE(LitNear(80, 27));   // tick 90 points up (y down)
    EXPECT_TRUE(LitNear(80, 50));   // inner line 90, radius 15 to 60
    EXPECT_FALSE(Lit(80, 92));      // inside radius 15 nothing but the centre lines
    EXPECT_TRUE(LitNear(84, 100));  // centre line toward the start
    EXPECT_FALSE(Lit(80, 115));     // below the centre: the sweep is the upper half
}

// ---------------------------------------------------------------- colour bar and legend

TEST_F(Scales, ColorbarLayout)
{
    CColorbar bar;
    // A 20 x 100 bar using colour table 0.
    bar.SetSize(CSize2D<int>(20, 100));
    bar.SetColorTable(0);
    bar.PrepareComponents();
    // 69 components: the frame at index 0, 64 colour strips, then 4 labels.
    ASSERT_EQ(bar.Count(), 69);
    const CRectDisp* s1 = dynamic_cast<const CRectDisp*>(bar.GetPtr(1));
    ASSERT_NE(s1, nullptr);
    // Each strip is 100 / 64 = 1.5625 high. Strip 1 lies at the bottom and takes the table's first
    // colour.
    EXPECT_DOUBLE_EQ(s1->m_rect.top, 98.4375);
    EXPECT_DOUBLE_EQ(s1->m_rect.bottom, 100);
    EXPECT_EQ(s1->m_bkColor, SColorTable::ppCT[0][0]);
    EXPECT_TRUE(s1->m_bSolidBK);
    const CRectDisp* s64 = dynamic_cast<const CRectDisp*>(bar.GetPtr(64));
    EXPECT_DOUBLE_EQ(s64->m_rect.top, 0);
    EXPECT_DOUBLE_EQ(s64->m_rect.bottom, 1.5625);
    EXPECT_EQ(s64->m_color, SColorTable::ppCT[0][251]);
    const char* texts[] = {"0", "0.333", "0.667", "1"};
    // Labels for 0, 1/3, 2/3 and 1 sit 5 right of the bar, at heights 100 down to 0, printed to
    // three decimals.
    const double ys[] = {100, 200.0 / 3, 100.0 / 3, 0};
    for (int j = 0; j < 4; ++j) {
        const CTextDisp* t = dynamic_cast<const CTextDisp*>(bar.GetPtr(65 + j));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_strText, texts[j]);
        EXPECT_DOUBLE_EQ(t->m_ptRef.x, 25);
        EXPECT_NEAR(t->m_ptRef.y, ys[j], 1e-9);
    }
    const CRectDisp* frame = dynamic_cast<const CRectDisp*>(bar.GetPtr(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->m_bSolidBK);
    // The solid frame reaches past x 25 so that it covers the labels too.
    EXPECT_GT(frame->m_rect.right, 25);

    // A copy keeps the size and table and lays out the same 69 components.
    CColorbar copy(bar);
    copy.PrepareComponents();
    EXPECT_EQ(copy.Count(), 69);
    EXPECT_EQ(copy.m_size.cy, 100);

    bar.SetSize(CSize2D<int>(0, 10));
    bar.SetFontSize(0);
    bar.PrepareComponents();
    // At height 10 and font size 0: the frame plus 10 strips, each 1 high, and no labels.
    EXPECT_EQ(bar.Count(), 11);
    EXPECT_DOUBLE_EQ(dynamic_cast<const CRectDisp*>(bar.GetPtr(1))->m_rect.top, 9);
    bar.SetColorTable(-5);
    // Tables below 0 or at 14 are rejected and stored as -1.
    EXPECT_EQ(bar.m_nColorTable, -1);
    bar.SetColorTable(14);
    EXPECT_EQ(bar.m_nColorTable, -1);
    bar.PrepareComponents();
    // Without a table only 2 components are left.
    EXPECT_EQ(bar.Count(), 2);
    bar.SetSize(CSize2D<int>(-1, -1));
    // A negative size gives width 20.
    EXPECT_EQ(bar.m_size.cx, 20);
}

TEST_F(Scales, LegendLayout)
{
    const SFontInfo font(12, 70, 90, 400, "Times New Roman");
    const SColor black(0, 0, 0);
    CLegend leg;
    // One item with a box, a line and a point marker, inside a framed legend.
    leg.AddItem("first", black, font, true, black, 3, 4, true, black, 0, 1, true, black, true, kWhite);
    // Frame, text, box, line, point.
    ASSERT_EQ(leg.Count(), 5);
    EXPECT_NE(dynamic_cast<CRectRotDisp*>(leg.GetPtr(0)), nullptr);
    const CTextDisp* t = dynamic_cast<const CTextDisp*>(leg.GetPtr(1));
    ASSERT_NE(t, nullptr);
    // The sample column runs from 0 to 44 with its centre at 22, and the text starts 5 to the
    // right of it, at 49.
    EXPECT_NEAR(t->BoundingRect().left, 49, 1e-9);
    const CRectRotDisp* box = dynamic_cast<const CRectRotDisp*>(leg.GetPtr(2));
    EXPECT_NEAR(box->m_rect.center.x, 22, 1e-9);
    const CLineDisp* ln = dynamic_cast<const CLineDisp*>(leg.GetPtr(3));
    EXPECT_NEAR(ln->m_line.start.x, 0, 1e-9);
    EXPECT_NEAR(ln->m_line.end.x, 44, 1e-9);
    EXPECT_NEAR(dynamic_cast<const CPtDisp*>(leg.GetPtr(4))->m_pt.x, 22, 1e-9);
    // The frame is a rotated rectangle with corner radius 10.
    EXPECT_EQ(dynamic_cast<const CRectRotDisp*>(leg.GetPtr(0))->m_dRadius, 10);

    const CRect<double> frame1 = leg.BoundingRect();
    const double row1 = t->BoundingRect().Height();
    const double y1 = t->m_ptRef.y;
    // An item with no sample adds only its text.
    leg.AddItem("second", black, font, false, black, 0, 0, false, black, 0, 1, false, black, false, black);
    ASSERT_EQ(leg.Count(), 6);
    const CTextDisp* t1 = dynamic_cast<const CTextDisp*>(leg.GetPtr(1));
    const CTextDisp* t2 = dynamic_cast<const CTextDisp*>(leg.GetPtr(5));
    ASSERT_NE(t2, nullptr);
    // Rows are spaced by half of each text's height plus 5.
    EXPECT_NEAR(t2->m_ptRef.y - t1->m_ptRef.y, row1 / 2 + 5 + t2->BoundingRect().Height() / 2, 1e-6);
    // The new layout's origin sits at the first frame's top-left corner.
    EXPECT_NEAR(t1->m_ptRef.y, y1 + frame1.top, 1e-6);

    CLegend big;
    // A sample size of 30 widens the column to 60, moving its centre to 30 and the text to 65.
    big.AddItem("wide", black, font, true, black, 3, 30, false, black, 0, 1, false, black, false, black);
    EXPECT_NEAR(dynamic_cast<const CTextDisp*>(big.GetPtr(1))->BoundingRect().left, 65, 1e-9);
    EXPECT_NEAR(dynamic_cast<const CPtDisp*>(big.GetPtr(2))->m_pt.x, 30, 1e-9);
}

// ---------------------------------------------------------------- part

CRingDisp* Region(double w, double h, const SColor& bk)
{
    // A filled w x h rectangle starting at the origin, in background colour bk, used as a part's
    // region.
    CRingDisp* r =
        new CRingDisp(CRing2D<double>(std::vector<CPt2D<double>>{{0, 0}, {w, 0}, {w, h}, {0, h}}), bk, true);
    return r;
}

CTextDisp* Label(const wxString& s, double x, double y)
{
    // A centred black text at (x, y), to be added to a part.
    return new CTextDisp(s, CPt2D<double>(x, y), 0, HA_CENTER, VA_CENTER, SFontInfo(12, 70, 90, 400, "Arial"),
                         SColor(0, 0, 0), false);
}

TEST_F(Scales, PartNameMarksAndLayers)
{
    CPart p;
    p.Add(Region(10, 10, SColor()));
    p.Add(Label("A", 0, 0));
    p.Add(Label("B", 10, 20));
    // The name joins the part's texts in order.
    EXPECT_EQ(p.GetName(), "AB");
    p.SetName("N");
    // SetName replaces both texts with one, placed at (5, 10).
    ASSERT_EQ(p.Count(), 2);
    const CTextDisp* t = dynamic_cast<const CTextDisp*>(p.GetPtr(1));
    EXPECT_EQ(t->m_strText, "N");
    EXPECT_DOUBLE_EQ(t->m_ptRef.x, 5);
    EXPECT_DOUBLE_EQ(t->m_ptRef.y, 10);
    EXPECT_DOUBLE_EQ(p.GetArea(), 100);
    EXPECT_TRUE(p.PtIn(CPt2D<double>(5, 5)));
    // On the outline gives mode 2.
    EXPECT_EQ(p.HitTest(CPt2D<double>(5, 0.5), 1), 2); // on the outline

    CPart q;
    q.Add(Region(100, 20, SColor(0, 0, 128)));
    q.SetName("AB");
    const CTextDisp* n = dynamic_cast<const CTextDisp*>(q.GetPtr(1));
    ASSERT_NE(n, nullptr);
    // On the 100 x 20 region a short name gets size 14 in white on dark blue.
    EXPECT_EQ(n->m_font.pointSize, 14);
    EXPECT_EQ(n->m_color, kWhite);
    CPart q2;
    q2.Add(Region(100, 20, SColor(255, 255, 0)));
    q2.SetName("ABCDEFGHIJ");
    n = dynamic_cast<const CTextDisp*>(q2.GetPtr(1));
    // A ten-letter name gets size 10 in black on yellow.
    EXPECT_EQ(n->m_font.pointSize, 10);
    EXPECT_EQ(n->m_color, SColor(0, 0, 0));

    CPart l;
    l.Add(Region(10, 10, SColor()));
    l.Add(new CPolyDisp({{0, 0}, {1, 1}}, false, SColor(), true));
    l.Add(Label("T", 0, 0));
    l.SetMark(1);
    l.SetMark(7);
    // SetLayer moves the part and its region to layer 3. The mark and the text keep layer 0 until
    // their own setters run.
    l.SetLayer(3);
    EXPECT_EQ(l.GetPtr(0)->m_nLayer, 3);
    EXPECT_EQ(l.GetPtr(1)->m_nLayer, 0);
    EXPECT_EQ(l.GetPtr(2)->m_nLayer, 0);
    EXPECT_EQ(l.m_nLayer, 3);
    l.SetMarkLayer(4);
    l.SetTextLayer(5);
    EXPECT_EQ(l.GetPtr(1)->m_nLayer, 4);
    EXPECT_EQ(l.GetPtr(2)->m_nLayer, 5);

    CPart none;
    none.Add(Label("x", 0, 0));
    CRing2D<double> ring;
    // A part without a region yields no ring and is never hit.
    EXPECT_FALSE(none.GetRing(&ring));
    EXPECT_EQ(none.HitTest(CPt2D<double>(0, 0), 100), 0);
}

TEST_F(Scales, PartWritersSkipTheRegionAndClosedOutlinesAreNotDrawn)
{
    CPart p;
    p.Add(Region(10, 10, SColor()));
    p.Add(new CPolyDisp({{0, 0}, {5, 0}, {5, 5}}, true, SColor(), true));
    const std::string dxf = voqtest::DXF(p, 100, 0);
    // The region is not written, only the closed outline.
    EXPECT_EQ(Count(dxf, "POLYLINE"), 1); // the closed outline only
}

TEST_F(Scales, ListOperationsOnPartsAndTexts)
{
    std::vector<CShape*> list;
    CGroupDisp* texts = new CGroupDisp();
    texts->Add(Label("a", 0, 0));
    texts->Add(Label("b", 0, 0));
    list.push_back(texts);
    list.push_back(new CLineDisp());
    // DeleteText drops the group made only of texts and keeps the line.
    CShape::DeleteText(&list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(dynamic_cast<CLineDisp*>(list[0]), nullptr);

    CPart* part = new CPart();
    part->Add(Region(10, 10, SColor()));
    part->Add(new CPolyDisp({{0, 0}, {1, 1}}, false, SColor(), true));
    part->Add(Label("t", 0, 0));
    part->SetInfo("info", 5);
    list.push_back(part);
    CPart* other = new CPart();
    other->Add(Label("x", 0, 0));
    other->m_nLayer = 2;
    list.push_back(other);
    std::vector<CRing2D<double>> rings(1);
    // Layer -1 takes every part, and the vector grows to 3. A part without a region adds an empty
    // ring.
    EXPECT_EQ(CShape::ExtractRingOfPart(list, -1, &rings), 3);
    EXPECT_DOUBLE_EQ(rings[1].Area(), 100);
    EXPECT_TRUE(rings[2].ORim().empty());
    // Layer 2 adds only the part on that layer.
    EXPECT_EQ(CShape::ExtractRingOfPart(list, 2, &rings), 4);

    CShape::DeletePart(0, &list);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_EQ(list[1], part);
    // After DeletePart(0) that part keeps 2 members and loses its info.
    EXPECT_EQ(part->Count(), 2);
    EXPECT_EQ(part->m_pInfo, nullptr);
    CShape::DeletePart(-1, &list); // the one-member part gives way to its text
    EXPECT_NE(dynamic_cast<CTextDisp*>(list[2]), nullptr);
    for (CShape* s : list) delete s;
}

// ---------------------------------------------------------------- image shape

TEST_F(Scales, ImageShape)
{
    // A 40 x 20 float image, black on the left half and 1.0 on the right half.
    CFltImg img(40, 20, 0.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) img.Data()[y * 40 + x] = 1.0f;
    img.FloatDataChanged();
    CImgDisp shape(img, CRect<double>(10, 10, 50, 30), kWhite);
    // At scale 2 the rectangle 10 to 50 by 10 to 30 covers pixels 20 to 100 by 20 to 60.
    Render([&] { shape.glDraw(CPt2D<int>(0, 0), 2, 2); });
    EXPECT_TRUE(Lit(90, 40));   // right half, white
    EXPECT_TRUE(Lit(98, 58));   // near the picture's bottom-right corner
    EXPECT_FALSE(Lit(30, 40));  // left half, black
    EXPECT_FALSE(Lit(102, 40)); // beyond its right edge
    EXPECT_FALSE(Lit(90, 62));  // below it

    shape.m_bSolidBK = true;
    EXPECT_EQ(shape.HitTest(CPt2D<double>(30, 20), 1), 2);
    // After HitTest the test expects the solid flag cleared.
    EXPECT_FALSE(shape.m_bSolidBK);
    EXPECT_EQ(voqtest::SVG(shape), "");
    EXPECT_NE(voqtest::EPS(shape).size(), 0u);

    CImgDisp::ResetShpFileName("/nonexistent-folder/plan.shp");
    // Resetting the shape file name sets the image counter back to 0.
    EXPECT_EQ(CImgDisp::s_nIdx, 0);
    CImgDisp missing(CRectDisp(CRect<double>(0, 0, 5, 5), kWhite, true, 0), true, "a.png");
    EXPECT_TRUE(missing.m_image.IsEmpty());
    EXPECT_EQ(missing.HitTest(CPt2D<double>(2, 2), 0.5), 2);
    CRectDisp plain(CRect<double>(0, 0, 5, 5), kWhite, true, 0);
    // Without an image it hits and writes EPS like a plain rectangle.
    EXPECT_EQ(voqtest::EPS(missing), voqtest::EPS(plain));
    // A name with a space and a non-ASCII letter passes; path separators and dot names do not.
    EXPECT_TRUE(CImgDisp::PlainFileName(wxString::FromUTF8("bild ä.png")));
    EXPECT_FALSE(CImgDisp::PlainFileName("a/b.png"));
    EXPECT_FALSE(CImgDisp::PlainFileName("a\\b.png"));
    EXPECT_FALSE(CImgDisp::PlainFileName(".."));
    EXPECT_FALSE(CImgDisp::PlainFileName("."));
}

} // namespace
