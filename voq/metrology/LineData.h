// Pixel values along a straight segment, and the cheapest top-to-bottom path
// through a cost image.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Samples the digital line from a to b, clipped to roi & the image, into
// *values (resized to the count) and, when points is not null, the pixel
// positions into *points. Returns the sample count, 0 (both emptied) when the
// segment misses the region. Instances: float, unsigned char.
template <class T>
int ImgLineData(const T* img, int w, int h, const CRect<int>& roi, const CPt2D<int>& a, const CPt2D<int>& b,
                std::vector<T>* values, std::vector<CPt2D<int>>* points);

// Least-cost path from the first to the last row of roi & the image, moving at
// most one column a row. The costs below the region's first row are
// overwritten with accumulated costs. path receives one absolute column per
// row. With closed set, ends two or more columns apart are re-traced once from
// the first row's column. An empty region empties the path and touches
// nothing. Instances: float, double.
template <class T>
void ImgMinPathY(T* cost, int w, int h, const CRect<int>& roi, bool closed, std::vector<int>* path);

} // namespace VOQ
