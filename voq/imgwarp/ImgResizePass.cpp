#include "voq/imgwarp/ImgResizePass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <type_traits>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/ImgSimd.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/detail/ResizeLinearGrow.h"
#include "voq/imgwarp/detail/ResizeStore.h"

namespace VOQ {

namespace {

using detail::Index;

using detail::ResizeStore;

bool Fail(char const* func, char const* what)
{
    std::cerr << "[" << func << "] " << what << "\n";
    return false;
}

// Sample positions of one axis: n samples from absolute index a become m.
// Growing axes interpolate linearly (f is the fraction towards i1); shrinking
// axes average the window [start, start + s) with the end weights w0 (for i0)
// and w1 (for i1 when it differs from i0), every sample between weighing 1.
struct AxisRule {
    bool grow = false;
    double s = 0;
    std::vector<int> i0, i1;
    std::vector<double> f, w0, w1;

    AxisRule(int a, int n, int m) : i0(m), i1(m)
    {
        const int last = a + n - 1;
        grow = n < m;
        if (grow) {
            s = m > 1 ? static_cast<double>(n - 1) / (m - 1) : 0.0;
            f.resize(m);
            for (int k = 0; k < m; ++k) {
                const double p = a + k * s;
                i0[k] = static_cast<int>(p);
                i1[k] = i0[k] + 1 >= a + n ? last : i0[k] + 1;
                f[k] = p - i0[k];
            }
        } else {
            s = static_cast<double>(n) / m;
            w0.resize(m);
            w1.resize(m);
            for (int k = 0; k < m; ++k) {
                const double start = a + k * s;
                const double end = start + s;
                i0[k] = static_cast<int>(start);
                const int t = static_cast<int>(end);
                i1[k] = t >= a + n ? last : t;
                w0[k] = i0[k] + 1 - start;
                w1[k] = end - i1[k];
            }
        }
    }

    // Output k from the samples get(i), i absolute.
    template <class Get> double Value(int k, Get const& get) const
    {
        if (grow) return get(i1[k]) * f[k] + get(i0[k]) * (1 - f[k]);
        const int a0 = i0[k], a1 = i1[k];
        double sum = get(a0) * w0[k];
        if (a1 != a0) {
            for (int i = a0 + 1; i < a1; ++i) sum += get(i);
            sum += get(a1) * w1[k];
        }
        return sum / s;
    }

    // The weight of sample i in the window of output k (shrinking axes).
    double Weight(int k, int i) const
    {
        if (i == i0[k]) return w0[k];
        return i == i1[k] ? w1[k] : 1.0;
    }
};

// Calls write(k) for the outputs of an in-place pass along one axis in an
// order in which each output reads the samples as they were before the pass:
// a growing axis from its last output back (output k reads samples up to
// a + k only; the first output sits on the first sample, still in place), a
// shrinking axis from the first output on (output k reads from a + k on).
template <class Write> void ForEachOutputInPlace(AxisRule const& rule, int m, Write const& write)
{
    if (rule.grow) {
        for (int k = m - 1; k >= 1; --k) write(k);
    } else {
        for (int k = 0; k < m; ++k) write(k);
    }
}

// The clipped region of a pass seen along x (AlongX) or y: n samples from
// index start on, in each of `across` rows or columns, in an image side of
// size limit.
struct AxisSpan {
    int start, n, across, limit;
};

template <bool AlongX> AxisSpan Along(CRect<int> const& r, int w, int h)
{
    if constexpr (AlongX)
        return AxisSpan{r.left, ImgRoiWidth(r), ImgRoiHeight(r), w};
    else
        return AxisSpan{r.top, ImgRoiHeight(r), ImgRoiWidth(r), h};
}

// True when left + extent stays inside a buffer side of size limit.
inline bool Fits(int left, int extent, int limit) { return static_cast<long long>(left) + extent <= limit; }

// The contract of the enlarging in-place passes: at least minN samples along
// the axis, and a larger new extent m that fits in the image.
template <bool AlongX> bool EnlargeFits(char const* func, AxisSpan const& a, int m, int minN)
{
    if (a.n < minN || a.across < 1) {
        std::cerr << "[" << func << "] The region needs at least " << minN
                  << (AlongX ? " columns." : " rows.") << "\n";
        return false;
    }
    if (m <= a.n || !Fits(a.start, m, a.limit))
        return Fail(func, AlongX ? "The new width must be larger and fit in the image."
                                 : "The new height must be larger and fit in the image.");
    return true;
}

// The four weights of a cubic segment at fraction e.
inline void CubicWeights(double const* M, double e, double* wt)
{
    const double e2 = e * e;
    const double e3 = e2 * e;
    for (int j = 0; j < 4; ++j) wt[j] = M[8 + j] * e + (M[4 + j] * e2 + M[j] * e3) + M[12 + j];
}

// Output of a cubic segment b of n samples from p0 = P[b - 1], p1 = P[b],
// p2 = P[b + 1], p3 = P[b + 2] (end samples repeated): the weights falling on
// one repeated end sample are added before they multiply it.
inline double CubicValue(double const* wt, int b, int n, double p0, double p1, double p2, double p3)
{
    if (b == 0) return ((wt[0] + wt[1]) * p1 + wt[2] * p2) + wt[3] * p3;
    if (b == n - 2) return (wt[0] * p0 + wt[1] * p1) + (wt[2] + wt[3]) * p2;
    return ((wt[0] * p0 + wt[1] * p1) + wt[2] * p2) + wt[3] * p3;
}

// Segment tables of the enlarging passes: output k lies in segment b[k] at
// fraction e; the last output ends the last segment.
void SegmentTable(int n, int m, std::vector<int>* b, std::vector<double>* e)
{
    const double s = static_cast<double>(n - 1) / (m - 1);
    b->resize(m);
    e->resize(m);
    for (int k = 0; k < m; ++k) {
        if (k == m - 1) {
            (*b)[k] = n - 2;
            (*e)[k] = 1.0;
        } else {
            const double p = k * s;
            const int bk = std::min(static_cast<int>(p), n - 2);
            (*b)[k] = bk;
            (*e)[k] = p - bk;
        }
    }
}

// Right-hand side 6 * (P[i] - 2 P[i+1] + P[i+2]) of the spline system, formed
// in the element arithmetic (integers widened so that no sum can overflow).
template <class T> inline double SplineRhs(T p0, T p1, T p2)
{
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(6.0f * ((p2 - 2.0f * p1) + p0));
    } else {
        const std::int64_t a = p0, b = p1, c = p2;
        return static_cast<double>(6 * ((c - 2 * b) + a));
    }
}

// Rows or columns whose spline systems are solved side by side: the sweeps
// are chains of divisions, and interleaving independent chains keeps the
// divider busy. Each system's arithmetic is the same as when solved alone.
constexpr int kSplineBlock = 16;

// Solves nb natural splines' second derivatives M[0 .. n-1] (M[0] = M[n-1]
// = 0) from the right-hand sides r[0 .. n-3]; system c's element i lies at
// [i * kSplineBlock + c]. r is overwritten by the forward sweep; d holds the
// n - 2 elimination factors.
inline void SplineSolveBlock(int n, int nb, double const* d, double* r, double* M)
{
    constexpr int B = kSplineBlock;
    for (int i = 1; i <= n - 3; ++i) {
        double* ri = r + static_cast<std::size_t>(i) * B;
        double const* rp = ri - B;
        for (int c = 0; c < nb; ++c) ri[c] = ri[c] - rp[c] / d[i - 1];
    }
    for (int c = 0; c < nb; ++c) {
        M[c] = 0.0;
        M[static_cast<std::size_t>(n - 1) * B + c] = 0.0;
        M[static_cast<std::size_t>(n - 2) * B + c] = r[static_cast<std::size_t>(n - 3) * B + c] / d[n - 3];
    }
    for (int i = n - 3; i >= 1; --i) {
        double* Mi = M + static_cast<std::size_t>(i) * B;
        double const* Mn = Mi + B;
        double const* rp = r + static_cast<std::size_t>(i - 1) * B;
        for (int c = 0; c < nb; ++c) Mi[c] = (rp[c] - Mn[c]) / d[i - 1];
    }
}

// What the spline passes along either axis work with: the segment and
// fraction of every output (only the interior ones k = 1 ... m - 2 are
// evaluated), the n - 2 elimination factors, and the right-hand sides and
// second derivatives of one block of systems.
struct SplinePlan {
    int n;
    std::vector<int> b;
    std::vector<double> F, d, rhs, M;

    SplinePlan(int n_, int m)
        : n(n_), d(n - 2), rhs(static_cast<std::size_t>(n - 2) * kSplineBlock),
          M(static_cast<std::size_t>(n) * kSplineBlock)
    {
        SegmentTable(n, m, &b, &F);
        d[0] = 4.0;
        for (int i = 1; i <= n - 3; ++i) d[i] = 4.0 - 1.0 / d[i - 1];
    }

    // Solves the first nb systems of the block from rhs into M.
    void Solve(int nb) { SplineSolveBlock(n, nb, d.data(), rhs.data(), M.data()); }
};

inline double SplineValue(double F, double Mb, double Mb1, double Pb, double Pb1)
{
    const double H = 1.0 - F;
    return ((H * H * H - H) * Mb + (F * F * F - F) * Mb1) / 6.0 + (Pb * H + Pb1 * F);
}

// The source-to-destination linear pass along x (AlongX) or y: the extents
// across the axis must agree; equal extents along it copy.
template <bool AlongX, class S, class D>
bool LinearPass(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                CRect<int> const& roi2)
{
    char const* func = AlongX ? "ImgResizeLinearX" : "ImgResizeLinearY";
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    const AxisSpan a = Along<AlongX>(r, w, h);
    const AxisSpan b = Along<AlongX>(d, w2, h2);
    const int n = a.n, m = b.n;
    if (n < 1 || a.across < 1 || m < 1) return Fail(func, "Empty region.");
    if (b.across != a.across)
        return Fail(func, AlongX ? "The destination region must be as tall as the source region."
                                 : "The destination region must be as wide as the source region.");
    if (n == m) {
        ImgCopy<S, D>(src, w, h, r, dst, w2, h2, d);
        return true;
    }
    const AxisRule rule(a.start, n, m);
    if constexpr (AlongX) {
        for (int y = r.top; y < r.bottom; ++y) {
            S const* row = src + Index(0, y, w);
            D* out = dst + Index(d.left, d.top + y - r.top, w2);
            auto get = [row](int i) { return static_cast<double>(row[i]); };
            for (int k = 0; k < m; ++k) out[k] = ResizeStore<D>(rule.Value(k, get));
        }
    } else {
        for (int k = 0; k < m; ++k) {
            D* out = dst + Index(d.left, d.top + k, w2);
            for (int x = r.left; x < r.right; ++x) {
                auto get = [&](int i) { return static_cast<double>(src[Index(x, i, w)]); };
                out[x - r.left] = ResizeStore<D>(rule.Value(k, get));
            }
        }
    }
    return true;
}

// The in-place linear pass along x (AlongX) or y.
template <bool AlongX, class T> bool LinearInPlace(T* img, int w, int h, CRect<int> const& roi, int m)
{
    char const* func = AlongX ? "ImgResizeLinearXInPlace" : "ImgResizeLinearYInPlace";
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const AxisSpan a = Along<AlongX>(r, w, h);
    if (a.n < 1 || a.across < 1) return Fail(func, "Empty region.");
    if (m < 1 || !Fits(a.start, m, a.limit))
        return Fail(func, AlongX ? "The new width does not fit in the image."
                                 : "The new height does not fit in the image.");
    if (m == a.n) return true;
    const AxisRule rule(a.start, a.n, m);
    if constexpr (AlongX) {
        for (int y = r.top; y < r.bottom; ++y) {
            T* row = img + Index(0, y, w);
            auto get = [row](int i) { return static_cast<double>(row[i]); };
            ForEachOutputInPlace(rule, m,
                                 [&](int k) { row[r.left + k] = ResizeStore<T>(rule.Value(k, get)); });
        }
    } else {
        ForEachOutputInPlace(rule, m, [&](int k) {
            T* out = img + Index(r.left, r.top + k, w);
            for (int x = r.left; x < r.right; ++x) {
                auto get = [&](int i) { return static_cast<double>(img[Index(x, i, w)]); };
                out[x - r.left] = ResizeStore<T>(rule.Value(k, get));
            }
        });
    }
    return true;
}

// The row kernels of ResizeLinearGrowY, written as plain loops over
// independent pixels so that the compiler vectorises them; the AVX2 copies
// are the same loops compiled for wider registers (no FMA: each product and
// sum is rounded as in the plain loop).
#define VOQ_GROW_KERNELS(ATTR, SUFFIX)                                                                       \
    template <class S, class D>                                                                              \
    ATTR void WidenRow##SUFFIX(S const* __restrict row, int const* __restrict i0, int const* __restrict i1,  \
                               double const* __restrict f, double const* __restrict g, D* __restrict out,    \
                               int m)                                                                        \
    {                                                                                                        \
        for (int k = 0; k < m; ++k)                                                                          \
            out[k] = ResizeStore<D>(static_cast<double>(row[i1[k]]) * f[k] +                                 \
                                    static_cast<double>(row[i0[k]]) * g[k]);                                 \
    }                                                                                                        \
    template <class D>                                                                                       \
    ATTR void BlendRows##SUFFIX(D const* __restrict c0, D const* __restrict c1, double f, double g,          \
                                D* __restrict out, int n)                                                    \
    {                                                                                                        \
        for (int x = 0; x < n; ++x)                                                                          \
            out[x] = ResizeStore<D>(static_cast<double>(c1[x]) * f + static_cast<double>(c0[x]) * g);        \
    }
VOQ_GROW_KERNELS(, Plain)
#if defined(__x86_64__) && defined(__GNUC__)
VOQ_GROW_KERNELS(__attribute__((target("avx2"))), Avx2)
#endif
#undef VOQ_GROW_KERNELS

} // namespace

namespace detail {

template <class S, class D>
void ResizeLinearGrowY(S const* src, int w, CRect<int> const& r, D* dst, int w2, CRect<int> const& d)
{
    const int sw = r.Width(), sh = r.Height(), dw = d.Width(), dh = d.Height();
    // The rules of the two passes, with their starts: the width pass counts
    // from the source's left edge, the in-place height pass from the
    // destination's top edge.
    const AxisRule rx(r.left, sw, dw);
    const AxisRule ry(d.top, sh, dh);
    std::vector<int> j0(rx.grow ? dw : 0), j1(rx.grow ? dw : 0);
    std::vector<double> g(rx.grow ? dw : 0);
    if (rx.grow)
        for (int k = 0; k < dw; ++k) {
            j0[k] = rx.i0[k] - r.left;
            j1[k] = rx.i1[k] - r.left;
            g[k] = 1 - rx.f[k];
        }
    const bool avx2 = UseAvx2();
    std::vector<D> cache(2 * static_cast<std::size_t>(dw));
    int held[2] = {-1, -1};
    // The width pass of source row j (counted from r.top), computed once.
    auto widened = [&](int j) -> D const* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == j) return &cache[static_cast<std::size_t>(s) * dw];
        // Rows are asked for in rising order, so the lower held row goes.
        const int s = held[0] < held[1] ? 0 : 1;
        held[s] = j;
        D* out = &cache[static_cast<std::size_t>(s) * dw];
        S const* row = src + Index(r.left, r.top + j, w);
        if (!rx.grow) {
            S const* base = src + Index(0, r.top + j, w);
            auto get = [base](int i) { return static_cast<double>(base[i]); };
            for (int k = 0; k < dw; ++k) out[k] = ResizeStore<D>(rx.Value(k, get));
        }
#if defined(__x86_64__) && defined(__GNUC__)
        else if (avx2)
            WidenRowAvx2<S, D>(row, j0.data(), j1.data(), rx.f.data(), g.data(), out, dw);
#endif
        else
            WidenRowPlain<S, D>(row, j0.data(), j1.data(), rx.f.data(), g.data(), out, dw);
        return out;
    };
    // The first row is the width pass's first row itself.
    {
        D const* c = widened(0);
        std::copy(c, c + dw, dst + Index(d.left, d.top, w2));
    }
    for (int k = 1; k < dh; ++k) {
        D const* c0 = widened(ry.i0[k] - d.top);
        D const* c1 = widened(ry.i1[k] - d.top);
        D* out = dst + Index(d.left, d.top + k, w2);
        const double f = ry.f[k], gk = 1 - f;
#if defined(__x86_64__) && defined(__GNUC__)
        if (avx2) {
            BlendRowsAvx2<D>(c0, c1, f, gk, out, dw);
            continue;
        }
#endif
        BlendRowsPlain<D>(c0, c1, f, gk, out, dw);
    }
}

} // namespace detail

namespace {} // namespace

template <class S, class D>
bool ImgResizeAreaXY(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                     CRect<int> const& roi2)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    const int sw = ImgRoiWidth(r), sh = ImgRoiHeight(r);
    const int dw = ImgRoiWidth(d), dh = ImgRoiHeight(d);
    if (dw < 1 || dh < 1) return Fail("ImgResizeAreaXY", "Empty region.");
    if (!(sw > dw && sh > dh))
        return Fail("ImgResizeAreaXY",
                    "The source region must be wider and taller than the destination region.");
    const AxisRule ax(r.left, sw, dw);
    const AxisRule ay(r.top, sh, dh);
    const double area = ax.s * ay.s;
    for (int j = 0; j < dh; ++j) {
        D* out = dst + Index(d.left, d.top + j, w2);
        for (int k = 0; k < dw; ++k) {
            double sum = 0.0;
            for (int y = ay.i0[j]; y <= ay.i1[j]; ++y) {
                const double wy = ay.Weight(j, y);
                S const* row = src + Index(0, y, w);
                for (int x = ax.i0[k]; x <= ax.i1[k]; ++x)
                    sum += static_cast<double>(row[x]) * (ax.Weight(k, x) * wy);
            }
            out[k] = ResizeStore<D>(sum / area);
        }
    }
    return true;
}

template <class S, class D>
bool ImgResizeLinearY(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2)
{
    return LinearPass<false, S, D>(src, w, h, roi, dst, w2, h2, roi2);
}

template <class S, class D>
bool ImgResizeLinearX(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2)
{
    return LinearPass<true, S, D>(src, w, h, roi, dst, w2, h2, roi2);
}

template <class T> bool ImgResizeLinearXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth)
{
    return LinearInPlace<true, T>(img, w, h, roi, newWidth);
}

template <class T> bool ImgResizeLinearYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight)
{
    return LinearInPlace<false, T>(img, w, h, roi, newHeight);
}

template <class T>
bool ImgResizeCubicXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth, double const* basis)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const int n = ImgRoiWidth(r), m = newWidth;
    if (!basis) return Fail("ImgResizeCubicXInPlace", "No basis matrix.");
    if (!EnlargeFits<true>("ImgResizeCubicXInPlace", Along<true>(r, w, h), m, 4)) return false;
    std::vector<int> b;
    std::vector<double> e;
    SegmentTable(n, m, &b, &e);
    std::vector<double> wt(4 * static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) CubicWeights(basis, e[k], &wt[4 * static_cast<std::size_t>(k)]);
    for (int y = r.top; y < r.bottom; ++y) {
        T* row = img + Index(r.left, y, w);
        auto P = [row](int i) { return static_cast<double>(row[i]); };
        // win holds the original samples b - 1 ... b + 2 (end repeated) of
        // the current segment; it slides down with b, each new sample read
        // while its column lies below every column written so far.
        int cur = n - 2;
        double win[4] = {P(n - 3), P(n - 2), P(n - 1), P(n - 1)};
        for (int k = m - 1; k >= 0; --k) {
            while (b[k] < cur) {
                --cur;
                win[3] = win[2];
                win[2] = win[1];
                win[1] = win[0];
                win[0] = P(std::max(cur - 1, 0));
            }
            row[k] = ResizeStore<T>(
                CubicValue(&wt[4 * static_cast<std::size_t>(k)], cur, n, win[0], win[1], win[2], win[3]));
        }
    }
    return true;
}

template <class T>
bool ImgResizeCubicYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight, double const* basis)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const int cols = ImgRoiWidth(r), n = ImgRoiHeight(r), m = newHeight;
    if (!basis) return Fail("ImgResizeCubicYInPlace", "No basis matrix.");
    if (!EnlargeFits<false>("ImgResizeCubicYInPlace", Along<false>(r, w, h), m, 4)) return false;
    std::vector<int> b;
    std::vector<double> e;
    SegmentTable(n, m, &b, &e);
    auto rowPtr = [&](int i) { return img + Index(r.left, r.top + i, w); };
    // Copies of the original rows b, b + 1 and b + 2 (the last row repeated)
    // of the current segment; row b - 1 is read from the image, where it is
    // still unwritten.
    std::vector<T> band(3 * static_cast<std::size_t>(cols));
    T* rb[3] = {band.data(), band.data() + cols, band.data() + 2 * cols};
    int cur = n - 2;
    std::copy(rowPtr(n - 2), rowPtr(n - 2) + cols, rb[0]);
    std::copy(rowPtr(n - 1), rowPtr(n - 1) + cols, rb[1]);
    std::copy(rowPtr(n - 1), rowPtr(n - 1) + cols, rb[2]);
    double wt[4];
    for (int k = m - 1; k >= 0; --k) {
        while (b[k] < cur) {
            --cur;
            T* freed = rb[2];
            rb[2] = rb[1];
            rb[1] = rb[0];
            rb[0] = freed;
            std::copy(rowPtr(cur), rowPtr(cur) + cols, rb[0]);
        }
        CubicWeights(basis, e[k], wt);
        T const* above = cur > 0 ? rowPtr(cur - 1) : rb[0];
        T* out = rowPtr(k);
        for (int x = 0; x < cols; ++x)
            out[x] = ResizeStore<T>(CubicValue(wt, cur, n, static_cast<double>(above[x]),
                                               static_cast<double>(rb[0][x]), static_cast<double>(rb[1][x]),
                                               static_cast<double>(rb[2][x])));
    }
    return true;
}

template <class T> bool ImgResizeSplineXInPlace(T* img, int w, int h, CRect<int> const& roi, int newWidth)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const int n = ImgRoiWidth(r), m = newWidth;
    if (!EnlargeFits<true>("ImgResizeSplineXInPlace", Along<true>(r, w, h), m, 3)) return false;
    SplinePlan plan(n, m);
    constexpr int B = kSplineBlock;
    T* block[B];
    for (int y0 = r.top; y0 < r.bottom; y0 += B) {
        const int nb = std::min(B, r.bottom - y0);
        for (int c = 0; c < nb; ++c) block[c] = img + Index(r.left, y0 + c, w);
        for (int i = 0; i <= n - 3; ++i)
            for (int c = 0; c < nb; ++c)
                plan.rhs[static_cast<std::size_t>(i) * B + c] =
                    SplineRhs<T>(block[c][i], block[c][i + 1], block[c][i + 2]);
        plan.Solve(nb);
        for (int c = 0; c < nb; ++c) {
            T* row = block[c];
            // Backwards: output k reads samples b and b + 1 <= k only.
            row[m - 1] = row[n - 1];
            for (int k = m - 2; k >= 1; --k) {
                const int bk = plan.b[k];
                row[k] = ResizeStore<T>(SplineValue(plan.F[k], plan.M[static_cast<std::size_t>(bk) * B + c],
                                                    plan.M[static_cast<std::size_t>(bk + 1) * B + c],
                                                    static_cast<double>(row[bk]),
                                                    static_cast<double>(row[bk + 1])));
            }
        }
    }
    return true;
}

template <class T> bool ImgResizeSplineYInPlace(T* img, int w, int h, CRect<int> const& roi, int newHeight)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const int cols = ImgRoiWidth(r), n = ImgRoiHeight(r), m = newHeight;
    if (!EnlargeFits<false>("ImgResizeSplineYInPlace", Along<false>(r, w, h), m, 3)) return false;
    SplinePlan plan(n, m);
    constexpr int B = kSplineBlock;
    auto rowPtr = [&](int i) { return img + Index(r.left, r.top + i, w); };
    for (int x0 = 0; x0 < cols; x0 += B) {
        const int nb = std::min(B, cols - x0);
        for (int i = 0; i <= n - 3; ++i) {
            T const* p0 = rowPtr(i) + x0;
            T const* p1 = rowPtr(i + 1) + x0;
            T const* p2 = rowPtr(i + 2) + x0;
            for (int c = 0; c < nb; ++c)
                plan.rhs[static_cast<std::size_t>(i) * B + c] = SplineRhs<T>(p0[c], p1[c], p2[c]);
        }
        plan.Solve(nb);
        std::copy(rowPtr(n - 1) + x0, rowPtr(n - 1) + x0 + nb, rowPtr(m - 1) + x0);
        // Backwards: output row k reads rows b and b + 1 <= k only.
        for (int k = m - 2; k >= 1; --k) {
            const int bk = plan.b[k];
            T* out = rowPtr(k) + x0;
            T const* pb = rowPtr(bk) + x0;
            T const* pb1 = rowPtr(bk + 1) + x0;
            double const* Mb = &plan.M[static_cast<std::size_t>(bk) * B];
            double const* Mb1 = Mb + B;
            for (int c = 0; c < nb; ++c)
                out[c] = ResizeStore<T>(SplineValue(plan.F[k], Mb[c], Mb1[c], static_cast<double>(pb[c]),
                                                    static_cast<double>(pb1[c])));
        }
    }
    return true;
}

#define VOQ_RESIZE_PAIR(S, D)                                                                                \
    template bool ImgResizeAreaXY<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                 \
                                        CRect<int> const&);                                                  \
    template bool ImgResizeLinearY<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                \
                                         CRect<int> const&);                                                 \
    template bool ImgResizeLinearX<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                \
                                         CRect<int> const&);                                                 \
    template void detail::ResizeLinearGrowY<S, D>(S const*, int, CRect<int> const&, D*, int,                 \
                                                  CRect<int> const&);
VOQ_RESIZE_PAIR(char, char)
VOQ_RESIZE_PAIR(unsigned char, unsigned char)
VOQ_RESIZE_PAIR(unsigned short, unsigned short)
VOQ_RESIZE_PAIR(unsigned char, float)
VOQ_RESIZE_PAIR(int, int)
VOQ_RESIZE_PAIR(int, float)
VOQ_RESIZE_PAIR(float, float)
#undef VOQ_RESIZE_PAIR

#define VOQ_RESIZE_INPLACE(T)                                                                                \
    template bool ImgResizeLinearXInPlace<T>(T*, int, int, CRect<int> const&, int);                          \
    template bool ImgResizeLinearYInPlace<T>(T*, int, int, CRect<int> const&, int);                          \
    template bool ImgResizeCubicXInPlace<T>(T*, int, int, CRect<int> const&, int, double const*);            \
    template bool ImgResizeCubicYInPlace<T>(T*, int, int, CRect<int> const&, int, double const*);            \
    template bool ImgResizeSplineXInPlace<T>(T*, int, int, CRect<int> const&, int);                          \
    template bool ImgResizeSplineYInPlace<T>(T*, int, int, CRect<int> const&, int);
VOQ_RESIZE_INPLACE(char)
VOQ_RESIZE_INPLACE(unsigned char)
VOQ_RESIZE_INPLACE(unsigned short)
VOQ_RESIZE_INPLACE(int)
VOQ_RESIZE_INPLACE(float)
#undef VOQ_RESIZE_INPLACE

} // namespace VOQ
