// Linear smoothing and mask filters.
//
// Masks are applied as given, not reversed: a mask of n taps placed for the
// pixel at position p covers p - (n - 1)/2 to p + n/2 (integer division), tap
// k lying on p - (n - 1)/2 + k, so tap 0 weighs the leftmost (topmost) pixel.
// Products and sums are formed in double in tap order. Results go into float
// pixels as the nearest float and into unsigned char pixels truncated toward
// zero to a 32-bit integer whose low byte is kept (no clamping; NaN gives 0).
//
// ImgFltGauss, ImgConvX, ImgConvY and ImgFltISEF change their image in place
// inside the clipped region (img, w, h, roi); ImgConv writes a destination
// image. A mask that does not fit its region is reported on the standard error
// stream and leaves the image unchanged.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Separable Gaussian smoothing with nx taps along the rows and ny taps along
// the columns (variance n*n/18.4, taps normalised to sum 1 in single
// precision); a size of 1 or less skips that direction. The row pass runs
// first. A region too small for the taps gets the row or column filter's
// message for that direction. Instances: unsigned char, float.
template <class T> void ImgFltGauss(T* img, int w, int h, CRect<int> const& roi, int nx, int ny);

// Mask filter along every row of the region, in place. Each pixel from the
// (n-1)/2-th to the last but n/2 of a row becomes the sum of the mask times
// the row as it was before the call; the first (n-1)/2 and the last n/2 pixels
// keep their values. The region must be at least n + (n-1)/2 pixels wide,
// otherwise "[ImgConvX] Mask array size error." is printed and nothing changes.
// Instances: T = unsigned char, float with M = float.
template <class T, class M> void ImgConvX(T* img, int w, int h, CRect<int> const& roi, M const* mask, int n);

// The same along every column ("[ImgConvY] Mask array size error.").
template <class T, class M> void ImgConvY(T* img, int w, int h, CRect<int> const& roi, M const* mask, int n);

// Shen-Castan exponential smoothing with factor b (held to 0..1): a causal and
// an anticausal first-order recursion along the rows, then along the columns
// of the result. b = 0 leaves the image unchanged, b = 1 sets the region to 0.
// Instances: unsigned char, float.
template <class T> void ImgFltISEF(T* img, int w, int h, CRect<int> const& roi, double b);

// Two-dimensional mask filter (mask of mw x mh taps, row by row) from src into
// dst, source and destination walked in step. Destination pixels whose mask
// would leave the region (the first (mw-1)/2 and last mw/2 columns, the first
// (mh-1)/2 and last mh/2 rows) are not written. A mask larger than the source
// region prints "[ImgConv] Mask array size error."; a destination region too
// small for the mask is left alone without a message. Instance: float -> float.
template <class S, class D>
void ImgConv(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
             CRect<int> const& roi2, float const* mask, int mw, int mh);

} // namespace VOQ
