// CNCSplDisp, the spline shape: the natural cubic spline through a list of
// knots, drawn as a polyline sampled about every 5 device pixels, with an
// optional filled arrowhead at its start and at its end. Created with the
// mouse knot by knot, ended by a double click.
//
// Every drawing and writer samples the curve through GetDrawingData, which
// also recomputes the drawn bounding rectangle that BoundingRect returns (a
// cache: geometry changes do not update it until the next drawing).
//
// Modes: 2 move, 3 rotate, 11 + k drag knot k.
#pragma once

#include "voq/geometry2d/NCSpl.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CNCSplDisp : public CShape {
public:
    CNCSpl<double> m_spl;    // the knots
    bool m_bStartArrow;      // an arrowhead at the first curve point
    bool m_bEndArrow;        // an arrowhead at the last curve point
    double m_dArrowSize;     // side length of an arrowhead, canvas units
    double m_dArrowAngle;    // full opening angle of an arrowhead, radians
    CRect<double> m_rcDrawn; // bounds of the last drawing, canvas units

    // Base default with the solid background set; no knots, no arrows, size 30.
    CNCSplDisp();
    // Interactive creation (mode 1); no knots, no arrows, size 30.
    CNCSplDisp(wxWindow* owner, int id, const SColor& c);
    // The base's colour constructor (colour, editable), the knots in order.
    CNCSplDisp(const std::vector<CPt2D<double>>& knots, const SColor& c, bool editable, bool startArrow,
               bool endArrow, double arrowSize);
    // As above from a spline's knots, with the solid background set.
    CNCSplDisp(const CNCSpl<double>& spl, const SColor& c, bool editable, bool startArrow, bool endArrow,
               double arrowSize);
    CNCSplDisp(const CNCSplDisp&) = default;
    CNCSplDisp& operator=(const CNCSplDisp&) = default;

    // Sizes of 0 or more; negative values and NaN are ignored.
    void SetArrowSize(double size);

    // The curve and arrowheads in device coordinates (x sx + origin.x,
    // y sy + origin.y): three points per head (tip first), the curve cut
    // where it enters a head. arrows[0] and arrows[1] (when given) tell
    // whether the start and end heads were laid off: a head is left out when
    // its flag is clear, the size is not above 0, or no curve point differs
    // from its tip. Recomputes the drawn bounding rectangle. False, with the
    // curve empty, for fewer than 2 knots. Every knot spacing ends: a step
    // is at least 1/100,000 of a segment.
    bool GetDrawingData(const CPt2D<int>& origin, double sx, double sy, CPt2D<double>* startArrow,
                        CPt2D<double>* endArrow, std::vector<CPt2D<double>>* curve, bool* arrows = nullptr);

    CShape* Clone() const override;
    // Mean of the knots.
    CPt2D<double> Center() const override { return m_spl.Center(); }
    // The drawn bounding rectangle as the last drawing or writer left it.
    CRect<double> BoundingRect() const override { return m_rcDrawn; }
    void Offset(const CPt2D<double>& d) override { m_spl.Offset(d); }
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override
    {
        m_spl.Rescale(sx, sy, origin);
    }
    void Rotate(double angle, const CPt2D<double>& centre) override { m_spl.Rotate(angle, centre); }
    // A spline has no polygon form: the vector is left unchanged.
    void ToPolygon(std::vector<CPt2D<double>>* /*out*/) const override {}
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // True when the knot handles needed a pen of their own.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // 0 for a tolerance not above 0; knots strictly within tol give 11 + k;
    // then 2 for a sampled point of a segment strictly within tol, a segment
    // being searched only when pt lies strictly between its knots in x or y.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The nearest knot; the largest double, *snap untouched, without knots.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // Ends creation, dropping the knot the double click's first click added.
    void OnLBDClick(const CPt2D<double>& pt) override;
    // Appends a knot (twice for the first, the last following the pointer).
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // An arrow flag is set and the size is above 0.
    bool ArrowsOn() const { return (m_bStartArrow || m_bEndArrow) && m_dArrowSize > 0; }
    // Widens the drawn rectangle by each knot's handle square.
    void AddKnotSquares();
};

} // namespace VOQ
