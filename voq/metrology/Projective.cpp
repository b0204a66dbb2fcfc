/*
 * Estimates projective geometry by linear least squares. NormalizeT centres and scales each point
 * set, each correspondence becomes rows of a homogeneous system, and LeastSingularVector takes the
 * system's null direction from an SVD, after a Householder triangularisation when the system is
 * tall. The normalised result is then mapped back to input coordinates. Triangulation stacks two
 * rows per view from TriangulationRows and measures reprojection through ProjectH and ViewError.
 * CalcRevoAxis instead accumulates two small normal-equation systems and solves them with SolveLU.
 */
#include "voq/metrology/Projective.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "voq/foundation/NR.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Poly2D.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

// Target mean distances from the origin after normalising: sqrt 2 for 2D points, sqrt 3 for 3D
// points.
const double kSqrt2 = 1.4142135623730951;
const double kSqrt3 = 1.7320508075688772;

// The centroid of the normalisation: int points use the truncated int mean,
// which then also serves undoing the normalisation.
template <class T> CPt2D<double> NormCentroid(const CPt2D<T>* pts, int n)
{
    // Centroid<T> is taken in T, so for int points the mean is truncated before the conversion to
    // double; normalising and denormalising both use this same centre.
    const CPt2D<T> c = Centroid<T>(pts, n);
    return CPt2D<double>(static_cast<double>(c.x), static_cast<double>(c.y));
}

template <class T>
bool NormalizeT(const CPt2D<T>* pts, CPt2D<double>* out, int n, CPt2D<double>* centroid, double* scale)
{
    if (n < 1) return false;
    const CPt2D<double> c = NormCentroid(pts, n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += std::hypot(pts[i].x - c.x, pts[i].y - c.y);
    // Dividing by n sqrt 2 makes the mean normalised distance sqrt 2: for (0, 0) and (2, 0) the
    // centre is (1, 0), the sum is 2, s = 2 / 2.83 = 0.707, and the points become (-1.41, 0) and
    // (1.41, 0).
    const double s = sum / (n * kSqrt2);
    // The negated comparison also rejects a NaN scale; returning here leaves out, centroid and
    // scale unwritten.
    if (!(s > 0.0) || !std::isfinite(s)) return false;
    for (int i = 0; i < n; ++i) out[i] = CPt2D<double>((pts[i].x - c.x) / s, (pts[i].y - c.y) / s);
    *centroid = c;
    *scale = s;
    return true;
}

// Homogeneous projection of X (4 values) by P: (u numerator, v numerator, depth).
void ProjectH(const double* P, const double* X, double* r)
{
    for (int k = 0; k < 3; ++k)
        r[k] = P[4 * k] * X[0] + P[4 * k + 1] * X[1] + P[4 * k + 2] * X[2] + P[4 * k + 3] * X[3];
}

// Squared reprojection distance of X in the view (P, pt); false for depth 0.
bool ViewError(const double* P, const double* X, const CPt2D<double>& pt, double* e)
{
    double r[3];
    ProjectH(P, X, r);
    // A depth of exactly 0 leaves *e unwritten, so callers preset it.
    if (r[2] == 0.0) return false;
    const double du = pt.x - r[0] / r[2], dv = pt.y - r[1] / r[2];
    *e = du * du + dv * dv;
    return true;
}

// The two rows of a view in the triangulation system.
void TriangulationRows(const double* P, const CPt2D<double>& pt, double* row0, double* row1)
{
    for (int j = 0; j < 4; ++j) {
        // From x = (P row 0 . X) / (P row 2 . X) follows x (row 2 . X) - (row 0 . X) = 0, and
        // likewise for y with row 1; both rows are linear in the homogeneous X.
        row0[j] = pt.x * P[8 + j] - P[j];
        row1[j] = pt.y * P[8 + j] - P[4 + j];
    }
}

void StoreHomogeneous(const double* X, CPt3D<double>* pt)
{
    // A weight of exactly 0 is a point at infinity and is stored as DBL_MAX in every coordinate
    // instead of being divided.
    if (X[3] == 0.0)
        *pt = CPt3D<double>(DBL_MAX, DBL_MAX, DBL_MAX);
    else
        *pt = CPt3D<double>(X[0] / X[3], X[1] / X[3], X[2] / X[3]);
}

// Solves the symmetric n x n system m x = b (b replaced); false when singular.
bool SolveLU(NR::NRMat<double>& m, NR::NRVec<double>& b)
{
    // m is overwritten by its LU factors and b by the solution; an int thrown by the decomposition
    // becomes false before the back-substitution runs.
    NR::NRVec<int> indx(m.nrows());
    double d;
    try {
        NR::ludcmp(m, indx, d);
    } catch (int) {
        return false;
    }
    NR::lubksb(m, indx, b);
    return true;
}

} // namespace

bool NormalizePoints(const CPt2D<double>* pts, CPt2D<double>* out, int n, CPt2D<double>* centroid,
                     double* scale)
{
    return NormalizeT(pts, out, n, centroid, scale);
}

bool NormalizePoints3D(const CPt3D<double>* pts, CPt3D<double>* out, int n, CPt3D<double>* centroid,
                       double* scale)
{
    if (n < 1) return false;
    const CPt3D<double> c = Centroid<double>(pts, n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = pts[i].x - c.x, dy = pts[i].y - c.y, dz = pts[i].z - c.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Same rule as in 2D but with sqrt 3, so the mean distance after normalising is sqrt 3.
    const double s = sum / (n * kSqrt3);
    if (!(s > 0.0) || !std::isfinite(s)) return false;
    for (int i = 0; i < n; ++i)
        out[i] = CPt3D<double>((pts[i].x - c.x) / s, (pts[i].y - c.y) / s, (pts[i].z - c.z) / s);
    *centroid = c;
    *scale = s;
    return true;
}

namespace {

// Householder triangularisation of the m x n matrix a (m > n) into its n x n
// factor R, which has the singular values and right singular vectors of a.
// Decomposing R instead of a spares the SVD the long left factor, which is
// most of its work for tall systems.
NR::NRMat<double> TriangularFactor(NR::NRMat<double>& a)
{
    // a is overwritten: on and above the diagonal it ends as R, while below the diagonal each
    // column keeps its reflector, which the final copy ignores.
    const int m = a.nrows(), n = a.ncols();
    for (int k = 0; k < n; ++k) {
        double norm2 = 0.0;
        for (int i = k; i < m; ++i) norm2 += a[i][k] * a[i][k];
        if (norm2 == 0.0) continue;
        // alpha takes the sign opposite to a[k][k], so a[k][k] - alpha adds magnitudes and does
        // not cancel.
        const double alpha = a[k][k] > 0 ? -std::sqrt(norm2) : std::sqrt(norm2);
        a[k][k] -= alpha; // the reflector v is column k from row k down
        // vv = |v|^2 = |x|^2 - 2 alpha x_k + alpha^2, with x_k recovered as a[k][k] + alpha. For x
        // = (3, 4): alpha = -5, v = (8, 4), vv = 25 + 30 + 25 = 80.
        const double vv = norm2 - 2.0 * alpha * (a[k][k] + alpha) + alpha * alpha;
        if (vv == 0.0) {
            a[k][k] += alpha;
            continue;
        }
        for (int j = k + 1; j < n; ++j) {
            double s = 0.0;
            for (int i = k; i < m; ++i) s += a[i][k] * a[i][j];
            // Applies I - 2 v v^T / vv to column j by subtracting f v, where f = 2 (v . a_j) / vv.
            const double f = 2.0 * s / vv;
            for (int i = k; i < m; ++i) a[i][j] -= f * a[i][k];
        }
        // The reflected column k is alpha e_k, so only its diagonal is kept.
        a[k][k] = alpha;
    }
    // Since a = Q R with Q orthogonal, a^T a = R^T R, so R has the same singular values and right
    // singular vectors as a.
    NR::NRMat<double> r(0.0, n, n);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) r[i][j] = a[i][j];
    return r;
}

} // namespace

// Matrices taller than wide are reduced to their n x n factor first; otherwise a itself is
// decomposed. An int thrown by svdcmp becomes false with out unwritten.
bool LeastSingularVector(NR::NRMat<double>& a, double* out)
{
    const int n = a.ncols();
    NR::NRVec<double> w(n);
    NR::NRMat<double> v(n, n);
    try {
        if (a.nrows() > n) {
            NR::NRMat<double> r = TriangularFactor(a);
            NR::svdcmp(r, w, v);
        } else {
            NR::svdcmp(a, w, v);
        }
    } catch (int) {
        return false;
    }
    int best = 0;
    // The strict < keeps the first of equal least values, so a tie picks the lowest column.
    for (int j = 1; j < n; ++j)
        if (w[j] < w[best]) best = j;
    // A column of V has unit length, so the solution has norm 1 and whatever sign the
    // decomposition gave.
    for (int i = 0; i < n; ++i) out[i] = v[i][best];
    return true;
}

bool CalcHomographyNorm(const CPt2D<double>* p1, const CPt2D<double>* p2, int n, const CPt2D<double>& c1,
                        double s1, const CPt2D<double>& c2, double s2, double* H)
{
    if (n < 4) return false;
    // Two rows per pair, with p2 = (x2, y2, 1) and h read as H row by row: row 2i states y1 (H row
    // 2 . p2) = H row 1 . p2, and row 2i + 1 does the same for x1 with H row 0, so H maps second
    // points onto first ones.
    NR::NRMat<double> a(0.0, 2 * n, 9);
    for (int i = 0; i < n; ++i) {
        const double x1 = p1[i].x, y1 = p1[i].y, x2 = p2[i].x, y2 = p2[i].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        r0[3] = -x2, r0[4] = -y2, r0[5] = -1, r0[6] = y1 * x2, r0[7] = y1 * y2, r0[8] = y1;
        r1[0] = x2, r1[1] = y2, r1[2] = 1, r1[6] = -x1 * x2, r1[7] = -x1 * y2, r1[8] = -x1;
    }
    double h[9];
    if (!LeastSingularVector(a, h)) return false;
    double r[9];
    // Undoes the normalisation: r is T1^-1 H' T2 times s2 / s1, where T1^-1 q = s1 q + c1 and T2 p
    // = (p - c2) / s2. Columns 0 and 1 are those of T1^-1 H' divided by s1, and column 2 folds in
    // the shift by c2.
    r[6] = h[6] / s1;
    r[7] = h[7] / s1;
    r[0] = h[0] + c1.x * h[6] / s1;
    r[1] = h[1] + c1.x * h[7] / s1;
    r[3] = h[3] + c1.y * h[6] / s1;
    r[4] = h[4] + c1.y * h[7] / s1;
    r[2] = (h[2] + c1.x * h[8] / s1) * s2 - r[0] * c2.x - r[1] * c2.y;
    r[5] = (h[5] + c1.y * h[8] / s1) * s2 - r[3] * c2.x - r[4] * c2.y;
    r[8] = (h[8] / s1) * s2 - r[6] * c2.x - r[7] * c2.y;
    for (int k = 0; k < 9; ++k) H[k] = r[k];
    return true;
}

bool CalcFundamentalMatNorm(const CPt2D<double>* p1, const CPt2D<double>* p2, int n, const CPt2D<double>& c1,
                            double s1, const CPt2D<double>& c2, double s2, double* F)
{
    if (n < 8) return false;
    // Every entry is set below, so no zero fill is needed; row i pairs (x1, y1, 1) with (x2, y2,
    // 1), so row i . f = p1^T F p2.
    NR::NRMat<double> a(n, 9);
    for (int i = 0; i < n; ++i) {
        const double x1 = p1[i].x, y1 = p1[i].y, x2 = p2[i].x, y2 = p2[i].y;
        double* r = a[i];
        r[0] = x1 * x2, r[1] = x1 * y2, r[2] = x1;
        r[3] = y1 * x2, r[4] = y1 * y2, r[5] = y1;
        r[6] = x2, r[7] = y2, r[8] = 1;
    }
    double f[9];
    // With 8 or 9 pairs the system is at most square and is decomposed directly; from 10 pairs on,
    // it goes through the triangular factor.
    if (!LeastSingularVector(a, f)) return false;

    // Rank 2: the least singular value of F' set to 0.
    NR::NRMat<double> u(3, 3), v(3, 3);
    NR::NRVec<double> w(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i][j] = f[3 * i + j];
    try {
        NR::svdcmp(u, w, v);
    } catch (int) {
        return false;
    }
    int least = 0;
    for (int j = 1; j < 3; ++j)
        if (w[j] < w[least]) least = j;
    // Zeroing the least singular value gives the nearest rank-2 matrix in the Frobenius norm,
    // which g = U diag(w) V^T rebuilds.
    w[least] = 0.0;
    double g[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += u[i][k] * w[k] * v[j][k];
            g[3 * i + j] = s;
        }

    double r[9];
    for (int k = 0; k < 6; ++k) r[k] = g[k];
    // Denormalises as T1^T G T2 scaled by s1 s2: rows 0 and 1 keep g, and row 2 becomes s1 g row 2
    // - c1.x g row 0 - c1.y g row 1.
    r[6] = s1 * g[6] - c1.x * g[0] - c1.y * g[3];
    r[7] = s1 * g[7] - c1.x * g[1] - c1.y * g[4];
    r[8] = s1 * g[8] - c1.x * g[2] - c1.y * g[5];
    // Column step: columns 0 and 1 stay, and column 2 becomes s2 col 2 - c2.x col 0 - c2.y col 1;
    // r[8] comes last because it reads the row-transformed r[6] and r[7].
    r[2] = s2 * g[2] - c2.x * g[0] - c2.y * g[1];
    r[5] = s2 * g[5] - c2.x * g[3] - c2.y * g[4];
    r[8] = s2 * r[8] - c2.x * r[6] - c2.y * r[7];
    for (int k = 0; k < 9; ++k) F[k] = r[k];
    return true;
}

bool CalcCamMatNorm(const CPt2D<double>* pI, const CPt3D<double>* pW, int n, double* P)
{
    // Six points give the 12 rows that the 12 unknowns need; each pair of rows ties x and y to P
    // rows 0 and 1 over row 2, with X = (X, Y, Z, 1).
    if (n < 6) return false;
    NR::NRMat<double> a(0.0, 2 * n, 12);
    for (int i = 0; i < n; ++i) {
        const double x = pI[i].x, y = pI[i].y, X = pW[i].x, Y = pW[i].y, Z = pW[i].z;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        r0[4] = -X, r0[5] = -Y, r0[6] = -Z, r0[7] = -1;
        r0[8] = y * X, r0[9] = y * Y, r0[10] = y * Z, r0[11] = y;
        r1[0] = X, r1[1] = Y, r1[2] = Z, r1[3] = 1;
        r1[8] = -x * X, r1[9] = -x * Y, r1[10] = -x * Z, r1[11] = -x;
    }
    return LeastSingularVector(a, P);
}

bool CameraCenter(const double* P, double* C)
{
    // The zero fourth row makes the system square, so it is decomposed directly; for P of rank 3
    // the least singular value is 0, and its V column spans the null space.
    NR::NRMat<double> a(0.0, 4, 4);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = P[4 * i + j];
    return LeastSingularVector(a, C);
}

template <class T1, class T2> bool CalcHomography(const CPt2D<T1>* p1, const CPt2D<T2>* p2, int n, double* H)
{
    // Checked before normalising, so no buffers are built for too few points.
    if (n < 4) return false;
    std::vector<CPt2D<double>> q1(n), q2(n);
    CPt2D<double> c1, c2;
    double s1 = 0.0, s2 = 0.0;
    // Each set gets its own centroid and scale; if either set has no spread, the whole call fails.
    if (!NormalizeT(p1, q1.data(), n, &c1, &s1) || !NormalizeT(p2, q2.data(), n, &c2, &s2)) return false;
    return CalcHomographyNorm(q1.data(), q2.data(), n, c1, s1, c2, s2, H);
}

template <class T1, class T2>
bool CalcFundamentalMat(const CPt2D<T1>* p1, const CPt2D<T2>* p2, int n, double* F)
{
    if (n < 8) return false;
    std::vector<CPt2D<double>> q1(n), q2(n);
    CPt2D<double> c1, c2;
    double s1 = 0.0, s2 = 0.0;
    if (!NormalizeT(p1, q1.data(), n, &c1, &s1) || !NormalizeT(p2, q2.data(), n, &c2, &s2)) return false;
    return CalcFundamentalMatNorm(q1.data(), q2.data(), n, c1, s1, c2, s2, F);
}

template <class T> bool CalcFundamentalMat(const T* P1, const T* P2, double* F)
{
    double C[4];
    // F = [e]x P2 P1+, where e = P2 C is the first camera's centre as seen by the second camera.
    if (!CameraCenter(P1, C)) return false;
    double e[3];
    MatProduct<double>(P2, 3, 4, C, 1, e);
    double pinv[12];
    // pinv is used below as the 4 x 3 right factor of P1.
    if (!MatInverse<double>(P1, pinv, 3, 4)) return false;
    double m[9];
    MatProduct<double>(P2, 3, 4, pinv, 3, m);
    // ex is the cross-product matrix of e: ex v equals e x v.
    const double ex[9] = {0, -e[2], e[1], e[2], 0, -e[0], -e[1], e[0], 0};
    MatProduct<double>(ex, 3, 3, m, 3, F);
    return true;
}

template <class T> bool CalcXY3D(const T* P, const CPt2D<T>& pt, T z, T* x, T* y)
{
    const T u = pt.x, v = pt.y;
    // From u (P row 2 . X) = P row 0 . X with Z = z known: (u P8 - P0) X + (u P9 - P1) Y = (P2 - u
    // P10) z + P3 - u P11. The same with v and row 1 gives the second equation.
    const T a11 = u * P[8] - P[0], a12 = u * P[9] - P[1];
    const T a21 = v * P[8] - P[4], a22 = v * P[9] - P[5];
    const T r1 = (P[2] - u * P[10]) * z + P[3] - u * P[11];
    const T r2 = (P[6] - v * P[10]) * z + P[7] - v * P[11];
    // Cramer's rule; det is formed in double, so the float instance rounds only the coefficients.
    const double det = static_cast<double>(a11) * a22 - static_cast<double>(a12) * a21;
    if (det == 0.0) return false;
    *x = static_cast<T>((static_cast<double>(a22) * r1 - static_cast<double>(a12) * r2) / det);
    *y = static_cast<T>((static_cast<double>(a11) * r2 - static_cast<double>(a21) * r1) / det);
    return true;
}

template <class T>
bool Calc3DFrom2D(const T* P1, const T* P2, const CPt2D<T>& pt1, const CPt2D<T>& pt2, CPt3D<T>* pt,
                  double* err)
{
    NR::NRMat<double> a(4, 4);
    TriangulationRows(P1, pt1, a[0], a[1]);
    TriangulationRows(P2, pt2, a[2], a[3]);
    double X[4];
    if (!LeastSingularVector(a, X)) return false;
    StoreHomogeneous(X, pt);
    // The error uses the homogeneous X, not *pt, so it stays defined for a point at infinity; a
    // view of depth 0 keeps its preset DBL_MAX.
    if (err) {
        double e1 = DBL_MAX, e2 = DBL_MAX;
        ViewError(P1, X, pt1, &e1);
        ViewError(P2, X, pt2, &e2);
        *err = (e1 + e2) / 2;
    }
    return true;
}

template <class T> bool Calc3DFrom2D(const T* P, const CPt2D<T>* pts, int n, CPt3D<T>* pt, double* err)
{
    if (n < 2) return false;
    NR::NRMat<double> a(2 * n, 4);
    // Camera i starts 12 values after camera i - 1; from 3 views on, the system is tall and goes
    // through the triangular factor.
    for (int i = 0; i < n; ++i) TriangulationRows(P + 12 * i, pts[i], a[2 * i], a[2 * i + 1]);
    double X[4];
    if (!LeastSingularVector(a, X)) return false;
    StoreHomogeneous(X, pt);
    if (err) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            double e;
            // A view of depth 0 sets the running sum to DBL_MAX instead of adding to it.
            if (ViewError(P + 12 * i, X, pts[i], &e))
                sum += e;
            else
                sum = DBL_MAX;
        }
        *err = sum / n;
    }
    return true;
}

template <class T1, class T2>
bool CalcRevoAxis(const CPt3D<T1>* before, const CPt3D<T2>* after, int n, double angle, CPt3D<double>* dir,
                  CPt3D<double>* pt)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;

    NR::NRMat<double> m(0.0, 3, 3);
    NR::NRVec<double> b(0.0, 3);
    // Differences between two points cancel the axis position and leave only the rotation; each of
    // the n (n - 1) / 2 pairs adds three rows linear in three unknowns, with the right sides taken
    // from the before and after differences.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double ax = before[j].x - before[i].x, ay = before[j].y - before[i].y,
                         az = before[j].z - before[i].z;
            const double bx = after[j].x - after[i].x, by = after[j].y - after[i].y,
                         bz = after[j].z - after[i].z;
            const double rows[3][4] = {{t * ay, s * az, -s * ay, bx - c * ax},
                                       {t * ax - s * az, 0.0, t * az + s * ax, by - ay},
                                       {s * ay, -s * ax, t * ay, bz - c * az}};
            // Rows are folded into normal equations (m += r r^T, b += r r[3]); with fewer than two
            // points nothing is added and m stays zero.
            for (const auto& r : rows)
                for (int p = 0; p < 3; ++p) {
                    for (int q = 0; q < 3; ++q) m[p][q] += r[p] * r[q];
                    b[p] += r[p] * r[3];
                }
        }
    if (!SolveLU(m, b)) return false;
    CPt3D<double> k(b[0], b[1], b[2]);
    k.Normalize();
    *dir = k;

    // R = c I + s [k]x + t k k^T; p = (px, 0, pz) from (R - I) p = R before - after.
    const double R[9] = {c + t * k.x * k.x,        -s * k.z + t * k.x * k.y, s * k.y + t * k.x * k.z,
                         s * k.z + t * k.y * k.x,  c + t * k.y * k.y,        -s * k.x + t * k.y * k.z,
                         -s * k.y + t * k.z * k.x, s * k.x + t * k.z * k.y,  c + t * k.z * k.z};
    const double col0[3] = {R[0] - 1, R[3], R[6]};
    const double col2[3] = {R[2], R[5], R[8] - 1};
    NR::NRMat<double> m2(0.0, 2, 2);
    NR::NRVec<double> b2(0.0, 2);
    for (int i = 0; i < n; ++i) {
        const double p[3] = {static_cast<double>(before[i].x), static_cast<double>(before[i].y),
                             static_cast<double>(before[i].z)};
        const double q[3] = {static_cast<double>(after[i].x), static_cast<double>(after[i].y),
                             static_cast<double>(after[i].z)};
        for (int r = 0; r < 3; ++r) {
            const double rhs = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] - q[r];
            m2[0][0] += col0[r] * col0[r];
            m2[0][1] += col0[r] * col2[r];
            m2[1][1] += col2[r] * col2[r];
            b2[0] += col0[r] * rhs;
            b2[1] += col2[r] * rhs;
        }
    }
    // Only the upper triangle was summed; mirroring it completes the symmetric matrix.
    m2[1][0] = m2[0][1];
    // If this fails, *dir is already written but *pt is not.
    if (!SolveLU(m2, b2)) return false;
    *pt = CPt3D<double>(b2[0], 0.0, b2[1]);
    return true;
}

template bool CalcHomography<int, int>(const CPt2D<int>*, const CPt2D<int>*, int, double*);
template bool CalcHomography<double, double>(const CPt2D<double>*, const CPt2D<double>*, int, double*);
template bool CalcFundamentalMat<double, double>(const CPt2D<double>*, const CPt2D<double>*, int, double*);
template bool CalcFundamentalMat<double>(const double*, const double*, double*);
template bool CalcXY3D<float>(const float*, const CPt2D<float>&, float, float*, float*);
template bool CalcXY3D<double>(const double*, const CPt2D<double>&, double, double*, double*);
template bool Calc3DFrom2D<double>(const double*, const double*, const CPt2D<double>&, const CPt2D<double>&,
                                   CPt3D<double>*, double*);
template bool Calc3DFrom2D<double>(const double*, const CPt2D<double>*, int, CPt3D<double>*, double*);
template bool CalcRevoAxis<double, double>(const CPt3D<double>*, const CPt3D<double>*, int, double,
                                           CPt3D<double>*, CPt3D<double>*);

} // namespace VOQ
