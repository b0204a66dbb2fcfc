#pragma once
// Digital image correlation: subpixel displacements of a grid of subsets
// between a reference and a current image, corresponding point pairs, and
// displacement and strain fields over a masked area.
//
// Images are row-major float buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first. The
// first image (the reference) is searched, the second supplies the subsets;
// a displacement (u, v) at a grid position p of the second image means that
// the subset around p matches the first image at p + (u, v). Scores are
// normalised cross-correlations in [-1, 1].

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Correlation on an nWinX x nWinY grid laid out by ImgMotion over the second
// region (cell i + j * nWinX): a motion field with seed blocks of 8 subset
// pixels, blocks of 2 subset pixels and search ranges of half a subset gives
// integer motions, then each subset window of 2 (subset / 2) + 1 pixels is
// refined to 1/256 pixel within refineRegion of the first image by
// ImgMatchSubpixel. Cells whose window does not fit keep their integer motion
// and motion-field score. positions, u, v and scores are resized to the cell
// count. Returns false, outputs untouched, for fewer than 3 cells in either
// direction, subset < 1, a first region not inside the clipped refinement
// region or smaller than 8 subset pixels in either direction; and false when
// the motion field fails. Instance: float.
template <class T>
bool ImgDIC(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
            CRect<int> const& roi2, CRect<int> const& refineRegion, int subset, int nWinX, int nWinY,
            std::vector<CPt2D<int>>* positions, std::vector<float>* u, std::vector<float>* v,
            std::vector<float>* scores);

// ImgDIC turned into point pairs: the displacements are smoothed over the
// grid by a 3 x 3 mean weighted by the confidence score / (1.0001 - score)
// (0 for negative scores); points1 = p + (u, v) in the first image,
// points2 = p in the second. scores (may be null) receives the 3 x 3 mean of
// the raw cell scores. Returns false when ImgDIC fails. Instance: (float,
// double).
template <class T, class P>
bool ImgDICPtMapping(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                     CRect<int> const& roi2, CRect<int> const& refineRegion, int subset, int nWinX, int nWinY,
                     std::vector<CPt2D<P>>* points1, std::vector<CPt2D<P>>* points2,
                     std::vector<float>* scores);

// Displacement and strain fields over the area where mask > 0 (reference,
// current and mask all w x h). The correlation grid has one cell per `step`
// pixels over the mask's extent widened by one step; fields[0 .. 4] receive,
// as (w / step) x (h / step) arrays, u, v, the normal strains along x and y
// and the engineering shear strain, strains in per mille, 0 away from the
// mask. Displacements are smoothed by confidence, strains smoothPasses times
// by the mask. lower[j] and upper[j] give a display range per field: the
// field's range over the mask widened by one cell, starting from (10, -10),
// strain limits beyond 0 narrowed to 0.7, and upper = lower + 1 when the
// range is empty. Returns false when step < 1 ("[ImgDICStrain] Error:
// step<1" on std::cerr), when the widened extent is empty and when the
// correlation fails (an empty mask gives a 1 x 1 grid, which it refuses).
// Instance: float.
template <class T>
bool ImgDICStrain(T const* reference, T const* current, T const* mask, int w, int h, int subset, int step,
                  int smoothPasses, std::vector<float>* fields, float* lower, float* upper);

// The smallest rectangle holding every pixel of the clipped region whose
// value is above 0; (0, 0, 0, 0) when there is none. Instance: float.
template <class T> CRect<int> ImgPositiveBoundingRect(T const* image, int w, int h, CRect<int> const& roi);

} // namespace VOQ
