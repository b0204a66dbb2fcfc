// CRectRotDisp, the rotated rectangle shape: a rectangle of any width and
// height turned by an angle about its centre, with square or rounded
// corners. Base of the grid ruler and the line detector; the text label
// draws its solid background through one.
//
// Corners are numbered 0 at (-w/2, -h/2), 1 at (+w/2, -h/2), 2 at
// (+w/2, +h/2), 3 at (-w/2, +h/2) from the centre, turned by the angle (upper
// left, upper right, lower right, lower left when unturned). Resize handles:
// mode 6 + i at corner i.
#pragma once

#include "voq/geometry2d/RectRot.h"
#include "voq/shape/Shape.h"

namespace VOQ {

class CRectRotDisp : public CShape {
public:
    CRectRot<double> m_rect; // centre, width, height, angle (radians)
    double m_dRadius;        // corner radius; 0 or less: square corners

    // The base's colour constructor (colour, editable), then the rectangle and
    // the corner radius.
    CRectRotDisp(const CRectRot<double>& r, const SColor& c, bool editable, double radius);
    CRectRotDisp(const CRectRot<int>& r, const SColor& c, bool editable, double radius);
    CRectRotDisp(const CRectRotDisp&) = default;
    CRectRotDisp& operator=(const CRectRotDisp&) = default;

    // The four corners of r in the numbering above.
    static void GetCorners(const CRectRot<double>& r, CPt2D<double>* c);

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_rect.center; }
    // Bounds of the four sharp corners.
    CRect<double> BoundingRect() const override;
    void Offset(const CPt2D<double>& d) override;
    // Centre scaled about the origin, both sides times (|sx| + |sy|) / 2,
    // the angle mirrored with the axes; the radius stays.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // Square corners: the four corners. Rounded: 4 (n + 1) points, n the
    // segments of a quarter arc of radius min(radius, 0.495 w, 0.495 h),
    // starting on the right edge at corner 2's arc.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // 6 + i for corner i closer than tol; else 2 when the outline is hit
    // (inside counts when solid); else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // Nearest of the corners, the centre and the edge midpoints.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
