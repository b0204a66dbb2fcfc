// Pixel positions of segments and circles.
//
// Every function clears its output first and returns the number of points.
// Clip rectangles are CRect<int>, right and bottom exclusive: a clipped line
// never leaves the pixel rectangle.
#pragma once

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Integer (Bresenham) line from p0 to p1, both included:
// max(|dx|, |dy|) + 1 points. Equal deltas step along x; a tie of the error
// term makes no minor step.
int LinePoints(const CPt2D<int>& p0, const CPt2D<int>& p1, std::vector<CPt2D<int>>* out);

// The line from p0 to p1 clipped to rc (keeping its direction); 0 when the
// segment misses rc. The int form draws the clipped segment with the
// integer line; the float and double forms round the clipped ends half away
// from zero and interpolate the minor axis from the unrounded ends.
// Instances: int, float, double.
template <class T>
int LinePoints(const CPt2D<T>& p0, const CPt2D<T>& p1, const CRect<int>& rc, std::vector<CPt2D<int>>* out);

// As above, clipping the caller's segment in place (unchanged when it misses
// rc). Instance: double.
template <class T> int LinePoints(CLine2D<T>& seg, const CRect<int>& rc, std::vector<CPt2D<int>>* out);

// The digital (midpoint) circle about c in drawing order, starting at
// (cx + r, cy) and passing (cx, cy + r), (cx - r, cy), (cx, cy - r); no pixel
// repeats. 0 for r <= 0.
int CirclePoints(const CPt2D<int>& c, int r, std::vector<CPt2D<int>>* out);

} // namespace VOQ
