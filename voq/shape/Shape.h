// CShape, the abstract base of every 2D annotation shape, with the line-style,
// marker-style and alignment codes the shapes share.
//
// Canvas: coordinates are doubles in canvas units, x to the right, y pointing
// down; angles are radians, counter-clockwise on that canvas. A drawing
// operation takes an origin (the pixel position of canvas point (0, 0)) and
// two scales sx, sy (pixels per canvas unit): canvas point p is drawn at
// (origin.x + p.x sx, origin.y + p.y sy); line widths and fonts use the
// smaller scale. Editing operations extend a dirty rectangle (canvas units)
// with |= by the shape's bounding rectangle before and after each change.
//
// The class-wide list operations (GL overlay set-up, device-context drawing
// of a list, DXF and EPS list writers) share names with the per-shape virtual
// slots: derived classes hide them, so call them qualified,
// CShape::WriteEPS(out, list).
//
// Everything here runs on the GUI thread; the GL state saved by
// PrepareGLWorld and the DXF writer's colour memory are process-wide.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

#include "voq/foundation/Color.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/shape/Layer.h"

class wxDC;
class wxWindow;

namespace VOQ {

// Line style of every shape, with one dash pattern per output:
//   code  style       GL stipple  device context  EPS          SVG dasharray
//   0     solid       off         solid pen       []           none
//   1     dot         0x0303      1 7 1 7         [2 6]        1,7
//   2     long dash   0x03FF      6 5 6 5         [8 4]        8,6
//   3     short dash  0x0F0F      2 4 2 4         [4 4]        4,4
//   4     dot dash    0x0FC3      5 5 1 5         [8 4 2 4]    5,5,1,5
// Codes outside 0..4 draw solid everywhere.
enum ELineStyle : int { LS_SOLID = 0, LS_DOT = 1, LS_LONGDASH = 2, LS_SHORTDASH = 3, LS_DOTDASH = 4 };

// Point marker style; 0 and every value not listed is a square.
enum EPtStyle : int {
    PS_SQUARE = 0,
    PS_DIAGCROSS = 1,
    PS_CROSS = 2,
    PS_CIRCLE = 3,
    PS_TALLDIAMOND = 4,
    PS_WIDEDIAMOND = 5,
    PS_TRIANGLEUP = 6,
    PS_TRIANGLEDOWN = 7,
    PS_STAR = 8
};

// Alignment of a text label about its reference point: 0 the left (top) edge
// at the point, 1 the right (bottom) edge, 2 and every other value centred.
enum EHorAlign : int { HA_LEFT = 0, HA_RIGHT = 1, HA_CENTER = 2 };
enum EVerAlign : int { VA_TOP = 0, VA_BOTTOM = 1, VA_CENTER = 2 };

class CTextDisp;
template <class T> class CRing2D;

class CShape {
public:
    // Mouse mode: 0 idle, 1 being created, 2 moving, 3 rotating (one drag
    // step while the rotate key is held), 4 and above resizing at a handle
    // that each shape numbers; vertex-list shapes use 11 + k for vertex k.
    using EMSMode = int;
    static constexpr EMSMode MS_IDLE = 0;
    static constexpr EMSMode MS_CREATE = 1;
    static constexpr EMSMode MS_MOVE = 2;
    static constexpr EMSMode MS_ROTATE = 3;
    static constexpr EMSMode MS_RESIZE = 4;
    static constexpr EMSMode MS_VERTEX = 11;

    // Fields read and written by the display manager and the property dialog.
    SColor m_color;         // line and text colour
    SColor m_bkColor;       // fill colour
    bool m_bSolidBK;        // fill the interior with the background colour
    int m_nLineWidth;       // canvas units
    int m_nLineStyle;       // an ELineStyle code
    bool m_bDrag;           // the shape may be edited with the mouse at all
    bool m_bMove;           // ... moved
    bool m_bResize;         // ... resized at its handles
    bool m_bRotate;         // ... rotated
    int m_nLayer;           // index into the display manager's layer table
    EMSMode m_nMSMode;      // current editing state
    wxWindow* m_pOwner;     // not owned; receives the command event that ends creation
    int m_nID;              // id of that command event
    bool m_bInfoShown;      // the info label is shown
    CTextDisp* m_pInfo;     // owned info label, or null
    CPt2D<double> m_ptLast; // canvas point of the previous mouse event of a drag
    // White (line or fill) stands for the foreground, DXF colour 7: the
    // drawings of a list draw it in the contrast of what lies beneath (see
    // CForegroundShown); it stays white in the shape and in files. A white
    // given through SetColor or SetBKColor is meant as white and clears it.
    bool m_bForeground;

    // Black, width 1, solid, nothing editable, layer 0, idle, no owner; no
    // shape made here is marked as foreground.
    CShape();
    // Interactive creation: both colours c, width 1, short dash, nothing
    // editable, mode 1 (being created), the owner window and command id given.
    CShape(wxWindow* owner, int id, const SColor& c);
    // Both colours c, width 1, solid, drag, move, resize and rotate = editable,
    // layer 0, idle.
    CShape(const SColor& c, bool editable);
    // Every field; the info label is deep-copied.
    CShape(const CShape& s);
    CShape& operator=(const CShape& s);

    // ---- virtual slots, in slot order
    virtual ~CShape();
    virtual void SetColor(const SColor& c);
    virtual void SetBKColor(const SColor& c);
    virtual void SetSolidBK(bool b) { m_bSolidBK = b; }
    virtual void SetLineWidth(int w) { m_nLineWidth = w; }
    virtual void SetLineStyle(int s) { m_nLineStyle = s; }
    virtual void EnableDrag(bool b) { m_bDrag = b; }
    virtual void EnableMove(bool b) { m_bMove = b; }
    virtual void EnableResize(bool b) { m_bResize = b; }
    virtual void EnableRotate(bool b) { m_bRotate = b; }
    virtual void SetLayer(int n) { m_nLayer = n; }
    // A new heap copy of the shape's own class; the caller owns it.
    virtual CShape* Clone() const = 0;
    virtual CPt2D<double> Center() const = 0;
    // Axis-aligned box of everything the shape draws.
    virtual CRect<double> BoundingRect() const = 0;
    virtual void Offset(const CPt2D<double>& d) = 0;
    // Scales about the origin; a negative factor mirrors.
    virtual void Rescale(double sx, double sy, const CPt2D<double>& origin) = 0;
    virtual void Rotate(double angle, const CPt2D<double>& centre) = 0;
    // The outline as a polygon (shapes without one leave the vector alone).
    virtual void ToPolygon(std::vector<CPt2D<double>>* out) const = 0;
    // Base: sets the GL colour, line width (width times the smaller scale, at
    // least 1) and stipple for the shape and draws nothing.
    virtual void glDraw(const CPt2D<int>& origin, double sx, double sy);
    // Draws on a device context whose pen, brush and text colours the list
    // drawer has set; true when it left them changed.
    virtual bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) = 0;
    // DXF entities with y written as canvasHeight - y; colour 0 writes no
    // colour group; the layer name comes from the table (GetLayerName).
    virtual void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                          const std::vector<SLayer>& layers) = 0;
    // EPS path in canvas coordinates under the state the list writer set;
    // true when it changed the colour, line width or dash pattern.
    virtual bool WriteEPS(std::ostream& out) = 0;
    // The shape's shape-file record followed by its "INFO" line; true when
    // the record nests other records. Base: only the "INFO" line, false.
    virtual bool WriteSHP(std::ostream& out);
    virtual void WriteSVG(std::ostream& out) = 0;
    // The mode a press at pt starts: 0 not hit, 2 move, 4 and above a handle.
    virtual int HitTest(const CPt2D<double>& pt, double tol) = 0;
    // Distance to the nearest snap point, written to *snap. Base: 100, *snap
    // untouched.
    virtual double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap);
    virtual void OnKeyDown(CRect<double>* /*dirty*/) {}
    virtual void OnLBDClick(const CPt2D<double>& /*pt*/) {}
    virtual void OnLBDownCreate(const CPt2D<double>& /*pt*/) {}
    // Base: ends creation (mode 0) and, with an owner window and an id above
    // 0, queues a wxEVT_MENU command event with the id to the owner (it
    // arrives after the current event has been handled).
    virtual void OnLBUpCreate(const CPt2D<double>& pt);
    virtual void OnMouseCreate(const CPt2D<double>& /*pt*/, CRect<double>* /*dirty*/) {}
    // Moves (mode 2), rotates (3) or resizes (4 and above) by the pointer step
    // from last to now; may change *mode. Base: nothing.
    virtual void OnMouseDrag(const CPt2D<double>& /*now*/, const CPt2D<double>& /*last*/, EMSMode* /*mode*/,
                             CRect<double>* /*dirty*/)
    {}

    // ---- properties
    // Foreground, background, solid flag, width, style, resize flag, layer.
    void SetProperty(const SColor& color, const SColor& bkColor, bool solid, int width, int style,
                     bool resize, int layer);
    // Colours (with the foreground mark), solid flag, width, style, the four
    // editing flags and the layer.
    void CopyProperty(const CShape& s);

    // True for the measuring and detecting shapes bound to an image (they stay
    // when the display manager loads a new image); false for null.
    static bool DependOnImage(const CShape* s);
    // Name of layer n of the table, "0" for an index outside it.
    static std::string GetLayerName(const std::vector<SLayer>& layers, int n);

    // Common SVG presentation attributes, then "/>" and a line end: fill (only
    // when asked: the background colour when solid, else none), stroke-width
    // (above 1), stroke-dasharray (styles 1..4), stroke.
    void WriteSVG_Property(std::ostream& out, bool fill) const;

    // ---- info label (a text label shown beside the pointer)
    // Attaches or replaces the label ("Times New Roman"; a size of 0 or below
    // keeps an existing label's size); returns the rectangle to repaint.
    CRect<double> SetInfo(const wxString& text, int size);
    // The label's text, empty without a label.
    wxString GetInfo() const;
    void DeleteInfo();
    // Draws the label when it is shown, on black or white by the foreground's
    // luminance.
    void DrawInfo(wxDC* dc, const CPt2D<int>& origin, double sx, double sy);
    // Hover handling: shows the label at the pointer on the shape (or while
    // the shape is not idle), hides it off the shape; extends *dirty.
    void OnMouseShowInfo(const CPt2D<double>& pt, CRect<double>* dirty);

    // ---- mouse protocol driven by the display manager, which first sets the
    // mode to what HitTest answered (when the drag flag is set)
    void OnLBDown(const CPt2D<double>& pt, double tol);
    void OnLBDownDrag(const CPt2D<double>& pt, double tol);
    void OnLBUp(const CPt2D<double>& pt);
    void OnLBUpDrag();
    // Creation follows the pointer; a drag step moves, or rotates while the
    // rotate key is held and rotating is allowed; a non-empty dirty rectangle
    // is widened by half the line width.
    void OnMouseMove(const CPt2D<double>& pt, bool rotateKey, CRect<double>* dirty);

    // ---- lists of shapes
    // Pixel drawing of the overlay for a client of size w x h: saves viewport,
    // depth test, stipple, line width and polygon mode, pushes both matrices, projects
    // (-900, w, 0, h + 900) with y pointing down from the client's top left,
    // viewport (-900, 0, w + 900, h + 900), depth test off. Pairs with
    // RestoreGLWorld; never nested.
    static void PrepareGLWorld(const CSize2D<int>& client);
    static void RestoreGLWorld();
    // Draws the list on a device context, shapes on invisible layers skipped
    // (groups always draw, their members tested); pens and brushes are made
    // only when a shape's properties differ from the previous shape's.
    static void Draw(const std::vector<CShape*>* list, const std::vector<SLayer>* layers, wxDC* dc,
                     const CPt2D<int>& origin, double sx, double sy);
    // DXF entities of the list; each shape gets the DXF colour number nearest
    // its colour (0 for black: the layer's colour). Of the palette's two
    // whites, 7 (the foreground) is given only to a white marked as
    // foreground, 255 to every other white or near white, so that each reads
    // back as it was.
    static void WriteDXF(std::ostream& out, const std::vector<CShape*>& list,
                         const std::vector<SLayer>& layers, double canvasHeight);
    // EPS body of the list: colour, width and dash lines only on change, each
    // shape's path, then "1 lw [] 0 setdash". Nothing for an empty list.
    static void WriteEPS(std::ostream& out, const std::vector<CShape*>& list);

    // The shape-file body of the list: before each shape the property lines
    // (RGB, BK_RGB, BK_SOLID, LINE_WIDTH, LINE_STYLE, DRAG, RESIZE, LAYER)
    // whose values differ from the list's state, all eight before the first
    // shape and after a shape whose record nests others; then the shape's
    // record. Numbers in the classic locale. Nothing for an empty list.
    // Failure shows in the stream's state (and its exception mask, when set,
    // decides whether it throws); a stream that has failed keeps its locale.
    static void WriteSHP(std::ostream& out, const std::vector<CShape*>& list);
    // Reads shape-file records to the end of the stream and appends what they
    // build to *list (not cleared); info texts get infoFontSize. Returns the
    // number of entries the list gained. Bad records are skipped; the stream
    // ending inside a record's lines ends the read, that record building
    // nothing. Image records name their pictures relative to
    // CImgDisp::s_strShp (see CImgDisp::ResetShpFileName).
    static int ReadSHP(std::istream& in, std::vector<CShape*>* list, int infoFontSize);

    // Lists holding parts and texts. A layer below 0 selects every shape.
    // Removes the regions and closed outlines of the selected parts (groups
    // searched too); a group left empty goes, one left with one member is
    // replaced by it, one with more loses its info label.
    static void DeletePart(int layer, std::vector<CShape*>* list);
    // Appends the region of every selected part (an empty region for a part
    // whose member 0 is no region shape; groups searched); the new size.
    static int ExtractRingOfPart(const std::vector<CShape*>& list, int layer,
                                 std::vector<CRing2D<double>>* out);
    // Deletes every text label, in groups too; groups are collapsed as above.
    static void DeleteText(std::vector<CShape*>* list);

    // The colour as EPS state: "g sg" for grey, "r g b sc" otherwise, each
    // component / 255 in single precision.
    static void WriteEPSColor(std::ostream& out, const SColor& c);
    // The colour that shows on c: black when c is light (its grey
    // (R * 0.299f + G * 0.587f) + B * 0.114f above 127), white otherwise.
    static SColor ContrastColor(const SColor& c);

    // Hit test of a polygon or polyline with n vertices: the first vertex k
    // closer than tol gives 11 + k; then a closed solid outline gives 2 for a
    // point inside or on it; otherwise the first edge (the closing one only
    // when closed) closer than tol gives 2; else 0.
    static int HitTestPolygon(const CPt2D<double>* pts, int n, bool closed, bool solid,
                              const CPt2D<double>& pt, double tol);

    static float s_pfVP[4];    // viewport saved by PrepareGLWorld
    static int s_nDepthTest;   // GL_DEPTH_TEST was on
    static int s_nLineStipple; // GL_LINE_STIPPLE was on
    static float s_fLineWidth; // GL line width, 1.0 initially
};

// For one drawing of a list of shapes: while it lives, the shapes of the
// list marked as foreground (m_bForeground; the members of groups included)
// hold fg in place of their white colours, line or fill, and get their white
// back when it ends. The drawings and writers, which take each shape's
// colours as they find them, so draw DXF colour 7 in fg, the contrast of
// what lies beneath. Nothing changes where fg is white. The list must stay
// as it is while this lives.
class CForegroundShown {
public:
    CForegroundShown(const std::vector<CShape*>& list, const SColor& fg);
    ~CForegroundShown();
    CForegroundShown(const CForegroundShown&) = delete;
    CForegroundShown& operator=(const CForegroundShown&) = delete;

private:
    // The shapes changed, with which of their colours were white: 1 the
    // line, 2 the fill.
    std::vector<std::pair<CShape*, unsigned char>> m_vShown;
};

} // namespace VOQ
