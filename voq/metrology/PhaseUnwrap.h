// Unwrapping of wrapped phase maps (values in [-pi, pi]): a row scan, a
// quality-guided flood with the phase-derivative variance as its quality,
// and temporal unwrapping over maps of growing fringe frequency.
//
// Regions are clipped to their images and walked in step from their top-left
// corners over what every clipped region holds. Instances: float.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Each row on its own: out(x) = out(x-1) + wrap(in(x) - in(x-1)).
template <class T>
void ImgPhaseUnwrapping_LToR(const T* wrapped, int width, int height, const CRect<int>& roi, T* unwrapped,
                             int outWidth, int outHeight, const CRect<int>& outRoi);

// Flood from the region's centre, highest quality first (first queued among
// equals; a NaN quality counts lowest). The quality image is only read.
template <class T>
void ImgPhaseUnwrapping_QG(const T* wrapped, int width, int height, const CRect<int>& roi, T* quality,
                           int qWidth, int qHeight, const CRect<int>& qRoi, T* unwrapped, int outWidth,
                           int outHeight, const CRect<int>& outRoi);

// Quality 1 / (A + B + 1) from the 3 x 3 variances A, B of the wrapped
// horizontal and vertical differences; the quality region is scratch space
// on the way and the region's one-pixel frame ends at 1.
template <class T>
void ImgPhaseGradVar(const T* wrapped, int width, int height, const CRect<int>& roi, T* quality, int qWidth,
                     int qHeight, const CRect<int>& qRoi);

// wrapped[0] is taken as continuous; each next map (ratio times the frequency
// of the one before) is unwrapped against the current output.
template <class T>
void ImgPhaseUnwrapping_MF(T** wrapped, int width, int height, const CRect<int>& roi, T* unwrapped,
                           int outWidth, int outHeight, const CRect<int>& outRoi, int count, double ratio);

} // namespace VOQ
