// CFanDisp, the fan (circular sector) shape: the region between two radii and
// the arc joining them counter-clockwise on the y-down canvas. Created with
// the mouse by three releases: the centre, the first radius, the sweep.
// Base of the protractor.
//
// Handles: 4 the start point, 5 the end point (tested first), 2 the body.
#pragma once

#include "voq/geometry2d/Arc.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CFanDisp : public CShape {
public:
    CFan<double> m_fan;   // centre, radius, start and end angle (radians)
    bool m_bCenterPlaced; // creation: the centre has been placed
    bool m_bSweepBegun;   // creation: the first radius has been placed

    // Interactive creation (mode 1): fan all 0, neither flag set.
    CFanDisp(wxWindow* owner, int id, const SColor& c);
    // A complete fan: the base's colour constructor (colour, editable), both
    // flags set.
    CFanDisp(const CFan<double>& fan, const SColor& c, bool editable);
    CFanDisp(const CFanDisp&) = default;
    CFanDisp& operator=(const CFanDisp&) = default;

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_fan.Center(); }
    // Empty before the centre is placed, the first radius's box before the
    // sweep has begun, else the sector's bounds.
    CRect<double> BoundingRect() const override;
    void Offset(const CPt2D<double>& d) override { m_fan.Offset(d); }
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override { m_fan.Rotate(angle, centre); }
    // The arc from the end point back to the start point, then the centre.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // The outline polygon with device coordinates truncated toward zero;
    // before the sweep has begun the first radius, rounded.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // A closed POLYLINE centre, start, end with the start's bulge tan(sweep / 4).
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // Inclusive: 5 the end point, 4 the start point; then solid: 2 inside or on
    // the sector; hollow: 2 within tol of a radius or of the arc; else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The nearer end point (the start on a tie), unless the centre is
    // strictly nearer.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnLBUpCreate(const CPt2D<double>& pt) override;
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // The whole sector is drawn (not only the first radius during creation).
    bool Complete() const { return m_nMSMode != MS_CREATE || m_bSweepBegun; }
};

} // namespace VOQ
