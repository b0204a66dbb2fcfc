// CCircleDisp, the circle shape: a full circle drawn as an outline and, with
// the solid background, filled. Created with the mouse by two releases (the
// centre, then the radius). Base of the circle detector.
//
// Handles: 10 the rim; 2 the centre (anywhere inside when solid).
#pragma once

#include "voq/geometry2d/Circle.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CCircleDisp : public CShape {
public:
    static constexpr EMSMode MS_RIM = 10;

    CCircle<double> m_circle; // centre and radius
    bool m_bStarted;          // the centre has been placed (creation)

    // Interactive creation (mode 1): circle (0, 0) radius 0, centre not placed.
    CCircleDisp(wxWindow* owner, int id, const SColor& c);
    // A known circle: the base's colour constructor (colour, editable), the
    // centre placed.
    CCircleDisp(const CCircle<double>& circle, const SColor& c, bool editable);
    CCircleDisp(const CCircleDisp&) = default;
    CCircleDisp& operator=(const CCircleDisp&) = default;

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_circle.Center(); }
    CRect<double> BoundingRect() const override { return m_circle.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override { m_circle.Offset(d); }
    // Centre scaled about the origin; radius times (|sx| + |sy|) / 2.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override { m_circle.Rotate(angle, centre); }
    // ArcSegmentCount(2 pi, r) points from (c.x + r, c.y) on, the first not
    // repeated; empty for a count of 0.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // One device-context ellipse; the radius scaled by sx alone.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // The rim first: 10 when tol > |d - r| (d the distance to the centre);
    // solid: 2 inside or on; hollow: 2 when d < tol; else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Centre, then the right, left, lower and upper rim points.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    // After the centre is placed, the radius follows the pointer.
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    // Mode 2 moves, mode 10 sets the radius; every other mode does nothing.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
