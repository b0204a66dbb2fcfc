/*
 * Checks the damped least-squares fitter mrqmin and its helper covsrt on five exact points of y =
 * 1 + 2x with unit sigmas. A fit starts with a call where lambda is negative. Each later call
 * tries one step and multiplies lambda by 0.1 when chi-square falls or by 10 when it does not. A
 * last call with lambda 0 leaves the undamped curvature and the covariance in curv and cov. The
 * tests also cover parameters held fixed through the bool vector, the singular case that throws
 * the int 0, and a fresh start after that throw.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "voq/foundation/Mrqmin.h"

using NR::NRMat;
using NR::NRVec;

namespace {

// Model callback: returns y at x and its partial derivatives. These are constant 1 for the
// intercept a[0] and x for the slope a[1], so the problem is linear.
void LineModel(double x, const NRVec<double>& a, double& y, NRVec<double>& dyda)
{
    y = a[0] + a[1] * x;
    dyda[0] = 1;
    dyda[1] = x;
}

// Data lie exactly on the line, so the best chi-square is 0 at a = (1, 2).
struct LineData {
    NRVec<double> x{5}, y{5}, sig{5};
    LineData()
    {
        for (int i = 0; i < 5; ++i) {
            x[i] = i;
            y[i] = 1 + 2 * i;
            sig[i] = 1;
        }
    }
};

} // namespace

TEST(Mrqmin, FitsLineAndLowersLambdaPerAcceptedStep)
{
    LineData d;
    NRVec<double> a(0.0, 2);
    NRVec<bool> free(true, 2);
    NRMat<double> cov(0.0, 2, 2), curv(0.0, 2, 2);
    double chi2 = 0, lambda = -1;

    // With a = (0, 0) every residual is y itself: 1 + 9 + 25 + 49 + 81 = 165.
    double start = 0;
    for (int i = 0; i < 5; ++i) start += d.y[i] * d.y[i];

    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    EXPECT_LT(chi2, start);
    // The initialising call leaves 0.001 divided by 10 once, which means its first trial step was
    // accepted.
    EXPECT_DOUBLE_EQ(lambda, 0.001 * 0.1);
    for (int it = 0; it < 5; ++it) {
        const double before = lambda, prev = chi2;
        NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
        // A step counts as accepted when it lowers chi-square below the best value from the
        // previous call.
        if (chi2 < prev)
            EXPECT_DOUBLE_EQ(lambda, before * 0.1);
        else
            EXPECT_DOUBLE_EQ(lambda, before * 10);
    }
    EXPECT_NEAR(a[0], 1, 1e-6);
    EXPECT_NEAR(a[1], 2, 1e-6);

    // Lambda 0 asks for the final undamped matrices rather than another damped step.
    lambda = 0;
    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    // Undamped curvature of the line with unit sigmas: [[n, Sx], [Sx, Sxx]].
    const double n = 5, sx = 10, sxx = 30, det = n * sxx - sx * sx;
    EXPECT_NEAR(curv[0][0], n, 1e-12);
    EXPECT_NEAR(curv[0][1], sx, 1e-12);
    EXPECT_NEAR(curv[1][1], sxx, 1e-12);
    // Here det = 5 * 30 - 10 * 10 = 50, so cov = [[0.6, -0.2], [-0.2, 0.1]].
    EXPECT_NEAR(cov[0][0], sxx / det, 1e-12);
    EXPECT_NEAR(cov[0][1], -sx / det, 1e-12);
    EXPECT_NEAR(cov[1][0], -sx / det, 1e-12);
    EXPECT_NEAR(cov[1][1], n / det, 1e-12);
}

TEST(Mrqmin, RejectedStepRaisesLambdaAndKeepsParameters)
{
    LineData d;
    NRVec<double> a(0.0, 2);
    NRVec<bool> free(true, 2);
    NRMat<double> cov(0.0, 2, 2), curv(0.0, 2, 2);
    double chi2 = 0, lambda = -1;
    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    bool rejected = false;
    // Once the exact solution is reached no step can lower chi-square.
    for (int it = 0; it < 60 && !rejected; ++it) {
        const double before = lambda, best = chi2, a0 = a[0], a1 = a[1];
        NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
        // A rise in lambda is the only sign of a rejected step that the caller sees.
        if (lambda > before) {
            rejected = true;
            EXPECT_DOUBLE_EQ(lambda, before * 10);
            // On rejection the best chi-square and the parameters from before the call are kept
            // unchanged.
            EXPECT_EQ(chi2, best);
            EXPECT_EQ(a[0], a0);
            EXPECT_EQ(a[1], a1);
        }
    }
    EXPECT_TRUE(rejected);
    // Closes the fit with the lambda 0 call, as in the other tests.
    lambda = 0;
    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
}

TEST(Mrqmin, FixedParameterNeverChanges)
{
    LineData d;
    NRVec<double> a(0.0, 2);
    a[1] = 1.5; // held fixed away from the true slope
    NRVec<bool> free(true, 2);
    free[1] = false;
    // Fills both matrices with 7 so that the zeros expected for the fixed parameter must be
    // written by the routine.
    NRMat<double> cov(7.0, 2, 2), curv(7.0, 2, 2);
    double chi2 = 0, lambda = -1;
    for (int it = 0; it < 8; ++it) {
        NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
        EXPECT_EQ(a[1], 1.5);
    }
    // Best intercept for slope 1.5: mean(y - 1.5 x) = 5 - 3 = 2.
    EXPECT_NEAR(a[0], 2, 1e-6);
    lambda = 0;
    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    // With only the intercept free, the curvature is the count 5, so its variance is 1/5.
    EXPECT_NEAR(cov[0][0], 1 / 5.0, 1e-12);
    EXPECT_NEAR(curv[0][0], 5, 1e-12);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cov[1][i], 0);
        EXPECT_EQ(cov[i][1], 0);
        EXPECT_EQ(curv[1][i], 0);
        EXPECT_EQ(curv[i][1], 0);
    }
}

TEST(Mrqmin, CovsrtSpreadsPackedBlock)
{
    // Parameters 0 and 2 free, 1 fixed: packed [[1, 2], [2, 3]].
    NRMat<double> cov(9.0, 3, 3);
    cov[0][0] = 1;
    cov[0][1] = cov[1][0] = 2;
    cov[1][1] = 3;
    NRVec<bool> free(true, 3);
    free[1] = false;
    // The packed 2 by 2 block in the top-left corner goes to the rows and columns of the free
    // parameters 0 and 2. Every entry that involves the fixed parameter 1, including the leftover
    // 9s, becomes 0.
    NR::covsrt(cov, free, 2);
    const double expect[3][3] = {{1, 0, 2}, {0, 0, 0}, {2, 0, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(cov[i][j], expect[i][j]) << i << "," << j;
}

TEST(Mrqmin, SingularCurvatureThrowsAndANewFitStartsClean)
{
    LineData d;
    // With zero derivatives the curvature matrix is all zero, so the very first solve is singular.
    auto flat = [](double, const NRVec<double>&, double& y, NRVec<double>& dyda) {
        y = 0;
        dyda[0] = 0;
        dyda[1] = 0;
    };
    NRVec<double> a(0.0, 2);
    NRVec<bool> free(true, 2);
    NRMat<double> cov(0.0, 2, 2), curv(0.0, 2, 2);
    double chi2 = 0, lambda = -1;
    bool thrown = false;
    try {
        NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, flat, lambda);
    } catch (int e) {
        thrown = true;
        EXPECT_EQ(e, 0);
    }
    EXPECT_TRUE(thrown);

    // A fresh initialising call replaces the abandoned state.
    lambda = -1;
    for (int it = 0; it < 6; ++it) NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    lambda = 0;
    NR::mrqmin(d.x, d.y, d.sig, a, free, cov, curv, chi2, LineModel, lambda);
    EXPECT_NEAR(a[0], 1, 1e-6);
    EXPECT_NEAR(a[1], 2, 1e-6);
}
