// Non-linear least-squares fitting by the Levenberg-Marquardt method.
//
// Data: n abscissas x, ordinates y and standard deviations sig (n = x.size()).
// Parameters: m values a (m = a.size()); free[l] marks a parameter that is
// fitted, the others are held fixed; f = the number of free parameters.
// Matrices are m x m; during the iterations only their leading f x f block
// (the free parameters packed in order) is used.
//
// The caller's loop:
//   1. lambda < 0: initialises the working state and performs one iteration
//      (lambda is set to 0.001 first).
//   2. further calls with the lambda the previous call left: each tries one
//      step; an accepted step (chi-square strictly lower) divides lambda by
//      10 and updates a, curv and chi2, a rejected one multiplies lambda by
//      10 and leaves a and curv, with chi2 set back to the best value.
//   3. lambda == 0: cov receives the covariance matrix (inverse of the
//      undamped curvature) and curv the curvature, both spread to m x m with
//      zero rows and columns for fixed parameters; the state is released.
// Calling with lambda >= 0 before an initialising call, or twice with
// lambda == 0, is outside this order and not guarded.
//
// NOT REENTRANT: the working state between calls (f, the best chi-square,
// the trial parameters, the gradient, the step and the right-hand side) is
// held process-wide. Only one fit may run at a time, from one thread; a new
// initialising call discards the state of a fit in progress.
//
// Errors: a singular damped curvature matrix makes gaussj throw the int 0
// (after "gaussj: Singular Matrix" on std::cerr); the exception passes out of
// mrqmin with the state still allocated. Callers catch it and fail the fit.
#pragma once

#include <functional>

#include "voq/foundation/NR.h"

namespace NR {

// The model: for abscissa x and parameters a, writes the model value y and
// the m partial derivatives dyda[l] = dy/da[l].
using MrqModel = std::function<void(double x, const NRVec<double>& a, double& y, NRVec<double>& dyda)>;

// One Levenberg-Marquardt iteration, governed by lambda (see above). cov is
// the working matrix and, on the final call, the covariance matrix.
void mrqmin(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sig, NRVec<double>& a,
            const NRVec<bool>& free, NRMat<double>& cov, NRMat<double>& curv, double& chi2,
            const MrqModel& model, double& lambda);

// Curvature matrix (leading f x f block of curv, symmetric), gradient (first
// f entries of grad, grad.size() >= f) and chi-square of the parameters a.
void mrqcof(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sig, const NRVec<double>& a,
            const NRVec<bool>& free, NRMat<double>& curv, NRVec<double>& grad, double& chi2,
            const MrqModel& model);

// Spreads the packed f x f covariance block of cov (m x m) over the full
// parameter layout, in place: rows and columns of fixed parameters become 0.
void covsrt(NRMat<double>& cov, const NRVec<bool>& free, int f);

} // namespace NR
