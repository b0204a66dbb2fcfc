#pragma once
// Region fills: write one value into parts of an image region.
//
// Every function takes the image writable (row-major, w x h elements, width =
// row stride), the region roi (half-open, clipped to (0, 0, w, h) first), the
// value and its own parameters. Pixel positions in the geometric tests are
// the integer indices (x = column, y = row) without a half-pixel offset.
// Nothing outside the clipped region is written and nothing is reported.

#include "voq/geometry2d/Ellipse.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Every pixel of the region becomes value. Instances: char, unsigned char,
// float.
template <class T> void ImgAssign(T* img, int w, int h, CRect<int> const& roi, T value);

// Four strips along the region's edges become value: the top and bottom
// strips span the full width (corners included), the left and right strips
// run between them. Negative widths count as 0; a width beyond the region
// stops at its far edge. Instances: unsigned char, char, long, float.
template <class T>
void ImgAssignBorder(T* img, int w, int h, CRect<int> const& roi, T value, int left, int top, int right,
                     int bottom);

// The pixels outside four quarter circles in the region's corners become
// value. The radius is limited to half the image's smaller side; a radius
// <= 0 or NaN writes nothing. The corner squares are cut to the region.
// Instances: unsigned char, float.
template <class T>
void ImgAssignRoundCorner(T* img, int w, int h, CRect<int> const& roi, T value, double radius);

// Circle with centre (cx, cy): inside = true writes the pixels with
// (x - cx)^2 + (y - cy)^2 <= radius^2, inside = false those with >= radius^2
// (all of the region when the circle's box misses it). Instances: unsigned
// char, char, float.
template <class T>
void ImgAssignCircle(T* img, int w, int h, CRect<int> const& roi, T value, double cx, double cy,
                     double radius, bool inside);

// Ellipse: inside = true writes the pixels inside or on the ellipse,
// inside = false those outside or on it (all of the region when the
// ellipse's box misses it). Instances: unsigned char, float.
template <class T>
void ImgAssignEllipse(T* img, int w, int h, CRect<int> const& roi, T value, CEllipse<double> const& ellipse,
                      bool inside);

} // namespace VOQ
