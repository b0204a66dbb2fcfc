// Least-squares curve fits and Hough voting over 2D points.
//
// Every fit returns false on failure and catches the exceptions of the
// numerical routines (which print their own message), turning them into that
// failure with its outputs not written. Arithmetic is in double.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"

namespace VOQ {

// Ordinary least squares in y: y = (*a) x + (*b). False when n < 2, when all x
// are equal, or when the solve fails. Instance: double.
template <class T> bool FitLine(const CPt2D<T>* pts, int n, double* a, double* b);

// Orthogonal regression: the line (*a) x + (*b) y = (*c) with (a, b) a unit
// normal (the eigenvector of the smaller eigenvalue of the scatter matrix, the
// second one on a tie; its sign as the eigen-solver leaves it). False when
// n < 2 or the eigen-decomposition fails. Instance: double.
template <class T> bool FitLine(const CPt2D<T>* pts, int n, double* a, double* b, double* c);

// Algebraic circle fit on x^2 + y^2 = A x + B y + C: centre (A/2, B/2),
// radius sqrt((A^2 + B^2)/4 + C). False when n < 3, when the normal matrix is
// singular (its determinant exactly 0, e.g. collinear points), when the solve
// fails, or when the squared radius is negative (the outputs then hold the
// centre and that negative squared radius). Instances: int, double.
template <class T> bool FitCircle(const CPt2D<T>* pts, int n, CPt2D<double>* centre, double* radius);

// Algebraic conic fit A x^2 + B xy + C y^2 + D x + E y = 1; coef[0..4]
// receives A, B, C, D, E whenever the solve succeeds. True when the conic is
// an ellipse (4AC - B^2 > 0); false otherwise, when n < 5, or when the solve
// fails (coef untouched). Instance: int.
template <class T> bool FitEllipse(const CPt2D<T>* pts, int n, double* coef);

// Least-squares polynomial y = c0 + c1 x + ... + ck x^k (a negative order
// counts as 0): coef receives the k + 1 coefficients. False, coef untouched,
// when the solve fails. Instances: int, double.
template <class T> bool FitPolynomialCurve(const CPt2D<T>* pts, int n, int order, std::vector<double>* coef);

// Gaussian y = height exp(-(x - centre)^2 / (2 variance)) through a parabola
// fitted to (x, ln y). False when n < 3, when a y is <= 0 (with a message),
// when the parabola fit fails or opens upwards. Instance: int.
template <class T>
bool FitGauss(const CPt2D<T>* pts, int n, double* height, double* centre, double* variance);

// The strongest line x cos(angle) + y sin(angle) = distance by voting over
// angle bins and distance bins (a bin count <= 0 counts as 1). Returns its
// vote count, or 0 when below 2. The outputs receive the bin centres of the
// best count so far, so a result of 0 may still leave them written by a
// single vote. A distance that would land past the last bin counts in the
// last bin. Instance: double.
template <class T>
int HoughLine(const CPt2D<T>* pts, int n, double angMin, double angMax, int angBins, double distMin,
              double distMax, int distBins, double* angle, double* distance);

// The strongest circle by voting over centre cells and radius bins (bin
// counts below 1 count as 1). Votes are normalised for the growth of the
// circumference with the radius. Returns the normalised vote count of the
// best circle, or 0 when it is below 3 or the radius range is invalid
// (rMin >= rMax, rMax <= 0, or not finite; nothing is written then). As with
// HoughLine a result of 0 may leave outputs of a smaller count. Instance: int.
template <class T>
int HoughCircle(const CPt2D<T>* pts, int n, double xMin, double xMax, int xBins, double yMin, double yMax,
                int yBins, double rMin, double rMax, int rBins, CPt2D<double>* centre, double* radius);

} // namespace VOQ
