// CMeshSpring<float>: a closed triangle mesh turned into continuous spiral
// strips. The mesh is cut by horizontal planes one pitch (strip height +
// gap, over the scale) apart; every section outline becomes a band of the
// given width, lifted into one helical turn that rises by the pitch along
// its length. Bands of successive layers that nest strictly inside one
// another are chained into one spring, each turn blended halfway into the
// next. A spring is a 3D region whose outer and first inner rims are the two
// edges of the strip, in output units.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CMeshSpring;

template <> class CMeshSpring<float> : public CMesh<float> {
public:
    CMeshSpring() = default;
    CMeshSpring(const float* soup, int count) : CMesh<float>(soup, count) {}
    CMeshSpring(const CMeshSpring&) = default;
    CMeshSpring& operator=(const CMeshSpring&) = default;
    // Copies the mesh only; the own fields stay.
    CMeshSpring& operator=(const CMesh<float>& m);

    // springs receive the strips; turns one list per spring, one entry per
    // turn: (outer-rim points, inner-rim points or 0). False with empty
    // outputs for a negative gap, a strip height, width or scale not above
    // 0, an empty mesh, or more layers than an int holds.
    bool Gen(double scale, double width, double stripHeight, double gap, std::vector<CRing3D<float>>* springs,
             std::vector<std::vector<CPt2D<int>>>* turns);
    // The bands of one layer: closed loops of more than 3 points, smoothed,
    // nested, outer rims made positive and offset inward by w (one inner rim
    // kept).
    void GenIRim(const std::vector<std::vector<CPt3D<float>>>& loops, float w,
                 std::vector<CRing2D<float>>* bands) const;
    // Lifts the band into one turn from z0 rising by t (model units) along
    // each rim's length; a rim of zero length stays at z0.
    void RingToSpr(const CRing2D<float>& band, float z0, float t, CRing3D<float>* out) const;
    // Appends one turn made from cur to spring k, whose last turn was made
    // from prev; both bands are aligned and blended in place.
    void ExtSpring(int k, CRing2D<float>* prev, CRing2D<float>* cur, float z, float t);

    double scale = 0;
    double width = 0;
    double stripHeight = 4.7;
    double gap = 4.7;
    std::vector<CRing3D<float>>* pSprings = nullptr;
    std::vector<std::vector<CPt2D<int>>>* pTurns = nullptr;
};

} // namespace VOQ
