// Sparse linear least squares by conjugate gradients on the normal equations.
//
// The matrix A (nRow x nCol) comes in compressed row form:
//   A      the non-zero values, row after row, in the order of their column indices;
//   pnIdx  first nRow entries: the number of non-zero values of each row; then,
//          row after row, the 0-based column index of each value.
#pragma once

namespace VOQ {

// Validates the compressed row form and the vector sizes that CGLS takes.
// Returns true when consistent; otherwise writes one "[CheckIndexAndDim] ..."
// line to std::cerr and returns false. pnIdx may be null only when nIdxSize
// is 0 (which then fails the count tests).
bool CheckIndexAndDim(int nMatASize, const int* pnIdx, int nIdxSize, int nRow, int nCol, int nVecBSize,
                      int nVecXSize);

// Minimises |A x - b|. x receives nCol values. *pnIter is the iteration limit on
// entry and the number of the last iteration on return (the limit when the limit
// ended the loop, 0 when none ran); *pfTol is the tolerance on entry and the final
// error (norm of the true residual / nRow) on return. Negative limits and
// tolerances are taken by their absolute values. Prints "iter = k\terr = e" per
// iteration on std::cout. The arguments are trusted: validate them with
// CheckIndexAndDim first.
template <class T>
void CGLS(const T* A, const int* pnIdx, int nRow, int nCol, const T* b, T* x, int* pnIter, T* pfTol);

} // namespace VOQ
