/*
 * Turns a float image region into an edge map in place, by Canny or by Shen-Castan. Both clip roi
 * to the image and copy the region into local float buffers, so results can overwrite img. They
 * mark each pixel 0, 2 (weak) or 3 (strong). Then either Hysteresis leaves a 0/1 map or, when high
 * <= low, each marked pixel is replaced by its strength.
 */
#include "voq/segment/ImgEdgeDetect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/foundation/detail/BigBuffer.h"
#include "voq/imgproc/ImgConvolve.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgFill.h"
#include "voq/segment/ImgFilling.h"

namespace VOQ {

namespace {

// Lowers max(n, 3) to odd by setting bit 0 of one less: n = 3 or 4 gives 3, 6 gives 5, 7 gives 7.
int KernelSize(int n)
{
    const int m = n > 3 ? n : 3;
    return (m - 1) | 1;
}

// Links the weak pixels (2) to the strong ones (3 or more) into 1 and clears
// the weak pixels left over.
void Hysteresis(float* img, int w, CRect<int> const& c, int h)
{
    // Each strong pixel seeds a fill that turns every pixel above 1 reachable from it into 1; gap
    // 1 makes the fill 8-connected, and later strong pixels of a filled component are already 1.
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            if (img[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >= 3.0f)
                ImgFilling<float, std::less_equal<float>>(img, w, h, c, 1.0f, std::less_equal<float>(),
                                                          CPt2D<int>(x, y), 1);
    // Weak pixels that no strong one reached are still 2 and are cleared.
    for (int y = c.top; y < c.bottom; ++y) {
        float* row = img + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = c.left; x < c.right; ++x)
            if (row[x] == 2.0f) row[x] = 0.0f;
    }
}

} // namespace

template <class T> void ImgCannyEdge(T* img, int w, int h, CRect<int> const& roi, T low, T high, int n)
{
    const CRect<int> c = CRect<int>(0, 0, w, h) & roi;
    if (c.IsEmpty()) return;
    const int cw = c.Width();
    const int ch = c.Height();
    const size_t cwz = static_cast<size_t>(cw);
    const size_t area = cwz * static_cast<size_t>(ch);
    const CRect<int> local(0, 0, cw, ch);

    const int nn = KernelSize(n);
    const int half = (nn - 1) / 2;
    // For n' = 5, var = 25 / 18.4, about 1.36; k, the sum of the smoothing taps, scales the
    // thresholds below.
    const double var = static_cast<double>(nn) * nn / 18.4;
    std::vector<float> g(static_cast<size_t>(nn));
    std::vector<float> d(static_cast<size_t>(nn));
    float k = 0.0f;
    for (int i = 0; i < nn; ++i) {
        const double x = i - half;
        g[static_cast<size_t>(i)] = static_cast<float>(Gauss(x, var));
        d[static_cast<size_t>(i)] = static_cast<float>(GaussDx(x, var));
        k += g[static_cast<size_t>(i)];
    }

    // Every buffer below is filled in full before it is read.
    // The two gradient images are large and filled right away: huge pages
    // spare a page fault for every 4 KiB (on some virtual machines those
    // cost more than the filtering).
    std::unique_ptr<float[]> a(new float[area]);
    detail::AdviseHugePages(a.get(), area * sizeof(float));
    ImgCopy<float, float>(img, w, h, c, a.get(), cw, ch, local);
    ImgConvX<float, float>(a.get(), cw, ch, local, g.data(), nn);
    ImgConvY<float, float>(a.get(), cw, ch, local, g.data(), nn);
    std::unique_ptr<float[]> b(new float[area]);
    detail::AdviseHugePages(b.get(), area * sizeof(float));
    // b starts as the smoothed region; a then takes the d taps along x and b along y, and both are
    // read below as the gradients gx and gy.
    std::copy(a.get(), a.get() + area, b.get());
    ImgConvX<float, float>(a.get(), cw, ch, local, d.data(), nn);
    ImgConvY<float, float>(b.get(), cw, ch, local, d.data(), nn);
    // The squared magnitude, a[i]^2 + b[i]^2, is formed where it is needed
    // (three rows at a time for the suppression) rather than kept for the
    // whole region: one image-sized buffer fewer to fault in and stream.
    auto mag = [&](size_t i) { return a[i] * a[i] + b[i] * b[i]; };
    // A ring of three magnitude rows, row y kept in slot y % 3.
    std::vector<float> ring(3 * cwz);
    auto magRow = [&](int y) {
        float* r = &ring[static_cast<size_t>(y % 3) * cwz];
        const size_t o = static_cast<size_t>(y) * cwz;
        for (size_t x = 0; x < cwz; ++x) r[x] = mag(o + x);
    };
    if (ch >= 3) {
        magRow(0);
        magRow(1);
    }

    // Squared thresholds compare directly with M, sparing a square root per pixel: k = 1, low = 10
    // gives f = 0.6 and tl = 36, passed when sqrt(M) / f >= 10.
    const float f = 0.6f * k * k;
    const float tl = (f * low) * (f * low);
    const float th = (f * high) * (f * high);
    auto out = [&](int x, int y) -> float& {
        return img[static_cast<size_t>(y + c.top) * static_cast<size_t>(w) + static_cast<size_t>(x + c.left)];
    };
    for (int y = 1; y + 1 < ch; ++y) {
        magRow(y + 1);
        const float* mr = &ring[static_cast<size_t>(y % 3) * cwz];
        // (y + 2) % 3 equals (y - 1) % 3, so up is row y - 1 and dn is row y + 1; for y = 1 the
        // slots are 0, 1 and 2.
        const float* up = &ring[static_cast<size_t>((y + 2) % 3) * cwz];
        const float* dn = &ring[static_cast<size_t>((y + 1) % 3) * cwz];
        for (int x = 1; x + 1 < cw; ++x) {
            const size_t i = static_cast<size_t>(y) * cwz + static_cast<size_t>(x);
            const float mv = mr[x];
            float cls = 0.0f;
            const float gx = a[i];
            const float gy = b[i];
            if (!(mv < tl) && (gx != 0.0f || gy != 0.0f)) {
                const bool same = gx * gy > 0.0f;
                float n1;
                float n2;
                // The neighbours along the gradient are interpolated between the axis pixel and a
                // diagonal, weighted by r <= 1, with the signs of gx and gy choosing the diagonal:
                // gx = 1, gy = 3 gives n1 = 2/3 up[x] + 1/3 up[x - 1].
                if (std::fabs(gy) > std::fabs(gx)) {
                    const float r = std::fabs(gx) / std::fabs(gy);
                    n1 = (1 - r) * up[x] + r * (same ? up[x - 1] : up[x + 1]);
                    n2 = (1 - r) * dn[x] + r * (same ? dn[x + 1] : dn[x - 1]);
                } else {
                    const float r = std::fabs(gy) / std::fabs(gx);
                    n1 = (1 - r) * mr[x + 1] + r * (same ? dn[x + 1] : up[x + 1]);
                    n2 = (1 - r) * mr[x - 1] + r * (same ? up[x - 1] : dn[x - 1]);
                }
                const float d1 = mv - n1;
                const float d2 = mv - n2;
                // Kept when at least both neighbours and above one of them, so a flat run is not
                // marked; strong needs M > th.
                if ((d1 > 0 && d2 >= 0) || (d1 >= 0 && d2 > 0)) cls = mv > th ? 3.0f : 2.0f;
            }
            out(x, y) = cls;
        }
    }
    // The suppression loop never writes the outermost ring, which would otherwise keep input
    // values; the second call widens the zeroed border to half + 1 pixels.
    ImgAssignBorder<float>(img, w, h, c, 0.0f, 1, 1, 1, 1);
    ImgAssignBorder<float>(img, w, h, c, 0.0f, half + 1, half + 1, half + 1, half + 1);

    if (high > low) {
        Hysteresis(img, w, c, h);
        return;
    }
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            float& p = out(x, y);
            if (p != 0.0f) p = std::sqrt(mag(static_cast<size_t>(y) * cwz + static_cast<size_t>(x))) / f;
        }
}

template <class T>
void ImgShenCastanEdge(T* img, int w, int h, CRect<int> const& roi, T low, T high, double b, int n)
{
    const CRect<int> c = CRect<int>(0, 0, w, h) & roi;
    if (c.IsEmpty()) return;
    // The negated test also sends a NaN b to 0.
    if (!(b >= 0.0)) b = 0.0;
    if (b > 0.9) b = 0.9;
    const int cw = c.Width();
    const int ch = c.Height();
    const size_t cwz = static_cast<size_t>(cw);
    const size_t area = cwz * static_cast<size_t>(ch);
    const CRect<int> local(0, 0, cw, ch);
    const int half = (KernelSize(n) - 1) / 2;

    std::unique_ptr<float[]> s(new float[area]); // filled in full by the copy
    std::vector<float> z(area, 0.0f);
    ImgCopy<float, float>(img, w, h, c, s.get(), cw, ch, local);
    ImgFltISEF<float>(s.get(), cw, ch, local, b);
    auto px = [&](int x, int y) -> float& {
        return img[static_cast<size_t>(y + c.top) * static_cast<size_t>(w) + static_cast<size_t>(x + c.left)];
    };
    auto sv = [&](int x, int y) { return s[static_cast<size_t>(y) * cwz + static_cast<size_t>(x)]; };
    // The region becomes the sign map: 1 where the input exceeds its ISEF smoothing s, else 0.
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            float& p = px(x, y);
            p = p > sv(x, y) ? 1.0f : 0.0f;
        }

    // A crossing: the sign flips between the two neighbours on a row or column while s runs
    // strictly monotone through the centre, in the matching direction.
    auto crossing = [&](int x0, int y0, int x1, int y1, int x, int y) {
        const float s0 = px(x0, y0);
        const float s1 = px(x1, y1);
        const float a0 = sv(x0, y0);
        const float am = sv(x, y);
        const float a1 = sv(x1, y1);
        return (s0 == 1.0f && s1 == 0.0f && a0 > am && am > a1) ||
               (s0 == 0.0f && s1 == 1.0f && a0 < am && am < a1);
    };
    // Centres keep half pixels from the edge so that the (2 half + 1)-square window fits; pixels
    // not tested keep z = 0.
    for (int y = half; y < ch - half; ++y)
        for (int x = half; x < cw - half; ++x) {
            if (!crossing(x - 1, y, x + 1, y, x, y) && !crossing(x, y - 1, x, y + 1, x, y)) continue;
            float sumPos = 0.0f;
            float sumNeg = 0.0f;
            int nPos = 0;
            int nNeg = 0;
            for (int v = y - half; v <= y + half; ++v)
                for (int u = x - half; u <= x + half; ++u) {
                    if (px(u, v) == 1.0f) {
                        sumPos += sv(u, v);
                        ++nPos;
                    } else {
                        sumNeg += sv(u, v);
                        ++nNeg;
                    }
                }
            // The rating: the mean of s over the window's 1 pixels minus the mean of s over its 0
            // pixels.
            const float meanPos = nPos > 0 ? sumPos / static_cast<float>(nPos) : 0.0f;
            const float meanNeg = nNeg > 0 ? sumNeg / static_cast<float>(nNeg) : 0.0f;
            z[static_cast<size_t>(y) * cwz + static_cast<size_t>(x)] = meanPos - meanNeg;
        }

    // Example: b = 0.5, low = 4 gives lo = 2. Non-crossings have z = 0, so they are cleared only
    // when lo > 0.
    const float v = static_cast<float>(1.0 - b);
    const float lo = v * low;
    const float hi = v * high;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const float zv = z[static_cast<size_t>(y) * cwz + static_cast<size_t>(x)];
            px(x, y) = zv < lo ? 0.0f : zv >= hi ? 3.0f : 2.0f;
        }
    if (high > low) {
        Hysteresis(img, w, c, h);
        return;
    }
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            float& p = px(x, y);
            if (p != 0.0f) p = z[static_cast<size_t>(y) * cwz + static_cast<size_t>(x)] / v;
        }
}

template void ImgCannyEdge<float>(float*, int, int, CRect<int> const&, float, float, int);
template void ImgShenCastanEdge<float>(float*, int, int, CRect<int> const&, float, float, double, int);

} // namespace VOQ
