#pragma once
// Translation tools of the alignment family: subpixel copies and matching,
// translation alignment and stitching of two float images.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first.
// The first image is the one searched, the second supplies the templates; a
// displacement (dx, dy) maps a point q of the second image to q + (dx, dy)
// in the first. Scores are normalised cross-correlations in [-1, 1]
// (ImgMatch), 0 where either side is flat. Nothing is thrown except
// std::bad_alloc where noted.

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Copies the window `rect` (used unclipped) moved by offset[0], offset[1]
// into the destination region, bilinear in single precision (a plain copy for
// whole-pixel offsets). Rows of the window's width are written from the
// clipped destination region's corner, cut to that region's size. Returns
// false, writing nothing, when the moved window leaves the source buffer
// (left + ox < 0, right + ox > w, top + oy < 0 or bottom + oy > h) or an
// offset is not finite. Instance: float.
template <class T>
bool ImgCopySubpixel(T const* src, int w, int h, CRect<int> const& rect, T* dst, int w2, int h2,
                     CRect<int> const& roi2, float const* offset);

// Refines the integer displacement *shift of the template region within the
// searched region by a descent over four diagonal neighbours with steps
// 1/2, 1/4, ... (iterations steps; 8 reach 1/256 pixel), keeping a point only
// when its correlation is strictly higher. *score receives the best
// correlation, never below the one at the integer displacement. When the
// template moved by the integer displacement does not fit the searched
// region, shift and score are left unchanged. Instance: float.
template <class T>
void ImgMatchSubpixel(T const* image, int w, int h, CRect<int> const& roi, T const* templ, int tw, int th,
                      CRect<int> const& templRoi, int iterations, CPt2D<float>* shift, float* score);

// Translation and brightness offset between two images from nine templates
// of a tenth of the second region's size, placed on a 3 x 3 grid from the
// second buffer's origin, each matched in the first region and refined to
// 1/256 pixel; the best-scoring one gives (dx, dy). brightness is the mean of
// the first image over that template moved by (dx, dy) rounded, less the
// second image's mean over the template. Returns false when the templates
// would be empty or leave fewer than 3 positions in the second region, or no
// template could be matched. Instance: float.
template <class T>
bool ImgRigidAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                   CRect<int> const& roi2, double* dx, double* dy, double* brightness);

// Joins two overlapping images: the image with the larger region (the first
// on equal areas) is the base, the other the patch, aligned to it with
// ImgRigidAlign. The mosaic (row-major, *mosaicWidth x *mosaicHeight) spans
// the base region and the patch region less a one-pixel frame, placed at its
// displacement; it holds 0 outside both, the base inside it, and where the
// patch lands the patch resampled to the fractional displacement and raised
// by the brightness offset (averaged with the base where the mosaic is not
// exactly 0). Returns false for a patch region at most 2 pixels wide or below
// 3 pixels high, when the alignment fails, and when the mosaic cannot be
// allocated ("[ImgStitching] Insufficient memory." on std::cerr).
// Instance: float.
template <class T>
bool ImgStitching(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, std::vector<T>* mosaic, int* mosaicWidth, int* mosaicHeight);

} // namespace VOQ
