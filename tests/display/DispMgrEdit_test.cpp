/*
 * Drives CDispMgr's pointer and key handlers with hand-picked client pixels and checks the
 * selection, edit mode, geometry and refresh rectangle that each call leaves behind, without
 * drawing anything. The helpers add an editable point and a solid rectangle. kNone is the all-zero
 * refresh rectangle; a test resets refresh to it before a call so that a later check can tell
 * whether the handler wrote to it. Most tests give a 100-unit canvas a 100-pixel client, so one
 * canvas unit is one pixel and the numbers read the same in both; the other tests state their
 * scale.
 */
#include <climits>
#include <gtest/gtest.h>

#include "voq/display/DispMgr.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"

using namespace VOQ;

namespace {

int AddPt(CDispMgr* m, double x, double y)
{
    // Style 1, size 4 and the default colour; the tests only need the point's position.
    return m->AddPoint(CPt2D<double>(x, y), 1, 4.0f, SColor(), true);
}

int AddSolidRect(CDispMgr* m, const CRect<double>& r)
{
    // The tests click inside these rectangles, so each one is given a solid background.
    const int i = m->AddRect(r, SColor(), true);
    m->GetPtr(i)->m_bSolidBK = true;
    return i;
}

// All-zero refresh rectangle: a right edge still at 0 after a call shows that the handler left it
// alone.
const CRect<int> kNone(0, 0, 0, 0);

} // namespace

TEST(DispMgrEdit, CalcROIAndGrid)
{
    // Plain scaling by 4 plus the offset would give 14..22 by 28..36. The expected box contains
    // that and is wider, so any change to how CalcROI rounds or widens the box fails here.
    const CRect<int> r = CDispMgr::CalcROI(CRect<double>(1, 2, 3, 4), CPt2D<int>(10, 20), 4, 4);
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 27);
    EXPECT_EQ(r.right, 28);
    EXPECT_EQ(r.bottom, 42);
    // Far-off shapes from files: held to the int range.
    const CRect<int> far =
        CDispMgr::CalcROI(CRect<double>(-1e300, -1e300, 1e300, 1e300), CPt2D<int>(0, 0), 2, 2);
    EXPECT_EQ(far.left, INT_MIN);
    EXPECT_EQ(far.right, INT_MAX);

    CDispMgr m;
    m.SetGridSize(10);
    struct Case {
        double x, y, gx, gy;
    };
    // Each row is input x and y, then the expected grid point at grid size 10. Values round to the
    // nearest multiple and halves go away from zero: 15 gives 20, -5 gives -10 and -15 gives -20,
    // while 14.9 and -4.9 drop to 10 and 0.
    const Case cases[] = {{14.9, -15, 10, -20}, {15, 25, 20, 30}, {-4.9, 0, 0, 0}, {-5, 5, -10, 10}};
    for (const Case& k : cases) {
        CPt2D<double> p(k.x, k.y);
        m.ForceToGrid(&p);
        EXPECT_DOUBLE_EQ(p.x, k.gx);
        EXPECT_DOUBLE_EQ(p.y, k.gy);
    }
    // A grid size of 0 turns grid forcing off, so the point stays as given.
    m.SetGridSize(0);
    CPt2D<double> p(1.3, 2.7);
    m.ForceToGrid(&p);
    EXPECT_DOUBLE_EQ(p.x, 1.3);
}

TEST(DispMgrEdit, PickTolerance)
{
    struct Case {
        double canvas, pt;
        int px;
        bool hit;
    };
    // 800 units in 800 pixels: 5 units; 100 units in 800 pixels: 2 units (16 pixels).
    const Case cases[] = {
        {800, 400, 405, true}, {800, 400, 406, false}, {100, 50, 416, true}, {100, 50, 417, false}};
    for (const Case& k : cases) {
        CDispMgr m;
        m.SetCanvSize(k.canvas, k.canvas);
        AddPt(&m, k.pt, k.pt);
        // Both coordinates map to pixel 400 (for example 50 * 800 / 100), so px minus 400 is the
        // distance. At one pixel a unit, 5 hits and 6 misses; at eight pixels a unit, 16 hits and
        // 17 misses.
        const int py = static_cast<int>(k.pt * 800 / k.canvas);
        CRect<int> refresh = kNone;
        // OnRBDown returns whether the press landed on a shape.
        EXPECT_EQ(m.OnRBDown(CPt2D<int>(k.px, py), CRect<int>(0, 0, 800, 800), &refresh), k.hit) << k.px;
    }
}

TEST(DispMgrEdit, GuardsAndNoSelection)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    CRect<int> refresh = kNone;
    const CRect<int> client(0, 0, 100, 100);
    EXPECT_FALSE(m.OnLBDown(CPt2D<int>(5, 5), client, &refresh)); // empty list
    AddPt(&m, 5, 5);
    // A zero-width client rejects the press even with a shape under the pointer.
    EXPECT_FALSE(m.OnLBDown(CPt2D<int>(5, 5), CRect<int>(0, 0, 0, 100), &refresh)); // empty client
    EXPECT_FALSE(m.OnLBDClick(CPt2D<int>(5, 5), client));                           // no selection
    EXPECT_FALSE(m.OnLBUp(CPt2D<int>(5, 5), client, &refresh));
    // With nothing selected the key is refused; none of these calls has written into refresh.
    EXPECT_FALSE(m.OnKeyDown(316, client, &refresh));
    EXPECT_EQ(refresh.right, 0);
    CPt2D<double> pt;
    // None of the refused calls moved the point.
    m.GetPoint(0, &pt);
    EXPECT_EQ(pt.x, 5);
}

TEST(DispMgrEdit, GridPlacementOnRelease)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    m.SetGridSize(10);
    // The point is placed by the pointer, not by coordinates; it starts in creation mode.
    const int i = m.CreatePoint(nullptr, 0, SColor(1, 2, 3));
    const CRect<int> client(0, 200, 1000, 1200); // ten pixels a unit
    CRect<int> refresh = kNone;
    m.OnMouseMove(CPt2D<int>(149, 50), false, client, &refresh); // a point being created follows the pointer
    EXPECT_TRUE(m.OnLBDown(CPt2D<int>(149, 50), client, &refresh));
    EXPECT_EQ(m.GetSel(), i);
    EXPECT_TRUE(m.OnLBUp(CPt2D<int>(149, 50), client, &refresh)); // canvas (14.9, -15)
    CPt2D<double> pt;
    ASSERT_TRUE(m.GetPoint(i, &pt));
    // Release forces the point to the grid. The y value is -15 because pixel 50 lies 150 pixels
    // above the client top at 200, at ten pixels a unit. 14.9 rounds to 10, and -15, a half, goes
    // away from zero to -20, as in CalcROIAndGrid.
    EXPECT_DOUBLE_EQ(pt.x, 10);
    EXPECT_DOUBLE_EQ(pt.y, -20);
    EXPECT_EQ(m.GetPtr(i)->m_nMSMode, CShape::MS_IDLE);
}

TEST(DispMgrEdit, SnapTiesGoToTheLaterShape)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    AddPt(&m, 10, 10);
    AddPt(&m, 14, 10);
    CRect<int> refresh = kNone;
    // The pointer is 2 units from each point. The tie goes to the later point at x 14, and the
    // call returns false even though it fills refresh with a square reaching more than two pixels
    // either side of 14.
    EXPECT_FALSE(m.OnMouseMove(CPt2D<int>(12, 10), false, CRect<int>(0, 0, 100, 100), &refresh));
    ASSERT_TRUE(m.m_bSnapValid);
    EXPECT_EQ(m.m_ptSnap.x, 14);
    EXPECT_LT(refresh.left, 12);
    EXPECT_GT(refresh.right, 16);

    // Far from both: the marker goes and its square is repainted.
    refresh = kNone;
    m.OnMouseMove(CPt2D<int>(60, 60), false, CRect<int>(0, 0, 100, 100), &refresh);
    EXPECT_FALSE(m.m_bSnapValid);
    EXPECT_LT(refresh.left, 12);

    // With snapping off, even a pointer halfway between the two points sets no marker.
    m.m_bSnap = false;
    m.OnMouseMove(CPt2D<int>(12, 10), false, CRect<int>(0, 0, 100, 100), &refresh);
    EXPECT_FALSE(m.m_bSnapValid);
}

TEST(DispMgrEdit, TopmostPickAndRightClickDeselect)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    const CRect<int> client(0, 0, 100, 100);
    AddSolidRect(&m, CRect<double>(10, 10, 40, 40));
    AddSolidRect(&m, CRect<double>(20, 20, 50, 50));
    CRect<int> refresh = kNone;
    // (30, 30) lies in both rectangles; the pick goes to index 1, the later one in the list.
    EXPECT_TRUE(m.OnRBDown(CPt2D<int>(30, 30), client, &refresh));
    EXPECT_EQ(m.GetSel(), 1);
    // A left press inside the shape that is already selected keeps it selected and puts it in
    // MS_MOVE.
    EXPECT_TRUE(m.OnLBDown(CPt2D<int>(30, 30), client, &refresh));
    EXPECT_EQ(m.GetSel(), 1);
    EXPECT_EQ(m.GetPtr(1)->m_nMSMode, CShape::MS_MOVE);

    // A drag moves the shape; release ends it.
    EXPECT_TRUE(m.OnMouseMove(CPt2D<int>(35, 30), false, client, &refresh));
    EXPECT_TRUE(m.OnLBUp(CPt2D<int>(35, 30), client, &refresh));
    EXPECT_EQ(m.GetPtr(1)->m_nMSMode, CShape::MS_IDLE);
    CRect<double> r;
    m.GetRect(1, &r);
    // At one pixel a unit, five pixels to the right move the left edge from 20 to 25.
    EXPECT_EQ(r.left, 25);

    m.SetSel(0);
    refresh = kNone;
    // A right press on empty canvas returns false, clears the selection and reports the old
    // selection's CalcROI box as the area to repaint.
    EXPECT_FALSE(m.OnRBDown(CPt2D<int>(90, 90), client, &refresh));
    EXPECT_EQ(m.GetSel(), -1);
    const CRect<int> expect = CDispMgr::CalcROI(CRect<double>(10, 10, 40, 40), CPt2D<int>(0, 0), 1, 1);
    EXPECT_EQ(refresh.left, expect.left);
    EXPECT_EQ(refresh.bottom, expect.bottom);

    // Left click away from a selection reports the old one's area.
    m.SetSel(0);
    refresh = kNone;
    EXPECT_FALSE(m.OnLBDown(CPt2D<int>(90, 90), client, &refresh));
    EXPECT_EQ(refresh.left, expect.left);
}

TEST(DispMgrEdit, ResizeNeedsPermission)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    const int i = AddSolidRect(&m, CRect<double>(10, 10, 40, 40));
    m.GetPtr(i)->m_bResize = false;
    CRect<int> refresh = kNone;
    // (10, 10) is the rectangle's corner. With resizing refused, the press still selects the
    // rectangle but leaves it idle.
    EXPECT_TRUE(m.OnLBDown(CPt2D<int>(10, 10), CRect<int>(0, 0, 100, 100), &refresh));
    EXPECT_EQ(m.GetSel(), i);
    EXPECT_EQ(m.GetPtr(i)->m_nMSMode, CShape::MS_IDLE);
    m.GetPtr(i)->m_bResize = true;
    m.OnLBDown(CPt2D<int>(10, 10), CRect<int>(0, 0, 100, 100), &refresh);
    // GE accepts any mode numbered from MS_RESIZE upward, whichever of them the corner press
    // picks.
    EXPECT_GE(m.GetPtr(i)->m_nMSMode, CShape::MS_RESIZE);
}

TEST(DispMgrEdit, ArrowSteps)
{
    struct Case {
        double grid;
        int key;
        double dx, dy;
        bool taken;
    };
    // Each row is grid size, key code, expected x and y step, and whether the key is taken. The
    // step equals the grid size, except that grids of 0.5 and 0 both step one unit. 316 and 314
    // step x forward and back, 317 and 315 step y, and 65 is refused and leaves the rectangle
    // where it was.
    const Case cases[] = {{0.5, 316, 1, 0, true},
                          {8, 317, 0, 8, true},
                          {0, 314, -1, 0, true},
                          {2, 315, 0, -2, true},
                          {2, 65, 0, 0, false}};
    for (const Case& k : cases) {
        CDispMgr m;
        m.SetCanvSize(100.0, 100.0);
        m.SetGridSize(k.grid);
        AddSolidRect(&m, CRect<double>(10, 10, 20, 20));
        m.SetSel(0);
        CRect<int> refresh = kNone;
        EXPECT_EQ(m.OnKeyDown(k.key, CRect<int>(0, 0, 100, 100), &refresh), k.taken);
        CRect<double> r;
        m.GetRect(0, &r);
        EXPECT_DOUBLE_EQ(r.left, 10 + k.dx);
        EXPECT_DOUBLE_EQ(r.top, 10 + k.dy);
        // A taken key reports a non-empty area to repaint.
        if (k.taken) { EXPECT_GT(refresh.right, refresh.left); }
    }
}

TEST(DispMgrEdit, InteractiveCreation)
{
    const CRect<int> client(0, 0, 200, 200);
    // One click is a move first, so that a shape being created follows the pointer, then a press
    // and release at the same pixel.
    auto click = [&](CDispMgr& m, int x, int y) {
        CRect<int> refresh = kNone;
        m.OnMouseMove(CPt2D<int>(x, y), false, client, &refresh);
        m.OnLBDown(CPt2D<int>(x, y), client, &refresh);
        m.OnLBUp(CPt2D<int>(x, y), client, &refresh);
    };
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        CDispMgr m;
        m.SetCanvSize(200.0, 200.0);
        // Snapping is off so that clicks land exactly where given and not on earlier vertices.
        m.m_bSnap = false;
        int i = -1;
        switch (kind) {
        case 0: i = m.CreatePoint(nullptr, 0, SColor()); break;
        case 1: i = m.CreateLine(nullptr, 0, SColor()); break;
        case 2: i = m.CreateRect(nullptr, 0, SColor()); break;
        case 3: i = m.CreateFan(nullptr, 0, SColor()); break;
        case 4: i = m.CreateCircle(nullptr, 0, SColor()); break;
        case 5: i = m.CreatePolygon(nullptr, 0, SColor(), true, CPolyDisp::CM_CLICK); break;
        case 6: i = m.CreateNCSpl(nullptr, 0, SColor()); break;
        }
        EXPECT_EQ(m.GetSel(), -1);
        EXPECT_EQ(m.GetPtr(i)->m_nMSMode, CShape::MS_CREATE);
        EXPECT_EQ(m.GetPtr(i)->m_nLineStyle, LS_SHORTDASH);
        click(m, 50, 50);
        // Up to four more clicks are made, stopping as soon as the shape leaves creation mode.
        for (int step = 0; step < 4 && m.GetPtr(i)->m_nMSMode == CShape::MS_CREATE; ++step)
            click(m, 100 + 20 * step, 60 + 30 * step);
        // A shape still being created after five clicks is finished by a double click, which must
        // report success.
        if (m.GetPtr(i)->m_nMSMode == CShape::MS_CREATE) {
            EXPECT_TRUE(m.OnLBDClick(CPt2D<int>(160, 150), client));
        }
        EXPECT_EQ(m.GetPtr(i)->m_nMSMode, CShape::MS_IDLE);
        EXPECT_EQ(m.GetSel(), i);
        const CRect<double> b = m.GetPtr(i)->BoundingRect();
        // The first click at (50, 50), at one pixel a unit, bounds the left edge, with 5 units of
        // slack.
        EXPECT_LE(b.left, 50 + 5);
        // A spline's box is that of its last drawing.
        if (kind != 0 && kind != 6) { EXPECT_GT(b.right - b.left, 10); }
    }
}
