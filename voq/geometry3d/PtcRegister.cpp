/*
 * Fits rigid transforms between point clouds. The paired fit centres both sets, accumulates a 3 x
 * 3 cross-covariance matrix, takes its singular value decomposition and builds R from the factors,
 * with Tr mapping one centroid onto the other. The iterative alignment repeatedly matches the
 * moving copy against a k-d tree, optionally keeps only the nearer pairs, fits them with the
 * paired fit and moves the copy. It composes each accepted step into R and Tr. Only the float,
 * float instances are generated.
 */
#include "voq/geometry3d/PtcRegister.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/foundation/NR.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/imgproc/ImgHistogram.h"
#include "voq/imgproc/ImgStat.h"

namespace VOQ {

namespace {

constexpr int kMaxIterations = 100;
constexpr int kHistBins = 1000;

template <class U> void SetIdentity(U* R, U* Tr)
{
    // Indices 0, 4 and 8 (i % 4 == 0) are the diagonal of a row-major 3 x 3.
    for (int i = 0; i < 9; ++i) R[i] = (i % 4 == 0) ? U(1) : U(0);
    Tr[0] = Tr[1] = Tr[2] = U(0);
}

// R p + T with every operation in the point type.
template <class T, class U> CPt3D<T> Apply(const U* R, const U* Tr, const CPt3D<T>& p)
{
    return CPt3D<T>(static_cast<T>(R[0] * p.x + R[1] * p.y + R[2] * p.z + Tr[0]),
                    static_cast<T>(R[3] * p.x + R[4] * p.y + R[5] * p.z + Tr[1]),
                    static_cast<T>(R[6] * p.x + R[7] * p.y + R[8] * p.z + Tr[2]));
}

// Squared distance from differences in the point type, squared and summed in
// double.
template <class T> double DistSq(const CPt3D<T>& p, const CPt3D<T>& q)
{
    const double dx = static_cast<T>(p.x - q.x);
    const double dy = static_cast<T>(p.y - q.y);
    const double dz = static_cast<T>(p.z - q.z);
    return dx * dx + dy * dy + dz * dz;
}

// R = V U^T, each product rounded to the rotation's type and summed in it.
template <class U> void RotationFromSVD(const NR::NRMat<double>& Um, const NR::NRMat<double>& V, U* R)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            U s = 0;
            for (int k = 0; k < 3; ++k) s += static_cast<U>(V[i][k] * Um[j][k]);
            R[i * 3 + j] = s;
        }
}

// Unit normal of the triangle by Newell's sums (products in T, sums in
// double); zero when the three points span no plane.
template <class T> CPt3D<T> NewellNormal(const CPt3D<T>& p0, const CPt3D<T>& p1, const CPt3D<T>& p2)
{
    const CPt3D<T>* p[3] = {&p0, &p1, &p2};
    double nx = 0, ny = 0, nz = 0;
    for (int e = 0; e < 3; ++e) {
        const CPt3D<T>& a = *p[e];
        const CPt3D<T>& b = *p[(e + 1) % 3];
        nx += static_cast<T>((a.y - b.y) * (a.z + b.z));
        ny += static_cast<T>((a.z - b.z) * (a.x + b.x));
        nz += static_cast<T>((a.x - b.x) * (a.y + b.y));
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The negated test also catches a NaN length, not only zero.
    if (!(len > 0)) return CPt3D<T>();
    return CPt3D<T>(static_cast<T>(nx / len), static_cast<T>(ny / len), static_cast<T>(nz / len));
}

} // namespace

template <class T, class U> bool PtcCalcRT(const CPt3D<T>* a, const CPt3D<T>* b, int n, U* R, U* Tr)
{
    if (n < 3) return false;

    // Centroids are summed in double and only then rounded to T.
    double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        sa[0] += a[i].x;
        sa[1] += a[i].y;
        sa[2] += a[i].z;
        sb[0] += b[i].x;
        sb[1] += b[i].y;
        sb[2] += b[i].z;
    }
    T ca[3], cb[3];
    for (int k = 0; k < 3; ++k) {
        ca[k] = static_cast<T>(sa[k] / n);
        cb[k] = static_cast<T>(sb[k] / n);
    }

    // H sums the outer products (a - ca)(b - cb)^T. With H = U W V^T, the rotation V U^T maximises
    // the agreement of the centred pairs, as long as its determinant is +1.
    double H[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < n; ++i) {
        const T da[3] = {static_cast<T>(a[i].x - ca[0]), static_cast<T>(a[i].y - ca[1]),
                         static_cast<T>(a[i].z - ca[2])};
        const T db[3] = {static_cast<T>(b[i].x - cb[0]), static_cast<T>(b[i].y - cb[1]),
                         static_cast<T>(b[i].z - cb[2])};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) H[r][c] += static_cast<T>(da[r] * db[c]);
    }

    U Rn[9];
    try {
        NR::NRMat<double> Um(3, 3), V(3, 3);
        NR::NRVec<double> w(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) Um[r][c] = H[r][c];
        // svdcmp replaces Um with the left factor U. It fills w with the singular values and V
        // with the right factor.
        NR::svdcmp(Um, w, V);

        RotationFromSVD(Um, V, Rn);
        if (Determinant<U>(Rn) < 0) {
            // A reflection fits better than any rotation. The nearest rotation
            // turns the axis of the least singular value around; for a flat
            // cloud that is the plane normal, wherever the decomposition left
            // it among the columns.
            int kMin = 0;
            for (int k = 1; k < 3; ++k)
                if (w[k] < w[kMin]) kMin = k;
            // Negating one column of V flips the sign of the determinant of V U^T. The column
            // belonging to the smallest singular value costs the least fit.
            for (int r = 0; r < 3; ++r) V[r][kMin] = -V[r][kMin];
            RotationFromSVD(Um, V, Rn);
        }
    } catch (...) {
        // The routine has written its own message.
        return false;
    }

    for (int i = 0; i < 9; ++i) R[i] = Rn[i];
    // Tr = cb - R ca sends the centroid of a onto that of b. Example: R identity, ca = (1,0,0) and
    // cb = (3,2,0) give Tr = (2,2,0).
    for (int r = 0; r < 3; ++r)
        Tr[r] = static_cast<U>(cb[r] - (Rn[r * 3] * ca[0] + Rn[r * 3 + 1] * ca[1] + Rn[r * 3 + 2] * ca[2]));
    return true;
}

template <class T, class U>
double PtcICP(const CPt3D<T>* pSrc, int n, const CPt3D<T>* pDst, int m, bool bSurface, double fraction, U* R,
              U* Tr)
{
    // Set first, so the early returns below leave the identity. Later failures leave the last
    // accepted composition.
    SetIdentity(R, Tr);

    // The tree goes over the larger cloud; the smaller one moves.
    const bool bTreeOnSource = n > m;
    // With n == m the tree goes over the target and the source moves, so no inversion is needed at
    // the end.
    const CPt3D<T>* pTree = bTreeOnSource ? pSrc : pDst;
    const CPt3D<T>* pMov = bTreeOnSource ? pDst : pSrc;
    const int nTree = bTreeOnSource ? n : m;
    const int nMov = bTreeOnSource ? m : n;
    const bool bTrim = fraction > 0 && fraction < 1;
    if (nMov < 3 || !pTree || !pMov) return -1.0;

    try {
        // The unique_ptr releases the tree on every return, including the bad_alloc path.
        std::unique_ptr<CKDNode<T, 3>> root(ConstructKDTree<T>(pTree, nTree));
        std::vector<CPt3D<T>> mov(pMov, pMov + nMov);
        std::vector<CPt3D<T>> match(static_cast<std::size_t>(nMov));
        std::vector<double> dist(static_cast<std::size_t>(nMov));
        std::vector<int> hist(kHistBins, 0);
        std::vector<CPt3D<T>> keptP, keptQ;
        std::vector<int> nearIds;
        std::vector<double> nearDist;
        nearIds.reserve(3);
        nearDist.reserve(3);
        // Views dist as an image nMov wide and one row high, so the image min/max, histogram and
        // percentile routines can work on it.
        const CRect<int> distRoi(0, 0, nMov, 1);

        // L and J are the previous and current mean errors. Starting at 1 and 0 makes the first
        // test 1 > 0, so at least one iteration runs. Example: L = 1.0 and J = 0.99995 give a drop
        // of 0.00005, which is below 0.0000999, so the loop stops.
        double L = 1.0, J = 0.0;
        for (int iter = 0; iter < kMaxIterations && L - J > 0.0001 * J; ++iter) {
            // Matching.
            for (int i = 0; i < nMov; ++i) {
                const CPt3D<T>& p = mov[i];
                const T q[3] = {p.x, p.y, p.z};
                if (!bSurface) {
                    const CKDNode<T, 3>* node = root->ClosestNode(q);
                    match[i] = CPt3D<T>(node->m_pt[0], node->m_pt[1], node->m_pt[2]);
                } else {
                    nearIds.clear();
                    nearDist.clear();
                    // The first returned id is the fallback match. A tree of fewer than three
                    // points yields fewer ids and keeps that fallback.
                    root->ClosestPoints(q, 3, &nearIds, &nearDist);
                    const CPt3D<T>& p0 = pTree[nearIds[0]];
                    match[i] = p0;
                    if (nearIds.size() == 3) {
                        const CPt3D<T> N = NewellNormal(p0, pTree[nearIds[1]], pTree[nearIds[2]]);
                        CPt3D<T> foot;
                        // The line along the normal meets the plane at the
                        // orthogonal foot, inside the triangle or not.
                        if (IntsecLinePl(N, p, N, p0, &foot) == 1) match[i] = foot;
                    }
                }
                dist[i] = DistSq(p, match[i]);
            }

            // Selection and fit.
            U Rn[9], Tn[3];
            double eBefore = 0, t = 0;
            bool bFit;
            if (!bTrim) {
                for (int i = 0; i < nMov; ++i) eBefore += dist[i];
                eBefore /= nMov;
                bFit = PtcCalcRT(mov.data(), match.data(), nMov, Rn, Tn);
            } else {
                double mn, mx;
                // t is the squared distance at the given fraction of the 1000-bin histogram
                // between the smallest and largest distance.
                ImgMinMax<double>(dist.data(), nMov, 1, distRoi, &mn, &mx);
                ImgHistogram<double>(dist.data(), nMov, 1, distRoi, mn, mx, hist.data(), kHistBins);
                t = Percentile<double>(hist.data(), kHistBins, mn, mx, nMov, fraction);
                keptP.clear();
                keptQ.clear();
                // Pairs at or below t are kept; eBefore becomes their mean squared distance.
                for (int i = 0; i < nMov; ++i)
                    if (dist[i] <= t) {
                        keptP.push_back(mov[i]);
                        keptQ.push_back(match[i]);
                        eBefore += dist[i];
                    }
                if (keptP.empty()) return -1.0;
                eBefore /= static_cast<double>(keptP.size());
                bFit = PtcCalcRT(keptP.data(), keptQ.data(), static_cast<int>(keptP.size()), Rn, Tn);
            }
            if (!bFit) return -1.0;

            // Step: every moving point moves; the error is measured over the
            // pairs of this iteration with their unchanged matches.
            double eAfter = 0;
            int nPairs = 0;
            for (int i = 0; i < nMov; ++i) {
                // Every point moves, trimmed ones too. The error is taken only over the pairs that
                // entered the fit, so eBefore and eAfter compare the same set.
                mov[i] = Apply(Rn, Tn, mov[i]);
                if (!bTrim || dist[i] <= t) {
                    eAfter += DistSq(mov[i], match[i]);
                    ++nPairs;
                }
            }
            eAfter /= nPairs;

            // A point already transformed by R, Tr and then by Rn, Tn ends at Rn R p + Rn Tr + Tn.
            // The composed transform is therefore Rn R with Rn Tr + Tn.
            if (eBefore > eAfter) {
                U Rc[9], Tc[3];
                MatProduct<U>(Rn, 3, 3, R, 3, Rc);
                MatProduct<U>(Rn, 3, 3, Tr, 1, Tc);
                for (int k = 0; k < 9; ++k) R[k] = Rc[k];
                for (int k = 0; k < 3; ++k) Tr[k] = Tc[k] + Tn[k];
                J = eAfter;
                L = eBefore;
            } else {
                // Equal L and J make L - J zero, which fails the loop test and ends the run.
                J = L = eBefore;
            }
        }

        // The transform found maps the target onto the source, p_src ~ R p_dst + Tr. Solving gives
        // p_dst ~ R^-1 p_src - R^-1 Tr.
        if (bTreeOnSource) {
            // The run aligned the target onto the source: turn it around.
            U Ri[9];
            if (!MatInverse<U>(R, Ri, 3)) return -1.0;
            U Ti[3];
            MatProduct<U>(Ri, 3, 3, Tr, 1, Ti);
            for (int k = 0; k < 3; ++k) Tr[k] = -Ti[k];
            for (int k = 0; k < 9; ++k) R[k] = Ri[k];
        }
        // J is the last accepted error, or the rejected iteration's error before its step.
        return J;
    } catch (const std::bad_alloc&) {
        std::cerr << "[PtcICP] Insufficient memory.\n";
        return -1.0;
    }
}

template bool PtcCalcRT<float, float>(const CPt3D<float>*, const CPt3D<float>*, int, float*, float*);
template double PtcICP<float, float>(const CPt3D<float>*, int, const CPt3D<float>*, int, bool, double, float*,
                                     float*);

} // namespace VOQ
