#pragma once
// Outlines of the image regions whose pixels lie at or beyond a level, as
// smoothed polylines.
//
// ImgTraceBoundary: the object pixels of roi (clipped to the w x h image) are
// those >= level when level > background, otherwise those <= level (char
// compares as signed bytes; a NaN in either value selects <=, a NaN pixel is
// never an object pixel). Every contour is traced (clockwise with y down,
// starting at its top-most, then left-most pixel); contours of zero area are
// dropped, then RemoveNearbyShortPath; the rest is smoothed smoothRounds
// times (window 3) and, when reduce is set, thinned (2 degrees). Paths left
// with fewer than three points are dropped. *paths is replaced; returns the
// number of paths. Instances: (char, float), (float, float), (float, double).
//
// RemoveNearbyShortPath: sorts the paths longest first (an exchange sort:
// equal lengths keep no particular order) and, from the last to the second,
// erases every empty path and every path whose points all lie within 2
// pixels of the points of some longer path. The longest path always stays.

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T, class U>
int ImgTraceBoundary(T const* src, int w, int h, CRect<int> const& roi, T background, T level,
                     int smoothRounds, bool reduce, std::vector<std::vector<CPt2D<U>>>* paths);

void RemoveNearbyShortPath(std::vector<std::vector<CPt2D<int>>>* paths);

} // namespace VOQ
