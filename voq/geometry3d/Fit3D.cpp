/*
 * Fits planes, polynomial and Gaussian height surfaces and spheres to 3D points. The least-squares
 * fits accumulate normal equations in double and solve them with SolveLU; the total-least-squares
 * plane takes an eigenvector of the scatter matrix from NR::jacobi; each catches the int
 * exceptions of these routines and returns false. Both HoughSphere overloads sweep a grid of
 * centres, take the best-voted bin at each step and offer it to a CSphereList, which keeps the m
 * strongest candidates not overlapping a stronger one and writes them at the end.
 */
#include "voq/geometry3d/Fit3D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <new>

#include "voq/foundation/NR.h"

namespace VOQ {

namespace {

// Solves the n x n system a x = b in place (b receives x) by LU
// decomposition. The routines' int exceptions pass to the caller.
void SolveLU(NR::NRMat<double>& a, NR::NRVec<double>& b)
{
    // indx receives the row permutation of the decomposition, which lubksb needs to solve against
    // the same factors.
    NR::NRVec<int> indx(a.nrows());
    double d = 0;
    NR::ludcmp(a, indx, d);
    NR::lubksb(a, indx, b);
}

// A Hough candidate: a sphere and the votes it collected.
struct SSphereCand {
    int votes;
    CPt3D<double> centre;
    double radius;
};

// The candidates of one search, ascending by votes; among equal votes in
// the order they were inserted. Holds at most m entries between offers.
class CSphereList {
public:
    explicit CSphereList(int m) : m_max(m) {}

    bool Full() const { return static_cast<int>(m_list.size()) >= m_max; }
    int LeastVotes() const { return m_list.empty() ? 0 : m_list.front().votes; }

    void Offer(int votes, const CPt3D<double>& c, double r)
    {
        // A full list ignores a newcomer that does not beat its weakest entry; a tie loses.
        if (Full() && votes <= LeastVotes()) return;
        // Weaker overlapping candidates go even when a stronger one
        // suppresses the newcomer, so the scan always runs to the end.
        bool suppressed = false;
        std::vector<SSphereCand> kept;
        kept.reserve(m_list.size() + 1);
        for (const SSphereCand& s : m_list) {
            const double dx = s.centre.x - c.x, dy = s.centre.y - c.y, dz = s.centre.z - c.z;
            const double rr = s.radius + r;
            // Spheres overlap when the centre distance is at most the sum of the radii, compared
            // squared to avoid a root: radii 2 and 3 with centres 5 apart touch and count as
            // overlapping.
            const bool overlaps = rr * rr >= dx * dx + dy * dy + dz * dz;
            // An overlapping candidate with fewer votes is dropped; one with equal or more votes
            // stays and blocks the newcomer, so ties favour the earlier entry.
            if (overlaps && s.votes < votes) continue;
            if (overlaps) suppressed = true;
            kept.push_back(s);
        }
        if (!suppressed) {
            size_t at = 0;
            while (at < kept.size() && kept[at].votes <= votes) ++at;
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), SSphereCand{votes, c, r});
            // At most one entry is over the limit here, and the front one is the weakest.
            if (static_cast<int>(kept.size()) > m_max) kept.erase(kept.begin());
        }
        m_list.swap(kept);
    }

    // Best first: descending votes, the later inserted first among equals;
    // candidates of fewer than 4 votes are left out.
    int Write(CPt3D<double>* centres, double* radii) const
    {
        int n = 0;
        for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
            if (it->votes < 4) continue;
            centres[n] = it->centre;
            radii[n] = it->radius;
            ++n;
        }
        return n;
    }

private:
    int m_max;
    std::vector<SSphereCand> m_list;
};

} // namespace

// Normal equations for minimising the sum of (a x + b y + c - z)^2: the matrix entries are sums of
// x^2, xy, x, y^2, y and n, the right-hand side sums of xz, yz and z.
template <class T> bool FitPlane(const CPt3D<T>* pts, int n, double* a, double* b, double* c)
{
    if (n < 3) return false;
    double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, sxz = 0, syz = 0, sz = 0;
    for (int i = 0; i < n; ++i) {
        const double x = pts[i].x, y = pts[i].y, z = pts[i].z;
        sxx += x * x;
        sxy += x * y;
        sx += x;
        syy += y * y;
        sy += y;
        sxz += x * z;
        syz += y * z;
        sz += z;
    }
    const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, static_cast<double>(n)}};
    // The determinant by the rule of Sarrus rejects an exactly singular matrix before
    // decomposition; a nearly singular one still reaches the LU routines.
    const double det = m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] +
                       m[0][2] * m[1][0] * m[2][1] - m[0][2] * m[1][1] * m[2][0] -
                       m[0][1] * m[1][0] * m[2][2] - m[0][0] * m[1][2] * m[2][1];
    if (det == 0) return false;
    try {
        NR::NRMat<double> A(3, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) A[i][j] = m[i][j];
        NR::NRVec<double> rhs(3);
        rhs[0] = sxz;
        rhs[1] = syz;
        rhs[2] = sz;
        SolveLU(A, rhs);
        *a = rhs[0];
        *b = rhs[1];
        *c = rhs[2];
    } catch (int) {
        return false;
    }
    return true;
}

template <class T, class U> bool FitPlane(const CPt3D<T>* pts, int n, CPt3D<U>* centroid, CPt3D<U>* normal)
{
    if (n < 3) return false;
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < n; ++i) {
        cx += pts[i].x;
        cy += pts[i].y;
        cz += pts[i].z;
    }
    // The centroid is rounded to U before the deviations are taken from it, so the scatter is
    // built about the point written out.
    const CPt3D<U> c(static_cast<U>(cx / n), static_cast<U>(cy / n), static_cast<U>(cz / n));
    *centroid = c;
    try {
        NR::NRMat<double> S(0.0, 3, 3);
        for (int i = 0; i < n; ++i) {
            const U d[3] = {static_cast<U>(pts[i].x - c.x), static_cast<U>(pts[i].y - c.y),
                            static_cast<U>(pts[i].z - c.z)};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) S[r][k] += static_cast<double>(d[r]) * d[k];
        }
        NR::NRVec<double> ev(3);
        NR::NRMat<double> V(3, 3);
        int nrot = 0;
        NR::jacobi(S, ev, V, nrot);
        int col = 0;
        // Selects the column of V for the smallest eigenvalue: index 2 only when it is below both
        // others, else the smaller of 0 and 1, ties going to 0. For eigenvalues (3, 1, 2), 2 is
        // not below 1, and 3 > 1 picks column 1.
        if (ev[2] < std::min(ev[0], ev[1]))
            col = 2;
        else if (ev[0] > ev[1])
            col = 1;
        normal->x = static_cast<U>(V[0][col]);
        normal->y = static_cast<U>(V[1][col]);
        normal->z = static_cast<U>(V[2][col]);
    } catch (int) {
        return false;
    }
    return true;
}

template <class T>
bool FitPolynomialSurf(const CPt3D<T>* pts, int n, int degree, std::vector<double>* coef,
                       std::vector<int>* xp, std::vector<int>* yp)
{
    const std::int64_t D = degree > 0 ? degree : 0;
    // Monomials of total degree at most D: D = 2 gives 6.
    const std::int64_t nt = (D + 1) * (D + 2) / 2;
    // The normal matrix holds nt^2 doubles; beyond 2^40 bytes no machine
    // this runs on could hold it, so that counts as running out of memory
    // (and keeps the size products far from overflowing).
    if (nt > INT_MAX || nt * nt > (std::int64_t(1) << 37)) return false;
    const int T_ = static_cast<int>(nt);
    try {
        coef->resize(static_cast<size_t>(T_));
        xp->resize(static_cast<size_t>(T_));
        yp->resize(static_cast<size_t>(T_));
        int t = 0;
        // k is the total degree and j the y power, so D = 2 yields the (x, y) powers (0,0), (1,0),
        // (0,1), (2,0), (1,1), (0,2).
        for (int k = 0; k <= D; ++k)
            for (int j = 0; j <= k; ++j) {
                (*xp)[t] = k - j;
                (*yp)[t] = j;
                ++t;
            }
        NR::NRMat<double> A(0.0, T_, T_);
        NR::NRVec<double> b(0.0, T_);
        // Per-point power tables turn each term product into lookups; pow with exponent 0 gives 1,
        // also at 0.
        std::vector<double> px(static_cast<size_t>(D) + 1), py(static_cast<size_t>(D) + 1);
        const int* XP = xp->data();
        const int* YP = yp->data();
        for (int p = 0; p < n; ++p) {
            const double x = pts[p].x, y = pts[p].y, z = pts[p].z;
            for (int e = 0; e <= D; ++e) {
                px[e] = std::pow(x, static_cast<double>(e));
                py[e] = std::pow(y, static_cast<double>(e));
            }
            for (int i = 0; i < T_; ++i) {
                const double xi = px[XP[i]], yi = py[YP[i]];
                double* row = A[i];
                // Only the upper triangle is summed; the symmetric lower half is copied below
                // before solving.
                for (int j = i; j < T_; ++j) row[j] += xi * px[XP[j]] * yi * py[YP[j]];
                b[i] += xi * z * yi;
            }
        }
        for (int i = 0; i < T_; ++i)
            for (int j = 0; j < i; ++j) A[i][j] = A[j][i];
        SolveLU(A, b);
        for (int i = 0; i < T_; ++i) (*coef)[i] = b[i];
    } catch (int) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Taking ln z makes the model ln z = c0 + c1 x + c2 x^2 + c3 y + c4 y^2, linear in five
// coefficients and solved through its normal equations.
template <class T> bool FitGauss(const CPt3D<T>* pts, int n, double* p)
{
    if (n < 5) return false;
    double a[5][5] = {};
    double r[5] = {};
    for (int i = 0; i < n; ++i) {
        // Checked while summing, so any non-positive z returns false with p untouched.
        if (pts[i].z <= 0) {
            std::cerr << "[FitCauss] z coord must be > 0.\n";
            return false;
        }
        const double x = pts[i].x, y = pts[i].y;
        const double lz = std::log(static_cast<double>(pts[i].z));
        const double f[5] = {1.0, x, x * x, y, y * y};
        for (int k = 0; k < 5; ++k) {
            for (int j = 0; j < 5; ++j) a[k][j] += f[k] * f[j];
            r[k] += f[k] * lz;
        }
    }
    double c[5];
    try {
        NR::NRMat<double> A(5, 5);
        NR::NRVec<double> b(5);
        for (int k = 0; k < 5; ++k) {
            for (int j = 0; j < 5; ++j) A[k][j] = a[k][j];
            b[k] = r[k];
        }
        SolveLU(A, b);
        for (int k = 0; k < 5; ++k) c[k] = b[k];
    } catch (int) {
        return false;
    }
    // Completing the square needs both quadratic coefficients negative; then each variance is -1 /
    // (2 c), so c2 = -0.5 gives 1, the centre is -c1 / (2 c2), and the amplitude exp(c0 - c1^2 /
    // (4 c2) - c3^2 / (4 c4)).
    if (c[2] >= 0 || c[4] >= 0) return false;
    p[0] = std::exp(c[0] - (c[1] * c[1] / c[2] + c[3] * c[3] / c[4]) / 4);
    p[1] = -c[1] / (2 * c[2]);
    p[2] = -0.5 / c[2];
    p[3] = -c[3] / (2 * c[4]);
    p[4] = -0.5 / c[4];
    return true;
}

// For each (y, z) line of centres, a point within r in y and z lies at distance r from two centres
// on the line, x = px ± s with s^2 = r^2 - ey^2 - ez^2: r = 5, ey = 3, ez = 0 gives s = 4. At h =
// 0 both votes fall in one bin.
template <class T>
int HoughSphere(const CPt3D<T>* pts, int n, double x0, double x1, int nx, double y0, double y1, int ny,
                double z0, double z1, int nz, double r, CPt3D<double>* centres, double* radii, int m)
{
    if (r <= 0 || m < 1) return 0;
    if (nx < 1) nx = 1;
    if (ny < 1) ny = 1;
    if (nz < 1) nz = 1;
    const double dx = (x1 - x0) / nx, dy = (y1 - y0) / ny, dz = (z1 - z0) / nz;
    const double r2 = r * r;
    CSphereList list(m);
    std::vector<int> acc(static_cast<size_t>(nx));
    double z = z0 + 0.5 * dz;
    for (int k = 0; k <= nz; ++k, z += dz) {
        double y = y0 + 0.5 * dy;
        for (int j = 0; j <= ny; ++j, y += dy) {
            std::fill(acc.begin(), acc.end(), 0);
            for (int i = 0; i < n; ++i) {
                const double ey = y - pts[i].y, ez = z - pts[i].z;
                const double h = r2 - ey * ey - ez * ez;
                if (h < 0) continue;
                const double s = std::sqrt(h);
                for (const double x : {pts[i].x + s, pts[i].x - s}) {
                    // Positions outside [x0, x1) cast no vote; the negated form also rejects NaN.
                    if (!(x0 <= x && x < x1)) continue;
                    int bin = static_cast<int>((x - x0) / dx);
                    // Rounding may carry a position just below x1 into the
                    // bin past the end.
                    if (bin >= nx) bin = nx - 1;
                    ++acc[static_cast<size_t>(bin)];
                }
            }
            int best = 0;
            for (int b = 1; b < nx; ++b)
                if (acc[b] > acc[best]) best = b;
            // Each line offers its best bin, the lowest among equal maxima, even with no votes;
            // Write drops those below 4.
            list.Offer(acc[best], CPt3D<double>(x0 + (best + 0.5) * dx, y, z), r);
        }
    }
    return list.Write(centres, radii);
}

// Visits every grid centre; points are first narrowed to those within r1 in z of the layer, then
// within r1 in y and z of the row, as farther points cannot reach [r0, r1) of any centre there.
template <class T>
int HoughSphere(const CPt3D<T>* pts, int n, double x0, double x1, int nx, double y0, double y1, int ny,
                double z0, double z1, int nz, double r0, double r1, int nr, CPt3D<double>* centres,
                double* radii, int m)
{
    if (r0 >= r1 || r1 <= 0 || m < 1) return 0;
    if (nx < 1) nx = 1;
    if (ny < 1) ny = 1;
    if (nz < 1) nz = 1;
    if (nr < 1) nr = 1;
    const double dx = (x1 - x0) / nx, dy = (y1 - y0) / ny, dz = (z1 - z0) / nz, dr = (r1 - r0) / nr;
    const double r0sq = r0 * r0, r1sq = r1 * r1;
    CSphereList list(m);
    std::vector<int> acc(static_cast<size_t>(nr));
    // Points within reach of the current layer, then of the current row.
    std::vector<int> inLayer, inRow;
    // The c points in reach bound the raw votes of any bin, so a layer or row is skipped when none
    // are in reach or a full list's weakest already has at least c votes.
    auto cannotWin = [&](size_t c) {
        return c == 0 || (list.Full() && static_cast<std::int64_t>(c) <= list.LeastVotes());
    };
    double z = z0 + 0.5 * dz;
    for (int k = 0; k <= nz; ++k, z += dz) {
        inLayer.clear();
        for (int i = 0; i < n; ++i) {
            const double ez = z - pts[i].z;
            if (ez * ez < r1sq) inLayer.push_back(i);
        }
        if (cannotWin(inLayer.size())) continue;
        double y = y0 + 0.5 * dy;
        for (int j = 0; j <= ny; ++j, y += dy) {
            inRow.clear();
            for (int i : inLayer) {
                const double ez = z - pts[i].z, ey = y - pts[i].y;
                if (ez * ez + ey * ey < r1sq) inRow.push_back(i);
            }
            if (cannotWin(inRow.size())) continue;
            double x = x0 + 0.5 * dx;
            for (int l = 0; l <= nx; ++l, x += dx) {
                std::fill(acc.begin(), acc.end(), 0);
                for (int i : inRow) {
                    const double ex = x - pts[i].x, ey = y - pts[i].y, ez = z - pts[i].z;
                    const double d2 = ex * ex + ey * ey + ez * ez;
                    // Squared distances test the half-open range [r0, r1) without a root.
                    if (d2 < r0sq || d2 >= r1sq) continue;
                    int bin = static_cast<int>((std::sqrt(d2) - r0) / dr);
                    if (bin >= nr) bin = nr - 1;
                    ++acc[static_cast<size_t>(bin)];
                }
                int best = 0;
                for (int b = 0; b < nr; ++b) {
                    // A bin of radius 0 or below (r0 < 0) holds no sphere.
                    const double rb = r0 + (b + 0.5) * dr;
                    // Counts are scaled by (r0 + dr / 2) / rb, the first bin's radius over this
                    // bin's, and rounded: with r0 = 10 and dr = 2, 30 points in bin 2 (radius 15)
                    // count as 22.
                    acc[b] = rb > 0 ? static_cast<int>(acc[b] * (r0 + dr / 2) / rb + 0.5) : 0;
                    if (acc[b] > acc[best]) best = b;
                }
                list.Offer(acc[best], CPt3D<double>(x, y, z), r0 + (best + 0.5) * dr);
            }
        }
    }
    return list.Write(centres, radii);
}

template bool FitPlane<float>(const CPt3D<float>*, int, double*, double*, double*);
template bool FitPlane<float, float>(const CPt3D<float>*, int, CPt3D<float>*, CPt3D<float>*);
template bool FitPlane<double, double>(const CPt3D<double>*, int, CPt3D<double>*, CPt3D<double>*);
template bool FitPolynomialSurf<float>(const CPt3D<float>*, int, int, std::vector<double>*, std::vector<int>*,
                                       std::vector<int>*);
template bool FitGauss<int>(const CPt3D<int>*, int, double*);
template int HoughSphere<float>(const CPt3D<float>*, int, double, double, int, double, double, int, double,
                                double, int, double, CPt3D<double>*, double*, int);
template int HoughSphere<float>(const CPt3D<float>*, int, double, double, int, double, double, int, double,
                                double, int, double, double, int, CPt3D<double>*, double*, int);

} // namespace VOQ
