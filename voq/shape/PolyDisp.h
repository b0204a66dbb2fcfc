// CPolyDisp, the polyline and polygon shape: an ordered list of vertices drawn
// as an open line or a closed outline, whose segments may be circular arcs
// given by DXF bulges. Created with the mouse click by click (ended by a
// double click) or freehand; the rectangle and region shapes hit-test their
// outlines the same way, and the region and spline shapes share its vertex
// handle.
//
// Two forms: a plain polyline has empty bulge lists; a polyline with arcs
// keeps its own vertices and one bulge per vertex in the bulge lists and
// draws GenBulgeVertex of them (the arcs sampled into the drawn list).
// Offset, Rescale and Rotate move both lists in step (a mirror negates the
// bulges); a vertex drag moves the drawn list only, so the DXF output (bulge
// lists) and the drawing can differ afterwards.
//
// Modes: 2 move, 3 rotate, 11 + k drag drawn vertex k.
#pragma once

#include "voq/geometry2d/Poly2D.h"
#include "voq/shape/PtDisp.h"

namespace VOQ {

class CPolyDisp : public CShape {
public:
    // How a shape being created collects its vertices: one per click (ended
    // by a double click), or one per pointer motion while the button is held.
    enum ECreateMode : int { CM_CLICK = 0, CM_FREEHAND = 1 };

    bool m_bClosed;                         // the last vertex joins the first
    CPoly2D<double> m_poly;                 // the drawn vertices
    int m_nCreateMode;                      // an ECreateMode, read while being created
    std::vector<double> m_vBulge;           // one per bulge vertex; empty without arcs
    std::vector<CPt2D<double>> m_vBulgeVtx; // the own vertices of a polyline with arcs

    // Plain polyline: the base's colour constructor (colour, editable).
    CPolyDisp(const std::vector<CPt2D<double>>& vertices, bool closed, const SColor& c, bool editable);
    // With arcs: bulge i bends the segment from vertex i to vertex i + 1 (the
    // last one back to the first, for open polylines too). Lists of different
    // lengths, or no vertex, give the plain polyline of the vertices.
    CPolyDisp(const std::vector<CPt2D<double>>& vertices, const std::vector<double>& bulges, bool closed,
              const SColor& c, bool editable);
    // Interactive creation (mode 1), no vertices.
    CPolyDisp(wxWindow* owner, int id, const SColor& c, bool closed, ECreateMode mode);
    // A plain polyline from a polygon (int, float, double), vertices widened
    // to double.
    template <class T> CPolyDisp(const CPoly2D<T>& poly, bool closed, const SColor& c, bool editable);
    CPolyDisp(const CPolyDisp&) = default;
    CPolyDisp& operator=(const CPolyDisp&) = default;

    // Replaces the bulge lists (the drawn list stays). Lists of different
    // lengths leave the shape unchanged: the DXF writer reads one bulge per
    // bulge vertex.
    void SetBulge(const std::vector<double>& bulges, const std::vector<CPt2D<double>>& vertices);

    // The square point marker of size 4 in the colour c that marks the
    // vertices of editable polylines, regions and splines.
    static CPtDisp VertexHandle(const SColor& c);
    // Before handles are drawn on a device context: a dashed line style gets
    // a solid copy of the current pen. True when a pen was selected.
    static bool SelectHandlePen(wxDC* dc, int lineStyle);
    // Adds the box spanned by a and b, put in order and widened by 0.5 when
    // it has no width or height, to *dirty.
    static void AddSpan(const CPt2D<double>& a, const CPt2D<double>& b, CRect<double>* dirty);

    // Turns a closed polyline into one open cutting path: it starts at the
    // first vertex (bulge vertex, with arcs) nearest a corner of the drawn
    // vertices' bounding rectangle, enters along a lead-in of length leadIn
    // from the scrap side (outside the outline for an outer contour, inside
    // for a hole), runs once around back to that vertex and leaves along a
    // lead-out of length leadOut; a length of 0 or less gives no lead. With
    // arcs the leads are placed against the arc-sampled outline, both lists
    // gain the leads with bulge 0, and the drawn list is sampled afresh from
    // them. Open or empty polylines stay as they are; when no lead fits the
    // scrap side the polyline only starts at its new vertex and stays closed.
    void GenLeadIO(bool outer, double leadIn, double leadOut);

    CShape* Clone() const override;
    // Mean of the drawn vertices.
    CPt2D<double> Center() const override { return m_poly.Center(); }
    CRect<double> BoundingRect() const override { return m_poly.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override;
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // The drawn vertices.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    // Nothing under 2 vertices. A closed solid polyline is filled through the
    // tessellator and outlined, even with equal colours.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // True when the vertex handles needed a pen of their own.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // Nothing under 2 vertices; with arcs, the bulge vertices with group 42.
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    // Nothing under 2 vertices; a closed solid polyline with equal colours
    // writes only the fill.
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    // A polygon element; an open polyline first clears its solid flag.
    void WriteSVG(std::ostream& out) override;
    // HitTestPolygon of the drawn vertices (vertices strictly within tol).
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Vertices, then the midpoints of every edge including the closing one;
    // the largest double, *snap untouched, without vertices.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // Click creation: removes the vertex the double click's first click
    // repeated (from 3 vertices on) and ends creation.
    void OnLBDClick(const CPt2D<double>& pt) override;
    // Freehand: the first vertex.
    void OnLBDownCreate(const CPt2D<double>& pt) override;
    // Click: appends a vertex (twice for the first, the last following the
    // pointer). Freehand: thins the vertices closer than 5 and ends creation.
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // The dirty-rectangle widening of the creation and drag steps.
    void AddBounds(CRect<double>* dirty) const;
};

} // namespace VOQ
