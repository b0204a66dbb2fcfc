#pragma once
// Best label position in a region: where a text label of a given size fits
// deepest inside a region with holes, horizontally or vertically.
//
// The region is rasterised (ImgMaskRing) onto a grid of at most 1000 pixels a
// side spanning its bounding rectangle B; grid column c stands for
// x = B.left + (c + 0.45) / sx and row r for y = B.top + (r + 0.45) / sy,
// with sx = (W - 1.1) / B.width and sy = (H - 1.1) / B.height. On the grid's
// signed distance map (ImgSignedDistMap) the deepest pixel (the first in
// raster order) is taken, a square of the wanted half size around it is
// shrunk by factors of 0.9 until its corners lie inside, and then the
// horizontal (n h wide, 2h + 1 high) and vertical boxes whose smallest
// distance is largest are compared; a tie goes to the horizontal box.
//
// Arguments: the region (not changed); the length factor n (the label box is
// n times its half height long; below 1 it counts as 1); *size, read and
// written: the wanted label size in region units on entry, the size that fits
// on return (at least 1); *vertical (optional) receives whether the label
// should run vertically. Returns the label position in region coordinates.
//
// A region less than 5 grid pixels wide or high, a non-finite bounding
// rectangle, or a wanted size whose half size on the grid is beyond int,
// gives the centre of B and size 1, *vertical not written. When the working
// images cannot be allocated: "[GetBestTextPos] Insufficient memory." on
// std::cerr and the centre of B, *size and *vertical not written.
//
// Instance: float.

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> CPt2D<double> GetBestTextPos(const CRing2D<T>& region, int n, int* size, bool* vertical);

} // namespace VOQ
