#pragma once
// Halftones: a grey-level source region becomes a two-level destination
// region holding only the source region's minimum m and maximum M.
//
// Calling shape: (src, w, h, roi, dst, w2, h2, roi2, ...). Both regions are
// clipped to their own images; the source region drives the walk and its
// W x H pixels land from the destination region's top-left corner (a smaller
// destination region is cut to the common size, never written past). Source
// and destination must be different buffers: the destination is written
// before the whole source has been read. Angles are radians; positions are
// source image coordinates, y downward. An empty region writes nothing.
//
// The screens (line, radial, spiral) draw their pattern as a byte mask over
// the source region and thicken it with ImgHalftoneMask: pattern lines widen
// into neighbouring pixels in order of their distance from the line, as far
// as the brightness (or darkness) of the source within the radius pays for
// them. When the mask cannot be allocated they write
// "[<function>] Insufficient memory." to std::cerr and leave the destination
// unwritten.

#include <cstdint>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Floyd-Steinberg error diffusion, rows top to bottom, each left to right:
// output m where the source less the diffused error lies below (m + M) / 2,
// else M; the error goes 7/16 right, 5/16 below, 3/16 below-left and 1/16
// below-right, inside the region only. The short instance diffuses integer
// shares truncated toward zero. Instances: short, float.
template <class T>
void ImgHalftoneDot(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                    CRect<int> const& roi2);

// Vertical runs of ink in fixed cells. Each row is cut into cells of `cell`
// pixels separated by `gap` background pixels (both below 1 count as 1),
// centred in the region; each cell gets one run of ink whose length follows
// the cell's brightness (brightInk: ink is M on m, else m on M), placed where
// it best matches the source. A flat source leaves the region at m.
// Instance: float.
template <class T>
void ImgHalftoneLine(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                     CRect<int> const& roi2, bool brightInk, int gap, int cell);

// Line screen: stripes of constant sin(angle) x + cos(angle) y, lineWidth
// wide every lineWidth + spacing pixels (horizontal at angle 0), thickened
// within radius. darkLines draws the stripes in m on M. Instance: float.
template <class T>
void ImgHalftoneLine(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                     CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing, double angle,
                     double radius);

// Ray screen about centre: rays of angular width lineWidth every
// lineWidth + spacing radians, starting at direction 0 (along +x).
// Instance: float.
template <class T>
void ImgHalftoneRadial(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                       CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing,
                       CPt2D<double> const& centre, double radius);

// Archimedean spiral screen about centre: a band lineWidth wide about
// r = phi * (lineWidth + spacing) / (2 pi), phi the direction angle in
// [0, 2 pi). Instance: float.
template <class T>
void ImgHalftoneSpiral(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                       CRect<int> const& roi2, bool darkLines, double lineWidth, double spacing,
                       CPt2D<double> const& centre, double radius);

// The screens' common worker. Writes M where the mask byte is above 0 and m
// elsewhere, m and M taken over the clipped source region; then, when
// R = trunc(radius) > 0 and M > m, every pixel within distance R of the
// pattern's edge that may change (outside the pattern with growBright, inside
// it without) becomes M (growBright) or m when the ink of the source over the
// disc of that radius around it, in units of M - m, covers every disc pixel
// nearer the pattern plus half of those as near as itself. Source, mask and
// destination regions are walked in step from their corners.
// Refuses regions over 16383 pixels in either direction when it has to grow
// (see ImgHalftoneDistMap): "[ImgHalftoneMask] Region too large." on
// std::cerr, destination unwritten. A map that cannot be allocated gives
// "[ImgHalftoneMask] Insufficient memory.", destination unwritten.
void ImgHalftoneMask(float const* src, int w, int h, CRect<int> const& roi, unsigned char const* mask, int wm,
                     int hm, CRect<int> const& roiM, float* dst, int w2, int h2, CRect<int> const& roi2,
                     double radius, bool growBright);

// Signed distance map of a byte mask by vector propagation: with
// seedsOnPattern the seeds are the pattern pixels (byte > 0) on the pattern's
// edge (a pattern pixel with a neighbour left, right, above or below that is
// outside the region or not pattern) and the entries are negative on
// non-pattern pixels; without it the roles of pattern and non-pattern swap.
// Each entry becomes trunc(100 * distance to the nearest seed found). The
// propagation runs one forward and one backward pass over 3 x 3
// neighbourhoods; the first and last column take no candidate from directly
// above or below, so distances near them may come out longer than Euclidean.
// Entries no seed reaches hold the far distance, trunc(100 * 16383 * sqrt 2).
// While propagating, every entry packs the offset to its seed as
// |dy| << 16 | |dx| with 16383 as the far value in both parts, so the region
// may be at most 16383 pixels wide and high; larger regions are refused with
// "[ImgHalftoneDistMap] Region too large." on std::cerr and false, the map
// unwritten. Mask and map regions are walked in step from their corners.
bool ImgHalftoneDistMap(unsigned char const* mask, int wm, int hm, CRect<int> const& roiM, std::int64_t* map,
                        int w2, int h2, CRect<int> const& roi2, bool seedsOnPattern);

} // namespace VOQ
