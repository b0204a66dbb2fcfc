/*
 * Solves the least-squares problem of a sparse matrix A by conjugate gradients on the normal
 * equations. A holds each row's stored values in turn, and pnIdx holds first the nRow counts of
 * values per row, then the column of every value in the same order. CheckIndexAndDim tests that
 * layout and the vector sizes, and CGLS relies on it. CGLS starts x at zero and runs at most
 * *pnIter steps, stopping early once the residual error falls to *pfTol. It writes the steps taken
 * and the last error back through the same pointers and prints one line per step to standard
 * output.
 */
#include "voq/foundation/CGLS.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace VOQ {

// The tests run in order and each failure prints one message. Example: a 2 x 3 matrix with rows of
// 2 and 1 values has pnIdx = {2, 1, 0, 2, 1}, so nIdxSize is 5 and nMatASize is 3.
bool CheckIndexAndDim(int nMatASize, const int* pnIdx, int nIdxSize, int nRow, int nCol, int nVecBSize,
                      int nVecXSize)
{
    if (nRow <= 0 || nCol <= 0) {
        std::cerr << "[CheckIndexAndDim] nRow and/or nCol <= 0.\n";
        return false;
    }
    if (nRow != nVecBSize || nCol != nVecXSize) {
        // When both sizes differ, only the nVecBSize mismatch is reported.
        if (nRow == nVecBSize)
            std::cerr << "[CheckIndexAndDim] nVecXSize != nCol.\n";
        else
            std::cerr << "[CheckIndexAndDim] nVecBSize != nRow.\n";
        return false;
    }
    if (nIdxSize < nRow || pnIdx == nullptr) {
        std::cerr << "[CheckIndexAndDim] nIdxSize < nRow.\n";
        return false;
    }
    // A negative row count would make the total meaningless and let the solver
    // walk backwards through the index array.
    long long total = 0;
    for (int i = 0; i < nRow; ++i) {
        if (pnIdx[i] < 0) {
            std::cerr << "[CheckIndexAndDim] pnIdx[" << i << "] < 0.\n";
            return false;
        }
        total += pnIdx[i];
    }
    if (static_cast<long long>(nMatASize) != total) {
        std::cerr << "[CheckIndexAndDim] nMatASize != total elements.\n";
        return false;
    }
    if (static_cast<long long>(nIdxSize) != static_cast<long long>(nRow) + total) {
        std::cerr << "[CheckIndexAndDim] nIdxSize != nRow + total elements.\n";
        return false;
    }
    // The entries past the row counts are column indices and must lie in 0 .. nCol - 1.
    for (int i = nRow; i < nIdxSize; ++i) {
        if (pnIdx[i] >= nCol) {
            std::cerr << "[CheckIndexAndDim] pnIdx[" << i << "] >= nCol.\n";
            return false;
        }
        if (pnIdx[i] < 0) {
            std::cerr << "[CheckIndexAndDim] pnIdx[" << i << "] < 0.\n";
            return false;
        }
    }
    return true;
}

namespace {

// out = A v (nRow values).
template <class T> void MulA(const T* A, const int* pnIdx, int nRow, const T* v, T* out)
{
    // The column indices start after the row counts, and A and col move on by each row's count
    // together.
    const int* col = pnIdx + nRow;
    for (int i = 0; i < nRow; ++i) {
        T sum = 0;
        for (int k = 0; k < pnIdx[i]; ++k) sum += A[k] * v[col[k]];
        out[i] = sum;
        A += pnIdx[i];
        col += pnIdx[i];
    }
}

// out = A^T v (nCol values), accumulated row by row.
template <class T> void MulAt(const T* A, const int* pnIdx, int nRow, int nCol, const T* v, T* out)
{
    // out must start at zero, since every row adds its share with +=.
    for (int j = 0; j < nCol; ++j) out[j] = 0;
    const int* col = pnIdx + nRow;
    for (int i = 0; i < nRow; ++i) {
        for (int k = 0; k < pnIdx[i]; ++k) out[col[k]] += A[k] * v[i];
        A += pnIdx[i];
        col += pnIdx[i];
    }
}

template <class T> T SumSq(const std::vector<T>& v)
{
    T s = 0;
    for (T e : v) s += e * e;
    return s;
}

} // namespace

template <class T>
void CGLS(const T* A, const int* pnIdx, int nRow, int nCol, const T* b, T* x, int* pnIter, T* pfTol)
{
    // The most negative int has no absolute value in an int; the largest limit
    // stands in for it.
    if (*pnIter < 0) *pnIter = *pnIter == INT_MIN ? INT_MAX : -*pnIter;
    if (*pfTol < 0) *pfTol = -*pfTol;
    const int limit = *pnIter;
    const T tol = *pfTol;

    // The start state is x = 0, r = b, s = A^T r, p = s and q = A p.
    for (int j = 0; j < nCol; ++j) x[j] = 0;
    std::vector<T> r(b, b + nRow), s(nCol), p, q(nRow), v(nRow);
    MulAt(A, pnIdx, nRow, nCol, r.data(), s.data());
    p = s;
    MulA(A, pnIdx, nRow, p.data(), q.data());

    T err = FLT_MAX;
    // A tolerance that is infinite or NaN returns at once, with x zero, 0 steps and error FLT_MAX.
    if (!(tol < FLT_MAX)) {
        *pnIter = 0;
        *pfTol = err;
        return;
    }
    int k = 1;
    int last = 0;
    for (; k <= limit; ++k) {
        last = k;
        const T gamma = SumSq(s);
        const T delta = SumSq(q);
        // When A p is zero the step length is undefined, so the loop stops with x unchanged while
        // this step is still counted.
        if (delta == 0) break;
        const T alpha = gamma / delta;
        for (int j = 0; j < nCol; ++j) x[j] += alpha * p[j];

        MulA(A, pnIdx, nRow, x, v.data());
        T ss = 0;
        for (int i = 0; i < nRow; ++i) {
            const T d = std::fabs(v[i] - b[i]);
            ss += d * d;
        }
        // err is the root of the summed squared residuals divided by nRow. Residuals 3 and 4 with
        // nRow = 2 give sqrt(25) / 2 = 2.5.
        err = static_cast<T>(std::sqrt(static_cast<double>(ss)) / nRow);
        std::cout << "iter = " << k << "\terr = " << err << std::endl;
        // A zero gamma means A^T r was already zero, so the normal equations were solved before
        // this step.
        if (gamma == 0 || err <= tol) break;

        // r follows the recurrence r -= alpha A p rather than being recomputed as b - A x.
        for (int i = 0; i < nRow; ++i) r[i] -= alpha * q[i];
        MulAt(A, pnIdx, nRow, nCol, r.data(), s.data());
        const T beta = SumSq(s) / gamma;
        for (int j = 0; j < nCol; ++j) p[j] = s[j] + beta * p[j];
        MulA(A, pnIdx, nRow, p.data(), q.data());
    }
    *pnIter = last;
    *pfTol = err;
}

// Only the float form is instantiated, so any other element type needs its own instantiation here.
template void CGLS<float>(const float*, const int*, int, int, const float*, float*, int*, float*);

} // namespace VOQ
