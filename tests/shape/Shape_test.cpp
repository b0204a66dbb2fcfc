/*
 * Tests the base behaviour of CShape through a probe subclass that counts or logs the calls it
 * receives. They cover the constructors' initial state, property copying, and the mouse state
 * machine that moves between create, move and idle modes. They also check SVG attribute output,
 * layer-name lookup, the polygon hit routine, and whether copies and clones own their info label.
 * The GL cases check that ending a creation queues a menu command to the owner, and that
 * PrepareGLWorld and RestoreGLWorld set and then give back the viewport, matrices and enable
 * flags.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <wx/app.h>
#include <wx/frame.h>

#include "ProbeShape.h"
#include "support/GLFixture.h"
#include "voq/shape/TextDisp.h"

using VOQ::CPt2D;
using VOQ::CRect;
using VOQ::CShape;
using VOQ::SColor;
using voqtest::CProbeShape;

// The default constructor leaves every interaction flag off, in the idle mode, with no info label.
TEST(Shape, ConstructorsSetTheDocumentedState)
{
    CProbeShape d;
    EXPECT_EQ(d.m_color, SColor(0, 0, 0));
    EXPECT_EQ(d.m_nLineWidth, 1);
    EXPECT_EQ(d.m_nLineStyle, 0);
    EXPECT_FALSE(d.m_bDrag || d.m_bMove || d.m_bResize || d.m_bRotate || d.m_bSolidBK);
    EXPECT_EQ(d.m_nMSMode, CShape::MS_IDLE);
    EXPECT_EQ(d.m_pInfo, nullptr);

    CProbeShape c(SColor(1, 2, 3), true);
    EXPECT_EQ(c.m_bkColor, SColor(1, 2, 3));
    EXPECT_TRUE(c.m_bDrag && c.m_bMove && c.m_bResize && c.m_bRotate);

    // The owner-and-id constructor starts in creation mode with a short-dash line and dragging
    // off.
    CProbeShape w(nullptr, 7, SColor(4, 5, 6));
    EXPECT_EQ(w.m_nMSMode, CShape::MS_CREATE);
    EXPECT_EQ(w.m_nLineStyle, VOQ::LS_SHORTDASH);
    EXPECT_EQ(w.m_nID, 7);
    EXPECT_FALSE(w.m_bDrag);

    CProbeShape p;
    p.SetProperty(SColor(9, 9, 9), SColor(8, 8, 8), true, 3, 2, true, 4);
    EXPECT_TRUE(p.m_bResize);
    EXPECT_FALSE(p.m_bMove); // drag, move and rotate stay
    EXPECT_EQ(p.m_nLayer, 4);
    CProbeShape q;
    q.m_nMSMode = 5;
    // CopyProperty takes c's colour and flags but keeps q's own mouse mode of 5.
    q.CopyProperty(c);
    EXPECT_EQ(q.m_color, SColor(1, 2, 3));
    EXPECT_TRUE(q.m_bRotate);
    EXPECT_EQ(q.m_nMSMode, 5);
}

TEST(Shape, MouseProtocol)
{
    // Drag flag off: nothing moves.
    CProbeShape off(SColor(0, 0, 0), false);
    // With the drag flag off, neither button event changes the mode and a move produces no drag.
    off.m_nMSMode = CShape::MS_MOVE;
    off.OnLBDown(CPt2D<double>(1, 1), 1);
    EXPECT_EQ(off.m_nMSMode, CShape::MS_MOVE);
    off.OnLBUp(CPt2D<double>(1, 1));
    EXPECT_EQ(off.m_nMSMode, CShape::MS_MOVE);
    CRect<double> dirty;
    off.OnMouseMove(CPt2D<double>(5, 5), false, &dirty);
    EXPECT_EQ(off.m_nDrags, 0);

    // Mode 2 without the move flag falls back to idle; the last point stays.
    CProbeShape s(SColor(0, 0, 0), true);
    s.m_bMove = false;
    s.m_ptLast = CPt2D<double>(3, 3);
    s.m_nMSMode = CShape::MS_MOVE;
    // Dragging is allowed but moving is not, so the move mode drops to idle without recording the
    // pressed point.
    s.OnLBDown(CPt2D<double>(1, 1), 1);
    EXPECT_EQ(s.m_nMSMode, CShape::MS_IDLE);
    EXPECT_EQ(s.m_ptLast, CPt2D<double>(3, 3));
    s.m_nMSMode = 7;
    s.m_bResize = false;
    // An unknown mode of 7 with resizing off also ends in idle.
    s.OnLBDownDrag(CPt2D<double>(1, 1), 1);
    EXPECT_EQ(s.m_nMSMode, CShape::MS_IDLE);

    // A drag: same point calls nothing; a step moves; an empty dirty
    // rectangle stays empty, a filled one grows by half the line width.
    CProbeShape m(SColor(0, 0, 0), true);
    m.m_nLineWidth = 4;
    m.m_nMSMode = CShape::MS_MOVE;
    m.OnLBDown(CPt2D<double>(0, 0), 1);
    EXPECT_EQ(m.m_ptLast, CPt2D<double>(0, 0));
    CRect<double> d0;
    // Moving to the same point as the press calls no drag handler and leaves the empty dirty
    // rectangle untouched.
    m.OnMouseMove(CPt2D<double>(0, 0), false, &d0);
    EXPECT_EQ(m.m_nDrags, 0);
    EXPECT_TRUE(d0.IsEmpty());
    CRect<double> d1;
    m.OnMouseMove(CPt2D<double>(2, 0), false, &d1);
    EXPECT_EQ(m.m_pt, CPt2D<double>(2, 0));
    EXPECT_EQ(d1, CRect<double>(-3, -3, 5, 3));
    // Each step updates the last point, so the next drag is measured from (2, 0).
    EXPECT_EQ(m.m_ptLast, CPt2D<double>(2, 0));

    // The rotate key turns one step into a rotation and back to moving.
    std::vector<std::string> log;
    m.m_pLog = &log;
    m.m_name = "m";
    // The rotate key is honoured only while m_bRotate is set; the mode returns to moving after the
    // rotated step.
    m.OnMouseMove(CPt2D<double>(3, 0), true, &d1);
    EXPECT_EQ(log.back(), "m:drag3");
    EXPECT_EQ(m.m_nMSMode, CShape::MS_MOVE);
    m.m_bRotate = false;
    m.OnMouseMove(CPt2D<double>(4, 0), true, &d1);
    EXPECT_EQ(log.back(), "m:drag2");
    m.OnLBUp(CPt2D<double>(4, 0));
    EXPECT_EQ(m.m_nMSMode, CShape::MS_IDLE);

    // Creation forwards to the create handlers.
    CProbeShape c(nullptr, 0, SColor(0, 0, 0));
    c.OnLBDown(CPt2D<double>(1, 1), 1);
    c.OnMouseMove(CPt2D<double>(2, 2), false, nullptr);
    EXPECT_EQ(c.m_nDownCreates, 1);
    EXPECT_EQ(c.m_nCreateMoves, 1);
    // Without an owner, the button release in creation mode only sets the mode to idle and posts
    // nothing.
    c.OnLBUp(CPt2D<double>(2, 2)); // no owner: only ends creation
    EXPECT_EQ(c.m_nMSMode, CShape::MS_IDLE);
    c.m_nMSMode = 9;
    // OnLBUpDrag ends any mode, here 9, in idle.
    c.OnLBUpDrag();
    EXPECT_EQ(c.m_nMSMode, CShape::MS_IDLE);
}

TEST(Shape, SvgPropertiesAndLayerNames)
{
    CProbeShape s(SColor(255, 0, 0), false);
    s.m_nLineWidth = 2;
    std::ostringstream a;
    s.WriteSVG_Property(a, true);
    // A width above 1 adds stroke-width, and a shape without a solid fill gets fill="none".
    EXPECT_EQ(a.str(), "fill=\"none\" stroke-width=\"2\" stroke=\"rgb(255,0,0)\" />\n");

    s.m_nLineWidth = 1;
    s.m_bSolidBK = true;
    s.m_bkColor = SColor(1, 2, 3);
    s.m_nLineStyle = 4;
    std::ostringstream b;
    s.WriteSVG_Property(b, true);
    // Width 1 omits stroke-width, the solid fill is written in rgb form, and style 4 adds a dash
    // array.
    EXPECT_EQ(b.str(), "fill=\"rgb(1,2,3)\" stroke-dasharray=\"5,5,1,5\" stroke=\"rgb(255,0,0)\" />\n");
    std::ostringstream c;
    s.m_nLineStyle = 9;
    // With the flag false and style 9, neither a fill nor a dash array is written, only the
    // stroke.
    s.WriteSVG_Property(c, false);
    EXPECT_EQ(c.str(), "stroke=\"rgb(255,0,0)\" />\n");

    const std::vector<VOQ::SLayer> layers{VOQ::SLayer(1, "A"), VOQ::SLayer(2, "B")};
    // The lookup uses the position in the vector, not the number stored in SLayer: index 1 gives
    // "B" although that entry is numbered 2, and indexes out of range on either side give "0".
    EXPECT_EQ(CShape::GetLayerName(layers, 1), "B");
    EXPECT_EQ(CShape::GetLayerName(layers, 2), "0");
    EXPECT_EQ(CShape::GetLayerName(layers, -1), "0");
    EXPECT_FALSE(CShape::DependOnImage(nullptr));
    EXPECT_FALSE(CShape::DependOnImage(&s));
    CPt2D<double> snap(7, 7);
    // The base SnapPoint returns 100 and leaves the snap point as it was.
    EXPECT_EQ(s.CShape::SnapPoint(CPt2D<double>(0, 0), &snap), 100.0);
    EXPECT_EQ(snap, CPt2D<double>(7, 7));
}

TEST(Shape, PolygonHitRoutine)
{
    const CPt2D<double> sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        double x, y;
        bool closed, solid;
        int expect;
    };
    // Tolerance is 1.0, and a distance exactly equal to it is a miss. The expected return codes
    // are compared as given.
    const Case cases[] = {
        {10.5, 0, true, false, 12}, // vertex 1 within tolerance
        {11, 0, true, false, 0},    // exactly at the tolerance: no vertex, and no edge
        {5, 5, true, false, 0},     // inside an unfilled outline
        {5, 5, true, true, 2},      // inside a filled one
        {5, 10, true, true, 2},     // on its edge
        {20, 20, true, true, 0},    // outside
        {5, 0.5, false, false, 2},  // on the first edge
        {0.5, 5, false, false, 0},  // the closing edge of an open polyline
        {0.5, 5, true, false, 2},   // ... of a closed one
        {5, 5, false, true, 0},     // an open polyline never fills
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShape::HitTestPolygon(sq, 4, c.closed, c.solid, CPt2D<double>(c.x, c.y), 1.0), c.expect)
            << c.x << "," << c.y << " closed " << c.closed << " solid " << c.solid;
    // A polygon of zero points never hits, even with the query point on its first stored point.
    EXPECT_EQ(CShape::HitTestPolygon(sq, 0, true, true, CPt2D<double>(0, 0), 1.0), 0);
}

class ShapeGL : public voqtest::GLTest {};

TEST_F(ShapeGL, CopiesOwnTheirInfoLabel)
{
    auto* a = new CProbeShape(SColor(0, 0, 0), true);
    a->SetInfo("hello", 10);
    // Copy construction and assignment each allocate their own label, so after a is deleted both
    // still read "hello".
    CProbeShape b(*a);
    ASSERT_NE(b.m_pInfo, nullptr);
    EXPECT_NE(b.m_pInfo, a->m_pInfo);
    CProbeShape c;
    c = *a;
    // Self-assignment keeps the label intact.
    c = c;
    EXPECT_NE(c.m_pInfo, a->m_pInfo);
    delete a;
    EXPECT_EQ(b.GetInfo(), "hello");
    EXPECT_EQ(c.GetInfo(), "hello");
    std::unique_ptr<CShape> d(c.Clone());
    // The clone's label is separate, so clearing c's label leaves d's in place.
    c.DeleteInfo();
    EXPECT_EQ(c.GetInfo(), "");
    EXPECT_EQ(d->GetInfo(), "hello");
}

TEST_F(ShapeGL, EndOfCreationQueuesTheOwnersCommand)
{
    int received = 0, lastId = 0;
    wxFrame* owner = Env().Frame();
    auto handler = [&](wxCommandEvent& e) {
        ++received;
        lastId = e.GetId();
    };
    // The handler captures locals by reference and the frame outlives this test, so it is unbound
    // at the end.
    owner->Bind(wxEVT_MENU, handler, 4711);
    CProbeShape s(owner, 4711, SColor(0, 0, 0));
    // A release in creation mode posts the owner's menu command with the shape's id; the handler
    // runs only once pending events are processed.
    s.OnLBUp(CPt2D<double>(0, 0));
    EXPECT_EQ(s.m_nMSMode, CShape::MS_IDLE);
    EXPECT_EQ(received, 0); // queued, not processed at once
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(lastId, 4711);

    CProbeShape zero(owner, 0, SColor(0, 0, 0));
    // An id of 0 posts nothing, so the count stays at 1.
    zero.OnLBUpCreate(CPt2D<double>(0, 0));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(received, 1);
    owner->Unbind(wxEVT_MENU, handler, 4711);
}

TEST_F(ShapeGL, BaseDrawingStateAndRestore)
{
    glLineWidth(1);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, Env().Width(), Env().Height());
    // For 800 by 600 the viewport becomes (-900, 0, 1700, 1500). The modelview maps y to 600 - y,
    // which puts the origin at the top left with y growing downward. Depth testing is turned off.
    CShape::PrepareGLWorld(VOQ::CSize2D<int>(800, 600));
    float vp[4], proj[16], mv[16];
    glGetFloatv(GL_VIEWPORT, vp);
    EXPECT_FLOAT_EQ(vp[0], -900);
    EXPECT_FLOAT_EQ(vp[1], 0);
    EXPECT_FLOAT_EQ(vp[2], 1700);
    EXPECT_FLOAT_EQ(vp[3], 1500);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    EXPECT_FLOAT_EQ(proj[0], 2.0f / 1700);    // left -900, right 800
    EXPECT_FLOAT_EQ(proj[5], 2.0f / 1500);    // bottom 0, top 1500
    EXPECT_FLOAT_EQ(proj[12], 100.0f / 1700); // -(800 - 900) / 1700
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    EXPECT_FLOAT_EQ(mv[5], -1);
    EXPECT_FLOAT_EQ(mv[13], 600);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    CProbeShape s(SColor(255, 0, 0), false);
    s.m_nLineWidth = 3;
    s.m_nLineStyle = 2;
    // The line width is the shape's width times the last argument, 3 x 0.5 = 1.5; style 2 sets a
    // stipple pattern.
    s.CShape::glDraw(CPt2D<int>(0, 0), 2, 0.5);
    float color[4], width = 0;
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_LINE_WIDTH, &width);
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_FLOAT_EQ(color[0], 1);
    EXPECT_FLOAT_EQ(width, 1.5f);
    EXPECT_EQ(pattern, 0x03FF);
    s.m_nLineStyle = 0;
    s.m_nLineWidth = 0;
    // A width of 0 still draws one pixel wide, and style 0 disables stippling.
    s.CShape::glDraw(CPt2D<int>(0, 0), 1, 1);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

    // Restore brings back the viewport and re-enables depth testing and stippling, because both
    // were on before Prepare.
    CShape::RestoreGLWorld();
    glGetFloatv(GL_VIEWPORT, vp);
    EXPECT_FLOAT_EQ(vp[2], Env().Width());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE)); // re-enabled as saved

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_STIPPLE);
    // With both flags off beforehand, Restore leaves them off: it returns the saved state rather
    // than forcing the flags on.
    CShape::PrepareGLWorld(VOQ::CSize2D<int>(100, 100));
    CShape::RestoreGLWorld();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}
