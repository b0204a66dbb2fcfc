/*
 * Merges two pictures of one scene focused differently into dst. ImgProjAlign finds a projective
 * map from image 1 to image 2, and ImgProjDefm renders image 1 through it into dst. The warped
 * result is then replaced pixel by pixel from image 2 or blended with it. Each choice compares the
 * local 3 x 3 variances of dst and image 2, each smoothed by ISEF and held in a scratch map sized
 * like image 1's clipped region.
 */
#include "voq/imgwarp/ImgAllFocus.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/ImgFilter.h"
#include "voq/imgwarp/ImgProjAlign.h"

namespace VOQ {

template <class T>
bool ImgAllFocus(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                 CRect<int> const& roi2, T* dst, int wd, int hd, CRect<int> const& roid)
{
    double hom[9];
    // A failed alignment returns before dst is touched.
    if (!ImgProjAlign<T>(image1, w1, h1, roi1, image2, w2, h2, roi2, hom)) return false;
    // From here on dst holds warped image 1, which the fusion loop keeps wherever it is markedly
    // sharper.
    ImgProjDefm<T>(image1, w1, h1, roi1, dst, wd, hd, roid, hom, true);
    const CRect<int> r1 = CRect<int>(0, 0, w1, h1) & roi1, r2 = CRect<int>(0, 0, w2, h2) & roi2,
                     rd = CRect<int>(0, 0, wd, hd) & roid;
    const int W = std::max(0, r1.Width()), H = std::max(0, r1.Height());
    std::vector<T> f1, f2;
    try {
        // The variance leaves the frame unwritten: the scratch starts at 0.
        f1.assign(static_cast<std::size_t>(W) * H, T(0));
        f2.assign(static_cast<std::size_t>(W) * H, T(0));
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgAllFocus] Insufficient memory.\n", stderr);
        return false;
    }
    const CRect<int> all(0, 0, W, H);
    ImgFltVariance<T, T>(image2, w2, h2, r2, f2.data(), W, H, all, 3, 3);
    ImgFltISEF<T>(f2.data(), W, H, all, 0.97);
    // The variance is taken of dst, not of image1, so f1 measures image 1 after warping,
    // pixel-aligned with f2.
    ImgFltVariance<T, T>(dst, wd, hd, rd, f1.data(), W, H, all, 3, 3);
    ImgFltISEF<T>(f1.data(), W, H, all, 0.97);
    // Only what every region holds is walked.
    const int cols = std::min({W, std::max(0, r2.Width()), std::max(0, rd.Width())});
    const int rows = std::min({H, std::max(0, r2.Height()), std::max(0, rd.Height())});
    for (int y = 0; y < rows; ++y) {
        const T* s2 = image2 + (static_cast<std::ptrdiff_t>(r2.top) + y) * w2 + r2.left;
        T* d = dst + (static_cast<std::ptrdiff_t>(rd.top) + y) * wd + rd.left;
        const T* a = f1.data() + static_cast<std::ptrdiff_t>(y) * W;
        const T* b = f2.data() + static_cast<std::ptrdiff_t>(y) * W;
        for (int x = 0; x < cols; ++x) {
            const T g1 = a[x], g2 = b[x];
            // Worked cases: g1 = 1, g2 = 3 takes image 2; g1 = 2, g2 = 3 gives (2 d + 3 s) / 5; g1
            // = 5, g2 = 2 fails both tests and leaves warped image 1.
            if (g2 > 2 * g1)
                d[x] = s2[x];
            else if (g1 <= 2 * g2)
                d[x] = g1 + g2 != 0 ? (g1 * d[x] + g2 * s2[x]) / (g1 + g2) : (d[x] + s2[x]) / 2;
        }
    }
    return true;
}

template bool ImgAllFocus<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                 CRect<int> const&, float*, int, int, CRect<int> const&);

} // namespace VOQ
