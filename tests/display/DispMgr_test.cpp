/*
 * Tests CDispMgr as a list container and shape factory, without drawing or input: copying, the
 * Clear codes, who owns inserted shapes, moving shapes between managers, the Add and Get pairs,
 * grouping, order within the list, duplication, the colour bar and transforms of the whole list.
 * FillRects and LeftOf work as a pair. Rectangle i is built with left edge i, so reading a left
 * edge back tells which original shape now sits at an index after reordering, deleting or
 * grouping. Each test builds its own managers, so no state passes between tests.
 */
#include <climits>
#include <gtest/gtest.h>
#include <vector>

#include "voq/display/DispMgr.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/Colorbar.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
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

namespace {

// A manager holding n rectangles; rectangle i has left edge i.
void FillRects(CDispMgr* m, int n)
{
    for (int i = 0; i < n; ++i) m->AddRect(CRect<double>(i, 0, i + 1, 1), SColor(1, 2, 3), true);
}

// Casts without a check, so index i must hold a CRectDisp; call it only on lists built from
// rectangles.
double LeftOf(const CDispMgr& m, int i) { return dynamic_cast<const CRectDisp*>(m.GetPtr(i))->m_rect.left; }

std::vector<CPt2D<double>> Square(double x, double y)
{
    return {CPt2D<double>(x, y), CPt2D<double>(x + 1, y), CPt2D<double>(x + 1, y + 1),
            CPt2D<double>(x, y + 1)};
}

} // namespace

TEST(DispMgr, DefaultsCopyAndAssignment)
{
    CDispMgr m;
    // A fresh manager has no canvas size, a white canvas, grid size 1, snapping on and no
    // selection.
    EXPECT_EQ(m.m_dCanvWidth, 0);
    EXPECT_EQ(m.m_canvColor, SColor(255, 255, 255));
    EXPECT_EQ(m.m_dGridSize, 1.0);
    EXPECT_TRUE(m.m_bSnap);
    EXPECT_EQ(m.GetSel(), -1);

    m.SetCanvSize(200.0, 100.0);
    m.SetGridSize(2);
    SLayer layers[2] = {SLayer(1, "A"), SLayer(2, "B")};
    m.SetLayerTable(layers, 2);
    FillRects(&m, 3);
    m.SetSel(1);
    // The copy carries the shapes, selection, layer table and grid size, and holds its own shape
    // objects.
    CDispMgr c(m);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.GetSel(), 1);
    EXPECT_EQ(c.m_vLayer.size(), 2u);
    EXPECT_EQ(c.m_dGridSize, 2);
    EXPECT_NE(c.GetPtr(0), m.GetPtr(0)); // deep copy
    EXPECT_EQ(LeftOf(c, 2), 2);

    CDispMgr a;
    FillRects(&a, 5);
    // Assignment drops the five shapes that a held and takes m's three.
    a = m;
    EXPECT_EQ(a.Count(), 3);
    a = a; // self-assignment keeps everything
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.m_dCanvWidth, 200);
}

TEST(DispMgr, ClearCodes)
{
    struct Case {
        int code, sel, count, expectCount, expectSel;
        bool acts;
    };
    // Each row is code, selection before, count before, count after, selection after, and whether
    // Clear acts. Codes -1, -2 and -3 empty the list, and only -1 also drops the layer table. A
    // code from 0 to count - 1 deletes that shape. A selection above the deleted shape moves down
    // one. A selected index is kept while a shape still fills it (1 of 3), and otherwise falls to
    // the new last index (2 of 3 gives 1, 0 of 1 gives -1). Codes -4 and 3 are out of range and
    // change nothing.
    const Case cases[] = {
        {-1, 1, 3, 0, -1, true}, {-2, 1, 3, 0, -1, true}, {-3, 2, 3, 0, -1, true}, {1, 1, 3, 2, 1, true},
        {1, 2, 3, 2, 1, true},   {1, 0, 3, 2, 0, true},   {2, 2, 3, 2, 1, true},   {0, 0, 1, 0, -1, true},
        {-4, 1, 3, 3, 1, false}, {3, 1, 3, 3, 1, false},
    };
    for (const Case& k : cases) {
        CDispMgr m;
        SLayer layer(1, "A");
        m.SetLayerTable(&layer, 1);
        FillRects(&m, k.count);
        m.SetSel(k.sel);
        // Set before each call, so the check below sees Clear drop the snap marker whenever it
        // acts.
        m.m_bSnapValid = true;
        m.Clear(k.code);
        SCOPED_TRACE(k.code);
        EXPECT_EQ(m.Count(), k.expectCount);
        EXPECT_EQ(m.GetSel(), k.expectSel);
        EXPECT_EQ(m.m_bSnapValid, !k.acts);
        EXPECT_EQ(m.m_vLayer.size(), k.code == -1 ? 0u : 1u);
    }
    // The shape after the deleted one slides into its place.
    CDispMgr m;
    FillRects(&m, 3);
    m.Clear(1);
    EXPECT_EQ(LeftOf(m, 1), 2);
}

TEST(DispMgr, InsertReplaceRemoveAndOwnership)
{
    CDispMgr m;
    FillRects(&m, 2);
    auto* r = new CRectDisp(CRect<double>(9, 0, 10, 1), SColor(), true, 0);
    // An index equal to the count appends, and the manager then holds r.
    EXPECT_TRUE(m.Insert(2, r)); // count appends
    EXPECT_EQ(m.GetPtr(2), r);
    auto* keep = new CRectDisp(CRect<double>(7, 0, 8, 1), SColor(), true, 0);
    EXPECT_FALSE(m.Insert(4, keep)); // count + 1: the caller keeps it
    EXPECT_FALSE(m.Insert(-1, keep));
    // Replace needs an existing index; 3 is one past the end.
    EXPECT_FALSE(m.Replace(3, keep));
    EXPECT_EQ(m.Count(), 3);
    // keep, refused above, is still the caller's and is now handed over at the front.
    EXPECT_TRUE(m.Insert(0, keep));
    EXPECT_EQ(LeftOf(m, 0), 7);

    m.SetSel(1);
    // Replacing the selected shape keeps the selection on that index.
    EXPECT_TRUE(m.Replace(1, new CRectDisp(CRect<double>(5, 0, 6, 1), SColor(), true, 0)));
    EXPECT_EQ(LeftOf(*static_cast<const CDispMgr*>(&m), m.GetSel()), 5);
    m.Remove(0);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.GetSel(), 1); // not adjusted
    // An index past the end is ignored.
    m.Remove(7);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m.GetPtr(3), nullptr);
    EXPECT_EQ(m.GetPtr(-1), nullptr);
    // Selecting past the end clears the selection.
    m.SetSel(5);
    EXPECT_EQ(m.GetSel(), -1);
    EXPECT_EQ(m.GetSelPtr(), nullptr);
}

TEST(DispMgr, AppendTransferSwap)
{
    CDispMgr a, b;
    FillRects(&a, 2);
    FillRects(&b, 3);
    b.SetSel(2);
    // Append copies, so b keeps its three shapes.
    a.Append(b);
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(b.Count(), 3);
    CShape* first = b.GetPtr(0);
    // Transfer moves the shape objects themselves: b is emptied, but its selection index stays at
    // 2.
    a.Transfer(&b);
    EXPECT_EQ(a.Count(), 8);
    EXPECT_EQ(a.GetPtr(5), first);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.GetSel(), 2);
    // Transferring a manager into itself changes nothing.
    a.Transfer(&a);
    EXPECT_EQ(a.Count(), 8);

    a.SetCanvSize(10.0, 20.0);
    a.SetGridSize(4);
    a.SetSel(1);
    // Swap exchanges shapes, selection and canvas size. Each manager keeps its own grid size, so b
    // stays at 1.0 although a had 4.
    b.Swap(a);
    EXPECT_EQ(b.Count(), 8);
    EXPECT_EQ(b.GetSel(), 1);
    EXPECT_EQ(b.m_dCanvHeight, 20);
    EXPECT_EQ(b.m_dGridSize, 1.0); // the grid stays
    EXPECT_EQ(a.GetSel(), 2);
    EXPECT_EQ(a.Count(), 0);
}

TEST(DispMgr, FactorySettings)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 300.0);
    const SColor c(10, 20, 30);
    // The trailing flag here gives every edit permission; with false, as for the arrow below,
    // m_bDrag comes out false.
    const int ip = m.AddPoint(CPt2D<double>(1.5, -2.5), 3, 6.0f, c, true);
    const auto* p = dynamic_cast<const CPtDisp*>(m.GetPtr(ip));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nStyle, 3);
    EXPECT_EQ(p->m_fSize, 6.0f);
    EXPECT_FALSE(p->m_bSolidBK);
    EXPECT_EQ(p->m_bkColor, c);
    EXPECT_TRUE(p->m_bDrag && p->m_bMove && p->m_bResize && p->m_bRotate);
    CPt2D<int> pi;
    // The int reader rounds each coordinate with halves away from zero: 1.5 gives 2 and -2.5 gives
    // -3.
    ASSERT_TRUE(m.GetPoint(ip, &pi));
    EXPECT_EQ(pi.x, 2);
    EXPECT_EQ(pi.y, -3); // halves away from zero

    // An arrow is a line with only the end head, a solid background and head size 30.
    const int il = m.AddArrow(CLine2D<double>(CPt2D<double>(0, 0), CPt2D<double>(5, 5)), c, false);
    const auto* l = dynamic_cast<const CLineDisp*>(m.GetPtr(il));
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->m_bSolidBK);
    EXPECT_FALSE(l->m_bStartArrow);
    EXPECT_TRUE(l->m_bEndArrow);
    EXPECT_EQ(l->m_dArrowSize, 30);
    EXPECT_DOUBLE_EQ(l->m_dArrowAngle, 0.6981317007977318);
    EXPECT_FALSE(l->m_bDrag);

    // Rulers and grid rulers come with line width 0, unit 10 and labels on; the protractor also
    // has line width 0.
    const int ir = m.AddRuler(CLine2D<double>(CPt2D<double>(0, 0), CPt2D<double>(50, 0)), c, true);
    const auto* ru = dynamic_cast<const CRuler*>(m.GetPtr(ir));
    ASSERT_NE(ru, nullptr);
    EXPECT_EQ(ru->m_nLineWidth, 0);
    EXPECT_TRUE(ru->m_bLabel);
    EXPECT_EQ(ru->m_dUnit, 10);
    EXPECT_FALSE(ru->m_bSolidBK);
    CLine2D<double> line;
    EXPECT_TRUE(m.GetLine(ir, &line)); // a ruler is a line

    const int ig =
        m.AddGridRuler(CRectRot<double>(CPt2D<double>(5, 5), CSize2D<double>(20, 10), 0.0), c, true);
    const auto* gr = dynamic_cast<const CGridRuler*>(m.GetPtr(ig));
    ASSERT_NE(gr, nullptr);
    EXPECT_EQ(gr->m_nLineWidth, 0);
    EXPECT_TRUE(gr->m_bLabels);
    EXPECT_EQ(gr->m_dUnit, 10);
    EXPECT_EQ(gr->m_color, c);

    const int ipr = m.AddProtractor(CFan<double>(CPt2D<double>(0, 0), 10.0, 0.0, 1.0), c, true);
    EXPECT_EQ(m.GetPtr(ipr)->m_nLineWidth, 0);
    EXPECT_NE(dynamic_cast<const CProtractor*>(m.GetPtr(ipr)), nullptr);
    CFan<double> fan;
    // GetFan reads a protractor back, just as GetLine reads a ruler.
    EXPECT_TRUE(m.GetFan(ipr, &fan));

    // AddText takes no colour, font or position; it appends, and its defaults are checked below.
    const int it = m.AddText("hello");
    const auto* t = dynamic_cast<const CTextDisp*>(m.GetPtr(it));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_font.pointSize, 10);
    EXPECT_STREQ(t->m_font.faceName, "Times New Roman");
    EXPECT_EQ(t->m_color, SColor(50, 250, 50));
    EXPECT_EQ(it, m.Count() - 1);

    const int ic = m.AddCircle(CCircle<double>(1, 2, 3), c, true);
    CCircle<double> circle;
    ASSERT_TRUE(m.GetCircle(ic, &circle));
    EXPECT_EQ(circle.Radius(), 3);
    CRect<double> rc;
    EXPECT_FALSE(m.GetRect(ic, &rc)); // wrong class
    // An index past the end fails as well.
    EXPECT_FALSE(m.GetCircle(99, &circle));

    const int ipoly = m.AddPolygon(CPoly2D<double>(Square(0, 0)), true, c, true);
    CPoly2D<double> poly;
    ASSERT_TRUE(m.GetPolygon(ipoly, &poly));
    EXPECT_EQ(poly.Count(), 4);
    // The bool after the polygon becomes m_bClosed.
    EXPECT_TRUE(dynamic_cast<const CPolyDisp*>(m.GetPtr(ipoly))->m_bClosed);

    CRing2D<double> ring(CRing2D<double>::Rim(Square(0, 0)));
    const int iring = m.AddRing(ring, c, true);
    CRing2D<double> back;
    ASSERT_TRUE(m.GetRing(iring, &back));
    EXPECT_EQ(back.ORim().size(), 4u);

    // Shapes read from files can lie far off the canvas: held to the int range.
    const int ifar = m.AddRect(CRect<double>(-1e300, -2.5, 1e300, 2.5), c, true);
    CRect<int> ri;
    ASSERT_TRUE(m.GetRect(ifar, &ri));
    EXPECT_EQ(ri.left, INT_MIN);
    EXPECT_EQ(ri.right, INT_MAX);
    // The x edges are clamped to the int range, while the y edges round away from zero: -2.5 gives
    // -3 and 2.5 gives 3.
    EXPECT_EQ(ri.top, -3);
    EXPECT_EQ(ri.bottom, 3);

    m.SetInfo(ic, "info");
    EXPECT_EQ(m.GetInfo(ic), "info");
    // An out-of-range index reads as an empty string.
    EXPECT_EQ(m.GetInfo(99), "");
    EXPECT_EQ(m.GetSel(), -1); // factories leave the selection
}

TEST(DispMgr, GetTextAndClosedPolygons)
{
    CDispMgr m;
    m.AddPolygon(CPoly2D<double>(Square(0, 0)), true, SColor(), true);  // 0 closed, top level
    m.AddPolygon(CPoly2D<double>(Square(5, 0)), false, SColor(), true); // 1 open: skipped
    m.AddText("ab");                                                    // 2
    m.AddText("cd");                                                    // 3
    m.AddPolygon(CPoly2D<double>(Square(9, 0)), true, SColor(), true);  // 4
    m.AddPolygon(CPoly2D<double>(Square(9, 9)), true, SColor(), true);  // 5
    m.AddRect(CRect<double>(0, 0, 1, 1), SColor(), true);               // 6
    m.Group({2, 3, 4, 5});                                              // -> index 3
    // Grouping removes shapes 2 to 5, leaving the closed polygon, the open polygon, the rectangle
    // and the group.
    ASSERT_EQ(m.Count(), 4);
    wxString text;
    // A group's text is its members' texts joined in order.
    EXPECT_TRUE(m.GetText(3, &text));
    EXPECT_EQ(text, "abcd");
    text = "x";
    // A shape with no text returns false and empties the output.
    EXPECT_FALSE(m.GetText(2, &text));
    EXPECT_EQ(text, "");

    std::vector<CPolyDisp*> polys;
    std::vector<bool> outer;
    std::vector<CShape**> slots;
    // Finds the top-level polygon at 0 and the two group members, in list order. Each slot points
    // at the cell that holds the polygon, and for members that cell lies in the group's own
    // vector.
    ASSERT_EQ(m.GetClosedPy(&polys, &outer, &slots), 3);
    EXPECT_EQ(outer, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(*slots[0], m.GetPtr(0));
    auto* g = dynamic_cast<CGroupDisp*>(m.GetPtr(3));
    EXPECT_EQ(slots[2], &g->m_vShape[3]);
    // nullptr is accepted for the slot vector.
    EXPECT_EQ(m.GetClosedPy(&polys, &outer, nullptr), 3);
    CDispMgr empty;
    // An empty list returns 0 and clears the slot vector.
    EXPECT_EQ(empty.GetClosedPy(&polys, &outer, &slots), 0);
    EXPECT_TRUE(slots.empty());
}

TEST(DispMgr, ZOrder)
{
    CDispMgr m;
    FillRects(&m, 4);
    m.SetSel(2);
    // MoveToFront takes a shape to index 0 and shifts the ones before it back by one, and the
    // selection follows it: [0 1 2 3] with 2 selected becomes [2 0 1 3] with 0 selected.
    m.MoveToFront(2);
    EXPECT_EQ(LeftOf(m, 0), 2);
    EXPECT_EQ(LeftOf(m, 1), 0);
    EXPECT_EQ(m.GetSel(), 0);
    // MoveToBack takes the shape to the last index, giving [0 1 3 2] with selection 3.
    m.MoveToBack(0);
    EXPECT_EQ(LeftOf(m, 3), 2);
    EXPECT_EQ(m.GetSel(), 3);
    // A shape already at the front, or already at the back, stays where it is.
    m.MoveToFront(0);
    m.MoveToBack(3);
    EXPECT_EQ(LeftOf(m, 0), 0);
    EXPECT_EQ(LeftOf(m, 3), 2);
}

TEST(DispMgr, GroupAndUngroup)
{
    CDispMgr m;
    FillRects(&m, 4);
    m.Group({1, 9});
    EXPECT_EQ(m.Count(), 4); // one valid index: nothing
    m.Group({3, 1, 3});      // a repeated index is taken once
    ASSERT_EQ(m.Count(), 3);
    // The group is appended and selected, so the list is now [0 2 group].
    EXPECT_EQ(m.GetSel(), 2);
    auto* g = dynamic_cast<CGroupDisp*>(m.GetPtr(2));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->m_vShape.size(), 2u);
    // Member 0 is the shape that was at index 3.
    EXPECT_EQ(dynamic_cast<CRectDisp*>(g->m_vShape[0])->m_rect.left, 3);
    EXPECT_EQ(g->m_color, SColor(0, 0, 0));

    m.Ungroup(0); // not a group
    EXPECT_EQ(m.Count(), 3);
    // Ungroup puts the members back at the group's index in member order, 3 then 1, and selects
    // the last of them.
    m.Ungroup(2);
    ASSERT_EQ(m.Count(), 4);
    EXPECT_EQ(LeftOf(m, 2), 3);
    EXPECT_EQ(LeftOf(m, 3), 1);
    EXPECT_EQ(m.GetSel(), 3);

    // A part loses its regions when ungrouped.
    auto* part = new CPart();
    const std::vector<CPt2D<double>> sq = Square(0, 0);
    const int count = 4;
    part->m_vShape.push_back(new CRingDisp(sq, &count, 1, SColor(), true));
    part->m_vShape.push_back(new CPolyDisp(sq, true, SColor(), true));
    CDispMgr pm;
    pm.Add(part);
    pm.Ungroup(0);
    ASSERT_EQ(pm.Count(), 1);
    EXPECT_NE(dynamic_cast<CPolyDisp*>(pm.GetPtr(0)), nullptr);
}

TEST(DispMgr, DupSelOffsets)
{
    struct Case {
        double w, h, grid, dx, dy;
    };
    // Each row is canvas width and height, grid size, and the expected offset of the copy. With
    // grid 3 the copy moves 3 each way. With no grid on a 100 by 40 canvas it moves 5 and 2. With
    // grid 0.5 on a 10 by 10 canvas it moves 1.
    const Case cases[] = {{100, 40, 3, 3, 3}, {100, 40, 0, 5, 2}, {10, 10, 0.5, 1, 1}};
    for (const Case& k : cases) {
        CDispMgr m;
        m.SetCanvSize(k.w, k.h);
        m.SetGridSize(k.grid);
        m.AddRect(CRect<double>(0, 0, 2, 2), SColor(), true);
        m.DupSel(); // no selection: nothing
        EXPECT_EQ(m.Count(), 1);
        m.SetSel(0);
        // The copy is appended and becomes the selection.
        m.DupSel();
        ASSERT_EQ(m.Count(), 2);
        EXPECT_EQ(m.GetSel(), 1);
        CRect<double> r;
        ASSERT_TRUE(m.GetRect(1, &r));
        EXPECT_DOUBLE_EQ(r.left, k.dx);
        EXPECT_DOUBLE_EQ(r.top, k.dy);
    }
}

TEST(DispMgr, SetColorbarPlacesAndReusesTheBar)
{
    CDispMgr m;
    FillRects(&m, 2);
    // The bar is appended after the two rectangles.
    const int i = m.SetColorbar(500, 400, 20, 0, 1);
    EXPECT_EQ(i, 2);
    const auto* bar = dynamic_cast<const CColorbar*>(m.GetPtr(i));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_nColorTable, 0);
    // Size, font and position follow from the first call's arguments: the centre y of 200 is half
    // of 400, and the right edge sits near 500.
    EXPECT_EQ(bar->m_size.cy, 360);
    EXPECT_EQ(bar->m_size.cx, 12);
    EXPECT_EQ(bar->m_font.pointSize, 13);
    EXPECT_FALSE(bar->m_bRotate);
    EXPECT_NEAR(bar->Center().y, 200, 1e-9);
    const CRect<double> rc = bar->BoundingRect();
    EXPECT_NEAR(rc.right, 500, 1.0);

    // A second call reuses the bar in its slot and returns that index.
    m.AddRect(CRect<double>(0, 0, 1, 1), SColor(), true);
    EXPECT_EQ(m.SetColorbar(300, 100, 3, -1, 1), 2);
    // The count is still the two rectangles, the bar and the rectangle added after it.
    EXPECT_EQ(m.Count(), 4);
    EXPECT_EQ(dynamic_cast<const CColorbar*>(m.GetPtr(2))->m_nColorTable, 3);
}

TEST(DispMgr, WholeListGeometry)
{
    CDispMgr m;
    EXPECT_EQ(m.BoundingRect().Width(), 0);
    // A negative width is stored as 0, while the height is kept.
    m.SetCanvSize(-5, 7);
    EXPECT_EQ(m.m_dCanvWidth, 0);
    EXPECT_EQ(m.m_dCanvHeight, 7);
    // A negative grid size becomes 0.
    m.SetGridSize(-1);
    EXPECT_EQ(m.m_dGridSize, 0);
    m.AddRect(CRect<double>(1, 1, 2, 2), SColor(), true);
    m.AddRect(CRect<double>(4, 0, 5, 3), SColor(), true);
    // The box spans both rectangles, from (1, 0) to (5, 3).
    CRect<double> b = m.BoundingRect();
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.bottom, 3);
    m.Offset(CPt2D<double>(1, 1));
    // Offset then Rescale gives left (1 + 1) * 2 = 4 and right (5 + 1) * 2 = 12.
    m.Rescale(2, 2);
    b = m.BoundingRect();
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.right, 12);
    m.EnableDrag(false);
    EXPECT_FALSE(m.GetPtr(1)->m_bDrag);
}

TEST(DispMgr, IntAndFloatGeometryIsWidened)
{
    CDispMgr m;
    const SColor c(1, 2, 3);
    // The integer and float overloads store double geometry with the same values.
    const int ip = m.AddPoint(CPt2D<int>(3, -4), 2, 1.5f, c, true);
    CPt2D<double> pt;
    ASSERT_TRUE(m.GetPoint(ip, &pt));
    EXPECT_EQ(pt, CPt2D<double>(3, -4));
    EXPECT_EQ(dynamic_cast<const CPtDisp*>(m.GetPtr(ip))->m_nStyle, 2);

    // AddLine gives no arrow head. AddArrow gives the end head and a solid background, even with
    // false as the last argument.
    const int il = m.AddLine(CLine2D<int>(1, 2, 3, 4), c, false);
    const int ia = m.AddArrow(CLine2D<int>(5, 6, 7, 8), c, false);
    CLine2D<double> l;
    ASSERT_TRUE(m.GetLine(il, &l));
    EXPECT_EQ(l, CLine2D<double>(1, 2, 3, 4));
    const auto* arrow = dynamic_cast<const CLineDisp*>(m.GetPtr(ia));
    EXPECT_EQ(arrow->m_line, CLine2D<double>(5, 6, 7, 8));
    EXPECT_TRUE(arrow->m_bEndArrow);
    EXPECT_FALSE(dynamic_cast<const CLineDisp*>(m.GetPtr(il))->m_bEndArrow);
    EXPECT_TRUE(arrow->m_bSolidBK);

    // From the int rotated rectangle, centre, width and angle copy over, and m_dRadius starts at
    // 0.
    const int ir = m.AddRectRot(CRectRot<int>(10, 20, 30, 40, 0.5), c, true);
    const auto* rr = dynamic_cast<const CRectRotDisp*>(m.GetPtr(ir));
    EXPECT_EQ(rr->m_rect.center, CPt2D<double>(10, 20));
    EXPECT_EQ(rr->m_rect.width, 30);
    EXPECT_EQ(rr->m_rect.angle, 0.5);
    EXPECT_EQ(rr->m_dRadius, 0);

    const std::vector<CPt2D<int>> sq{{0, 0}, {2, 0}, {2, 2}};
    const std::vector<CPt2D<float>> sqf{{0.5f, 0}, {2, 0}, {2, 2.5f}};
    const int ii = m.AddPolygon(CPoly2D<int>(sq), false, c, true);
    const int iff = m.AddPolygon(CPoly2D<float>(sqf), true, c, true);
    CPoly2D<double> poly;
    ASSERT_TRUE(m.GetPolygon(ii, &poly));
    EXPECT_EQ(poly.VtxVec()[2], CPt2D<double>(2, 2));
    EXPECT_FALSE(dynamic_cast<const CPolyDisp*>(m.GetPtr(ii))->m_bClosed);
    ASSERT_TRUE(m.GetPolygon(iff, &poly));
    EXPECT_EQ(poly.VtxVec()[0], CPt2D<double>(0.5, 0));
    EXPECT_EQ(poly.VtxVec()[2], CPt2D<double>(2, 2.5));

    CRing2D<float> ring(sqf.data(), 3);
    // A float ring with one inner rim; both rims come back as doubles.
    ring.AllIRim().push_back({{1, 0.5f}, {1.5f, 0.5f}, {1.5f, 1}});
    const int ig = m.AddRing(ring, c, true);
    CRing2D<double> back;
    ASSERT_TRUE(m.GetRing(ig, &back));
    ASSERT_EQ(back.ORim().size(), 3u);
    EXPECT_EQ(back.ORim()[2], CPt2D<double>(2, 2.5));
    ASSERT_EQ(back.AllIRim().size(), 1u);
    EXPECT_EQ(back.AllIRim()[0][1], CPt2D<double>(1.5, 0.5));
}
