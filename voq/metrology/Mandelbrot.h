// A synthetic test image with fine detail at every scale: the escape-time
// counts of the Mandelbrot set over the rectangle (x0, y0) - (x1, y1) of the
// complex plane (real, imaginary), stretched over the image region (clipped to
// the image). Region row r, column k takes
// c = (x0 + sx k / cols) + i (y0 + sy r / rows), sx = x1 - x0 (1 unless
// positive), sy likewise; its count is the number of leading terms of
// z0 = c, z(n+1) = z(n)^2 + c with |z|^2 < 4, at most limit (0 for a limit of
// 0 or less). Returns the least count written, the limit when nothing is
// written. Instance: float.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

template <class T>
int ImgMandelbrot(T* img, int w, int h, const CRect<int>& roi, double x0, double y0, double x1, double y1,
                  int limit);

} // namespace VOQ
