// CPtDisp, the point marker shape: one position drawn as a small figure of a
// given size (an EPtStyle code: crosses, circle, diamonds, triangles, star,
// square). Also the vertex handle of the polyline, region and spline shapes
// and the marker of the curve plot objects.
//
// The figure never widens the hit area: a press within the tolerance of the
// position (inclusive) moves the marker; there are no handles.
#pragma once

#include "voq/shape/Shape.h"

namespace VOQ {

class CPtDisp : public CShape {
public:
    int m_nStyle;       // an EPtStyle code; any other value draws a square
    float m_fSize;      // half-extent of the figure, canvas units
    CPt2D<double> m_pt; // position

    // Base default (black, idle), style 1, size 4, position (0, 0), solid
    // background set (closed figures are filled).
    CPtDisp();
    // Interactive creation (mode 1) with the same defaults.
    CPtDisp(wxWindow* owner, int id, const SColor& c);
    CPtDisp(const CPtDisp&) = default;
    CPtDisp& operator=(const CPtDisp&) = default;

    // Any code, unchecked.
    void SetStyle(int style) { m_nStyle = style; }
    // Only sizes above 0; 0, negative values and NaN are ignored.
    void SetSize(float size);
    // The position rounded to integers, halves away from zero.
    void GetPoint(CPt2D<int>* p) const;

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_pt; }
    // The position widened by the size on every side, whatever the style.
    CRect<double> BoundingRect() const override;
    void Offset(const CPt2D<double>& d) override;
    // Position scaled about the origin; size times (|sx| + |sy|) / 2.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    // One point, the position.
    void ToPolygon(std::vector<CPt2D<double>>* out) const override;
    // Extent max(1, size x the smaller scale) pixels; the circle scales its
    // radius in x and y separately without that floor.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    // Extent max(1, trunc(size x the smaller scale) - pen width / 2) pixels,
    // coordinates rounded; returns false.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // Crosses as two LINEs, the circle as a CIRCLE, every other figure as a
    // closed POLYLINE.
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;
    // 2 within tol of the position (inclusive), else 0.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    // The marker follows the pointer.
    void OnMouseCreate(const CPt2D<double>& pt, CRect<double>* dirty) override;
    // Mode 2 only: the marker jumps to the pointer.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // Extends *dirty by the rectangle spanning the position and p, widened by
    // the size, then moves the position to p.
    void MoveTo(const CPt2D<double>& p, CRect<double>* dirty);
};

} // namespace VOQ
