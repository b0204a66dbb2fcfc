/*
 * Computes summary statistics of a clipped region: extremes, mean, median, sample variance and
 * standard deviation, all of them at once, and the mean of the region's border pixels. ImgVariance
 * and ImgStatistics share Sums and its squaring rule, and SampleVariance turns the two running
 * sums into the n - 1 variance. Each function clips the region first and answers with zeros for an
 * empty region. The exception is a floating mean, which is 0.0 divided by the pixel count.
 */
#include "voq/imgproc/ImgStat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;
using detail::IsEmptyRect;
using detail::MinMaxOf;
using detail::PixelCount;

template <class T> inline double Square(T v)
{
    // Float squares are formed in single precision before they are summed.
    if constexpr (std::is_same<T, float>::value)
        return static_cast<double>(v * v);
    else
        return static_cast<double>(v) * static_cast<double>(v);
}

// Both sums run in double over rows in memory order. q uses Square, so float inputs add
// single-precision squares.
template <class T> void Sums(T const* img, int w, CRect<int> const& r, double* s, double* q)
{
    double sum = 0, sq = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) {
            sum += static_cast<double>(row[x]);
            sq += Square(row[x]);
        }
    }
    *s = sum;
    *q = sq;
}

inline double SampleVariance(double s, double q, double n)
{
    if (n < 2) return 0;
    // Example: values 1, 2 and 3 give s = 6, q = 14 and n = 3, so (14 - 12) / 2 = 1. For
    // near-constant data, rounding can push q - s*s/n slightly below zero, and the clamp turns
    // that into 0.
    const double var = (q - s * s / n) / (n - 1);
    return var < 0 ? 0 : var; // NaN stays NaN
}

} // namespace

template <class T> void ImgMinMax(T const* img, int w, int h, CRect<int> const& roi, T* min, T* max)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    // An empty region reports 0 for both extremes, which cannot be told apart from a region that
    // really holds zeros.
    if (IsEmptyRect(r)) {
        *min = T(0);
        *max = T(0);
        return;
    }
    MinMaxOf(img, w, r, min, max);
}

template <class T> T ImgMin(T const* img, int w, int h, CRect<int> const& roi)
{
    T mn, mx;
    // The other extreme is computed and discarded, so ImgMin and ImgMax each cost a full min-max
    // pass.
    ImgMinMax(img, w, h, roi, &mn, &mx);
    return mn;
}

template <class T> T ImgMax(T const* img, int w, int h, CRect<int> const& roi)
{
    T mn, mx;
    ImgMinMax(img, w, h, roi, &mn, &mx);
    return mx;
}

template <class T> T ImgMean(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const double n = PixelCount(r);
    if constexpr (std::is_floating_point<T>::value) {
        // When PixelCount(r) is 0 this value is 0.0 / 0, which is NaN.
        if (IsEmptyRect(r)) return static_cast<T>(0.0 / n);
    } else {
        if (IsEmptyRect(r)) return T(0);
    }
    // s is summed in double. For integer T the final cast truncates toward zero, so pixels 1 and 2
    // give a mean of 1.
    double s = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) s += static_cast<double>(row[x]);
    }
    // The mean of a non-empty region lies within the element's range.
    return static_cast<T>(s / n);
}

template <class T> T ImgMedian(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return T(0);
    // Values are copied into a float buffer whatever T is, so nth_element can reorder them without
    // touching the image.
    std::vector<float> buf;
    buf.reserve(static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        buf.insert(buf.end(), row + r.left, row + r.right);
    }
    // Plain less-than is no strict weak order once NaNs are present, which
    // the selection needs; NaNs are ordered after every number instead.
    auto less = [](float a, float b) {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    };
    // Index size / 2 picks the upper of the two middle values for an even count, so {1, 2, 3, 4}
    // gives 3. With NaNs ordered last, a NaN comes back only when NaNs make up at least n - n/2 of
    // the n values.
    const auto mid = buf.begin() + static_cast<std::ptrdiff_t>(buf.size() / 2);
    std::nth_element(buf.begin(), mid, buf.end(), less);
    return static_cast<T>(*mid);
}

template <class T> double ImgVariance(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return 0;
    double s, q;
    Sums(img, w, r, &s, &q);
    return SampleVariance(s, q, PixelCount(r));
}

template <class T> double ImgStdDev(T const* img, int w, int h, CRect<int> const& roi)
{
    // This delegates entirely to ImgVariance, so an empty or one-pixel region gives 0.
    return std::sqrt(ImgVariance(img, w, h, roi));
}

template <class T>
void ImgStatistics(T const* img, int w, int h, CRect<int> const& roi, T* min, T* max, T* mean, double* stdDev)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const double n = PixelCount(r);
    if (IsEmptyRect(r)) {
        *min = T(0);
        *max = T(0);
        *mean = static_cast<T>(0.0 / n);
        *stdDev = 0;
        return;
    }
    T lo, hi;
    // Two passes are made: the extremes by MinMaxOf, then the sums. The mean and deviation come
    // from the same sums, so they agree with ImgMean and ImgVariance up to the cast.
    MinMaxOf(img, w, r, &lo, &hi);
    double s, q;
    Sums(img, w, r, &s, &q);
    *min = lo;
    *max = hi;
    *mean = static_cast<T>(s / n);
    *stdDev = std::sqrt(SampleVariance(s, q, n));
}

template <class T> T ImgBoundaryMean(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return T(0);
    double s = 0;
    // Top and bottom rows are summed in full. For a one-row region both name the same row, so it
    // is added twice.
    for (int row : {r.top, r.bottom - 1}) {
        T const* p = img + Index(0, row, w);
        for (int x = r.left; x < r.right; ++x) s += static_cast<double>(p[x]);
    }
    for (int col : {r.left, r.right - 1})
        for (int y = r.top + 1; y <= r.bottom - 2; ++y) s += static_cast<double>(img[Index(col, y, w)]);
    // Example: a 3 x 3 region adds 3 + 3 row pixels and 1 + 1 column pixels, and count = 2 * (3 +
    // 1) = 8. A one-row region doubles its width here to match the row summed twice, so the result
    // stays that row's mean.
    const double count = 2.0 * ((r.right - r.left) + std::max(0, (r.bottom - r.top) - 2));
    // For char the cast truncates the mean toward zero.
    return static_cast<T>(s / count);
}

// The macro emits one explicit ImgMinMax instance per listed type and is undefined right after
// use.
#define VOQ_MINMAX(T) template void ImgMinMax<T>(T const*, int, int, CRect<int> const&, T*, T*);
VOQ_MINMAX(unsigned char)
VOQ_MINMAX(char)
VOQ_MINMAX(short)
VOQ_MINMAX(float)
VOQ_MINMAX(double)
#undef VOQ_MINMAX
template short ImgMin<short>(short const*, int, int, CRect<int> const&);
template float ImgMin<float>(float const*, int, int, CRect<int> const&);
template float ImgMax<float>(float const*, int, int, CRect<int> const&);
template unsigned char ImgMean<unsigned char>(unsigned char const*, int, int, CRect<int> const&);
template float ImgMean<float>(float const*, int, int, CRect<int> const&);
template float ImgMedian<float>(float const*, int, int, CRect<int> const&);
template double ImgVariance<float>(float const*, int, int, CRect<int> const&);
template double ImgVariance<double>(double const*, int, int, CRect<int> const&);
template double ImgStdDev<float>(float const*, int, int, CRect<int> const&);
template double ImgStdDev<double>(double const*, int, int, CRect<int> const&);
template void ImgStatistics<float>(float const*, int, int, CRect<int> const&, float*, float*, float*,
                                   double*);
template void ImgStatistics<double>(double const*, int, int, CRect<int> const&, double*, double*, double*,
                                    double*);
template char ImgBoundaryMean<char>(char const*, int, int, CRect<int> const&);
template float ImgBoundaryMean<float>(float const*, int, int, CRect<int> const&);

} // namespace VOQ
