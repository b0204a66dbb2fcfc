// The rim joining of CRing2D<T>::CombineRim with a bound on its work, for a
// caller that has a cheaper way to the same end where the joining runs long.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ::detail {

// Joins the rims as CombineRim does, but gives up where the second method's
// searches for the visible vertex of each pass look at more than `most`
// vertices and boxes in all, each counting in full where the pass's ray
// starts on a side up to rounding and an eighth elsewhere (rims that meet
// the polygon's sides only up to the rounding of their points: each ray
// starts on a side, and the points along it tie in angle up to that
// rounding; or turned the other way, each ray's triangle spans the points
// along the side). True with CombineRim's outputs; false with both outputs
// empty. With `most` infinite it is CombineRim. Instances: int, float,
// double.
template <class T>
bool CombineRimWithin(const CRing2D<T>& rg, double most, std::vector<CPt2D<T>>* pts,
                      std::vector<CPt2D<int>>* origin);

} // namespace VOQ::detail
