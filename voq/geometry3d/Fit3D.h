// Fits of simple models to 3D points: planes (as a height function and by
// total least squares), polynomial and Gaussian height surfaces, and spheres
// found by Hough voting.
//
// Arithmetic is in double. The fits catch the exceptions of the numerical
// routines (which print their own message) and return false; nothing is
// thrown past them.
#pragma once

#include <vector>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Least squares in z: z = a x + b y + c. False, outputs untouched, when
// n < 3, when the normal matrix has a determinant of exactly 0 (all points on
// one line in x-y, for example) or the solve fails. Instance: float.
template <class T> bool FitPlane(const CPt3D<T>* pts, int n, double* a, double* b, double* c);

// Total least squares plane: *centroid receives the mean of the points (sums
// in double), *normal the unit eigenvector of the smallest eigenvalue of
// their scatter matrix (its sign as the eigen-solver leaves it). False when
// n < 3 (nothing written) or when the eigen-solver gives up (the centroid
// already written, the normal untouched). Instances: <float, float>,
// <double, double>.
template <class T, class U> bool FitPlane(const CPt3D<T>* pts, int n, CPt3D<U>* centroid, CPt3D<U>* normal);

// Least-squares height polynomial of degree D = max(degree, 0):
// z = sum over t of coef[t] x^xp[t] y^yp[t], with the T = (D + 1)(D + 2) / 2
// terms ordered by total degree and within it by rising y power (1, x, y,
// x^2, xy, y^2, x^3, ...). The three vectors are resized to T and the powers
// filled. False when the solve fails (no points, for example) or the system
// cannot be held in memory; points that do not determine the terms give the
// decomposition's solution and true. Instance: float.
template <class T>
bool FitPolynomialSurf(const CPt3D<T>* pts, int n, int degree, std::vector<double>* coef,
                       std::vector<int>* xp, std::vector<int>* yp);

// Separable Gaussian z = p[0] exp(-(x - p[1])^2 / (2 p[2]) - (y - p[3])^2 /
// (2 p[4])) by least squares on ln z: p receives amplitude, x centre, x
// variance, y centre, y variance. False when n < 5, when a z is not positive
// ("[FitCauss] z coord must be > 0.\n"), when the solve fails, or when the fit
// has no maximum along x or y. Instance: int.
template <class T> bool FitGauss(const CPt3D<T>* pts, int n, double* p);

// Spheres of radius r whose centres lie on the grid x0 + (i + 0.5) dx,
// y0 + (j + 0.5) dy, z0 + (k + 0.5) dz (d = (end - start) / count; counts
// below 1 count as 1; j and k run to ny and nz inclusive), found by voting:
// for each (y, z) every point votes for the two centres on the x line at
// distance r from it. Each line's best centre is a candidate; the best m
// candidates that do not overlap a better one, with at least 4 votes, are
// written best first to centres and radii (both hold m entries). Returns
// their number; 0 when r <= 0 or m < 1. Instance: float.
template <class T>
int HoughSphere(const CPt3D<T>* pts, int n, double x0, double x1, int nx, double y0, double y1, int ny,
                double z0, double z1, int nz, double r, CPt3D<double>* centres, double* radii, int m);

// As above over the radii r0 ... r1 in nr bins: every grid centre (i, j, k
// each to the count inclusive) collects the points at a distance in
// [r0, r1) into radius bins, rescaled for the larger spheres' larger share
// of points; the best bin is the centre's candidate. Layers and rows that
// cannot beat the list are skipped. Returns the number written; 0 when
// r0 >= r1, r1 <= 0 or m < 1. Instance: float.
template <class T>
int HoughSphere(const CPt3D<T>* pts, int n, double x0, double x1, int nx, double y0, double y1, int ny,
                double z0, double z1, int nz, double r0, double r1, int nr, CPt3D<double>* centres,
                double* radii, int m);

} // namespace VOQ
