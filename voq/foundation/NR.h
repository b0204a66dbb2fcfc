// Dense linear-algebra kernels and a uniform random generator.
//
// Indices are zero-based; a matrix element is a[i][j] (row i, column j); all
// arithmetic is in double. The routines never resize their arguments: every
// vector and matrix must already have the shape stated for it. Work vectors
// live only during a call.
//
// Errors: a routine that fails calls throwerr, which writes its message and a
// line end to std::cerr and throws an int of value 0. Library code that calls
// these routines catches the exception and reports its own failure.
#pragma once

namespace NR {

// Vector of n elements in one owned array (instances: double, int, bool).
template <class T> class NRVec {
public:
    NRVec();
    explicit NRVec(int n);              // n elements, not initialised
    NRVec(const T& a, int n);           // n elements, all a
    NRVec(const NRVec& rhs);            // deep copy
    NRVec& operator=(const NRVec& rhs); // deep copy; takes rhs's size
    ~NRVec();

    T& operator[](int i) { return v[i]; } // no bounds check
    const T& operator[](int i) const { return v[i]; }
    int size() const { return nn; }

private:
    int nn;
    T* v;
};

// Row-major matrix: all rows x cols elements in one block, with a table of row
// pointers; a[i] is row i and a[i][j] the element (instance: double).
template <class T> class NRMat {
public:
    NRMat();
    NRMat(int n, int m);                // n rows, m columns, not initialised
    NRMat(const T& a, int n, int m);    // all elements a
    NRMat(const NRMat& rhs);            // deep copy
    NRMat& operator=(const NRMat& rhs); // deep copy; takes rhs's shape
    ~NRMat();

    T* operator[](int i) { return v[i]; } // row pointer, no bounds check
    const T* operator[](int i) const { return v[i]; }
    int nrows() const { return nn; }
    int ncols() const { return mm; }

private:
    void Alloc(int n, int m);
    void Free();
    int nn;
    int mm;
    T** v;
};

// The error rule: writes msg and a line end to std::cerr, flushes, and throws
// the int 0. Never returns.
[[noreturn]] void throwerr(const char* msg);

// Singular value decomposition A = U diag(w) V^T of an m x n matrix a
// (m, n >= 1). a receives U (m x n), w the n singular values (non-negative, in
// the order the iteration leaves them: not sorted), v the n x n matrix V (not
// transposed). Throws after "no convergence in 30 svdcmp iterations".
void svdcmp(NRMat<double>& a, NRVec<double>& w, NRMat<double>& v);

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double pythag(double a, double b);

// LU factorisation with implicit partial pivoting of the n x n matrix a
// (n = its row count). a receives L (unit diagonal, not stored) below and U on
// and above the diagonal of the row-permuted matrix; indx (n) the pivot row of
// each step; d +1 or -1 by the parity of the interchanges. A matrix with a row
// of zeros throws ("Singular matrix in routine ludcmp") before anything but d
// changes; a zero pivot elsewhere is replaced by 1e-20 and the factorisation
// goes on.
void ludcmp(NRMat<double>& a, NRVec<int>& indx, double& d);

// Solves A x = b with the output of ludcmp; b (n) is replaced by x. a and
// indx are unchanged and serve further right-hand sides.
void lubksb(const NRMat<double>& a, const NRVec<int>& indx, NRVec<double>& b);

// Gauss-Jordan elimination with full pivoting: a (n x n) is replaced by its
// inverse, b (n x m, m may be 0) by the solutions of A X = B. Throws
// ("gaussj: Singular Matrix") when a chosen pivot is exactly 0.
void gaussj(NRMat<double>& a, NRMat<double>& b);

// Eigen-decomposition of the symmetric n x n matrix a by cyclic Jacobi
// rotations (n = the size of d). d receives the eigenvalues (not sorted), the
// columns of v the normalised eigenvectors, nrot the number of rotations. The
// elements of a above the diagonal are destroyed; the diagonal and the lower
// triangle are not changed. Throws ("Too many iterations in routine jacobi")
// when 50 sweeps do not clear the off-diagonal part.
void jacobi(NRMat<double>& a, NRVec<double>& d, NRMat<double>& v, int& nrot);

// Householder QR factorisation of the n x n matrix a (n >= 1): R above the
// diagonal of a and in d (its diagonal), the Householder vectors on and below
// the diagonal of a, their scale factors in c. sing is set when a zero column
// or a zero last diagonal element was met. Never throws.
void qrdcmp(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing);

// Uniform deviate strictly between 0 and 1 (multiplicative congruential
// generator with a shuffle table). idum is the seed and state: a value <= 0,
// or the first call of the process, restarts the sequence from |idum| (from 1
// when idum is not negative). The shuffle table is shared by the process.
double ran1(int& idum);

} // namespace NR
