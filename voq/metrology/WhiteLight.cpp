/*
 * Finds, for each pixel, the scan frame of greatest intensity by striding through the frame stack,
 * and records the spread between the brightest and darkest frames. An optional three-point
 * parabola fit through FitPolynomialCurve moves the integer peak to a sub-frame height. The source
 * and the two outputs are walked in step over the smallest clipped region.
 */
#include "voq/metrology/WhiteLight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/Fit2D.h"

namespace VOQ {

template <class T, class H, class C>
void ImgWhiteLightVSI(const T* frames, int width, int height, const CRect<int>& roi, H* heights, int hWidth,
                      int hHeight, const CRect<int>& hRoi, C* contrast, int cWidth, int cHeight,
                      const CRect<int>& cRoi, int count, bool refine)
{
    if (count < 1) return;
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    const CRect<int> rh = CRect<int>(0, 0, hWidth, hHeight) & hRoi;
    const CRect<int> rc = CRect<int>(0, 0, cWidth, cHeight) & cRoi;
    // Only the overlap that all three clipped regions can hold is processed, so no write leaves
    // any output region.
    const int W = std::min({r.Width(), rh.Width(), rc.Width()});
    const int Hh = std::min({r.Height(), rh.Height(), rc.Height()});
    // The frame stride and row offsets are computed in ptrdiff_t so that large stacks do not
    // overflow int.
    const std::ptrdiff_t frame = static_cast<std::ptrdiff_t>(width) * height;
    // The coefficient buffer is reused across pixels rather than reallocated for each one.
    std::vector<double> coef;
    for (int y = 0; y < Hh; ++y) {
        const T* src = frames + (static_cast<std::ptrdiff_t>(r.top) + y) * width + r.left;
        H* hrow = heights + (static_cast<std::ptrdiff_t>(rh.top) + y) * hWidth + rh.left;
        C* crow = contrast + (static_cast<std::ptrdiff_t>(rc.top) + y) * cWidth + rc.left;
        for (int x = 0; x < W; ++x) {
            const T* p = src + x;
            int peak = 0;
            T vmax = p[0], vmin = p[0];
            for (int k = 1; k < count; ++k) {
                const T v = p[k * frame];
                // The strict comparison keeps the first frame when several share the maximum.
                if (v > vmax) {
                    vmax = v;
                    peak = k;
                }
                if (v < vmin) vmin = v;
            }
            H z = static_cast<H>(peak);
            // The refinement needs a frame on each side of the peak, so a peak in the first or
            // last frame stays an integer.
            if (refine && peak > 0 && peak < count - 1) {
                const CPt2D<double> pts[3] = {
                    CPt2D<double>(peak - 1, static_cast<double>(p[(peak - 1) * frame])),
                    CPt2D<double>(peak, static_cast<double>(vmax)),
                    CPt2D<double>(peak + 1, static_cast<double>(p[(peak + 1) * frame]))};
                // Takes the vertex as -coef[1] / (2 coef[2]). For example, intensities 10, 20 and
                // 16 at frames 4, 5 and 6 give a height of about 5.214.
                if (FitPolynomialCurve<double>(pts, 3, 2, &coef) && coef.size() == 3 && coef[2] != 0.0) {
                    const double vx = coef[1] / (-2 * coef[2]);
                    // A vertex more than one frame from the peak is rejected and the integer peak
                    // is kept.
                    if (std::fabs(vx - peak) < 1) z = static_cast<H>(vx);
                }
            }
            hrow[x] = z;
            // The subtraction is done in int so that unsigned sample types cannot wrap around.
            crow[x] = static_cast<C>(static_cast<int>(vmax) - static_cast<int>(vmin));
        }
    }
}

template void ImgWhiteLightVSI<unsigned char, float, float>(const unsigned char*, int, int, const CRect<int>&,
                                                            float*, int, int, const CRect<int>&, float*, int,
                                                            int, const CRect<int>&, int, bool);
template void ImgWhiteLightVSI<unsigned short, float, float>(const unsigned short*, int, int,
                                                             const CRect<int>&, float*, int, int,
                                                             const CRect<int>&, float*, int, int,
                                                             const CRect<int>&, int, bool);
template void ImgWhiteLightVSI<short, float, float>(const short*, int, int, const CRect<int>&, float*, int,
                                                    int, const CRect<int>&, float*, int, int,
                                                    const CRect<int>&, int, bool);

} // namespace VOQ
