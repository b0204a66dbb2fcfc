/*
 * Implements the header's small numerics as free functions and templates that share no state. The
 * two matrix inverses copy their input into NR matrices of double and hand them to ludcmp/lubksb
 * or svdcmp. They turn the int those routines throw into a false return and write dst only after
 * every check has passed. The label-table helpers FindRoot and Relink walk parent chains two links
 * at a time, and UpdateTable calls them on both labels. The explicit instantiations at the end are
 * the only template instances that other files can link to.
 */
#include "voq/foundation/Numerics.h"

#include <cmath>
#include <cstdlib>

#include "voq/foundation/NR.h"

namespace VOQ {

namespace {

// hi - lo in the instance's own type, then widened.
template <class T> double Span(T lo, T hi)
{
    // The difference is rounded in T before widening, so for float the bin width is the width of
    // the float difference.
    const T d = hi - lo;
    return static_cast<double>(d);
}

} // namespace

template <class T> T Percentile(const int* hist, int nb, T lo, T hi, int total, double p)
{
    if (!(p >= 0.0)) p = 0.0; // also a fraction that is not a number
    if (p > 1.0) p = 1.0;
    // Bin i is centred at lo + i * w.
    const double w = Span(lo, hi) / (nb - 1);
    const double low = static_cast<double>(lo);
    // f is the target count total * p, rounded half up. The scan starts from the end nearer to f:
    // the low end when f is below half of total.
    const long long f = static_cast<long long>(total * p + 0.5);
    double r;
    // Low-end scan: i counts the bins used until their sum s reaches f. With lo 0, hi 4, nb 5 (so
    // w 1), hist {2,3,0,0,0}, total 5 and p 0.2, f is 1. Bin 0 brings s to 2 and i to 1, and since
    // f < s the result is bin 0's upper edge, 0.5. An exact hit f = s gives the centre of bin i.
    if (2 * f < total) {
        int i = 0;
        long long s = 0;
        while (i < nb && s < f) s += hist[i++];
        // All bins were used: the result is half a bin below hi.
        if (i == nb)
            r = static_cast<double>(hi) - w / 2;
        else
            r = low + i * w - (f < s ? w / 2 : 0.0);
    } else {
        // High-end scan: counts are taken off total from the top until at most f remain, and k is
        // then the highest bin left. With hist {0,0,0,3,2} and p 0.8, f is 4; removing bin 4
        // leaves a = 3 < 4, so k = 3 and the result is 3.5. When total is 0 nothing is removed and
        // the result is lo + (nb - 1) w, that is hi.
        int k = nb - 1;
        long long a = total;
        while (k >= 0 && a > f) a -= hist[k--];
        // Every bin was removed: the result is half a bin above lo.
        if (k == -1)
            r = low + w / 2;
        else
            r = low + k * w + (a < f ? w / 2 : 0.0);
    }
    return static_cast<T>(r);
}

template <class T> T NormSq(const T* v, int n)
{
    T s = 0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return s;
}

template <class T> double Distance(const T* a, const T* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const T d = a[i] - b[i];
        const T sq = d * d;
        s += static_cast<double>(sq);
    }
    return std::sqrt(s);
}

template <class T> T Determinant(const T* m)
{
    // Sarrus' rule on the row-major elements m[3 * row + col]: three diagonal products minus three
    // anti-diagonal products.
    return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
           m[1] * m[3] * m[8] - m[0] * m[5] * m[7];
}

template <class S, class D> void MatTranspose(const S* src, int r, int c, D* dst)
{
    // Element (i, j) of src goes to (j, i) of dst, whose rows are r long; each element is
    // converted from S to D.
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) dst[j * r + i] = static_cast<D>(src[i * c + j]);
}

template <class T> void MatProduct(const T* A, int r, int k, const T* B, int c, T* C)
{
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            T s = 0;
            for (int m = 0; m < k; ++m) s += A[i * k + m] * B[m * c + j];
            C[i * c + j] = s;
        }
}

template <class T> bool MatInverse(const T* A, T* dst, int n)
{
    if (n <= 0) return true;
    NR::NRMat<double> a(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = static_cast<double>(A[i * n + j]);
    NR::NRVec<int> indx(n);
    double d;
    // ludcmp throws only for a row of zeros, and that int becomes false.
    try {
        NR::ludcmp(a, indx, d);
    } catch (int) {
        return false;
    }
    // A singular matrix does not always stop the decomposition: an exactly zero
    // pivot is replaced by 1e-20, and rounding often leaves a pivot of 1e-16 or
    // so in place of the zero, as for the rows (1 2 3), (4 5 6), (7 8 9). Either
    // way the "inverse" is huge, so it is checked below by the residual A X - I,
    // which is of order one then and tiny for a matrix that has an inverse.
    NR::NRMat<double> inv(n, n);
    NR::NRVec<double> col(n);
    // Column j of the inverse solves A x = e_j; lubksb reuses the factored a for every column.
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) col[k] = 0.0;
        col[j] = 1.0;
        NR::lubksb(a, indx, col);
        for (int k = 0; k < n; ++k) {
            if (!std::isfinite(col[k])) return false;
            inv[k][j] = col[k];
        }
    }
    // A is read here in its own precision. dst is written only after this check, so dst may be the
    // same array as A.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += static_cast<double>(A[i * n + k]) * inv[k][j];
            if (!(std::fabs(s - (i == j ? 1.0 : 0.0)) <= 1e-3)) return false;
        }
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j) dst[k * n + j] = static_cast<T>(inv[k][j]);
    return true;
}

template <class T> bool MatInverse(const T* A, T* dst, int r, int c)
{
    if (r <= 0 || c <= 0) return true; // nothing to invert or write
    NR::NRMat<double> u(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) u[i][j] = static_cast<double>(A[i * c + j]);
    NR::NRVec<double> w(c);
    NR::NRMat<double> v(c, c);
    try {
        // svdcmp leaves U in u (r x c), the c singular values in w and V in v; a throw because it
        // did not converge becomes false.
        NR::svdcmp(u, w, v);
    } catch (int) {
        return false;
    }
    // The threshold is absolute: for A = diag(2, 1e-7) with r = c = 2, one value lies below it and
    // the call returns false.
    const double tiny = 1e-6;
    int small = 0;
    for (int j = 0; j < c; ++j)
        if (w[j] < tiny) ++small;
    // Up to |r - c| small values are accepted: one for a 3 x 2 matrix, none for a square one.
    if (small > std::abs(r - c)) return false;
    // Column j of V is divided by w[j], or zeroed for a small value, which forms V W+ in place.
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < c; ++j) v[i][j] = w[j] < tiny ? 0.0 : v[i][j] / w[j];
    // dst (c x r) gets the product of V W+ with U^T. A was copied into u first, so dst may alias
    // A.
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < r; ++j) {
            double s = 0.0;
            for (int m = 0; m < c; ++m) s += v[i][m] * u[j][m];
            dst[i * r + j] = static_cast<T>(s);
        }
    return true;
}

void YUV_RGB(unsigned char Y, unsigned char U, unsigned char V, unsigned char* pR, unsigned char* pG,
             unsigned char* pB)
{
    const int c = Y - 16;
    const int d = U - 128;
    const int e = V - 128;
    // The coefficients are the BT.601 factors times 256, and the + 128 rounds the shift. Y 235
    // with U = V = 128 gives (298 * 219 + 128) >> 8 = 255 on each channel; Y 16 gives 0.
    auto clamp = [](int x) { return static_cast<unsigned char>(x < 0 ? 0 : (x > 255 ? 255 : x)); };
    // Right shifts of negative values are arithmetic on every supported compiler.
    *pR = clamp((298 * c + 409 * e + 128) >> 8);
    *pG = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    *pB = clamp((298 * c + 516 * d + 128) >> 8);
}

double Gauss(double x, double v) { return std::exp(x * x / (-2.0 * v)); }

// Chain rule: the derivative of -x^2 / (2 v) is -x / v.
double GaussDx(double x, double v) { return std::exp(x * x / (-2.0 * v)) * (-x) / v; }

int RootsQuadraticEqu(double b, double c, std::vector<double>* pRoots)
{
    pRoots->clear();
    const double d = b * b - 4.0 * c;
    if (d < 0.0) return 0;
    // s takes the sign of b, with b = 0 counted as negative, so b + s sqrt(d) never cancels. The
    // second root comes from the product of the roots, which is c. For b -3, c 2: d is 1, q is 2,
    // and the roots are 2 and 1.
    const double s = b > 0.0 ? 1.0 : -1.0;
    const double q = -(b + s * std::sqrt(d)) / 2.0;
    if (q == 0.0) { // b = c = 0
        pRoots->push_back(0.0);
        pRoots->push_back(0.0);
        return 2;
    }
    pRoots->push_back(q);
    pRoots->push_back(c / q);
    return 2;
}

int RootsCubicEqu(double a, double b, double c, std::vector<double>* pRoots)
{
    pRoots->clear();
    const double pi = 3.14159265358979323846;
    // For x^3 - 6x^2 + 11x - 6: Q = 1/3 and R = 0, so there are three roots; theta = pi/2 and the
    // three cosines give 1, 3 and 2 in that order.
    const double Q = (a * a - 3.0 * b) / 9.0;
    const double R = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double Q3 = Q * Q * Q;
    // Q^3 > R^2 gives three real roots; Q^3 = R^2 exactly takes the one-root branch.
    if (Q3 - R * R > 0.0) {
        double ratio = R / std::sqrt(Q3);
        // Rounding may push the ratio a hair past 1, where acos has no value.
        if (ratio > 1.0) ratio = 1.0;
        if (ratio < -1.0) ratio = -1.0;
        const double theta = std::acos(ratio);
        const double m = -2.0 * std::sqrt(Q);
        pRoots->push_back(m * std::cos(theta / 3.0) - a / 3.0);
        pRoots->push_back(m * std::cos((theta + 2.0 * pi) / 3.0) - a / 3.0);
        pRoots->push_back(m * std::cos((theta - 2.0 * pi) / 3.0) - a / 3.0);
        return 3;
    }
    const double root = std::sqrt(R * R - Q3);
    // The sign is taken out so that pow always gets a non-negative base, since pow of a negative
    // base with exponent 1/3 is NaN.
    const double A = R > 0.0 ? -std::pow(R + root, 1.0 / 3.0) : std::pow(root - R, 1.0 / 3.0);
    // A is 0 only when Q = R = 0, the triple root -a/3; B is then set to 0 instead of 0/0.
    const double B = A != 0.0 ? Q / A : 0.0;
    pRoots->push_back(-a / 3.0 + (A + B));
    return 1;
}

namespace {

// Root of x's chain, looking two links ahead per step. The step count is
// bounded by the table size, so a table with a cycle cannot hang the caller.
int FindRoot(const std::vector<int>& p, int x)
{
    if (p[x] == x) return x;
    x = p[x];
    // For p {0,0,1,2} (chain 3, 2, 1, 0) and x 3: x becomes 2, then y is 1 and z is 0, not yet a
    // root; x becomes 0, then y = z = 0 and 0 is returned. When the guard runs out, x is returned
    // whether or not it is a root.
    for (std::size_t guard = 0; guard <= p.size(); ++guard) {
        const int y = p[x];
        const int z = p[y];
        if (z == y) return y;
        x = z;
    }
    return x;
}

void Relink(std::vector<int>& p, int x, int m)
{
    // Each step points x at m and then jumps to x's old grandparent, so every second entry is
    // relinked. A root r that is reached is set to m, the next jump lands on m, and p[m] = m ends
    // the loop.
    for (std::size_t guard = 0; guard <= p.size() && p[x] != m; ++guard) {
        const int y = p[x];
        p[x] = m;
        x = p[y];
    }
}

} // namespace

void UpdateTable(std::vector<int>& p, int a, int b)
{
    const int ra = FindRoot(p, a);
    const int rb = FindRoot(p, b);
    // The smaller root m becomes the root of the merged class. For p {0,1,1,2}, a 3, b 0: ra is 1
    // and rb is 0. Relink from 3 sets p[3] and p[1] to 0, giving {0,0,1,0}, and Relink from 0
    // stops at once.
    const int m = ra < rb ? ra : rb;
    Relink(p, a, m);
    Relink(p, b, m);
}

template float Percentile<float>(const int*, int, float, float, int, double);
template double Percentile<double>(const int*, int, double, double, int, double);
template float NormSq<float>(const float*, int);
template double Distance<float>(const float*, const float*, int);
template float Determinant<float>(const float*);
template double Determinant<double>(const double*);
template void MatTranspose<float, float>(const float*, int, int, float*);
template void MatProduct<float>(const float*, int, int, const float*, int, float*);
template void MatProduct<double>(const double*, int, int, const double*, int, double*);
template bool MatInverse<float>(const float*, float*, int);
template bool MatInverse<double>(const double*, double*, int);
template bool MatInverse<double>(const double*, double*, int, int);

} // namespace VOQ
