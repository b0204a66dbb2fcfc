/*
 * Provides heap-backed vector and matrix containers and the dense linear-algebra routines built on
 * them: singular value decomposition, LU decomposition with back-substitution, Gauss-Jordan
 * inversion, Jacobi eigen-decomposition and Householder QR, plus a shuffled random-number
 * generator. Matrices keep all elements in one contiguous block addressed through row pointers.
 * Every routine works in place on its arguments and reports failure through throwerr, which prints
 * to std::cerr and throws the int 0. ran1 keeps its shuffle table in function statics shared by
 * all callers.
 */
#include "voq/foundation/NR.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <utility>

namespace NR {

// ---------------------------------------------------------------- containers

template <class T> NRVec<T>::NRVec() : nn(0), v(nullptr) {}

// Elements stay uninitialised for built-in T; a non-positive n leaves v null while nn keeps n.
template <class T> NRVec<T>::NRVec(int n) : nn(n), v(n > 0 ? new T[n] : nullptr) {}

template <class T> NRVec<T>::NRVec(const T& a, int n) : nn(n), v(n > 0 ? new T[n] : nullptr)
{
    for (int i = 0; i < n; ++i) v[i] = a;
}

template <class T> NRVec<T>::NRVec(const NRVec& rhs) : nn(rhs.nn), v(rhs.nn > 0 ? new T[rhs.nn] : nullptr)
{
    for (int i = 0; i < nn; ++i) v[i] = rhs.v[i];
}

// Storage is reallocated only when sizes differ, and the new block is allocated before the old one
// is deleted, so a failed allocation leaves *this unchanged.
template <class T> NRVec<T>& NRVec<T>::operator=(const NRVec& rhs)
{
    if (this == &rhs) return *this;
    if (nn != rhs.nn) {
        T* p = rhs.nn > 0 ? new T[rhs.nn] : nullptr;
        delete[] v;
        v = p;
        nn = rhs.nn;
    }
    for (int i = 0; i < nn; ++i) v[i] = rhs.v[i];
    return *this;
}

template <class T> NRVec<T>::~NRVec() { delete[] v; }

template <class T> NRMat<T>::NRMat() : nn(0), mm(0), v(nullptr) {}

// One array of row pointers plus one contiguous block of n*m elements, rows[i] pointing i*m
// elements in. If the block allocation throws, the pointer array is freed and the exception passes
// on; n <= 0 leaves v null.
template <class T> void NRMat<T>::Alloc(int n, int m)
{
    nn = n;
    mm = m;
    v = nullptr;
    if (n <= 0) return;
    const std::size_t cols = m > 0 ? static_cast<std::size_t>(m) : 0;
    T** rows = new T*[n];
    try {
        rows[0] = new T[static_cast<std::size_t>(n) * cols];
    } catch (...) {
        delete[] rows;
        throw;
    }
    for (int i = 1; i < n; ++i) rows[i] = rows[i - 1] + cols;
    v = rows;
}

// Relies on Alloc's layout: v[0] owns the whole element block.
template <class T> void NRMat<T>::Free()
{
    if (v != nullptr) {
        delete[] v[0];
        delete[] v;
    }
    v = nullptr;
}

template <class T> NRMat<T>::NRMat(int n, int m) { Alloc(n, m); }

template <class T> NRMat<T>::NRMat(const T& a, int n, int m)
{
    Alloc(n, m);
    for (int i = 0; i < nn; ++i)
        for (int j = 0; j < mm; ++j) v[i][j] = a;
}

template <class T> NRMat<T>::NRMat(const NRMat& rhs)
{
    Alloc(rhs.nn, rhs.mm);
    for (int i = 0; i < nn; ++i)
        for (int j = 0; j < mm; ++j) v[i][j] = rhs.v[i][j];
}

// New storage is built in tmp and swapped in, so tmp's destructor frees the old storage.
template <class T> NRMat<T>& NRMat<T>::operator=(const NRMat& rhs)
{
    if (this == &rhs) return *this;
    if (nn != rhs.nn || mm != rhs.mm) {
        NRMat tmp(rhs.nn, rhs.mm);
        std::swap(nn, tmp.nn);
        std::swap(mm, tmp.mm);
        std::swap(v, tmp.v);
    }
    for (int i = 0; i < nn; ++i)
        for (int j = 0; j < mm; ++j) v[i][j] = rhs.v[i][j];
    return *this;
}

template <class T> NRMat<T>::~NRMat() { Free(); }

// The member templates are defined only in this file, so these explicit instantiations supply the
// element types other files can use.
template class NRVec<double>;
template class NRVec<int>;
template class NRVec<bool>;
template class NRMat<double>;

// ---------------------------------------------------------------- error rule

void throwerr(const char* msg)
{
    std::cerr << msg << '\n';
    std::cerr.flush();
    // Callers detect every failure of these routines by catching int.
    throw int(0);
}

namespace {

// |a| carrying the sign of b (b >= 0 counts as positive).
inline double WithSignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Plane rotation of two columns p and q of a matrix over rows 0..rows-1:
// (x, y) -> (x c + y s, y c - x s).
inline void RotateColumns(NRMat<double>& a, int rows, int p, int q, double c, double s)
{
    for (int r = 0; r < rows; ++r) {
        const double x = a[r][p];
        const double y = a[r][q];
        a[r][p] = x * c + y * s;
        a[r][q] = y * c - x * s;
    }
}

} // namespace

// ---------------------------------------------------------------- pythag

double pythag(double a, double b)
{
    // Dividing the smaller magnitude by the larger keeps the square from overflowing: a = 3e200, b
    // = 4e200 gives r = 0.75 and 4e200 * 1.25 = 5e200. Both zero returns 0 instead of dividing 0
    // by 0.
    const double p = std::fabs(a);
    const double q = std::fabs(b);
    if (p > q) {
        const double r = q / p;
        return p * std::sqrt(1.0 + r * r);
    }
    if (q == 0.0) return 0.0;
    const double r = p / q;
    return q * std::sqrt(1.0 + r * r);
}

// ---------------------------------------------------------------- svdcmp

void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v)
{
    // Replaces a (m x n) by U, writes the n singular values to w and V itself (not transposed) to
    // v (n x n). The values end non-negative but unsorted; 30 passes without convergence for one
    // value throw.
    const int m = a.nrows();
    const int n = a.ncols();
    NRVec<double> e(0.0, n); // superdiagonal of the bidiagonal form; e[0] stays 0
    double anorm = 0.0;

    // Householder reduction to upper bidiagonal form. Each reflection works on
    // its part of a column or row divided by the part's sum of absolute values
    // and keeps its vector, scaled back, in that part of a.
    double rowG = 0.0;     // diagonal value left by the previous row reflection
    double rowScale = 0.0; // and that reflection's scale
    for (int i = 0; i < n; ++i) {
        e[i] = rowScale * rowG;

        double colG = 0.0;
        double colScale = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k) colScale += std::fabs(a[k][i]);
            if (colScale != 0.0) {
                double ss = 0.0;
                for (int k = i; k < m; ++k) {
                    a[k][i] /= colScale;
                    ss += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                // The sign opposite to f keeps f - colG free of cancellation; h is then -(|f|
                // sqrt(ss) + ss), negative whenever ss > 0.
                colG = -WithSignOf(std::sqrt(ss), f);
                const double h = f * colG - ss;
                a[i][i] = f - colG;
                for (int j = i + 1; j < n; ++j) {
                    double dot = 0.0;
                    for (int k = i; k < m; ++k) dot += a[k][i] * a[k][j];
                    const double t = dot / h;
                    for (int k = i; k < m; ++k) a[k][j] += t * a[k][i];
                }
                for (int k = i; k < m; ++k) a[k][i] *= colScale;
            }
        }
        // The rescaled diagonal value; zero when that column part was all zero.
        w[i] = colScale * colG;

        rowG = 0.0;
        rowScale = 0.0;
        // A row reflection is needed only while columns remain to the right of the superdiagonal.
        if (i + 1 <= m && i + 1 != n) {
            for (int k = i + 1; k < n; ++k) rowScale += std::fabs(a[i][k]);
            if (rowScale != 0.0) {
                double ss = 0.0;
                for (int k = i + 1; k < n; ++k) {
                    a[i][k] /= rowScale;
                    ss += a[i][k] * a[i][k];
                }
                const double f = a[i][i + 1];
                rowG = -WithSignOf(std::sqrt(ss), f);
                const double h = f * rowG - ss;
                a[i][i + 1] = f - rowG;
                for (int k = i + 1; k < n; ++k) e[k] = a[i][k] / h; // e[k > i] is free until its turn
                for (int j = i + 1; j < m; ++j) {
                    double dot = 0.0;
                    for (int k = i + 1; k < n; ++k) dot += a[j][k] * a[i][k];
                    for (int k = i + 1; k < n; ++k) a[j][k] += dot * e[k];
                }
                for (int k = i + 1; k < n; ++k) a[i][k] *= rowScale;
            }
        }
        // anorm, the largest |w| + |e|, is the yardstick for negligible below.
        anorm = std::fmax(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    }

    // Right-hand transformations into v, from the last one back.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            const double g = e[i + 1]; // scale times the reflection's diagonal value
            if (g != 0.0) {
                // Two divisions instead of one product avoid underflow.
                for (int j = i + 1; j < n; ++j) v[j][i] = (a[i][j] / a[i][i + 1]) / g;
                for (int j = i + 1; j < n; ++j) {
                    double dot = 0.0;
                    for (int k = i + 1; k < n; ++k) dot += a[i][k] * v[k][j];
                    for (int k = i + 1; k < n; ++k) v[k][j] += dot * v[k][i];
                }
            }
            for (int j = i + 1; j < n; ++j) {
                v[i][j] = 0.0;
                v[j][i] = 0.0;
            }
        }
        v[i][i] = 1.0;
    }

    // Left-hand transformations into a, which becomes U.
    for (int i = (m < n ? m : n) - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) a[i][j] = 0.0;
        if (w[i] != 0.0) {
            const double gi = 1.0 / w[i];
            for (int j = i + 1; j < n; ++j) {
                double dot = 0.0;
                for (int k = i + 1; k < m; ++k) dot += a[k][i] * a[k][j];
                const double t = (dot / a[i][i]) * gi;
                for (int k = i; k < m; ++k) a[k][j] += t * a[k][i];
            }
            for (int k = i; k < m; ++k) a[k][i] *= gi;
        } else {
            // A zero singular value leaves a zero column, turned into a unit column by the
            // following line.
            for (int k = i; k < m; ++k) a[k][i] = 0.0;
        }
        a[i][i] += 1.0;
    }

    // Diagonalisation of the bidiagonal form, one singular value at a time.
    auto negligible = [anorm](double x) { return std::fabs(x) + anorm == anorm; };
    for (int k = n - 1; k >= 0; --k) {
        for (int pass = 1; pass <= 30; ++pass) {
            // Split search: the block l..k is unreduced.
            int l = k;
            bool cancel = true;
            for (; l >= 0; --l) {
                // e[0] is always 0; testing l = 0 by index also keeps a matrix of
                // not-a-number values from reading w[-1].
                if (l == 0 || negligible(e[l])) {
                    cancel = false;
                    break;
                }
                if (negligible(w[l - 1])) break;
            }
            if (cancel) {
                // w[l - 1] is negligible: chase e[l] out with rotations on a's columns.
                const int nm = l - 1;
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f)) break;
                    const double g = w[i];
                    const double h = pythag(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    RotateColumns(a, m, nm, i, c, s);
                }
            }
            const double z = w[k];
            // w[k] has converged; a negative value is made positive by flipping V's column k,
            // which keeps U diag(w) V^T unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            if (pass == 30) throwerr("no convergence in 30 svdcmp iterations");

            // One implicitly shifted QR step on l..k, the shift from the trailing
            // 2 x 2 minor.
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            // The shift comes from the trailing 2 x 2 minor built from w[k-1], w[k], e[k-1] and
            // e[k].
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            // Chasing the bulge down the block: each j rotates V's columns j, i and then U's
            // columns j, i.
            for (int j = l; j < k; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                double r = pythag(f, h);
                e[j] = r;
                c = f / r;
                s = h / r;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(v, n, j, i, c, s);
                r = pythag(f, h);
                w[j] = r;
                if (r != 0.0) { // otherwise the previous rotation stays in use
                    c = f / r;
                    s = h / r;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(a, m, j, i, c, s);
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
}

// ---------------------------------------------------------------- ludcmp / lubksb

void ludcmp(NRMat<double>& a, NRVec<int>& indx, double& d)
{
    // Crout decomposition with implicit scaled partial pivoting: a is replaced by L (unit
    // diagonal, not stored) and U, indx records each row exchange and d becomes +1 or -1 with the
    // exchange parity. A zero row throws.
    const int n = a.nrows();
    d = 1.0;
    NRVec<double> scale(n);
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::fmax(big, std::fabs(a[i][j]));
        if (big == 0.0) throwerr("Singular matrix in routine ludcmp");
        // Pivot merit is taken relative to each row's largest element, so row scaling does not
        // steer the choice.
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double merit = scale[i] * std::fabs(sum);
            if (merit >= big) { // ties: the later row
                big = merit;
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 0; k < n; ++k) std::swap(a[pivot][k], a[j][k]);
            d = -d;
            // Row j's scale is no longer needed, so only the moved row's scale is kept.
            scale[pivot] = scale[j];
        }
        indx[j] = pivot;
        // A zero pivot is replaced by 1e-20 so the division proceeds for a singular matrix.
        if (a[j][j] == 0.0) a[j][j] = 1e-20;
        if (j != n - 1) {
            const double inv = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
        }
    }
}

// Solves A x = b with the output of ludcmp, overwriting b with x; a and indx are unchanged, so one
// decomposition serves any number of right-hand sides.
void lubksb(const NRMat<double>& a, const NRVec<int>& indx, NRVec<double>& b)
{
    const int n = a.nrows();
    int first = -1; // first index with a non-zero value
    for (int i = 0; i < n; ++i) {
        const int ip = indx[i];
        double sum = b[ip];
        // The row exchanges recorded by ludcmp are undone on b in the same order.
        b[ip] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// ---------------------------------------------------------------- gaussj

void gaussj(NRMat<double>& a, NRMat<double>& b)
{
    // Gauss-Jordan elimination with full pivoting: a is replaced by its inverse and each of b's m
    // columns by the solution for that right-hand side.
    const int n = a.nrows();
    const int m = b.ncols();
    NRVec<int> used(0, n); // how often each column has been the pivot column
    NRVec<int> rowOf(n);
    NRVec<int> colOf(n);
    for (int step = 0; step < n; ++step) {
        double big = 0.0;
        int prow = -1;
        int pcol = -1;
        for (int j = 0; j < n; ++j) {
            if (used[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (used[k] != 0) continue;
                const double mag = std::fabs(a[j][k]);
                // Starting big at 0 with >= lets an all-zero matrix still pick a candidate, which
                // then fails the zero-pivot test.
                if (mag >= big) { // ties: the last candidate in scan order
                    big = mag;
                    prow = j;
                    pcol = k;
                }
            }
        }
        if (prow < 0) throwerr("gaussj: Singular Matrix"); // only not-a-number candidates
        ++used[pcol];
        // The pivot is brought onto the diagonal by a row exchange, recorded for the column
        // exchange at the end.
        if (prow != pcol) {
            for (int l = 0; l < n; ++l) std::swap(a[prow][l], a[pcol][l]);
            for (int l = 0; l < m; ++l) std::swap(b[prow][l], b[pcol][l]);
        }
        rowOf[step] = prow;
        colOf[step] = pcol;
        if (a[pcol][pcol] == 0.0) throwerr("gaussj: Singular Matrix");
        const double inv = 1.0 / a[pcol][pcol];
        // Setting the pivot to 1 before scaling leaves inv in its place, which builds the inverse
        // inside a.
        a[pcol][pcol] = 1.0;
        for (int l = 0; l < n; ++l) a[pcol][l] *= inv;
        for (int l = 0; l < m; ++l) b[pcol][l] *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == pcol) continue;
            const double f = a[r][pcol];
            // Zeroing before the subtraction leaves -f * inv in column pcol, the inverse's entry.
            a[r][pcol] = 0.0;
            for (int l = 0; l < n; ++l) a[r][l] -= a[pcol][l] * f;
            for (int l = 0; l < m; ++l) b[r][l] -= b[pcol][l] * f;
        }
    }
    // Undo the column order implied by the row exchanges.
    for (int step = n - 1; step >= 0; --step) {
        if (rowOf[step] == colOf[step]) continue;
        for (int r = 0; r < n; ++r) std::swap(a[r][rowOf[step]], a[r][colOf[step]]);
    }
}

// ---------------------------------------------------------------- jacobi

void jacobi(NRMat<double>& a, NRVec<double>& d, NRMat<double>& v, int& nrot)
{
    // Cyclic Jacobi rotations on the symmetric n x n matrix a: its strict upper triangle is
    // overwritten, the diagonal is left as it was, d receives the eigenvalues (unsorted), v the
    // eigenvectors as columns and nrot the rotation count. 50 sweeps without convergence throw.
    const int n = d.size();
    NRVec<double> b(n);
    // z gathers each sweep's changes to the diagonal and b holds the diagonal at the sweep's
    // start; folding them at the sweep's end limits rounding in d.
    NRVec<double> z(0.0, n);
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) v[p][q] = 0.0;
        v[p][p] = 1.0;
        b[p] = a[p][p];
        d[p] = a[p][p];
    }
    nrot = 0;

    // Rotation of the pair (x, y) = (m[i][j], m[k][l]).
    auto rotate = [](NRMat<double>& mat, int i, int j, int k, int l, double s, double tau) {
        const double g = mat[i][j];
        const double h = mat[k][l];
        mat[i][j] = g - s * (h + g * tau);
        mat[k][l] = h + s * (g - h * tau);
    };

    for (int sweep = 1; sweep <= 50; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) off += std::fabs(a[p][q]);
        if (off == 0.0) return;
        // The first three sweeps rotate only entries above a fifth of the mean off-diagonal
        // magnitude: n = 4, off = 8 gives 0.1.
        const double thresh = sweep < 4 ? 0.2 * off / (n * n) : 0.0;

        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // After four sweeps an entry too small to change |d[p]| or |d[q]| even when
                // multiplied by 100 is set to zero without a rotation.
                if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0;
                } else if (std::fabs(a[p][q]) > thresh) {
                    double h = d[q] - d[p];
                    double t;
                    // When h dwarfs a[p][q], t is taken as a[p][q] / h, which avoids squaring a
                    // huge theta.
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[p][q] / h;
                    } else {
                        const double theta = h / (2.0 * a[p][q]);
                        // The smaller root of t^2 + 2 theta t - 1 = 0, so the rotation angle stays
                        // at most 45 degrees.
                        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                        if (theta < 0.0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(1.0 + t * t);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * a[p][q];
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a[p][q] = 0.0;
                    // The three ranges of j visit only upper-triangle elements, so the lower
                    // triangle is never read.
                    for (int j = 0; j < p; ++j) rotate(a, j, p, j, q, s, tau);
                    for (int j = p + 1; j < q; ++j) rotate(a, p, j, j, q, s, tau);
                    for (int j = q + 1; j < n; ++j) rotate(a, p, j, q, j, s, tau);
                    for (int j = 0; j < n; ++j) rotate(v, j, p, j, q, s, tau);
                    ++nrot;
                }
            }
        }
        for (int p = 0; p < n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0;
        }
    }
    throwerr("Too many iterations in routine jacobi");
}

// ---------------------------------------------------------------- qrdcmp

void qrdcmp(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing)
{
    // Householder QR of the n x n matrix a: the upper triangle above the diagonal keeps R, d its
    // diagonal, the lower part and diagonal the reflection vectors, and c their normalising
    // constants. sing flags a zero column or final diagonal, but the decomposition still runs to
    // the end.
    const int n = a.nrows();
    sing = false;
    for (int k = 0; k < n - 1; ++k) {
        double scale = 0.0;
        for (int i = k; i < n; ++i) scale = std::fmax(scale, std::fabs(a[i][k]));
        if (scale == 0.0) {
            sing = true;
            c[k] = 0.0;
            d[k] = 0.0;
            continue;
        }
        double ss = 0.0;
        for (int i = k; i < n; ++i) {
            a[i][k] /= scale;
            ss += a[i][k] * a[i][k];
        }
        // The sign matching a[k][k] avoids cancellation in the addition.
        const double sigma = WithSignOf(std::sqrt(ss), a[k][k]);
        a[k][k] += sigma;
        c[k] = sigma * a[k][k];
        d[k] = -scale * sigma;
        for (int j = k + 1; j < n; ++j) {
            double dot = 0.0;
            for (int i = k; i < n; ++i) dot += a[i][k] * a[i][j];
            const double tau = dot / c[k];
            for (int i = k; i < n; ++i) a[i][j] -= tau * a[i][k];
        }
    }
    // The last column needs no reflection, so its diagonal element is R's directly.
    d[n - 1] = a[n - 1][n - 1];
    if (d[n - 1] == 0.0) sing = true;
}

// ---------------------------------------------------------------- ran1

namespace {

constexpr int kIA = 16807;
constexpr int kIM = 2147483647;
constexpr int kIQ = 127773; // kIM / kIA
constexpr int kIR = 2836;   // kIM % kIA
constexpr int kTable = 32;
// Maps a value in 1..kIM-1 to a table index: kDiv = 67108864, and 2147483646 / 67108864 = 31.
constexpr int kDiv = 1 + (kIM - 1) / kTable;
constexpr double kScale = 1.0 / kIM;
// Caps the result just below 1; results always exceed 0.
constexpr double kLargest = 1.0 - 3e-16;

// One step s -> 16807 s mod (2^31 - 1), without overflow (Schrage).
inline void Step(int& s)
{
    // Both terms stay below kIM, so no intermediate overflows; from s = 1, k = 0 and the result is
    // 16807.
    const int k = s / kIQ;
    s = kIA * (s - k * kIQ) - kIR * k;
    if (s < 0) s += kIM;
}

} // namespace

double ran1(int& idum)
{
    // Shared by every caller of ran1, so interleaved sequences affect each other.
    static NRVec<int> table(kTable);
    static int last = 0;
    // Reseeds when idum <= 0 or on the first call: a negative idum seeds with its magnitude, 0
    // with 1.
    if (idum <= 0 || last == 0) {
        if (idum == INT_MIN)
            idum = 1; // 2^31 is 1 modulo 2^31 - 1, and -INT_MIN does not exist
        else
            idum = idum < 0 ? -idum : 1;
        // Forty steps: the first eight are discarded and the next 32 fill the table.
        for (int j = kTable + 7; j >= 0; --j) {
            Step(idum);
            if (j < kTable) table[j] = idum;
        }
        last = table[0];
    }
    Step(idum);
    // The previous output chooses the slot; that slot's value is returned and replaced by the new
    // step, so the caller must keep passing the same idum.
    const int j = last / kDiv;
    last = table[j];
    table[j] = idum;
    const double r = kScale * last;
    return r < kLargest ? r : kLargest;
}

} // namespace NR
