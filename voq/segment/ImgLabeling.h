#pragma once
// Connected-component labelling of the object pixels of an image region.
//
// The source region roi is clipped to the w x h source, the destination
// region roi2 to the w2 x h2 destination; source pixel (x, y) of the clipped
// source region lands on destination pixel (x - clip.left + clip2.left,
// y - clip.top + clip2.top). Which pixels are object pixels is decided by an
// object test (one of the S... tests below) applied to each source value.
//
// Connectivity is set by the merge distance gap: 0 (or negative) joins edge
// neighbours, 1 also diagonal neighbours, gap >= 2 any two object pixels with
// dx^2 + dy^2 <= gap^2 (on one row up to gap - 1 pixels apart).
//
// Components are numbered 0, 1, 2, ... in the raster order of their first
// pixel (top row first, then left column) and component k is written as
// label k + 1; every non-object pixel of the mapped region is written 0.
// Area filter: when minArea > 0 or maxArea > 0, only components with
// minArea <= pixels <= maxArea (maxArea <= 0: the clipped region's area) are
// kept and renumbered in their order; the pixels of removed components keep
// the destination's old values.
// pRects (optional) receives one half-open bounding rectangle per component in
// destination coordinates, pAreas (optional) its pixel count; both are resized
// to the number of components.
//
// Returns the number of components written: 0 for an empty clipped region
// (nothing written). Returns -1 with a message, the destination untouched and
// the given vectors emptied, when the destination region is smaller than the
// clipped source region, or when there are more components than the label
// type holds exactly (65535 for unsigned 16-bit labels, 2^24 for float).
// Allocation failures are not caught: they reach the caller after the working
// buffers are released.
//
// Instances (source, destination, test):
//   long,        float,          SObjNonNegative
//   float,       unsigned short, SObjEqual<float>
//   float,       int,            SObjEqual<float>
//   float,       int,            SObjNonPositive
//   signed char, int,            SObjNonPositive
//   signed char, int,            SObjEqual<signed char>
//   float,       float,          SObjGreater<float>
//   char,        int,            SObjPositive (also the overload below)

#include <vector>

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Object when the value is greater than 0; char values count as signed bytes
// (1 to 127 are objects, 0 and 128 to 255 are not).
struct SObjPositive {
    template <class S> bool operator()(S v) const { return v > 0; }
    bool operator()(char v) const { return static_cast<signed char>(v) > 0; }
};

// Object when the value is 0 or more.
struct SObjNonNegative {
    template <class S> bool operator()(S v) const { return v >= 0; }
};

// Object when the value is 0 or less (a NaN is not).
struct SObjNonPositive {
    template <class S> bool operator()(S v) const { return v <= 0; }
};

// Object when the value equals value.
template <class V> struct SObjEqual {
    V value;
    template <class S> bool operator()(S v) const { return v == value; }
};

// Object when the value is greater than value.
template <class V> struct SObjGreater {
    V value;
    template <class S> bool operator()(S v) const { return v > value; }
};

template <class S, class D, class Test>
int ImgLabeling(const S* src, int w, int h, const CRect<int>& roi, D* dst, int w2, int h2,
                const CRect<int>& roi2, const Test& isObject, int gap, int minArea, int maxArea,
                std::vector<CRect<int>>* pRects, std::vector<int>* pAreas);

// Labels the pixels greater than 0, taken as signed bytes: the labelling of
// signed bitmaps.
int ImgLabeling(const char* src, int w, int h, const CRect<int>& roi, int* dst, int w2, int h2,
                const CRect<int>& roi2, int gap, int minArea, int maxArea, std::vector<CRect<int>>* pRects,
                std::vector<int>* pAreas);

} // namespace VOQ
