// CGridRuler: a rotated rectangle filled with two families of lines parallel
// to its edges, one unit apart, every tenth line labelled with its distance
// from the edge through the leftmost corner.
#pragma once

#include <functional>

#include "voq/geometry2d/Line2D.h"
#include "voq/shape/RectRotDisp.h"

namespace VOQ {

class CGridRuler : public CRectRotDisp {
public:
    bool m_bLabels; // label every tenth line
    double m_dUnit; // grid spacing, canvas units; always above 0

    // Black, nothing editable, zero rectangle, labels on, unit 10, width 0.
    CGridRuler();
    CGridRuler(const CGridRuler&) = default;
    CGridRuler& operator=(const CGridRuler&) = default;

    // Only a unit above 0 is taken (NaN is not).
    void SetUnit(double unit);

    CShape* Clone() const override;
    // The rectangle grown to hold the labels.
    CRect<double> BoundingRect() const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;

    // The grid in output order: every line of family 1, then of family 2,
    // each labelled line followed by its label (one label object serves the
    // run). The spacing accumulates by addition; at most 100,000 lines per
    // family.
    void Layout(const std::function<void(const CLine2D<double>&)>& line,
                const std::function<void(CTextDisp&)>& label) const;
};

} // namespace VOQ
