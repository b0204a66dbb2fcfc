/*
 * Least-squares fits of lines, circles, conics, polynomials and Gaussians to 2D points, plus Hough
 * voting for lines and circles. The fits gather sums over the points into small linear systems and
 * solve them with the numerical routines, through LuSolve or jacobi; an exception from them
 * becomes a false return. FitGauss reuses FitPolynomialCurve on log y, and FitEllipse's
 * coefficients are in the form CEllipse::SetEqu reads.
 */
#include "voq/geometry2d/Fit2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <type_traits>

#include "voq/foundation/NR.h"

namespace VOQ {

namespace {

// Solves the square system m x = r with LU; r receives x. Throws as the
// numerical routines do.
void LuSolve(NR::NRMat<double>& m, NR::NRVec<double>& r)
{
    // ludcmp replaces m with its LU factors and records the row swaps in idx; lubksb then turns r
    // into the solution, and d, the permutation sign, is not used.
    NR::NRVec<int> idx(m.nrows());
    double d = 0;
    NR::ludcmp(m, idx, d);
    NR::lubksb(m, idx, r);
}

// Square of a coordinate: int squares exactly (64-bit, so no overflow),
// double squares in double.
template <class T> double Sq(T v)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<double>(static_cast<int64_t>(v) * static_cast<int64_t>(v));
    else
        return static_cast<double>(v) * static_cast<double>(v);
}

// Vote bin of a value v (in bin units) among bins; -1 when v is not a number.
int BinOf(double v, int bins)
{
    if (std::isnan(v)) return -1;
    // Values below the range fall into the first bin, those at or past bins into the last.
    if (v < 0) return 0;
    if (v >= bins) return bins - 1;
    return static_cast<int>(v);
}

// int(v) for values that may be out of range or not a number.
int ToInt(double v) { return CoordCast<int>(v); }

} // namespace

template <class T> bool FitLine(const CPt2D<T>* pts, int n, double* a, double* b)
{
    // Two points are the fewest that fix y = a x + b.
    if (n < 2) return false;
    double sxx = 0, sx = 0, sxy = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = pts[i].x, y = pts[i].y;
        sxx += x * x;
        sx += x;
        sxy += x * y;
        sy += y;
    }
    // Equality means all x are equal (zero spread in x), a vertical set with no slope.
    if (sxx * n == sx * sx) return false;
    // Normal equations of y = a x + b: [sxx sx; sx n] (a, b) = (sxy, sy). For (0, 1) and (1, 3)
    // this is [1 1; 1 2] (a, b) = (3, 4), so a = 2 and b = 1.
    try {
        NR::NRMat<double> m(2, 2);
        m[0][0] = sxx;
        m[0][1] = sx;
        m[1][0] = sx;
        m[1][1] = n;
        NR::NRVec<double> r(2);
        r[0] = sxy;
        r[1] = sy;
        LuSolve(m, r);
        *a = r[0];
        *b = r[1];
        return true;
    } catch (...) {
        return false;
    }
}

template <class T> bool FitLine(const CPt2D<T>* pts, int n, double* a, double* b, double* c)
{
    if (n < 2) return false;
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += pts[i].x;
        my += pts[i].y;
    }
    // Centring on the mean keeps the scatter sums small and makes the line pass through (mx, my).
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = pts[i].x - mx, dy = pts[i].y - my;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    try {
        NR::NRMat<double> m(2, 2), v(2, 2);
        m[0][0] = sxx;
        m[0][1] = sxy;
        m[1][0] = sxy;
        m[1][1] = syy;
        NR::NRVec<double> d(2);
        int rot = 0;
        // jacobi puts the eigenvalues in d and the eigenvectors in the columns of v.
        NR::jacobi(m, d, v, rot);
        // The column of the smaller eigenvalue is the direction of least spread, which is the
        // line's normal (a, b).
        const int col = d[1] > d[0] ? 0 : 1;
        *a = v[0][col];
        *b = v[1][col];
        *c = *a * mx + *b * my;
        return true;
    } catch (...) {
        return false;
    }
}

template <class T> bool FitCircle(const CPt2D<T>* pts, int n, CPt2D<double>* centre, double* radius)
{
    // A circle needs three points.
    if (n < 3) return false;
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sxr = 0, syr = 0, sr = 0;
    for (int i = 0; i < n; ++i) {
        const double x = pts[i].x, y = pts[i].y;
        const double xx = Sq(pts[i].x), yy = Sq(pts[i].y);
        // Fits x^2 + y^2 = D x + E y + F, which is linear in D, E and F.
        const double r2 = xx + yy;
        sxx += xx;
        syy += yy;
        sxy += x * y;
        sx += x;
        sy += y;
        sxr += x * r2;
        syr += y * r2;
        sr += r2;
    }
    // Normal matrix of that fit; its determinant is zero when the points coincide or lie on one
    // line.
    const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, static_cast<double>(n)}};
    const double det = m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] +
                       m[0][2] * m[1][0] * m[2][1] - m[0][2] * m[1][1] * m[2][0] -
                       m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
    if (det == 0) return false;
    try {
        NR::NRMat<double> a(3, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
        NR::NRVec<double> r(3);
        r[0] = sxr;
        r[1] = syr;
        r[2] = sr;
        LuSolve(a, r);
        *centre = CPt2D<double>(r[0] / 2, r[1] / 2);
        const double rr = (r[0] * r[0] + r[1] * r[1]) / 4 + r[2];
        *radius = rr;
        // For a negative square the radius output keeps that negative value and the fit reports
        // false.
        if (rr < 0) return false;
        *radius = std::sqrt(rr);
        return true;
    } catch (...) {
        return false;
    }
}

template <class T> bool FitEllipse(const CPt2D<T>* pts, int n, double* coef)
{
    // Five unknown coefficients need at least five points.
    if (n < 5) return false;
    try {
        NR::NRMat<double> m(0.0, 5, 5);
        NR::NRVec<double> r(0.0, 5);
        for (int i = 0; i < n; ++i) {
            const double x = pts[i].x, y = pts[i].y;
            // Fits A x^2 + B xy + C y^2 + D x + E y = 1 by least squares: each point adds f f^T to
            // the matrix and f to the right side.
            const double f[5] = {x * x, x * y, y * y, x, y};
            for (int j = 0; j < 5; ++j) {
                for (int k = 0; k < 5; ++k) m[j][k] += f[j] * f[k];
                r[j] += f[j];
            }
        }
        LuSolve(m, r);
        for (int j = 0; j < 5; ++j) coef[j] = r[j];
        // The coefficients are stored even when the conic is no ellipse; the result is then false.
        return 4 * coef[0] * coef[2] - coef[1] * coef[1] > 0;
    } catch (...) {
        return false;
    }
}

template <class T> bool FitPolynomialCurve(const CPt2D<T>* pts, int n, int order, std::vector<double>* coef)
{
    // A negative order is fitted as order 0, the mean of y.
    const int m = order > 0 ? order : 0;
    const int k = m + 1;
    try {
        NR::NRVec<double> p(0.0, k), rhs(0.0, k);
        NR::NRMat<double> a(0.0, k, k);
        for (int i = 0; i < n; ++i) {
            const double x = pts[i].x, y = pts[i].y;
            // p[j] = x^j, so coef[j] multiplies x^j, in ascending powers.
            for (int j = 0; j < k; ++j) p[j] = std::pow(x, static_cast<double>(j));
            for (int r = 0; r < k; ++r) {
                // Only the upper triangle is summed; the loop after it mirrors that triangle, the
                // matrix being symmetric.
                for (int c = r; c < k; ++c) a[r][c] += p[r] * p[c];
                rhs[r] += p[r] * y;
            }
        }
        for (int r = 1; r < k; ++r)
            for (int c = 0; c < r; ++c) a[r][c] = a[c][r];
        LuSolve(a, rhs);
        coef->resize(k);
        for (int j = 0; j < k; ++j) (*coef)[j] = rhs[j];
        return true;
    } catch (...) {
        return false;
    }
}

template <class T> bool FitGauss(const CPt2D<T>* pts, int n, double* height, double* centre, double* variance)
{
    if (n < 3) return false;
    std::vector<CPt2D<double>> q(n);
    for (int i = 0; i < n; ++i) {
        // The logarithm below needs every y to be positive.
        if (pts[i].y <= 0) {
            std::cerr << "[FitCauss] y coord must be > 0.\n";
            return false;
        }
        q[i] = CPt2D<double>(pts[i].x, std::log(static_cast<double>(pts[i].y)));
    }
    std::vector<double> c;
    // ln y = c0 + c1 x + c2 x^2 matches ln h - (x - mu)^2 / (2v) only for c2 < 0, a peak; equating
    // terms gives v = -1/(2 c2), mu = -c1/(2 c2) and ln h = c0 - c1^2/(4 c2).
    if (!FitPolynomialCurve<double>(q.data(), n, 2, &c) || !(c[2] < 0)) return false;
    *height = std::exp(c[0] - c[1] * c[1] / (4 * c[2]));
    *centre = -c[1] / (2 * c[2]);
    *variance = -1 / (2 * c[2]);
    return true;
}

template <class T>
int HoughLine(const CPt2D<T>* pts, int n, double angMin, double angMax, int angBins, double distMin,
              double distMax, int distBins, double* angle, double* distance)
{
    // Non-positive bin counts become one bin, which keeps the bin widths below finite.
    if (angBins <= 0) angBins = 1;
    if (distBins <= 0) distBins = 1;
    const double da = (angMax - angMin) / angBins;
    const double dd = (distMax - distMin) / distBins;
    std::vector<int> votes(distBins);
    int best = 0;
    // Angles are sampled at bin centres: with angMin 0, angMax pi and 180 bins, the first is
    // pi/360.
    double ang = angMin + da / 2;
    for (int ia = 0; ia < angBins; ++ia, ang += da) {
        std::fill(votes.begin(), votes.end(), 0);
        const double cs = std::cos(ang), sn = std::sin(ang);
        for (int i = 0; i < n; ++i) {
            // rho is the signed distance from the origin of the line through the point whose
            // normal has angle ang.
            const double rho = pts[i].x * cs + pts[i].y * sn;
            // Distances outside [distMin, distMax) cast no vote.
            if (!(distMin <= rho && rho < distMax)) continue;
            // Rounding can put a distance just below the maximum past the last
            // bin; it belongs to the last one.
            const int bin = BinOf((rho - distMin) / dd, distBins);
            if (bin >= 0) ++votes[bin];
        }
        int top = 0;
        // The strict comparison keeps the lowest distance bin among ties, and the test below keeps
        // the first angle.
        for (int k = 1; k < distBins; ++k)
            if (votes[k] > votes[top]) top = k;
        // The outputs change only when a higher count appears, so they stay untouched when nothing
        // votes.
        if (votes[top] > best) {
            best = votes[top];
            *angle = ang;
            *distance = distMin + (top + 0.5) * dd;
        }
    }
    // A single vote counts as no line and 0 is returned, though the outputs may already hold that
    // answer.
    return best >= 2 ? best : 0;
}

template <class T>
int HoughCircle(const CPt2D<T>* pts, int n, double xMin, double xMax, int xBins, double yMin, double yMax,
                int yBins, double rMin, double rMax, int rBins, CPt2D<double>* centre, double* radius)
{
    // NaN or infinite radius limits give no result.
    if (!std::isfinite(rMin) || !std::isfinite(rMax)) return 0;
    if (rMin >= rMax || rMax <= 0) return 0;
    if (xBins < 1) xBins = 1;
    if (yBins < 1) yBins = 1;
    if (rBins < 1) rBins = 1;
    const double dx = (xMax - xMin) / xBins;
    const double dy = (yMax - yMin) / yBins;
    const double dr = (rMax - rMin) / rBins;
    const double rc0 = rMin + dr / 2;
    // Squared limits let points be rejected before any square root.
    const double rMin2 = rMin * rMin, rMax2 = rMax * rMax;

    std::vector<int> votes(rBins);
    int best = 0;
    double cy = yMin + dy / 2;
    for (int j = 0; j < yBins; ++j, cy += dy) {
        int reach = 0;
        for (int i = 0; i < n; ++i) {
            const double ey = cy - pts[i].y;
            // A point whose vertical gap to this row reaches rMax cannot vote for any centre in
            // it, so reach bounds what the row can score.
            if (ey * ey < rMax2) ++reach;
        }
        // Scaled votes never exceed the points in range, so a row whose reach is no more than best
        // cannot beat it and is skipped.
        if (!(reach > best)) continue;

        double cx = xMin + dx / 2;
        for (int i = 0; i < xBins; ++i, cx += dx) {
            std::fill(votes.begin(), votes.end(), 0);
            for (int p = 0; p < n; ++p) {
                const double ey = cy - pts[p].y, ex = cx - pts[p].x;
                const double d2 = ey * ey + ex * ex;
                if (!(rMin2 <= d2 && d2 < rMax2)) continue;
                const int bin = BinOf((std::sqrt(d2) - rMin) / dr, rBins);
                if (bin >= 0) ++votes[bin];
            }
            // Scales each bin by rc0 over the radius at its centre, then rounds after adding 0.5;
            // with rMin 0, rMax 10 and 5 bins, dr = 2 and rc0 = 1, so 10 votes in bin 2 (radius 5)
            // scale to 2 before rounding.
            for (int k = 0; k < rBins; ++k) votes[k] = ToInt(votes[k] * rc0 / (k * dr + rc0) + 0.5);
            int top = 0;
            for (int k = 1; k < rBins; ++k)
                if (votes[k] > votes[top]) top = k;
            if (votes[top] > best) {
                best = votes[top];
                *centre = CPt2D<double>(cx, cy);
                *radius = rMin + (top + 0.5) * dr;
            }
        }
    }
    // Fewer than three votes count as no circle, though centre and radius may already be written.
    return best >= 3 ? best : 0;
}

// Only these instantiations exist for other files to link.
template bool FitLine<double>(const CPt2D<double>*, int, double*, double*);
template bool FitLine<double>(const CPt2D<double>*, int, double*, double*, double*);
template bool FitCircle<int>(const CPt2D<int>*, int, CPt2D<double>*, double*);
template bool FitCircle<double>(const CPt2D<double>*, int, CPt2D<double>*, double*);
template bool FitEllipse<int>(const CPt2D<int>*, int, double*);
template bool FitPolynomialCurve<int>(const CPt2D<int>*, int, int, std::vector<double>*);
template bool FitPolynomialCurve<double>(const CPt2D<double>*, int, int, std::vector<double>*);
template bool FitGauss<int>(const CPt2D<int>*, int, double*, double*, double*);
template int HoughLine<double>(const CPt2D<double>*, int, double, double, int, double, double, int, double*,
                               double*);
template int HoughCircle<int>(const CPt2D<int>*, int, double, double, int, double, double, int, double,
                              double, int, CPt2D<double>*, double*);

} // namespace VOQ
