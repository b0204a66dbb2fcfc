/*
 * Tests the projective-geometry routines against synthetic data with exact answers: homographies,
 * fundamental matrices in both conventions, point normalisation, back-projection onto a known
 * height, triangulation and the revolution axis. ApplyH and Project apply row-major 3×3 and 3×4
 * matrices and divide by the third homogeneous coordinate. MakeCamera builds K[R | t] with a
 * rotation about y, and ScenePoints draws seeded points in [-1, 1]³, so every run sees the same
 * scene. The failure cases pre-fill outputs with marker values and check that they survive.
 */
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/metrology/Projective.h"

using namespace VOQ;

namespace {

using P2 = CPt2D<double>;
using P3 = CPt3D<double>;

P2 ApplyH(const double* G, const P2& p)
{
    // w is the third row of G applied to (x, y, 1); both image coordinates are divided by it.
    const double w = G[6] * p.x + G[7] * p.y + G[8];
    return P2((G[0] * p.x + G[1] * p.y + G[2]) / w, (G[3] * p.x + G[4] * p.y + G[5]) / w);
}

P2 Project(const double* P, const P3& X)
{
    const double d = P[8] * X.x + P[9] * X.y + P[10] * X.z + P[11];
    return P2((P[0] * X.x + P[1] * X.y + P[2] * X.z + P[3]) / d,
              (P[4] * X.x + P[5] * X.y + P[6] * X.z + P[7]) / d);
}

// K [R | t] with K = [[800, 0, 320], [0, 780, 240], [0, 0, 1]], R about y by ry.
void MakeCamera(double ry, double tx, double tz, double* P)
{
    const double c = std::cos(ry), s = std::sin(ry);
    // Rt is row-major: the rotation about y forms the left 3×3 block, and the translation column
    // is (tx, 0.5, tz).
    const double Rt[12] = {c, 0, s, tx, 0, 1, 0, 0.5, -s, 0, c, tz};
    const double K[9] = {800, 0, 320, 0, 780, 240, 0, 0, 1};
    MatProduct<double>(K, 3, 3, Rt, 4, P);
}

std::vector<P3> ScenePoints(int n, unsigned seed)
{
    // The fixed seed makes the random points, and so the expected results, the same on every run.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<P3> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(d(gen), d(gen), d(gen));
    return pts;
}

} // namespace

TEST(Projective, SquareOntoItselfGivesIdentity)
{
    const P2 sq[4] = {P2(0, 0), P2(10, 0), P2(10, 10), P2(0, 10)};
    double H[9];
    ASSERT_TRUE((CalcHomography<double, double>(sq, sq, 4, H)));
    // A homography is known only up to scale, so every entry is divided by H[8]. Indices 0, 4 and
    // 8 (k % 4 == 0) are the diagonal of the row-major 3×3.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(H[k] / H[8], (k % 4 == 0) ? 1.0 : 0.0, 1e-12) << k;

    const CPt2D<int> isq[4] = {CPt2D<int>(0, 0), CPt2D<int>(10, 0), CPt2D<int>(10, 10), CPt2D<int>(0, 10)};
    ASSERT_TRUE((CalcHomography<int, int>(isq, isq, 4, H)));
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(H[k] / H[8], (k % 4 == 0) ? 1.0 : 0.0, 1e-12) << k;
}

TEST(Projective, KnownHomographyReproducedUpToScale)
{
    const double G[9] = {1.2, 0.1, 5, -0.05, 0.9, -3, 0.001, 0.002, 1.5};
    std::vector<P2> src, dst;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            src.emplace_back(17.0 * i + 3, 11.0 * j - 7);
            dst.push_back(ApplyH(G, src.back()));
        }
    double H[9];
    // The destination points come first. The result must equal G, the map from src to dst, up to
    // scale, recovered from the 5×4 = 20 grid points.
    ASSERT_TRUE((CalcHomography<double, double>(dst.data(), src.data(), static_cast<int>(src.size()), H)));
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(H[k] / H[8], G[k] / G[8], 1e-9) << k;

    // Integer points: the exact integer correspondences of a translation.
    std::vector<CPt2D<int>> a, b;
    for (int i = 0; i < 6; ++i) {
        // This gives a = (0,0), (4,6), (6,12), (10,3), (12,9), (16,15), which are not collinear. b
        // is a shifted by (7, -4), so H must be the translation matrix T.
        a.emplace_back(3 * i + (i % 2), 5 * (i % 3) + i);
        b.emplace_back(a.back().x + 7, a.back().y - 4);
    }
    ASSERT_TRUE((CalcHomography<int, int>(b.data(), a.data(), 6, H)));
    const double T[9] = {1, 0, 7, 0, 1, -4, 0, 0, 1};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(H[k] / H[8], T[k], 1e-9) << k;
}

TEST(Projective, TooFewOrDegeneratePointsLeaveResultUntouched)
{
    const P2 pts[4] = {P2(0, 0), P2(1, 0), P2(1, 1), P2(0, 1)};
    const P2 same[4] = {P2(2, 2), P2(2, 2), P2(2, 2), P2(2, 2)};
    const P2 inf[4] = {P2(0, 0), P2(INFINITY, 0), P2(1, 1), P2(0, 1)};
    double H[9];
    for (double& h : H) h = 42;
    // These calls fail for three different reasons: three points are too few, all destinations
    // coincide, and one source coordinate is infinite.
    EXPECT_FALSE((CalcHomography<double, double>(pts, pts, 3, H)));
    EXPECT_FALSE((CalcHomography<double, double>(pts, same, 4, H)));
    EXPECT_FALSE((CalcHomography<double, double>(inf, pts, 4, H)));
    std::vector<P2> eight(8, P2(1, 1)), spread;
    for (int i = 0; i < 8; ++i) spread.emplace_back(i, i * i);
    // Seven correspondences are too few for a fundamental matrix, and eight identical points are
    // degenerate. Every failing call must leave the 42s in H.
    EXPECT_FALSE((CalcFundamentalMat<double, double>(spread.data(), spread.data(), 7, H)));
    EXPECT_FALSE((CalcFundamentalMat<double, double>(spread.data(), eight.data(), 8, H)));
    for (double h : H) EXPECT_EQ(h, 42);

    P2 c(9, 9);
    double s = 9;
    P2 out[4];
    // Identical points and a zero count both fail, and s keeps its 9.
    EXPECT_FALSE(NormalizePoints(same, out, 4, &c, &s));
    EXPECT_FALSE(NormalizePoints(pts, out, 0, &c, &s));
    EXPECT_EQ(s, 9);
    ASSERT_TRUE(NormalizePoints(pts, out, 4, &c, &s));
    // The unit square's centroid is (0.5, 0.5), and each corner lies sqrt(0.5) from it. s =
    // sqrt(0.5)/sqrt(2) = 0.5, and the normalised points sit at mean distance sqrt(0.5)/0.5 =
    // sqrt(2).
    EXPECT_DOUBLE_EQ(c.x, 0.5);
    EXPECT_DOUBLE_EQ(s, std::sqrt(0.5) / std::sqrt(2.0));
    double mean = 0;
    for (const P2& p : out) mean += std::hypot(p.x, p.y) / 4;
    EXPECT_NEAR(mean, std::sqrt(2.0), 1e-15);
}

TEST(Projective, FundamentalMatricesOfBothConventions)
{
    double P1[12], P2m[12];
    MakeCamera(0.0, 0.0, 5.0, P1);
    MakeCamera(0.3, -1.0, 5.5, P2m);
    const std::vector<P3> X = ScenePoints(12, 5);
    std::vector<P2> x1, x2;
    for (const P3& p : X) {
        x1.push_back(Project(P1, p));
        x2.push_back(Project(P2m, p));
    }

    // Point form: the first array's point on the left.
    double F[9];
    // In point form, x1ᵀ F x2 = 0 for every pair. Dividing det(F) by norm³ and each residual by
    // norm makes the tolerances independent of F's arbitrary scale.
    ASSERT_TRUE((CalcFundamentalMat<double, double>(x1.data(), x2.data(), 12, F)));
    double norm = 0;
    for (double f : F) norm += f * f;
    norm = std::sqrt(norm);
    EXPECT_NEAR(Determinant<double>(F) / (norm * norm * norm), 0.0, 1e-12);
    for (size_t i = 0; i < X.size(); ++i) {
        const double l[3] = {F[0] * x2[i].x + F[1] * x2[i].y + F[2], F[3] * x2[i].x + F[4] * x2[i].y + F[5],
                             F[6] * x2[i].x + F[7] * x2[i].y + F[8]};
        EXPECT_NEAR((x1[i].x * l[0] + x1[i].y * l[1] + l[2]) / norm, 0.0, 1e-9);
    }

    // Camera form: the second image's point on the left.
    double Fc[9];
    // Built from the two cameras, Fc satisfies x2ᵀ Fc x1 = 0, with the second image's point on the
    // left.
    ASSERT_TRUE(CalcFundamentalMat<double>(P1, P2m, Fc));
    norm = 0;
    for (double f : Fc) norm += f * f;
    norm = std::sqrt(norm);
    for (size_t i = 0; i < X.size(); ++i) {
        const double l[3] = {Fc[0] * x1[i].x + Fc[1] * x1[i].y + Fc[2],
                             Fc[3] * x1[i].x + Fc[4] * x1[i].y + Fc[5],
                             Fc[6] * x1[i].x + Fc[7] * x1[i].y + Fc[8]};
        EXPECT_NEAR((x2[i].x * l[0] + x2[i].y * l[1] + l[2]) / norm, 0.0, 1e-9);
    }
    // The two conventions are transposes of each other, up to scale.
    const double r = F[1] / Fc[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(F[3 * i + j], r * Fc[3 * j + i], 1e-9 * std::fabs(F[1]) * 1e3);
}

TEST(Projective, WorldPositionOnKnownHeight)
{
    double P[12];
    MakeCamera(0.2, 0.3, 6.0, P);
    const P3 X(0.4, -0.7, 0.25);
    double x = 0, y = 0;
    // Given the image point and the known Z of the world point, CalcXY3D solves for its X and Y.
    ASSERT_TRUE(CalcXY3D<double>(P, Project(P, X), X.z, &x, &y));
    EXPECT_NEAR(x, X.x, 1e-12);
    EXPECT_NEAR(y, X.y, 1e-12);

    float Pf[12];
    for (int k = 0; k < 12; ++k) Pf[k] = static_cast<float>(P[k]);
    const P2 uv = Project(P, X);
    float xf = 0, yf = 0;
    // The float version uses a rounded camera, so it only needs to agree within 2e-3.
    ASSERT_TRUE(CalcXY3D<float>(Pf, CPt2D<float>(float(uv.x), float(uv.y)), 0.25f, &xf, &yf));
    EXPECT_NEAR(xf, 0.4, 2e-3);
    EXPECT_NEAR(yf, -0.7, 2e-3);

    double Z[12];
    // Every row's entries 0 and 1 are zeroed, so the projection no longer depends on X or Y. No
    // solution exists, and x and y must keep their 7s.
    for (int k = 0; k < 12; ++k) Z[k] = (k % 4 < 2) ? 0.0 : P[k];
    x = y = 7;
    EXPECT_FALSE(CalcXY3D<double>(Z, P2(100, 100), 0.0, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

TEST(Projective, Triangulation)
{
    double P[36];
    MakeCamera(0.0, 0.0, 5.0, P);
    // P holds three cameras of 12 doubles each, at offsets 0, 12 and 24.
    MakeCamera(0.25, -1.0, 5.0, P + 12);
    MakeCamera(-0.2, 0.8, 5.2, P + 24);
    const P3 X(0.3, -0.2, 0.6);
    const P2 x[3] = {Project(P, X), Project(P + 12, X), Project(P + 24, X)};
    P3 out;
    double err = -1;
    // For exact projections the two-view and three-view forms must both recover X, with error 0.
    ASSERT_TRUE(Calc3DFrom2D<double>(P, P + 12, x[0], x[1], &out, &err));
    EXPECT_NEAR(out.x, X.x, 1e-9);
    EXPECT_NEAR(out.y, X.y, 1e-9);
    EXPECT_NEAR(out.z, X.z, 1e-9);
    EXPECT_NEAR(err, 0.0, 1e-12);
    ASSERT_TRUE(Calc3DFrom2D<double>(P, x, 3, &out, &err));
    EXPECT_NEAR(out.z, X.z, 1e-9);
    EXPECT_NEAR(err, 0.0, 1e-12);

    // Fewer than two views: refused, results untouched.
    out = P3(1, 2, 3);
    err = 5;
    EXPECT_FALSE(Calc3DFrom2D<double>(P, x, 1, &out, &err));
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(err, 5);

    // A view in which the point has projective depth 0 counts as the largest
    // double in the mean error.
    const double D0[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    double Pd[36];
    for (int k = 0; k < 12; ++k) Pd[k] = D0[k];
    for (int k = 12; k < 36; ++k) Pd[k] = P[k];
    const P2 y[3] = {P2(5, 7), Project(P + 12, P3(0, 0, 0)), Project(P + 24, P3(0, 0, 0))};
    // Camera D0 = [I | 0] puts the world origin at projective depth 0. That view contributes
    // DBL_MAX to the mean error and the other views contribute 0, so the error is DBL_MAX/2 with
    // two views and DBL_MAX/3 with three.
    ASSERT_TRUE(Calc3DFrom2D<double>(Pd, Pd + 12, y[0], y[1], &out, &err));
    EXPECT_NEAR(out.z, 0.0, 1e-9);
    EXPECT_EQ(err, 8.988465674311579e307);
    ASSERT_TRUE(Calc3DFrom2D<double>(Pd, y, 3, &out, &err));
    EXPECT_EQ(err, DBL_MAX / 3);

    // Two affine cameras seeing along z: the triangulated point is at
    // infinity (w = 0), reported as the largest double.
    const double A1[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    // Both affine cameras have the third row (0, 0, 0, 1), and A2 is only shifted in x. The same
    // image point (0, 0) therefore gives parallel rays, whose intersection is at infinity.
    const double A2[12] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(Calc3DFrom2D<double>(A1, A2, P2(0, 0), P2(0, 0), &out, nullptr));
    EXPECT_EQ(out.x, DBL_MAX);
    EXPECT_EQ(out.y, DBL_MAX);
    EXPECT_EQ(out.z, DBL_MAX);
}

TEST(Projective, RevolutionAxisThroughKnownPoint)
{
    const double a = 0.5, c = std::cos(a), s = std::sin(a);
    const P3 axisPt(3, 0, -2);
    const std::vector<P3> before = {P3(0, 1, 0), P3(5, -2, 1), P3(1, 4, 6), P3(-3, 0.5, 2)};
    std::vector<P3> after;
    for (const P3& p : before) {
        // About (0, 1, 0): x' = x cos + z sin, z' = -x sin + z cos.
        const double dx = p.x - axisPt.x, dz = p.z - axisPt.z;
        // Each point is rotated by a = 0.5 rad about the line through (3, 0, -2) along y, so y is
        // kept.
        after.emplace_back(axisPt.x + dx * c + dz * s, p.y, axisPt.z - dx * s + dz * c);
    }
    P3 dir, pt;
    // The axis must come back as direction (0, 1, 0) through (3, 0, -2), with the point's y
    // exactly 0.
    ASSERT_TRUE((CalcRevoAxis<double, double>(before.data(), after.data(), 4, a, &dir, &pt)));
    EXPECT_NEAR(dir.x, 0, 1e-9);
    EXPECT_NEAR(dir.y, 1, 1e-9);
    EXPECT_NEAR(dir.z, 0, 1e-9);
    EXPECT_NEAR(pt.x, 3, 1e-9);
    EXPECT_EQ(pt.y, 0);
    EXPECT_NEAR(pt.z, -2, 1e-9);

    dir = P3(7, 7, 7);
    // One correspondence is too few, and a zero angle with unmoved points fails too; dir must keep
    // its 7s.
    EXPECT_FALSE((CalcRevoAxis<double, double>(before.data(), after.data(), 1, a, &dir, &pt)));
    EXPECT_FALSE((CalcRevoAxis<double, double>(before.data(), before.data(), 4, 0.0, &dir, &pt)));
    EXPECT_EQ(dir.x, 7);
}
