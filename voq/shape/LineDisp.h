// CLineDisp, the straight line segment shape with optional arrow heads at its
// start and its end. Base of the ruler and the measuring line; the vector-map
// plot object draws its arrows with it.
//
// A head is a triangle: its tip at the end point, its two wings at the arrow
// size from the tip, each half the arrow angle off the segment. The visible
// line stops at the head's base. Handles: 4 the start point, 5 the end point.
#pragma once

#include "voq/geometry2d/Line2D.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CLineDisp : public CShape {
public:
    CLine2D<double> m_line; // start, end
    bool m_bStarted;        // the start point has been placed (creation)
    bool m_bStartArrow;     // a head at the start point
    bool m_bEndArrow;       // a head at the end point
    double m_dArrowSize;    // length of a head's sides, canvas units; 0: no heads
    double m_dArrowAngle;   // full opening angle of a head, radians

    // Base default, zero segment, start placed, no arrows, arrow size 30,
    // angle 40 degrees, solid background set (heads are filled).
    CLineDisp();
    // Interactive creation (mode 1): zero segment, start not placed, no arrows,
    // arrow size 30, angle 40 degrees, no solid background.
    CLineDisp(wxWindow* owner, int id, const SColor& c);
    CLineDisp(const CLineDisp&) = default;
    CLineDisp& operator=(const CLineDisp&) = default;

    // Sizes of 0 or more; a negative size (or NaN) leaves it.
    void SetArrowSize(double size);
    // The head at the start (atStart) or the end: tip, first and second wing.
    // False, nothing written, when the flag is clear, the size is not above 0
    // or the segment has zero length.
    bool GetArrow(bool atStart, CPt2D<double>* head) const;
    // The drawn part of the segment: from the start head's base (or the start)
    // to the end head's base (or the end). Not clamped: a head longer than the
    // segment makes it run backwards.
    CLine2D<double> VisibleLine() const;

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_line.Center(); }
    // The end points' box, widened by 0.5 on every side when it has no width
    // or no height, united with the heads.
    CRect<double> BoundingRect() const override;
    void Offset(const CPt2D<double>& d) override;
    // Both ends scaled about the origin; arrow size times (|sx| + |sy|) / 2.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // Start and end.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // Heads with a solid pen when the line is dashed; returns false.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // Inclusive tests: 4 the start, 5 the end, 2 the segment, else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Start, end or midpoint; ties go to the earlier.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // First release places the start; the second ends creation.
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // Both fill and outline passes run (a head may be drawn, filled).
    bool FillsHeads() const;
};

} // namespace VOQ
