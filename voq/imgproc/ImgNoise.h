#pragma once
// In-place degradations of a float image region: a mosaic of flat blocks and
// additive uniform noise.
//
// Images are row-major buffers of w x h elements (width = row stride); the
// region is a half-open rectangle clipped to (0, 0, w, h) first.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Replaces the region by blocks of bw x bh pixels (sizes below 1 count as 1),
// anchored at the clipped region's top-left corner. Each block holds the mean
// of the pixels it covers (summed in double, rounded to float). Blocks at the
// region's right and bottom edges keep their full size as far as the image
// reaches, so they may cover pixels beyond the region. Nothing happens when
// both sizes are at most 1. Instance: float.
template <class T> void ImgMosaic(T* img, int w, int h, CRect<int> const& roi, int bw, int bh);

// Adds uniform noise in (-A, A) to every pixel of the region, with the
// signal-to-noise ratio snr in decibels: A = a / 10^(snr / 20), where a is the
// positive root of (a + 1)(2a + 1) / 6 = P and P is the region's mean square.
// Draws one value of NR::ran1(seed) per pixel, row by row, so the caller can
// continue the sequence with the returned seed. NR::ran1 keeps a process-wide
// shuffle table: two calls must not run at the same time.
// Returns false, leaving the image unchanged, when the region carries no
// usable signal (P <= 1/6, an all-zero region included); an empty region
// changes nothing and answers true. Instance: float.
template <class T> bool ImgNoise(T* img, int w, int h, CRect<int> const& roi, double snr, int& seed);

} // namespace VOQ
