// CMeshStar<float>: a closed triangle mesh cut into a star of flat slices
// that all contain one vertical axis, count slices at equal angular steps
// over half a turn. Slice i with angle th maps a model point (x, y, z) to
// u = (x s - cx) cos th + (y s - cy) sin th + cx, v = z s (s the scale,
// (cx, cy) the axis in output units), so the axis is the line u = cx. Every
// slice is notched along the axis so that the slices slide into one
// another: slice i keeps the central band only in the i-th of count equal
// parts of the hub height.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CMeshStar;

template <> class CMeshStar<float> : public CMesh<float> {
public:
    CMeshStar() = default;
    CMeshStar(const float* soup, int count) : CMesh<float>(soup, count) {}
    CMeshStar(const CMeshStar&) = default;
    CMeshStar& operator=(const CMeshStar&) = default;
    // Copies the mesh only; the own fields stay.
    CMeshStar& operator=(const CMesh<float>& m);

    // Regions of all slices, slice after slice; ids (slice, region within
    // the slice). False with empty outputs when thickness or scale is not
    // above 0, count is below 2 or the mesh is empty. fit > 0 makes the
    // notches narrower and shorter.
    bool Gen(int count, double startAngle, double scale, double thickness, double fit,
             const CPt2D<double>& centre, std::vector<CRing2D<float>>* regions, std::vector<CPt2D<int>>* ids);
    // The widest crossing of the axis line with a region of the first
    // slice (the last region on ties) sets the hub; without one the hub is
    // the model's height.
    void GetMinMaxZ(const std::vector<CRing2D<float>>& regions);
    // Keeps the regions that a notch outline crosses and cuts the notches
    // out of them.
    void GenSlot(int slice, std::vector<CRing2D<float>>* regions) const;

    int count = 0;
    double scale = 0;
    double thickness = 0;
    double fit = 0;
    CPt2D<double> centre{0, 0};
    float hubMin = 0;
    float hubMax = 0;
};

} // namespace VOQ
