/*
 * Finds where a template best matches a volume by the normalised cross-correlation of sampled
 * voxels, working from coarse to fine. Each level samples the template every nStep voxels per axis
 * and scores candidates on the same grid. Running sums and squared sums of the matching source
 * samples, kept per column, per row and along x, make each candidate's window statistics cost one
 * slide step. The steps then halve, rounded up, and the search narrows to the best position's
 * neighbourhood until every step is 1. *pBest and *pScore end with the last level's best.
 */
#include "voq/volume/ImgMatch3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VOQ {

template <class T>
void ImgMatch3D(T const* pSrc, int nW, int nH, int nD, CCube<int> const& srcCube, T const* pTmpl, int nTmplW,
                int nTmplH, int nTmplD, CCube<int> const& tmplCube, int nStepX, int nStepY, int nStepZ,
                CPt3D<int>* pBest, float* pScore)
{
    const CCube<int> S = CCube<int>(0, 0, 0, nW, nH, nD) & srcCube;
    const CCube<int> T0 = CCube<int>(0, 0, 0, nTmplW, nTmplH, nTmplD) & tmplCube;
    // An empty template, or one larger than the clipped source, leaves *pBest and *pScore
    // unchanged.
    if (T0.IsEmpty()) return;
    const int tcols = T0.Width(), trows = T0.Height(), tslices = T0.Depth();
    if (S.Width() < tcols || S.Height() < trows || S.Depth() < tslices) return;

    CCube<int> R0 = S;
    R0.Deflate(0, 0, 0, tcols - 1, trows - 1, tslices - 1);
    CCube<int> R = R0;
    int sx = std::max(nStepX, 1), sy = std::max(nStepY, 1), sz = std::max(nStepZ, 1);
    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(nW) * nH;
    const std::ptrdiff_t tplane = static_cast<std::ptrdiff_t>(nTmplW) * nTmplH;

    std::vector<double> t, colS, colQ, yS, yQ;
    std::vector<std::ptrdiff_t> offs;
    for (;;) {
        // Template samples and their offsets in A relative to a candidate.
        const int mx = (tcols - 1) / sx + 1, my = (trows - 1) / sy + 1, mz = (tslices - 1) / sz + 1;
        const double n = static_cast<double>(mx) * my * mz;
        t.clear();
        offs.clear();
        double st = 0, stt = 0;
        for (int kz = 0; kz < mz; ++kz)
            for (int ky = 0; ky < my; ++ky)
                for (int kx = 0; kx < mx; ++kx) {
                    const double v =
                        pTmpl[(T0.front + kz * sz) * tplane +
                              static_cast<std::ptrdiff_t>(T0.top + ky * sy) * nTmplW + T0.left + kx * sx];
                    t.push_back(v);
                    st += v;
                    stt += v * v;
                    offs.push_back((kz * sz) * plane + static_cast<std::ptrdiff_t>(ky * sy) * nW + kx * sx);
                }
        const double mt = st / n;
        // sst is the template samples' sum of squared deviations from their mean.
        const double sst = stt - st * mt;

        const int ni = (R.Width() - 1) / sx + 1, nj = (R.Height() - 1) / sy + 1,
                  nk = (R.Depth() - 1) / sz + 1;
        const int na = ni + mx - 1, nb = nj + my - 1; // sampled columns of the level's search region
        *pBest = CPt3D<int>(R.left, R.top, R.front);
        *pScore = -1.f;
        colS.assign(static_cast<size_t>(na) * nb, 0.0);
        colQ.assign(colS.size(), 0.0);
        yS.resize(na);
        yQ.resize(na);
        auto voxel = [&](int a, int b, int c) {
            return static_cast<double>(
                pSrc[(R.front + c * sz) * plane + static_cast<std::ptrdiff_t>(R.top + b * sy) * nW + R.left +
                     a * sx]);
        };
        // colS and colQ hold, for every sampled column (a, b), the sum and squared sum over the mz
        // samples of the current window in z; each k adds the entering sample and drops the
        // leaving one.
        for (int k = 0; k < nk; ++k) {
            // Column sums over the window's z samples, moved one step along z.
            for (int b = 0; b < nb; ++b)
                for (int a = 0; a < na; ++a) {
                    double& cs = colS[static_cast<size_t>(b) * na + a];
                    double& cq = colQ[static_cast<size_t>(b) * na + a];
                    if (k == 0) {
                        for (int c = 0; c < mz; ++c) {
                            const double v = voxel(a, b, c);
                            cs += v;
                            cq += v * v;
                        }
                    } else {
                        const double vin = voxel(a, b, k + mz - 1), vout = voxel(a, b, k - 1);
                        cs += vin - vout;
                        cq += vin * vin - vout * vout;
                    }
                }
            for (int j = 0; j < nj; ++j) {
                for (int a = 0; a < na; ++a) {
                    // yS and yQ add up my column sums along y, rebuilt at j = 0 and slid one row
                    // after that; ws and wq then slide the same way along x.
                    if (j == 0) {
                        yS[a] = yQ[a] = 0;
                        for (int b = 0; b < my; ++b) {
                            yS[a] += colS[static_cast<size_t>(b) * na + a];
                            yQ[a] += colQ[static_cast<size_t>(b) * na + a];
                        }
                    } else {
                        const size_t in = static_cast<size_t>(j + my - 1) * na + a,
                                     out = static_cast<size_t>(j - 1) * na + a;
                        yS[a] += colS[in] - colS[out];
                        yQ[a] += colQ[in] - colQ[out];
                    }
                }
                double ws = 0, wq = 0;
                for (int a = 0; a < mx; ++a) {
                    ws += yS[a];
                    wq += yQ[a];
                }
                for (int i = 0; i < ni; ++i) {
                    if (i > 0) {
                        ws += yS[i + mx - 1] - yS[i - 1];
                        wq += yQ[i + mx - 1] - yQ[i - 1];
                    }
                    const CPt3D<int> c(R.left + i * sx, R.top + j * sy, R.front + k * sz);
                    double score = 0;
                    // sss is the window's sum of squared deviations. A flat template or flat
                    // window scores 0 instead of dividing by zero; otherwise the score is the
                    // Pearson correlation, from -1 to 1.
                    const double sss = wq - ws * ws / n;
                    if (sst > 0 && sss > 0) {
                        T const* w0 = pSrc + c.z * plane + static_cast<std::ptrdiff_t>(c.y) * nW + c.x;
                        double sts = 0;
                        for (size_t m = 0; m < offs.size(); ++m) sts += t[m] * w0[offs[m]];
                        score = (sts - mt * ws) / std::sqrt(sss * sst);
                    }
                    // *pScore restarts at -1 on each level, so that level's best replaces the
                    // earlier one; on ties, the first candidate in z, y, x order stays.
                    if (score > *pScore) {
                        *pBest = c;
                        *pScore = static_cast<float>(score);
                    }
                }
            }
        }
        if (sx == 1 && sy == 1 && sz == 1) break;
        // Example: a step of 5 goes to 3, then 2, then 1. The next region is the best position
        // plus or minus the new step, cut to R0.
        sx = (sx + 1) / 2;
        sy = (sy + 1) / 2;
        sz = (sz + 1) / 2;
        R = CCube<int>(pBest->x - sx, pBest->y - sy, pBest->z - sz, pBest->x + sx + 1, pBest->y + sy + 1,
                       pBest->z + sz + 1) &
            R0;
    }
}

template void ImgMatch3D<unsigned char>(unsigned char const*, int, int, int, CCube<int> const&,
                                        unsigned char const*, int, int, int, CCube<int> const&, int, int, int,
                                        CPt3D<int>*, float*);

} // namespace VOQ
