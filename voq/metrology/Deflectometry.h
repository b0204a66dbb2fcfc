// Phase-measuring deflectometry: two sets of phase-shifted fringe frames (x
// and y fringes) become two unwrapped, detrended phase maps whose four first
// derivatives give per pixel the two eigenvalues of the 2 x 2 derivative
// matrix and their product.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// frames: 2 x count frames, the x set first. outputs: five images sharing
// outRoi, ending as d/dx of the x phase, d/dy of the y phase, the smaller and
// the larger eigenvalue and their product. When the phase step fails or the
// count is unsupported (not 4 or 5 without shifts) the five regions become 0.
// maskResult zeroes everything outside the largest well-modulated area.
// Instance: <float, float>.
template <class S, class D>
void ImgDeflectometry(const S* frames, int width, int height, const CRect<int>& roi, D** outputs,
                      int outWidth, int outHeight, const CRect<int>& outRoi, bool useShifts,
                      const float* shifts, int count, int gradientStep, bool maskResult);

// Mask (1 on it, 0 elsewhere in the mask region) of the largest connected
// component of the pixels above threshold, the first on a tie. Returns its
// pixel count; bounds (may be null) its bounding rectangle, (0, 0, 0, 0) and
// 0 when there is none. Instance: <float, float>.
template <class S, class D>
int ImgMaskLargestBlob(const S* src, int width, int height, const CRect<int>& roi, D* mask, int maskWidth,
                       int maskHeight, const CRect<int>& maskRoi, float threshold, int joinDistance,
                       CRect<int>* bounds);

} // namespace VOQ
