// Two-view and camera geometry: plane homographies and fundamental matrices
// from point correspondences, the fundamental matrix of two cameras, the
// world position of an image point on a plane of known height, linear
// triangulation, and the axis of a rotation by a known angle.
//
// Conventions:
// - A camera matrix is 12 values, 3 x 4 row-major; (X, Y, Z) projects to
//   u = (P0 X + P1 Y + P2 Z + P3) / d, v = (P4 X + P5 Y + P6 Z + P7) / d with
//   the projective depth d = P8 X + P9 Y + P10 Z + P11.
// - Homographies and fundamental matrices are 9 doubles, 3 x 3 row-major,
//   defined up to scale and never rescaled: the last element is not forced
//   to 1 and the sign is the one the singular vector has.
// - Linear systems are solved on normalised points (centroid at the origin,
//   mean distance sqrt(2) in 2D, sqrt(3) in 3D). A solution taken from an SVD
//   is the column of V of the least singular value, the first of equal least
//   values winning.
// - Every function returns false with its results untouched when a
//   decomposition fails (the routine's message stays on std::cerr), when there
//   are too few points, or when a point set has no spread (all points equal,
//   or a non-finite scale).
#pragma once

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"

namespace NR {
template <class T> class NRMat;
}

namespace VOQ {

// Normalises n points: *centroid = their mean, *scale = (sum of distances
// from the mean) / (n sqrt 2), out[i] = (pts[i] - centroid) / scale. False,
// nothing written, when n < 1 or the scale is 0 or not finite.
bool NormalizePoints(const CPt2D<double>* pts, CPt2D<double>* out, int n, CPt2D<double>* centroid,
                     double* scale);

// The 3D form: mean distance sqrt(3) after normalising.
bool NormalizePoints3D(const CPt3D<double>* pts, CPt3D<double>* out, int n, CPt3D<double>* centroid,
                       double* scale);

// Column of V of the least singular value of a (m x n, destroyed), written to
// out (n values). False, out untouched, when the decomposition fails.
bool LeastSingularVector(NR::NRMat<double>& a, double* out);

// Homography core on already normalised arrays (first p1, second p2, with
// their centroids and scales): H maps second points onto first ones. False for
// n < 4 or a failed decomposition.
bool CalcHomographyNorm(const CPt2D<double>* p1, const CPt2D<double>* p2, int n, const CPt2D<double>& c1,
                        double s1, const CPt2D<double>& c2, double s2, double* H);

// Fundamental-matrix core on normalised arrays: (x1, y1, 1) F (x2, y2, 1)^T = 0,
// with F forced to rank 2. False for n < 8 or a failed decomposition.
bool CalcFundamentalMatNorm(const CPt2D<double>* p1, const CPt2D<double>* p2, int n, const CPt2D<double>& c1,
                            double s1, const CPt2D<double>& c2, double s2, double* F);

// Camera-matrix core (direct linear transform) on normalised image points pI
// and world points pW: P' (12 values) of the normalised problem, not yet
// denormalised. False for n < 6 or a failed decomposition.
bool CalcCamMatNorm(const CPt2D<double>* pI, const CPt3D<double>* pW, int n, double* P);

// Homogeneous camera centre (4 values) of the camera matrix P: the null vector
// of P. False when the decomposition fails.
bool CameraCenter(const double* P, double* C);

// H (9 values) with (x1, y1, 1) proportional to H (x2, y2, 1) for
// corresponding points. For int points the centroid is the truncated int mean.
// False for n < 4. Instances: <int, int>, <double, double>.
template <class T1, class T2> bool CalcHomography(const CPt2D<T1>* p1, const CPt2D<T2>* p2, int n, double* H);

// F (9 values) with (x1, y1, 1) F (x2, y2, 1)^T = 0 (the first array's point on
// the left). False for n < 8. Instance: <double, double>.
template <class T1, class T2>
bool CalcFundamentalMat(const CPt2D<T1>* p1, const CPt2D<T2>* p2, int n, double* F);

// F of two camera matrices, with x2^T F x1 = 0 for the images x1 = P1 X and
// x2 = P2 X (the transpose of the point-based convention). Instance: double.
template <class T> bool CalcFundamentalMat(const T* P1, const T* P2, double* F);

// World x, y of the image point pt seen by camera P on the plane of height z.
// False, x and y untouched, when the 2 x 2 system is singular. The float
// instance forms the coefficients in float and solves in double.
// Instances: float, double.
template <class T> bool CalcXY3D(const T* P, const CPt2D<T>& pt, T z, T* x, T* y);

// Linear triangulation from two views. A point at infinity (w = 0) gives the
// largest double in every coordinate and true. *err (may be null) receives the
// mean squared reprojection distance; a view of projective depth 0 counts as
// the largest double. Instance: double.
template <class T>
bool Calc3DFrom2D(const T* P1, const T* P2, const CPt2D<T>& pt1, const CPt2D<T>& pt2, CPt3D<T>* pt,
                  double* err);

// The n-view form: P holds n camera matrices one after the other, pts the n
// image points. False, results untouched, for n < 2. Instance: double.
template <class T> bool Calc3DFrom2D(const T* P, const CPt2D<T>* pts, int n, CPt3D<T>* pt, double* err);

// Axis of the rotation by angle (radians) that carries before[i] to after[i],
// for an axis close to the y axis: *dir its unit direction, *pt its point on
// the plane y = 0. False for fewer than 2 points or an angle whose sine is 0
// (singular systems); when only the point's system fails the direction is
// already written. Instance: <double, double>.
template <class T1, class T2>
bool CalcRevoAxis(const CPt3D<T1>* before, const CPt3D<T2>* after, int n, double angle, CPt3D<double>* dir,
                  CPt3D<double>* pt);

} // namespace VOQ
