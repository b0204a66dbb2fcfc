/*
 * Tests CGroupDisp, a container of shapes, using heap-allocated CProbeShape members placed at
 * fixed points. It checks index handling in Add, Insert, GetPtr and Remove, and that Detach
 * releases members without destroying them. It checks that setters recurse into nested groups
 * (except SetLayer), and that bounds, centre, hit testing and snapping are derived from the
 * members. It also checks that Clone and assignment make deep copies, and that move and rotate
 * drags transform every member.
 */
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sstream>

#include "ProbeShape.h"
#include "voq/shape/GroupDisp.h"

using VOQ::CGroupDisp;
using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using voqtest::CProbeShape;

namespace {

// Allocates a probe at (x, y); the tests hand it to a group and never delete it themselves.
CProbeShape* At(double x, double y)
{
    auto* p = new CProbeShape(SColor(0, 0, 0), true);
    p->m_pt = CPt2D<double>(x, y);
    return p;
}

} // namespace

TEST(GroupDisp, MembersAddInsertRemoveDetach)
{
    CGroupDisp g;
    EXPECT_TRUE(g.m_bDrag && g.m_bMove && g.m_bResize && g.m_bRotate);
    EXPECT_EQ(g.Add(At(0, 0)), 0);
    EXPECT_EQ(g.Add(At(1, 0)), 1);
    CShape* first = At(2, 0);
    // Inserting at index 0 shifts the existing two members up, so the group now holds three.
    g.Insert(0, first);
    EXPECT_EQ(g.GetPtr(0), first);
    std::unique_ptr<CShape> refused(At(3, 0));
    g.Insert(3, refused.get()); // the count: refused, the caller keeps it
    EXPECT_EQ(g.Count(), 3);
    // The refused insert left the count at 3, so this Add returns 3. With four members, index 4
    // and -1 are both out of range.
    EXPECT_EQ(g.Add(At(4, 0)), 3);
    EXPECT_EQ(g.GetPtr(4), nullptr);
    EXPECT_EQ(g.GetPtr(-1), nullptr);
    // Remove(0) drops the count to 3; Remove(9) is out of range and changes nothing.
    g.Remove(0);
    g.Remove(9);
    EXPECT_EQ(g.Count(), 3);

    std::vector<CShape*> held = g.m_vShape;
    {
        CGroupDisp tmp;
        for (CShape* s : held) tmp.Add(s);
        tmp.Detach();
    }
    for (CShape* s : held) EXPECT_EQ(s->HitTest(s->Center(), 0), 2); // still alive
}

TEST(GroupDisp, SettersReachEveryDepth)
{
    CGroupDisp outer;
    auto* inner = new CGroupDisp();
    CProbeShape* deep = At(0, 0);
    inner->Add(deep);
    outer.Add(inner);
    outer.Add(At(1, 1));
    outer.SetColor(SColor(1, 2, 3));
    outer.SetLineWidth(5);
    outer.EnableMove(false);
    EXPECT_EQ(deep->m_color, SColor(1, 2, 3));
    EXPECT_EQ(inner->m_color, SColor(1, 2, 3));
    EXPECT_EQ(outer.m_color, SColor(1, 2, 3));
    EXPECT_EQ(deep->m_nLineWidth, 5);
    EXPECT_FALSE(deep->m_bMove);
    // SetLayer is the one setter that stays on the group itself: the nested member keeps layer 0.
    outer.SetLayer(4);
    EXPECT_EQ(deep->m_nLayer, 0);
}

TEST(GroupDisp, GeometryHitSnapAndCopies)
{
    CGroupDisp empty;
    EXPECT_EQ(empty.BoundingRect(), CRect<double>(0, 0, 0, 0));
    EXPECT_EQ(empty.Center(), CPt2D<double>(0, 0));
    CPt2D<double> snap(5, 5);
    EXPECT_EQ(empty.SnapPoint(CPt2D<double>(0, 0), &snap), std::numeric_limits<double>::max());
    EXPECT_EQ(snap, CPt2D<double>(5, 5));
    EXPECT_EQ(empty.HitTest(CPt2D<double>(0, 0), 1), 0);

    CGroupDisp g;
    CProbeShape* a = At(10, 0);
    a->m_nHit = 5;
    g.Add(a);
    g.Add(At(-10, 4));
    // Each probe covers one unit around its point, so the bounds are the union (-11,-1,11,5), and
    // the centre (0, 2) is that rectangle's centre.
    EXPECT_EQ(g.BoundingRect(), CRect<double>(-11, -1, 11, 5));
    EXPECT_EQ(g.Center(), CPt2D<double>(0, 2));
    EXPECT_EQ(g.HitTest(CPt2D<double>(10, 0), 1), 2); // a member's handle moves the whole group
    // From (0, 2), both members lie sqrt(100 + 4) = sqrt(104) away, and the first member (10, 0)
    // is chosen.
    EXPECT_EQ(g.SnapPoint(CPt2D<double>(0, 2), &snap), std::sqrt(104.0));
    EXPECT_EQ(snap, CPt2D<double>(10, 0));

    CGroupDisp tie;
    tie.Add(At(3, 0));
    tie.Add(At(0, 3));
    EXPECT_EQ(tie.SnapPoint(CPt2D<double>(0, 0), &snap), 3);
    EXPECT_EQ(snap, CPt2D<double>(3, 0)); // the first member wins a tie

    // Clone copies the members too: its pointers differ, and destroying the copy leaves g's first
    // member intact.
    std::unique_ptr<CShape> copy(g.Clone());
    auto* gc = dynamic_cast<CGroupDisp*>(copy.get());
    ASSERT_NE(gc, nullptr);
    EXPECT_NE(gc->GetPtr(0), g.GetPtr(0));
    copy.reset();
    EXPECT_EQ(g.GetPtr(0)->Center(), CPt2D<double>(10, 0));

    CGroupDisp h;
    h.Add(At(0, 0));
    // Assignment replaces h's single member with copies of g's two. The self-assignment that
    // follows must keep both.
    h = g;
    h = h;
    EXPECT_EQ(h.Count(), 2);
    EXPECT_NE(h.GetPtr(1), g.GetPtr(1));

    int mode = CShape::MS_MOVE;
    CRect<double> dirty;
    // Dragging from (1, 1) to (3, 1) shifts every member by (2, 0), so (10, 0) becomes (12, 0).
    // The dirty rectangle is the union of the old bounds (-11,-1,11,5) and the new bounds
    // (-9,-1,13,5).
    h.OnMouseDrag(CPt2D<double>(3, 1), CPt2D<double>(1, 1), &mode, &dirty);
    EXPECT_EQ(h.GetPtr(0)->Center(), CPt2D<double>(12, 0));
    EXPECT_EQ(dirty, CRect<double>(-11, -1, 13, 5));
    mode = CShape::MS_ROTATE;
    const CPt2D<double> c = h.Center();
    const CPt2D<double> m0 = h.GetPtr(0)->Center();
    // The pointer turns from offset (0, -5) to (5, 0) about the centre, so a member offset (dx,
    // dy) becomes (dy, -dx).
    h.OnMouseDrag(CPt2D<double>(c.x, c.y - 5), CPt2D<double>(c.x + 5, c.y), &mode, &dirty); // a quarter turn
    EXPECT_NEAR(h.GetPtr(0)->Center().x, c.x + (m0.y - c.y), 1e-9);
    EXPECT_NEAR(h.GetPtr(0)->Center().y, c.y - (m0.x - c.x), 1e-9);
    const CPt2D<double> m1 = h.GetPtr(0)->Center();
    // Mode 4 is not handled by the group's drag; nothing moves.
    mode = 4;
    h.OnMouseDrag(CPt2D<double>(0, 0), CPt2D<double>(9, 9), &mode, &dirty);
    EXPECT_EQ(h.GetPtr(0)->Center(), m1);

    std::ostringstream svg;
    h.WriteSVG(svg);
    // The group adds no output of its own: there is one "</>" line per member.
    EXPECT_EQ(svg.str(), "</>\n</>\n");
}
