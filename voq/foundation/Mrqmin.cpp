/*
 * Runs the Levenberg-Marquardt fit one call at a time. mrqmin damps the diagonal of the packed
 * curvature, solves for a step with gaussj, evaluates the trial parameters through mrqcof and
 * keeps or rejects them by chi-square. mrqcof builds the packed curvature, gradient and chi-square
 * from the model's values and derivatives, and covsrt spreads packed results back over all m
 * parameters. Between calls the scratch vectors and best chi-square live in one file-level
 * MrqState, created by the lambda < 0 call and freed by Release on the lambda == 0 call.
 */
#include "voq/foundation/Mrqmin.h"

#include <memory>
#include <utility>

namespace NR {

namespace {

// The working state of the fit in progress (see the header: one fit at a time).
struct MrqState {
    int f = 0;
    double bestChi2 = 0;
    // trial, grad and step hold m entries; of grad and step only the first f are used, and rhs is
    // f x 1.
    std::unique_ptr<NRVec<double>> trial;
    std::unique_ptr<NRVec<double>> grad;
    std::unique_ptr<NRVec<double>> step;
    std::unique_ptr<NRMat<double>> rhs;
};

MrqState g_state;

void Release()
{
    g_state.trial.reset();
    g_state.grad.reset();
    g_state.step.reset();
    g_state.rhs.reset();
}

} // namespace

void mrqcof(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sig, const NRVec<double>& a,
            const NRVec<bool>& free, NRMat<double>& curv, NRVec<double>& grad, double& chi2,
            const MrqModel& model)
{
    const int n = x.size();
    const int m = a.size();
    int f = 0;
    for (int l = 0; l < m; ++l)
        if (free[l]) ++f;

    chi2 = 0;
    for (int j = 0; j < f; ++j) {
        // Only the lower triangle is cleared and accumulated; it is mirrored into the upper
        // triangle at the end.
        for (int k = 0; k <= j; ++k) curv[j][k] = 0;
        grad[j] = 0;
    }
    NRVec<double> deriv(0.0, m);
    for (int i = 0; i < n; ++i) {
        double ymod = 0;
        model(x[i], a, ymod, deriv);
        const double w = 1.0 / (sig[i] * sig[i]);
        const double dy = y[i] - ymod;
        int j = 0;
        for (int l = 0; l < m; ++l) {
            if (!free[l]) continue;
            const double wt = deriv[l] * w;
            int k = 0;
            // Stopping at q == l keeps the packed column k at or below the packed row j.
            for (int q = 0; q <= l; ++q) {
                if (!free[q]) continue;
                curv[j][k] += wt * deriv[q];
                ++k;
            }
            grad[j] += dy * wt;
            ++j;
        }
        chi2 += dy * dy * w;
    }
    for (int j = 1; j < f; ++j)
        for (int k = 0; k < j; ++k) curv[k][j] = curv[j][k];
}

void covsrt(NRMat<double>& cov, const NRVec<bool>& free, int f)
{
    const int m = cov.nrows();
    for (int i = f; i < m; ++i)
        for (int j = 0; j <= i; ++j) cov[i][j] = cov[j][i] = 0;
    // k walks the packed indices down while j walks the full ones, moving packed row and column k
    // to j. Example: m = 3, free = {1,0,1}, f = 2: row and column 2 are zeroed, j = 2 swaps 1 and
    // 2, j = 0 swaps 0 with itself, so the zeros end at index 1.
    int k = f - 1;
    for (int j = m - 1; j >= 0; --j) {
        if (!free[j]) continue;
        for (int i = 0; i < m; ++i) std::swap(cov[i][k], cov[i][j]);
        for (int i = 0; i < m; ++i) std::swap(cov[k][i], cov[j][i]);
        --k;
    }
}

void mrqmin(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sig, NRVec<double>& a,
            const NRVec<bool>& free, NRMat<double>& cov, NRMat<double>& curv, double& chi2,
            const MrqModel& model, double& lambda)
{
    const int m = a.size();
    MrqState& s = g_state;
    if (lambda < 0) {
        int f = 0;
        for (int l = 0; l < m; ++l)
            if (free[l]) ++f;
        s.f = f;
        s.trial = std::make_unique<NRVec<double>>(0.0, m);
        s.grad = std::make_unique<NRVec<double>>(0.0, m);
        s.step = std::make_unique<NRVec<double>>(0.0, m);
        // rhs is gaussj's f x 1 right-hand side; after the solve it holds the step.
        s.rhs = std::make_unique<NRMat<double>>(0.0, f, 1);
        lambda = 0.001;
        mrqcof(x, y, sig, a, free, curv, *s.grad, chi2, model);
        s.bestChi2 = chi2;
        for (int l = 0; l < m; ++l) (*s.trial)[l] = a[l];
    }

    const int f = s.f;
    NRVec<double>& grad = *s.grad;
    NRVec<double>& step = *s.step;
    NRVec<double>& trial = *s.trial;
    NRMat<double>& rhs = *s.rhs;

    NRMat<double> tmp(f, f);
    for (int j = 0; j < f; ++j) {
        for (int k = 0; k < f; ++k) cov[j][k] = curv[j][k];
        // Damping: a large lambda shrinks the step toward a scaled gradient step, a small one
        // gives the Gauss-Newton step.
        cov[j][j] = curv[j][j] * (1.0 + lambda);
        for (int k = 0; k < f; ++k) tmp[j][k] = cov[j][k];
        rhs[j][0] = grad[j];
    }
    // gaussj replaces tmp with the inverse of the damped matrix and rhs with the step.
    gaussj(tmp, rhs);
    for (int j = 0; j < f; ++j) {
        for (int k = 0; k < f; ++k) cov[j][k] = tmp[j][k];
        step[j] = rhs[j][0];
    }

    // With lambda 0 the diagonal is undamped, so cov holds the inverse of the curvature itself.
    if (lambda == 0) {
        covsrt(cov, free, f);
        covsrt(curv, free, f);
        Release();
        return;
    }

    for (int l = 0, j = 0; l < m; ++l) {
        if (free[l])
            trial[l] = a[l] + step[j++];
        else
            trial[l] = a[l];
    }
    // cov and step serve as scratch here, so curv and grad keep the best point's values until the
    // trial is accepted.
    mrqcof(x, y, sig, trial, free, cov, step, chi2, model);
    if (chi2 < s.bestChi2) {
        lambda *= 0.1;
        s.bestChi2 = chi2;
        for (int j = 0; j < f; ++j) {
            for (int k = 0; k < f; ++k) curv[j][k] = cov[j][k];
            grad[j] = step[j];
        }
        for (int l = 0; l < m; ++l) a[l] = trial[l];
    } else {
        lambda *= 10.0;
        // The caller sees the best chi-square, not the rejected trial's.
        chi2 = s.bestChi2;
    }
}

} // namespace NR
