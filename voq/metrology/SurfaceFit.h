// Least-squares fits on height maps (float images of heights): planes and
// bivariate polynomial surfaces, optionally weighted by a second image, a 2D
// Gaussian peak, removal of a fitted surface, and normals from local planes.
//
// Pixel positions enter as absolute image coordinates (x the column, y the
// row). A fit with step s samples x = left + s/2, left + s/2 + s, ... and
// likewise in y; a step below 1 counts as 1. A weight image is walked in
// step with the heights from (roi2.left + s/2, roi2.top + s/2); only samples
// whose weight lies inside the clipped weight region count.
#pragma once

#include <vector>

#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// z = a x + b y + c. False (nothing written) when the normal matrix is
// singular, e.g. fewer than three samples or samples on one line.
template <class T>
bool ImgFitPlane(const T* heights, int w, int h, const CRect<int>& roi, int step, double* a, double* b,
                 double* c);
template <class T, class W>
bool ImgFitPlane(const T* heights, int w, int h, const CRect<int>& roi, const W* weights, int w2, int h2,
                 const CRect<int>& roi2, int step, double* a, double* b, double* c);

// Terms of total degree 0 .. order, within a degree from x^d down to y^d:
// order 2 gives 1, x, y, x^2, x y, y^2. False when the system is singular
// (the exponents are then written all the same).
template <class T>
bool ImgFitPolynomialSurf(const T* heights, int w, int h, const CRect<int>& roi, int order, int step,
                          std::vector<double>* coef, std::vector<int>* px, std::vector<int>* py);
template <class T, class W>
bool ImgFitPolynomialSurf(const T* heights, int w, int h, const CRect<int>& roi, const W* weights, int w2,
                          int h2, const CRect<int>& roi2, int order, int step, std::vector<double>* coef,
                          std::vector<int>* px, std::vector<int>* py);

// Gaussian peak from the pixels not below threshold (and above 0): result
// receives A, x0, sx2, y0, sy2 (variances). False with a message when no
// pixel qualifies, silently when the fit has no peak.
template <class T>
bool ImgFitGauss(const T* values, int w, int h, const CRect<int>& roi, T threshold, double* result);

// mode > 0: pixel - surface; 0: the surface; < 0: surface - pixel.
template <class T>
void ImgRemovePlane(T* heights, int w, int h, const CRect<int>& roi, double a, double b, double c, int mode);
template <class T>
void ImgRemovePolynomialSurf(T* heights, int w, int h, const CRect<int>& roi, const std::vector<double>& coef,
                             const std::vector<int>& px, const std::vector<int>& py, int mode);

// The nw x nh map of unit normals (-a, -b, 1) of planes fitted to the 3 x 3
// window about each pixel; (0, 0, 1) where a window cannot be fitted. roi
// does not limit the map.
template <class T, class N>
void ImgSurfNormal(const T* heights, int w, int h, const CRect<int>& roi, CPt3D<N>* normals, int nw, int nh);

} // namespace VOQ
