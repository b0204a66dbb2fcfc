/*
 * Turns two sets of phase-shifted fringe images, one per direction, into per-pixel maps built from
 * phase gradients. ImgDeflectometry computes and unwraps each direction's phase, masks the largest
 * well-modulated area with ImgMaskLargestBlob, removes a fitted plane from both phases, takes
 * their x and y gradients and, per pixel, the two eigenvalues of the 2 x 2 gradient matrix and
 * their product. The five output planes double as scratch space between the steps, so the order of
 * the steps matters.
 */
#include "voq/metrology/Deflectometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/imgproc/ImgHistogram.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/metrology/PhaseShift.h"
#include "voq/metrology/PhaseUnwrap.h"
#include "voq/metrology/SurfaceFit.h"
#include "voq/segment/ImgLabeling.h"

namespace VOQ {

namespace {

template <class T> void FillRegion(T* img, int w, const CRect<int>& r, T v)
{
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(img + static_cast<std::ptrdiff_t>(y) * w + r.left,
                  img + static_cast<std::ptrdiff_t>(y) * w + r.right, v);
}

} // namespace

template <class S, class D>
int ImgMaskLargestBlob(const S* src, int width, int height, const CRect<int>& roi, D* mask, int maskWidth,
                       int maskHeight, const CRect<int>& maskRoi, float threshold, int joinDistance,
                       CRect<int>* bounds)
{
    const CRect<int> mr = CRect<int>(0, 0, maskWidth, maskHeight) & maskRoi;
    std::vector<CRect<int>> rects;
    std::vector<int> areas;
    const int n = ImgLabeling<S, D, SObjGreater<float>>(src, width, height, roi, mask, maskWidth, maskHeight,
                                                        maskRoi, SObjGreater<float>{threshold}, joinDistance,
                                                        0, 0, &rects, &areas);
    if (n <= 0 || areas.empty()) {
        // A failed labelling counts as no component.
        if (!mr.IsEmpty()) FillRegion<D>(mask, maskWidth, mr, D(0));
        if (bounds) *bounds = CRect<int>(0, 0, 0, 0);
        return 0;
    }
    // The largest area wins; on a tie the first label keeps it, since only a strictly larger area
    // replaces it.
    std::size_t best = 0;
    for (std::size_t i = 1; i < areas.size(); ++i)
        if (areas[i] > areas[best]) best = i;
    // Component i of areas carries label i + 1 in the mask; it becomes 1 and every other pixel of
    // the clipped area 0.
    const D label = static_cast<D>(best + 1);
    for (int y = mr.top; y < mr.bottom; ++y) {
        D* row = mask + static_cast<std::ptrdiff_t>(y) * maskWidth;
        for (int x = mr.left; x < mr.right; ++x) row[x] = row[x] == label ? D(1) : D(0);
    }
    if (bounds) *bounds = best < rects.size() ? rects[best] : CRect<int>(0, 0, 0, 0);
    return areas[best];
}

template <class S, class D>
void ImgDeflectometry(const S* frames, int width, int height, const CRect<int>& roi, D** outputs,
                      int outWidth, int outHeight, const CRect<int>& outRoi, bool useShifts,
                      const float* shifts, int count, int gradientStep, bool maskResult)
{
    const CRect<int> sr = CRect<int>(0, 0, width, height) & roi;
    const CRect<int> orc = CRect<int>(0, 0, outWidth, outHeight) & outRoi;
    const int ow = outWidth, oh = outHeight;
    auto clearAll = [&]() {
        if (orc.IsEmpty()) return;
        for (int i = 0; i < 5; ++i) FillRegion<D>(outputs[i], ow, orc, D(0));
    };
    // Without explicit shifts only counts of 4 and 5 are accepted; any failure zeroes all five
    // outputs in the clipped output area.
    if (!useShifts && count != 4 && count != 5) {
        clearAll();
        return;
    }
    // x set: phase, background and modulation.
    const float rx =
        ImgPhaseShifting<S, D>(frames, width, height, roi, outputs[2], ow, oh, outRoi, outputs[4], ow, oh,
                               outRoi, outputs[3], ow, oh, outRoi, useShifts, shifts, count);
    if (useShifts && rx == 0.0f) {
        clearAll();
        return;
    }
    // Outputs 2 and 4 serve as scratch: the map formed from the wrapped phase in outputs[2]
    // replaces the background in outputs[4], and both feed the unwrapping into outputs[0].
    ImgPhaseGradVar<D>(outputs[2], ow, oh, outRoi, outputs[4], ow, oh, outRoi);
    ImgPhaseUnwrapping_QG<D>(outputs[2], ow, oh, outRoi, outputs[4], ow, oh, outRoi, outputs[0], ow, oh,
                             outRoi);
    // y set, phase only.
    const S* yf = frames + static_cast<std::ptrdiff_t>(width) * height * count;
    const float ry =
        ImgPhaseShifting<S, D>(yf, width, height, roi, outputs[2], ow, oh, outRoi, useShifts, shifts, count);
    if (useShifts && ry == 0.0f) {
        clearAll();
        return;
    }
    ImgPhaseGradVar<D>(outputs[2], ow, oh, outRoi, outputs[4], ow, oh, outRoi);
    ImgPhaseUnwrapping_QG<D>(outputs[2], ow, oh, outRoi, outputs[4], ow, oh, outRoi, outputs[1], ow, oh,
                             outRoi);
    // Measured area: the largest well-modulated component.
    const float thr = ImgThre_TwoPeak<D>(outputs[3], ow, oh, outRoi);
    // The mask replaces the map in outputs[4]; its threshold comes from the modulation in
    // outputs[3].
    ImgMaskLargestBlob<D, D>(outputs[3], ow, oh, outRoi, outputs[4], ow, oh, outRoi, thr, 1, nullptr);
    double a = 0, b = 0, c = 0;
    // The plane is fitted with the mask in outputs[4]; the x phase becomes plane minus phase, the
    // y phase phase minus plane, over the whole clipped area. A failed fit leaves the phase as it
    // is.
    if (ImgFitPlane<D, D>(outputs[0], ow, oh, outRoi, outputs[4], ow, oh, outRoi, 1, &a, &b, &c))
        for (int y = orc.top; y < orc.bottom; ++y) {
            D* row = outputs[0] + static_cast<std::ptrdiff_t>(y) * ow;
            for (int x = orc.left; x < orc.right; ++x) row[x] = static_cast<D>((a * x + b * y + c) - row[x]);
        }
    if (ImgFitPlane<D, D>(outputs[1], ow, oh, outRoi, outputs[4], ow, oh, outRoi, 1, &a, &b, &c))
        for (int y = orc.top; y < orc.bottom; ++y) {
            D* row = outputs[1] + static_cast<std::ptrdiff_t>(y) * ow;
            for (int x = orc.left; x < orc.right; ++x)
                row[x] = row[x] - static_cast<float>(a * x + b * y + c);
        }
    // Order matters: the y gradient of the x phase goes to outputs[2] before outputs[0] is
    // overwritten by its own x gradient, and likewise outputs[1] into outputs[3]. After this p =
    // dX/dx, q = dX/dy, r = dY/dx, s = dY/dy.
    ImgGradientY<D, D>(outputs[0], ow, oh, outRoi, outputs[2], ow, oh, outRoi, gradientStep);
    ImgGradientX<D>(outputs[0], ow, oh, outRoi, gradientStep);
    ImgGradientX<D, D>(outputs[1], ow, oh, outRoi, outputs[3], ow, oh, outRoi, gradientStep);
    ImgGradientY<D>(outputs[1], ow, oh, outRoi, gradientStep);
    // The loop covers the clipped output area, narrowed to the source area's width.
    const int cols = std::min(std::max(0, sr.Width()), std::max(0, orc.Width()));
    const int rows = std::max(0, orc.Height());
    for (int y = 0; y < rows; ++y) {
        const std::ptrdiff_t o = (static_cast<std::ptrdiff_t>(orc.top) + y) * ow + orc.left;
        for (int x = 0; x < cols; ++x) {
            D& p = outputs[0][o + x];
            D& s = outputs[1][o + x];
            D& q = outputs[2][o + x];
            D& r = outputs[3][o + x];
            D& m = outputs[4][o + x];
            if (maskResult && !(m > 0)) {
                p = s = q = r = D(0);
                continue;
            }
            const float ps = p + s;
            // Discriminant of the characteristic polynomial of [[p, q], [r, s]]; when it is
            // negative both values become (p + s) / 2. With p = 2 and s = q = r = 0 it is 4, so M
            // = 2, lo = 0 and hi = 2.
            const float Dd = ps * ps - 4.0f * (p * s - q * r);
            const double M = Dd > 0 ? std::sqrt(static_cast<double>(Dd)) : 0.0;
            const float lo = static_cast<float>(ps - M) * 0.5f, hi = static_cast<float>(ps + M) * 0.5f;
            q = lo;
            r = hi;
            // p and s keep the gradients; q, r and m now hold the smaller value, the larger value
            // and their product.
            m = hi * lo;
        }
    }
}

template void ImgDeflectometry<float, float>(const float*, int, int, const CRect<int>&, float**, int, int,
                                             const CRect<int>&, bool, const float*, int, int, bool);
template int ImgMaskLargestBlob<float, float>(const float*, int, int, const CRect<int>&, float*, int, int,
                                              const CRect<int>&, float, int, CRect<int>*);

} // namespace VOQ
