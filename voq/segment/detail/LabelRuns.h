#pragma once
// Internal: the run form of the connected-component labelling, for callers
// that need the components' pixels but no label image.

#include <vector>

#include "voq/geometry2d/Rect.h"

namespace VOQ {
namespace detail {

// A maximal horizontal run of object pixels: columns x0 <= x < x1 of row y.
struct SLabelRun {
    int x0, x1, y;
    int label;
};

// The runs of the positive pixels of roi (clipped to w x h) in raster order,
// each with the number (from 0) of its 8-connected component; components are
// numbered in the raster order of their first pixels, as ImgLabeling numbers
// them. Returns the number of components.
int LabelRuns8(const char* mask, int w, int h, const CRect<int>& roi, std::vector<SLabelRun>* runs);

// The same for the pixels equal to value, grouped as ImgLabeling groups them
// with the given gap.
int LabelRunsEqual(const float* src, int w, int h, const CRect<int>& roi, float value, int gap,
                   std::vector<SLabelRun>* runs);

} // namespace detail
} // namespace VOQ
