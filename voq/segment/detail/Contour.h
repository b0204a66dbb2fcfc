#pragma once
// Internal contour machinery of the segmentation: 8-neighbour contour
// following, border pixel collection, the full boundary extraction and the
// smoothing / reduction of integer paths. Not part of the public interface.
//
// Contour following starts at the top-most, then left-most pixel of the traced
// set, searches its neighbours clockwise (y down) from direction 2 (right), and
// continues each search from NextSearchDir8 of the last step. It stops when it
// comes back to the start and the next step would repeat the first one; when
// it passes the start another way, the start is listed again there. A pixel
// passed twice (a one-pixel-wide part) is listed twice. Every trace is bounded
// by 8 steps per pixel of its rectangle, so no input makes it loop endlessly.
//
// Object tests: SBndEqual, SBndGreaterEqual and SBndLessEqual compare a pixel
// with the reference value; char compares as a signed byte and a NaN float
// pixel is never an object pixel.
//
// Instances (pixel, test): (char, SBndEqual), (char, SBndGreaterEqual),
// (char, SBndLessEqual), (float, SBndGreaterEqual), (float, SBndLessEqual).
// SmoothReducePath: float, double.

#include <cstdint>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"

namespace VOQ {
namespace detail {

// Neighbour steps (dx, dy) by direction 0..7, clockwise with y down: up,
// up-right, right, down-right, down, down-left, left, up-left.
extern const int32_t NeighbourDir8[8][2];
// Search start after a step in direction d.
extern const int32_t NextSearchDir8[8];

template <class T> inline auto BndValue(T v) { return v; }
inline signed char BndValue(char v) { return static_cast<signed char>(v); }

struct SBndEqual {
    template <class T> bool operator()(T p, T v) const { return BndValue(p) == BndValue(v); }
};
struct SBndGreaterEqual {
    template <class T> bool operator()(T p, T v) const { return BndValue(p) >= BndValue(v); }
};
struct SBndLessEqual {
    template <class T> bool operator()(T p, T v) const { return BndValue(p) <= BndValue(v); }
};

using Contour = std::vector<CPt2D<int>>;

// The contour of the first object pixel of region (clipped to w x h) in
// image coordinates; returns its number of points (0: no object pixel).
template <class T, class Test>
int TraceFirstContour(T const* src, int w, int h, CRect<int> const& region, T v, Contour* contour);

// The object pixels of the clipped region that have a 4-neighbour outside the
// region or failing the test, in raster order; returns their number.
template <class T, class Test>
int CollectBoundaryPixel(T const* src, int w, int h, CRect<int> const& region, T v, Contour* pixels);

// The contour of the pixels labelled k + 1 within rect (clipped to w x h).
int TraceLabelContour(int const* labels, int w, int h, CRect<int> const& rect, int k, Contour* contour);

// All contours of the object pixels of roi (clipped to w x h): the first
// object's outer contour, then one contour per 8-connected group of border
// pixels that the first contour left out, in the order of their first pixel.
// Returns their number; on a failed allocation of the scratch buffers it
// writes "[ImgBoundary] Insufficient memory.\n" and keeps the first contour.
template <class T, class Test>
int ImgBoundary(T const* src, int w, int h, CRect<int> const& roi, T v, std::vector<Contour>* contours);

// One output path per input path (each holding at least one point): closed
// when its ends are equal or 8-neighbours, smoothed rounds times with a
// window of 3, and, when reduce is set, thinned by ReduceVertex at 2 degrees.
// closed (may be null) receives one flag per path.
template <class U>
void SmoothReducePath(std::vector<Contour> const* paths, int rounds, bool reduce,
                      std::vector<std::vector<CPt2D<U>>>* out, std::vector<bool>* closed);

} // namespace detail
} // namespace VOQ
