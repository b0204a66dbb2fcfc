/*
 * Measures displacement by correlation on a grid of subsets and derives point pairs and strain
 * fields from it. ImgDIC runs ImgMotion for integer motions, then refines each cell with
 * ImgMatchSubpixel. ImgDICPtMapping and ImgDICStrain both call ImgDIC and smooth its displacements
 * with a 3 x 3 mean weighted by Confidence. ImgDICStrain first bounds the mask with
 * ImgPositiveBoundingRect to place the grid, then differentiates the smoothed displacement and
 * masks the result.
 */
#include "voq/imgwarp/ImgDIC.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <vector>

#include "voq/imgproc/ImgFilter.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/imgproc/ImgMorph.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/ImgAlign.h"
#include "voq/imgwarp/ImgMatch.h"
#include "voq/imgwarp/ImgResize.h"

namespace VOQ {

namespace {

using detail::Index;

// Weight of a correlation score: grows without bound as the score nears 1.
inline float Confidence(float score) { return score < 0.0f ? 0.0f : score / (1.0001f - score); }

} // namespace

template <class T>
bool ImgDIC(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
            CRect<int> const& roi2, CRect<int> const& refineRegion, int subset, int nWinX, int nWinY,
            std::vector<CPt2D<int>>* positions, std::vector<float>* u, std::vector<float>* v,
            std::vector<float>* scores)
{
    const CRect<int> R1 = ImgClipRoi(w1, h1, roi1), R2 = ImgClipRoi(w2, h2, roi2);
    const CRect<int> Q = ImgClipRoi(w1, h1, refineRegion);
    // (Q & R1) != R1 holds whenever part of R1 lies outside the clipped refinement region.
    if (nWinX < 3 || nWinY < 3 || subset < 1 || (Q & R1) != R1) return false;
    const int W1 = ImgRoiWidth(R1), H1 = ImgRoiHeight(R1);
    // Example: subset 10 needs a first region of at least 80 x 80 pixels.
    if (W1 / 8 < subset || H1 / 8 < subset) return false;

    std::vector<CPt2D<int>> pos, motions;
    std::vector<float> sc;
    // Subset 10 gives seed blocks of 80, blocks of 20 and a range of 5 pixels; the seed search
    // reaches a third of the first region each way with step 5.
    const int seed = 8 * subset, block = 2 * subset, range = subset / 2;
    if (!ImgMotion(image1, w1, h1, R1, image2, w2, h2, R2, seed, seed, W1 / 3, H1 / 3, 5, 5, block, block,
                   range, range, 1, 1, nWinX, nWinY, &pos, &motions, &sc))
        return false;

    const std::size_t n = static_cast<std::size_t>(nWinX) * static_cast<std::size_t>(nWinY);
    // u and v are sized only after ImgMotion succeeds, so a failure leaves every output untouched.
    u->assign(n, 0.0f);
    v->assign(n, 0.0f);
    // With k = subset / 2 the window is 2k + 1 pixels square, centred on the cell position: subset
    // 10 and subset 11 both give 11 x 11.
    const int k = subset / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const CPt2D<int> p = pos[i];
        const CRect<int> window = CRect<int>(p.x - k, p.y - k, p.x + k + 1, p.y + k + 1) & R2;
        CPt2D<float> shift(static_cast<float>(motions[i].x), static_cast<float>(motions[i].y));
        // shift starts at the integer motion and sc[i] at its motion score; both are passed by
        // pointer for the refinement to update.
        ImgMatchSubpixel(image1, w1, h1, Q, image2, w2, h2, window, 8, &shift, &sc[i]);
        (*u)[i] = shift.x;
        (*v)[i] = shift.y;
    }
    // Swapping hands over the results without copying and leaves the caller's old contents in the
    // locals.
    positions->swap(pos);
    scores->swap(sc);
    return true;
}

template <class T, class P>
bool ImgDICPtMapping(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                     CRect<int> const& roi2, CRect<int> const& refineRegion, int subset, int nWinX, int nWinY,
                     std::vector<CPt2D<P>>* points1, std::vector<CPt2D<P>>* points2,
                     std::vector<float>* scores)
{
    std::vector<CPt2D<int>> pos;
    std::vector<float> u, v, sc;
    if (!ImgDIC(image1, w1, h1, roi1, image2, w2, h2, roi2, refineRegion, subset, nWinX, nWinY, &pos, &u, &v,
                &sc))
        return false;
    const std::size_t n = pos.size();
    points1->resize(n);
    points2->resize(n);
    // The raw scores are copied first because the 3 x 3 mean below writes into scores while
    // reading the raw values from sc.
    if (scores) *scores = sc;

    std::vector<float> conf(n), su(n), sv(n);
    // Score 0.9 weighs 0.9 / 0.1001, about 9.0, against 0.5 / 0.5001, about 1.0, for score 0.5, so
    // well-correlated neighbours dominate the mean.
    for (std::size_t i = 0; i < n; ++i) conf[i] = Confidence(sc[i]);
    const CRect<int> grid(0, 0, nWinX, nWinY);
    ImgFltMean<float, float, float>(u.data(), nWinX, nWinY, grid, conf.data(), nWinX, nWinY, grid, su.data(),
                                    nWinX, nWinY, grid, 3, 3);
    ImgFltMean<float, float, float>(v.data(), nWinX, nWinY, grid, conf.data(), nWinX, nWinY, grid, sv.data(),
                                    nWinX, nWinY, grid, 3, 3);
    if (scores)
        ImgFltMean<float, float>(sc.data(), nWinX, nWinY, grid, scores->data(), nWinX, nWinY, grid, 3, 3);

    for (std::size_t i = 0; i < n; ++i) {
        (*points1)[i] = CPt2D<P>(static_cast<P>(static_cast<float>(pos[i].x) + su[i]),
                                 static_cast<P>(static_cast<float>(pos[i].y) + sv[i]));
        (*points2)[i] = CPt2D<P>(static_cast<P>(pos[i].x), static_cast<P>(pos[i].y));
    }
    return true;
}

template <class T>
bool ImgDICStrain(T const* reference, T const* current, T const* mask, int w, int h, int subset, int step,
                  int smoothPasses, std::vector<float>* fields, float* lower, float* upper)
{
    if (step < 1) {
        std::cerr << "[ImgDICStrain] Error: step<1\n";
        return false;
    }
    const int c = step;
    // R x S is the size of every output field: one cell per step pixels of the full image.
    const int R = w / c, S = h / c;
    const CRect<int> all(0, 0, w, h);
    const CRect<int> B = ImgPositiveBoundingRect(mask, w, h, all);
    // Widened in 64 bits, then clipped, so a large step cannot overflow.
    auto clampTo = [](long long x, int lo, int hi) {
        return static_cast<int>(std::min<long long>(std::max<long long>(x, lo), hi));
    };
    // Example: w = h = 100, step 10 and a mask extent (20, 30, 60, 70) give G = (10, 20, 70, 80),
    // a 6 x 6 grid.
    const CRect<int> G(clampTo(static_cast<long long>(B.left) - c, 0, w),
                       clampTo(static_cast<long long>(B.top) - c, 0, h),
                       clampTo(static_cast<long long>(B.right) + c, 0, w),
                       clampTo(static_cast<long long>(B.bottom) + c, 0, h));
    const int n = ImgRoiWidth(G) / c, m = ImgRoiHeight(G) / c;
    if (ImgRoiWidth(G) < 1 || ImgRoiHeight(G) < 1) return false;

    std::vector<CPt2D<int>> pos;
    std::vector<float> u, v, sc;
    // The whole image serves as refinement region, so ImgDIC's containment test always passes for
    // G; its size limits still need n and m of at least 3 and G at least 8 subset pixels wide and
    // high.
    if (!ImgDIC(reference, w, h, G, current, w, h, G, all, subset, n, m, &pos, &u, &v, &sc)) return false;

    const std::size_t cells = static_cast<std::size_t>(R) * static_cast<std::size_t>(S);
    // fields must point to at least five vectors, and lower and upper to at least five floats.
    for (int j = 0; j < 5; ++j) fields[j].assign(cells, 0.0f);

    const std::size_t gn = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    const CRect<int> grid(0, 0, n, m);
    std::vector<float> maskGrid(gn, 0.0f), conf(gn, 0.0f);
    ImgResize<T, float>(mask, w, h, G, maskGrid.data(), n, m, grid, ResizeLinear);
    for (std::size_t i = 0; i < gn; ++i) {
        // Cells off the mask or with negative scores get weight 0 in the displacement mean; the
        // mask grid then becomes a 0/1 weight for the strain passes.
        conf[i] = (maskGrid[i] > 0.0f && sc[i] >= 0.0f) ? Confidence(sc[i]) : 0.0f;
        maskGrid[i] = maskGrid[i] > 0.0f ? 1.0f : 0.0f;
    }

    // P places the n x m grid inside the field arrays: G = (10, 20, 70, 80) with step 10 gives P =
    // (1, 2, 7, 8).
    const CRect<int> P(G.left / c, G.top / c, G.left / c + n, G.top / c + m);
    ImgFltMean<float, float, float>(u.data(), n, m, grid, conf.data(), n, m, grid, fields[0].data(), R, S, P,
                                    3, 3);
    ImgFltMean<float, float, float>(v.data(), n, m, grid, conf.data(), n, m, grid, fields[1].data(), R, S, P,
                                    3, 3);

    std::vector<float> gxU(cells, 0.0f), gyU(cells, 0.0f), gxV(cells, 0.0f), gyV(cells, 0.0f);
    ImgGradientX<float, float>(fields[0].data(), R, S, P, gxU.data(), R, S, P, 2);
    ImgGradientY<float, float>(fields[0].data(), R, S, P, gyU.data(), R, S, P, 2);
    ImgGradientX<float, float>(fields[1].data(), R, S, P, gxV.data(), R, S, P, 2);
    ImgGradientY<float, float>(fields[1].data(), R, S, P, gyV.data(), R, S, P, 2);
    // Differences over two cells of c pixels: 1000 / (2 c) per mille.
    const float scale = static_cast<float>(500.0 / c);
    // Field 2 is du/dx, field 3 dv/dy and field 4 du/dy + dv/dx; with step 10 a difference of 0.2
    // pixel across two cells gives 0.2 * 50 = 10 per mille.
    for (std::size_t i = 0; i < cells; ++i) {
        fields[4][i] = (gyU[i] + gxV[i]) * scale;
        fields[2][i] = gxU[i] * scale;
        fields[3][i] = gyV[i] * scale;
    }

    std::vector<float> tmp;
    for (int pass = 0; pass < smoothPasses; ++pass)
        for (int j = 2; j < 5; ++j) {
            // The mean reads a copy because its source and destination are the same field.
            tmp = fields[j];
            ImgFltMean<float, float, float>(tmp.data(), R, S, P, maskGrid.data(), n, m, grid,
                                            fields[j].data(), R, S, P, 3, 3);
        }

    const CPt2D<int> cross[5] = {CPt2D<int>(0, 0), CPt2D<int>(-1, 0), CPt2D<int>(1, 0), CPt2D<int>(0, -1),
                                 CPt2D<int>(0, 1)};
    std::vector<float> dilated(gn, 0.0f);
    // Dilating by the centre and its four neighbours extends the kept area one cell beyond the
    // mask along each axis.
    ImgDilation<float>(maskGrid.data(), n, m, grid, dilated.data(), n, m, grid, cross, 5);

    for (int j = 0; j < 5; ++j) {
        // From (10, -10), lo never exceeds 10 and hi never falls below -10; with no kept cell the
        // range stays empty and becomes (10, 11) below.
        float lo = 10.0f, hi = -10.0f;
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < n; ++x) {
                float& f = fields[j][Index(P.left + x, P.top + y, R)];
                if (dilated[Index(x, y, n)] > 0.0f) {
                    lo = std::min(lo, f);
                    hi = std::max(hi, f);
                } else {
                    f = 0.0f;
                }
            }
        if (j >= 2) {
            // Only strains are narrowed: a range (-20, 30) becomes (-14, 21), while (5, 30) keeps
            // its lower limit 5.
            if (lo < 0.0f) lo *= 0.7f;
            if (hi > 0.0f) hi *= 0.7f;
        }
        if (hi <= lo) hi = lo + 1.0f;
        lower[j] = lo;
        upper[j] = hi;
    }
    return true;
}

template <class T> CRect<int> ImgPositiveBoundingRect(T const* image, int w, int h, CRect<int> const& roi)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    auto rowHas = [&](int y) {
        for (int x = R.left; x < R.right; ++x)
            if (image[Index(x, y, w)] > T(0)) return true;
        return false;
    };
    auto colHas = [&](int x) {
        for (int y = R.top; y < R.bottom; ++y)
            if (image[Index(x, y, w)] > T(0)) return true;
        return false;
    };
    int top = R.top;
    while (top < R.bottom && !rowHas(top)) ++top;
    // Past this check a positive pixel exists in row top, so each of the three remaining scans
    // stops at it at the latest and needs no bounds test.
    if (top >= R.bottom || ImgRoiWidth(R) < 1) return CRect<int>(0, 0, 0, 0);
    int bottom = R.bottom;
    while (!rowHas(bottom - 1)) --bottom;
    int left = R.left;
    while (!colHas(left)) ++left;
    int right = R.right;
    while (!colHas(right - 1)) --right;
    return CRect<int>(left, top, right, bottom);
}

template bool ImgDIC<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                            CRect<int> const&, CRect<int> const&, int, int, int, std::vector<CPt2D<int>>*,
                            std::vector<float>*, std::vector<float>*, std::vector<float>*);
template bool ImgDICPtMapping<float, double>(float const*, int, int, CRect<int> const&, float const*, int,
                                             int, CRect<int> const&, CRect<int> const&, int, int, int,
                                             std::vector<CPt2D<double>>*, std::vector<CPt2D<double>>*,
                                             std::vector<float>*);
template bool ImgDICStrain<float>(float const*, float const*, float const*, int, int, int, int, int,
                                  std::vector<float>*, float*, float*);
template CRect<int> ImgPositiveBoundingRect<float>(float const*, int, int, CRect<int> const&);

} // namespace VOQ
