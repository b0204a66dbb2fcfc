#pragma once
// Seeded region filling: floods an image region in place from one seed pixel.
//
// Every pixel reachable from the seed through pixels that are not stop pixels
// is set to value. A pixel stops the fill when stop(pixel, value) is true; the
// comparisons used are reflexive, so the value stops itself and no pixel is
// filled twice. A float NaN pixel never stops the fill.
//
// The region roi is clipped to the w x h image; nothing outside it is read or
// written. A seed outside the clipped region (half-open) changes nothing.
// Connectivity follows the merge distance gap: 0 (or negative) joins edge
// neighbours, 1 also diagonal neighbours, gap >= 2 any two pixels with
// dx^2 + dy^2 <= gap^2, so that the fill also crosses walls of stop pixels
// thinner than the distance. The rows around a filled span are searched
// under the whole span, stop pixels it crossed included, so with gap >= 2 the
// fill may reach a little further than the distance rule.
//
// The work list is a first-in first-out queue of positions, one per run of
// fillable pixels on each row next to a filled span. A fill value that does
// not stop itself (a float NaN) would never end: it returns at once, the
// image unchanged. Allocation failures reach the caller after the work list
// is released.
//
// Instances (pixel, comparison):
//   float, std::equal_to<float>       fills every pixel that differs from value
//   float, std::greater_equal<float>  fills pixels below value (and NaN)
//   float, std::less_equal<float>     fills pixels above value (and NaN)
//   char,  std::greater_equal<char>   fills pixels below value (signed bytes)

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T, class Cmp>
void ImgFilling(T* img, int w, int h, const CRect<int>& roi, T value, Cmp stop, CPt2D<int> seed, int gap);

} // namespace VOQ
