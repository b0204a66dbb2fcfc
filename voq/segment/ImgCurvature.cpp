/*
 * Computes, for each pixel of a region, the two eigenvalues of the matrix of second differences of
 * an image: the smaller goes to the first output and the larger to the second. First differences
 * along x and y go into two region-sized float buffers. The cross differences of those buffers are
 * written straight into the outputs. The buffers are then differenced again in place into the xx
 * and yy terms, so the outputs serve as scratch until the last loop replaces them.
 */
#include "voq/segment/ImgCurvature.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <type_traits>
#include <vector>

#include "voq/imgproc/ImgMap.h"

namespace VOQ {

namespace {

// Differences of integer pixels along one line of n pixels spaced by step,
// written as floats with the rule of ImgGradientX / ImgGradientY.
void LineDiff(long const* p, std::ptrdiff_t step, int n, float* out, std::ptrdiff_t ostep, int d)
{
    // Because lead + tail = d, each difference spans d pixels. For example, d = 3 gives out[i] =
    // p[i + 1] - p[i - 2] for i from 2 to n - 2, and the pixels the window leaves get 0.
    const int lead = (d + 1) / 2;
    const int tail = d / 2;
    for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        // Subtracting in long before the single conversion to float avoids rounding each pixel to
        // float first.
        if (i >= lead && i < n - tail) v = static_cast<float>(p[(i + tail) * step] - p[(i - lead) * step]);
        out[i * ostep] = v;
    }
}

} // namespace

template <class S, class D>
void ImgCurvature(S const* src, int w, int h, CRect<int> const& roi, D* out1, int w1, int h1,
                  CRect<int> const& roi1, D* out2, int w2, int h2, CRect<int> const& roi2, int d)
{
    const CRect<int> c = CRect<int>(0, 0, w, h) & roi;
    if (c.IsEmpty()) return;
    const CRect<int> c1 = CRect<int>(0, 0, w1, h1) & roi1;
    const CRect<int> c2 = CRect<int>(0, 0, w2, h2) & roi2;
    const int cw = c.Width();
    const int ch = c.Height();
    // The outputs are written only in the top-left cw x ch of their clipped regions, so each
    // region must be at least that size.
    if (c1.IsEmpty() || c2.IsEmpty() || c1.Width() < cw || c1.Height() < ch || c2.Width() < cw ||
        c2.Height() < ch) {
        std::fputs("[ImgCurvature] Destination region smaller than the source region.\n", stderr);
        return;
    }
    if (d <= 0) d = 1;
    const size_t cwz = static_cast<size_t>(cw);
    const size_t area = cwz * static_cast<size_t>(ch);
    std::vector<float> a;
    std::vector<float> b;
    try {
        a.resize(area);
        b.resize(area);
    } catch (const std::bad_alloc&) {
        std::fputs("[ImgCurvature] Insufficient memory.\n", stderr);
        return;
    }
    const CRect<int> local(0, 0, cw, ch);
    // Long pixels go through LineDiff, and other pixel types use the image-gradient routines.
    if constexpr (std::is_same_v<S, long>) {
        for (int y = 0; y < ch; ++y) {
            long const* row = src + static_cast<std::ptrdiff_t>(y + c.top) * w + c.left;
            LineDiff(row, 1, cw, a.data() + static_cast<size_t>(y) * cwz, 1, d);
        }
        for (int x = 0; x < cw; ++x) {
            long const* col = src + static_cast<std::ptrdiff_t>(c.top) * w + c.left + x;
            LineDiff(col, w, ch, b.data() + x, static_cast<std::ptrdiff_t>(cw), d);
        }
    } else {
        ImgGradientX<float, float>(src, w, h, c, a.data(), cw, ch, local, d);
        ImgGradientY<float, float>(src, w, h, c, b.data(), cw, ch, local, d);
    }
    // The cross terms must be taken before the next two calls overwrite a and b in place with the
    // xx and yy terms.
    ImgGradientY<float, float>(a.data(), cw, ch, local, out1, w1, h1, c1, d);
    ImgGradientX<float, float>(b.data(), cw, ch, local, out2, w2, h2, c2, d);
    ImgGradientX<float>(a.data(), cw, ch, local, d);
    ImgGradientY<float>(b.data(), cw, ch, local, d);

    for (int y = 0; y < ch; ++y) {
        float* r1 = out1 + static_cast<std::ptrdiff_t>(y + c1.top) * w1 + c1.left;
        float* r2 = out2 + static_cast<std::ptrdiff_t>(y + c2.top) * w2 + c2.left;
        const float* ra = a.data() + static_cast<size_t>(y) * cwz;
        const float* rb = b.data() + static_cast<size_t>(y) * cwz;
        for (int x = 0; x < cw; ++x) {
            const float u = ra[x];
            const float v = rb[x];
            const float p = r1[x];
            const float q = r2[x];
            const float sum = u + v;
            const float disc = sum * sum - 4.0f * (u * v - p * q);
            // disc equals (u - v)^2 + 4pq, which goes negative only when p and q differ in sign.
            // The root is then 0, and both outputs get (u + v) / 2.
            const double root = disc > 0.0f ? std::sqrt(static_cast<double>(disc)) : 0.0;
            r1[x] = static_cast<float>((sum - root) / 2.0);
            // Example: u = 3, v = 1 and p = q = 0 give sum 4, disc 4 and root 2, so out1 = 1 and
            // out2 = 3.
            r2[x] = static_cast<float>((sum + root) / 2.0);
        }
    }
}

template void ImgCurvature<long, float>(long const*, int, int, CRect<int> const&, float*, int, int,
                                        CRect<int> const&, float*, int, int, CRect<int> const&, int);
template void ImgCurvature<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                         CRect<int> const&, float*, int, int, CRect<int> const&, int);

} // namespace VOQ
