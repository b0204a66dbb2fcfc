/*
 * Degrades a float region in place, either by flattening it into blocks that hold their mean or by
 * adding uniform noise scaled to a signal-to-noise ratio. Both functions clip the region to the
 * image first and return early on an empty region. The noise amplitude comes from the region's
 * mean square through a quadratic solved by RootsQuadraticEqu. The random values come from
 * NR::ran1, advanced through the caller's seed.
 */
#include "voq/imgproc/ImgNoise.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/foundation/NR.h"
#include "voq/foundation/Numerics.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

} // namespace

template <class T> void ImgMosaic(T* img, int w, int h, CRect<int> const& roi, int bw, int bh)
{
    if (bw < 1) bw = 1;
    if (bh < 1) bh = 1;
    if (bw <= 1 && bh <= 1) return;
    const CRect<int> R = ImgClipRoi(w, h, roi);
    if (ImgRoiWidth(R) < 1 || ImgRoiHeight(R) < 1) return;
    // Block starts stay below the region's far edge, so they fit an int; the
    // far edges are cut to the image in 64 bits.
    for (long long y0 = R.top; y0 < R.bottom; y0 += bh) {
        // Far edges are cut to the image, not to the region. With a region width of 10 and bw = 4,
        // blocks start at left, left + 4 and left + 8, and the last block spans four columns
        // whenever the image reaches that far.
        const int y1 = static_cast<int>(y0 + bh < h ? y0 + bh : h);
        for (long long x0 = R.left; x0 < R.right; x0 += bw) {
            const int x1 = static_cast<int>(x0 + bw < w ? x0 + bw : w);
            double sum = 0.0;
            for (int y = static_cast<int>(y0); y < y1; ++y)
                for (int x = static_cast<int>(x0); x < x1; ++x)
                    sum += static_cast<double>(img[Index(x, y, w)]);
            // The divisor is the block's actual pixel count after the cut, so partial blocks at
            // the image edge still get a true mean.
            const T mean = static_cast<T>(sum / static_cast<double>((y1 - y0) * (x1 - x0)));
            for (int y = static_cast<int>(y0); y < y1; ++y)
                for (int x = static_cast<int>(x0); x < x1; ++x) img[Index(x, y, w)] = mean;
        }
    }
}

template <class T> bool ImgNoise(T* img, int w, int h, CRect<int> const& roi, double snr, int& seed)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int rw = ImgRoiWidth(R), rh = ImgRoiHeight(R);
    if (rw < 1 || rh < 1) return true;
    const double e = std::pow(10.0, snr / 20.0);

    double sum = 0.0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            const T v = img[Index(x, y, w)];
            // The square is formed in T before it is widened to double.
            sum += static_cast<double>(v * v);
        }
    const double P = sum / static_cast<double>(static_cast<long long>(rh) * rw);
    const double g = std::sqrt(P);

    // (a + 1)(2a + 1) / 6 = P, the mean square of a ramp 0 .. a sampled at
    // whole steps; the larger root is the amplitude.
    std::vector<double> roots;
    double a = 0.0;
    // Halving the relation gives a^2 + 1.5a + 0.5 - 3P = 0. Example: P = 1 gives roots 1 and -2.5,
    // so a = 1; snr = 20 dB then gives e = 10 and A = 0.1.
    if (RootsQuadraticEqu(1.5, -3.0 * g * g + 0.5, &roots) > 0) a = roots[0] > roots[1] ? roots[0] : roots[1];
    // P <= 1/6 makes the constant term non-negative, so no root is positive and the image is left
    // untouched.
    if (!(g > 0.0) || !(a > 0.0)) return false;
    const double A = (1.0 / e) * a;

    for (int y = R.top; y < R.bottom; ++y) {
        T* row = img + Index(0, y, w);
        // Each pixel draws exactly one ran1 value in row order, so the number of draws equals the
        // region's pixel count.
        for (int x = R.left; x < R.right; ++x) row[x] += static_cast<T>((2.0 * NR::ran1(seed) - 1.0) * A);
    }
    return true;
}

template void ImgMosaic<float>(float*, int, int, CRect<int> const&, int, int);
template bool ImgNoise<float>(float*, int, int, CRect<int> const&, double, int&);

} // namespace VOQ
