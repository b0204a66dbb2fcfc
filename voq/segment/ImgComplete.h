#pragma once
// Hole completion: fills the missing pixels of an image from the valid pixels
// around each hole.
//
// The weights (same width, height and stride as the image) tell which pixels
// are valid (weight above 0) and which are missing (weight 0 or below); a NaN
// weight is neither, so such a pixel is never filled and never a source.
// Missing pixels are grouped into 4-connected holes; each pixel q of a hole
// receives the Shepard mean (power 2) of the valid pixels b that border the
// hole (8-neighbours of one of its pixels):
//   sum(image(b) / d2) / sum(1 / d2),  d2 = |q - b|^2 (an integer, >= 1),
// in double, stored truncated toward zero for unsigned char and rounded for
// float. Valid pixels are never changed; holes do not influence each other.
//
// The region roi is clipped to the w x h image; nothing outside it is read or
// written, so a hole on the region's edge is filled from valid pixels inside
// the region only. A hole without a valid neighbour keeps its values.
// Allocation failures reach the caller after the buffers are released.
//
// Instances (image, weights): (unsigned char, float), (float, char),
// (float, float). Char weights are signed bytes.

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T, class W> void ImgComplete(T* img, const W* weight, int w, int h, const CRect<int>& roi);

} // namespace VOQ
