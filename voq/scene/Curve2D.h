// CCurve2D, the plot object of a Curve figure (type 2): a line graph of Y
// over X (X empty: 0, 1, 2, ...), with point markers and vertical error bars
// (Z: one length a point). The line is a colour-graded GL line strip at
// z = 0, or, in line-shape mode (edges shown in a solid colour with a line
// width or style), a polyline shape; markers and error bars are 2D shapes
// placed each frame at the projected points (window pixels, y down) and
// drawn as an overlay. EPS: the strip through the feedback buffer, the
// shapes through their own writers with the positions of the last Draw.
// The sample step (below 1 counts as 1) thins everything drawn.
#pragma once

#include <vector>

#include "voq/scene/MeshObject.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/PtDisp.h"

namespace VOQ {

class CCurve2D : public CMeshObject {
public:
    CCurve2D();
    CCurve2D(const CCurve2D&) = default;
    CCurve2D& operator=(const CCurve2D&) = default;
    ~CCurve2D() override = default;
    CGLObject* Clone() const override { return new CCurve2D(*this); }

    // False for a bad index, a figure not of type 2, a failing base Read, an
    // empty Y or an X of another count.
    bool Read(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    void DrawGradColorEdge() const;
    // Edges in a solid colour with a line width above 0 or a line style.
    bool UsingLineDisp() const;
    void DrawFB(const CSize2D<int>& size) override;
    void WriteEPS(std::ofstream& out, const CSize2D<int>& size) override;

    CPolyDisp polyline;
    std::vector<CPtDisp> markers;
    // Three a point: the bar, its top cap, its bottom cap.
    std::vector<CLineDisp> errorBars;

private:
    bool HasErrors() const { return !errorBars.empty(); }
};

} // namespace VOQ
