/*
 * Estimates and applies translations between float images. ImgRigidAlign places nine templates
 * from the second image on a grid, matches each one coarsely with ImgMatch, and refines it with
 * ImgMatchSubpixel. ImgMatchSubpixel resamples the searched image through ImgCopySubpixel at
 * fractional offsets into a scratch buffer and correlates that buffer with the template.
 * ImgStitching calls ImgRigidAlign, then builds a mosaic from a plain copy of the base and a
 * resampled, brightness-corrected patch.
 */
#include "voq/imgwarp/ImgAlign.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <new>
#include <stdexcept>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/ImgStat.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/ImgMatch.h"

namespace VOQ {

namespace {

using detail::Index;

// Translates a rectangle by whole pixels without clipping, so the result may leave any buffer.
inline CRect<int> Moved(CRect<int> const& r, int dx, int dy)
{
    return CRect<int>(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

// Correlation of two equal-sized regions: the single candidate of a match.
template <class T>
bool Correlate(T const* image, int w, int h, CRect<int> const& window, T const* templ, int tw, int th,
               CRect<int> const& templRoi, float* score)
{
    // The window has the template's size and the steps are 1, so ImgMatch has exactly one position
    // to score; the found position is discarded.
    CPt2D<int> pos;
    return ImgMatch(image, w, h, window, templ, tw, th, templRoi, 1, 1, &pos, score);
}

} // namespace

template <class T>
bool ImgCopySubpixel(T const* src, int w, int h, CRect<int> const& rect, T* dst, int w2, int h2,
                     CRect<int> const& roi2, float const* offset)
{
    const float ox = offset[0], oy = offset[1];
    if (!std::isfinite(ox) || !std::isfinite(oy)) return false;
    // The bounds are formed in double so a fractional offset is checked exactly: with rect (0, 0,
    // 10, 10), w = 12 and ox = 1.5, the right edge 11.5 ≤ 12 passes, while ox = 2.5 (12.5) fails.
    if (rect.left + static_cast<double>(ox) < 0.0 || rect.right + static_cast<double>(ox) > w ||
        rect.top + static_cast<double>(oy) < 0.0 || rect.bottom + static_cast<double>(oy) > h)
        return false;
    const CRect<int> D = ImgClipRoi(w2, h2, roi2);
    // floor, not truncation, keeps fx and fy in [0, 1) for negative offsets too: ox = -0.25 gives
    // i0 = -1 and fx = 0.75.
    const int i0 = static_cast<int>(std::floor(ox)), j0 = static_cast<int>(std::floor(oy));
    const float fx = ox - static_cast<float>(i0), fy = oy - static_cast<float>(j0);
    const CRect<int> win = Moved(rect, i0, j0);
    // Exact zeros only; any other fraction takes the bilinear path.
    if (fx == 0.0f && fy == 0.0f) {
        ImgCopy<T, T>(src, w, h, win, dst, w2, h2, D);
        return true;
    }
    // The window check above keeps x + 1 and y + 1 inside the buffer
    // wherever their weight is not 0.
    const int cols = std::min(ImgRoiWidth(win), ImgRoiWidth(D));
    const int rows = std::min(ImgRoiHeight(win), ImgRoiHeight(D));
    // Bilinear weights that sum to 1; fx = 0.25 and fy = 0.5 give a = 0.375, b = 0.125, c = 0.375,
    // d = 0.125.
    const float a = (1.0f - fx) * (1.0f - fy), b = fx * (1.0f - fy), c = (1.0f - fx) * fy, d = fx * fy;
    for (int r = 0; r < rows; ++r) {
        const int y = win.top + r;
        T const* s0 = src + Index(0, y, w);
        T* out = dst + Index(D.left, D.top + r, w2);
        // With fy exactly 0 the row below is never read, so a window whose bottom touches the
        // buffer's last row is allowed.
        if (fy == 0.0f) {
            for (int k = 0; k < cols; ++k) {
                const int x = win.left + k;
                out[k] = (1.0f - fx) * s0[x] + fx * s0[x + 1];
            }
            continue;
        }
        T const* s1 = s0 + w;
        for (int k = 0; k < cols; ++k) {
            const int x = win.left + k;
            // A vertical-only shift reads column x alone, for the same reason at the right edge.
            if (fx == 0.0f)
                out[k] = (1.0f - fy) * s0[x] + fy * s1[x];
            else
                out[k] = a * s0[x] + b * s0[x + 1] + c * s1[x] + d * s1[x + 1];
        }
    }
    return true;
}

template <class T>
void ImgMatchSubpixel(T const* image, int w, int h, CRect<int> const& roi, T const* templ, int tw, int th,
                      CRect<int> const& templRoi, int iterations, CPt2D<float>* shift, float* score)
{
    const CRect<int> R1 = ImgClipRoi(w, h, roi), T0 = ImgClipRoi(tw, th, templRoi);
    const int tW = ImgRoiWidth(T0), tH = ImgRoiHeight(T0);
    // An early return here or at the two checks below leaves *shift and *score as they were.
    if (tW < 1 || tH < 1 || !std::isfinite(shift->x) || !std::isfinite(shift->y)) return;
    // The integer part of the shift is truncated toward zero; the moved template must lie wholly
    // inside the searched region, or the intersection shrinks and the size test fails.
    const CRect<int> window =
        Moved(T0, static_cast<int>(std::trunc(shift->x)), static_cast<int>(std::trunc(shift->y))) & R1;
    if (ImgRoiWidth(window) != tW || ImgRoiHeight(window) != tH) return;
    float best = 0.0f;
    // The integer-position score is the baseline, so the result can only rise from it.
    if (!Correlate(image, w, h, window, templ, tw, th, T0, &best)) return;
    std::vector<T> scratch(static_cast<std::size_t>(tW) * static_cast<std::size_t>(tH));
    const CRect<int> S(0, 0, tW, tH);

    float step = 0.5f;
    // Steps go 0.5, 0.25, 0.125, …; each round searches around the point kept by the previous one.
    for (int it = 0; it < iterations; ++it, step *= 0.5f) {
        const CPt2D<float> start = *shift;
        // start is fixed for the round, so all four diagonal tries surround the same centre even
        // when an earlier try has already moved *shift.
        const float tries[4][2] = {{start.x - step, start.y - step},
                                   {start.x + step, start.y - step},
                                   {start.x - step, start.y + step},
                                   {start.x + step, start.y + step}};
        for (const auto& p : tries) {
            // The template region moved by the trial shift is resampled from the whole searched
            // buffer, not only from roi; tries that leave the buffer are skipped.
            if (!ImgCopySubpixel(image, w, h, T0, scratch.data(), tW, tH, S, p)) continue;
            float s = 0.0f;
            if (Correlate(scratch.data(), tW, tH, S, templ, tw, th, T0, &s) && s > best) {
                best = s;
                *shift = CPt2D<float>(p[0], p[1]);
            }
        }
    }
    *score = best;
}

template <class T>
bool ImgRigidAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                   CRect<int> const& roi2, double* dx, double* dy, double* brightness)
{
    const CRect<int> R1 = ImgClipRoi(w1, h1, roi1), R2 = ImgClipRoi(w2, h2, roi2);
    const int W2 = ImgRoiWidth(R2), H2 = ImgRoiHeight(R2);
    // Templates are a tenth of the second region; the coarse search step grows with their size:
    // 1000 x 1000 gives 100 x 100 templates and step 5, and 4000 wide or more caps the step at 9.
    const int tw = W2 / 10, th = H2 / 10;
    const int m = std::min(tw, th);
    const int step = m < 20 ? 1 : std::min(m / 20, 9);
    // Regions under 10 pixels would give empty templates.
    if (W2 - tw < 3 || H2 - th < 3 || tw < 1 || th < 1 || ImgRoiWidth(R1) < 1 || ImgRoiHeight(R1) < 1)
        return false;

    // Below any correlation in [-1, 1], so the first matched template always replaces it, and a
    // leftover -2 means none matched.
    float best = -2.0f;
    CPt2D<float> bestShift;
    CRect<int> bestT;
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
            // c = 0, 1, 2 place the left edge at 0, halfway and W2 - tw, rounded; for W2 = 200, tw
            // = 20 this gives 0, 90 and 180.
            const int u = static_cast<int>(static_cast<float>(c) * static_cast<float>(W2 - tw) * 0.5f + 0.5f);
            const int v = static_cast<int>(static_cast<float>(k) * static_cast<float>(H2 - th) * 0.5f + 0.5f);
            const CRect<int> templ(u, v, u + tw, v + th);
            CPt2D<int> p;
            float s = 0.0f;
            if (!ImgMatch(image1, w1, h1, R1, image2, w2, h2, templ, step, step, &p, &s)) continue;
            // The coarse displacement is the match position less the template's own corner.
            CPt2D<float> shift(static_cast<float>(p.x - u), static_cast<float>(p.y - v));
            ImgMatchSubpixel(image1, w1, h1, R1, image2, w2, h2, templ, 8, &shift, &s);
            if (s > best) {
                best = s;
                bestShift = shift;
                bestT = templ;
            }
        }
    if (best == -2.0f) return false;

    *dx = bestShift.x;
    *dy = bestShift.y;
    // The first image's mean is taken at the rounded shift, so brightness is base mean minus
    // template mean when called from ImgStitching.
    const float m2 = ImgMean(image2, w2, h2, bestT);
    const float m1 = ImgMean(
        image1, w1, h1, Moved(bestT, static_cast<int>(std::round(*dx)), static_cast<int>(std::round(*dy))));
    *brightness = m1 - m2;
    return true;
}

template <class T>
bool ImgStitching(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, std::vector<T>* mosaic, int* mosaicWidth, int* mosaicHeight)
{
    const CRect<int> R1 = ImgClipRoi(w1, h1, roi1), R2 = ImgClipRoi(w2, h2, roi2);
    // Areas are formed in 64 bits so large regions cannot overflow int.
    const long long a1 = static_cast<long long>(ImgRoiWidth(R1)) * ImgRoiHeight(R1);
    const long long a2 = static_cast<long long>(ImgRoiWidth(R2)) * ImgRoiHeight(R2);
    const bool firstIsBase = a1 >= a2;
    T const* base = firstIsBase ? image1 : image2;
    T const* patch = firstIsBase ? image2 : image1;
    const int bw = firstIsBase ? w1 : w2, bh = firstIsBase ? h1 : h2;
    const int pw = firstIsBase ? w2 : w1, ph = firstIsBase ? h2 : h1;
    const CRect<int> B = firstIsBase ? R1 : R2, P = firstIsBase ? R2 : R1;
    if (ImgRoiWidth(P) <= 2 || ImgRoiHeight(P) < 3) return false;

    double dx = 0.0, dy = 0.0, brightness = 0.0;
    if (!ImgRigidAlign(base, bw, bh, B, patch, pw, ph, P, &dx, &dy, &brightness)) return false;

    // The patch's outer frame is dropped so that the fractional resampling
    // below stays inside its region.
    const CRect<int> Ps(P.left + 1, P.top + 1, P.right - 1, P.bottom - 1);
    const int ix = static_cast<int>(std::trunc(dx)), iy = static_cast<int>(std::trunc(dy));
    const CRect<int> placed = Moved(Ps, ix, iy);
    // The mosaic's frame covers both the base region and the placed patch; its corner U.left,
    // U.top becomes mosaic origin (0, 0).
    const CRect<int> U = B | placed;
    const int UW = ImgRoiWidth(U), UH = ImgRoiHeight(U);
    *mosaicWidth = UW;
    *mosaicHeight = UH;
    std::vector<T> scratch;
    try {
        // Every pixel starts at 0, the value the blending below reads as "no base here".
        mosaic->assign(static_cast<std::size_t>(UW) * static_cast<std::size_t>(UH), T(0));
        scratch.resize(static_cast<std::size_t>(ImgRoiWidth(Ps)) *
                       static_cast<std::size_t>(ImgRoiHeight(Ps)));
    } catch (const std::bad_alloc&) {
        std::cerr << "[ImgStitching] Insufficient memory.\n";
        return false;
    } catch (const std::length_error&) {
        std::cerr << "[ImgStitching] Insufficient memory.\n";
        return false;
    }

    // The base region lands at its own position relative to the union's corner.
    ImgCopy<T, T>(base, bw, bh, B, mosaic->data(), UW, UH, Moved(B, -U.left, -U.top));

    const int sW = ImgRoiWidth(Ps), sH = ImgRoiHeight(Ps);
    // The fractional remainder of the displacement, for example dx = 3.4 gives ix = 3 and offset
    // -0.4, so mosaic pixel q + 3 takes the patch value at q - 0.4.
    const float off[2] = {static_cast<float>(ix - dx), static_cast<float>(iy - dy)};
    // A false return here comes after the mosaic size is written and the base is copied.
    if (!ImgCopySubpixel(patch, pw, ph, Ps, scratch.data(), sW, sH, CRect<int>(0, 0, sW, sH), off))
        return false;
    for (int y = 0; y < sH; ++y) {
        T* out = mosaic->data() + Index(placed.left - U.left, placed.top - U.top + y, UW);
        T const* in = scratch.data() + Index(0, y, sW);
        for (int x = 0; x < sW; ++x) {
            // A mosaic pixel exactly 0 takes the corrected patch value; any other value is
            // averaged with it.
            const double v = static_cast<double>(in[x]) + brightness;
            out[x] =
                out[x] == T(0) ? static_cast<T>(v) : static_cast<T>((static_cast<double>(out[x]) + v) / 2.0);
        }
    }
    return true;
}

// Only float is instantiated; the other element types have no definitions here.
template bool ImgCopySubpixel<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, float const*);
template void ImgMatchSubpixel<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                      CRect<int> const&, int, CPt2D<float>*, float*);
template bool ImgRigidAlign<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                   CRect<int> const&, double*, double*, double*);
template bool ImgStitching<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                  CRect<int> const&, std::vector<float>*, int*, int*);

} // namespace VOQ
