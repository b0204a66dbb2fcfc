// Dlg_Shape, the modeless property dialog of one 2D annotation shape. A
// display manager that has it attached (CDispMgr::AttachDlg) hands it the
// selected shape, or none, whenever the selection changes, and asks it to
// re-read the geometry after every mouse or key edit.
//
// The dialog shows the common properties (colours, solid background,
// movability, line width and style) and, by the shape's class, rows for the
// point marker, angle, length, arrows, corner radius, ruler unit, image mask
// colour, a geometry "Data" text and a label text. Edits apply to the shape
// at once and repaint the owner window (full repaint, background erased);
// the geometry texts apply when Enter is pressed in them or on OK. A
// geometry text that still holds what the dialog last wrote into it (or last
// applied from it) is not applied: the shape keeps its own values, not their
// four-digit display. Cancel restores the common properties saved when the
// shape was attached. OK and Cancel only hide the dialog.
//
// Numbers: "%.4g", angles shown in degrees reduced to [0, 360); spin values
// from fractional properties rounded half up and held to the control's
// range. The Data text is read as UTF-8. The shape is not owned and must
// stay alive while attached. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include "voq/foundation/Color.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxColour;
class wxCommandEvent;
class wxSizer;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

namespace VOQ {

class CShape;

class Dlg_Shape : public wxDialog {
public:
    // Control ids of the event table.
    enum {
        ID_FRGD = 0,
        ID_BKGD = 1,
        ID_SOLID = 2,
        ID_MOVABLE = 3,
        ID_LINE_WIDTH = 4,
        ID_LINE_STYLE = 5,
        ID_POINT_SIZE = 6,
        ID_POINT_STYLE = 7,
        ID_ANGLE = 8,
        ID_LENGTH = 9,
        ID_START_ARROW = 10,
        ID_END_ARROW = 11,
        ID_ARROW_SIZE = 12,
        ID_CORNER_RADIUS = 13,
        ID_RULER_UNIT = 14,
        ID_MASK = 15,
        ID_DATA = 16,
        ID_TEXT = 17
    };

    // The colour chooser: parent, initial colour (opaque), caption; an
    // invalid colour means the user cancelled. Replaceable so the colour
    // handlers can run without a modal window.
    using ColourChooser = wxColour (*)(wxWindow* parent, const wxColour& initial, const wxString& caption);
    // Installs f (null restores the GUI library's modal chooser); returns the
    // chooser it replaces.
    static ColourChooser SetColourChooser(ColourChooser f);

    // Builds the dialog with parent as owner window (the window repainted
    // after each change) and attaches no shape.
    explicit Dlg_Shape(wxWindow* parent);
    ~Dlg_Shape() override;

    // Attaches the shape (or none, null) and fills the controls; every
    // optional row is hidden first, then the rows of the shape's class shown.
    void SetShape(CShape* shape);
    CShape* GetShape() const { return m_pShape; }
    // Rewrites the Data, Angle and (for lines) Length texts from the attached
    // shape; nothing without a shape.
    void UpdateData();

    // Event handlers (reached through the event table).
    void OnForegroundColor(wxCommandEvent& event);
    void OnBackgroundColor(wxCommandEvent& event);
    void OnSolidBK(wxCommandEvent& event);
    void OnDrag(wxCommandEvent& event);
    void OnLineWidth(wxSpinEvent& event);
    void OnLineStyle(wxCommandEvent& event);
    void OnPointSize(wxSpinEvent& event);
    void OnPointStyle(wxCommandEvent& event);
    void OnStartArrow(wxCommandEvent& event);
    void OnEndArrow(wxCommandEvent& event);
    void OnArrowSize(wxSpinEvent& event);
    void OnCornerRadius(wxSpinEvent& event);
    void OnRulerUnit(wxSpinEvent& event);
    // The geometry texts (Angle 8, Length 9, Mask RGB 15, Data 16) by the
    // event's id, read back into the shape by its class; only texts edited
    // since the dialog wrote them are applied (a line: only the text whose
    // id it is, on the Data text or its own values).
    void OnTextEnter(wxCommandEvent& event);
    void OnTextUpdate(wxCommandEvent& event);
    // Applies the edited ones of Length, Angle and Data (ids 9, 8, 16), then
    // hides.
    void OnOk(wxCommandEvent& event);
    // Restores the saved common properties (not for a group), then hides.
    void OnCancel(wxCommandEvent& event);

    wxWindow* m_pOwner; // repainted after every change; not owned
    CShape* m_pShape;   // attached shape; not owned; null for none
    SColor m_color;     // saved when the shape was attached
    SColor m_bkColor;   // saved background colour
    bool m_bForeground; // saved foreground mark, which a white chosen clears
    bool m_bSolidBK;    // saved solid-background flag
    bool m_bDrag;       // saved drag flag, restores all four movability flags
    int m_nLineWidth;   // saved line width
    int m_nLineStyle;   // saved line style
    float m_fPtSize;    // saved marker size of a point shape
    int m_nPtStyle;     // saved marker style of a point shape

    // Controls and optional groups, owned by the window.
    wxButton* m_pFRGD;
    wxButton* m_pBKGD;
    wxCheckBox* m_pSolid;
    wxCheckBox* m_pMovable;
    wxSpinCtrl* m_pLineWidth;
    wxChoice* m_pLineStyle;
    wxSizer* m_pPointGroup;
    wxSpinCtrl* m_pPointSize;
    wxChoice* m_pPointStyle;
    wxSizer* m_pAngleRow;
    wxTextCtrl* m_pAngle;
    wxSizer* m_pLengthRow;
    wxTextCtrl* m_pLength;
    wxSizer* m_pArrowGroup;
    wxCheckBox* m_pStartArrow;
    wxCheckBox* m_pEndArrow;
    wxSpinCtrl* m_pArrowSize;
    wxSizer* m_pRadiusRow;
    wxSpinCtrl* m_pRadius;
    wxSizer* m_pUnitRow;
    wxSpinCtrl* m_pUnit;
    wxSizer* m_pMaskRow;
    wxTextCtrl* m_pMask;
    wxSizer* m_pDataRow;
    wxTextCtrl* m_pData;
    wxSizer* m_pTextRow;
    wxTextCtrl* m_pText;

private:
    void ShowGroup(wxSizer* group, bool show);
    // Fills a fresh 15 x 15 swatch and sets it on every state of the button.
    static void SetSwatch(wxButton* button, const wxColour& colour);
    // trunc(v + 0.5) held to the spin control's range.
    static void SetSpinRounded(wxSpinCtrl* spin, double v);
    void ChooseColour(bool background);
    void Repaint();
    // A geometry text written by the dialog, and whether the user changed it
    // since it was written or last applied.
    void WriteText(wxTextCtrl* text, const wxString& value);
    bool Edited(const wxTextCtrl* text) const;
    void MarkApplied(const wxTextCtrl* text);
    // Angle 0, Length 1, Mask RGB 2, Data 3.
    int Slot(const wxTextCtrl* text) const;

    // What each geometry text held when the dialog last wrote or applied it,
    // by Slot.
    wxString m_written[4];

    wxDECLARE_EVENT_TABLE();
};

} // namespace VOQ
