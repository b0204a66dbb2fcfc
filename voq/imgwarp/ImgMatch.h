#pragma once
// Template matching by normalised cross-correlation, and the block motion
// field built on it.
//
// Images are row-major buffers of w x h elements (width = row stride);
// regions are half-open rectangles clipped to their own image first.
// Positions are buffer coordinates (column, row). The first image is the one
// searched, the second supplies the template or the blocks; a motion maps a
// point of the second image to the corresponding point of the first.
// Scores are normalised cross-correlations in [-1, 1], 0 where the template
// or the image window is flat.

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Finds the top-left corner pos at which the template region fits best into
// the search region, coarse to fine: the first pass samples template and
// candidates every stepX columns and stepY rows (steps below 1 count as 1);
// each further pass halves the steps ((step + 1) / 2) and searches the
// neighbourhood pos +- step of the previous result, until a pass at steps
// (1, 1) has run. score is the score of pos in that last pass. Ties keep the
// earlier candidate in row-major order, so a flat template answers the first
// candidate with score 0. Returns false, leaving pos and score untouched and
// printing one line on std::cerr, when the template region is empty or the
// search region is narrower or lower than it.
// Instances: short, float.
template <class T>
bool ImgMatch(T const* image, int w, int h, CRect<int> const& searchRegion, T const* templ, int tw, int th,
              CRect<int> const& templRegion, int stepX, int stepY, CPt2D<int>* pos, float* score);

// Motion field of nWinX x nWinY blocks of the second image's region, located
// in the first image's region. Cell (i, j) is stored at i + j * nWinX; its
// position is the block centre in the second image (on a regular grid with
// equal margins), its motion the matched top-left corner in the first image
// minus the block's top-left corner in the second, its score the match score.
//
// A few seed blocks (seed block size, search range and matching steps) are
// matched first, the search window being the block's place shifted by the
// offset between the two regions and widened by the search range. From the
// best-scoring cell on, every cell is re-matched near its current motion
// (block size, search range and steps of the block stage) and hands its
// motion to its four neighbours, each neighbour keeping the better-scoring
// prediction. Cells whose seed prediction is shared by fewer cells than the
// average per seed are then re-matched from the predictions of the
// majority seeds.
//
// Block sizes are held to 1 ... the second region's size, search ranges to
// >= 0, steps to >= 1. The three vectors are resized to nWinX * nWinY and
// zeroed; cells never matched keep zero motion and score. Returns false (with
// a message on std::cerr, outputs untouched) when nWinX or nWinY is below 1
// or above the second region's width or height, or the first region is
// empty, and when the working storage cannot be allocated.
// Instance: float.
template <class T>
bool ImgMotion(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
               CRect<int> const& roi2, int seedBlockW, int seedBlockH, int seedRangeX, int seedRangeY,
               int seedStepX, int seedStepY, int blockW, int blockH, int rangeX, int rangeY, int stepX,
               int stepY, int nWinX, int nWinY, std::vector<CPt2D<int>>* positions,
               std::vector<CPt2D<int>>* motions, std::vector<float>* scores);

} // namespace VOQ
