// CVectorMap2D, the plot object of a VectorMap2D figure (type 7): vectors
// (u in X, v in Y) on a W x H grid (Z = W, H). Each sampled grid point shows
// an arrow of one common length (0.07 H) in its vector's direction, coloured
// by the vector's magnitude; the arrows are 2D line shapes placed each frame
// at the projected grid points and drawn as an overlay. Data row 0 is the
// top row of the plot. The sample step (below 1 counts as 1) thins the
// arrows; EPS takes the shapes with the positions of the last Draw.
#pragma once

#include <vector>

#include "voq/scene/MeshObject.h"
#include "voq/shape/LineDisp.h"

namespace VOQ {

class CVectorMap2D : public CMeshObject {
public:
    CVectorMap2D() = default;
    CVectorMap2D(const CVectorMap2D&) = default;
    CVectorMap2D& operator=(const CVectorMap2D&) = default;
    ~CVectorMap2D() override = default;
    CGLObject* Clone() const override { return new CVectorMap2D(*this); }

    // False for a bad index, a figure not of type 7, a failing base Read, an
    // empty X, a Y of another count, or a Z other than (W, H) with W H = n.
    bool Read(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    // The magnitude range.
    void GetMinMax(float* min, float* max) const override;
    void WriteEPS(std::ofstream& out, const CSize2D<int>& size) override;

    float magMin = 0, magMax = 1;
    std::vector<float> arrows; // dx, dy a grid point
    std::vector<CLineDisp> shapes;

private:
    // Calls f(element) for every sampled grid point, rows then columns.
    template <class F> void EachSample(F&& f) const;
};

} // namespace VOQ
