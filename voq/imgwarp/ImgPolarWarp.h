#pragma once
// Polar and surface warps: the region of one image resampled into the region
// of another through a fixed mapping.
//
// Calling shape: (src, w, h, roi, dst, w2, h2, roi2, ...); both regions are
// clipped to their own images first. Angles are radians; points are buffer
// coordinates (column, row), y downward. Byte instances truncate the computed
// value toward zero, float instances round it to float; every stored value is
// a weighted mean of source pixels. Except ImgRadial, the warps write only the
// destination pixels their mapping reaches: clear the destination first for
// a background. Nothing is reported. Source and destination must be
// different buffers.
// Instances of every function: (unsigned char, unsigned char), (float, float).

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Draws the source rectangle as a sector of a disc (sector scan conversion):
// source columns run across the fan angle (first column on the left edge),
// source rows along the radius from innerRadius to outerRadius. The apex lies
// on the destination region's vertical centre line, outerRadius above its
// bottom, and the fan opens downward. angle is taken modulo 2 pi, 0 meaning a
// full circle; innerRadius below 0 counts as 0, outerRadius below 1 as 1, and
// an outer radius not above the inner one as inner + 1. smooth averages each
// destination pixel's footprint in the source; otherwise the nearest source
// pixel is taken.
template <class S, class D>
void ImgFan(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2, CRect<int> const& roi2,
            double angle, double innerRadius, double outerRadius, bool smooth);

// Samples a fan with the given apex and opening angle back into the
// destination rectangle: destination columns run across the angle, rows along
// the radius, the top of the rectangle showing the top of the picture (the
// apex itself when it lies in the upper half of the source region, the row
// nearest the buffer's top otherwise). Pixels whose source position falls
// outside the source region keep their values. A destination region of one
// row or one column writes nothing.
template <class S, class D>
void ImgUnfan(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, CPt2D<double> const& apex, double angle, bool bilinear);

// Unrolls the picture of a surface of revolution: row i (counted from row 0
// of both buffers) is cut into `strips` strips (clamped to 1 .. region width)
// and each strip is shrunk about its centre by radius(i) / max radius, the
// radius following a natural cubic spline through the profileCount profile
// values spread evenly over the region's rows. Writes nothing for a null
// profile, fewer than two profile values, a largest profile value not above
// 0, or a source region of fewer than two rows.
template <class S, class D>
void ImgFlattenVase(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, double const* profile, int profileCount, int strips);

// Lays the picture out as the gores of a sphere: like ImgFlattenVase with row
// i shrunk by sin((i + 1) span / (2 H + 2)) / sin(span / 2) (the divisor 1
// when span >= pi). Writes nothing when cos(span / 2) is 0 or the ratio is
// not a number (span 0).
template <class S, class D>
void ImgFlattenSphere(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2, double span, int strips);

// One-coefficient radial distortion about centre (source coordinates): a
// point at source radius rs appears at destination radius
// rs * (1 + k * (rs / Rs)^2), Rs the distance from the centre to the farthest
// corner pixel of the source region; the centre maps to its proportional
// place in the destination region. Every destination pixel is written,
// bilinear from the source, 0 where the source point falls outside the source
// region or no source radius exists. A source region of one row or one
// column writes nothing.
template <class S, class D>
void ImgRadial(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, CPt2D<double> const& centre, double k);

} // namespace VOQ
