#include "voq/imgproc/ImgConvolve.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <type_traits>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgPixelCast.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

// Whether a one-dimensional mask of n taps fits a region extent: the extent
// must hold n + (n - 1)/2 pixels. Taken in 64 bits, since an inverted region
// can have a hugely negative extent.
inline bool MaskFits(long long extent, int n) { return n >= 1 && extent - n >= (n - 1) / 2; }

// The n taps of the Gaussian, normalised in single precision.
std::vector<float> GaussTaps(int n)
{
    const double v = static_cast<double>(n) * static_cast<double>(n) / 18.4;
    std::vector<float> taps(static_cast<std::size_t>(n));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        taps[i] = static_cast<float>(Gauss(static_cast<double>(i - (n - 1) / 2), v));
        sum += taps[i];
    }
    for (float& t : taps) t /= sum;
    return taps;
}

// From this many taps on, widening each pixel to double once beats doing it
// once per tap; not with AVX-512, which widens eight floats in one step, so
// that the extra line of doubles only costs cache.
constexpr int kWidenTaps = 8;
inline bool Widen(int n) { return n >= kWidenTaps && !detail::UseAvx512(); }

// Results of a row filter go back this many at a time; a column filter works
// on strips this wide.
constexpr int kStretch = 512;
constexpr int kStrip = 256;

#if defined(__SSE2__)
using detail::Load8;
#endif

// Sums n taps for m pixels into acc: pixel i's sum is 0.0 plus
// t[0] * src[0][i], then t[1] * src[1][i], and so on, in tap order. Pixels
// are taken sixteen at a time with their sums held in registers across all
// taps, which vectorises across pixels without changing any pixel's
// arithmetic.
#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX2, four pixels to a register, 32 pixels at a time (eight
// independent sums keep the adder busy), then 16, from pixel i on; returns
// where it stopped. The loops over the sums are fully unrolled, so that the
// sums stay in registers.
template <int R, class S>
__attribute__((target("avx2"))) inline void SumTapsBlockAvx2(const S* const* src, const double* t, int n,
                                                             int i, double* acc, float* fo)
{
    __m256d a[R];
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) a[j] = _mm256_setzero_pd();
    for (int k = 0; k < n; ++k) {
        const __m256d tk = _mm256_set1_pd(t[k]);
        const S* p = src[k] + i;
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j)
            a[j] = _mm256_add_pd(a[j], _mm256_mul_pd(tk, detail::Load4Avx2(p + 4 * j)));
    }
    if (fo) {
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) _mm_storeu_ps(fo + i + 4 * j, _mm256_cvtpd_ps(a[j]));
    } else {
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) _mm256_storeu_pd(acc + i + 4 * j, a[j]);
    }
}

template <class S>
__attribute__((target("avx2"))) int SumTapsAvx2(const S* const* src, const double* t, int n, int i, int m,
                                                double* acc, float* fo)
{
    for (; i + 32 <= m; i += 32) SumTapsBlockAvx2<8>(src, t, n, i, acc, fo);
    for (; i + 16 <= m; i += 16) SumTapsBlockAvx2<4>(src, t, n, i, acc, fo);
    return i;
}

// The same with AVX-512, eight pixels to a register, 64 pixels at a time,
// then 32, from the first pixel; returns where it stopped.
template <int R, class S>
__attribute__((target("avx512f"))) inline void SumTapsBlockAvx512(const S* const* src, const double* t, int n,
                                                                  int i, double* acc, float* fo)
{
    __m512d a[R];
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) a[j] = _mm512_setzero_pd();
    for (int k = 0; k < n; ++k) {
        const __m512d tk = _mm512_set1_pd(t[k]);
        const S* p = src[k] + i;
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j)
            a[j] = _mm512_add_pd(a[j], _mm512_mul_pd(tk, detail::Load8Avx512(p + 8 * j)));
    }
    if (fo) {
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) _mm256_storeu_ps(fo + i + 8 * j, _mm512_maskz_cvtpd_ps(0xFF, a[j]));
    } else {
#pragma GCC unroll 8
        for (int j = 0; j < R; ++j) _mm512_storeu_pd(acc + i + 8 * j, a[j]);
    }
}

template <class S>
__attribute__((target("avx512f"))) int SumTapsAvx512(const S* const* src, const double* t, int n, int m,
                                                     double* acc, float* fo)
{
    int i = 0;
    for (; i + 64 <= m; i += 64) SumTapsBlockAvx512<8>(src, t, n, i, acc, fo);
    for (; i + 32 <= m; i += 32) SumTapsBlockAvx512<4>(src, t, n, i, acc, fo);
    return i;
}
#endif

//
// With fo given, the sums go straight into fo as the nearest floats (what a
// float pixel takes) and acc is only scratch.
template <class S>
void SumTaps(const S* const* src, const double* t, int n, int m, double* acc, float* fo = nullptr)
{
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::UseAvx512()) i = SumTapsAvx512(src, t, n, m, acc, fo);
    if (detail::UseAvx2()) i = SumTapsAvx2(src, t, n, i, m, acc, fo);
#endif
#if defined(__SSE2__)
    for (; i + 16 <= m && detail::SimdLevel() >= 1; i += 16) {
        __m128d a[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) a[j] = _mm_setzero_pd();
        for (int k = 0; k < n; ++k) {
            const __m128d tk = _mm_set1_pd(t[k]);
            __m128d v[8];
            Load8(src[k] + i, v);
            Load8(src[k] + i + 8, v + 4);
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) a[j] = _mm_add_pd(a[j], _mm_mul_pd(tk, v[j]));
        }
        if (fo) {
#pragma GCC unroll 4
            for (int j = 0; j < 8; j += 2)
                _mm_storeu_ps(fo + i + 2 * j, _mm_movelh_ps(_mm_cvtpd_ps(a[j]), _mm_cvtpd_ps(a[j + 1])));
        } else {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) _mm_storeu_pd(acc + i + 2 * j, a[j]);
        }
    }
#endif
    // The rest tap by tap over the line, which the compiler vectorises.
    for (int j = i; j < m; ++j) acc[j] = 0.0;
    for (int k = 0; k < n; ++k) {
        const double tk = t[k];
        const S* p = src[k];
        for (int j = i; j < m; ++j) acc[j] += tk * static_cast<double>(p[j]);
    }
    if (fo)
        for (int j = i; j < m; ++j) fo[j] = static_cast<float>(acc[j]);
}

// Where the sums of SumTaps go for pixels of type T: float pixels take them
// straight from the registers.
template <class T> float* DirectOut(T* p)
{
    if constexpr (std::is_same_v<T, float>)
        return p;
    else
        return nullptr;
}

} // namespace

template <class T, class M> void ImgConvX(T* img, int w, int h, CRect<int> const& roi, M const* mask, int n)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    if (!MaskFits(static_cast<long long>(R.right) - R.left, n)) {
        std::cerr << "[ImgConvX] Mask array size error.\n";
        return;
    }
    const int d = (n - 1) / 2;
    const int xs = R.left + d, xe = R.right - 1 - n / 2;
    const int m = xe - xs + 1;
    // The row's results are gathered in a line of sums before any pixel of
    // the row is replaced, so every window reads the row as it was. Adding
    // tap by tap over the whole line keeps each pixel's sum in tap order.
    std::vector<double> acc(static_cast<std::size_t>(m));
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) t[k] = static_cast<double>(mask[k]);
    // With many taps, each pixel the windows read is widened once into a
    // line of doubles (exactly, as every pixel type fits a double) rather
    // than once per tap.
    const bool widen = Widen(n);
    const int span = m + n - 1;
    std::vector<double> line(widen ? static_cast<std::size_t>(span) : 0);
    std::vector<const double*> wsrc(widen ? static_cast<std::size_t>(n) : 0);
    std::vector<const T*> src(static_cast<std::size_t>(n));
    for (int y = R.top; y < R.bottom; ++y) {
        T* row = img + Index(0, y, w);
        const T* in = row + (xs - d);
        if (widen) {
            // The line holds the row as it was, so results may go back a
            // stretch at a time, while their sums are still in the cache.
            for (int i = 0; i < span; ++i) line[i] = static_cast<double>(in[i]);
            const int stretch = detail::SimdLevel() >= 1 ? kStretch : m;
            for (int i0 = 0; i0 < m; i0 += stretch) {
                const int len = std::min(stretch, m - i0);
                for (int k = 0; k < n; ++k) wsrc[k] = line.data() + k + i0;
                SumTaps(wsrc.data(), t.data(), n, len, acc.data());
                for (int i = 0; i < len; ++i) row[xs + i0 + i] = ImgTruncToPixelLowBits<T>(acc[i]);
            }
            continue;
        } else {
            for (int k = 0; k < n; ++k) src[k] = in + k;
            SumTaps(src.data(), t.data(), n, m, acc.data());
        }
        for (int i = 0; i < m; ++i) row[xs + i] = ImgTruncToPixelLowBits<T>(acc[i]);
    }
}

namespace {

// ImgConvY on the columns of R (clipped, tall enough for the mask), with
// taps t already widened.
template <class T> void ConvYColumns(T* img, int w, CRect<int> const& R, const double* tp, int n)
{
    const int W = ImgRoiWidth(R);
    if (W == 0) return;
    const int d = (n - 1) / 2;
    const int ys = R.top + d, ye = R.bottom - 1 - n / 2;
    std::vector<T> ring(static_cast<std::size_t>(d) * static_cast<std::size_t>(W));
    std::vector<double> acc(static_cast<std::size_t>(W));
    // With many taps, rows the windows read are widened once into a ring of
    // n double rows, unless that ring would be large. A row still holds its
    // original values when it enters the ring, since results are only
    // written back d rows behind.
    const bool widen = Widen(n) && static_cast<long long>(n) * W <= (1LL << 21);
    std::vector<double> wide(widen ? static_cast<std::size_t>(n) * static_cast<std::size_t>(W) : 0);
    std::vector<const double*> wsrc(widen ? static_cast<std::size_t>(n) : 0);
    std::vector<const T*> src(widen ? 0 : static_cast<std::size_t>(n));
    for (int y = ys; y <= ye; ++y) {
        // Whole rows at a time, each pixel's taps still added in tap order.
        if (widen) {
            for (int r = (y == ys ? y - d : y - d + n - 1); r <= y - d + n - 1; ++r) {
                const T* in = img + Index(R.left, r, w);
                double* o = &wide[static_cast<std::size_t>((r - (ys - d)) % n) * W];
                for (int i = 0; i < W; ++i) o[i] = static_cast<double>(in[i]);
            }
            for (int k = 0; k < n; ++k) wsrc[k] = &wide[static_cast<std::size_t>((y - ys + k) % n) * W];
            SumTaps(wsrc.data(), tp, n, W, acc.data());
        } else {
            for (int k = 0; k < n; ++k) src[k] = img + Index(R.left, y - d + k, w);
            SumTaps(src.data(), tp, n, W, acc.data());
        }
        T* out = img + Index(R.left, y, w);
        if (d == 0) {
            for (int i = 0; i < W; ++i) out[i] = ImgTruncToPixelLowBits<T>(acc[i]);
            continue;
        }
        T* slot = &ring[static_cast<std::size_t>((y - ys) % d) * W];
        if (y - ys >= d) {
            T* back = img + Index(R.left, y - d, w);
            for (int i = 0; i < W; ++i) back[i] = slot[i];
        }
        for (int i = 0; i < W; ++i) slot[i] = ImgTruncToPixelLowBits<T>(acc[i]);
    }
    if (d > 0)
        for (int y = std::max(ys, ye - d + 1); y <= ye; ++y) {
            const T* slot = &ring[static_cast<std::size_t>((y - ys) % d) * W];
            T* out = img + Index(R.left, y, w);
            for (int i = 0; i < W; ++i) out[i] = slot[i];
        }
}

} // namespace

template <class T, class M> void ImgConvY(T* img, int w, int h, CRect<int> const& roi, M const* mask, int n)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    if (!MaskFits(static_cast<long long>(R.bottom) - R.top, n)) {
        std::cerr << "[ImgConvY] Mask array size error.\n";
        return;
    }
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) t[k] = static_cast<double>(mask[k]);
    // Columns are filtered independently; a strip at a time keeps the rows
    // the windows read in the cache.
    const long long strip = detail::SimdLevel() >= 1 ? kStrip : std::max(ImgRoiWidth(R), 1);
    for (long long x0 = R.left; x0 < R.right; x0 += strip) {
        const int x1 = static_cast<int>(std::min<long long>(R.right, x0 + strip));
        ConvYColumns(img, w, CRect<int>(static_cast<int>(x0), R.top, x1, R.bottom), t.data(), n);
    }
}

namespace {

// The row pass followed by the column pass in one sweep, reading and writing
// the image once: rows are filtered into a ring of ny rows (holding exactly
// what the row pass would have stored), and each image row receives its
// column result (or its row-pass result outside the column pass's rows) as
// soon as the ring holds its window. A row is read before any result goes
// into it. Both masks must fit the region, nx > 1 and ny > 1.
template <class T> void GaussFused(T* img, int w, CRect<int> const& R, int nx, int ny)
{
    const std::vector<float> fx = GaussTaps(nx), fy = GaussTaps(ny);
    std::vector<double> tx(fx.begin(), fx.end()), ty(fy.begin(), fy.end());
    const int W = R.right - R.left;
    const std::size_t SW = static_cast<std::size_t>(W);
    const int dx = (nx - 1) / 2, xs = R.left + dx, xe = R.right - 1 - nx / 2, m = xe - xs + 1;
    const int dy = (ny - 1) / 2, ys = R.top + dy, ye = R.bottom - 1 - ny / 2;
    const bool widenX = Widen(nx), widenY = Widen(ny);
    std::vector<T> ring(static_cast<std::size_t>(ny) * SW);
    std::vector<double> wide(widenY ? static_cast<std::size_t>(ny) * SW : 0);
    std::vector<double> line(widenX ? static_cast<std::size_t>(m + nx - 1) : 0);
    std::vector<double> acc(std::max(SW, static_cast<std::size_t>(m)));
    std::vector<const T*> srcT(static_cast<std::size_t>(std::max(nx, ny)));
    std::vector<const double*> srcD(static_cast<std::size_t>(std::max(nx, ny)));
    auto slot = [&](int y) { return static_cast<std::size_t>((y - R.top) % ny) * SW; };

    // Row pass of image row y into its ring slot.
    auto rowPass = [&](int y) {
        const T* row = img + Index(0, y, w);
        T* out = &ring[slot(y)];
        // The pixels the row filter leaves as they are; the others are
        // written below (straight from the sums for float pixels).
        if (DirectOut(out)) {
            std::copy(row + R.left, row + xs, out);
            std::copy(row + xe + 1, row + R.right, out + (xe + 1 - R.left));
        } else {
            std::copy(row + R.left, row + R.right, out);
        }
        const T* in = row + (xs - dx);
        if (widenX) {
            for (int i = 0; i < m + nx - 1; ++i) line[i] = static_cast<double>(in[i]);
            for (int k = 0; k < nx; ++k) srcD[k] = line.data() + k;
            SumTaps(srcD.data(), tx.data(), nx, m, acc.data(), DirectOut(out + (xs - R.left)));
        } else {
            for (int k = 0; k < nx; ++k) srcT[k] = in + k;
            SumTaps(srcT.data(), tx.data(), nx, m, acc.data(), DirectOut(out + (xs - R.left)));
        }
        if (!DirectOut(out))
            for (int i = 0; i < m; ++i) out[xs - R.left + i] = ImgTruncToPixelLowBits<T>(acc[i]);
        if (widenY) {
            double* o = &wide[slot(y)];
            for (int i = 0; i < W; ++i) o[i] = static_cast<double>(out[i]);
        }
    };

    int done = R.top; // rows [R.top, done) have been through the row pass
    for (int y = R.top; y < R.bottom; ++y) {
        const int need = (y >= ys && y <= ye) ? y + ny / 2 : y;
        for (; done <= need; ++done) rowPass(done);
        T* out = img + Index(R.left, y, w);
        if (y < ys || y > ye) {
            const T* x = &ring[slot(y)];
            std::copy(x, x + W, out);
            continue;
        }
        if (widenY) {
            for (int k = 0; k < ny; ++k) srcD[k] = &wide[slot(y - dy + k)];
            SumTaps(srcD.data(), ty.data(), ny, W, acc.data(), DirectOut(out));
        } else {
            for (int k = 0; k < ny; ++k) srcT[k] = &ring[slot(y - dy + k)];
            SumTaps(srcT.data(), ty.data(), ny, W, acc.data(), DirectOut(out));
        }
        if (!DirectOut(out))
            for (int i = 0; i < W; ++i) out[i] = ImgTruncToPixelLowBits<T>(acc[i]);
    }
}

} // namespace

template <class T> void ImgFltGauss(T* img, int w, int h, CRect<int> const& roi, int nx, int ny)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    if (detail::SimdLevel() >= 1 && nx > 1 && ny > 1 &&
        MaskFits(static_cast<long long>(R.right) - R.left, nx) &&
        MaskFits(static_cast<long long>(R.bottom) - R.top, ny) &&
        static_cast<long long>(ny) * (R.right - R.left) <= (1LL << 21)) {
        GaussFused(img, w, R, nx, ny);
        return;
    }
    // Taps are only built for a mask that fits, so a huge size draws the
    // filter's message instead of a huge allocation.
    if (nx > 1) {
        if (MaskFits(static_cast<long long>(R.right) - R.left, nx)) {
            const std::vector<float> taps = GaussTaps(nx);
            ImgConvX<T, float>(img, w, h, R, taps.data(), nx);
        } else {
            std::cerr << "[ImgConvX] Mask array size error.\n";
        }
    }
    if (ny > 1) {
        if (MaskFits(static_cast<long long>(R.bottom) - R.top, ny)) {
            const std::vector<float> taps = GaussTaps(ny);
            ImgConvY<T, float>(img, w, h, R, taps.data(), ny);
        } else {
            std::cerr << "[ImgConvY] Mask array size error.\n";
        }
    }
}

namespace {

// One pass of the exponential filter over n values x (read through get,
// written through put), with factors h, m and o.
template <class Get, class Put>
void IsefLine(int n, double h, double m, double o, std::vector<double>& C, std::vector<double>& A, Get get,
              Put put)
{
    C[0] = m * get(0);
    for (int k = 1; k < n; ++k) C[k] = C[k - 1] * h + get(k) * m;
    A[n - 1] = o * get(n - 1);
    for (int k = n - 2; k >= 1; --k) A[k] = A[k + 1] * h + get(k) * o;
    for (int k = 0; k <= n - 2; ++k) put(k, C[k] + A[k + 1]);
    put(n - 1, C[n - 1]);
}

} // namespace

template <class T> void ImgFltISEF(T* img, int w, int h, CRect<int> const& roi, double b)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    if (W == 0 || H == 0) return;
    const double f = b < 0.0 ? 0.0 : (b > 1.0 ? 1.0 : b);
    const double m = (1.0 - f) / (1.0 + f);
    const double o = f * m;
    std::vector<double> C(static_cast<std::size_t>(W > H ? W : H)), A(C.size());
    for (int y = R.top; y < R.bottom; ++y) {
        T* row = img + Index(R.left, y, w);
        IsefLine(
            W, f, m, o, C, A, [row](int k) { return static_cast<double>(row[k]); },
            [row](int k, double v) { row[k] = ImgTruncToPixelLowBits<T>(v); });
    }
    for (int x = R.left; x < R.right; ++x) {
        T* col = img + Index(x, R.top, w);
        const std::size_t stride = static_cast<std::size_t>(w);
        IsefLine(
            H, f, m, o, C, A, [col, stride](int k) { return static_cast<double>(col[k * stride]); },
            [col, stride](int k, double v) { col[k * stride] = ImgTruncToPixelLowBits<T>(v); });
    }
}

template <class S, class D>
void ImgConv(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
             CRect<int> const& roi2, float const* mask, int mw, int mh)
{
    CRect<int> R = ImgClipRoi(w, h, roi), Q = ImgClipRoi(w2, h2, roi2);
    if (mw < 1 || mh < 1 || ImgRoiWidth(R) < mw || ImgRoiHeight(R) < mh) {
        std::cerr << "[ImgConv] Mask array size error.\n";
        return;
    }
    if (!ImgCutToCommonSize(R, Q)) return;
    const int W = R.right - R.left, H = R.bottom - R.top;
    if (W < mw || H < mh) return;
    const int ax = (mw - 1) / 2, ay = (mh - 1) / 2;
    for (int y = ay; y <= H - 1 - mh / 2; ++y) {
        D* out = dst + Index(Q.left, Q.top + y, w2);
        for (int x = ax; x <= W - 1 - mw / 2; ++x) {
            double s = 0.0;
            const float* mk = mask;
            for (int i = 0; i < mh; ++i) {
                const S* p = src + Index(R.left + x - ax, R.top + y - ay + i, w);
                for (int j = 0; j < mw; ++j) s += static_cast<double>(*mk++) * static_cast<double>(p[j]);
            }
            out[x] = ImgTruncToPixelLowBits<D>(s);
        }
    }
}

template void ImgFltGauss<unsigned char>(unsigned char*, int, int, CRect<int> const&, int, int);
template void ImgFltGauss<float>(float*, int, int, CRect<int> const&, int, int);
template void ImgConvX<unsigned char, float>(unsigned char*, int, int, CRect<int> const&, float const*, int);
template void ImgConvX<float, float>(float*, int, int, CRect<int> const&, float const*, int);
template void ImgConvY<unsigned char, float>(unsigned char*, int, int, CRect<int> const&, float const*, int);
template void ImgConvY<float, float>(float*, int, int, CRect<int> const&, float const*, int);
template void ImgFltISEF<unsigned char>(unsigned char*, int, int, CRect<int> const&, double);
template void ImgFltISEF<float>(float*, int, int, CRect<int> const&, double);
template void ImgConv<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                    CRect<int> const&, float const*, int, int);

} // namespace VOQ
