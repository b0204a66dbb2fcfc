// Local extrema of an image region, and the first minimum or maximum of a
// region with its position.
//
// ImgLocalExtrema marks in a mark image (the destination of the two-image
// calling shape) 1 at every pixel that is the strict extremum of its
// neighbourhood and 0 at every other pixel of the clipped mark region, and
// returns how many it marked. Source and mark regions are walked in step from
// their top-left corners; regions of different clipped size are cut to their
// common size. Mark pixels outside the (cut) mark region never change. An
// empty region returns 0 and changes no mark.
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// The first minimum (maximum) of the clipped region in row-major order; pos
// receives its position in image coordinates (column, row). Ties go to the
// first position. An empty region returns 0 with pos set to (-1, -1).
// Instances: float, double.
template <class T> T ImgMinPos(T const* img, int w, int h, CRect<int> const& roi, CPt2D<int>* pos);
template <class T> T ImgMaxPos(T const* img, int w, int h, CRect<int> const& roi, CPt2D<int>* pos);

// Window form: the neighbourhood is a bw x bh rectangle centred on the pixel
// and cut to the region; bw and bh are raised to at least 3 and made odd (an
// even size gains 1). minima = true looks for minima, false for maxima; a pixel
// counts only when it is strictly better than every other pixel of its
// neighbourhood, except that of equal extrema within one window the first in
// row-major order is kept. Instances (source, mark): (float, char),
// (double, unsigned char), (double, double).
template <class S, class D>
int ImgLocalExtrema(S const* src, int w, int h, CRect<int> const& roi, D* marks, int w2, int h2,
                    CRect<int> const& roi2, int bw, int bh, bool minima);

// Radius form: the neighbourhood is the disc of the given radius (at least 2).
// The window form runs with the largest square inside the disc, then every
// marked pixel is tested against the rest of the disc: a better neighbour
// removes its mark, an equal neighbour that is itself marked loses its mark.
// Same instances as the window form.
template <class S, class D>
int ImgLocalExtrema(S const* src, int w, int h, CRect<int> const& roi, D* marks, int w2, int h2,
                    CRect<int> const& roi2, int radius, bool minima);

} // namespace VOQ
