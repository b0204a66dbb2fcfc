#pragma once
// Step edges along the rows (ImgEdgeX) or columns (ImgEdgeY) of an image
// region, found with a running box difference.
//
// The response at a centre is the sum of the t pixels after it minus the sum
// of the t pixels before it (t <= 0 counts as 1); centres lie t pixels inside
// the working region (roi clipped to the w x h image). A centre is a
// candidate when (polarity >= 0 and R >= threshold * t) or (polarity <= 0 and
// R <= -threshold * t), the product taken in the pixel's arithmetic, the
// response and comparisons in double. Candidates of one sign within 2t of the
// best centre of the open edge join it; the edge is reported at its strongest
// centre (the first met on a tie). k = 0 reports every edge scanning
// forward; k > 0 only the k-th from the line's start; k < 0 only the |k|-th
// from its end, the line scanned backwards. Only every lineStep-th line is
// scanned (lineStep <= 0 counts as 1). *out is emptied first; returns its
// size. A working region not longer than 2t along the scan yields nothing.
//
// The subpixel forms refine each point along its line to where a line fitted
// through the transition (its steps above 20 % of the peak step, at most t
// each side) crosses the mid level of the two plateaus (the means of up to t
// pixels beyond the 10 % ends); a failed refinement keeps the integer place.
//
// Instances: unsigned char, float.

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T>
int ImgEdgeX(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t, int k,
             int lineStep, std::vector<CPt2D<int>>* out);
template <class T>
int ImgEdgeY(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t, int k,
             int lineStep, std::vector<CPt2D<int>>* out);
template <class T>
int ImgEdgeXSubpixel(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t,
                     int k, int lineStep, std::vector<CPt2D<double>>* out);
template <class T>
int ImgEdgeYSubpixel(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t,
                     int k, int lineStep, std::vector<CPt2D<double>>* out);

} // namespace VOQ
