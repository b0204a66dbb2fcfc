#pragma once
// Canny and Shen-Castan edge detectors, turning a float image region into an
// edge map in place.
//
// The working region is roi clipped to the w x h image; pixels outside it are
// not touched. The window n gives an odd kernel size n' (max(n, 3), lowered
// to odd) and half = (n' - 1) / 2.
//
// ImgCannyEdge: Gaussian smoothing and Gaussian-derivative gradients with
// unnormalised n'-tap kernels of variance n'^2 / 18.4; the magnitude M is
// compared with (F * low)^2 and (F * high)^2, F = 0.6 K^2, K the sum of the
// smoothing taps, so that a pixel's strength is sqrt(M) / F. Non-maximum
// suppression interpolates M across the gradient direction; a border of
// half + 1 pixels is always 0.
//
// ImgShenCastanEdge: ISEF smoothing with b clamped to 0 .. 0.9, the sign of
// input minus smoothed image, zero crossings of that sign along the row or the
// column, rated by the difference of the smoothed means over the window's
// positive and other pixels; thresholds scaled by v = 1 - b.
//
// Output: when high > low, a 0/1 map by hysteresis (weak pixels 8-connected
// to a strong one stay); otherwise every weak or strong pixel gets its
// strength (Canny sqrt(M) / F, Shen-Castan the rating / v) and the others 0.
// Instance: float.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T> void ImgCannyEdge(T* img, int w, int h, CRect<int> const& roi, T low, T high, int n);

template <class T>
void ImgShenCastanEdge(T* img, int w, int h, CRect<int> const& roi, T low, T high, double b, int n);

} // namespace VOQ
