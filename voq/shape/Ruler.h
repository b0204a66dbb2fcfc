// CRuler: a line shape with a scale of ticks one unit apart, every fifth
// longer and every tenth longest and labelled with its distance from the
// start in canvas units.
#pragma once

#include <functional>

#include "voq/shape/LineDisp.h"

namespace VOQ {

class CRuler : public CLineDisp {
public:
    bool m_bLabel;  // label every tenth tick
    double m_dUnit; // distance between two ticks, canvas units; always above 0

    // The line's default state, labels on, unit 10, line width 0.
    CRuler();
    CRuler(const CRuler&) = default;
    CRuler& operator=(const CRuler&) = default;

    // Only a unit above 0 is taken; Rescale leaves the unit alone.
    void SetUnit(double unit);

    CShape* Clone() const override;
    // The box of the scale: U before the start, 2U past the end, 5U to the
    // tick side; the arrow heads are not included.
    CRect<double> BoundingRect() const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;

    // The scale in output order: every tick, and after a labelled tick its
    // label (one label object serves the whole run). At most 100,000 ticks,
    // so a unit tiny against the length cannot stall a repaint.
    void Layout(const std::function<void(const CLine2D<double>&)>& tick,
                const std::function<void(CTextDisp&)>& label) const;
};

} // namespace VOQ
