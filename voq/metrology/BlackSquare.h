// Summed-area tables (single precision) and a detector of dark squares on a
// bright background built on them: the first stage of the calibration-target
// finders.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// sum(x, y) = the sum of the source region's pixels with column <= x and
// row <= y, both counted from the region's top-left corner. Regions are
// clipped; only what both clipped regions hold is walked. Instances:
// <float, float>, <unsigned char, float>.
template <class S, class D>
void ImgIntegral(const S* src, int width, int height, const CRect<int>& roi, D* sum, int sWidth, int sHeight,
                 const CRect<int>& sRoi);

// The table and the table of squared values. Instance: <float, float>.
template <class S, class D>
void ImgIntegral(const S* src, int width, int height, const CRect<int>& roi, D* sum, int sWidth, int sHeight,
                 const CRect<int>& sRoi, D* sumSq, int qWidth, int qHeight, const CRect<int>& qRoi);

// Dark squares of sides maxSize down to max(minSize, 6), shrinking by 15 %,
// whose four sides are each darker than the band outside by contrast and
// whose interior is uniform; of overlapping detections the best score stays.
// integral receives the table of the clipped region; squares (cleared) the
// half-open image rectangles, larger sizes first. Returns their count.
// Instances: <float, float>, <unsigned char, float>.
template <class T, class D>
int ImgBlackSquare(const T* img, int width, int height, const CRect<int>& roi, T contrast, int minSize,
                   int maxSize, std::vector<D>* integral, std::vector<CRect<int>>* squares);

} // namespace VOQ
