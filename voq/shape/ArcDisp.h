// CArcDisp, the circular arc shape: an open arc running counter-clockwise on
// the y-down canvas from its start angle to its end angle. Made complete (no
// creation with the mouse); the fan shape borrows its hit test.
//
// Handles: 4 the start point, 5 the end point (tested first), 2 the arc.
#pragma once

#include "voq/geometry2d/Arc.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CArcDisp : public CShape {
public:
    CArc<double> m_arc; // centre, radius, start and end angle (radians)

    // The base's colour constructor (colour, editable) and the arc.
    CArcDisp(const CArc<double>& arc, const SColor& c, bool editable);
    CArcDisp(const CArcDisp&) = default;
    CArcDisp& operator=(const CArcDisp&) = default;

    // Scales an arc's centre about the origin and its radius by
    // (|sx| + |sy|) / 2; a single mirror swaps and mirrors the angles so the
    // arc stays counter-clockwise, a double mirror turns them by pi.
    static void RescaleArc(CArc<double>* a, double sx, double sy, const CPt2D<double>& origin);
    // The arc sampled from the end point back to the start point:
    // ArcSegmentCount(sweep, radius) + 1 points, or just the two end points
    // when that count is 0 or 1.
    static void ArcPolyline(const CArc<double>& a, std::vector<CPt2D<double>>* out);
    // The angles (degrees) of an EPS "arcn" that draws the arc on the page
    // (y up) with the numbers as out writes them: the arc's angles, turned
    // the other way. Where the start lies beyond a turn, the end beyond two,
    // or the angles as written would sweep another way (or not at all), the
    // start reduced into (-360, 0] and the end that less the sweep.
    static void EPSAngles(const std::ostream& out, const CArc<double>& a, double* from, double* to);
    // Mouse step on an arc in modes 2..5 (move, rotate about the centre,
    // start point, end point); false for any other mode.
    static bool DragArc(CArc<double>* a, const CPt2D<double>& now, const CPt2D<double>& last, int mode);

    CShape* Clone() const override;
    // The arc's centre, not its midpoint.
    CPt2D<double> Center() const override { return m_arc.Center(); }
    CRect<double> BoundingRect() const override { return m_arc.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override { m_arc.Offset(d); }
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override { m_arc.Rotate(angle, centre); }
    // ArcPolyline.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    // One line strip, never filled.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // An open polyline, device coordinates truncated toward zero.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // Inclusive tests: 5 the end point, 4 the start point; then 2 within tol
    // of the circle and strictly inside the sweep; else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The nearer end point (the start on a tie).
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
