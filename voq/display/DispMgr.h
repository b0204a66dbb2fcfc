// CDispMgr, the ordered list of 2D annotation shapes a main window draws over
// its 3D view: the shapes (owned), the layer table, the grid, point snapping
// and one selected shape.
//
// Index 0 is drawn first. An index outside 0..count-1 reads as no selection
// everywhere. Shapes leave the list either deleted (Clear, Remove, Replace,
// the rings of an ungrouped part, destruction) or handed over (Transfer,
// Group, Ungroup); Insert and Replace with an index out of range leave the
// shape with the caller.
//
// An attached property dialog (AttachDlg) is shown the selected shape, or
// none, whenever the selection changes, and never keeps a shape the manager
// has deleted.
#pragma once

#include <istream>
#include <ostream>
#include <vector>
#include <wx/string.h>

#include "voq/foundation/Color.h"
#include "voq/foundation/Records.h"
#include "voq/geometry2d/Arc.h"
#include "voq/geometry2d/Circle.h"
#include "voq/geometry2d/Ellipse.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/NCSpl.h"
#include "voq/geometry2d/Poly2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/region2d/Ring2D.h"
#include "voq/shape/Layer.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CPolyDisp;
class Dlg_Shape;

class CDispMgr {
public:
    double m_dCanvWidth = 0;           // canvas units, never negative
    double m_dCanvHeight = 0;          // canvas units, never negative
    SColor m_canvColor{255, 255, 255}; // background of the canvas
    double m_dGridSize = 1.0;          // mouse points round to it; 0: no grid
    bool m_bSnap = true;               // mouse points snap to shapes' snap points
    bool m_bSnapValid = false;         // the current mouse point came from a snap point
    CPt2D<double> m_ptSnap;            // the last snap point found
    int m_nSel = -1;                   // selected index, -1 for none
    std::vector<CShape*> m_vShape;     // owned, in drawing order
    std::vector<SLayer> m_vLayer;      // a shape's layer indexes it

    CDispMgr();
    // Image-bound measuring shapes are not copied.
    CDispMgr(const CDispMgr& m);
    CDispMgr& operator=(const CDispMgr& m);
    ~CDispMgr();

    // -1 all shapes and layers, -2 all shapes, -3 all but the image-bound
    // shapes, n >= 0 shape n (the selection kept in step); other codes nothing.
    void Clear(int code);
    // Clones of every shape of m (a different manager), image-bound included.
    void Append(const CDispMgr& m);
    // Takes all of other's shapes; other's list becomes empty.
    void Transfer(CDispMgr* other);
    // Selection, canvas and shape and layer lists change places; each keeps
    // its grid, snapping and dialog, which is shown its new selection.
    void Swap(CDispMgr& other);

    int Count() const { return static_cast<int>(m_vShape.size()); }
    int Add(CShape* s);
    bool Insert(int index, CShape* s);
    // Deletes the shape at index and stores s there; s already in that slot
    // stays as it is.
    bool Replace(int index, CShape* s);
    void Remove(int index);
    CShape* GetPtr(int index);
    const CShape* GetPtr(int index) const;
    CShape* GetSelPtr() { return GetPtr(m_nSel); }
    const CShape* GetSelPtr() const { return GetPtr(m_nSel); }
    int GetSel() const { return m_nSel; }
    void SetSel(int index);

    // Stores the dialog (not owned; null detaches) and shows it the selected
    // shape, or none. The manager talks to the dialog until it is detached,
    // its own destruction included: detach a dialog before destroying it.
    void AttachDlg(Dlg_Shape* dlg);
    Dlg_Shape* GetDlg() const { return m_pDlg; }

    // Factories: each appends the new shape and returns its index. Integer
    // and float geometry is widened to double.
    int AddPoint(const CPt2D<double>& pt, unsigned char style, float size, const SColor& c, bool editable);
    int AddPoint(const CPt2D<int>& pt, unsigned char style, float size, const SColor& c, bool editable);
    int AddLine(const CLine2D<double>& l, const SColor& c, bool editable);
    int AddLine(const CLine2D<int>& l, const SColor& c, bool editable);
    int AddArrow(const CLine2D<double>& l, const SColor& c, bool editable);
    int AddArrow(const CLine2D<int>& l, const SColor& c, bool editable);
    int AddRuler(const CLine2D<double>& l, const SColor& c, bool editable);
    int AddRect(const CRect<double>& r, const SColor& c, bool editable);
    int AddRect(const CRect<int>& r, const SColor& c, bool editable);
    int AddRectRot(const CRectRot<double>& r, const SColor& c, bool editable);
    int AddRectRot(const CRectRot<int>& r, const SColor& c, bool editable);
    int AddGridRuler(const CRectRot<double>& r, const SColor& c, bool editable);
    int AddFan(const CFan<double>& f, const SColor& c, bool editable);
    int AddProtractor(const CFan<double>& f, const SColor& c, bool editable);
    int AddCircle(const CCircle<double>& cr, const SColor& c, bool editable);
    int AddEllipse(const CEllipse<double>& e, const SColor& c, bool editable);
    int AddPolygon(const CPoly2D<double>& p, bool closed, const SColor& c, bool editable);
    int AddPolygon(const CPoly2D<float>& p, bool closed, const SColor& c, bool editable);
    int AddPolygon(const CPoly2D<int>& p, bool closed, const SColor& c, bool editable);
    int AddRing(const CRing2D<double>& r, const SColor& c, bool editable);
    int AddRing(const CRing2D<float>& r, const SColor& c, bool editable);
    int AddNCSpl(const CNCSpl<double>& s, const SColor& c, bool editable);
    int AddText(const wxString& text);
    int AddText(const wxString& text, const CPt2D<double>& pos, double angle, EHorAlign h, EVerAlign v,
                const SColor& c, bool editable);
    int AddText(const wxString& text, const CPt2D<double>& pos, double angle, EHorAlign h, EVerAlign v,
                const SFontInfo& font, const SColor& c, bool editable);
    // Places the one colour bar (reused when the list has one); its index.
    int SetColorbar(int x, int size, int table, float min, float max);

    // Interactive creation: the new shape (mode 1) is shaped by the mouse and,
    // when done, sends owner a menu command with id (id above 0). The
    // selection is not changed. Each returns the new index.
    int CreatePoint(wxWindow* owner, int id, const SColor& c);
    int CreateLine(wxWindow* owner, int id, const SColor& c);
    int CreateRect(wxWindow* owner, int id, const SColor& c);
    int CreateFan(wxWindow* owner, int id, const SColor& c);
    int CreateCircle(wxWindow* owner, int id, const SColor& c);
    int CreatePolygon(wxWindow* owner, int id, const SColor& c, bool closed, int mode);
    int CreateNCSpl(wxWindow* owner, int id, const SColor& c);

    bool GetPoint(int index, CPt2D<int>* pt) const;
    bool GetPoint(int index, CPt2D<double>* pt) const;
    bool GetLine(int index, CLine2D<double>* l) const;
    bool GetRect(int index, CRect<int>* r) const;
    bool GetRect(int index, CRect<double>* r) const;
    bool GetFan(int index, CFan<double>* f) const;
    bool GetCircle(int index, CCircle<double>* c) const;
    bool GetPolygon(int index, CPoly2D<double>* p) const;
    bool GetRing(int index, CRing2D<double>* r) const;
    bool GetNCSpl(int index, CNCSpl<double>* s) const;
    // A text label's text, or the concatenated texts of a group's labels.
    bool GetText(int index, wxString* text) const;
    wxString GetInfo(int index) const;
    void SetInfo(int index, const wxString& text);
    // Closed polygons at top level and in groups (the first of a group outer);
    // slots receive the address of the pointer holding each. The count.
    int GetClosedPy(std::vector<CPolyDisp*>* polys, std::vector<bool>* outer, std::vector<CShape**>* slots);

    void MoveToFront(int index);
    void MoveToBack(int index);
    void Group(const std::vector<int>& indices);
    void Ungroup(int index);
    void DupSel();

    void SetCanvSize(int w, int h) { SetCanvSize(static_cast<double>(w), static_cast<double>(h)); }
    void SetCanvSize(double w, double h);
    void SetCanvColor(unsigned char r, unsigned char g, unsigned char b);
    void SetGridSize(double g) { m_dGridSize = g > 0 ? g : 0; }
    void SetLayerTable(const SLayer* layers, int n);
    void EnableDrag(bool b);
    CRect<double> BoundingRect() const;
    void Offset(const CPt2D<double>& d);
    void Rescale(double sx, double sy);

    // Drawing, in list order with hidden layers left out, the selection frame
    // around an idle selected shape and the snap marker on top. glDraw needs
    // the pixel projection of CShape::PrepareGLWorld. Shapes marked as
    // foreground draw their white in the contrast of the canvas colour.
    void glDraw(const CRect<int>& client);
    void Draw(wxDC* dc, const CRect<int>& client, bool fill);
    // The EPS body of every shape (no layer test, no marks); nothing for an
    // empty list. The picture paints no canvas: shapes marked as foreground
    // draw their white in black, as SaveSVG does.
    void WriteEPS(std::ostream& out);

    // Drawing files. Every writer checks its stream after the last write and
    // after closing: on failure it reports "Failed to save: " with the path,
    // removes the partial file and returns false. An empty shape list writes
    // no file (false).
    //
    // Shape-file body from the empty third line on (the stream stands after
    // line 2): the layer table is replaced, the shapes appended after a
    // Clear(-1); true when at least one shape was read.
    bool ReadSHP(std::istream& in, int width, int height);
    // Canvas colour, layer lines and the shape records.
    void WriteSHP(std::ostream& out);
    // DXF R12 drawing. The layer table is prepared in place first (a layer
    // "0" of colour 255 when empty, all visible, R12 names) and stays so.
    bool SaveDXF(const wchar_t* path);
    // SVG drawing, one canvas unit one millimetre; all layers written; white
    // of the shapes marked as foreground written black (no canvas is
    // painted).
    bool SaveSVG(const wchar_t* path);
    // Every part region and closed outline of a copy of the drawing, after
    // parts are built per layer, extruded to thickness as one binary STL.
    // Every part of non-zero area becomes a closed solid; one that cannot
    // be made is named on the error stream with its reason. False, with a
    // line that says why, when there is nothing to write or the file fails.
    // The solids of n rim points take about 4 n facets: more than
    // kMaxSTLFacets are refused with a line that says so, and no file is
    // written (a few hundred bytes of DXF, blocks inserting blocks of huge
    // circles, can ask for 8 million points read with parts).
    bool SaveSTL(const wchar_t* path, double thickness);
    // The most facets SaveSTL writes: about a second and 100 MB of file.
    // The largest part of a CAD program's part library makes some 200,000.
    static constexpr size_t kMaxSTLFacets = 2000000;
    // The region of the shape at index: the outline of a closed shape, a
    // region shape's region, a part's region or a group's outlines (the first
    // outer, later ones holes; a region member replaces them). True when the
    // outer rim has a vertex.
    bool GetNestItem(int index, CRing2D<double>* region) const;
    // Reads a DXF drawing into the cleared manager with the reader's options,
    // copies its layer table and moves the drawing's top left corner to the
    // canvas origin, sizing the canvas to fit (black): the box of every shape
    // with any width or height (lines along an axis too), and the half unit
    // the overlay and its EPS draw it in, trunc(extent + 0.5) + 1 a side. A
    // drawing whose extent is not a finite number fails with a line that
    // says so and the manager cleared.
    bool OpenDXF(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts);

    // Input in window pixels of a client rectangle. Each returns whether the
    // manager took the event; a refresh rectangle (window pixels) is written
    // where the screen changed.
    bool OnMouseMove(const CPt2D<int>& pos, bool shift, const CRect<int>& client, CRect<int>* refresh);
    bool OnLBDown(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh);
    bool OnLBUp(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh);
    bool OnLBDClick(const CPt2D<int>& pos, const CRect<int>& client);
    bool OnRBDown(const CPt2D<int>& pos, const CRect<int>& client, CRect<int>* refresh);
    // Arrow keys (314 left, 315 up, 316 right, 317 down) nudge the selection.
    bool OnKeyDown(int key, const CRect<int>& client, CRect<int>* refresh);
    // Window rectangle to repaint for a canvas area, widened by half a unit.
    static CRect<int> CalcROI(const CRect<double>& r, const CPt2D<int>& corner, double ex, double ey);
    // The nearest grid multiple, halves away from zero; no grid: unchanged.
    void ForceToGrid(CPt2D<double>* pt) const;

private:
    // The input mapping: canvas point p, placed point q, tolerance; false when
    // the event cannot be handled.
    struct SInput {
        double ex, ey, tol;
        CPt2D<double> p, q;
    };
    bool MapInput(const CPt2D<int>& pos, const CRect<int>& client, SInput* in) const;
    bool LayerVisible(int layer) const;
    bool SelFrame(CRect<double>* r) const;
    bool SnapMark(CRect<double>* r) const;
    // Scale and origin for a client rectangle; false when nothing can be drawn.
    bool Mapping(const CRect<int>& client, double* ex, double* ey, CPt2D<int>* origin) const;

    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void CopyFrom(const CDispMgr& m);
    // Shows the attached dialog the selected shape, or none.
    void RefreshDlg();
    // Refreshes the dialog when it shows s, which is about to be deleted.
    void ForgetInDlg(const CShape* s);

    Dlg_Shape* m_pDlg = nullptr; // attached property dialog; not owned, not copied
};

} // namespace VOQ
