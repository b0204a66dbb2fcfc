/*
 * Shows and edits the properties of one attached shape. The shape's dynamic class decides which
 * optional rows are shown and what the geometry texts hold. SetShape saves the common properties
 * for Cancel, shows the rows and calls UpdateData, which writes the Data, Angle and Length texts.
 * Each handler writes one control's value back into the shape and repaints the owner. OnTextEnter
 * parses the geometry texts back by the same class dispatch. m_written holds what each geometry
 * text last held when written or applied, so a text the user has not changed is never read back;
 * OnOk simply replays OnTextEnter for three ids.
 */
#include "voq/display/DlgShape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "voq/foundation/Token.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/FanDisp.h"
#include "voq/shape/GridRuler.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/NCSplDisp.h"
#include "voq/shape/PtDisp.h"
#include "voq/shape/RectDisp.h"
#include "voq/shape/RectRotDisp.h"
#include "voq/shape/Ruler.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

namespace {

// kRadPerDeg equals kPi / 180 and turns a typed angle in degrees into the radians the shapes
// store.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = 0.017453292519943295;

// The default chooser; wxGetColourFromUser returns an invalid colour when the user cancels, which
// ChooseColour treats as no change.
wxColour GUIChooser(wxWindow* parent, const wxColour& initial, const wxString& caption)
{
    return wxGetColourFromUser(parent, initial, caption);
}

// Shared by every Dlg_Shape in the program; SetColourChooser swaps it and never leaves it null.
Dlg_Shape::ColourChooser s_chooser = &GUIChooser;

// dynamic_cast yields null both for a shape of another class and for a null pointer, so every
// handler's As(m_pShape) check also covers having no shape attached.
template <class S> S* As(CShape* s) { return dynamic_cast<S*>(s); }

// Four significant digits, switching to exponent form for large values: 123.456 gives "123.5" and
// 123456 gives "1.235e+05".
wxString Fmt(double v) { return wxString::Format("%.4g", v); }

// Radians to degrees in [0, 360).
double Degrees(double a)
{
    // fmod keeps the sign of a, so a negative angle is lifted by 2 pi: -pi/2 becomes 3pi/2, which
    // is 270 degrees.
    double r = std::fmod(a, 2 * kPi);
    if (r < 0) r += 2 * kPi;
    double d = r * 180 / kPi;
    // A remainder a hair below zero comes back as exactly 2 pi, and a
    // direction of -0 would show as "-0".
    if (d >= 360 || d == 0) d = 0;
    return d;
}

// Start x, start y, end x, end y, the order OnTextEnter reads back as tokens 1 to 4 (a ruler adds
// its label flag as token 5).
wxString LineData(const CLine2D<double>& l)
{
    return wxString::Format("%.4g %.4g %.4g %.4g", l.start.x, l.start.y, l.end.x, l.end.y);
}

// The tokens of text as one line of the default token reader.
void Tokens(const wxString& text, CToken* tok)
{
    tok->Clear();
    // The wxString is handed to the token reader as UTF-8 bytes with their explicit length, not as
    // a NUL-terminated string.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    tok->AddLine(std::string(utf8.data(), utf8.length()));
}

// Token k (from 1) of the reader's only line; missing or no number: 0.
double TokD(const CToken& t, int k) { return t.ToDouble(0, k - 1); }
int TokI(const CToken& t, int k) { return t.ToInt(0, k - 1); }

// A code without an item (shapes accept any) selects nothing.
void SetChoice(wxChoice* choice, int code)
{
    // Example: line style code 7 with five items selects nothing, rather than an item of another
    // style.
    choice->SetSelection(code >= 0 && code < static_cast<int>(choice->GetCount()) ? code : wxNOT_FOUND);
}

// Used with a 2-pixel border, so each row gets a little space above and below its controls.
const int kBoxFlags = wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(Dlg_Shape, wxDialog)
    EVT_BUTTON(Dlg_Shape::ID_FRGD, Dlg_Shape::OnForegroundColor)
    EVT_BUTTON(Dlg_Shape::ID_BKGD, Dlg_Shape::OnBackgroundColor)
    EVT_CHECKBOX(Dlg_Shape::ID_SOLID, Dlg_Shape::OnSolidBK)
    EVT_CHECKBOX(Dlg_Shape::ID_MOVABLE, Dlg_Shape::OnDrag)
    EVT_SPINCTRL(Dlg_Shape::ID_LINE_WIDTH, Dlg_Shape::OnLineWidth)
    EVT_CHOICE(Dlg_Shape::ID_LINE_STYLE, Dlg_Shape::OnLineStyle)
    EVT_SPINCTRL(Dlg_Shape::ID_POINT_SIZE, Dlg_Shape::OnPointSize)
    EVT_CHOICE(Dlg_Shape::ID_POINT_STYLE, Dlg_Shape::OnPointStyle)
    EVT_TEXT_ENTER(Dlg_Shape::ID_ANGLE, Dlg_Shape::OnTextEnter)
    EVT_TEXT_ENTER(Dlg_Shape::ID_LENGTH, Dlg_Shape::OnTextEnter)
    EVT_CHECKBOX(Dlg_Shape::ID_START_ARROW, Dlg_Shape::OnStartArrow)
    EVT_CHECKBOX(Dlg_Shape::ID_END_ARROW, Dlg_Shape::OnEndArrow)
    EVT_SPINCTRL(Dlg_Shape::ID_ARROW_SIZE, Dlg_Shape::OnArrowSize)
    EVT_SPINCTRL(Dlg_Shape::ID_CORNER_RADIUS, Dlg_Shape::OnCornerRadius)
    EVT_SPINCTRL(Dlg_Shape::ID_RULER_UNIT, Dlg_Shape::OnRulerUnit)
    EVT_TEXT_ENTER(Dlg_Shape::ID_MASK, Dlg_Shape::OnTextEnter)
    EVT_TEXT_ENTER(Dlg_Shape::ID_DATA, Dlg_Shape::OnTextEnter)
    EVT_TEXT(Dlg_Shape::ID_TEXT, Dlg_Shape::OnTextUpdate)
    EVT_BUTTON(wxID_OK, Dlg_Shape::OnOk)
    EVT_BUTTON(wxID_CANCEL, Dlg_Shape::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    Dlg_Shape::ColourChooser Dlg_Shape::SetColourChooser(ColourChooser f)
{
    // A null f installs GUIChooser, so ChooseColour can call s_chooser without a null check.
    const ColourChooser old = s_chooser;
    s_chooser = f ? f : &GUIChooser;
    return old;
}

// Every control is created once; the optional rows are kept in member sizers so SetShape can show
// only those of the current shape's class.
Dlg_Shape::Dlg_Shape(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Property"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_pOwner(parent), m_pShape(nullptr), m_color(0, 0, 0), m_bkColor(0, 0, 0), m_bForeground(false),
      m_bSolidBK(false), m_bDrag(false), m_nLineWidth(1), m_nLineStyle(0), m_fPtSize(1.0f), m_nPtStyle(0)
{
    const wxSize w80(80, -1);
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    wxStaticText* lblLineWidth = label(_("Line width"));
    wxStaticText* lblLineStyle = label(_("Line style"));
    wxStaticText* lblPointSize = label(_("Point size"));
    wxStaticText* lblPointStyle = label(_("Point style"));
    wxStaticText* lblAngle = label(_("Angle"));
    wxStaticText* lblLength = label(_("Length"));
    wxStaticText* lblArrowSize = label(_("Arrow size"));
    wxStaticText* lblRadius = label(_("Corner radius"));
    wxStaticText* lblUnit = label(_("Ruler unit"));
    wxStaticText* lblMask = label(_("Mask RGB"));
    wxStaticText* lblData = label(_("Data"));
    wxStaticText* lblText = label(_("Text"));

    auto spin = [this, &w80](int id, int lo, int hi) {
        return new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, w80, wxSP_ARROW_KEYS, lo, hi, 0);
    };
    auto entry = [this, &w80](int id) {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, w80, wxTE_PROCESS_ENTER);
    };
    m_pFRGD = new wxButton(this, ID_FRGD, _("FRGD"), wxDefaultPosition, w80);
    m_pBKGD = new wxButton(this, ID_BKGD, _("BKGD"), wxDefaultPosition, w80);
    m_pSolid = new wxCheckBox(this, ID_SOLID, wxS("Solid"));
    m_pMovable = new wxCheckBox(this, ID_MOVABLE, wxS("Movable"));
    // Spin ranges also bound the shape values shown: SetSpinRounded clamps, so a line width of 30
    // shows as 20.
    m_pLineWidth = spin(ID_LINE_WIDTH, 0, 20);
    // The item index is the code passed to SetLineStyle and read from m_nLineStyle, so this order
    // must match the shape's style codes.
    const wxString lineStyles[] = {_("Solid"), _("Dot"), _("long dash"), _("Short dash"), _("Dot dash")};
    m_pLineStyle = new wxChoice(this, ID_LINE_STYLE, wxDefaultPosition, w80, 5, lineStyles);
    m_pPointSize = spin(ID_POINT_SIZE, 1, 50);
    const wxString ptStyles[] = {_("Dot"),         wxS(" x"),          wxS(" +"),
                                 _("Circle"),      _(" | diamond"),    _(" -- diamond"),
                                 _("Up triangle"), _("Down triangle"), _("Star")};
    // As with line styles, the index of these nine items is the point style code.
    m_pPointStyle = new wxChoice(this, ID_POINT_STYLE, wxDefaultPosition, w80, 9, ptStyles);
    m_pAngle = entry(ID_ANGLE);
    m_pLength = entry(ID_LENGTH);
    m_pStartArrow = new wxCheckBox(this, ID_START_ARROW, _("Start arrow"));
    m_pEndArrow = new wxCheckBox(this, ID_END_ARROW, _("End arrow"));
    m_pArrowSize = spin(ID_ARROW_SIZE, 0, 100);
    m_pRadius = spin(ID_CORNER_RADIUS, 0, 500);
    m_pUnit = spin(ID_RULER_UNIT, 1, 50);
    m_pMask = entry(ID_MASK);
    m_pData = entry(ID_DATA);
    // Multiline and without wxTE_PROCESS_ENTER: it applies on every change through EVT_TEXT, not
    // on Enter.
    m_pText = new wxTextCtrl(this, ID_TEXT, wxEmptyString, wxDefaultPosition, wxSize(80, 100),
                             wxTE_MULTILINE | wxHSCROLL);
    auto* ok = new wxButton(this, wxID_OK, wxS("&Ok"), wxDefaultPosition, w80);
    auto* cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"), wxDefaultPosition, w80);
    ok->SetDefault();

    auto grid = []() {
        // Two columns with 2 pixels between rows and 5 between columns; the growing first column
        // pushes the right-hand controls to the right edge.
        auto* g = new wxFlexGridSizer(2, 2, 5);
        g->AddGrowableCol(0);
        return g;
    };
    wxFlexGridSizer* common = grid();
    common->Add(m_pFRGD);
    common->Add(m_pBKGD, 0, wxALIGN_RIGHT);
    common->Add(m_pSolid, 0, wxALIGN_CENTER);
    common->Add(m_pMovable, 0, wxALIGN_CENTER);
    common->Add(lblLineWidth, 0, wxALIGN_CENTER_VERTICAL);
    common->Add(m_pLineWidth, 0, wxALIGN_RIGHT);
    common->Add(lblLineStyle, 0, wxALIGN_CENTER_VERTICAL);
    common->Add(m_pLineStyle, 0, wxALIGN_RIGHT);

    wxFlexGridSizer* point = grid();
    point->Add(lblPointSize, 0, wxALIGN_CENTER_VERTICAL);
    point->Add(m_pPointSize, 0, wxALIGN_RIGHT);
    point->Add(lblPointStyle, 0, wxALIGN_CENTER_VERTICAL);
    point->Add(m_pPointStyle, 0, wxALIGN_RIGHT);
    m_pPointGroup = point;

    // The stretch spacer pushes the control to the right edge, lining it up with the grid controls
    // above.
    auto row = [](wxWindow* lbl, wxWindow* ctrl) {
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        r->Add(lbl, 0, kBoxFlags, 2);
        r->AddStretchSpacer();
        r->Add(ctrl, 0, kBoxFlags, 2);
        return r;
    };
    m_pAngleRow = row(lblAngle, m_pAngle);
    m_pLengthRow = row(lblLength, m_pLength);

    auto* arrows = new wxBoxSizer(wxVERTICAL);
    auto* arrowFlags = new wxBoxSizer(wxHORIZONTAL);
    arrowFlags->Add(m_pStartArrow, 0, kBoxFlags, 2);
    arrowFlags->AddStretchSpacer();
    arrowFlags->Add(m_pEndArrow, 0, kBoxFlags, 2);
    arrows->Add(arrowFlags, 0, wxEXPAND);
    arrows->AddSpacer(2);
    arrows->Add(row(lblArrowSize, m_pArrowSize), 0, wxEXPAND);
    m_pArrowGroup = arrows;

    m_pRadiusRow = row(lblRadius, m_pRadius);
    m_pUnitRow = row(lblUnit, m_pUnit);
    m_pMaskRow = row(lblMask, m_pMask);

    // Unlike row, the control takes all the width left after the label.
    auto wide = [](wxWindow* lbl, wxWindow* ctrl) {
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        r->Add(lbl, 0, wxALIGN_CENTER_VERTICAL);
        r->AddSpacer(5);
        r->Add(ctrl, 1, wxEXPAND);
        return r;
    };
    m_pDataRow = wide(lblData, m_pData);
    m_pTextRow = wide(lblText, m_pText);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 2);
    buttons->AddStretchSpacer();
    buttons->Add(cancel, 0, wxALIGN_CENTER | wxALL, 2);
    buttons->AddStretchSpacer();

    auto* column = new wxBoxSizer(wxVERTICAL);
    const int side = wxEXPAND | wxLEFT | wxRIGHT;
    column->AddSpacer(5);
    column->Add(common, 0, side, 10);
    column->AddSpacer(2);
    // This list sets the top-to-bottom order; every group is added even while hidden, and SetShape
    // only toggles visibility.
    for (wxSizer* s : {m_pPointGroup, m_pAngleRow, m_pLengthRow, m_pArrowGroup, m_pRadiusRow, m_pUnitRow,
                       m_pMaskRow, m_pDataRow, m_pTextRow, static_cast<wxSizer*>(buttons)})
        column->Add(s, 0, side, 10);
    column->AddSpacer(5);
    SetSizer(column);
    // With no shape every optional row is hidden, the swatches take the button colour and the
    // common controls are disabled.
    SetShape(nullptr);
}

Dlg_Shape::~Dlg_Shape() = default;

// Hiding a group hides all its items and frees its space once the sizer is laid out again, which
// SetShape does.
void Dlg_Shape::ShowGroup(wxSizer* group, bool show) { GetSizer()->Show(group, show, true); }

void Dlg_Shape::SetSwatch(wxButton* button, const wxColour& colour)
{
    // A fresh image filled with the colour; the same bitmap is set for every button state so
    // hovering or pressing never shows another look.
    wxImage img(15, 15);
    img.SetRGB(wxRect(0, 0, 15, 15), colour.Red(), colour.Green(), colour.Blue());
    const wxBitmap bmp(img);
    button->SetBitmapLabel(bmp);
    button->SetBitmapCurrent(bmp);
    button->SetBitmapPressed(bmp);
    button->SetBitmapDisabled(bmp);
    button->SetBitmapFocus(bmp);
    button->SetBitmapPosition(wxLEFT);
}

void Dlg_Shape::SetSpinRounded(wxSpinCtrl* spin, double v)
{
    // Rounds half up for positive values (2.5 to 3, 2.4 to 2); for negative values it rounds
    // toward zero (-2.7 to -2).
    const double r = std::trunc(v + 0.5);
    const double lo = spin->GetMin();
    const double hi = spin->GetMax();
    // NaN and values beyond the control's range never reach the int cast.
    spin->SetValue(static_cast<int>(std::isnan(r) ? lo : std::clamp(r, lo, hi)));
}

void Dlg_Shape::Repaint()
{
    // Refresh with true also erases the background before the owner repaints.
    if (m_pOwner) m_pOwner->Refresh(true);
}

int Dlg_Shape::Slot(const wxTextCtrl* text) const
{
    // Any other control falls to slot 3 (Data), so only the four geometry texts may be passed
    // here.
    return text == m_pAngle ? 0 : text == m_pLength ? 1 : text == m_pMask ? 2 : 3;
}

void Dlg_Shape::WriteText(wxTextCtrl* text, const wxString& value)
{
    // ChangeValue raises no text event, and recording the value makes Edited false until the user
    // types.
    text->ChangeValue(value);
    m_written[Slot(text)] = value;
}

// Typing and then restoring the exact written text counts as not edited.
bool Dlg_Shape::Edited(const wxTextCtrl* text) const { return text->GetValue() != m_written[Slot(text)]; }

// After applying, the typed text becomes the baseline, so a second Enter with no new typing does
// nothing.
void Dlg_Shape::MarkApplied(const wxTextCtrl* text) { m_written[Slot(text)] = text->GetValue(); }

void Dlg_Shape::SetShape(CShape* shape)
{
    // Hiding every optional row first stops rows of a previously attached shape's class from
    // staying visible.
    for (wxSizer* g : {m_pPointGroup, m_pAngleRow, m_pLengthRow, m_pArrowGroup, m_pRadiusRow, m_pUnitRow,
                       m_pMaskRow, m_pDataRow, m_pTextRow})
        ShowGroup(g, false);
    m_pShape = shape;
    wxColour fg, bg;
    if (shape) {
        // These saved copies are what OnCancel restores; the controls' later changes go straight
        // into the shape.
        m_color = shape->m_color;
        m_bkColor = shape->m_bkColor;
        m_bForeground = shape->m_bForeground;
        m_bSolidBK = shape->m_bSolidBK;
        m_bDrag = shape->m_bDrag;
        m_nLineWidth = shape->m_nLineWidth;
        m_nLineStyle = shape->m_nLineStyle;
        fg = wxColour(m_color.r, m_color.g, m_color.b);
        bg = wxColour(m_bkColor.r, m_bkColor.g, m_bkColor.b);
        m_pSolid->SetValue(m_bSolidBK);
        m_pMovable->SetValue(m_bDrag);
        SetSpinRounded(m_pLineWidth, m_nLineWidth);
        SetChoice(m_pLineStyle, m_nLineStyle);

        // The first matching branch wins, so the order of these class checks decides which rows a
        // shape gets; a ruler, image or grid ruler is only recognised inside its enclosing branch.
        if (auto* pt = As<CPtDisp>(shape)) {
            m_fPtSize = pt->m_fSize;
            m_nPtStyle = pt->m_nStyle;
            SetSpinRounded(m_pPointSize, m_fPtSize);
            SetChoice(m_pPointStyle, m_nPtStyle);
            ShowGroup(m_pPointGroup, true);
            ShowGroup(m_pDataRow, true);
        } else if (auto* line = As<CLineDisp>(shape)) {
            if (auto* ruler = As<CRuler>(shape)) {
                SetSpinRounded(m_pUnit, ruler->m_dUnit);
                ShowGroup(m_pUnitRow, true);
            }
            m_pStartArrow->SetValue(line->m_bStartArrow);
            m_pEndArrow->SetValue(line->m_bEndArrow);
            SetSpinRounded(m_pArrowSize, line->m_dArrowSize);
            // Lines are the only class that gets the Length row.
            for (wxSizer* g : {m_pAngleRow, m_pLengthRow, m_pArrowGroup, m_pDataRow}) ShowGroup(g, true);
        } else if (auto* rect = As<CRectDisp>(shape)) {
            if (auto* img = As<CImgDisp>(shape)) {
                if (img->m_image.IsMaskOn()) {
                    const SColor m = img->m_image.GetMaskColor();
                    // Decimal "r g b", the form OnTextEnter reads back; an empty text means the
                    // mask is off.
                    WriteText(m_pMask, wxString::Format("%d %d %d", m.r, m.g, m.b));
                } else {
                    WriteText(m_pMask, wxEmptyString);
                }
                ShowGroup(m_pMaskRow, true);
            }
            SetSpinRounded(m_pRadius, rect->m_dRadius);
            ShowGroup(m_pRadiusRow, true);
            ShowGroup(m_pDataRow, true);
        } else if (auto* rr = As<CRectRotDisp>(shape)) {
            if (auto* gr = As<CGridRuler>(shape)) {
                SetSpinRounded(m_pUnit, gr->m_dUnit);
                ShowGroup(m_pUnitRow, true);
            } else {
                SetSpinRounded(m_pRadius, rr->m_dRadius);
                ShowGroup(m_pRadiusRow, true);
            }
            ShowGroup(m_pAngleRow, true);
            ShowGroup(m_pDataRow, true);
        } else if (As<CCircleDisp>(shape)) {
            ShowGroup(m_pDataRow, true);
        } else if (As<CEllipseDisp>(shape)) {
            ShowGroup(m_pAngleRow, true);
            ShowGroup(m_pDataRow, true);
        } else if (As<CArcDisp>(shape) || As<CFanDisp>(shape)) {
            ShowGroup(m_pDataRow, true);
        } else if (auto* spl = As<CNCSplDisp>(shape)) {
            m_pStartArrow->SetValue(spl->m_bStartArrow);
            m_pEndArrow->SetValue(spl->m_bEndArrow);
            SetSpinRounded(m_pArrowSize, spl->m_dArrowSize);
            ShowGroup(m_pArrowGroup, true);
        } else if (auto* text = As<CTextDisp>(shape)) {
            // ChangeValue, so filling the text does not fire OnTextUpdate and write it straight
            // back into the shape.
            m_pText->ChangeValue(text->m_strText);
            for (wxSizer* g : {m_pAngleRow, m_pDataRow, m_pTextRow}) ShowGroup(g, true);
        } else if (As<CGroupDisp>(shape)) {
            ShowGroup(m_pDataRow, true);
        }
        // UpdateData fills the geometry texts after the rows are chosen.
        UpdateData();
    } else {
        // With no shape both swatches take the button face colour so they look blank.
        fg = bg = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    }
    SetSwatch(m_pFRGD, fg);
    SetSwatch(m_pBKGD, bg);
    // Layout then Fit, so the dialog shrinks or grows to the rows now visible.
    GetSizer()->Layout();
    GetSizer()->Fit(this);
    const bool on = shape != nullptr;
    // An explicit initializer_list type is needed because the controls have different pointer
    // types.
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_pFRGD, m_pBKGD, m_pSolid, m_pMovable, m_pLineWidth, m_pLineStyle})
        w->Enable(on);
}

void Dlg_Shape::UpdateData()
{
    CShape* s = m_pShape;
    if (!s) return;
    wxString data;
    // Classes without an angle keep 0 here, so the Angle text reads "0" even while its row is
    // hidden.
    double angle = 0;
    if (auto* pt = As<CPtDisp>(s)) {
        data = wxString::Format("%.4g %.4g", pt->m_pt.x, pt->m_pt.y);
    } else if (auto* line = As<CLineDisp>(s)) {
        // Only lines write Length; for other classes the Length text keeps its old value.
        WriteText(m_pLength, Fmt(line->m_line.Length()));
        data = LineData(line->m_line);
        // The ruler's label flag is token 5, written as 1 or 0.
        if (auto* ruler = As<CRuler>(s)) data += wxString::Format(" %d", ruler->m_bLabel ? 1 : 0);
        angle = line->m_line.Angle();
    } else if (auto* rect = As<CRectDisp>(s)) {
        const CRect<double>& r = rect->m_rect;
        data = wxString::Format("%.4g %.4g %.4g %.4g", r.left, r.top, r.right, r.bottom);
        // Token 5 of an image is its frame flag, 1 or 0.
        if (auto* img = As<CImgDisp>(s)) data += wxString::Format(" %d", img->m_bFrame ? 1 : 0);
    } else if (auto* rr = As<CRectRotDisp>(s)) {
        const CRectRot<double>& r = rr->m_rect;
        data = wxString::Format("%.4g %.4g %.4g %.4g", r.center.x, r.center.y, r.width, r.height);
        // The grid ruler's labels flag becomes token 5 after centre, width and height.
        if (auto* gr = As<CGridRuler>(s)) data += wxString::Format(" %d", gr->m_bLabels ? 1 : 0);
        angle = r.angle;
    } else if (As<CArcDisp>(s) || As<CFanDisp>(s)) {
        auto* arc = As<CArcDisp>(s);
        // The branch is entered only when one of the casts succeeds, so the fan cast is not null
        // when the arc cast is.
        const CArc<double>& a = arc ? arc->m_arc : As<CFanDisp>(s)->m_fan;
        // Start and end angles are turned from radians to degrees but not reduced to [0, 360) the
        // way the Angle text is.
        data = wxString::Format("%.4g %.4g %.4g %.4g %.4g", a.Center().x, a.Center().y, a.Radius(),
                                a.StartAngle() * 180 / kPi, a.EndAngle() * 180 / kPi);
    } else if (auto* c = As<CCircleDisp>(s)) {
        data = wxString::Format("%.4g %.4g %.4g", c->m_circle.Center().x, c->m_circle.Center().y,
                                c->m_circle.Radius());
    } else if (auto* e = As<CEllipseDisp>(s)) {
        const CEllipse<double>& el = e->m_ellipse;
        data = wxString::Format("%.4g %.4g %.4g %.4g", el.Center().x, el.Center().y, el.Width(), el.Height());
        angle = el.Angle();
    } else if (auto* t = As<CTextDisp>(s)) {
        // The font point size is cut to an int, matching TokI when it is read back.
        data = wxString::Format("%.4g %.4g %d", t->m_ptRef.x, t->m_ptRef.y,
                                static_cast<int>(t->m_font.pointSize));
        angle = t->m_rcText.angle;
    } else if (auto* g = As<CGroupDisp>(s)) {
        const CPt2D<double> ctr = g->Center();
        data = wxString::Format("%.4g %.4g", ctr.x, ctr.y);
    }
    WriteText(m_pData, data);
    // Written for every class; the stored angle is in radians and shown in degrees.
    WriteText(m_pAngle, Fmt(Degrees(angle)));
}

// ---- handlers

void Dlg_Shape::ChooseColour(bool background)
{
    if (!m_pShape) return;
    const SColor cur = background ? m_pShape->m_bkColor : m_pShape->m_color;
    // The shape's colour, not the saved one, is offered, with alpha forced opaque.
    const wxColour chosen = s_chooser(this, wxColour(cur.r, cur.g, cur.b, 255), _("Select color"));
    // An invalid colour means cancel: the shape and swatch stay as they were.
    if (!chosen.IsOk()) return;
    const SColor c(chosen.Red(), chosen.Green(), chosen.Blue());
    if (background)
        m_pShape->SetBKColor(c);
    else
        m_pShape->SetColor(c);
    // Only the shape changes; the saved m_color and m_bkColor stay as they were, so Cancel can
    // still restore them.
    SetSwatch(background ? m_pBKGD : m_pFRGD, wxColour(c.r, c.g, c.b));
    Repaint();
}

void Dlg_Shape::OnForegroundColor(wxCommandEvent& /*event*/) { ChooseColour(false); }

void Dlg_Shape::OnBackgroundColor(wxCommandEvent& /*event*/) { ChooseColour(true); }

void Dlg_Shape::OnSolidBK(wxCommandEvent& /*event*/)
{
    if (!m_pShape) return;
    m_pShape->SetSolidBK(m_pSolid->GetValue());
    Repaint();
}

void Dlg_Shape::OnDrag(wxCommandEvent& /*event*/)
{
    if (!m_pShape) return;
    // One checkbox drives all four movability flags together, matching how OnCancel restores them
    // from m_bDrag.
    const bool b = m_pMovable->GetValue();
    m_pShape->EnableDrag(b);
    m_pShape->EnableMove(b);
    m_pShape->EnableResize(b);
    m_pShape->EnableRotate(b);
    Repaint();
}

void Dlg_Shape::OnLineWidth(wxSpinEvent& /*event*/)
{
    if (!m_pShape) return;
    // The spin value is already limited to 0 to 20.
    m_pShape->SetLineWidth(m_pLineWidth->GetValue());
    Repaint();
}

void Dlg_Shape::OnLineStyle(wxCommandEvent& /*event*/)
{
    if (!m_pShape) return;
    // The selection index is the style code, by the order of lineStyles.
    m_pShape->SetLineStyle(m_pLineStyle->GetSelection());
    Repaint();
}

void Dlg_Shape::OnPointSize(wxSpinEvent& /*event*/)
{
    auto* pt = As<CPtDisp>(m_pShape);
    if (!pt) return;
    // The spin holds a whole number from 1 to 50; the shape stores a float.
    pt->SetSize(static_cast<float>(m_pPointSize->GetValue()));
    Repaint();
}

void Dlg_Shape::OnPointStyle(wxCommandEvent& /*event*/)
{
    auto* pt = As<CPtDisp>(m_pShape);
    if (!pt) return;
    pt->SetStyle(m_pPointStyle->GetSelection());
    Repaint();
}

void Dlg_Shape::OnStartArrow(wxCommandEvent& /*event*/)
{
    const bool b = m_pStartArrow->GetValue();
    // Line is tried before spline; for any other class nothing changes and there is no repaint.
    if (auto* line = As<CLineDisp>(m_pShape))
        line->m_bStartArrow = b;
    else if (auto* spl = As<CNCSplDisp>(m_pShape))
        spl->m_bStartArrow = b;
    else
        return;
    Repaint();
}

void Dlg_Shape::OnEndArrow(wxCommandEvent& /*event*/)
{
    const bool b = m_pEndArrow->GetValue();
    if (auto* line = As<CLineDisp>(m_pShape))
        line->m_bEndArrow = b;
    else if (auto* spl = As<CNCSplDisp>(m_pShape))
        spl->m_bEndArrow = b;
    else
        return;
    Repaint();
}

void Dlg_Shape::OnArrowSize(wxSpinEvent& /*event*/)
{
    const double v = m_pArrowSize->GetValue();
    if (auto* line = As<CLineDisp>(m_pShape))
        line->SetArrowSize(v);
    else if (auto* spl = As<CNCSplDisp>(m_pShape))
        spl->SetArrowSize(v);
    else
        return;
    Repaint();
}

void Dlg_Shape::OnCornerRadius(wxSpinEvent& /*event*/)
{
    const double v = m_pRadius->GetValue();
    // A rectangle is tried before a rotated rectangle, the same order SetShape uses to show this
    // row.
    if (auto* rect = As<CRectDisp>(m_pShape))
        rect->m_dRadius = v;
    else if (auto* rr = As<CRectRotDisp>(m_pShape))
        rr->m_dRadius = v;
    else
        return;
    Repaint();
}

void Dlg_Shape::OnRulerUnit(wxSpinEvent& /*event*/)
{
    const double v = m_pUnit->GetValue();
    // Either ruler class takes the unit; for any other class nothing changes and there is no
    // repaint.
    if (auto* ruler = As<CRuler>(m_pShape))
        ruler->SetUnit(v);
    else if (auto* gr = As<CGridRuler>(m_pShape))
        gr->SetUnit(v);
    else
        return;
    Repaint();
}

void Dlg_Shape::OnTextEnter(wxCommandEvent& event)
{
    CShape* s = m_pShape;
    if (!s) return;
    const int id = event.GetId();
    // The texts show the shape to four digits: one the user left as the
    // dialog wrote it would move the shape to its rounded display, so the
    // shape's own values stand in for it.
    const bool data = Edited(m_pData);
    const bool angle = Edited(m_pAngle);
    double work = 0;
    double deg;
    // ToCDouble parses with '.' as decimal point whatever the locale; "90" gives pi/2, and text
    // that does not parse leaves work at 0.
    if (m_pAngle->GetValue().ToCDouble(&deg)) work = deg * kRadPerDeg;
    CToken tok;
    Tokens(m_pData->GetValue(), &tok);
    // pt(k) takes tokens k and k+1: with Data "1 2 3 4", pt(3) is (3, 4).
    const auto pt = [&tok](int k) { return CPt2D<double>(TokD(tok, k), TokD(tok, k + 1)); };

    // The texts read into the shape, marked applied at the end.
    std::vector<const wxTextCtrl*> applied;
    // For every class but lines an edited Data is marked applied; the line branch replaces this
    // list.
    if (data) applied.push_back(m_pData);
    bool angleUsed = false;
    if (auto* p = As<CPtDisp>(s)) {
        if (data) p->m_pt = pt(1);
    } else if (auto* line = As<CLineDisp>(s)) {
        // A line applies the text whose Enter it was, on top of the Data
        // text when that was edited.
        wxTextCtrl* entered = id == ID_LENGTH ? m_pLength : id == ID_ANGLE ? m_pAngle : m_pData;
        // Enter in an unchanged text does nothing, even if another text was edited.
        if (!Edited(entered)) return;
        applied.assign(1, entered);
        CLine2D<double> l = line->m_line;
        // An edited Data sets the start and end first, so a Length or Angle edit applies on top of
        // it.
        if (data) l.SetLine(pt(1), pt(3));
        auto* ruler = As<CRuler>(s);
        // Rewriting Data records it as written, so an edit in it applied along with Length or
        // Angle is not applied a second time.
        auto rewrite = [&]() {
            wxString text = LineData(l);
            if (ruler) text += wxString::Format(" %d", ruler->m_bLabel ? 1 : 0);
            WriteText(m_pData, text);
        };
        if (id == ID_LENGTH) {
            double len;
            // A length that does not parse leaves the line as it was, though Data is still
            // rewritten.
            if (m_pLength->GetValue().ToCDouble(&len)) l.SetLength(len, line->m_bEndArrow ? 2 : 0);
            rewrite();
        } else if (id == ID_ANGLE) {
            // Rotates about the line's own centre, so the midpoint stays where it was.
            l.SetAngle(work, l.Center());
            rewrite();
        } else {
            // Enter in Data refreshes Length and Angle from the new end points.
            WriteText(m_pLength, Fmt(l.Length()));
            WriteText(m_pAngle, Fmt(Degrees(l.Angle())));
        }
        line->m_line = l;
        if (ruler && data) ruler->m_bLabel = TokI(tok, 5) > 0;
    } else if (auto* rect = As<CRectDisp>(s)) {
        if (data) {
            const double l = TokD(tok, 1), t = TokD(tok, 2), r = TokD(tok, 3), b = TokD(tok, 4);
            // The class keeps its sides in order.
            rect->m_rect = CRect<double>(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
        }
        auto* img = As<CImgDisp>(s);
        if (img && data) img->m_bFrame = TokI(tok, 5) > 0;
        if (img && Edited(m_pMask)) {
            applied.push_back(m_pMask);
            Tokens(m_pMask->GetValue(), &tok);
            // Exactly three tokens set the mask, each cut to its low byte (300 becomes 44); any
            // other count, empty text included, turns the mask off.
            if (tok.TokenCount(0) == 3)
                img->m_image.SetMaskColor(SColor(static_cast<unsigned char>(TokI(tok, 1) & 0xFF),
                                                 static_cast<unsigned char>(TokI(tok, 2) & 0xFF),
                                                 static_cast<unsigned char>(TokI(tok, 3) & 0xFF)));
            else
                img->m_image.SetMaskOff();
        }
    } else if (auto* rr = As<CRectRotDisp>(s)) {
        angleUsed = true;
        CRectRot<double>& r = rr->m_rect;
        // New centre and size keep the current angle; an edited Angle then replaces it, whichever
        // text's Enter this was.
        if (data) r = CRectRot<double>(pt(1), TokD(tok, 3), TokD(tok, 4), r.angle);
        if (angle) r.angle = work;
        auto* gr = As<CGridRuler>(s);
        if (gr && data) gr->m_bLabels = TokI(tok, 5) > 0;
    } else if (auto* arc = As<CArcDisp>(s)) {
        if (data)
            arc->m_arc =
                CArc<double>(pt(1), TokD(tok, 3), TokD(tok, 4) * kPi / 180, TokD(tok, 5) * kPi / 180);
    } else if (auto* fan = As<CFanDisp>(s)) {
        if (data)
            fan->m_fan =
                CFan<double>(pt(1), TokD(tok, 3), TokD(tok, 4) * kPi / 180, TokD(tok, 5) * kPi / 180);
    } else if (auto* c = As<CCircleDisp>(s)) {
        if (data) c->m_circle = CCircle<double>(pt(1), TokD(tok, 3));
    } else if (auto* e = As<CEllipseDisp>(s)) {
        angleUsed = true;
        const CEllipse<double>& el = e->m_ellipse;
        // With Data edited the ellipse is rebuilt from its tokens, taking the typed angle only if
        // Angle was edited too; with only Angle edited centre and size stay.
        if (data || angle)
            e->m_ellipse =
                data ? CEllipse<double>(pt(1), TokD(tok, 3), TokD(tok, 4), angle ? work : el.Angle())
                     : CEllipse<double>(el.Center(), el.Width(), el.Height(), work);
    } else if (auto* t = As<CTextDisp>(s)) {
        angleUsed = true;
        // The text box is measured once, after the last change.
        if (angle) t->SetAngle(work, !data);
        if (data) {
            t->SetRefPos(pt(1));
            // Token 3 is the font point size, the whole number UpdateData wrote.
            t->SetFontSize(TokI(tok, 3), true);
        }
    } else if (auto* g = As<CGroupDisp>(s)) {
        // Moves the group by the typed centre minus its current one: typing "5 5" with centre (2,
        // 3) shifts everything by (3, 2).
        if (data) g->Offset(pt(1) - g->Center());
    } else {
        // Other classes apply nothing and mark nothing, so their edited texts stay edited.
        return;
    }
    // Angle is marked applied only for the classes that read it here.
    if (angleUsed && angle) applied.push_back(m_pAngle);
    // Nothing read back means nothing changed, so there is no repaint.
    if (applied.empty()) return;
    for (const wxTextCtrl* text : applied) MarkApplied(text);
    Repaint();
}

void Dlg_Shape::OnTextUpdate(wxCommandEvent& /*event*/)
{
    auto* t = As<CTextDisp>(m_pShape);
    if (!t) return;
    // Every keystroke replaces the shape's text, so the label follows the typing.
    t->SetText(m_pText->GetValue(), 0, true);
    Repaint();
}

void Dlg_Shape::OnOk(wxCommandEvent& /*event*/)
{
    // Each call applies only texts still edited: for a line, each id applies its own text; for
    // other classes the first call applies and marks everything edited, so later calls return at
    // the empty-list check.
    for (int id : {ID_LENGTH, ID_ANGLE, ID_DATA}) {
        wxCommandEvent e(wxEVT_TEXT_ENTER, id);
        OnTextEnter(e);
    }
    // Only hides; the dialog and its attached shape stay for the next Show.
    Hide();
}

void Dlg_Shape::OnCancel(wxCommandEvent& /*event*/)
{
    CShape* s = m_pShape;
    // Groups are skipped; for other classes only the common properties and a point's marker are
    // restored, while geometry, arrow, radius, unit, mask and label edits stay.
    if (s && !As<CGroupDisp>(s)) {
        s->SetColor(m_color);
        s->SetBKColor(m_bkColor);
        s->m_bForeground = m_bForeground;
        s->SetSolidBK(m_bSolidBK);
        s->EnableDrag(m_bDrag);
        s->EnableMove(m_bDrag);
        s->EnableResize(m_bDrag);
        s->EnableRotate(m_bDrag);
        s->SetLineWidth(m_nLineWidth);
        s->SetLineStyle(m_nLineStyle);
        Repaint();
        if (auto* pt = As<CPtDisp>(s)) {
            pt->SetSize(m_fPtSize);
            pt->SetStyle(m_nPtStyle);
        }
    }
    // Like OK, Cancel leaves the dialog alive and the shape attached.
    Hide();
}

} // namespace VOQ
