// The main window: update rules, zoom, viewing angles, mouse modes, opening
// and navigation, and the view's keys, wheel, drags and clip planes.
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>

#include "AppFixture.h"
#include "Fig/FIGView.h"
#include "voq/scene/GlText.h"

using namespace apptest;

namespace {

// Viewing angles are kept in radians; multiply by this to compare with degrees.
const double kDeg = M_PI / 180;

class FrameTest : public ::testing::Test {
protected:
    // Puts the shared frame in a known state before every test: no batch, rotate mouse mode and an
    // empty log, which the update-rule and log checks rely on.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartApp(&error)) << error;
        f = Frame();
        s = Script(f);
        f->ClearBatch();
        f->View()->SetMouseCode(CFIGView::MS_ROTATE);
        ClearLog();
    }
    void TearDown() override
    {
        // A scripted answer still queued means the command under test did not ask a question the
        // test expected.
        EXPECT_TRUE(s->script.empty()) << "questions left unasked";
        f->ClearBatch();
    }
    struct SUpdate {
        bool enabled, checked;
        wxString text;
    };
    // Sends the update event straight to the frame's handler and reports what it set: enabled
    // counts as true when the handler leaves it unset, checked only when set and true, and the
    // text is empty when not set.
    SUpdate Ask(int id)
    {
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(f);
        f->GetEventHandler()->ProcessEvent(ev);
        return {ev.GetSetEnabled() ? ev.GetEnabled() : true, ev.GetSetChecked() && ev.GetChecked(),
                ev.GetSetText() ? ev.GetText() : wxString()};
    }
    void Open(const wxArrayString& files)
    {
        s->script.push_back(AskFiles("Open mesh", files));
        Command(f, wxID_OPEN);
    }
    CFIGFrame* f = nullptr;
    CScriptedPrompt* s = nullptr;
    CTempDir dir;
};

} // namespace

TEST_F(FrameTest, UpdateRulesOfAnEmptyWindow)
{
    // Checked Rotate and unchecked Shift follow from the rotate mode SetUp selects.
    EXPECT_FALSE(Ask(wxID_CLOSE).enabled);
    EXPECT_TRUE(Ask(ID_VIEW_ROTATE).enabled);
    EXPECT_TRUE(Ask(ID_VIEW_ROTATE).checked);
    EXPECT_FALSE(Ask(ID_VIEW_SHIFT).checked);
    // The loop covers every id between the two, so the viewing-angle ids must be numbered
    // consecutively.
    for (int id = ID_VIEW_ANGLE_ARBITRARY; id <= ID_VIEW_ANGLE_Z; ++id) EXPECT_TRUE(Ask(id).enabled);
    EXPECT_FALSE(Ask(ID_FILE_SIGN).enabled);
    EXPECT_FALSE(Ask(ID_FILE_LOCK).enabled);
    EXPECT_FALSE(Ask(ID_FILE_UNLOCK).enabled);
    EXPECT_FALSE(Ask(ID_BATCH_SIGN).enabled);
    // Zoom 100 is only offered away from normal scale; zooming in or out is always offered here.
    EXPECT_FALSE(Ask(wxID_ZOOM_100).enabled);
    EXPECT_TRUE(Ask(wxID_ZOOM_IN).enabled);
    EXPECT_TRUE(Ask(wxID_ZOOM_OUT).enabled);
    EXPECT_EQ(Ask(ID_VIEW_MAXIMIZE).text, "Maximize window\tAlt+Enter");
    EXPECT_EQ(f->GetTitle(), "");
}

TEST_F(FrameTest, ZoomAndItsLimits)
{
    VOQ::CFigFile& doc = f->Doc();
    Command(f, wxID_ZOOM_IN);
    // One zoom-in step moves each edge of the unit viewport outward by 0.05, giving -0.05 to 1.05.
    const VOQ::CRect<float> r = doc.GetSharedInfo().viewport;
    EXPECT_FLOAT_EQ(r.left, -0.05f);
    EXPECT_FLOAT_EQ(r.top, -0.05f);
    EXPECT_FLOAT_EQ(r.right, 1.05f);
    EXPECT_FLOAT_EQ(r.bottom, 1.05f);
    EXPECT_TRUE(Ask(wxID_ZOOM_100).enabled);
    Command(f, wxID_ZOOM_OUT);
    const VOQ::CRect<float> back = doc.GetSharedInfo().viewport;
    EXPECT_EQ(back.left, 0);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.right, 1);
    EXPECT_EQ(back.bottom, 1);
    EXPECT_TRUE(f->View()->IsNormalScale());

    // A viewport of width 0.6 counts as minimum scale, and ChangeScale(-1) then leaves it
    // unchanged; widening it by 0.01 lifts the limit, so the same call moves it.
    doc.SetViewport(VOQ::CRect<float>(0.2f, 0.2f, 0.8f, 0.8f));
    EXPECT_TRUE(f->View()->IsMinScale());
    f->View()->ChangeScale(-1);
    EXPECT_FLOAT_EQ(doc.GetSharedInfo().viewport.left, 0.2f);
    doc.SetViewport(VOQ::CRect<float>(0.2f, 0.2f, 0.81f, 0.8f));
    EXPECT_FALSE(f->View()->IsMinScale());
    f->View()->ChangeScale(-1);
    EXPECT_GT(doc.GetSharedInfo().viewport.left, 0.2f);
    Command(f, wxID_ZOOM_100);
    EXPECT_TRUE(f->View()->IsNormalScale());

    // The wheel: any rotation but a negative one zooms in.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // Rotation 0 counts as a zoom in (right edge to 1.05); -120 zooms back to normal scale.
    wheel.m_wheelRotation = 0;
    f->View()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_FLOAT_EQ(doc.GetSharedInfo().viewport.right, 1.05f);
    wheel.m_wheelRotation = -120;
    f->View()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_TRUE(f->View()->IsNormalScale());
}

TEST_F(FrameTest, ViewingAngles)
{
    VOQ::CFigFile& doc = f->Doc();
    const float* a = doc.GetSharedInfo().viewAngle;
    // A single number sets the first angle to 30° and zeroes the other two; the next answer of two
    // numbers sets the first and the third.
    s->script.push_back(AskText("Enter viewing angle", "Arbitrary", "30 0 -15", "30"));
    Command(f, ID_VIEW_ANGLE_ARBITRARY);
    EXPECT_NEAR(a[0], 30 * kDeg, 1e-6);
    EXPECT_NEAR(a[1], 0, 1e-6);
    EXPECT_NEAR(a[2], 0, 1e-6);
    s->script.push_back(AskText("", "Arbitrary", "30 0 0", "30 -15"));
    Command(f, ID_VIEW_ANGLE_ARBITRARY);
    EXPECT_NEAR(a[0], 30 * kDeg, 1e-6);
    EXPECT_NEAR(a[2], -15 * kDeg, 1e-6);                           // about the model's Y axis
    s->script.push_back(AskText("", "Arbitrary", "30 -15 0", "")); // empty: nothing changes
    Command(f, ID_VIEW_ANGLE_ARBITRARY);
    EXPECT_NEAR(a[2], -15 * kDeg, 1e-6);

    // In these cases Normal snaps each angle to the nearest multiple of 90°: 50° to 90°, -46° to
    // -90°, 44° to 0, and it zeroes the third angle.
    doc.SetXAngle(50 * kDeg);
    doc.SetYAngle(-46 * kDeg);
    Command(f, ID_VIEW_ANGLE_NORMAL);
    EXPECT_NEAR(a[0], 90 * kDeg, 1e-6);
    EXPECT_NEAR(a[1], -90 * kDeg, 1e-6);
    EXPECT_EQ(a[2], 0);
    doc.SetXAngle(44 * kDeg);
    Command(f, ID_VIEW_ANGLE_NORMAL);
    EXPECT_NEAR(a[0], 0, 1e-6);

    doc.SetYAngle(0);
    Command(f, ID_VIEW_ANGLE_X);
    // Only the magnitude is checked, so a result of either +π or -π passes.
    EXPECT_NEAR(std::fabs(a[1]), M_PI, 1e-6);
    doc.SetXAngle(-10 * kDeg);
    // The Z view depends on the sign of the X angle: -10° snaps to +90°, +10° to -90°.
    Command(f, ID_VIEW_ANGLE_Z);
    EXPECT_NEAR(a[0], 90 * kDeg, 1e-6);
    doc.SetXAngle(10 * kDeg);
    Command(f, ID_VIEW_ANGLE_Z);
    EXPECT_NEAR(a[0], -90 * kDeg, 1e-6);
}

TEST_F(FrameTest, MouseModes)
{
    // Shift toggles: a second press turns it off and leaves MS_NONE rather than going back to
    // rotate; Rotate then clears the Shift check.
    Command(f, ID_VIEW_SHIFT);
    EXPECT_EQ(f->View()->GetMouseCode(), CFIGView::MS_SHIFT);
    EXPECT_TRUE(Ask(ID_VIEW_SHIFT).checked);
    Command(f, ID_VIEW_SHIFT);
    EXPECT_EQ(f->View()->GetMouseCode(), CFIGView::MS_NONE);
    Command(f, ID_VIEW_SHIFT);
    Command(f, ID_VIEW_ROTATE);
    EXPECT_EQ(f->View()->GetMouseCode(), CFIGView::MS_ROTATE);
    EXPECT_FALSE(Ask(ID_VIEW_SHIFT).checked);
}

TEST_F(FrameTest, OpenNavigateAndFail)
{
    wxArrayString files;
    for (const char* n : {"a.stl", "b.stl", "Model.STL"}) {
        WriteBoxSTL(dir / n, 10, 8, 6, 1);
        files.Add(dir / n);
    }
    Open(files);
    VOQ::CFigFile& doc = f->Doc();
    // Opening several files makes them all the batch but reads only the first, so one figure is
    // loaded and the index is 0.
    ASSERT_EQ(f->BatchList().size(), 3u);
    EXPECT_EQ(f->CurrentIndex(), 0);
    ASSERT_EQ(doc.FigCount(), 1) << LogText().utf8_str();
    // Settings a freshly opened model gets: colour table 11, no edges, lighting on, and angles of
    // 30° and -15°.
    EXPECT_EQ(doc.GetFigInfo(0)->surfColorTable, 11);
    EXPECT_FALSE(doc.GetFigInfo(0)->showEdge);
    EXPECT_TRUE(doc.GetSharedInfo().lighting);
    EXPECT_NEAR(doc.GetSharedInfo().viewAngle[0], 30 * kDeg, 1e-6);
    EXPECT_NEAR(doc.GetSharedInfo().viewAngle[1], -15 * kDeg, 1e-6);
    EXPECT_EQ(f->GetTitle(), "a");
    EXPECT_EQ(f->Scene().ChildCount(), 1);
    EXPECT_TRUE(Ask(wxID_CLOSE).enabled);
    EXPECT_TRUE(Ask(ID_FILE_SIGN).enabled);
    EXPECT_TRUE(Ask(ID_FILE_LOCK).enabled);
    // A batch from opened files does not enable batch signing; a batch from a loaded folder does,
    // as the folder test shows.
    EXPECT_FALSE(Ask(ID_BATCH_SIGN).enabled);

    struct Step {
        int id, index;
    };
    // Stepping clamps at both ends: Back 5 from 0 stays at 0, Forward 5 stops at the last index 2,
    // and Next at the last stays at 2.
    const Step steps[] = {{ID_BATCH_BACK5, 0}, {ID_BATCH_FORWARD5, 2}, {ID_BATCH_NEXT, 2},
                          {ID_BATCH_PREV, 1},  {ID_BATCH_LAST, 2},     {ID_BATCH_FIRST, 0}};
    for (const Step& st : steps) {
        Command(f, st.id);
        EXPECT_EQ(f->CurrentIndex(), st.index) << st.id;
    }
    Command(f, ID_BATCH_LAST);
    EXPECT_EQ(f->GetTitle(), "Model"); // extension case ignored

    // Keys step the batch too; Home works with no batch as well.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_HOME;
    f->View()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(f->CurrentIndex(), 0);
    key.m_keyCode = WXK_RIGHT;
    f->View()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(f->CurrentIndex(), 1);
    key.m_keyCode = WXK_END;
    f->View()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(f->CurrentIndex(), 2);

    // A file no reader takes: logged with its path, scene and title emptied.
    {
        std::ofstream(std::string((dir / "model.txt").utf8_str())) << "x";
    }
    // The failure leaves a log line with the path only, empties the scene and clears the title.
    EXPECT_FALSE(f->ReadFile(dir / "model.txt", ""));
    EXPECT_NE(LogText().Find("Failed to open: " + (dir / "model.txt")), wxNOT_FOUND);
    EXPECT_EQ(LogText().Find("Error"), wxNOT_FOUND); // the message alone
    EXPECT_EQ(f->Scene().ChildCount(), 0);
    EXPECT_EQ(f->GetTitle(), "");
    // A negative batch index is refused.
    EXPECT_FALSE(f->ReadBatchFile(-1));

    // Close empties the batch and resets the current index to -1.
    Command(f, wxID_CLOSE);
    EXPECT_TRUE(f->BatchList().empty());
    EXPECT_EQ(f->CurrentIndex(), -1);
    EXPECT_EQ(f->GetTitle(), "");
}

TEST_F(FrameTest, LoadFolderMatchesKindWithoutCaseAndSkipsFolderLinks)
{
    ASSERT_TRUE(wxFileName::Mkdir(dir / "sub", 0777));
    WriteBoxSTL(dir / "a.stl", 4, 4, 4, 1);
    WriteBoxSTL(dir / "D.STL", 4, 4, 4, 1);
    WriteBoxSTL(dir / "sub/b.stl", 4, 4, 4, 1);
    {
        std::ofstream(std::string((dir / "c.txt").utf8_str())) << "x";
    }
    // The link points back at sub, so following it would list b.stl a second time; b.stl is
    // expected exactly once.
    ASSERT_EQ(symlink((dir / "sub").utf8_str().data(), (dir / "loop").utf8_str().data()), 0);

    s->script.push_back(AskFolder("Select an importing folder", dir.Path()));
    s->script.push_back(AskChoice("Select model format", 4)); // STL
    Command(f, ID_BATCH_LOAD_FOLDER);
    std::vector<wxString> names;
    for (const wxString& p : f->BatchList()) names.push_back(wxFileName(p).GetFullName());
    // Sorted so the check does not depend on listing order; wxString compares by code point, so
    // "D.STL" sorts before the lower-case names.
    std::sort(names.begin(), names.end());
    const std::vector<wxString> want = {"D.STL", "a.stl", "b.stl"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(f->BatchRoot(), dir.Path());
    // A folder batch enables batch signing and disables the single-file Sign.
    EXPECT_FALSE(Ask(ID_FILE_SIGN).enabled);
    EXPECT_TRUE(Ask(ID_BATCH_SIGN).enabled);

    // Nothing of the kind: the batch stays empty, nothing is read.
    s->script.push_back(AskFolder("", dir.Path()));
    s->script.push_back(AskChoice("", 2)); // OBJ
    Command(f, ID_BATCH_LOAD_FOLDER);
    EXPECT_TRUE(f->BatchList().empty());
    EXPECT_EQ(f->BatchRoot(), "");

    // Cancel leaves everything as it was.
    s->script.push_back(AskFolder("", ""));
    Command(f, ID_BATCH_LOAD_FOLDER);
}

TEST_F(FrameTest, DragsRotateAndShift)
{
    wxArrayString files;
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    files.Add(dir / "a.stl");
    Open(files);
    CFIGView* v = f->View();
    const float* a = f->Doc().GetSharedInfo().viewAngle;
    const float y0 = a[1], z0 = a[2];

    // A left drag of 90 pixels to the right adds 0.5 to the second angle; the right drag below
    // does the same to the third.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_x = 100;
    down.m_y = 100;
    down.SetLeftDown(true);
    v->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent move(wxEVT_MOTION);
    move.m_x = 190;
    move.m_y = 100;
    move.SetLeftDown(true);
    v->GetEventHandler()->ProcessEvent(move);
    EXPECT_NEAR(a[1], y0 + 0.5f, 1e-5);

    wxMouseEvent rdown(wxEVT_RIGHT_DOWN);
    rdown.m_x = 100;
    rdown.m_y = 100;
    rdown.SetRightDown(true);
    v->GetEventHandler()->ProcessEvent(rdown);
    wxMouseEvent rmove(wxEVT_MOTION);
    rmove.m_x = 190;
    rmove.m_y = 100;
    rmove.SetRightDown(true);
    v->GetEventHandler()->ProcessEvent(rmove);
    EXPECT_NEAR(a[2], z0 + 0.5f, 1e-5);

    v->SetMouseCode(CFIGView::MS_SHIFT);
    // In shift mode, moving on by a tenth of the client width from the last motion point moves the
    // viewport's left edge by about 0.1.
    move.m_x = 190 + v->GetClientSize().x / 10;
    v->GetEventHandler()->ProcessEvent(move);
    EXPECT_NEAR(f->Doc().GetSharedInfo().viewport.left, 0.1f, 0.02f);
}

TEST_F(FrameTest, ClipPlanes)
{
    wxArrayString files;
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    files.Add(dir / "a.stl");
    Open(files);
    VOQ::CFigFile& doc = f->Doc();
    CFIGView* v = f->View();

    doc.SetClipDir(0);
    // With X chosen, the planes are clamped to the 0..1 range: pushing xmax past 1 keeps it at 1,
    // and a -0.25 step gives 0.75.
    v->MoveOnePlane(0.5f, VOQ::CPt3D<float>(1, 0, 0)); // already at the cube
    EXPECT_EQ(doc.GetClipXmax(), 1);
    v->MoveOnePlane(-0.25f, VOQ::CPt3D<float>(1, 0, 0));
    EXPECT_FLOAT_EQ(doc.GetClipXmax(), 0.75f);
    v->MoveOnePlane(-0.25f, VOQ::CPt3D<float>(-1, 0, 0));
    EXPECT_FLOAT_EQ(doc.GetClipXmin(), 0.25f);
    // Both planes move by 0.5: xmin goes from 0.25 to 0.75, and xmax from 0.75 would pass 1, so it
    // is clamped to 1.
    v->MoveTwoPlane(0.5f, VOQ::CPt3D<float>(1, 0, 0));
    EXPECT_FLOAT_EQ(doc.GetClipXmin(), 0.75f);
    EXPECT_FLOAT_EQ(doc.GetClipXmax(), 1.0f);

    // Hovering over the middle of the window with the clip box facing the
    // viewer picks one of its faces; far off the box picks none.
    doc.SetClipXmin(0);
    doc.SetClipXmax(1);
    v->SetMouseCode(CFIGView::MS_CLIP);
    // Picking on hover uses the rendered state, so the view is drawn once first.
    ASSERT_TRUE(v->Render());
    const wxSize cs = v->GetClientSize();
    wxMouseEvent hover(wxEVT_MOTION);
    hover.m_x = cs.x / 2;
    hover.m_y = cs.y / 2;
    v->GetEventHandler()->ProcessEvent(hover);
    // A clip direction of 0 or more means a face of the box was picked; -1 means none.
    EXPECT_GE(doc.GetClipDir(), 0);
    hover.m_x = 1;
    hover.m_y = 1;
    v->GetEventHandler()->ProcessEvent(hover);
    EXPECT_EQ(doc.GetClipDir(), -1);
}

TEST_F(FrameTest, ResizeKeepsShapesInTheirRelativePlace)
{
    CFIGView* v = f->View();
    VOQ::CDispMgr& overlay = f->Overlay();
    const wxSize cs = v->GetClientSize();
    // Shapes keep their place relative to the canvas: a point put at (400, 300) on 800 by 600
    // lands at (200, 150) when the canvas is halved.
    v->Resize(800, 600);
    const int i = overlay.AddPoint(VOQ::CPt2D<double>(400, 300), 0, 5, VOQ::SColor(255, 0, 0), true);
    ASSERT_GE(i, 0);
    v->Resize(400, 300);
    const VOQ::CPt2D<double> c = overlay.GetPtr(i)->Center();
    EXPECT_DOUBLE_EQ(c.x, 200);
    EXPECT_DOUBLE_EQ(c.y, 150);
    EXPECT_EQ(overlay.m_dCanvWidth, 400);
    EXPECT_EQ(f->Doc().GetSharedInfo().winSize.cx, 400);
    EXPECT_TRUE(Ask(wxID_CLOSE).enabled); // a shape alone enables Close
    overlay.Clear(-1);
    // Restores the original client size for the tests that follow.
    v->Resize(cs.x, cs.y);
}

TEST_F(FrameTest, FrameListAndExit)
{
    // Indexes outside 0 to FrameCount()-1 give nullptr.
    EXPECT_EQ(App().FrameApp().GetFramePtr(-1), nullptr);
    EXPECT_EQ(App().FrameApp().GetFramePtr(App().FrameApp().FrameCount()), nullptr);
    EXPECT_EQ(App().FrameApp().GetFramePtr(0), f);
    // A window not in the list: nothing is removed, the log window stays.
    App().FrameApp().RemoveFrameFromList(reinterpret_cast<CFIGFrame*>(&s));
    EXPECT_EQ(App().FrameApp().FrameCount(), 1);
    EXPECT_NE(App().GetLogWindow(), nullptr);

    // Exit frees the shared OpenGL resources; the next paint makes them anew.
    ASSERT_TRUE(SettleView());
    ASSERT_NE(CFIGView::s_pGLContext, nullptr);
    // OnExit releases the shared context and the text font; the later Render must succeed and make
    // a new context.
    App().FrameApp().OnExit();
    EXPECT_EQ(CFIGView::s_pGLContext, nullptr);
    EXPECT_EQ(VOQ::CglText::Font(), nullptr);
    EXPECT_TRUE(f->View()->Render());
    EXPECT_NE(CFIGView::s_pGLContext, nullptr);
}
