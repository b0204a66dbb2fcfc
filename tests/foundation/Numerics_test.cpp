/*
 * Checks the small numeric helpers. Percentile reads a histogram, and NormSq, Distance,
 * Determinant, MatTranspose and MatProduct work on row-major arrays. MatInverse is tested on
 * square matrices, singular ones and rectangular pseudo-inverses. YUV_RGB, Gauss and GaussDx, the
 * quadratic and cubic root finders, and UpdateTable are checked too. Each test works on arrays it
 * builds itself and compares exact values or close results. The singular test redirects std::cerr
 * to count the messages printed while inverses are refused.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <vector>

#include "voq/foundation/Numerics.h"

using namespace VOQ;

TEST(Percentile, HistogramTable)
{
    // There are three bins of 2 counts each over [0, 2], so each bin is 2/3 wide and the total is
    // 6.
    const int h[3] = {2, 2, 2};
    struct Case {
        double p, expect;
    };
    // Probabilities below 0 and above 1 give the same results as 0 and 1.
    for (Case c : {Case{0, 0}, Case{0.25, 1.0}, Case{0.5, 0.5}, Case{0.75, 1.5}, Case{1, 2}, Case{-3, 0},
                   Case{7, 2}}) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(Percentile<double>(h, 3, 0.0, 2.0, 6, c.p), c.expect);
        EXPECT_EQ(Percentile<float>(h, 3, 0.0f, 2.0f, 6, c.p), static_cast<float>(c.expect));
    }
    // A total of 0 gives hi.
    EXPECT_EQ(Percentile<double>(h, 3, 0.0, 2.0, 0, 0.5), 2.0);
    // The target is reached only at the last bin from below: hi - w/2.
    const int low[4] = {0, 0, 0, 5};
    EXPECT_EQ(Percentile<double>(low, 4, 0.0, 3.0, 10, 0.3), 2.5);
    // Nothing in the upper bins: counting down runs out, lo + w/2.
    const int high[4] = {0, 0, 0, 0};
    EXPECT_EQ(Percentile<double>(high, 4, 0.0, 3.0, 10, 0.8), 0.5);
}

TEST(SmallNumerics, NormsDeterminantTransposeProduct)
{
    const float v[3] = {1, 2, 2};
    // 1 + 4 + 4 = 9; a length of 0 sums nothing.
    EXPECT_EQ(NormSq(v, 3), 9.0f);
    EXPECT_EQ(NormSq(v, 0), 0.0f);
    const float w[3] = {4, 6, 2};
    // The difference (3, 4, 0) has length 5; a negative length gives 0.
    EXPECT_EQ(Distance(v, w, 3), 5.0);
    EXPECT_EQ(Distance(v, w, -1), 0.0);

    const double m[9] = {2, 0, 1, 1, 3, 2, 1, 1, 2};
    // Expanding along row 0: 2 * (6 - 2) + 1 * (1 - 3) = 6.
    EXPECT_EQ(Determinant(m), 6.0);
    const float mf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    // 1 * 2 - 2 * (-2) + 3 * (-3) = -3.
    EXPECT_EQ(Determinant(mf), -3.0f);

    const float src[6] = {1, 2, 3, 4, 5, 6}; // 2 x 3
    float t[6] = {};
    MatTranspose(src, 2, 3, t);
    EXPECT_EQ(std::vector<float>(t, t + 6), (std::vector<float>{1, 4, 2, 5, 3, 6}));

    const double a[6] = {1, 2, 3, 4, 5, 6};    // 2 x 3
    const double b[6] = {7, 8, 9, 10, 11, 12}; // 3 x 2
    double c[4] = {-1, -1, -1, -1};
    // Arguments are left rows, inner size, right matrix and its columns: the first entry is 1 * 7
    // + 2 * 9 + 3 * 11 = 58.
    MatProduct(a, 2, 3, b, 2, c);
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{58, 64, 139, 154}));
    // An inner size of 0 still writes zeros over the -1s.
    MatProduct(a, 2, 0, b, 2, c);
    EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{0, 0, 0, 0}));
    c[0] = 9;
    // With zero rows nothing is written.
    MatProduct(a, 0, 3, b, 2, c);
    EXPECT_EQ(c[0], 9.0);
}

TEST(MatInverse, SquareInverts)
{
    const double a[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
    double inv[9];
    ASSERT_TRUE(MatInverse(a, inv, 3));
    double id[9];
    MatProduct(a, 3, 3, inv, 3, id);
    // In a 3 by 3 row-major array, i % 4 == 0 picks the diagonal entries 0, 4 and 8.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(id[i], i % 4 == 0 ? 1.0 : 0.0, 1e-14);

    const float af[4] = {2, 0, 0, 4};
    float invf[4];
    ASSERT_TRUE(MatInverse(af, invf, 2));
    EXPECT_EQ(invf[0], 0.5f);
    EXPECT_EQ(invf[3], 0.25f);

    // A genuine tiny pivot is not mistaken for a singular matrix.
    const double tiny[1] = {1e-20};
    double invTiny[1];
    ASSERT_TRUE(MatInverse(tiny, invTiny, 1));
    EXPECT_DOUBLE_EQ(invTiny[0], 1e20);

    // Badly conditioned but regular (Hilbert matrix of order 8) is still inverted.
    double hilbert[64];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) hilbert[i * 8 + j] = 1.0 / (i + j + 1);
    double invHilbert[64];
    EXPECT_TRUE(MatInverse(hilbert, invHilbert, 8));

    double untouched[1] = {3};
    // With n = 0 the call succeeds and leaves the output untouched.
    EXPECT_TRUE(MatInverse(a, untouched, 0));
    EXPECT_EQ(untouched[0], 3.0);
}

TEST(MatInverse, SingularIsRefused)
{
    std::stringstream err;
    auto* old = std::cerr.rdbuf(err.rdbuf());
    const double zeroRow[4] = {1, 2, 0, 0};
    const double dependent[4] = {1, 2, 2, 4};
    const double dependentSmall[4] = {1e-20, 2e-20, 2e-20, 4e-20};
    const float dependentF[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    // Singular, but rounding leaves a pivot near 1e-16 instead of 0.
    const double roundedPivot[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double roundedPivot2[9] = {0.1, 0.2, 0.3, 0.3, 0.6, 0.9, 1, 0, 1};
    double dst9[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    double dst[4] = {5, 5, 5, 5};
    float dstF[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    // Only zeroRow has a row of zeros, the case ludcmp rejects with its message. The other five
    // refusals must print nothing, since the expected output is that single line.
    EXPECT_FALSE(MatInverse(zeroRow, dst, 2));
    EXPECT_FALSE(MatInverse(dependent, dst, 2));
    EXPECT_FALSE(MatInverse(dependentSmall, dst, 2));
    EXPECT_FALSE(MatInverse(dependentF, dstF, 3));
    EXPECT_FALSE(MatInverse(roundedPivot, dst9, 3));
    EXPECT_FALSE(MatInverse(roundedPivot2, dst9, 3));
    // A refused inverse leaves its output array as it was.
    EXPECT_EQ(dst9[0], 5.0);
    std::cerr.rdbuf(old);
    EXPECT_EQ(std::vector<double>(dst, dst + 4), (std::vector<double>{5, 5, 5, 5}));
    EXPECT_EQ(dstF[8], 5.0f);
    EXPECT_EQ(err.str(), "Singular matrix in routine ludcmp\n");
}

TEST(MatInverse, PseudoInverse)
{
    // 3 x 2 with independent columns: pinv(A) A = I (2 x 2).
    const double a[6] = {1, 2, 0, 1, 3, -1};
    double p[6];
    // An r by c input yields a c by r result.
    ASSERT_TRUE(MatInverse(a, p, 3, 2));
    double id[4];
    MatProduct(p, 2, 3, a, 2, id);
    EXPECT_NEAR(id[0], 1, 1e-12);
    EXPECT_NEAR(id[1], 0, 1e-12);
    EXPECT_NEAR(id[2], 0, 1e-12);
    EXPECT_NEAR(id[3], 1, 1e-12);

    // 2 x 3 (more columns than rows): A pinv(A) = I (2 x 2).
    const double b[6] = {1, 0, 2, 0, 1, 1};
    double q[6];
    ASSERT_TRUE(MatInverse(b, q, 2, 3));
    double id2[4];
    MatProduct(b, 2, 3, q, 2, id2);
    EXPECT_NEAR(id2[0], 1, 1e-12);
    EXPECT_NEAR(id2[1], 0, 1e-12);
    EXPECT_NEAR(id2[3], 1, 1e-12);

    // A square matrix of rank 1 has more small singular values than |r - c|.
    const double dep[4] = {1, 2, 2, 4};
    double d[4] = {7, 7, 7, 7};
    EXPECT_FALSE(MatInverse(dep, d, 2, 2));
    EXPECT_EQ(d[0], 7.0);
    // A tall matrix may lose up to r - c ranks and still gets the truncated
    // pseudo-inverse: here rank 1, so pinv(A) A is the projection onto (1, 2).
    const double tall[6] = {1, 2, 2, 4, 3, 6};
    double t[6];
    ASSERT_TRUE(MatInverse(tall, t, 3, 2));
    double proj[4];
    MatProduct(t, 2, 3, tall, 2, proj);
    // The projection onto (1, 2) is [[1, 2], [2, 4]] / 5.
    EXPECT_NEAR(proj[0], 0.2, 1e-12);
    EXPECT_NEAR(proj[1], 0.4, 1e-12);
    EXPECT_NEAR(proj[3], 0.8, 1e-12);
}

TEST(SmallNumerics, YuvToRgb)
{
    struct Case {
        unsigned char y, u, v, r, g, b;
    };
    // Luma 16 and 235 with neutral chroma 128 map to black and white.
    for (Case c : {Case{16, 128, 128, 0, 0, 0}, Case{235, 128, 128, 255, 255, 255}, Case{0, 0, 0, 0, 135, 0},
                   Case{255, 255, 255, 255, 125, 255}, Case{81, 90, 240, 255, 0, 0}}) {
        unsigned char r, g, b;
        YUV_RGB(c.y, c.u, c.v, &r, &g, &b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST(SmallNumerics, Gaussian)
{
    EXPECT_EQ(Gauss(0, 2), 1.0);
    // Both values fit exp(-x^2 / (2v)) and its derivative -x / v times that, taking the second
    // argument as v.
    EXPECT_DOUBLE_EQ(Gauss(2, 4), std::exp(-0.5));
    EXPECT_DOUBLE_EQ(GaussDx(2, 4), -0.5 * std::exp(-0.5));
    EXPECT_EQ(GaussDx(0, 1), 0.0);
}

TEST(SmallNumerics, Roots)
{
    std::vector<double> r{42};
    // Coefficients of x^2 + bx + c: roots 2 and 1, larger first, and the vector is replaced, not
    // appended to.
    EXPECT_EQ(RootsQuadraticEqu(-3, 2, &r), 2);
    EXPECT_EQ(r, (std::vector<double>{2, 1}));
    // x^2 + 1 has no real root, so the vector is cleared.
    EXPECT_EQ(RootsQuadraticEqu(0, 1, &r), 0);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(RootsQuadraticEqu(2, 1, &r), 2);
    EXPECT_EQ(r, (std::vector<double>{-1, -1}));
    EXPECT_EQ(RootsQuadraticEqu(0, 0, &r), 2);
    EXPECT_EQ(r, (std::vector<double>{0, 0}));

    // For x^3 - 6x^2 + 11x - 6 the roots come out as 1, 3, 2.
    EXPECT_EQ(RootsCubicEqu(-6, 11, -6, &r), 3);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], 1, 1e-12);
    EXPECT_NEAR(r[1], 3, 1e-12);
    EXPECT_NEAR(r[2], 2, 1e-12);
    // A triple root at 0 is reported once.
    EXPECT_EQ(RootsCubicEqu(0, 0, 0, &r), 1);
    EXPECT_EQ(r, std::vector<double>{0});
    // x^3 - 8: one real root.
    EXPECT_EQ(RootsCubicEqu(0, 0, -8, &r), 1);
    EXPECT_NEAR(r[0], 2, 1e-12);
    // x^3 + 8
    EXPECT_EQ(RootsCubicEqu(0, 0, 8, &r), 1);
    EXPECT_NEAR(r[0], -2, 1e-12);
}

TEST(SmallNumerics, UpdateTable)
{
    std::vector<int> p{0, 1, 2, 3};
    // Merging 3 into 1 sets entry 3 to 1.
    UpdateTable(p, 3, 1);
    EXPECT_EQ(p, (std::vector<int>{0, 1, 2, 1}));

    // Chains 5 -> 4 -> 2 -> 2 and 6 -> 3 -> 1 -> 1: both roots end at 1, and
    // a final pass in label order resolves every label.
    std::vector<int> q{0, 1, 2, 1, 2, 4, 3};
    UpdateTable(q, 5, 6);
    EXPECT_EQ(q[2], 1);
    EXPECT_EQ(q[1], 1);
    // One pass in increasing order suffices here, since every entry points to a label no larger
    // than itself.
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = q[q[i]];
    EXPECT_EQ(q, (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));
}
