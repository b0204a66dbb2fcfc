// CMeshFrmCtr<float>: a closed triangle mesh turned into a stack of equal
// sheets with the model's sections cut out of them as holes. Every sheet has
// the same outline (a rectangle or a regular polygon around the model's
// projection plus a margin, optionally with a tab on its top side); stacked,
// the sheets enclose the model as a cavity. Output units are model units x
// scale, in the frame (y, z) for axis 0, (x, z) for axis 1, (x, y) for axis 2.
#pragma once

#include <vector>

#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CMeshFrmCtr;

template <> class CMeshFrmCtr<float> : public CMesh<float> {
public:
    CMeshFrmCtr() = default;
    CMeshFrmCtr(const float* soup, int count) : CMesh<float>(soup, count) {}
    CMeshFrmCtr(const CMeshFrmCtr&) = default;
    CMeshFrmCtr& operator=(const CMeshFrmCtr&) = default;
    CMeshFrmCtr& operator=(const CMesh<float>& m);

    // shape: 0 triangle, 1 bounding rectangle, 2 square, 3 pentagon, 4
    // hexagon, 5 octagon, 6 a 360-gon (clamped to 0..6). The n + 1 planes,
    // n = (int)(extent / (thickness / scale)), are centred in the model's
    // extent along axis. Section loops become holes under the closing rule
    // (closed loops lose the repeated end and need 4 points, open ones 3).
    // False with empty outputs for a negative margin, a thickness or scale
    // not above 0, an empty mesh, or more planes than an int holds.
    bool Gen(int axis, double scale, double thickness, int shape, double margin, double tabWidth,
             double tabHeight, std::vector<CRing2D<float>>* sheets, std::vector<float>* heights) const;
};

} // namespace VOQ
