#pragma once
// Polygon and ring masks: a closed polygon, or a region with holes, drawn into
// a mask image of outside, inside and outline values.
//
// The region roi is clipped to the w x h mask; every pixel of the clipped
// region becomes MaskOutside, MaskInside or MaskOutline (0, 1, 2; 0.0, 1.0,
// 2.0 in a float mask) and no pixel outside it is touched. Outline pixels
// hold 2, never 1: users that want the inside (the signed distance map, the
// ring triangulation, the label placement) count only 1 as inside.
//
// The outline is drawn as digital lines (LinePoints) along every edge,
// clipped to the drawing rectangle: the shape's bounding rectangle widened by
// 2 to the right and below, truncated toward zero and cut to the clipped
// region. The inside is flooded (ImgFilling, 4-connected, value 1) from the
// pixels next to the outline that pass the inside test: for a polygon any
// position that PointInPolygon does not call outside (inside, on an edge or
// on a vertex), for a ring only positions that CRing2D::PtIn calls strictly
// inside. The flood is bounded by the outline and the clipped region, so a
// polygon that covers the whole region without an edge crossing it leaves it
// all 0.
//
// The region stays all 0 when the vertex count is 0 or less or the vertices
// are null, when a vertex is not finite, or when the drawing rectangle misses
// the region. Allocation failures reach the caller after the buffers are
// released.
//
// Instances: ImgMaskPolygon<char, int>, <char, float>, <char, double>,
// <float, int>; ImgMaskRing<char, float>, <char, double>, <float, float>.

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

// Pixel values of the mask rasterisers.
enum EMaskValue {
    MaskOutside = 0, // not part of the shape
    MaskInside = 1,  // strictly inside the outline
    MaskOutline = 2  // on a drawn edge
};

// The polygon of n vertices, closed from the last vertex back to the first.
template <class M, class P>
void ImgMaskPolygon(M* mask, int w, int h, const CRect<int>& roi, const CPt2D<P>* vertices, int n);

// The region with holes: the outer rim first, then every inner rim; empty
// rims are skipped.
template <class M, class P>
void ImgMaskRing(M* mask, int w, int h, const CRect<int>& roi, const CRing2D<P>& ring);

// Rounds (x, y) to a pixel of rc: each coordinate + 0.5 (in double), truncated
// toward zero, then held to rc: below left (top) it becomes left (top), at or
// beyond right (bottom) right - 1 (bottom - 1). A NaN coordinate gives left
// (top). Instance: float.
template <class T> void RoundXY(T x, T y, const CRect<int>& rc, int* px, int* py);

} // namespace VOQ
