/*
 * Builds a Harris corner response map and picks corner points from a response map.
 * ImgHarrisCornerStrength takes x and y gradients into two float scratch buffers, squares them,
 * stores their product in the destination, Gaussian-smooths all three and combines them into the
 * response. ImgHarrisCorner marks local extrema of a map in a char buffer and keeps the marked
 * pixels that reach a threshold. The two share no state; a map from the first is the kind of input
 * the second scans.
 */
#include "voq/imgwarp/ImgCorner.h"

#include <cstddef>
#include <iostream>
#include <vector>

#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/ImgExtrema.h"
#include "voq/imgproc/ImgMap.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

} // namespace

template <class S, class D>
bool ImgHarrisCornerStrength(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                             CRect<int> const& roi2, int window)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const CRect<int> Q = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(R), sH = ImgRoiHeight(R);
    if (sW < 1 || sH < 1 || ImgRoiWidth(Q) < 1 || ImgRoiHeight(Q) < 1) {
        std::cerr << "[ImgHarrisCornerStrength] Empty region.\n";
        return false;
    }
    // Both regions are compared after clipping, so an ROI hanging over an image edge shrinks
    // before the size test.
    if (ImgRoiWidth(Q) != sW || ImgRoiHeight(Q) != sH) {
        std::cerr << "[ImgHarrisCornerStrength] Source and destination regions differ in size.\n";
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(sW) * static_cast<std::size_t>(sH);
    std::vector<float> gx(count, 0.0f), gy(count, 0.0f);
    const CRect<int> all(0, 0, sW, sH);
    ImgGradientX<S, float>(src, w, h, R, gx.data(), sW, sH, all, 2);
    ImgGradientY<S, float>(src, w, h, R, gy.data(), sW, sH, all, 2);

    // (window - 1) | 1 rounds down to odd: window 4 gives 3, 5 gives 5, 6 gives 5.
    const int n = window < 3 ? 3 : ((window - 1) | 1);
    for (int y = 0; y < sH; ++y) {
        D* out = dst + Index(Q.left, Q.top + y, w2);
        float* px = gx.data() + Index(0, y, sW);
        float* py = gy.data() + Index(0, y, sW);
        for (int x = 0; x < sW; ++x) {
            // The destination region doubles as scratch for gx*gy, so this product must be taken
            // before the two gradients are squared in place below.
            out[x] = static_cast<D>(px[x] * py[x]);
            px[x] = px[x] * px[x];
            py[x] = py[x] * py[x];
        }
    }
    ImgFltGauss<float>(gx.data(), sW, sH, all, n, n);
    ImgFltGauss<float>(gy.data(), sW, sH, all, n, n);
    ImgFltGauss<D>(dst, w2, h2, Q, n, n);

    for (int y = 0; y < sH; ++y) {
        D* out = dst + Index(Q.left, Q.top + y, w2);
        float const* pa = gx.data() + Index(0, y, sW);
        float const* pb = gy.data() + Index(0, y, sW);
        for (int x = 0; x < sW; ++x) {
            // C comes back from dst through D, so the precision of D also bounds that of C.
            const float A = pa[x], B = pb[x], C = static_cast<float>(out[x]);
            const float det = A * B - C * C;
            const double tr = static_cast<double>(A) + static_cast<double>(B);
            // Example: A = 4, B = 1, C = 0 gives 4 - 0.05 * 25 = 2.75; A = B = 4, C = 0 gives 16 -
            // 3.2 = 12.8.
            out[x] = static_cast<D>(static_cast<double>(det) - 0.05 * tr * tr);
        }
    }
    return true;
}

template <class T>
int ImgHarrisCorner(T const* img, int w, int h, CRect<int> const& roi, int radius, T threshold,
                    std::vector<CPt2D<int>>* corners)
{
    // The list is cleared before any check, so a failing call leaves it empty rather than holding
    // old points.
    if (corners) corners->clear();
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    if (W < 1 || H < 1 || !corners) {
        std::cerr << "[ImgHarrisCorner] Empty region.\n";
        return 0;
    }
    std::vector<char> marks(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
    ImgLocalExtrema<T, char>(img, w, h, R, marks.data(), W, H, CRect<int>(0, 0, W, H), radius, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (marks[static_cast<std::size_t>(Index(x, y, W))] == 1 &&
                img[Index(R.left + x, R.top + y, w)] >= threshold)
                corners->push_back(CPt2D<int>(R.left + x, R.top + y));
    return static_cast<int>(corners->size());
}

template bool ImgHarrisCornerStrength<float, float>(float const*, int, int, CRect<int> const&, float*, int,
                                                    int, CRect<int> const&, int);
template int ImgHarrisCorner<float>(float const*, int, int, CRect<int> const&, int, float,
                                    std::vector<CPt2D<int>>*);

} // namespace VOQ
