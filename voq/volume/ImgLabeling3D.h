// Connected-component labelling of a volume into a 16-bit label volume.
//
// Foreground runs of each row are grouped into slice components (CSCon) and
// components of nearby slices are joined. The gap sets the reach: 0 or below
// joins the six face neighbours, 1 all 26 neighbours, r >= 2 joins across up
// to r - 1 background voxels along x, rows up to r apart with x tolerance
// floor(sqrt(r*r - dy*dy)) and slices up to r apart by CSCon::IsContact with
// d2 = r*r - dz*dz. Labels 1, 2, ... follow the scan order (z, y, x) of each
// component's first voxel.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"

namespace VOQ {

// One run of foreground voxels in one row: [xs, xe) in row y, with the
// provisional label of the run inside its slice.
struct SSegm {
    int xs;
    int xe;
    int y;
    int label;
};

// One two-dimensional component of slice z: its runs in scan order and the
// union of their rectangles (xs, y, xe, y + 1).
class CSCon {
public:
    int z = 0;
    int label = 0;
    CRect<int> rect;
    std::vector<SSegm> runs;

    // Grows rect by the run's rectangle and appends the run.
    void Add(SSegm const& s);

    // True when a run of other lies within the squared distance d2 of a run of
    // this component (rows compared by their y, x by the run ends); d2 <= 1 is
    // a plain overlap with tolerance d2 in x and y.
    bool IsContact(CSCon const& other, int d2) const;
};

// Labels the voxels of value 0 or more of the clipped source cube. The
// destination voxel of source voxel (x, y, z) lies at the clipped destination
// cube's corner plus (x, y, z) minus the source corner; only voxels inside
// the clipped destination cube are written. Background voxels are set to 0,
// voxels of kept components to their label; voxels of components removed by
// the size filter keep what they held (callers clear first). When minSize or
// maxSize is above 0, components with fewer than minSize or more than maxSize
// voxels are dropped (maxSize below 1: the source cube's voxel count). cubes
// and sizes (may be null) receive each label's bounding cube in destination
// coordinates and its voxel count. Returns the number of labels; more than
// 65535 labels print "[ImgLabeling3D] Too many labels.\n", clear the
// destination cube, empty the outputs and return -1.
int ImgLabeling3D(long const* src, int w, int h, int d, CCube<int> const& srcCube, unsigned short* dst,
                  int dw, int dh, int dd, CCube<int> const& dstCube, int gap, int minSize, int maxSize,
                  std::vector<CCube<int>>* cubes, std::vector<int>* sizes);

// As above, with the voxels equal to label + 1 as foreground.
int ImgLabeling3D(unsigned short const* src, int w, int h, int d, CCube<int> const& srcCube,
                  unsigned short* dst, int dw, int dh, int dd, CCube<int> const& dstCube, int label, int gap,
                  int minSize, int maxSize, std::vector<CCube<int>>* cubes, std::vector<int>* sizes);

} // namespace VOQ
