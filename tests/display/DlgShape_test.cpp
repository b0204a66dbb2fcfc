// The shape property dialog driven directly: rows and texts per shape class,
// every handler through the event table with a synthesised event, OK and
// Cancel, and the display manager keeping the dialog in step.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "support/GLFixture.h"
#include "voq/display/DispMgr.h"
#include "voq/display/DlgShape.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

using namespace VOQ;

namespace {

constexpr double kPi = 3.14159265358979323846;
const SColor kRed(255, 0, 0);

// A wx assertion is a test failure, never a message box.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    // ADD_FAILURE records a non-fatal failure and lets the test go on, so one run can report
    // several wx assertions. SetUp installs this handler and TearDown puts the previous one back.
    ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " (" << msg.ToStdString() << ") in "
                  << func.ToStdString() << " at " << file.ToStdString() << ":" << line;
}

// The window that shows the shapes: counts the repaints the dialog asks for.
class CountingWindow : public wxWindow {
public:
    explicit CountingWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    // Each call is counted and no real repaint happens. Tests compare the count before and after a
    // handler to see whether it asked the owner to repaint.
    void Refresh(bool erase, const wxRect* rect) override
    {
        ++refreshes;
        // This counts only whole-window repaints that erase, meaning erase is true and no
        // rectangle is given. The bool adds 0 or 1.
        erased += erase && rect == nullptr;
    }
    int refreshes = 0;
    int erased = 0;
};

// The colour chooser the tests install: answers with s_answer and records
// what it was asked.
wxColour s_answer;
// These record what the fake chooser was last asked. SetUp resets s_asked before each test, but
// the colours keep their values from earlier tests.
wxColour s_initial;
wxString s_caption;
int s_asked = 0;
// No window is ever shown. The chooser returns whatever the test put in s_answer, and a test sets
// wxNullColour there to stand for a cancelled choice.
wxColour FakeChooser(wxWindow* /*parent*/, const wxColour& initial, const wxString& caption)
{
    ++s_asked;
    s_initial = initial;
    s_caption = caption;
    return s_answer;
}

// Reads one pixel, at (7,7), of the button's bitmap label and takes it as the swatch colour. The
// bitmap must be at least 8 by 8.
SColor SwatchColour(wxButton* b)
{
    const wxImage img = b->GetBitmapLabel().ConvertToImage();
    return SColor(img.GetRed(7, 7), img.GetGreen(7, 7), img.GetBlue(7, 7));
}

// Takes the values two at a time as x and y, so {0, 0, 10, 5, 20, 0} gives the points (0,0),
// (10,5) and (20,0). It expects an even count.
std::vector<CPt2D<double>> Pts(std::initializer_list<double> xy)
{
    std::vector<CPt2D<double>> v;
    for (auto it = xy.begin(); it != xy.end(); it += 2) v.emplace_back(it[0], it[1]);
    return v;
}

} // namespace

class DlgShapeTest : public voqtest::GLTest {
protected:
    void SetUp() override
    {
        voqtest::GLTest::SetUp();
        // The old handler is kept so TearDown can restore it. Any wx assertion raised while the
        // dialog is built then fails the test.
        m_oldAssert = wxSetAssertHandler(&FailOnAssert);
        // SetColourChooser returns the chooser it replaces. That chooser is restored in TearDown
        // so other tests see the usual one.
        m_oldChooser = Dlg_Shape::SetColourChooser(&FakeChooser);
        s_asked = 0;
        // The owner is a child of the shared frame. NoShape checks that the dialog keeps it as
        // m_pOwner, and its Refresh count is the repaint record.
        owner = new CountingWindow(Env().Frame());
        dlg = new Dlg_Shape(owner);
    }
    void TearDown() override
    {
        // The dialog is deleted before its owner window is destroyed, so it never outlives the
        // window it repaints.
        delete dlg;
        owner->Destroy();
        Dlg_Shape::SetColourChooser(m_oldChooser);
        wxSetAssertHandler(m_oldAssert);
    }

    // Sends an event of the control with id through the dialog's event table.
    void Fire(wxEventType type, int id)
    {
        // Spin events are sent as wxSpinEvent because the event table hands the event to a spin
        // handler as that type. Every other control gets a plain wxCommandEvent.
        if (type == wxEVT_SPINCTRL) {
            wxSpinEvent e(type, id);
            // ProcessWindowEvent runs the dialog's handlers at once, so the caller can check the
            // shape on the very next line.
            dlg->ProcessWindowEvent(e);
        } else {
            wxCommandEvent e(type, id);
            dlg->ProcessWindowEvent(e);
        }
    }
    void Enter(int id, const wxString& text)
    {
        // Maps the id to its text control. Any id other than Angle, Length or Mask falls through
        // to the Data text.
        wxTextCtrl* ctrl = id == Dlg_Shape::ID_ANGLE    ? dlg->m_pAngle
                           : id == Dlg_Shape::ID_LENGTH ? dlg->m_pLength
                           : id == Dlg_Shape::ID_MASK   ? dlg->m_pMask
                                                        : dlg->m_pData;
        // ChangeValue raises no wxEVT_TEXT, so the Enter event below is the only thing the dialog
        // sees.
        ctrl->ChangeValue(text);
        Fire(wxEVT_TEXT_ENTER, id);
    }
    // Which optional groups are shown, as letters: P point, A angle, L length,
    // W arrows, R corner radius, U ruler unit, M mask, D data, T text.
    std::string Rows() const
    {
        std::string s;
        // The order of this table fixes the order of the letters. A line, with Angle, Length,
        // arrows and Data shown, gives "ALWD". W stands for the whole arrow group and is read from
        // the start-arrow box.
        const std::pair<char, wxWindow*> rows[] = {
            {'P', dlg->m_pPointSize},  {'A', dlg->m_pAngle},  {'L', dlg->m_pLength},
            {'W', dlg->m_pStartArrow}, {'R', dlg->m_pRadius}, {'U', dlg->m_pUnit},
            {'M', dlg->m_pMask},       {'D', dlg->m_pData},   {'T', dlg->m_pText}};
        for (const auto& r : rows)
            if (r.second->IsShown()) s += r.first;
        return s;
    }

    CountingWindow* owner = nullptr;
    Dlg_Shape* dlg = nullptr;

private:
    wxAssertHandler_t m_oldAssert = nullptr;
    Dlg_Shape::ColourChooser m_oldChooser = nullptr;
};

TEST_F(DlgShapeTest, NoShape)
{
    // Without a shape every optional group is hidden and the common controls are disabled.
    EXPECT_EQ(dlg->GetShape(), nullptr);
    EXPECT_EQ(Rows(), "");
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{dlg->m_pFRGD, dlg->m_pBKGD, dlg->m_pSolid, dlg->m_pMovable,
                                          dlg->m_pLineWidth, dlg->m_pLineStyle})
        EXPECT_FALSE(w->IsEnabled());
    // A disabled colour button shows the system button face as its swatch, not a shape colour.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_EQ(SwatchColour(dlg->m_pFRGD), SColor(face.Red(), face.Green(), face.Blue()));
    // These fix the choice sizes and spin ranges. Later tests depend on them, for example a point
    // size clamped to 50 and a line width compared against 20.
    EXPECT_EQ(dlg->m_pLineStyle->GetCount(), 5u);
    EXPECT_EQ(dlg->m_pPointStyle->GetCount(), 9u);
    EXPECT_EQ(dlg->m_pPointStyle->GetString(1), " x");
    EXPECT_EQ(dlg->m_pPointSize->GetMin(), 1);
    EXPECT_EQ(dlg->m_pRadius->GetMax(), 500);
    EXPECT_EQ(dlg->m_pArrowSize->GetMax(), 100);
    EXPECT_EQ(dlg->m_pUnit->GetMax(), 50);
    EXPECT_EQ(dlg->m_pLineWidth->GetMax(), 20);
    EXPECT_EQ(dlg->GetTitle(), "Property");
    EXPECT_EQ(dlg->m_pOwner, owner);

    // Texts stay as they were without a shape.
    dlg->m_pData->ChangeValue("keep");
    // UpdateData with no shape must leave the texts as they are rather than blank them.
    dlg->UpdateData();
    EXPECT_EQ(dlg->m_pData->GetValue(), "keep");

    // The optional handlers change nothing; OK and Cancel only hide.
    dlg->Show();
    // Raw ids reach each optional handler. With no shape none of them may act or repaint, and the
    // last check sees zero repaints.
    for (int id : {6, 12, 13, 14}) Fire(wxEVT_SPINCTRL, id);
    for (int id : {7}) Fire(wxEVT_CHOICE, id);
    for (int id : {10, 11}) Fire(wxEVT_CHECKBOX, id);
    for (int id : {8, 9, 15, 16}) Fire(wxEVT_TEXT_ENTER, id);
    Fire(wxEVT_TEXT, 17);
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_FALSE(dlg->IsShown());
    dlg->Show();
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(owner->refreshes, 0);
}

TEST_F(DlgShapeTest, RowsAndTextsPerClass)
{
    // A 2 by 2 picture filled with 1. Its mask colour is read back later as the Mask text "10 20
    // 30".
    CFltImg picture(2, 2, 1.f);
    picture.SetMaskColor(SColor(10, 20, 30));
    CImgDisp image(picture, CRect<double>(1, 2, 3, 4), kRed);
    CRuler ruler;
    ruler.m_line = CLine2D<double>(0, 0, 10, 0);
    ruler.m_dUnit = 7.5;
    CGridRuler grid;
    grid.m_rect = CRectRot<double>(5, 6, 7, 8, kPi / 2);
    grid.m_dUnit = 4.4;
    grid.m_bLabels = false;
    CPtDisp point;
    point.m_pt = CPt2D<double>(1234.567, 0.00001);
    point.m_fSize = 2.5f;
    point.m_nStyle = 6;
    CLineDisp line;
    line.m_line = CLine2D<double>(0, 0, 0, 10);
    line.m_bEndArrow = true;
    line.m_dArrowSize = 12.5;
    // A corner radius of 9.49 rounds down to 9 in the spin control.
    CRectDisp rect(CRect<double>(1, 2, 3, 4), kRed, true, 9.49);
    CRectRotDisp rectRot(CRectRot<double>(5, 6, 7, 8, -kPi / 2), kRed, true, 3);
    CCircleDisp circle(CCircle<double>(1, 2, 3), kRed, true);
    CEllipseDisp ellipse(CEllipse<double>(1, 2, 3, 4, 7 * kPi / 4), kRed, true);
    CArcDisp arc(CArc<double>(0, 0, 5, 0, kPi / 2), kRed, true);
    CFanDisp fan(CFan<double>(1, 1, 5, kPi, 3 * kPi / 2), kRed, true);
    // A spline whose arrow size of 30.5 rounds half up to 31 and whose start-arrow flag is set.
    CNCSplDisp spline(Pts({0, 0, 10, 5, 20, 0}), kRed, true, true, false, 30.5);
    CTextDisp text("Hello\nWorld", CPt2D<double>(5, 6), kPi / 6, HA_LEFT, VA_TOP,
                   SFontInfo(24, 70, 90, 400, "Times New Roman"), kRed, true);
    CGroupDisp group;
    group.Add(new CRectDisp(CRect<double>(0, 0, 10, 20), kRed, true, 0));
    CPolyDisp poly(Pts({0, 0, 10, 0, 10, 10}), true, kRed, true);
    // One ring of three points.
    const int counts[1] = {3};
    CRingDisp ring(Pts({0, 0, 10, 0, 10, 10}), counts, 1, kRed, true);

    struct Case {
        const char* name;
        CShape* shape;
        const char* rows;
        const char* data;
        const char* angle;
    };
    // Data uses four significant digits: 1234.567 shows as "1235" and 0.00001 as "1e-05". A line
    // going from (0,0) to (0,10) shows angle 270, since atan2(-10, 0) is -90 degrees and -90
    // becomes 270. Angles of -pi/2 and 7pi/4 likewise show 270 and 315. The ruler's fifth token is
    // "1" and the grid's is "0", from m_bLabels false. The image's fifth token is its frame flag.
    // Arc and fan give centre, radius and two angles in degrees. Text gives its point and size,
    // and a group gives its centre.
    const Case cases[] = {
        {"point", &point, "PD", "1235 1e-05", "0"},
        {"line", &line, "ALWD", "0 0 0 10", "270"},
        {"ruler", &ruler, "ALWUD", "0 0 10 0 1", "0"},
        {"rectangle", &rect, "RD", "1 2 3 4", "0"},
        {"image", &image, "RMD", "1 2 3 4 0", "0"},
        {"rotated rectangle", &rectRot, "ARD", "5 6 7 8", "270"},
        {"grid ruler", &grid, "AUD", "5 6 7 8 0", "90"},
        {"circle", &circle, "D", "1 2 3", "0"},
        {"ellipse", &ellipse, "AD", "1 2 3 4", "315"},
        {"arc", &arc, "D", "0 0 5 0 90", "0"},
        {"fan", &fan, "D", "1 1 5 180 270", "0"},
        {"spline", &spline, "W", "", "0"},
        {"text", &text, "ADT", "5 6 24", "30"},
        {"group", &group, "D", "5 10", "0"},
        {"polygon", &poly, "", "", "0"},
        {"ring", &ring, "", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Data text is made stale first, to show that SetShape rewrites it even when the new
        // text is empty, as for spline, polygon and ring.
        dlg->m_pData->ChangeValue("stale");
        dlg->SetShape(c.shape);
        EXPECT_EQ(dlg->GetShape(), c.shape);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(dlg->m_pData->GetValue(), c.data);
        EXPECT_EQ(dlg->m_pAngle->GetValue(), c.angle);
        EXPECT_TRUE(dlg->m_pFRGD->IsEnabled());
        EXPECT_EQ(SwatchColour(dlg->m_pFRGD), c.shape->m_color);
        EXPECT_EQ(SwatchColour(dlg->m_pBKGD), c.shape->m_bkColor);
        EXPECT_EQ(dlg->m_pSolid->GetValue(), c.shape->m_bSolidBK);
        EXPECT_EQ(dlg->m_pMovable->GetValue(), c.shape->m_bDrag);
        // The line-width spin stops at 20, so a wider shape shows 20.
        EXPECT_EQ(dlg->m_pLineWidth->GetValue(), std::min(c.shape->m_nLineWidth, 20));
    }

    // Values loaded by the rows, spin values rounded half up.
    dlg->SetShape(&point);
    // 2.5 rounds half up to 3 and 2.49 goes down to 2. 1e30 is held at the spin maximum of 50.
    EXPECT_EQ(dlg->m_pPointSize->GetValue(), 3);
    EXPECT_EQ(dlg->m_pPointStyle->GetSelection(), 6);
    point.m_fSize = 2.49f;
    dlg->SetShape(&point);
    EXPECT_EQ(dlg->m_pPointSize->GetValue(), 2);
    point.m_fSize = 1e30f; // held to the control's range
    dlg->SetShape(&point);
    EXPECT_EQ(dlg->m_pPointSize->GetValue(), 50);

    dlg->SetShape(&line);
    EXPECT_EQ(dlg->m_pLength->GetValue(), "10");
    EXPECT_FALSE(dlg->m_pStartArrow->GetValue());
    EXPECT_TRUE(dlg->m_pEndArrow->GetValue());
    // An arrow size of 12.5 shows as 13.
    EXPECT_EQ(dlg->m_pArrowSize->GetValue(), 13);
    dlg->SetShape(&ruler);
    // A ruler unit of 7.5 rounds to 8, and a grid unit of 4.4 to 4.
    EXPECT_EQ(dlg->m_pUnit->GetValue(), 8);
    dlg->SetShape(&grid);
    EXPECT_EQ(dlg->m_pUnit->GetValue(), 4);
    dlg->SetShape(&rect);
    EXPECT_EQ(dlg->m_pRadius->GetValue(), 9);
    dlg->SetShape(&image);
    EXPECT_EQ(dlg->m_pMask->GetValue(), "10 20 30");
    // With the mask off, the Mask text is emptied, not left at the old colour.
    image.m_image.SetMaskOff();
    dlg->SetShape(&image);
    EXPECT_EQ(dlg->m_pMask->GetValue(), "");
    dlg->SetShape(&spline);
    EXPECT_TRUE(dlg->m_pStartArrow->GetValue());
    EXPECT_EQ(dlg->m_pArrowSize->GetValue(), 31);

    // The label text is shown without an event reaching the label.
    dlg->SetShape(&text);
    // Loading the label text must not reach the text handler. The label is unchanged and nothing
    // is repainted.
    EXPECT_EQ(dlg->m_pText->GetValue(), "Hello\nWorld");
    EXPECT_EQ(text.m_strText, "Hello\nWorld");
    EXPECT_EQ(owner->refreshes, 0);

    // Back to no shape: rows hidden, common controls off, saved values kept.
    dlg->SetShape(nullptr);
    EXPECT_EQ(Rows(), "");
    EXPECT_FALSE(dlg->m_pLineWidth->IsEnabled());
    // m_color still holds the last shape's colour, kRed from the text shape, after the shape is
    // cleared.
    EXPECT_EQ(dlg->m_color, kRed);
}

TEST_F(DlgShapeTest, CommonHandlers)
{
    CRectDisp rect(CRect<double>(0, 0, 10, 10), SColor(1, 2, 3), false, 0);
    rect.m_bkColor = SColor(4, 5, 6);
    dlg->SetShape(&rect);

    s_answer = wxColour(200, 100, 50);
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    EXPECT_EQ(s_asked, 1);
    // The chooser starts from the shape's own colour with full alpha and has the caption "Select
    // color".
    EXPECT_EQ(s_initial, wxColour(1, 2, 3, 255));
    EXPECT_EQ(s_caption, "Select color");
    EXPECT_EQ(rect.m_color, SColor(200, 100, 50));
    EXPECT_EQ(SwatchColour(dlg->m_pFRGD), SColor(200, 100, 50));
    // A colour change repaints the whole owner once and erases it.
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_EQ(owner->erased, 1);

    s_answer = wxColour(9, 8, 7);
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_BKGD);
    EXPECT_EQ(s_initial, wxColour(4, 5, 6, 255));
    EXPECT_EQ(rect.m_bkColor, SColor(9, 8, 7));
    EXPECT_EQ(SwatchColour(dlg->m_pBKGD), SColor(9, 8, 7));
    EXPECT_EQ(rect.m_color, SColor(200, 100, 50));

    // A cancelled choice (wxNullColour) leaves the colour as it is and adds no repaint.
    s_answer = wxNullColour; // cancelled: nothing changes, no repaint
    const int before = owner->refreshes;
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    EXPECT_EQ(rect.m_color, SColor(200, 100, 50));
    EXPECT_EQ(owner->refreshes, before);

    dlg->m_pSolid->SetValue(true);
    Fire(wxEVT_CHECKBOX, Dlg_Shape::ID_SOLID);
    EXPECT_TRUE(rect.m_bSolidBK);
    dlg->m_pMovable->SetValue(true);
    Fire(wxEVT_CHECKBOX, Dlg_Shape::ID_MOVABLE);
    // One Movable box sets all four of drag, move, resize and rotate.
    EXPECT_TRUE(rect.m_bDrag && rect.m_bMove && rect.m_bResize && rect.m_bRotate);
    dlg->m_pLineWidth->SetValue(7);
    Fire(wxEVT_SPINCTRL, Dlg_Shape::ID_LINE_WIDTH);
    EXPECT_EQ(rect.m_nLineWidth, 7);
    dlg->m_pLineStyle->SetSelection(4);
    Fire(wxEVT_CHOICE, Dlg_Shape::ID_LINE_STYLE);
    EXPECT_EQ(rect.m_nLineStyle, 4);
    // Solid, Movable, line width and line style each repaint once, which gives before + 4.
    EXPECT_EQ(owner->refreshes, before + 4);

    // Cancel restores what SetShape saved, and hides.
    dlg->Show();
    // Cancel restores what SetShape saved: width 1 and style 0, the values the rect held then. It
    // also repaints once more, which gives before + 5.
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(rect.m_color, SColor(1, 2, 3));
    EXPECT_EQ(rect.m_bkColor, SColor(4, 5, 6));
    EXPECT_FALSE(rect.m_bSolidBK);
    EXPECT_FALSE(rect.m_bDrag || rect.m_bMove || rect.m_bResize || rect.m_bRotate);
    EXPECT_EQ(rect.m_nLineWidth, 1);
    EXPECT_EQ(rect.m_nLineStyle, 0);
    EXPECT_EQ(owner->refreshes, before + 5);
}

// A drawing's colour-7 shape (marked as foreground) is drawn black on white
// paper. A colour chosen for it is the colour meant: white chosen, for the
// shape or a group of such shapes, is drawn white; another colour leaves the
// shape's white fill the foreground; Cancel gives the shape back as it was.
TEST_F(DlgShapeTest, ColourChosenForAForegroundShapeIsTheColourMeant)
{
    const SColor white(255, 255, 255), black(0, 0, 0);
    // Builds a white rect marked as foreground. The group case adds two of these, and the group
    // owns them.
    const auto foreground = [&] {
        auto* r = new CRectDisp(CRect<double>(0, 0, 10, 10), white, false, 0);
        r->m_bForeground = true;
        return r;
    };
    // The line and fill colours of s that the writers and the drawing on a
    // white canvas take.
    const auto shown = [&](CShape* top, const CShape* s) {
        const std::vector<CShape*> list = {top};
        // The colours are read while this CForegroundShown object is alive, inside the lambda,
        // with black as the colour passed to it.
        const CForegroundShown on(list, black);
        return std::make_pair(s->m_color, s->m_bkColor);
    };
    const auto pair = [](SColor a, SColor b) { return std::make_pair(a, b); };

    std::unique_ptr<CShape> owned(foreground());
    CShape* rect = owned.get();
    // Unchosen, the foreground white rect is shown black for both line and fill.
    ASSERT_EQ(shown(rect, rect), pair(black, black));
    dlg->SetShape(rect);
    s_answer = *wxWHITE;
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    // Choosing white for the line makes both line and fill show white.
    EXPECT_EQ(shown(rect, rect), pair(white, white));
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_EQ(rect->m_color, white);
    // After Cancel the stored colour is white again, and the rect shows black again.
    EXPECT_EQ(shown(rect, rect), pair(black, black));

    dlg->SetShape(rect);
    s_answer = *wxRED;
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    // Red chosen for the line leaves the fill showing black. Then white chosen for the fill shows
    // it white.
    EXPECT_EQ(shown(rect, rect), pair(kRed, black));
    s_answer = *wxWHITE;
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_BKGD);
    EXPECT_EQ(shown(rect, rect), pair(kRed, white));

    CGroupDisp group;
    group.Add(foreground());
    group.Add(foreground());
    dlg->SetShape(&group);
    // s_answer is still white from the fill choice above, so each member of the group is given
    // white.
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    for (const CShape* m : group.m_vShape) EXPECT_EQ(shown(&group, m).first, white);
}

TEST_F(DlgShapeTest, RowHandlersCheckTheClass)
{
    CPtDisp point;
    point.m_fSize = 4;
    point.m_nStyle = 1;
    dlg->SetShape(&point);
    dlg->m_pPointSize->SetValue(9);
    Fire(wxEVT_SPINCTRL, Dlg_Shape::ID_POINT_SIZE);
    EXPECT_EQ(point.m_fSize, 9.f);
    dlg->m_pPointStyle->SetSelection(8);
    Fire(wxEVT_CHOICE, Dlg_Shape::ID_POINT_STYLE);
    EXPECT_EQ(point.m_nStyle, 8);
    // Each of the two point handlers repaints once.
    EXPECT_EQ(owner->refreshes, 2);
    // Cancel puts the marker back too.
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_EQ(point.m_fSize, 4.f);
    EXPECT_EQ(point.m_nStyle, 1);

    // Row handlers on a shape of another class change nothing and repaint nothing.
    CCircleDisp circle(CCircle<double>(0, 0, 5), kRed, true);
    dlg->SetShape(&circle);
    const int before = owner->refreshes;
    // These row handlers belong to other classes. On a circle they must leave the shape alone and
    // repaint nothing.
    for (int id : {6, 12, 13, 14}) Fire(wxEVT_SPINCTRL, id);
    Fire(wxEVT_CHOICE, 7);
    for (int id : {10, 11}) Fire(wxEVT_CHECKBOX, id);
    Fire(wxEVT_TEXT, 17);
    EXPECT_EQ(owner->refreshes, before);

    CLineDisp line;
    CNCSplDisp spline(Pts({0, 0, 10, 5}), kRed, true, false, false, 30);
    // The same arrow handlers serve both the line and the spline class.
    for (CShape* s : std::initializer_list<CShape*>{&line, &spline}) {
        dlg->SetShape(s);
        dlg->m_pStartArrow->SetValue(true);
        Fire(wxEVT_CHECKBOX, Dlg_Shape::ID_START_ARROW);
        dlg->m_pEndArrow->SetValue(true);
        Fire(wxEVT_CHECKBOX, Dlg_Shape::ID_END_ARROW);
        dlg->m_pArrowSize->SetValue(44);
        Fire(wxEVT_SPINCTRL, Dlg_Shape::ID_ARROW_SIZE);
    }
    EXPECT_TRUE(line.m_bStartArrow && line.m_bEndArrow);
    EXPECT_TRUE(spline.m_bStartArrow && spline.m_bEndArrow);
    EXPECT_EQ(line.m_dArrowSize, 44);
    EXPECT_EQ(spline.m_dArrowSize, 44);

    CRectDisp rect(CRect<double>(0, 0, 10, 10), kRed, true, 0);
    CRectRotDisp rectRot(CRectRot<double>(0, 0, 10, 10, 0), kRed, true, 0);
    for (CShape* s : std::initializer_list<CShape*>{&rect, &rectRot}) {
        dlg->SetShape(s);
        dlg->m_pRadius->SetValue(17);
        Fire(wxEVT_SPINCTRL, Dlg_Shape::ID_CORNER_RADIUS);
    }
    EXPECT_EQ(rect.m_dRadius, 17);
    EXPECT_EQ(rectRot.m_dRadius, 17);

    CRuler ruler;
    CGridRuler grid;
    for (CShape* s : std::initializer_list<CShape*>{&ruler, &grid}) {
        dlg->SetShape(s);
        dlg->m_pUnit->SetValue(3);
        Fire(wxEVT_SPINCTRL, Dlg_Shape::ID_RULER_UNIT);
    }
    EXPECT_EQ(ruler.m_dUnit, 3);
    EXPECT_EQ(grid.m_dUnit, 3);

    // Every keystroke in the label text changes the label; its size stays.
    CTextDisp text("a", CPt2D<double>(0, 0), 0, HA_LEFT, VA_TOP, SFontInfo(20, 70, 90, 400, "Arial"), kRed,
                   true);
    dlg->SetShape(&text);
    // Unlike ChangeValue, SetValue raises wxEVT_TEXT itself, so the label changes without Fire.
    dlg->m_pText->SetValue("ab"); // SetValue raises the text event itself
    EXPECT_EQ(text.m_strText, "ab");
    dlg->m_pText->ChangeValue("abc");
    Fire(wxEVT_TEXT, Dlg_Shape::ID_TEXT);
    EXPECT_EQ(text.m_strText, "abc");
    // Editing the text leaves the font size from the constructor untouched.
    EXPECT_EQ(text.m_font.pointSize, 20);

    // Cancel keeps the changes made through the rows.
    dlg->SetShape(&line);
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_TRUE(line.m_bStartArrow);
    EXPECT_EQ(line.m_dArrowSize, 44);
}

TEST_F(DlgShapeTest, DataTextPerClass)
{
    CPtDisp point;
    dlg->SetShape(&point);
    // Space, comma, semicolon and tab all separate numbers. A trailing word that is not a number
    // is ignored.
    for (const char* text : {"10 20", "10,20", "10;20", "  10\t20 ü"}) {
        point.m_pt = CPt2D<double>(0, 0);
        Enter(Dlg_Shape::ID_DATA, wxString::FromUTF8(text));
        EXPECT_EQ(point.m_pt, CPt2D<double>(10, 20)) << text;
    }

    CCircleDisp circle(CCircle<double>(0, 0, 1), kRed, true);
    dlg->SetShape(&circle);
    Enter(Dlg_Shape::ID_DATA, "10 20 30");
    EXPECT_EQ(circle.m_circle.Center(), CPt2D<double>(10, 20));
    EXPECT_EQ(circle.m_circle.Radius(), 30);
    // A missing radius reads as 0.
    Enter(Dlg_Shape::ID_DATA, "10 20");
    EXPECT_EQ(circle.m_circle.Radius(), 0);

    CArcDisp arc(CArc<double>(1, 1, 1, 1, 1), kRed, true);
    dlg->SetShape(&arc);
    // Data angles are given in degrees: 90 becomes pi/2.
    Enter(Dlg_Shape::ID_DATA, "0 0 5 0 90");
    EXPECT_EQ(arc.m_arc.StartAngle(), 0);
    EXPECT_DOUBLE_EQ(arc.m_arc.EndAngle(), kPi / 2);
    EXPECT_EQ(arc.m_arc.Radius(), 5);
    CFanDisp fan(CFan<double>(1, 1, 1, 1, 1), kRed, true);
    dlg->SetShape(&fan);
    Enter(Dlg_Shape::ID_DATA, "2 3 4 90 180");
    EXPECT_EQ(fan.m_fan.Center(), CPt2D<double>(2, 3));
    EXPECT_DOUBLE_EQ(fan.m_fan.EndAngle(), kPi);

    CRectDisp rect(CRect<double>(0, 0, 1, 1), kRed, true, 0);
    dlg->SetShape(&rect);
    // The corners are put in order, so "5 6 1 2" gives the rect from (1,2) to (5,6).
    Enter(Dlg_Shape::ID_DATA, "5 6 1 2"); // kept in order
    EXPECT_EQ(rect.m_rect, CRect<double>(1, 2, 5, 6));

    // An empty or non-numeric angle turns rotated shapes to 0.
    CRectRotDisp rectRot(CRectRot<double>(0, 0, 1, 1, 1), kRed, true, 0);
    dlg->SetShape(&rectRot);
    dlg->m_pAngle->ChangeValue("45");
    // Enter in Data also reads the Angle text: 45 degrees becomes 45 × pi/180 radians.
    Enter(Dlg_Shape::ID_DATA, "1 2 3 4");
    EXPECT_EQ(rectRot.m_rect.center, CPt2D<double>(1, 2));
    EXPECT_EQ(rectRot.m_rect.width, 3);
    EXPECT_DOUBLE_EQ(rectRot.m_rect.angle, 45 * 0.017453292519943295);
    // "abc" in Angle sets the angle to 0.
    Enter(Dlg_Shape::ID_ANGLE, "abc");
    EXPECT_EQ(rectRot.m_rect.angle, 0);
    CGridRuler grid;
    dlg->SetShape(&grid);
    // A fifth token of 0 turns the grid labels off, and 2 turns them on.
    Enter(Dlg_Shape::ID_DATA, "1 2 3 4 0");
    EXPECT_FALSE(grid.m_bLabels);
    Enter(Dlg_Shape::ID_DATA, "1 2 3 4 2");
    EXPECT_TRUE(grid.m_bLabels);

    CEllipseDisp ellipse(CEllipse<double>(0, 0, 1, 1, 0), kRed, true);
    dlg->SetShape(&ellipse);
    dlg->m_pAngle->ChangeValue("90");
    Enter(Dlg_Shape::ID_DATA, "1 2 30 40");
    EXPECT_EQ(ellipse.m_ellipse.Width(), 30);
    EXPECT_DOUBLE_EQ(ellipse.m_ellipse.Angle(), kPi / 2);

    CTextDisp text("T", CPt2D<double>(0, 0), 0, HA_LEFT, VA_TOP, SFontInfo(12, 70, 90, 400, "Arial"), kRed,
                   true);
    dlg->SetShape(&text);
    dlg->m_pAngle->ChangeValue("0");
    Enter(Dlg_Shape::ID_DATA, "100 50 24");
    EXPECT_EQ(text.m_ptRef, CPt2D<double>(100, 50));
    EXPECT_EQ(text.m_font.pointSize, 24);
    // A size of 0 is ignored and the font keeps 24.
    Enter(Dlg_Shape::ID_DATA, "100 50 0");
    EXPECT_EQ(text.m_font.pointSize, 24);

    CGroupDisp group;
    group.Add(new CRectDisp(CRect<double>(10, 10, 20, 30), kRed, true, 0));
    dlg->SetShape(&group);
    // A group takes its centre from Data and moves so that its centre is (0,0).
    Enter(Dlg_Shape::ID_DATA, "0 0");
    EXPECT_EQ(group.Center(), CPt2D<double>(0, 0));

    // A polygon is left alone and nothing is repainted.
    CPolyDisp poly(Pts({0, 0, 10, 0, 10, 10}), true, kRed, true);
    dlg->SetShape(&poly);
    const int before = owner->refreshes;
    // Polygon data is not parsed. The first vertex stays at (0,0) and nothing is repainted.
    Enter(Dlg_Shape::ID_DATA, "5 5");
    EXPECT_EQ(poly.m_poly.VtxVec()[0], CPt2D<double>(0, 0));
    EXPECT_EQ(owner->refreshes, before);
}

TEST_F(DlgShapeTest, LineLengthAndAngle)
{
    struct Case {
        const char* name;
        CLine2D<double> line;
        bool endArrow;
        const char* length;
        CLine2D<double> expect;
    };
    // A length change keeps the start point, or the end point when the line has an end arrow. A
    // negative length collapses the line onto the kept point. A zero-length line takes +x as its
    // direction, so a length of 5 from (2,2) ends at (7,2), or starts at (-3,2) when the end is
    // kept.
    const Case cases[] = {
        {"keeps the start", {0, 0, 10, 0}, false, "5", {0, 0, 5, 0}},
        {"keeps the end", {0, 0, 10, 0}, true, "5", {5, 0, 10, 0}},
        {"negative collapses", {0, 0, 10, 0}, false, "-3", {0, 0, 0, 0}},
        {"zero length, end moves right", {2, 2, 2, 2}, false, "5", {2, 2, 7, 2}},
        {"zero length, start moves left", {2, 2, 2, 2}, true, "5", {-3, 2, 2, 2}},
        {"not a number keeps the data", {0, 0, 10, 0}, false, "x", {0, 0, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLineDisp line;
        line.m_line = c.line;
        line.m_bEndArrow = c.endArrow;
        dlg->SetShape(&line);
        Enter(Dlg_Shape::ID_LENGTH, c.length);
        EXPECT_NEAR(line.m_line.start.x, c.expect.start.x, 1e-12);
        EXPECT_NEAR(line.m_line.start.y, c.expect.start.y, 1e-12);
        EXPECT_NEAR(line.m_line.end.x, c.expect.end.x, 1e-12);
        EXPECT_NEAR(line.m_line.end.y, c.expect.end.y, 1e-12);
        // After a Length change, Data is rewritten from the new points with four significant
        // digits.
        EXPECT_EQ(dlg->m_pData->GetValue(),
                  wxString::Format("%.4g %.4g %.4g %.4g", c.expect.start.x, c.expect.start.y, c.expect.end.x,
                                   c.expect.end.y));
    }

    // Angle 90 turns the line about its midpoint and keeps its length.
    CRuler ruler;
    ruler.m_line = CLine2D<double>(0, 0, 10, 0);
    ruler.m_bLabel = true;
    dlg->SetShape(&ruler);
    dlg->m_pData->ChangeValue("0 0 10 0 0");
    // The line turns about its midpoint (5,0) and keeps length 10. At 90 degrees it runs from
    // (5,5) down to (5,-5), and atan2(10, 0) is 90.
    Enter(Dlg_Shape::ID_ANGLE, "90");
    EXPECT_NEAR(ruler.m_line.start.x, 5, 1e-12);
    EXPECT_NEAR(ruler.m_line.start.y, 5, 1e-12);
    EXPECT_NEAR(ruler.m_line.end.y, -5, 1e-12);
    // The rewritten Data text carries the flag as it was; then token 5 applies.
    EXPECT_EQ(dlg->m_pData->GetValue(), "5 5 5 -5 1");
    EXPECT_FALSE(ruler.m_bLabel);

    // Enter in Data refreshes Length and Angle from the entered points.
    Enter(Dlg_Shape::ID_DATA, "0 0 3 -4 1");
    // The points (0,0) to (3,-4) give length 5 and angle atan2(4, 3), about 53.13 degrees.
    EXPECT_EQ(dlg->m_pLength->GetValue(), "5");
    EXPECT_EQ(dlg->m_pAngle->GetValue(), wxString::Format("%.4g", std::atan2(4.0, 3.0) * 180 / kPi));
    EXPECT_EQ(dlg->m_pData->GetValue(), "0 0 3 -4 1");
    EXPECT_TRUE(ruler.m_bLabel);
}

TEST_F(DlgShapeTest, MaskText)
{
    CFltImg picture(2, 2, 1.f);
    CImgDisp image(picture, CRect<double>(0, 0, 4, 4), kRed);
    dlg->SetShape(&image);
    struct Case {
        const char* mask;
        bool on;
        SColor colour;
    };
    // The cases run in order, and a case that fails to set a colour keeps the previous one. "255
    // 0" has too few values: the mask goes off and the colour stays red. "256 0 0" turns the mask
    // on with black. An empty text turns it off and keeps black.
    const Case cases[] = {{"255 0 0", true, SColor(255, 0, 0)},
                          {"255 0", false, SColor(255, 0, 0)},
                          {"256 0 0", true, SColor(0, 0, 0)},
                          {"", false, SColor(0, 0, 0)},
                          {"1,2;3", true, SColor(1, 2, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Data is reset in each case. Enter in Mask also applies it, so the frame flag 1 and the
        // rect (1,2)-(3,4) are checked every time.
        dlg->m_pData->ChangeValue("1 2 3 4 1");
        Enter(Dlg_Shape::ID_MASK, c.mask);
        EXPECT_EQ(image.m_image.IsMaskOn(), c.on);
        EXPECT_EQ(image.m_image.GetMaskColor(), c.colour);
        EXPECT_TRUE(image.m_bFrame);
        EXPECT_EQ(image.m_rect, CRect<double>(1, 2, 3, 4));
    }
}

TEST_F(DlgShapeTest, OkAppliesTheEditedTexts)
{
    // The texts show four digits: left as the dialog wrote them, neither OK
    // nor Enter moves the shape to its rounded display.
    CPtDisp point;
    point.m_pt = CPt2D<double>(1234.567, 2);
    dlg->SetShape(&point);
    // The shape stays at 1234.567 although the text shows 1235. Unedited texts are not applied, by
    // Enter or by OK, and nothing is repainted.
    EXPECT_EQ(dlg->m_pData->GetValue(), "1235 2");
    dlg->Show();
    Fire(wxEVT_TEXT_ENTER, Dlg_Shape::ID_DATA);
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(point.m_pt, CPt2D<double>(1234.567, 2));
    EXPECT_EQ(owner->refreshes, 0);
    // An edited text is applied, once.
    dlg->m_pData->ChangeValue("1234.5 2");
    // The edited text is applied with one repaint.
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(point.m_pt, CPt2D<double>(1234.5, 2));
    EXPECT_EQ(owner->refreshes, 1);

    // One text edited: the values of the others stay the shape's own.
    const double kAt30 = 30 * 0.017453292519943295;
    CEllipseDisp ellipse(CEllipse<double>(1234.567, 0.123456, 10.55555, 3.33333, 0.1234), kRed, true);
    dlg->SetShape(&ellipse);
    dlg->m_pAngle->ChangeValue("30");
    // Only Angle was edited, so the centre and size keep their full precision rather than the
    // rounded Data text.
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(ellipse.m_ellipse.Center(), CPt2D<double>(1234.567, 0.123456));
    EXPECT_EQ(ellipse.m_ellipse.Width(), 10.55555);
    EXPECT_EQ(ellipse.m_ellipse.Height(), 3.33333);
    EXPECT_EQ(ellipse.m_ellipse.Angle(), kAt30);
    dlg->m_pData->ChangeValue("1 2 3 4");
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(ellipse.m_ellipse.Center(), CPt2D<double>(1, 2));
    EXPECT_EQ(ellipse.m_ellipse.Angle(), kAt30);

    CRectRotDisp rectRot(CRectRot<double>(1234.567, 7.77777, 10.55555, 3.33333, 0.1234), kRed, true, 0);
    dlg->SetShape(&rectRot);
    auto rectRotIs = [&rectRot](double angle) {
        const CRectRot<double>& r = rectRot.m_rect;
        return r.center == CPt2D<double>(1234.567, 7.77777) && r.width == 10.55555 && r.height == 3.33333 &&
               r.angle == angle;
    };
    // With nothing edited, OK keeps the angle at exactly 0.1234.
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_TRUE(rectRotIs(0.1234));
    // Enter in the unedited Data text applies the edited Angle text.
    dlg->m_pAngle->ChangeValue("30");
    // Enter in an unedited Data text still applies the edited Angle text, and it leaves the points
    // exact.
    Fire(wxEVT_TEXT_ENTER, Dlg_Shape::ID_DATA);
    EXPECT_TRUE(rectRotIs(kAt30));

    CFltImg picture(2, 2, 1.f);
    CImgDisp image(picture, CRect<double>(1.23456, 2, 3.45678, 4), kRed);
    dlg->SetShape(&image);
    // Enter in Mask sets the mask without applying the rounded Data text, so the rect keeps
    // 1.23456 and 3.45678.
    Enter(Dlg_Shape::ID_MASK, "1 2 3");
    EXPECT_EQ(image.m_image.GetMaskColor(), SColor(1, 2, 3));
    EXPECT_EQ(image.m_rect, CRect<double>(1.23456, 2, 3.45678, 4));

    // A line applies the text whose Enter it is: Length here, on the line's
    // own end points.
    CLineDisp exact;
    exact.m_line = CLine2D<double>(1234.567, 0.123456, 1244.567, 0.123456);
    dlg->SetShape(&exact);
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(exact.m_line, CLine2D<double>(1234.567, 0.123456, 1244.567, 0.123456));
    dlg->m_pLength->ChangeValue("4");
    // Length 4 keeps the exact start point and moves only the end.
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(exact.m_line.start, CPt2D<double>(1234.567, 0.123456));
    EXPECT_NEAR(exact.m_line.end.x, 1238.567, 1e-9);
    EXPECT_NEAR(exact.m_line.end.y, 0.123456, 1e-12);

    // Length first, then Angle on the line the Length made.
    CLineDisp line;
    line.m_line = CLine2D<double>(0, 0, 10, 0);
    dlg->SetShape(&line);
    dlg->m_pLength->ChangeValue("4");
    dlg->m_pAngle->ChangeValue("270");
    // Length comes first and turns (0,0)-(10,0) into (0,0)-(4,0). Angle 270 then turns that line
    // about its midpoint (2,0), which gives (2,-2) to (2,2).
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_NEAR(line.m_line.start.x, 2, 1e-9);
    EXPECT_NEAR(line.m_line.start.y, -2, 1e-9);
    EXPECT_NEAR(line.m_line.end.x, 2, 1e-9);
    EXPECT_NEAR(line.m_line.end.y, 2, 1e-9);
    EXPECT_EQ(dlg->m_pLength->GetValue(), "4");
    EXPECT_EQ(dlg->m_pAngle->GetValue(), "270");
    // New end points alone keep their length and direction: the Length and
    // Angle texts, shown for the old line, are not applied to them.
    dlg->m_pData->ChangeValue("0 0 0 7");
    // The Length and Angle texts are refreshed from the new points: the length text becomes 7.
    Fire(wxEVT_BUTTON, wxID_OK);
    EXPECT_EQ(line.m_line, CLine2D<double>(0, 0, 0, 7));
    EXPECT_EQ(dlg->m_pLength->GetValue(), "7");

    // Cancel with a group changes nothing and hides.
    CGroupDisp group;
    group.Add(new CRectDisp(CRect<double>(0, 0, 1, 1), kRed, true, 0));
    dlg->SetShape(&group);
    s_answer = wxColour(0, 0, 255);
    Fire(wxEVT_BUTTON, Dlg_Shape::ID_FRGD);
    dlg->Show();
    // With a group, Cancel leaves the chosen blue in place.
    Fire(wxEVT_BUTTON, wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(group.m_color, SColor(0, 0, 255));
}

// The manager hands the dialog its selection and never leaves it a deleted shape.
TEST_F(DlgShapeTest, DisplayManagerKeepsTheDialogInStep)
{
    CDispMgr m;
    m.SetCanvSize(100.0, 100.0);
    // Three 5 by 5 rects, at x 0, 10 and 20.
    for (int i = 0; i < 3; ++i) m.AddRect(CRect<double>(10 * i, 0, 10 * i + 5, 5), kRed, true);
    m.SetSel(1);
    m.AttachDlg(dlg);
    // Attaching shows the manager's current selection at once.
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(1));
    EXPECT_EQ(m.GetDlg(), dlg);

    // Remove of the shown shape: the index stays, now naming the next shape.
    m.Remove(1);
    EXPECT_EQ(m.GetSel(), 1);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(1));
    dlg->UpdateData();
    EXPECT_EQ(dlg->m_pData->GetValue(), "20 0 25 5");
    // Remove of the last one leaves an index out of range: no shape.
    m.Remove(1);
    EXPECT_EQ(m.GetSel(), 1);
    EXPECT_EQ(dlg->GetShape(), nullptr);
    // Replace of the shown shape shows the new one.
    m.SetSel(0);
    auto* circle = new CCircleDisp(CCircle<double>(1, 2, 3), kRed, true);
    // Replace succeeds and the dialog switches to the circle, with Data "1 2 3".
    EXPECT_TRUE(m.Replace(0, circle));
    EXPECT_EQ(dlg->GetShape(), circle);
    EXPECT_EQ(dlg->m_pData->GetValue(), "1 2 3");
    // Remove of another shape leaves the dialog alone.
    m.AddRect(CRect<double>(0, 0, 1, 1), kRed, true);
    m.SetSel(1);
    // Removing shape 0 while shape 1 is shown keeps the dialog on that shape, which is now at
    // index 0.
    m.Remove(0);
    EXPECT_NE(dlg->GetShape(), nullptr);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(0));

    // Clear codes, Group, Ungroup, DupSel refresh.
    m.AddRect(CRect<double>(0, 0, 2, 2), kRed, true);
    m.AddRect(CRect<double>(0, 0, 3, 3), kRed, true);
    m.SetSel(2);
    // The codes passed to Clear are used as they stand. After Clear(2) the selection is 1 and the
    // dialog follows it.
    m.Clear(2);
    EXPECT_EQ(m.GetSel(), 1);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(1));
    // Index 1 appears twice in the list, yet one group of all the shapes is the result. The dialog
    // shows it with only the D row.
    m.Group({0, 1, 1});
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(0));
    EXPECT_EQ(Rows(), "D");
    m.Ungroup(0);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(1));
    m.DupSel();
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(2));
    m.Clear(-2);
    EXPECT_EQ(dlg->GetShape(), nullptr);

    // Mouse and keys: a new selection is shown, edits re-read.
    const CRect<int> client(0, 0, 100, 100);
    m.SetGridSize(0);
    m.m_bSnap = false;
    m.AddRect(CRect<double>(20, 20, 40, 40), kRed, true);
    CRect<int> refresh;
    // The press at (20,30) lies on the rect's left edge and selects it. The move of 5 in x drags
    // it to (25,20)-(45,40) and refreshes Data while dragging.
    EXPECT_TRUE(m.OnLBDown(CPt2D<int>(20, 30), client, &refresh));
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(0));
    EXPECT_TRUE(m.OnMouseMove(CPt2D<int>(25, 30), false, client, &refresh)); // dragging
    EXPECT_EQ(dlg->m_pData->GetValue(), "25 20 45 40");
    EXPECT_TRUE(m.OnLBUp(CPt2D<int>(25, 30), client, &refresh));
    // After this key the Data text shows the rect one unit further in x.
    EXPECT_TRUE(m.OnKeyDown(316, client, &refresh));
    EXPECT_EQ(dlg->m_pData->GetValue(), "26 20 46 40");
    // A right press on empty canvas returns false and clears the dialog's shape.
    EXPECT_FALSE(m.OnRBDown(CPt2D<int>(90, 90), client, &refresh));
    EXPECT_EQ(dlg->GetShape(), nullptr);

    // Swap: each manager shows its own new selection.
    CDispMgr other;
    other.AddRect(CRect<double>(0, 0, 1, 1), kRed, true);
    other.SetSel(0);
    // After Swap, m holds the other manager's shape and its attached dialog shows m's selection.
    m.Swap(other);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(0));
    // Transfer: the shapes leave the manager whose dialog shows one.
    CDispMgr sink;
    // Transfer takes m's shapes, so the dialog attached to m is left with no shape.
    sink.Transfer(&m);
    EXPECT_EQ(dlg->GetShape(), nullptr);
    // Assignment keeps the target's dialog and refreshes it.
    sink.SetSel(0);
    // Assignment keeps m's own dialog and shows the new selection, while a copy-constructed
    // manager gets no dialog.
    m = sink;
    EXPECT_EQ(m.GetDlg(), dlg);
    EXPECT_EQ(dlg->GetShape(), m.GetPtr(0));
    const CDispMgr copy(m);
    EXPECT_EQ(copy.GetDlg(), nullptr);
    m.AttachDlg(nullptr);
    EXPECT_EQ(m.GetDlg(), nullptr);
    m.Clear(-1);
    EXPECT_NE(dlg->GetShape(), nullptr); // a detached dialog is not touched
    // The dialog was detached and not told of the Clear, so its shape is reset here before
    // TearDown deletes it.
    dlg->SetShape(nullptr);
}
