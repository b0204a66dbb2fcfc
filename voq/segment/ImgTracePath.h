#pragma once
// Thin lines of one grey value as smoothed polylines.
//
// ImgTracePath: every pixel of roi (clipped to the w x h image) equal to value
// and not yet on a path starts a path. A path grows pixel by pixel; at forks
// a three-step look-ahead picks the neighbour whose continuation best follows
// the path's recent direction (scored by the direction three steps ahead,
// ties by the direction of the step itself). Up to three consecutive steps
// may run over pixels of earlier paths; a fourth ends that end. When one end
// is finished the path is reversed and grown from the other, so an open path
// runs from the end grown second to the end grown first. A path closes when,
// with at least four points, it reaches a neighbour of its first point.
//
// Paths shorter than (min(W, H) + 50) / 100 + 2 points (at least 4) are
// dropped, then RemoveNearbyShortPath, then smoothing (rounds, window 3) and
// reduction (2 degrees). *out and *closed (may be null; one flag per
// polyline) are replaced; returns the number of polylines. When the visited
// set cannot be allocated, "[ImgTracePath] Insufficient memory.\n" is written
// and the result is 0 with the outputs empty.
// Instances: (unsigned short, double), (float, double).

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T, class U>
int ImgTracePath(T const* src, int w, int h, CRect<int> const& roi, T value, int smoothRounds,
                 std::vector<std::vector<CPt2D<U>>>* out, std::vector<bool>* closed);

} // namespace VOQ
