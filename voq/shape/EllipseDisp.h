// CEllipseDisp, the ellipse shape: a full ellipse of any width and height
// turned by an angle about its centre. Never drawn with the mouse; added from
// a known ellipse, then moved, rotated and resized.
//
// Handles, the axis ends in the ellipse's own frame: 6 (+w/2, 0),
// 7 (-w/2, 0), 8 (0, +h/2), 9 (0, -h/2). Dragging one sets that axis to the
// distance from the pointer to the opposite end; the centre stays.
#pragma once

#include "voq/geometry2d/Ellipse.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CEllipseDisp : public CShape {
public:
    CEllipse<double> m_ellipse; // centre, width, height, angle (radians)

    // The base's colour constructor (colour, editable) and the ellipse.
    CEllipseDisp(const CEllipse<double>& e, const SColor& c, bool editable);
    CEllipseDisp(const CEllipseDisp&) = default;
    CEllipseDisp& operator=(const CEllipseDisp&) = default;

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_ellipse.Center(); }
    CRect<double> BoundingRect() const override { return m_ellipse.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override { m_ellipse.Offset(d); }
    // Centre scaled about the origin, both axes times (|sx| + |sy|) / 2, the
    // angle mirrored with the axes.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override { m_ellipse.Rotate(angle, centre); }
    // ArcSegmentCount(2 pi, max(w, h)) points from the +w/2 end on; empty for
    // a count of 0.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // The outline polygon, device coordinates truncated toward zero.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // A closed POLYLINE through the outline polygon.
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // The nearest handle closer than tol (strictly); else solid: 2 inside or
    // on; hollow: 2 when the distance sum to the foci is within tol of the
    // longer axis; else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Centre, then the axis ends in handle order.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // Modes 2 (move), 3 (rotate about the centre) and 6..9; a handle dragged
    // past the opposite end becomes the handle of that end.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // The axis ends of the unturned ellipse, in handle order 6..9.
    void LocalHandles(CPt2D<double>* h) const;
};

} // namespace VOQ
