// Floating-point paths as the clipping adapter takes and returns them: each
// path a vertex list of doubles, closed implicitly when it is a polygon.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

using PathD = std::vector<CPt2D<double>>;
using PathsD = std::vector<PathD>;

} // namespace VOQ
