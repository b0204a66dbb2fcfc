// Small shared numerics: histogram percentile, norms and distances of plain
// arrays, 3 x 3 determinant, dense row-major matrix transpose, product and
// inverse, pseudo-inverse, YUV to RGB, Gaussian weights, roots of monic
// quadratics and cubics, and the label equivalence table update.
// All functions are stateless; matrices are row-major arrays.
#pragma once

#include <vector>

namespace VOQ {

// The value below which the fraction p (clamped to 0..1) of the counts of the
// histogram hist (nb >= 2 bins; bin i stands for lo + i * (hi - lo) / (nb - 1))
// lies. total is the caller's count of all samples. Total 0 gives hi.
// Instances: float, double.
template <class T> T Percentile(const int* hist, int nb, T lo, T hi, int total, double p);

// Sum of v[i]^2, accumulated in T; 0 for n <= 0. Instance: float.
template <class T> T NormSq(const T* v, int n);

// Euclidean distance of two n-vectors; differences and squares in T, the sum
// in double; 0 for n <= 0. Instance: float.
template <class T> double Distance(const T* a, const T* b, int n);

// Determinant of the 3 x 3 matrix m (row by row), in T. Instances: float, double.
template <class T> T Determinant(const T* m);

// dst (c x r) = transpose of src (r x c); nothing when r < 1. Instance: float.
template <class S, class D = S> void MatTranspose(const S* src, int r, int c, D* dst);

// C (r x c) = A (r x k) * B (k x c), each element summed in T from 0; nothing
// when r < 1; all zeros when k <= 0. C must not overlap A or B.
// Instances: float, double.
template <class T> void MatProduct(const T* A, int r, int k, const T* B, int c, T* C);

// Inverse of the n x n matrix A into dst (LU decomposition in double). Returns
// false, dst untouched, for a singular matrix: a zero row, or a computed
// inverse X that is not finite or whose residual A X - I exceeds 1e-3 in some
// element (a singular or numerically singular matrix). n = 0 gives true.
// Instances: float, double.
template <class T> bool MatInverse(const T* A, T* dst, int n);

// Pseudo-inverse V W+ U^T (c x r) of the r x c matrix A into dst, singular
// values below 1e-6 treated as 0. Returns false, dst untouched, when the
// decomposition does not converge or more than |r - c| singular values are
// below 1e-6. Instance: double.
template <class T> bool MatInverse(const T* A, T* dst, int r, int c);

// ITU-R BT.601 video-level YUV to RGB, integer form, each channel clamped.
void YUV_RGB(unsigned char Y, unsigned char U, unsigned char V, unsigned char* pR, unsigned char* pG,
             unsigned char* pB);

// exp(x^2 / (-2 v)): unnormalised Gaussian weight of variance v (> 0).
double Gauss(double x, double v);
// Its derivative with respect to x.
double GaussDx(double x, double v);

// Real roots of x^2 + b x + c = 0 into *pRoots (cleared first): 0, or 2 (a
// double root listed twice).
int RootsQuadraticEqu(double b, double c, std::vector<double>* pRoots);

// Real roots of x^3 + a x^2 + b x + c = 0 into *pRoots (cleared first): 3
// distinct roots, or 1 (repeated roots are reported once).
int RootsCubicEqu(double a, double b, double c, std::vector<double>* pRoots);

// Merges the classes of labels a and b in the equivalence table p (p[x] is the
// parent of x; a root has p[x] = x): both roots and every second entry of the
// two chains then point to the smaller root. Both labels must be valid
// indices and every chain must end in a root.
void UpdateTable(std::vector<int>& p, int a, int b);

} // namespace VOQ
