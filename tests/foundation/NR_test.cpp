/*
 * Checks the NR containers and numerical routines. NRVec and NRMat are tested for shape, fill and
 * copies that share no data. The throwerr, pythag, svdcmp, ludcmp and lubksb, gaussj, jacobi and
 * qrdcmp routines are checked by rebuilding their inputs from the factors, and ran1 against a
 * sequence computed in 64-bit arithmetic. Routines report failure by printing one line to
 * std::cerr and throwing the int 0. ExpectNRError captures both, so each failure test can compare
 * the exact message.
 */
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "voq/foundation/NR.h"

using NR::NRMat;
using NR::NRVec;

namespace {

// Fills an n by m matrix in row-major order from the list, which must hold at least n * m values.
NRMat<double> Mat(int n, int m, std::initializer_list<double> vals)
{
    NRMat<double> a(n, m);
    auto it = vals.begin();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) a[i][j] = *it++;
    return a;
}

// A fixed seed makes each random matrix the same on every run, with entries drawn uniformly from
// [-1, 1).
NRMat<double> RandomMat(int n, int m, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    NRMat<double> a(n, m);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) a[i][j] = u(rng);
    return a;
}

// Runs f, expects it to throw the int 0 and returns what it wrote to std::cerr.
template <class F> std::string ExpectNRError(F f)
{
    std::stringstream err;
    // Swaps the stream buffer so the routine's message lands in err instead of the console.
    auto* old = std::cerr.rdbuf(err.rdbuf());
    bool thrown = false;
    try {
        f();
    } catch (int e) {
        thrown = true;
        EXPECT_EQ(e, 0);
    }
    // Puts the original buffer back before the expectations run, so later output goes to the real
    // stream.
    std::cerr.rdbuf(old);
    EXPECT_TRUE(thrown);
    return err.str();
}

} // namespace

TEST(NRContainers, ShapeFillAndCopy)
{
    // The constructor takes the fill value first and the size second.
    NRVec<double> v(2.5, 4);
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v[3], 2.5);
    // The copy owns its own storage: writing c[0] leaves v[0] at 2.5.
    NRVec<double> c = v;
    c[0] = 1;
    EXPECT_EQ(v[0], 2.5);
    NRVec<bool> flags(true, 3);
    EXPECT_TRUE(flags[2]);
    NRVec<int> empty;
    EXPECT_EQ(empty.size(), 0);
    empty = NRVec<int>(7, 2);
    EXPECT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[1], 7);

    NRMat<double> a(1.5, 3, 2);
    EXPECT_EQ(a.nrows(), 3);
    EXPECT_EQ(a.ncols(), 2);
    // Pointer difference between rows 0 and 1 equals ncols, so the rows sit one after another in a
    // single block.
    EXPECT_EQ(a[1] - a[0], 2); // rows contiguous in one block
    EXPECT_EQ(a[2][1], 1.5);
    NRMat<double> b;
    b = a;
    b[0][0] = 9;
    EXPECT_EQ(a[0][0], 1.5);
    EXPECT_EQ(b.nrows(), 3);
    // Matrices with zero columns, or zero rows and columns, are valid.
    NRMat<double> noCols(4, 0);
    EXPECT_EQ(noCols.ncols(), 0);
    NRMat<double> none(0, 0);
    EXPECT_EQ(none.nrows(), 0);
}

TEST(NRThrowerr, WritesOneLineAndThrowsZero)
{
    EXPECT_EQ(ExpectNRError([] { NR::throwerr("some failure"); }), "some failure\n");
}

TEST(NRPythag, NoOverflow)
{
    EXPECT_EQ(NR::pythag(0, 0), 0.0);
    // Squaring 3e200 would overflow a double, so a direct sqrt(a*a + b*b) could not give 5e200.
    EXPECT_DOUBLE_EQ(NR::pythag(3e200, 4e200), 5e200);
    // Here the squares would underflow to 0 instead.
    EXPECT_DOUBLE_EQ(NR::pythag(-3e-200, 4e-200), 5e-200);
    EXPECT_DOUBLE_EQ(NR::pythag(3, -4), 5);
}

TEST(NRSvdcmp, ReconstructsAndIsOrthogonal)
{
    struct Shape {
        int m, n;
    };
    for (Shape s :
         {Shape{1, 1}, Shape{3, 3}, Shape{6, 3}, Shape{3, 5}, Shape{8, 8}, Shape{1, 4}, Shape{5, 1}}) {
        SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.n));
        // The seed 17m + n differs for each listed shape.
        const NRMat<double> a0 = RandomMat(s.m, s.n, 17u * s.m + s.n);
        NRMat<double> u = a0;
        NRVec<double> w(s.n);
        NRMat<double> v(s.n, s.n);
        // The decomposition is done in place: u holds U (m by n) on return, w holds the n singular
        // values and v holds V, not its transpose.
        NR::svdcmp(u, w, v);
        for (int j = 0; j < s.n; ++j) EXPECT_GE(w[j], 0.0);
        for (int i = 0; i < s.m; ++i)
            for (int j = 0; j < s.n; ++j) {
                double sum = 0;
                // Rebuilds A[i][j] as the sum over k of U[i][k] w[k] V[j][k].
                for (int k = 0; k < s.n; ++k) sum += u[i][k] * w[k] * v[j][k];
                EXPECT_NEAR(sum, a0[i][j], 1e-12);
            }
        for (int i = 0; i < s.n; ++i)
            for (int j = 0; j < s.n; ++j) {
                double vv = 0;
                for (int k = 0; k < s.n; ++k) vv += v[k][i] * v[k][j];
                EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-12);
                // U's columns are checked for orthonormality only when m >= n.
                if (s.m >= s.n) {
                    double uu = 0;
                    for (int k = 0; k < s.m; ++k) uu += u[k][i] * u[k][j];
                    EXPECT_NEAR(uu, i == j ? 1.0 : 0.0, 1e-12);
                }
            }
    }
}

TEST(NRSvdcmp, RotationDiagonalAndZeroColumn)
{
    // Both factors are rotations, so every singular value of their product is 1.
    const double c = std::cos(0.7), s = std::sin(0.7);
    // A rotation about z followed by one about x.
    NRMat<double> r = Mat(3, 3, {c, -s, 0, s * 0.6, c * 0.6, -0.8, s * 0.8, c * 0.8, 0.6});
    const NRMat<double> r0 = r;
    NRVec<double> w(3);
    NRMat<double> v(3, 3);
    NR::svdcmp(r, w, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], 1.0, 1e-14);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double uv = 0;
            // Since w is all ones, U times V transposed alone must give back the matrix.
            for (int k = 0; k < 3; ++k) uv += r[i][k] * v[j][k];
            EXPECT_NEAR(uv, r0[i][j], 1e-14);
        }

    // Not sorted: the values come in the order of the diagonal.
    NRMat<double> d = Mat(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    NR::svdcmp(d, w, v);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1], 3.0);
    EXPECT_EQ(w[2], 2.0);

    // Column 1 is zero, so the rank is 2 and exactly one singular value should vanish.
    NRMat<double> z = Mat(3, 3, {1, 0, 2, 4, 0, -1, 0.5, 0, 3});
    NR::svdcmp(z, w, v);
    int zeros = 0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(w[k], 0.0);
        if (std::fabs(w[k]) < 1e-15) ++zeros;
    }
    EXPECT_EQ(zeros, 1);
}

TEST(NRSvdcmp, NotANumberFailsAfterThirtyPasses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    NRMat<double> a(nan, 2, 2);
    NRVec<double> w(2);
    NRMat<double> v(2, 2);
    // NaN never passes the convergence test, so the 30-pass limit is reached and reported.
    EXPECT_EQ(ExpectNRError([&] { NR::svdcmp(a, w, v); }), "no convergence in 30 svdcmp iterations\n");
}

TEST(NRLudcmp, SolvesWithPivoting)
{
    const NRMat<double> a0 = RandomMat(6, 6, 5u);
    NRMat<double> a = a0;
    NRVec<int> indx(6);
    double d = 0;
    // Here d is the sign from the row interchanges, either +1 or -1.
    NR::ludcmp(a, indx, d);
    EXPECT_TRUE(d == 1.0 || d == -1.0);
    const double x[6] = {1, -2, 3, 0.5, 0, 4};
    NRVec<double> b(6);
    for (int i = 0; i < 6; ++i) {
        b[i] = 0;
        for (int j = 0; j < 6; ++j) b[i] += a0[i][j] * x[j];
    }
    // lubksb overwrites b with the solution, using the LU factors and the permutation from ludcmp.
    NR::lubksb(a, indx, b);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], x[i], 1e-12);

    // A right-hand side with leading zeros after permutation gives the same
    // solution as full substitution: columns of the inverse times A are unit.
    for (int col = 0; col < 6; ++col) {
        NRVec<double> e(0.0, 6);
        e[col] = 1.0;
        NR::lubksb(a, indx, e);
        for (int i = 0; i < 6; ++i) {
            double s = 0;
            for (int j = 0; j < 6; ++j) s += a0[i][j] * e[j];
            EXPECT_NEAR(s, i == col ? 1.0 : 0.0, 1e-12);
        }
    }
}

TEST(NRLudcmp, TiesPickTheLaterRow)
{
    // Both rows have scaled pivot value 1 in column 0.
    NRMat<double> a = Mat(2, 2, {2, 1, 2, 1.5});
    NRVec<int> indx(2);
    double d = 0;
    NR::ludcmp(a, indx, d);
    // One swap gives d = -1, and row 1's values (2, 1.5) move to row 0.
    EXPECT_EQ(indx[0], 1);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(a[0][0], 2.0);
    EXPECT_EQ(a[0][1], 1.5);
}

TEST(NRLudcmp, ZeroRowThrowsUntouchedOtherSingularGoesOn)
{
    NRMat<double> a = Mat(2, 2, {1, 2, 0, 0});
    NRVec<int> indx(-5, 2);
    double d = 7;
    // The zero row is found before any elimination, so a and indx keep their values; d has already
    // been set to 1.
    EXPECT_EQ(ExpectNRError([&] { NR::ludcmp(a, indx, d); }), "Singular matrix in routine ludcmp\n");
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(a[0][0], 1.0);
    EXPECT_EQ(a[0][1], 2.0);
    EXPECT_EQ(a[1][0], 0.0);
    EXPECT_EQ(indx[0], -5);
    EXPECT_EQ(indx[1], -5);

    NRMat<double> s = Mat(2, 2, {1, 2, 1, 2});
    // The rows here are dependent but not zero. Elimination leaves an exact zero pivot, which is
    // replaced by 1e-20 without throwing.
    NR::ludcmp(s, indx, d);
    EXPECT_EQ(s[1][1], 1e-20);
}

TEST(NRGaussj, InvertsAndSolves)
{
    const NRMat<double> a0 = RandomMat(5, 5, 11u);
    const NRMat<double> b0 = RandomMat(5, 2, 12u);
    NRMat<double> a = a0;
    NRMat<double> b = b0;
    // gaussj replaces a with its inverse and b with the solutions for its columns.
    NR::gaussj(a, b);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            double s = 0;
            for (int k = 0; k < 5; ++k) s += a0[i][k] * a[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        }
        for (int j = 0; j < 2; ++j) {
            double s = 0;
            for (int k = 0; k < 5; ++k) s += a0[i][k] * b[k][j];
            EXPECT_NEAR(s, b0[i][j], 1e-12);
        }
    }

    // The zero diagonal forces pivoting off the diagonal; the inverse of [[0, 2], [4, 0]] is [[0,
    // 0.25], [0.5, 0]].
    NRMat<double> c = Mat(2, 2, {0, 2, 4, 0});
    // A right-hand side with no columns inverts only.
    NRMat<double> none(2, 0);
    NR::gaussj(c, none);
    EXPECT_EQ(c[0][0], 0.0);
    EXPECT_EQ(c[0][1], 0.25);
    EXPECT_EQ(c[1][0], 0.5);
    EXPECT_EQ(c[1][1], 0.0);

    NRMat<double> zero(0.0, 3, 3);
    NRMat<double> rhs(1.0, 3, 1);
    EXPECT_EQ(ExpectNRError([&] { NR::gaussj(zero, rhs); }), "gaussj: Singular Matrix\n");
}

TEST(NRJacobi, EigenPairsOfSymmetricMatrix)
{
    const int n = 5;
    NRMat<double> a = RandomMat(n, n, 21u);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
    const NRMat<double> a0 = a;
    NRVec<double> d(n);
    NRMat<double> v(n, n);
    int nrot = -1;
    // jacobi fills d with eigenvalues, puts the matching eigenvectors in the columns of v and
    // counts rotations in nrot.
    NR::jacobi(a, d, v, nrot);
    EXPECT_GT(nrot, 0);
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int j = 0; j < n; ++j) s += a0[i][j] * v[j][k];
            // Checks A v_k = d_k v_k for each column k.
            EXPECT_NEAR(s, d[k] * v[i][k], 1e-12);
        }
        double len = 0;
        for (int i = 0; i < n; ++i) len += v[i][k] * v[i][k];
        EXPECT_NEAR(len, 1.0, 1e-12);
    }
    // The diagonal and the lower triangle are left as they were.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(a[i][j], a0[i][j]);
}

TEST(NRJacobi, DiagonalReturnsAtOnce)
{
    NRMat<double> a = Mat(3, 3, {3, 0, 0, 0, -1, 0, 0, 0, 2});
    NRVec<double> d(3);
    NRMat<double> v(3, 3);
    int nrot = -1;
    NR::jacobi(a, d, v, nrot);
    // No off-diagonal element is nonzero, so no rotation is done and v stays the identity.
    EXPECT_EQ(nrot, 0);
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(d[1], -1.0);
    EXPECT_EQ(d[2], 2.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(v[i][j], i == j ? 1.0 : 0.0);
}

TEST(NRJacobi, NotANumberFailsAfterFiftySweeps)
{
    NRMat<double> a = Mat(2, 2, {1, std::numeric_limits<double>::quiet_NaN(), 0, 2});
    NRVec<double> d(2);
    NRMat<double> v(2, 2);
    int nrot = 0;
    // A NaN off-diagonal never lets the sweep finish, so the 50-sweep limit is reached and
    // reported.
    EXPECT_EQ(ExpectNRError([&] { NR::jacobi(a, d, v, nrot); }), "Too many iterations in routine jacobi\n");
}

TEST(NRQrdcmp, FactorsReproduceTheMatrix)
{
    const int n = 4;
    const NRMat<double> a0 = RandomMat(n, n, 31u);
    NRMat<double> a = a0;
    NRVec<double> c(n), d(n);
    bool sing = true;
    // On return, R's diagonal is in d, its upper part is above the diagonal of a, and Householder
    // vector k sits in column k from row k down, with c[k] its scale.
    NR::qrdcmp(a, c, d, sing);
    EXPECT_FALSE(sing);
    // A = Q_0 ... Q_{n-2} R with Q_k = I - u_k u_k^T / c_k.
    NRMat<double> m(0.0, n, n);
    // Builds R in m from d and the strict upper triangle of a.
    for (int i = 0; i < n; ++i) {
        m[i][i] = d[i];
        for (int j = i + 1; j < n; ++j) m[i][j] = a[i][j];
    }
    // Applies Q_{n-2} first and Q_0 last, so the product Q_0 ... Q_{n-2} R builds up from the
    // right; there are only n - 1 reflections.
    for (int k = n - 2; k >= 0; --k) {
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int i = k; i < n; ++i) s += a[i][k] * m[i][j];
            for (int i = k; i < n; ++i) m[i][j] -= s / c[k] * a[i][k];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) EXPECT_NEAR(m[i][j], a0[i][j], 1e-12);
}

TEST(NRQrdcmp, SingularFlags)
{
    NRMat<double> one = Mat(1, 1, {5});
    NRVec<double> c(1), d(1);
    bool sing = true;
    // A 1 by 1 matrix has no reflection, so d[0] is the element itself.
    NR::qrdcmp(one, c, d, sing);
    EXPECT_FALSE(sing);
    EXPECT_EQ(d[0], 5.0);
    NRMat<double> zero = Mat(1, 1, {0});
    NR::qrdcmp(zero, c, d, sing);
    EXPECT_TRUE(sing);

    // With a zero first column there is nothing to reflect, so sing is set and c and d are 0 for
    // that column.
    NRMat<double> col = Mat(2, 2, {0, 1, 0, 2});
    NRVec<double> c2(2), d2(2);
    NR::qrdcmp(col, c2, d2, sing);
    EXPECT_TRUE(sing);
    EXPECT_EQ(c2[0], 0.0);
    EXPECT_EQ(d2[0], 0.0);
}

TEST(NRRan1, SequenceAndRange)
{
    // The minimal standard sequence x_k = 16807^k mod (2^31 - 1) from x_0 = 1,
    // in plain 64-bit arithmetic.
    const std::int64_t im = 2147483647;
    std::vector<std::int64_t> x(42);
    x[0] = 1;
    // Here 64-bit products cannot overflow, so the result is a plain reference for the routine.
    for (int k = 1; k < 42; ++k) x[k] = x[k - 1] * 16807 % im;
    // After a restart the table holds x_9..x_40 (entry 31 down to 0) and the
    // first draw returns the entry that x_40 selects.
    int seed = -1;
    const double first = NR::ran1(seed);
    // Entry 0 of the table holds x_40, and 67108864 = 2^26 maps a state to one of the 32 slots.
    // The first draw therefore returns x_{40 - j} with j = x_40 / 2^26, and leaves the seed at
    // x_41.
    EXPECT_EQ(seed, x[41]);
    EXPECT_EQ(first, static_cast<double>(x[40 - x[40] / 67108864]) * (1.0 / im));

    // 0 restarts like -1; a positive seed continues the running sequence.
    std::vector<double> a, b;
    seed = -1;
    for (int i = 0; i < 50; ++i) a.push_back(NR::ran1(seed));
    seed = 0;
    for (int i = 0; i < 50; ++i) b.push_back(NR::ran1(seed));
    EXPECT_EQ(a, b);
    // A positive seed does not restart, so the value differs from a[0], which came from a fresh
    // restart.
    seed = 1;
    EXPECT_NE(NR::ran1(seed), a[0]);

    seed = -12345;
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        const double r = NR::ran1(seed);
        // Every draw must be strictly inside (0, 1).
        ASSERT_GT(r, 0.0);
        ASSERT_LT(r, 1.0);
        sum += r;
    }
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);

    // The most negative int as a seed must still give a value in (0, 1).
    seed = std::numeric_limits<int>::min();
    const double r = NR::ran1(seed);
    EXPECT_GT(r, 0.0);
    EXPECT_LT(r, 1.0);
}
