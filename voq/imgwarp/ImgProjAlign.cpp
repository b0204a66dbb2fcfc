// Projective and elastic registration and their warps.
#include "voq/imgwarp/ImgProjAlign.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/imgproc/ImgFilter.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgwarp/ImgCorner.h"
#include "voq/imgwarp/ImgMatch.h"
#include "voq/imgwarp/ImgResize.h"
#include "voq/metrology/Projective.h"

namespace VOQ {

namespace {

// Grid of n cells along the shorter side and n * longer / shorter along the
// longer one.
void GridCounts(int w, int h, int n, int* nx, int* ny)
{
    // The shorter side gets n cells; e.g. w 640, h 480, n 30 gives ny 30, nx 30 * 640 / 480 = 40.
    // The product is formed in long long so large widths do not overflow, and a zero shorter side
    // falls back to n.
    if (w >= h) {
        *ny = n;
        *nx = h > 0 ? static_cast<int>(static_cast<long long>(n) * w / h) : n;
    } else {
        *nx = n;
        *ny = w > 0 ? static_cast<int>(static_cast<long long>(n) * h / w) : n;
    }
}

// Texture test of one window: its largest Harris response reaches 10000.
template <class T>
bool Textured(T const* img, int w, int h, CRect<int> const& win, std::vector<float>* scratch)
{
    // Windows under 19 pixels on a side fail before any corner response is computed; the scratch
    // buffer is resized to exactly the window and zeroed so max_element sees only this window's
    // responses.
    if (win.Width() < 19 || win.Height() < 19) return false;
    const int ww = win.Width(), wh = win.Height();
    scratch->assign(static_cast<size_t>(ww) * wh, 0.0f);
    if (!ImgHarrisCornerStrength(img, w, h, win, scratch->data(), ww, wh, CRect<int>(0, 0, ww, wh), 9))
        return false;
    return *std::max_element(scratch->begin(), scratch->end()) >= 10000.0f;
}

// Value of the source at (u, v) by the warps' rules; false when unreachable.
template <class T>
bool Sample(T const* src, int w, CRect<int> const& r, double u, double v, bool bilinear, double* out)
{
    // Bilinear needs the whole 2 x 2 block (X..X+1, Y..Y+1) inside the region; e.g. u 3.25, v 7.5
    // gives X 3, Y 7 and weights 0.375, 0.125, 0.375, 0.125 for p[0], p[1], p[w], p[w+1].
    if (bilinear) {
        const double fx = std::trunc(u), fy = std::trunc(v);
        if (!(fx >= r.left && fx + 1 < r.right && fy >= r.top && fy + 1 < r.bottom)) return false;
        const int X = static_cast<int>(fx), Y = static_cast<int>(fy);
        const T* p = src + static_cast<size_t>(Y) * w + X;
        *out = (X + 1 - u) * (Y + 1 - v) * p[0] + (u - X) * (Y + 1 - v) * p[1] +
               (X + 1 - u) * (v - Y) * p[w] + (u - X) * (v - Y) * p[w + 1];
        return true;
    }
    // Nearest rounds halves upward: u 4.5 picks column 5, u 4.49 column 4. A NaN coordinate fails
    // every comparison, so it is unreachable.
    const double fx = std::trunc(u + 0.5), fy = std::trunc(v + 0.5);
    if (!(fx >= r.left && fx < r.right && fy >= r.top && fy < r.bottom)) return false;
    *out = src[static_cast<size_t>(fy) * w + static_cast<size_t>(fx)];
    return true;
}

// Source points of the projective warp for n destination pixels from
// (x0, y) on: den = h6 x + h7 y + h8, u and v the other two rows divided by
// it, each formed as in one-pixel code ((h0 x + h1 y) + h2) / den; a plain
// loop over independent pixels that the compiler vectorises, and its AVX2
// copy (no FMA, so every product and sum rounds as in the plain loop).
constexpr int kProjChunk = 256;
// Both kernels come from the same source text, so the AVX2 build produces the same u, v and den
// values as the plain one; den is kept so callers can zero pixels whose denominator is 0.
#define VOQ_PROJECT_KERNEL(ATTR, SUFFIX)                                                                     \
    ATTR void Project##SUFFIX(double const* hom, int x0, int y, int n, double* __restrict u,                 \
                              double* __restrict v, double* __restrict den)                                  \
    {                                                                                                        \
        const double yd = y;                                                                                 \
        for (int i = 0; i < n; ++i) {                                                                        \
            const double x = x0 + i;                                                                         \
            const double dn = hom[6] * x + hom[7] * yd + hom[8];                                             \
            den[i] = dn;                                                                                     \
            u[i] = (hom[0] * x + hom[1] * yd + hom[2]) / dn;                                                 \
            v[i] = (hom[3] * x + hom[4] * yd + hom[5]) / dn;                                                 \
        }                                                                                                    \
    }
// The plain kernel always exists; the AVX2 copy is built only for x86-64 with a GCC-compatible
// compiler.
VOQ_PROJECT_KERNEL(, Plain)
#if defined(__x86_64__) && defined(__GNUC__)
VOQ_PROJECT_KERNEL(__attribute__((target("avx2"))), Avx2)
#endif
#undef VOQ_PROJECT_KERNEL

#if defined(__x86_64__) && defined(__GNUC__)
// Nearest sampling of float pixels four at a time from their source points:
// the same rounding (trunc(u + 0.5)), reach test and conversion as Sample,
// 0 where the point is out of reach or den is 0. Returns how many of the n
// pixels it did.
__attribute__((target("avx2"))) int NearestAvx2(float const* src, int w, CRect<int> const& r, double const* u,
                                                double const* v, double const* den, int n, float* out)
{
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d left = _mm256_set1_pd(r.left), right = _mm256_set1_pd(r.right);
    const __m256d top = _mm256_set1_pd(r.top), bottom = _mm256_set1_pd(r.bottom);
    // Width as 64-bit lanes, so row * w + column is formed without 32-bit overflow.
    const __m256i width = _mm256_set1_epi64x(w);
    // Picks the low 32 bits of each 64-bit mask lane, turning the four double-lane masks into a
    // four-lane float mask for the gather.
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    int i = 0;
    // Only whole groups of four are done here; the caller's scalar loop finishes the remaining n %
    // 4 pixels.
    for (; i + 4 <= n; i += 4) {
        const __m256d fx = _mm256_round_pd(_mm256_add_pd(_mm256_loadu_pd(u + i), half), kTrunc);
        const __m256d fy = _mm256_round_pd(_mm256_add_pd(_mm256_loadu_pd(v + i), half), kTrunc);
        // Ordered comparisons are false for NaN, so NaN source points are excluded like
        // out-of-region ones.
        __m256d ok = _mm256_and_pd(_mm256_cmp_pd(fx, left, _CMP_GE_OQ), _mm256_cmp_pd(fx, right, _CMP_LT_OQ));
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(fy, top, _CMP_GE_OQ));
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(fy, bottom, _CMP_LT_OQ));
        // A zero denominator also clears the lane, matching the scalar loop's den check.
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_loadu_pd(den + i), zero, _CMP_NEQ_UQ));
        // Lanes out of reach hold any index; the masked gather skips them.
        const __m256i ix = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_and_pd(fx, ok)));
        // ANDing with the mask zeroes failed lanes before conversion.
        const __m256i iy = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_and_pd(fy, ok)));
        // _mm256_mul_epi32 multiplies the signed low 32 bits of each lane, which hold the
        // converted row and width.
        const __m256i idx = _mm256_add_epi64(_mm256_mul_epi32(iy, width), ix);
        const __m128 mask = _mm_castsi128_ps(
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(ok), pick)));
        // Scale 4 is sizeof(float); lanes whose mask is clear skip the load and keep 0 from the
        // first operand.
        const __m128 g = _mm256_mask_i64gather_ps(_mm_setzero_ps(), src, idx, mask, 4);
        // The round trip through double mirrors the scalar path's double value stored back as
        // float.
        _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_mm256_cvtps_pd(g)));
    }
    // Always a multiple of four, at most n.
    return i;
}
#endif

} // namespace

template <class T>
bool ImgProjAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, double* h)
{
    const CRect<int> r1 = roi1 & CRect<int>(0, 0, w1, h1);
    const CRect<int> r2 = roi2 & CRect<int>(0, 0, w2, h2);
    // h is null-checked here, so it is never written on this path.
    if (r1.IsEmpty() || r2.IsEmpty() || h == nullptr) return false;
    const int W = r1.Width(), H = r1.Height();
    int nx = 0, ny = 0;
    // 30 cells along the shorter side of the first region.
    GridCounts(W, H, 30, &nx, &ny);
    std::vector<CPt2D<int>> pos, mot;
    std::vector<float> score;
    // Every search parameter is a fixed fraction of the region's width or height; integer division
    // makes the finer ones 0 for small regions (e.g. W / 500 is 0 below 500 columns).
    if (!ImgMotion(image1, w1, h1, r1, image2, w2, h2, r2, W / 10, H / 10, W / 20, H / 20, W / 500, H / 500,
                   W / 30, H / 30, W / 600, H / 600, W / 1000, H / 1000, nx, ny, &pos, &mot, &score))
        return false;
    std::vector<CPt2D<int>> pts1, pts2;
    std::vector<float> scratch;
    // Window half-size: each window spans hx + 9 pixels either side of its centre, 2 hx + 19 wide
    // before clipping; e.g. W 600 gives hx 10 and a 39-pixel window. With hx 0 it is exactly the
    // 19 pixels Textured requires, so clipping at an edge rejects the cell.
    const int hx = W / 60, hy = H / 60;
    for (size_t i = 0; i < pos.size(); ++i) {
        // Written as a negated >= so NaN scores are rejected too.
        if (!(score[i] >= 0.8f)) continue;
        const CPt2D<int> p = pos[i], m = mot[i];
        // win2 is centred on the cell in the second image, win1 on where it moved in the first;
        // both must be textured.
        const CRect<int> win2 = CRect<int>(p.x - hx - 9, p.y - hy - 9, p.x + hx + 10, p.y + hy + 10) & r2;
        const CRect<int> win1 =
            CRect<int>(p.x + m.x - hx - 9, p.y + m.y - hy - 9, p.x + m.x + hx + 10, p.y + m.y + hy + 10) & r1;
        if (!Textured(image1, w1, h1, win1, &scratch)) continue;
        if (!Textured(image2, w2, h2, win2, &scratch)) continue;
        // Matched pairs: the moved position in the first image with the cell position in the
        // second.
        pts1.push_back(CPt2D<int>(p.x + m.x, p.y + m.y));
        pts2.push_back(p);
    }
    if (pts1.empty()) return false;
    double hom[9];
    // The result goes to a local array and is copied out only on success, so h is untouched on any
    // failure.
    if (!CalcHomography<int, int>(pts1.data(), pts2.data(), static_cast<int>(pts1.size()), hom)) return false;
    std::copy(hom, hom + 9, h);
    return true;
}

template <class T>
void ImgProjDefm(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                 CRect<int> const& roi2, double const* hom, bool bilinear)
{
    const CRect<int> r = roi & CRect<int>(0, 0, w, h);
    const CRect<int> d = roi2 & CRect<int>(0, 0, w2, h2);
    // An empty destination region writes nothing.
    if (d.IsEmpty()) return;
    // With no source pixels the whole destination region is set to 0.
    if (r.IsEmpty()) {
        for (int y = d.top; y < d.bottom; ++y)
            std::fill_n(dst + static_cast<size_t>(y) * w2 + d.left, d.Width(), T(0));
        return;
    }
    // Checked once per call rather than per chunk.
    const bool avx2 = detail::UseAvx2();
    // Three stack buffers of 256 doubles each, refilled per chunk.
    double u[kProjChunk], v[kProjChunk], den[kProjChunk];
    for (int y = d.top; y < d.bottom; ++y) {
        T* row = dst + static_cast<size_t>(y) * w2;
        // Rows go in chunks of at most 256 pixels; e.g. 600 columns give 256, 256 and 88.
        for (int x0 = d.left; x0 < d.right; x0 += kProjChunk) {
            const int n = std::min(kProjChunk, d.right - x0);
#if defined(__x86_64__) && defined(__GNUC__)
            // The dangling else joins the plain call only when the AVX2 branch is compiled;
            // elsewhere the plain kernel always runs.
            if (avx2)
                ProjectAvx2(hom, x0, y, n, u, v, den);
            else
#endif
                ProjectPlain(hom, x0, y, n, u, v, den);
            int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
            // The vector nearest path exists only for float images; it fills the leading multiple
            // of four and leaves i at the first pixel it did not do.
            if constexpr (std::is_same_v<T, float>)
                if (avx2 && !bilinear) i = NearestAvx2(src, w, r, u, v, den, n, row + x0);
#endif
            for (; i < n; ++i) {
                T& out = row[x0 + i];
                // Set to 0 first so unreachable pixels and zero denominators still get a value.
                out = T(0);
                if (den[i] == 0.0) continue;
                double s = 0.0;
                // PixelFromDoubleClamped converts the sampled double to the pixel type.
                if (Sample(src, w, r, u[i], v[i], bilinear, &s)) out = PixelFromDoubleClamped<T>(s);
            }
        }
    }
}

template <class T, class D>
bool ImgElasAlign(T const* image1, int w1, int h1, CRect<int> const& roi1, T const* image2, int w2, int h2,
                  CRect<int> const& roi2, D* dx, int wx, int hx, CRect<int> const& roix, D* dy, int wy,
                  int hy, CRect<int> const& roiy)
{
    // Only the first region is clipped here; roi2 is handed to ImgMotion unchanged.
    const CRect<int> r1 = roi1 & CRect<int>(0, 0, w1, h1);
    // Search sizes scale with the longer side of the first region.
    const int M = std::max(r1.Width(), r1.Height());
    int nx = 0, ny = 0;
    GridCounts(r1.Width(), r1.Height(), 150, &nx, &ny);
    // At least 1; e.g. M 2500 gives 2.
    const int range = M >= 1000 ? M / 1000 : 1;
    std::vector<CPt2D<int>> pos, mot;
    std::vector<float> score;
    if (!ImgMotion(image1, w1, h1, r1, image2, w2, h2, roi2, M / 10, M / 10, M / 40, M / 20, M / 500, M / 500,
                   M / 30, M / 30, range, range, M / 1000, M / 1000, nx, ny, &pos, &mot, &score))
        return false;
    const size_t n = pos.size();
    std::vector<float> conf(n), gx(n), gy(n), sx(n), sy(n);
    for (size_t i = 0; i < n; ++i) {
        // Weight rises sharply with score: 0.8 gives about 4.8, 1.0 gives 100, so the mean leans
        // on reliable cells.
        conf[i] = 1.0f / (1.01f - score[i]);
        gx[i] = static_cast<float>(mot[i].x);
        gy[i] = static_cast<float>(mot[i].y);
    }
    // The per-cell vectors are read as an nx by ny row-major image.
    const CRect<int> grid(0, 0, nx, ny);
    // Each motion component is averaged over 3 x 3 neighbours weighted by conf.
    ImgFltMean<float, float, float>(gx.data(), nx, ny, grid, conf.data(), nx, ny, grid, sx.data(), nx, ny,
                                    grid, 3, 3);
    ImgFltMean<float, float, float>(gy.data(), nx, ny, grid, conf.data(), nx, ny, grid, sy.data(), nx, ny,
                                    grid, 3, 3);
    // The smoothed grid is stretched to each displacement region with resize mode 1.
    ImgResize<float, D>(sx.data(), nx, ny, grid, dx, wx, hx, roix, 1);
    ImgResize<float, D>(sy.data(), nx, ny, grid, dy, wy, hy, roiy, 1);
    return true;
}

template <class S, class D>
void ImgElasDefm(S const* src, int w, int h, CRect<int> const& roi, D const* dx, int wx, int hx,
                 CRect<int> const& roix, D const* dy, int wy, int hy, CRect<int> const& roiy, S* dst, int w2,
                 int h2, CRect<int> const& roi2, bool bilinear)
{
    const CRect<int> r = roi & CRect<int>(0, 0, w, h);
    const CRect<int> rx = roix & CRect<int>(0, 0, wx, hx);
    const CRect<int> ry = roiy & CRect<int>(0, 0, wy, hy);
    const CRect<int> d = roi2 & CRect<int>(0, 0, w2, h2);
    // An empty destination region writes nothing; an empty source still zeroes the destination
    // below.
    if (d.IsEmpty()) return;
    // Rows and columns of the destination that have a displacement in both
    // images.
    const int cols = std::min(rx.Width(), ry.Width()), rows = std::min(rx.Height(), ry.Height());
    for (int y = d.top; y < d.bottom; ++y) {
        S* row = dst + static_cast<size_t>(y) * w2;
        // j and i are offsets from the destination corner, used to read both displacement images
        // in step.
        const int j = y - d.top;
        for (int x = d.left; x < d.right; ++x) {
            // Every destination pixel is cleared first; it stays 0 beyond the displacement regions
            // or when unreachable.
            row[x] = S(0);
            const int i = x - d.left;
            if (r.IsEmpty() || j >= rows || i >= cols) continue;
            const float a = static_cast<float>(dx[static_cast<size_t>(rx.top + j) * wx + rx.left + i]);
            const float b = static_cast<float>(dy[static_cast<size_t>(ry.top + j) * wy + ry.left + i]);
            // The source point is formed in float, then widened to double by Sample.
            const float u = static_cast<float>(x) + a, v = static_cast<float>(y) + b;
            double s = 0.0;
            if (Sample(src, w, r, u, v, bilinear, &s)) row[x] = PixelFromDoubleClamped<S>(s);
        }
    }
}

// Explicit instantiations: these are the only type combinations compiled.
template bool ImgProjAlign<float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                  CRect<int> const&, double*);
template void ImgProjDefm<unsigned char>(unsigned char const*, int, int, CRect<int> const&, unsigned char*,
                                         int, int, CRect<int> const&, double const*, bool);
template void ImgProjDefm<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                 CRect<int> const&, double const*, bool);
template bool ImgElasAlign<float, float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                         CRect<int> const&, float*, int, int, CRect<int> const&, float*, int,
                                         int, CRect<int> const&);
template void ImgElasDefm<unsigned char, float>(unsigned char const*, int, int, CRect<int> const&,
                                                float const*, int, int, CRect<int> const&, float const*, int,
                                                int, CRect<int> const&, unsigned char*, int, int,
                                                CRect<int> const&, bool);
template void ImgElasDefm<float, float>(float const*, int, int, CRect<int> const&, float const*, int, int,
                                        CRect<int> const&, float const*, int, int, CRect<int> const&, float*,
                                        int, int, CRect<int> const&, bool);

} // namespace VOQ
