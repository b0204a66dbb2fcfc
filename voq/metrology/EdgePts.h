// Step edges in grey images: edge pixels along a segment, subpixel edge points
// on probes laid across a line, and bilinear sampling of a segment.
//
// Both finders share one detector, the box difference over 2n + 1 samples
// D(c) = (v[c+1] + ... + v[c+n]) - (v[c-n] + ... + v[c-1]), compared against
// n x threshold (the product in the pixel type's arithmetic). polarity > 0
// asks for rising steps, < 0 for falling ones, 0 for either; halfWidth below
// 1 counts as 1. Regions are clipped to the image; outputs are cleared first.
// Instances: float, unsigned char.
#pragma once

#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Pixels of the digital segment where the box difference passes the
// threshold; of hits of one sign within 2n samples of each other only the
// strongest (the first of equals) is kept. Returns the count.
template <class T>
int ImgLineEdgePts(const T* img, int width, int height, const CRect<int>& roi, const CLine2D<int>& segment,
                   T threshold, int polarity, int halfWidth, std::vector<CPt2D<int>>* edges);

// Lays count probes of length 2n + max(extent, 1) across line, evenly from
// its start to its end (count 1: the start only), running from the left of
// the directed line to its right; each probe contributes its strongest step
// refined to a subpixel position. probes (may be null) receives every probe
// laid. Returns the number of edge points.
template <class T>
int ImgEdgePtsAcrossLine(const T* img, int width, int height, const CRect<int>& roi,
                         const CLine2D<double>& line, T threshold, int polarity, int halfWidth, int extent,
                         int count, std::vector<CPt2D<double>>* edges, std::vector<CLine2D<double>>* probes);

// Bilinear samples one pixel apart along start-end clipped to the region
// (shortened by 0.01 about its middle). Unsigned-char values are truncated.
// Returns the number of samples.
template <class T>
int ImgLineDataSubpixel(const T* img, int width, int height, const CRect<int>& roi,
                        const CPt2D<double>& start, const CPt2D<double>& end, std::vector<T>* values,
                        std::vector<CPt2D<double>>* positions);

} // namespace VOQ
