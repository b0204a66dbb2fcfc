#include "voq/imgproc/ImgFilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgPixelCast.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

// Clipped window [lo, hi] (inclusive) of position p along an axis of n
// positions, for a window of size b anchored as the filters anchor it.
// Computed in 64 bits: the minimum filter takes window sizes unclamped.
inline void WindowSpan(int p, int b, int n, int* lo, int* hi)
{
    long long l = static_cast<long long>(p) - (b - 1) / 2;
    long long r = static_cast<long long>(p) + b / 2;
    *lo = static_cast<int>(l < 0 ? 0 : l);
    *hi = static_cast<int>(r > n - 1 ? n - 1 : r);
}

// Calls f(x, y, r0, r1, c0, c1) for every offset of [x0, x1) x [y0, y1), row
// by row, with the clipped window rows r0..r1 and columns c0..c1 of a W x H
// region.
template <class F> void ForEachWindow(int x0, int y0, int x1, int y1, int bw, int bh, int W, int H, F f)
{
    for (int y = y0; y < y1; ++y) {
        int r0, r1;
        WindowSpan(y, bh, H, &r0, &r1);
        for (int x = x0; x < x1; ++x) {
            int c0, c1;
            WindowSpan(x, bw, W, &c0, &c1);
            f(x, y, r0, r1, c0, c1);
        }
    }
}

using detail::Index;

// The running-sum scheme shared by the mean, the weighted mean and the
// variance, on a region of W x H pixels with window bw x bh (already clamped
// to the region, both >= 1).
//
// chan(x, y, v) writes the K channel values of the pixel at region offset
// (x, y); emit(x, y, sums, n) stores the result of the window sums of that
// pixel over n pixels (a count, passed as double).
//
// The interior (pixels whose window lies wholly in the region) uses column
// sums carried down one row at a time and window sums carried along one column
// at a time; the four border bands sum their cut windows directly.
template <int K, class Chan, class Emit>
void RunningWindow(int W, int H, int bw, int bh, Chan chan, Emit emit)
{
    const int ax = (bw - 1) / 2, bx = bw / 2;
    const int ay = (bh - 1) / 2, by = bh / 2;

    // All buffers are taken before the first destination pixel is written.
    std::vector<double> col(static_cast<std::size_t>(K) * static_cast<std::size_t>(W), 0.0);

    for (int x = 0; x < W; ++x) {
        double* c = &col[static_cast<std::size_t>(x) * K];
        for (int y = 0; y < bh; ++y) {
            double v[K];
            chan(x, y, v);
            for (int k = 0; k < K; ++k) c[k] += v[k];
        }
    }

    const double n = static_cast<double>(bw) * static_cast<double>(bh);
    for (int y = ay; y <= H - 1 - by; ++y) {
        if (y > ay) {
            for (int x = 0; x < W; ++x) {
                double in[K], out[K];
                chan(x, y + by, in);
                chan(x, y - ay - 1, out);
                double* c = &col[static_cast<std::size_t>(x) * K];
                for (int k = 0; k < K; ++k) c[k] += (in[k] - out[k]);
            }
        }
        double s[K] = {};
        for (int x = 0; x < bw; ++x)
            for (int k = 0; k < K; ++k) s[k] += col[static_cast<std::size_t>(x) * K + k];
        emit(ax, y, s, n);
        for (int x = ax + 1; x <= W - 1 - bx; ++x) {
            const double* in = &col[static_cast<std::size_t>(x + bx) * K];
            const double* out = &col[static_cast<std::size_t>(x - ax - 1) * K];
            for (int k = 0; k < K; ++k) s[k] += (in[k] - out[k]);
            emit(x, y, s, n);
        }
    }

    // Border bands: top, bottom, left, right. Together with the interior they
    // cover the region once.
    auto band = [&](int x0, int y0, int x1, int y1) {
        ForEachWindow(x0, y0, x1, y1, bw, bh, W, H, [&](int x, int y, int r0, int r1, int c0, int c1) {
            double acc[K] = {}, val[K];
            for (int yy = r0; yy <= r1; ++yy)
                for (int xx = c0; xx <= c1; ++xx) {
                    chan(xx, yy, val);
                    for (int k = 0; k < K; ++k) acc[k] += val[k];
                }
            emit(x, y, acc, static_cast<double>(r1 - r0 + 1) * static_cast<double>(c1 - c0 + 1));
        });
    };
    band(0, 0, W, ay);
    band(0, H - by, W, H);
    band(0, ay, ax, H - by);
    band(W - bx, ay, W, H - by);
}

#if defined(__SSE2__)
using detail::Load2;
using detail::Load8;

// N sums side by side (N a multiple of 8): lane j of out receives 0.0 plus
// p[j + i * rs + k * cs] for i in [0, nr) (outer) and k in [0, nc) (inner),
// added in that order, exactly as one pixel's window is summed on its own.
template <int N, class P>
void SumLanes(P const* p, std::ptrdiff_t rs, std::ptrdiff_t cs, int nr, int nc, double* out)
{
    constexpr int V = N / 2;
    __m128d a[V];
    for (int j = 0; j < V; ++j) a[j] = _mm_setzero_pd();
    for (int i = 0; i < nr; ++i) {
        P const* q = p + i * rs;
        for (int k = 0; k < nc; ++k, q += cs) {
            __m128d v[V];
            for (int g = 0; g < N / 8; ++g) Load8(q + 8 * g, v + 4 * g);
            for (int j = 0; j < V; ++j) a[j] = _mm_add_pd(a[j], v[j]);
        }
    }
    for (int j = 0; j < V; ++j) _mm_storeu_pd(out + 2 * j, a[j]);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX2, four lanes a register.
template <int N, class P>
__attribute__((target("avx2"))) void SumLanesAvx2(P const* p, std::ptrdiff_t rs, std::ptrdiff_t cs, int nr,
                                                  int nc, double* out)
{
    constexpr int V = N / 4;
    __m256d a[V];
    for (int j = 0; j < V; ++j) a[j] = _mm256_setzero_pd();
    for (int i = 0; i < nr; ++i) {
        P const* q = p + i * rs;
        for (int k = 0; k < nc; ++k, q += cs)
            for (int j = 0; j < V; ++j) a[j] = _mm256_add_pd(a[j], detail::Load4Avx2(q + 4 * j));
    }
    for (int j = 0; j < V; ++j) _mm256_storeu_pd(out + 4 * j, a[j]);
}
#endif

// Band sums of LB lanes: 32 with AVX2, else 16.
constexpr int kBandLanesMax = 32;
inline int BandLanes() { return detail::UseAvx2() ? 32 : 16; }
template <class P>
void SumBandLanes(int lanes, P const* p, std::ptrdiff_t rs, std::ptrdiff_t cs, int nr, int nc, double* out)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (lanes == 32) {
        SumLanesAvx2<32>(p, rs, cs, nr, nc, out);
        return;
    }
#endif
    SumLanes<16>(p, rs, cs, nr, nc, out);
}

// The window mean of RunningWindow<1> (same sums in the same order, so the
// same results to the bit), with many pixels' sums side by side:
//  - interior rows eight at a time, their column sums laid side by side so
//    that the eight running sums along the rows advance together;
//  - top and bottom bands 16 (32 with AVX2) neighbouring pixels of a row at a
//    time;
//  - left and right bands as many pixels of a column at a time, read from a
//    copy of the band's columns laid out column by column.
// Pixels that do not fill a group are summed one by one. put(x, y, mean)
// receives every pixel's sum divided by its pixel count.
template <class S, class Put> void MeanWindowLanes(S const* src, int w, int W, int H, int bw, int bh, Put put)
{
    constexpr int L = 8;
    const int ax = (bw - 1) / 2, bx = bw / 2;
    const int ay = (bh - 1) / 2, by = bh / 2;
    const std::size_t SW = static_cast<std::size_t>(W);
    auto row = [&](int y) { return src + Index(0, y, w); };
    auto one = [&](int x, int y) {
        int r0, r1, c0, c1;
        WindowSpan(y, bh, H, &r0, &r1);
        WindowSpan(x, bw, W, &c0, &c1);
        double acc = 0.0;
        for (int yy = r0; yy <= r1; ++yy) {
            S const* p = row(yy);
            for (int xx = c0; xx <= c1; ++xx) acc += static_cast<double>(p[xx]);
        }
        put(x, y, acc / (static_cast<double>(r1 - r0 + 1) * static_cast<double>(c1 - c0 + 1)));
    };

    // All buffers are taken before the first destination pixel is written.
    // side holds the column sums of eight consecutive rows, pixel by pixel;
    // strip the side bands' columns for eight rows of windows, column by
    // column.
    const int M = bh + kBandLanesMax - 1;
    const bool stripFits = static_cast<long long>(bw) * M <= (1LL << 20);
    std::vector<double> col(SW, 0.0), side(SW * L);
    std::vector<double> strip(stripFits ? static_cast<std::size_t>(bw) * static_cast<std::size_t>(M) : 0);

    for (int y = 0; y < bh; ++y) {
        S const* p = row(y);
        for (int x = 0; x < W; ++x) col[x] += static_cast<double>(p[x]);
    }
    const __m128d nv = _mm_set1_pd(static_cast<double>(bw) * static_cast<double>(bh));
    const int last = H - 1 - by;
    double q[L];
    for (int y0 = ay; y0 <= last; y0 += L) {
        const int nb = std::min(L, last - y0 + 1);
        // Column sums of the eight rows, two columns at a time; rows past the
        // last (nb < 8) repeat the last one and are not written.
        S const* in[L];
        S const* out[L];
        for (int j = 0; j < L; ++j) {
            const int y = y0 + std::min(j, nb - 1);
            in[j] = row(std::min(y + by, H - 1));
            out[j] = row(std::max(y - ay - 1, 0));
        }
        const bool first = y0 == ay;
        int x = 0;
        if (nb == L && !first)
            for (; x + 2 <= W; x += 2) {
                __m128d c = _mm_loadu_pd(&col[x]);
                __m128d v[L];
                for (int j = 0; j < L; ++j) {
                    c = _mm_add_pd(c, _mm_sub_pd(Load2(in[j] + x), Load2(out[j] + x)));
                    v[j] = c;
                }
                _mm_storeu_pd(&col[x], c);
                double* s0 = &side[static_cast<std::size_t>(x) * L];
                for (int j = 0; j < L; j += 2) {
                    _mm_storeu_pd(s0 + j, _mm_unpacklo_pd(v[j], v[j + 1]));
                    _mm_storeu_pd(s0 + L + j, _mm_unpackhi_pd(v[j], v[j + 1]));
                }
            }
        for (; x + 2 <= W; x += 2) {
            __m128d c = _mm_loadu_pd(&col[x]);
            __m128d v[L];
            for (int j = 0; j < L; ++j) {
                if (j < nb && !(first && j == 0))
                    c = _mm_add_pd(c, _mm_sub_pd(Load2(in[j] + x), Load2(out[j] + x)));
                v[j] = c;
            }
            _mm_storeu_pd(&col[x], c);
            double* s0 = &side[static_cast<std::size_t>(x) * L];
            for (int j = 0; j < L; j += 2) {
                _mm_storeu_pd(s0 + j, _mm_unpacklo_pd(v[j], v[j + 1]));
                _mm_storeu_pd(s0 + L + j, _mm_unpackhi_pd(v[j], v[j + 1]));
            }
        }
        for (; x < W; ++x) {
            double c = col[x];
            for (int j = 0; j < L; ++j) {
                if (j < nb && !(first && j == 0))
                    c += (static_cast<double>(in[j][x]) - static_cast<double>(out[j][x]));
                side[static_cast<std::size_t>(x) * L + j] = c;
            }
            col[x] = c;
        }
        __m128d s[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        for (int x = 0; x < bw; ++x) {
            const double* c = &side[static_cast<std::size_t>(x) * L];
            for (int j = 0; j < 4; ++j) s[j] = _mm_add_pd(s[j], _mm_loadu_pd(c + 2 * j));
        }
        for (int j = 0; j < 4; ++j) _mm_storeu_pd(q + 2 * j, _mm_div_pd(s[j], nv));
        for (int j = 0; j < nb; ++j) put(ax, y0 + j, q[j]);
        for (int x = ax + 1; x <= W - 1 - bx; ++x) {
            const double* in = &side[static_cast<std::size_t>(x + bx) * L];
            const double* out = &side[static_cast<std::size_t>(x - ax - 1) * L];
            for (int j = 0; j < 4; ++j) {
                s[j] = _mm_add_pd(s[j], _mm_sub_pd(_mm_loadu_pd(in + 2 * j), _mm_loadu_pd(out + 2 * j)));
                _mm_storeu_pd(q + 2 * j, _mm_div_pd(s[j], nv));
            }
            for (int j = 0; j < nb; ++j) put(x, y0 + j, q[j]);
        }
    }

    // Top and bottom bands: windows cut above or below, full width inside.
    const int LB = BandLanes();
    double acc[kBandLanesMax];
    auto rowBand = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            int r0, r1;
            WindowSpan(y, bh, H, &r0, &r1);
            const double cnt = static_cast<double>(r1 - r0 + 1) * static_cast<double>(bw);
            int x = 0;
            for (; x < ax; ++x) one(x, y);
            for (; x + LB - 1 <= W - 1 - bx; x += LB) {
                SumBandLanes(LB, row(r0) + (x - ax), static_cast<std::ptrdiff_t>(w), 1, r1 - r0 + 1, bw, acc);
                for (int j = 0; j < LB; ++j) put(x + j, y, acc[j] / cnt);
            }
            for (; x < W; ++x) one(x, y);
        }
    };
    rowBand(0, ay);
    rowBand(H - by, H);

    // Left and right bands: windows cut at the side, full height inside.
    auto colBand = [&](int x0, int x1) {
        if (x0 >= x1) return;
        int c0min, c1max, t;
        WindowSpan(x0, bw, W, &c0min, &t);
        WindowSpan(x1 - 1, bw, W, &t, &c1max);
        const int nc = c1max - c0min + 1;
        int y = ay;
        if (stripFits && nc <= bw) {
            for (; y + LB - 1 <= last; y += LB) {
                for (int r = 0; r < bh + LB - 1; ++r) {
                    S const* p = row(y - ay + r) + c0min;
                    for (int k = 0; k < nc; ++k)
                        strip[static_cast<std::size_t>(k) * M + r] = static_cast<double>(p[k]);
                }
                for (int x = x0; x < x1; ++x) {
                    int c0, c1;
                    WindowSpan(x, bw, W, &c0, &c1);
                    SumBandLanes(LB, &strip[static_cast<std::size_t>(c0 - c0min) * M], 1,
                                 static_cast<std::ptrdiff_t>(M), bh, c1 - c0 + 1, acc);
                    const double cnt = static_cast<double>(bh) * static_cast<double>(c1 - c0 + 1);
                    for (int j = 0; j < LB; ++j) put(x, y + j, acc[j] / cnt);
                }
            }
        }
        for (; y <= last; ++y)
            for (int x = x0; x < x1; ++x) one(x, y);
    };
    colBand(0, ax);
    colBand(W - bx, W);
}
#endif

// The source region R and destination region Q of a two-image window
// filter, clipped and cut to their common size. False when the window or the
// regions hold no pixel.
inline bool ClipPair(int w, int h, CRect<int> const& roi, int w2, int h2, CRect<int> const& roi2, int bw,
                     int bh, CRect<int>* R, CRect<int>* Q)
{
    if (bw < 1 || bh < 1) return false;
    *R = ImgClipRoi(w, h, roi);
    *Q = ImgClipRoi(w2, h2, roi2);
    return ImgCutToCommonSize(*R, *Q);
}

// ClipPair, then the common size W x H and the window cut to it.
inline bool ClipPairWindow(int w, int h, CRect<int> const& roi, int w2, int h2, CRect<int> const& roi2,
                           int* bw, int* bh, CRect<int>* R, CRect<int>* Q, int* W, int* H)
{
    if (!ClipPair(w, h, roi, w2, h2, roi2, *bw, *bh, R, Q)) return false;
    *W = R->right - R->left;
    *H = R->bottom - R->top;
    *bw = std::min(*bw, *W);
    *bh = std::min(*bh, *H);
    return true;
}

// Ordering for the median. NaN is placed above every number so that the
// selection always sees a consistent order.
template <class T> struct MedianLess {
    bool operator()(T a, T b) const
    {
        if constexpr (std::is_floating_point_v<T>)
            return a < b || (!std::isnan(a) && std::isnan(b));
        else
            return a < b;
    }
};

} // namespace

template <class T>
void ImgFltMin(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
               CRect<int> const& roi2, int bw, int bh)
{
    CRect<int> R, D;
    if (!ClipPair(w, h, roi, w2, h2, roi2, bw, bh, &R, &D)) return;
    const int W = R.right - R.left, H = R.bottom - R.top;
    ForEachWindow(0, 0, W, H, bw, bh, W, H, [&](int x, int y, int r0, int r1, int c0, int c1) {
        T m = src[Index(R.left + x, R.top + y, w)];
        for (int yy = r0; yy <= r1; ++yy) {
            const T* row = src + Index(R.left, R.top + yy, w);
            for (int xx = c0; xx <= c1; ++xx)
                if (row[xx] < m) m = row[xx];
        }
        dst[Index(D.left + x, D.top + y, w2)] = m;
    });
}

template <class S, class D>
void ImgFltMean(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                CRect<int> const& roi2, int bw, int bh)
{
    CRect<int> R, Q;
    int W, H;
    if (!ClipPairWindow(w, h, roi, w2, h2, roi2, &bw, &bh, &R, &Q, &W, &H)) return;
    auto chan = [&](int x, int y, double* v) {
        v[0] = static_cast<double>(src[Index(R.left + x, R.top + y, w)]);
    };
    auto emit = [&](int x, int y, const double* s, double n) {
        dst[Index(Q.left + x, Q.top + y, w2)] = ImgTruncToPixelLowBits<D>(s[0] / n);
    };
#if defined(__SSE2__)
    if (detail::SimdLevel() >= 1) {
        S const* base = src + Index(R.left, R.top, w);
        MeanWindowLanes(base, w, W, H, bw, bh, [&](int x, int y, double mean) {
            dst[Index(Q.left + x, Q.top + y, w2)] = ImgTruncToPixelLowBits<D>(mean);
        });
        return;
    }
#endif
    RunningWindow<1>(W, H, bw, bh, chan, emit);
}

template <class S, class M, class D>
void ImgFltMean(S const* src, int w, int h, CRect<int> const& roi, M const* weight, int wm, int hm,
                CRect<int> const& roiW, D* dst, int w2, int h2, CRect<int> const& roi2, int bw, int bh)
{
    if (bw < 1 || bh < 1) return;
    CRect<int> R = ImgClipRoi(w, h, roi), G = ImgClipRoi(wm, hm, roiW), Q = ImgClipRoi(w2, h2, roi2);
    if (!ImgCutToCommonSize(R, G, Q)) return;
    const int W = R.right - R.left, H = R.bottom - R.top;
    bw = std::min(bw, W);
    bh = std::min(bh, H);
    auto chan = [&](int x, int y, double* v) {
        double g = static_cast<double>(weight[Index(G.left + x, G.top + y, wm)]);
        v[0] = g * static_cast<double>(src[Index(R.left + x, R.top + y, w)]);
        v[1] = g;
    };
    auto emit = [&](int x, int y, const double* s, double) {
        D& out = dst[Index(Q.left + x, Q.top + y, w2)];
        if (s[1] == 0.0)
            out = ImgTruncToPixelLowBits<D>(static_cast<double>(src[Index(R.left + x, R.top + y, w)]));
        else
            out = ImgTruncToPixelLowBits<D>(s[0] / s[1]);
    };
    RunningWindow<2>(W, H, bw, bh, chan, emit);
}

template <class T>
void ImgFltMedian(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
                  CRect<int> const& roi2, int bw, int bh)
{
    CRect<int> R, D;
    int W, H;
    if (!ClipPairWindow(w, h, roi, w2, h2, roi2, &bw, &bh, &R, &D, &W, &H)) return;
    std::vector<T> buf(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
    ForEachWindow(0, 0, W, H, bw, bh, W, H, [&](int x, int y, int r0, int r1, int c0, int c1) {
        std::size_t n = 0;
        for (int yy = r0; yy <= r1; ++yy) {
            const T* row = src + Index(R.left, R.top + yy, w);
            for (int xx = c0; xx <= c1; ++xx) buf[n++] = row[xx];
        }
        auto mid = buf.begin() + static_cast<std::ptrdiff_t>(n / 2);
        std::nth_element(buf.begin(), mid, buf.begin() + static_cast<std::ptrdiff_t>(n), MedianLess<T>());
        dst[Index(D.left + x, D.top + y, w2)] = *mid;
    });
}

template <class S, class D>
void ImgFltVariance(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, int bw, int bh)
{
    CRect<int> R, Q;
    int W, H;
    if (!ClipPairWindow(w, h, roi, w2, h2, roi2, &bw, &bh, &R, &Q, &W, &H)) return;
    if (bw == 1 && bh == 1) {
        for (int y = 0; y < H; ++y) std::fill_n(dst + Index(Q.left, Q.top + y, w2), W, D(0));
        return;
    }
    auto chan = [&](int x, int y, double* v) {
        double p = static_cast<double>(src[Index(R.left + x, R.top + y, w)]);
        v[0] = p;
        v[1] = p * p;
    };
    auto emit = [&](int x, int y, const double* s, double n) {
        D r = D(0);
        if (n >= 2.0) {
            r = static_cast<D>((s[1] - s[0] * s[0] / n) / (n - 1.0));
            if (r < D(0)) r = D(0);
        }
        dst[Index(Q.left + x, Q.top + y, w2)] = r;
    };
    RunningWindow<2>(W, H, bw, bh, chan, emit);
}

template <class S, class D>
void ImgFltStdDev(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                  CRect<int> const& roi2, int bw, int bh)
{
    CRect<int> R, Q;
    int W, H;
    if (!ClipPairWindow(w, h, roi, w2, h2, roi2, &bw, &bh, &R, &Q, &W, &H)) return;
    ImgFltVariance<S, D>(src, w, h, R, dst, w2, h2, Q, bw, bh);
    for (int y = 0; y < H; ++y) {
        D* row = dst + Index(Q.left, Q.top + y, w2);
        for (int x = 0; x < W; ++x) row[x] = std::sqrt(row[x]);
    }
}

template void ImgFltMin<long>(long const*, int, int, CRect<int> const&, long*, int, int, CRect<int> const&,
                              int, int);

template void ImgFltMean<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                       unsigned char*, int, int, CRect<int> const&, int, int);
template void ImgFltMean<int, int>(int const*, int, int, CRect<int> const&, int*, int, int, CRect<int> const&,
                                   int, int);
template void ImgFltMean<int, double>(int const*, int, int, CRect<int> const&, double*, int, int,
                                      CRect<int> const&, int, int);
template void ImgFltMean<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                       CRect<int> const&, int, int);
template void ImgFltMean<double, double>(double const*, int, int, CRect<int> const&, double*, int, int,
                                         CRect<int> const&, int, int);

template void ImgFltMean<unsigned char, float, unsigned char>(unsigned char const*, int, int,
                                                              CRect<int> const&, float const*, int, int,
                                                              CRect<int> const&, unsigned char*, int, int,
                                                              CRect<int> const&, int, int);
template void ImgFltMean<float, float, float>(float const*, int, int, CRect<int> const&, float const*, int,
                                              int, CRect<int> const&, float*, int, int, CRect<int> const&,
                                              int, int);

template void ImgFltMedian<unsigned char>(unsigned char const*, int, int, CRect<int> const&, unsigned char*,
                                          int, int, CRect<int> const&, int, int);
template void ImgFltMedian<float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                  CRect<int> const&, int, int);

template void ImgFltVariance<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                           CRect<int> const&, int, int);
template void ImgFltStdDev<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                         CRect<int> const&, int, int);

} // namespace VOQ
