// Solids carved from two or three silhouette images.
//
// Each image's silhouette: threshold = (min + max) / 2 of its clipped region
// (halved in integers for char), side = sign(border mean - threshold),
// negated when the border flag is false; a pixel is background, and carves
// the whole line of voxels behind it, when (pixel - threshold) * side > 0.
// With the flag true the object is the tone that differs from the region's
// border. Image 1 lies in the x-z plane (columns x, rows z), image 2 in the
// y-z plane (columns y, rows z), image 3 in the x-y plane (columns x, rows
// y, its first row at y = n - 1). Kept voxels hold 127, carved ones 0.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// The rectangle (right and bottom exclusive) of the clipped region's pixels
// strictly above (below) the threshold; (0, 0, 0, 0) when there is none.
// Instances: float, char.
template <class T> CRect<int> ImgRectAbove(T const* img, int w, int h, CRect<int> const& roi, T threshold);
template <class T> CRect<int> ImgRectBelow(T const* img, int w, int h, CRect<int> const& roi, T threshold);

// Two-image builder: crops each image to its object rectangle, resamples the
// taller object (linear) to the other's height keeping its aspect, and
// carves an X x Y x Z volume (X, Y the object widths, Z the common height).
// An image without object prints "[ImgMorphing] No object found.\n"; a
// volume that cannot be allocated or exceeds INT_MAX voxels prints
// "[ImgMorphing] Insufficient memory.\n"; both return false.
// Instances: <float, unsigned char>, <char, unsigned char>.
template <class T, class V>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, bool border, std::vector<V>* volume, int* pX, int* pY, int* pZ);

// Three-image builder into the caller's n x n x n volume: with the border
// flag true each image is cropped to its object rectangle (an image without
// object carves nothing), with it false the whole region is taken; every
// view is stretched to n x n. n < 1 does nothing.
template <class T, class V>
void ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, T const* img3, int w3, int h3, CRect<int> const& roi3, bool border,
                 V* volume, int n);

// Two-image surface: the carved volume padded by gap + smooth zero voxels on
// every side, its iso-surface at level 64 (sampling gap and smoothing window
// at least 1), then z reversed (the images' first rows on top) with the
// first and third corners of every triangle exchanged so that they face
// outward. Coordinates are voxels of the padded volume. The soup is cleared
// first; false when the builder fails or no surface comes out.
// Instances: float, char.
template <class T>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, bool border, int gap, int smooth, std::vector<float>* soup);

// Three-image surface: the n^3 carved volume padded by the smoothing window,
// sampling gap 1; otherwise as above. n < 1 gives false.
template <class T>
bool ImgMorphing(T const* img1, int w1, int h1, CRect<int> const& roi1, T const* img2, int w2, int h2,
                 CRect<int> const& roi2, T const* img3, int w3, int h3, CRect<int> const& roi3, bool border,
                 int n, int smooth, std::vector<float>* soup);

} // namespace VOQ
