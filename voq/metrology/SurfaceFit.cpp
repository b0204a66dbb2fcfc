/*
 * Builds and solves weighted least-squares normal equations over height-map pixels, and evaluates
 * the fitted surfaces back onto the image. Samples walks the clipped region (and a weight image in
 * lockstep) and hands each pixel to a lambda that accumulates sums. FitPlane and FitPoly turn
 * those sums into a symmetric system that Solve factors by LU. The public Img* fit functions are
 * thin wrappers that pick the weighted or unweighted path. ImgRemove* and ImgSurfNormal reuse the
 * coefficients in the same absolute pixel coordinates, and only float instantiations are compiled
 * here.
 */
#include "voq/metrology/SurfaceFit.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "voq/foundation/NR.h"

namespace VOQ {

namespace {

// Solves m * x = r in place by LU decomposition and back substitution, leaving m holding its
// factors and r the solution. Any exception from either step becomes false, so callers see a
// single failure path.
bool Solve(NR::NRMat<double>& m, NR::NRVec<double>& r)
{
    NR::NRVec<int> indx(m.nrows());
    double d;
    try {
        NR::ludcmp(m, indx, d);
        NR::lubksb(m, indx, r);
    } catch (...) {
        return false;
    }
    return true;
}

// Visits the sampled pixels of roi & image as f(x, y, z, g), g the weight
// (1 without a weight image).
template <class T, class W, class F>
void Samples(const T* img, int w, int h, const CRect<int>& roi, const W* wt, int w2, int h2,
             const CRect<int>* roi2, int step, F f)
{
    // Both ranges are clipped to their images first. The weight walk is driven by the counters i
    // and j, not by coordinates: with step 4 and roi.left 10, heights are read at x = 12, 16, 20
    // while weights are read at r2.left + 2, + 6, + 10.
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    const int s = step < 1 ? 1 : step;
    CRect<int> r2;
    // roi2 is only dereferenced when a weight image is given, so the unweighted callers pass null
    // for both.
    if (wt) r2 = CRect<int>(0, 0, w2, h2) & *roi2;
    for (int y = r.top + s / 2, j = 0; y < r.bottom; y += s, ++j) {
        const int wy = wt ? r2.top + s / 2 + j * s : 0;
        // wy only grows with j, so the first row past the weight region ends the whole walk, not
        // just that row.
        if (wt && (wy < r2.top || wy >= r2.bottom)) break;
        for (int x = r.left + s / 2, i = 0; x < r.right; x += s, ++i) {
            double g = 1.0;
            if (wt) {
                const int wx = r2.left + s / 2 + i * s;
                // Likewise, a column past the weight region ends the current row.
                if (wx >= r2.right) break;
                g = static_cast<double>(wt[static_cast<std::ptrdiff_t>(wy) * w2 + wx]);
            }
            f(x, y, img[static_cast<std::ptrdiff_t>(y) * w + x], g);
        }
    }
}

template <class T, class W>
bool FitPlane(const T* heights, int w, int h, const CRect<int>& roi, const W* wt, int w2, int h2,
              const CRect<int>* roi2, int step, double* a, double* b, double* c)
{
    // Weighted sums for z = a x + b y + c: the matrix is [Sxx Sxy Sx; Sxy Syy Sy; Sx Sy S1] and
    // the right side is (Sxz, Syz, Sz).
    double Sxx = 0, Sxy = 0, Sx = 0, Syy = 0, Sy = 0, S1 = 0, Sxz = 0, Syz = 0, Sz = 0;
    Samples(heights, w, h, roi, wt, w2, h2, roi2, step, [&](int x, int y, T z, double g) {
        const double X = x, Y = y;
        Sxx += g * X * X;
        Sxy += g * X * Y;
        Sx += g * X;
        Syy += g * Y * Y;
        Sy += g * Y;
        S1 += g;
        Sxz += g * static_cast<double>(static_cast<float>(x) * z);
        Syz += g * static_cast<double>(static_cast<float>(y) * z);
        Sz += g * static_cast<double>(z);
    });
    // Exact-zero determinant test before solving. Three unit-weight samples at (0,0), (1,0), (0,1)
    // give Sxx = Syy = Sx = Sy = 1, Sxy = 0, S1 = 3 and det = 2 - 1 = 1. Samples on the row y = 0
    // leave Syy = Sy = Sxy = 0 and det = 0, and no samples at all also give 0.
    const double det = Sxx * (Syy * S1 - Sy * Sy) - Sxy * (Sxy * S1 - Sy * Sx) + Sx * (Sxy * Sy - Syy * Sx);
    if (det == 0) return false;
    NR::NRMat<double> m(3, 3);
    const double v[9] = {Sxx, Sxy, Sx, Sxy, Syy, Sy, Sx, Sy, S1};
    for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = v[i];
    NR::NRVec<double> r(3);
    r[0] = Sxz;
    r[1] = Syz;
    r[2] = Sz;
    // The outputs are written only after a successful solve, so they keep their old values on
    // every false return.
    if (!Solve(m, r)) return false;
    *a = r[0];
    *b = r[1];
    *c = r[2];
    return true;
}

template <class T, class W>
bool FitPoly(const T* heights, int w, int h, const CRect<int>& roi, const W* wt, int w2, int h2,
             const CRect<int>* roi2, int order, int step, std::vector<double>* coef, std::vector<int>* px,
             std::vector<int>* py)
{
    // A negative order is treated as 0, a constant fit. terms counts the monomials of total degree
    // up to N: order 2 gives 3 * 4 / 2 = 6.
    const int N = order < 0 ? 0 : order;
    const int terms = (N + 1) * (N + 2) / 2;
    coef->assign(static_cast<std::size_t>(terms), 0.0);
    px->resize(static_cast<std::size_t>(terms));
    py->resize(static_cast<std::size_t>(terms));
    // Exponent tables are filled before any check, so px and py are valid and coef is zeroed even
    // when the fit later fails.
    for (int d = 0, t = 0; d <= N; ++d)
        for (int k = 0; k <= d; ++k, ++t) {
            (*px)[t] = d - k;
            (*py)[t] = k;
        }
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    if (r.IsEmpty()) return false;
    // Powers are tabulated once per column and once per row of the clipped region (N + 1 each), so
    // each sample needs only lookups. Samples is given the already clipped r, which keeps x -
    // r.left and y - r.top inside the tables.
    std::vector<double> xp(static_cast<std::size_t>(r.Width()) * (N + 1)),
        yp(static_cast<std::size_t>(r.Height()) * (N + 1));
    for (int x = r.left; x < r.right; ++x)
        for (int e = 0; e <= N; ++e)
            xp[static_cast<std::size_t>(x - r.left) * (N + 1) + e] = std::pow(double(x), e);
    for (int y = r.top; y < r.bottom; ++y)
        for (int e = 0; e <= N; ++e)
            yp[static_cast<std::size_t>(y - r.top) * (N + 1) + e] = std::pow(double(y), e);
    NR::NRMat<double> M(0.0, terms, terms);
    NR::NRVec<double> R(0.0, terms);
    std::vector<double> tv(static_cast<std::size_t>(terms));
    Samples(heights, w, h, r, wt, w2, h2, roi2, step, [&](int x, int y, T z, double g) {
        const double* X = &xp[static_cast<std::size_t>(x - r.left) * (N + 1)];
        const double* Y = &yp[static_cast<std::size_t>(y - r.top) * (N + 1)];
        // tv[t] = x^px[t] * y^py[t] for this sample.
        for (int t = 0; t < terms; ++t) tv[t] = X[(*px)[t]] * Y[(*py)[t]];
        for (int j = 0; j < terms; ++j) {
            // Only the upper triangle is accumulated here; it is mirrored once all samples are in,
            // since the normal matrix is symmetric.
            for (int k = j; k < terms; ++k) M[j][k] += g * tv[j] * tv[k];
            R[j] += g * static_cast<double>(z) * tv[j];
        }
    });
    for (int j = 0; j < terms; ++j)
        for (int k = 0; k < j; ++k) M[j][k] = M[k][j];
    if (!Solve(M, R)) return false;
    for (int t = 0; t < terms; ++t) (*coef)[t] = R[t];
    return true;
}

// Combines a pixel with the surface value according to mode, casting the result back to the pixel
// type.
template <class T> inline T Apply(T pixel, double surf, int mode)
{
    if (mode > 0) return static_cast<T>(pixel - surf);
    if (mode == 0) return static_cast<T>(surf);
    return static_cast<T>(surf - pixel);
}

} // namespace

template <class T>
bool ImgFitPlane(const T* heights, int w, int h, const CRect<int>& roi, int step, double* a, double* b,
                 double* c)
{
    // W is set to T only to fill the template; the null weight pointer makes every sample weigh 1.
    return FitPlane<T, T>(heights, w, h, roi, nullptr, 0, 0, nullptr, step, a, b, c);
}

template <class T, class W>
bool ImgFitPlane(const T* heights, int w, int h, const CRect<int>& roi, const W* weights, int w2, int h2,
                 const CRect<int>& roi2, int step, double* a, double* b, double* c)
{
    return FitPlane<T, W>(heights, w, h, roi, weights, w2, h2, &roi2, step, a, b, c);
}

template <class T>
bool ImgFitPolynomialSurf(const T* heights, int w, int h, const CRect<int>& roi, int order, int step,
                          std::vector<double>* coef, std::vector<int>* px, std::vector<int>* py)
{
    return FitPoly<T, T>(heights, w, h, roi, nullptr, 0, 0, nullptr, order, step, coef, px, py);
}

template <class T, class W>
bool ImgFitPolynomialSurf(const T* heights, int w, int h, const CRect<int>& roi, const W* weights, int w2,
                          int h2, const CRect<int>& roi2, int order, int step, std::vector<double>* coef,
                          std::vector<int>* px, std::vector<int>* py)
{
    return FitPoly<T, W>(heights, w, h, roi, weights, w2, h2, &roi2, order, step, coef, px, py);
}

template <class T>
bool ImgFitGauss(const T* values, int w, int h, const CRect<int>& roi, T threshold, double* result)
{
    // Unlike the other fits, this one uses every pixel of the clipped region, with no step and no
    // weights.
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    NR::NRMat<double> M(0.0, 5, 5);
    NR::NRVec<double> R(0.0, 5);
    int used = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // The tests below are negated comparisons, so a NaN value fails them and is skipped.
            const T v = values[static_cast<std::ptrdiff_t>(y) * w + x];
            // Values at or below 0 have no logarithm to fit.
            if (!(v >= threshold) || !(v > 0)) continue;
            // Fits ln v = a0 + a1 x + a2 x^2 + a3 y + a4 y^2, a Gaussian whose axes are the image
            // axes (no x y term).
            const double t[5] = {1.0, double(x), double(x) * x, double(y), double(y) * y};
            const double l = std::log(static_cast<double>(v));
            for (int j = 0; j < 5; ++j) {
                for (int k = 0; k < 5; ++k) M[j][k] += t[j] * t[k];
                R[j] += l * t[j];
            }
            ++used;
        }
    if (used == 0) {
        std::fputs("[ImgFitGauss] All data < threshold.\n", stderr);
        return false;
    }
    if (!Solve(M, R)) return false;
    const double a0 = R[0], a1 = R[1], a2 = R[2], a3 = R[3], a4 = R[4];
    // Both quadratic coefficients must be negative for the log surface to have a maximum;
    // otherwise the function returns false and result is untouched.
    if (!(a2 < 0) || !(a4 < 0)) return false;
    // Completing the square gives x0 = -a1 / (2 a2) and variance -1 / (2 a2). With x0 = 3 and
    // variance 2, a2 = -0.25 and a1 = 1.5, and the lines below return -0.5 * 1.5 / -0.25 = 3 and
    // -0.5 / -0.25 = 2. The amplitude is the exponential of the log surface at (x0, y0).
    result[0] = std::exp(a0 - (a1 * a1 / a2 + a3 * a3 / a4) / 4);
    result[1] = -0.5 * a1 / a2;
    result[2] = -0.5 / a2;
    result[3] = -0.5 * a3 / a4;
    result[4] = -0.5 / a4;
    return true;
}

template <class T>
void ImgRemovePlane(T* heights, int w, int h, const CRect<int>& roi, double a, double b, double c, int mode)
{
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    for (int y = r.top; y < r.bottom; ++y) {
        T* row = heights + static_cast<std::ptrdiff_t>(y) * w;
        // Plane value at the row's first column; each step in x adds a, so no multiply is needed
        // per pixel. Coordinates are absolute, matching the fit.
        double v = a * r.left + b * y + c;
        for (int x = r.left; x < r.right; ++x, v += a) row[x] = Apply(row[x], v, mode);
    }
}

template <class T>
void ImgRemovePolynomialSurf(T* heights, int w, int h, const CRect<int>& roi, const std::vector<double>& coef,
                             const std::vector<int>& px, const std::vector<int>& py, int mode)
{
    // Empty or mismatched coefficient lists leave the image untouched.
    if (coef.empty() || coef.size() != px.size() || coef.size() != py.size()) return;
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    if (r.IsEmpty()) return;
    const std::size_t terms = coef.size();
    // xp holds coef[t] * x^px[t] for each column, and yp is recomputed per row, so each pixel's
    // surface value is the sum of xp * yp over the terms.
    std::vector<double> xp(static_cast<std::size_t>(r.Width()) * terms), yp(terms);
    for (int x = r.left; x < r.right; ++x)
        for (std::size_t t = 0; t < terms; ++t)
            xp[static_cast<std::size_t>(x - r.left) * terms + t] = coef[t] * std::pow(double(x), px[t]);
    for (int y = r.top; y < r.bottom; ++y) {
        for (std::size_t t = 0; t < terms; ++t) yp[t] = std::pow(double(y), py[t]);
        T* row = heights + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = r.left; x < r.right; ++x) {
            const double* X = &xp[static_cast<std::size_t>(x - r.left) * terms];
            double s = 0;
            for (std::size_t t = 0; t < terms; ++t) s += X[t] * yp[t];
            row[x] = Apply(row[x], s, mode);
        }
    }
}

template <class T, class N>
void ImgSurfNormal(const T* heights, int w, int h, const CRect<int>& roi, CPt3D<N>* normals, int nw, int nh)
{
    (void)roi;
    // i is the map row and j the column. Each entry fits a plane with step 1 to the 3 x 3 window
    // centred on (j, i), clipped to the height image, so border windows use fewer samples (4 at a
    // corner) and windows wholly outside fail and get (0, 0, 1).
    for (int i = 0; i < nh; ++i)
        for (int j = 0; j < nw; ++j) {
            double a = 0, b = 0, c = 0;
            CPt3D<N>& n = normals[static_cast<std::ptrdiff_t>(i) * nw + j];
            if (ImgFitPlane<T>(heights, w, h, CRect<int>(j - 1, i - 1, j + 2, i + 2), 1, &a, &b, &c)) {
                // (-a, -b, 1) is perpendicular to both tangents (1, 0, a) and (0, 1, b) of the
                // plane.
                n = CPt3D<N>(static_cast<N>(-a), static_cast<N>(-b), N(1));
                n.Normalize();
            } else {
                n = CPt3D<N>(N(0), N(0), N(1));
            }
        }
}

// Only these instantiations are emitted, so other pixel or weight types fail to link.
template bool ImgFitPlane<float>(const float*, int, int, const CRect<int>&, int, double*, double*, double*);
template bool ImgFitPlane<float, float>(const float*, int, int, const CRect<int>&, const float*, int, int,
                                        const CRect<int>&, int, double*, double*, double*);
template bool ImgFitPolynomialSurf<float>(const float*, int, int, const CRect<int>&, int, int,
                                          std::vector<double>*, std::vector<int>*, std::vector<int>*);
template bool ImgFitPolynomialSurf<float, float>(const float*, int, int, const CRect<int>&, const float*, int,
                                                 int, const CRect<int>&, int, int, std::vector<double>*,
                                                 std::vector<int>*, std::vector<int>*);
template bool ImgFitGauss<float>(const float*, int, int, const CRect<int>&, float, double*);
template void ImgRemovePlane<float>(float*, int, int, const CRect<int>&, double, double, double, int);
template void ImgRemovePolynomialSurf<float>(float*, int, int, const CRect<int>&, const std::vector<double>&,
                                             const std::vector<int>&, const std::vector<int>&, int);
template void ImgSurfNormal<float, float>(const float*, int, int, const CRect<int>&, CPt3D<float>*, int, int);

} // namespace VOQ
