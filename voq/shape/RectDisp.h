// CRectDisp, the axis-aligned rectangle shape with optional rounded corners.
// Base of the image shape and the measuring rectangle.
//
// The rectangle is kept in order (left <= right, top <= bottom). Corner
// handles: 6 top-left, 7 top-right, 8 bottom-left, 9 bottom-right. A corner
// radius of 0 or less gives square corners in every output.
#pragma once

#include "voq/shape/Shape.h"

namespace VOQ {

class CRectDisp : public CShape {
public:
    double m_dRadius;         // corner radius, canvas units; 0 or less: square
    CRect<double> m_rect;     // left, top, right, bottom, in order
    CPt2D<double> m_ptAnchor; // the corner fixed by the first click (creation)
    bool m_bAnchorPlaced;     // the anchor has been placed

    // Interactive creation (mode 1): radius 0, rectangle and anchor at 0,
    // anchor not placed.
    CRectDisp(wxWindow* owner, int id, const SColor& c);
    // A rectangle from known coordinates: the base's colour constructor
    // (colour, editable), the sides put in order, the given radius, anchor
    // (0, 0) placed.
    CRectDisp(const CRect<double>& r, const SColor& c, bool editable, double radius);
    CRectDisp(const CRectDisp&) = default;
    CRectDisp& operator=(const CRectDisp&) = default;

    // The sides rounded to integers, halves away from zero.
    void GetRect(CRect<int>* r) const;

    CShape* Clone() const override;
    CPt2D<double> Center() const override;
    CRect<double> BoundingRect() const override { return m_rect; }
    void Offset(const CPt2D<double>& d) override;
    // Sides scaled about the origin and put in order; the radius stays.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    // Stays axis-aligned and keeps its size: only its centre turns.
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // Square corners: the four corners from the top-left, clockwise on screen.
    // Rounded: 4 (n + 1) points, four quarter arcs of radius min(radius,
    // 0.495 width, 0.495 height) from the bottom-right corner on.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // Corners closer than tol (strictly) give 6..9; else 2 when the outline
    // polygon is hit (inside counts when solid); else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Corners, centre, then the midpoints of the top, left, right and bottom
    // edges; ties go to the earlier.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // First release places the anchor; the second ends creation.
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    // Mode 2 moves, 6..9 move a corner; a corner dragged past the opposite
    // side hands the drag to the corner now under the pointer.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // min(radius, width / 2, height / 2): the radius every output but the
    // outline polygon draws.
    double DrawnRadius() const;
};

} // namespace VOQ
