/*
 * Pixel maps and neighbourhood operations on regions: bilinear sampling, weighted blending, step
 * differences, clamping, linear range mapping and gamma. Two-image operations go through WalkPair,
 * which hands each source element and its destination element to a per-pixel lambda, so each
 * operation is one small rule. In-place gradients instead compute a whole row or column into a
 * float buffer before writing it back. Every function clips its regions with ImgClipRoi. The
 * gradients and ImgGamma return without writing when a clipped region is empty.
 */
#include "voq/imgproc/ImgMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "voq/imgproc/ImgCopy.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::ClampRegion;
using detail::Index;
using detail::IsEmptyRect;
using detail::MinMaxOf;

// Walks the source region and the destination corner pairwise over their
// common size, calling f(source element, destination element reference).
template <class S, class D, class F>
void WalkPair(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, F f)
{
    detail::WalkRowPairs(src, w, h, roi, dst, w2, h2, roi2, [&f](S const* s, D* t, int cols) {
        for (int i = 0; i < cols; ++i) f(s[i], t[i]);
    });
}

// Outputs of one row or column of n pixels read through at(k).
template <class Get> void Differences(int n, int step, Get at, float* out)
{
    // A step below 1 counts as 1. Each output is at(k + half) - at(k - lead), a difference across
    // step pixels centred as near k as an integer split allows. Step 1 gives at(k) - at(k - 1),
    // step 4 gives at(k + 2) - at(k - 2), and step 3 gives at(k + 1) - at(k - 2).
    if (step <= 0) step = 1;
    const int half = step / 2;
    const int lead = step - half;
    // Outputs whose stencil would leave the line, the first lead and the last half, are 0. A line
    // no longer than step comes out all 0.
    for (int k = 0; k < n; ++k)
        out[k] = (k >= lead && k < n - half) ? static_cast<float>(at(k + half) - at(k - lead)) : 0.0f;
}

} // namespace

template <class T>
bool ImgGetSubpixel(T const* img, int w, int h, CRect<int> const& roi, double x, double y, T* value)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    // trunc picks the cell: its top-left pixel is (trunc x, trunc y), and fx, fy are the fractions
    // inside it.
    const double tx = std::trunc(x);
    const double ty = std::trunc(y);
    // The negated form also refuses NaN positions. A position one column left
    // of or one row above the region is accepted only when that column or row
    // exists in the image.
    if (!(tx + 1 >= r.left && tx < r.right && ty + 1 >= r.top && ty < r.bottom)) return false;
    // tx and ty can be -1 here only for a region starting at column or row 0, where that column or
    // row does not exist.
    if (tx < 0 || ty < 0) return false;
    const int i = static_cast<int>(tx);
    const int j = static_cast<int>(ty);
    const double fx = x - i;
    const double fy = y - j;
    auto p = [&](int c, int rr) { return static_cast<double>(img[Index(c, rr, w)]); };
    double v;
    // In the region's last column or row there is no right or lower neighbour inside the region.
    // There the interpolation runs along the other axis only and ignores the fraction across the
    // edge; at the corner the pixel is returned as it is.
    const bool lastCol = i == r.right - 1;
    const bool lastRow = j == r.bottom - 1;
    // Bilinear weights sum to 1: at x = 2.25, y = 3.5 the four pixels get 0.375, 0.125, 0.375 and
    // 0.125.
    if (lastCol && lastRow)
        v = p(i, j);
    else if (lastCol)
        v = p(i, j + 1) * fy + p(i, j) * (1 - fy);
    else if (lastRow)
        v = p(i + 1, j) * fx + p(i, j) * (1 - fx);
    else
        v = p(i, j) * (1 - fx) * (1 - fy) + p(i + 1, j) * fx * (1 - fy) + p(i, j + 1) * (1 - fx) * fy +
            p(i + 1, j + 1) * fx * fy;
    *value = PixelFromDoubleClamped<T>(v);
    return true;
}

template <class T>
void ImgBlend(T const* src, int w, int h, CRect<int> const& roi, T* dst, int w2, int h2,
              CRect<int> const& roi2, double a, double b)
{
    static_assert(sizeof(T) == 1, "the single-type blend is the byte instance");
    // d holds the destination's old value when the weights are applied, so the destination is the
    // second operand. With a = b = 0.5, source 100 and destination 200 give 150. Sums outside
    // 0..255 saturate; in range, 0.5 is added before conversion to the byte.
    WalkPair(src, w, h, roi, dst, w2, h2, roi2, [a, b](T s, T& d) {
        const double t = s * a + d * b;
        if (t < 0)
            d = 0;
        else if (t > 255)
            d = 255;
        else
            d = PixelFromDoubleClamped<T>(t + 0.5); // NaN weights give 0
    });
}

template <class T, class U>
void ImgBlend(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
              CRect<int> const& roi2, double a, double b)
{
    // Unlike the byte form there is no saturation or rounding: the weighted sum is cast straight
    // to U.
    WalkPair(src, w, h, roi, dst, w2, h2, roi2, [a, b](T s, U& d) { d = static_cast<U>(s * a + d * b); });
}

template <class T> void ImgGradientX(T* img, int w, int h, CRect<int> const& roi, int step)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    const int n = r.right - r.left;
    // Each row is differenced into a buffer first, because every output reads neighbours on both
    // sides that writing in place would already have overwritten.
    std::vector<float> line(static_cast<std::size_t>(n), 0.0f);
    for (int y = r.top; y < r.bottom; ++y) {
        T* row = img + Index(r.left, y, w);
        Differences(
            n, step, [row](int k) { return row[k]; }, line.data());
        // Copying converts the float differences back to T.
        std::copy(line.begin(), line.end(), row);
    }
}

template <class T> void ImgGradientY(T* img, int w, int h, CRect<int> const& roi, int step)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    const int n = r.bottom - r.top;
    std::vector<float> line(static_cast<std::size_t>(n), 0.0f);
    for (int x = r.left; x < r.right; ++x) {
        T const* col = img + Index(x, r.top, w);
        Differences(
            n, step, [col, w](int k) { return col[Index(0, k, w)]; }, line.data());
        // A column is strided, so the buffer goes back through ImgCopy as a 1 x n image into the
        // one-column region at x.
        ImgCopy<float, float>(line.data(), 1, n, CRect<int>(0, 0, 1, n), img, w, h,
                              CRect<int>(x, r.top, x + 1, r.bottom));
    }
}

template <class T, class U>
void ImgGradientX(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
                  CRect<int> const& roi2, int step)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    if (IsEmptyRect(r) || IsEmptyRect(d)) return;
    const int n = r.right - r.left;
    const int cols = std::min(n, d.right - d.left);
    const int rows = std::min(r.bottom - r.top, d.bottom - d.top);
    // Differences use the whole source row, so the values and zero borders match the in-place form
    // even when the destination is narrower; only the output is cut to cols.
    std::vector<float> line(static_cast<std::size_t>(n), 0.0f);
    for (int m = 0; m < rows; ++m) {
        T const* row = src + Index(r.left, r.top + m, w);
        Differences(
            n, step, [row](int k) { return row[k]; }, line.data());
        U* out = dst + Index(d.left, d.top + m, w2);
        for (int k = 0; k < cols; ++k) out[k] = static_cast<U>(line[static_cast<std::size_t>(k)]);
    }
}

template <class T, class U>
void ImgGradientY(T const* src, int w, int h, CRect<int> const& roi, U* dst, int w2, int h2,
                  CRect<int> const& roi2, int step)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const CRect<int> d = ImgClipRoi(w2, h2, roi2);
    if (IsEmptyRect(r) || IsEmptyRect(d)) return;
    const int n = r.bottom - r.top;
    const int cols = std::min(r.right - r.left, d.right - d.left);
    const int rows = std::min(n, d.bottom - d.top);
    // As in ImgGradientX, each source column is differenced over its full height and only the
    // first rows outputs are kept. The zero borders follow the source region's edges.
    std::vector<float> line(static_cast<std::size_t>(n), 0.0f);
    for (int m = 0; m < cols; ++m) {
        T const* col = src + Index(r.left + m, r.top, w);
        Differences(
            n, step, [col, w](int k) { return col[Index(0, k, w)]; }, line.data());
        U* out = dst + Index(d.left + m, d.top, w2);
        for (int k = 0; k < rows; ++k)
            out[Index(0, k, w2)] = static_cast<U>(line[static_cast<std::size_t>(k)]);
    }
}

template <class T> void ImgClamp(T* img, int w, int h, CRect<int> const& roi, T lo, T hi)
{
    // Reversed limits are swapped before clipping, so lo 10 and hi 0 clamp to [0, 10].
    if (hi < lo) std::swap(lo, hi);
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    ClampRegion(img, w, r, lo, hi);
}

template <class S, class D>
void ImgLinear(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, S in1, S in2, D out1, D out2)
{
    // Both ranges are sorted, so the map always rises: out2 < out1 does not invert the image.
    const S inLo = std::min(in1, in2);
    S inHiS = std::max(in1, in2);
    const D outLo = std::min(out1, out2);
    const D outHi = std::max(out1, out2);
    // Range widths in the element's own arithmetic; the widened upper end is
    // held in double so that it cannot wrap at the top of an integer type.
    double inWidth;
    double inHi;
    if constexpr (std::is_floating_point<S>::value) {
        // A zero-width input range is widened by 1 so the slope stays finite. With in1 = in2 = 5
        // for integers, values up to 5 go to outLo and values from 6 up go to outHi.
        if (inLo == inHiS) inHiS = inLo + 1;
        inWidth = static_cast<double>(static_cast<S>(inHiS - inLo));
        inHi = inHiS;
    } else {
        long long hiL = inHiS;
        if (inLo == inHiS) hiL = static_cast<long long>(inLo) + 1;
        inWidth = static_cast<double>(hiL - inLo);
        inHi = static_cast<double>(hiL);
    }
    double outWidth;
    if constexpr (std::is_floating_point<D>::value)
        outWidth = static_cast<double>(static_cast<D>(outHi - outLo));
    else
        outWidth = static_cast<double>(static_cast<long long>(outHi) - outLo);
    // The line passes through (inHi, outHi) with slope outWidth / inWidth. Mapping 0..1000 to
    // 0..255 gives slope 0.255 and offset 0, so 500 becomes 127.5 before PixelFromDoubleClamped
    // converts it.
    const double slope = outWidth / inWidth;
    const double offset = outHi - inHi * slope;
    WalkPair(src, w, h, roi, dst, w2, h2, roi2, [=](S v, D& d) {
        // Values at or beyond either end skip the line and land exactly on outLo or outHi.
        if (v <= inLo)
            d = outLo;
        else if (v >= inHi)
            d = outHi;
        else
            d = PixelFromDoubleClamped<D>(v * slope + offset);
    });
}

template <class S, class D>
void ImgGamma(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, double gamma)
{
    // gamma 1 returns without writing, so the destination keeps its old contents rather than
    // receiving a copy. An empty or flat source region does the same.
    if (gamma == 1) return;
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return;
    S m, M;
    MinMaxOf(src, w, r, &m, &M);
    // The region's own m and M fix the curve's ends: m and M map to themselves, and values between
    // are bent by q to the power gamma.
    if (!(M != m) || !(M > m)) return;
    if constexpr (std::is_floating_point<S>::value) {
        const double range = static_cast<S>(M - m);
        WalkPair(src, w, h, roi, dst, w2, h2, roi2, [=](S v, D& d) {
            // For floating types, q in [0, 1] is formed in S arithmetic, and the scaled result
            // goes back through S before m is added.
            const double q = static_cast<double>(static_cast<S>(v - m)) / range;
            d = static_cast<D>(static_cast<S>(std::pow(q, gamma) * range) + m);
        });
    } else {
        const double range = static_cast<double>(M) - m;
        WalkPair(src, w, h, roi, dst, w2, h2, roi2, [=](S v, D& d) {
            // For integers, the scaled power is truncated before m is added. With m 0, M 200,
            // gamma 2 and v = 100, q = 0.5 gives 0.25 * 200 = 50.
            const double q = (static_cast<double>(v) - m) / range;
            d = PixelFromDoubleClamped<D>(m + std::trunc(std::pow(q, gamma) * range));
        });
    }
}

template bool ImgGetSubpixel<unsigned short>(unsigned short const*, int, int, CRect<int> const&, double,
                                             double, unsigned short*);
template bool ImgGetSubpixel<float>(float const*, int, int, CRect<int> const&, double, double, float*);
template void ImgBlend<unsigned char>(unsigned char const*, int, int, CRect<int> const&, unsigned char*, int,
                                      int, CRect<int> const&, double, double);
template void ImgBlend<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, double, double);
template void ImgGradientX<float>(float*, int, int, CRect<int> const&, int);
template void ImgGradientY<float>(float*, int, int, CRect<int> const&, int);
template void ImgGradientX<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                         CRect<int> const&, int);
template void ImgGradientY<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                         CRect<int> const&, int);
template void ImgClamp<float>(float*, int, int, CRect<int> const&, float, float);
// Expands to one ImgLinear instance for each source and destination pair listed below.
#define VOQ_LINEAR(S, D)                                                                                     \
    template void ImgLinear<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&, S, \
                                  S, D, D);
VOQ_LINEAR(unsigned short, unsigned char)
VOQ_LINEAR(float, unsigned char)
VOQ_LINEAR(float, float)
#undef VOQ_LINEAR
template void ImgGamma<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                     unsigned char*, int, int, CRect<int> const&, double);
template void ImgGamma<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, double);

} // namespace VOQ
