// CMeshStack<float>: a closed triangle mesh cut into parallel slices of sheet
// thickness that, stacked in order, rebuild the model. Every slice is a
// region with holes in output units (model units x scale), in the frame that
// drops the slicing axis: (y, z) for axis 0, (x, z) for axis 1, (x, y) for
// axis 2. Slices larger than the sheet are broken into pieces that fit, the
// break lines staggered by a quarter of the smaller sheet side between
// neighbouring layers; slices without holes can be hollowed to a frame; and
// square dowel holes are punched through runs of at least seven stacked
// pieces so that pins can align them.
//
// Gen clears its outputs, returns false with them empty on invalid settings,
// and prints "[CMeshStack::Gen] Insufficient memory.\n" (false, outputs as
// produced) when memory runs out.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CMeshStack;

template <> class CMeshStack<float> : public CMesh<float> {
public:
    // One dowel candidate: the mean depth value (100 x cells inside) of its
    // run, its raster cell, its first and last layer, and the output piece
    // index of every layer of the run.
    struct SDowel {
        long key = 0;
        CPt2D<int> cell;
        CPt2D<int> layers;
        std::vector<int> rings;

        SDowel() : cell(0, 0), layers(0, 0) {}
        SDowel(long k, const CPt2D<int>& c, const CPt2D<int>& l, const std::vector<int>& r)
            : key(k), cell(c), layers(l), rings(r)
        {}
    };
    // Deepest candidate first.
    struct CmpDist {
        bool operator()(const SDowel& a, const SDowel& b) const { return a.key > b.key; }
    };

    CMeshStack() = default;
    CMeshStack(const float* soup, int count) : CMesh<float>(soup, count) {}
    CMeshStack(const CMeshStack&) = default;
    CMeshStack& operator=(const CMeshStack&) = default;
    // Copies the mesh only; the own settings stay.
    CMeshStack& operator=(const CMesh<float>& m);

    // Slices the mesh along axis (clamped to 0..2) at planes t = sheet.cz /
    // scale apart, the first t above the cube's minimum, the last at most t/2
    // below its maximum. pieces receive the regions, placements (layer,
    // region in layer, piece number or -1 when not broken) and heights
    // (plane position x scale) run parallel. True when a piece was made.
    bool Gen(int axis, bool hollow, double scale, double frameWidth, double dowelSize,
             const CSize3D<double>& sheet, std::vector<CRing2D<float>>* pieces,
             std::vector<CPt3D<int>>* placements, std::vector<float>* heights);

    // The section loops nested into regions in the 2D frame; with hollow set,
    // regions without holes get a frame of width w.
    void GenIRim(const std::vector<std::vector<CPt3D<float>>>& loops, float w,
                 std::vector<CRing2D<float>>* out) const;
    // Appends rg, or its pieces when it does not fit the sheet either way
    // round, to the output; rg may be left empty. A piece still too large
    // after 64 nested cuts is kept as it is.
    void BreakSlice(int layer, CRing2D<float>& rg);
    // Orders the pieces from index first on along the outer rim they came
    // from (only when there are at least three).
    void SortRing(const std::vector<CPt2D<float>>& outer, int first) const;
    // Drops empty loops and orders the rest by centroid (z, y, x).
    static void SortLoops(std::vector<std::vector<CPt3D<float>>>* loops);

    // Records the runs of stacked pieces over the dowel raster for the pieces
    // from output index first on, made in layer.
    void CollectDowelInfo(int layer, int first);
    // Places the dowels, deepest runs first, and punches their holes.
    void GenDowel();
    // The dowel's square in the 2D frame.
    void OneDowel(const SDowel& d, CPt2D<float> square[4]) const;

    int axis = 2;
    bool hollow = true;
    double scale = 0;
    double frameWidth = 0;
    double dowelSize = 4.7;
    int gridW = 0;
    int gridH = 0;
    CSize3D<double> sheet{0, 0, 0};
    std::vector<CRing2D<float>>* pRings = nullptr;
    std::vector<char> mask;
    std::vector<long> dist;
    std::vector<std::vector<long>> depthSums;
    std::vector<std::vector<CPt2D<int>>> runs;
    std::vector<std::vector<std::vector<int>>> runRings;

private:
    void BreakSliceDepth(int layer, CRing2D<float>& rg, int depth);
    CPt2D<double> FrameOrigin() const;
    void ClearRaster();
};

} // namespace VOQ
