// CProtractor: a fan drawn as an angle scale: a tick at every degree of the
// sweep along the rim (longer every five and ten), an inner line and a degree
// label every ten degrees, and two short lines at the centre toward the start
// and the end of the sweep.
#pragma once

#include <functional>

#include "voq/geometry2d/Line2D.h"
#include "voq/shape/FanDisp.h"

namespace VOQ {

class CProtractor : public CFanDisp {
public:
    // The fan shape from a fan, then line width 0.
    CProtractor(const CFan<double>& fan, const SColor& c, bool editable);
    CProtractor(const CProtractor&) = default;
    CProtractor& operator=(const CProtractor&) = default;

    CShape* Clone() const override;
    // The fan's rectangle widened by radius / 50 on every side.
    CRect<double> BoundingRect() const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    bool WriteEPS(std::ostream& out) override;
    bool WriteSHP(std::ostream& out) override;
    void WriteSVG(std::ostream& out) override;

    // The scale in output order: tick k, every tenth degree inner line k and
    // label k (one label object serves the run), then the centre line toward
    // the start and the one toward the end (centre = true for those two).
    void Layout(const std::function<void(const CLine2D<double>&, bool centre)>& segment,
                const std::function<void(CTextDisp&)>& label) const;
};

} // namespace VOQ
