// Calibration-target finders: a grid of dark circles (centres in row-major
// order) and a grid of separate dark squares (corners as crossings of the
// grid lines, optionally refined from each square's own sides).
//
// Both start from the dark squares of ImgBlackSquare (sizes 12 up to the
// region's smaller side) and count the grid with edge scans along the four
// border lines through the outer detections.
#pragma once

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Circle centres row by row from the top-left; false (centres empty) when no
// grid is found or the border counts disagree with the detections.
// Instance: <float, float>.
template <class T, class D>
bool ImgBlackCircleGrid(const T* img, int width, int height, const CRect<int>& roi, T contrast,
                        std::vector<D>* integral, std::vector<CPt2D<double>>* centres, int* columns,
                        int* rows);

// Mean position of the pixels darker than the mid level in the square
// enlarged by a third; (0, 0) when there are none. Instance: float.
template <class T>
CPt2D<double> ImgBlackCircleCenter(const T* img, int width, int height, const CRect<int>& square);

// Corners (rows x columns, row-major; two grid lines per row and per column
// of squares). squares, edgePoints and lines are optional outputs. coarse
// stops after the line crossings and reports the construction; otherwise the
// corners are refined. Instances: <float, float>, <unsigned char, float>.
template <class T, class D>
bool ImgBlackSquareGrid(const T* img, int width, int height, const CRect<int>& roi, T contrast,
                        std::vector<D>* integral, std::vector<CPt2D<double>>* corners, int* columns,
                        int* rows, std::vector<CRect<int>>* squares, std::vector<CPt2D<int>>* edgePoints,
                        std::vector<CLine2D<int>>* lines, bool coarse);

// Refines each square's corners as crossings of lines fitted to subpixel
// edge points on the inner 70 % of its sides. Does nothing unless corners
// holds rows x columns points (both at least 2). edgePoints and lines (may
// be null) are appended to. Instances: float, unsigned char.
template <class T>
void ImgRefineSquareGrid(const T* img, int width, int height, const CRect<int>& roi, int columns, int rows,
                         T contrast, std::vector<CPt2D<double>>* corners, std::vector<CPt2D<int>>* edgePoints,
                         std::vector<CLine2D<int>>* lines);

} // namespace VOQ
