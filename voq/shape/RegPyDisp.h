// CRegPyDisp, the regular polygon shape: n vertices on a circle, optionally
// with rounded corners. Only geometry: it is never drawn (GL, device context,
// DXF, EPS, SVG), never hit by the pointer and never written to a shape file.
// Its outline is available through ToPolygon.
#pragma once

#include "voq/geometry2d/RegPoly.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CRegPyDisp : public CShape {
public:
    double m_dRadius;        // corner radius; 0: sharp corners, any other value (negative too) rounds
    CRegPoly<double> m_poly; // vertex count, centre, circumradius, angle of vertex 0

    // The base's window constructor (mode 1, short dash); corner radius 0,
    // vertex count, centre, radius and angle 0.
    CRegPyDisp(wxWindow* owner, int id, const SColor& c);
    // The base part as the base's default constructor makes it (black, not
    // editable, no owner, no info label); only the corner radius and the
    // polygon are copied.
    CRegPyDisp(const CRegPyDisp& s);
    // Copies the corner radius and the polygon; the base part stays.
    CRegPyDisp& operator=(const CRegPyDisp& s);

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_poly.Center(); }
    // Bounds of the n sharp vertices, whatever the corner radius.
    CRect<double> BoundingRect() const override { return m_poly.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override { m_poly.Offset(d); }
    // One signed factor (sx + sy) / 2 for the centre and the circumradius;
    // angle and corner radius stay.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    // The centre turns about centre; the angle grows by angle.
    void Rotate(double angle, const CPt2D<double>& centre) override { m_poly.Rotate(angle, centre); }
    // Empty below 3 vertices. Sharp: the n vertices from vertex 0 on. Rounded:
    // n (m + 1) points, corner after corner, each an arc of radius
    // r = min(corner radius, R cos(pi / n)) in m = ArcSegmentCount(2 pi / n, r)
    // steps.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& /*origin*/, double /*sx*/, double /*sy*/) override {}
    bool Draw(wxDC* /*dc*/, const CPt2D<int>& /*origin*/, double /*sx*/, double /*sy*/) override
    {
        return false;
    }
    void WriteDXF(std::ostream& /*out*/, double /*canvasHeight*/, int /*colour*/,
                  const std::vector<SLayer>& /*layers*/) override
    {}
    bool WriteEPS(std::ostream& /*out*/) override { return false; }
    // Writes nothing, not even the info line.
    bool WriteSHP(std::ostream& /*out*/) override { return false; }
    void WriteSVG(std::ostream& /*out*/) override {}
    int HitTest(const CPt2D<double>& /*pt*/, double /*tol*/) override { return 0; }
};

} // namespace VOQ
