// Maps a measured (unwrapped) phase image to a normalised depth between two
// reference planes A and B: for the pixel at x with phase p, xA and xB are the
// positions along the same row where plane A's and plane B's phases equal p,
// and the result is t = (x - xA) / (xB - xA) (0.5 when xA = xB), in single
// precision. The references are phase images or fitted phase surfaces.
//
// Images follow the library's calling shape (buffer, width as row stride,
// height, region clipped to the image). x and y count from the clipped
// region's top-left corner; the other regions are walked in step from their
// own corners, over the rows and columns that every clipped region holds.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// References as phase images. Along row y of each reference the crossing of p
// with the smallest step |g - h| wins (the first on a tie), so a wrap jump
// loses against a regular crossing; a flat segment at p gives its middle.
// Pixels without a crossing in either reference get 0. Instance: float.
template <class T>
void ImgPhaseMapping(const T* phaseA, int wA, int hA, const CRect<int>& roiA, const T* phaseB, int wB, int hB,
                     const CRect<int>& roiB, const T* phase, int w, int h, const CRect<int>& roi, T* out,
                     int wO, int hO, const CRect<int>& roiO);

// Planar references: phase a1 x + a2 y + a3 for plane A, b1 x + b2 y + b3 for
// plane B. Nothing is written when a1 or b1 is 0. Instance: float.
template <class T>
void ImgPhaseMapping(const T* phase, int w, int h, const CRect<int>& roi, T* out, int wO, int hO,
                     const CRect<int>& roiO, double a1, double a2, double a3, double b1, double b2,
                     double b3);

// Quadratic references: a1 x^2 + a2 y^2 + a3 x y + a4 x + a5 y + a6, and the
// same with b1..b6. Of two roots the one nearer to x (the first when strictly
// nearer); no real root gives 0. Nothing is written when a1 or b1 is 0.
// Instance: float.
template <class T>
void ImgPhaseMapping(const T* phase, int w, int h, const CRect<int>& roi, T* out, int wO, int hO,
                     const CRect<int>& roiO, double a1, double a2, double a3, double a4, double a5, double a6,
                     double b1, double b2, double b3, double b4, double b5, double b6);

} // namespace VOQ
