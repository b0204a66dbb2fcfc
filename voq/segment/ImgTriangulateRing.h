#pragma once
// Triangulation of a planar region with holes over a float height image.
//
// ImgTriangulateRing: ring is given in the pixel coordinates of the image
// (pixel (i, j) centred at (i, j)). The inside pixels of the region (mask
// value 1 of ImgMaskRing over the clipped rectangle C) are triangulated on the
// pixel grid, one or two clockwise triangles per 2 x 2 block; the bands
// between the pixel contours and the region's exact rims are ear-clipped.
// Band triangles come first, region by region, then grid triangles row by
// row. Every corner carries the height of the pixel nearest to it, the
// lookup clamped to C (a non-finite coordinate takes C's left column or top
// row). *triangles is replaced (three points per triangle); *lifted is
// rebuilt with the region's rims at the image's heights, inner rim k from
// inner rim k of ring. Returns the number of triangles.
//
// An empty C gives 0 with *triangles empty and *lifted untouched. When the
// mask or the grid triangles cannot be allocated,
// "[ImgTriangulateRing] Insufficient memory.\n" is written and the result is
// 0 with *triangles empty and *lifted untouched.
// Instance: (float, float).

#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T, class U>
int ImgTriangulateRing(T const* src, int w, int h, CRect<int> const& roi, CRing2D<U> const& ring,
                       CRing3D<U>* lifted, std::vector<CPt3D<U>>* triangles);

} // namespace VOQ
