// Merges two height maps of one surface, each measured by its own calibrated
// camera and each with a per-pixel weight, onto a common regular grid in world
// x and y. Each view is resampled by projecting every pixel with its camera at
// its measured height and spreading it bilinearly over the four nearest grid
// cells; the two grids are then combined cell by cell, preferring a clearly
// better view and averaging comparable ones.
//
// Grid: gridWidth x gridHeight cells over the world rectangle bounds (left =
// least x, top = least y); cell (i, j) has its centre at
// (left + (i + 0.5) sx, top + (j + 0.5) sy). Grids are whole float images of
// row stride gridWidth. Pixels whose weight is below the threshold are
// ignored; pixels (and region corners) whose projection fails are left out.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Resamples one view: both grids are set to 0, every pixel of the clipped
// region with weight >= threshold is projected at its height and splatted;
// cells whose summed bilinear weight stays below 0.01 end as 0, the others
// are divided by it. Nothing is written for a grid size below 1; a bounds
// rectangle of zero or non-finite width or height leaves both grids 0.
// Instance: float.
template <class T>
void ImgSplatViewSurf(const T* heights, const T* weights, int width, int height, const CRect<int>& roi,
                      T* gridHeights, T threshold, T* gridWeights, int gridWidth, int gridHeight,
                      const CRect<double>* bounds, const double* camera);

// The merge: *bounds becomes the box of the two regions' corners projected on
// z = 0; view 2 is resampled into the outputs, view 1 beside them; a cell
// keeps view 2 when view 1's weight w1 is below t, takes view 1 when view 2's
// weight w2 is below t or w1 > 2 w2, and otherwise takes the weighted mean
// height and the weight (w1^2 + w2^2) / (w1 + w2). For a grid size below 1 or
// a bounds box without finite, non-zero width and height nothing is written
// beyond bounds. Instance: float.
template <class T>
void ImgMergeTwoViewSurf(const T* heights1, const T* weights1, int width1, int height1,
                         const CRect<int>& roi1, const T* heights2, const T* weights2, int width2,
                         int height2, const CRect<int>& roi2, T* heights, T* weights, int gridWidth,
                         int gridHeight, CRect<double>* bounds, const double* camera1, const double* camera2,
                         T threshold);

} // namespace VOQ
