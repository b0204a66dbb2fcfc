/*
 * Counts region pixels into bins with one shared rule (BinOf) and builds four operations on those
 * counts: plain histograms, equalisation through the cumulative fraction, percentile clamping and
 * two automatic thresholds. Every public function clips its region with ImgClipRoi before anything
 * else. The clamping and threshold functions first find the non-NaN minimum and maximum with
 * NumberRange and then count 256 bins between them, so their bins span exactly the data. Empty,
 * all-NaN and flat regions are settled before any counting, because a zero-width range would make
 * the bin scale infinite.
 */
#include "voq/imgproc/ImgHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::ClampRegion;
using detail::Index;
using detail::IsEmptyRect;
using detail::PixelCount;

// Difference of two elements in the element's own arithmetic: integer for
// bytes, single precision for float, double for double.
template <class T> inline double Diff(T a, T b)
{
    // Bytes subtract as int so that a - b can go negative: 3 - 5 gives -2 instead of wrapping.
    // Floating types subtract in T and only the result is widened, so float differences round in
    // single precision.
    if constexpr (std::is_integral<T>::value)
        return static_cast<double>(static_cast<int>(a) - static_cast<int>(b));
    else
        return static_cast<double>(static_cast<T>(a - b));
}

// The bin rule shared by every histogram here.
template <class T> struct BinOf {
    T min;
    double scale;
    int n;
    // scale is bins per unit of value: min 0, max 10 and 5 bins give 0.5, so v = 7 lands in bin
    // trunc(3.5) = 3, and v = 10 gives 5, which is cut back to 4. Callers must ensure hi > lo,
    // since equal ends make the scale infinite.
    BinOf(T lo, T hi, int bins) : min(lo), scale(bins / Diff(hi, lo)), n(bins) {}
    int operator()(T v) const
    {
        const double t = Diff(v, min) * scale;
        if (!(t > 0)) // below min, or NaN
            return 0;
        // Values at or past the upper end, max itself included, stay in the last bin.
        if (t >= n) return n - 1;
        return static_cast<int>(t);
    }
};

// Zeroes the n counts before adding, so callers may pass uncleared storage. r must already be
// clipped, because rows and columns are indexed directly.
template <class T> void Count(T const* img, int w, CRect<int> const& r, T min, T max, int* counts, int n)
{
    std::fill(counts, counts + n, 0);
    const BinOf<T> bin(min, max, n);
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) ++counts[bin(row[x])];
    }
}

template <class T> inline bool IsNumber(T v)
{
    if constexpr (std::is_floating_point<T>::value)
        return !std::isnan(v);
    else
        return true;
}

// Minimum and maximum of the non-NaN pixels of a non-empty region; false
// when every pixel is NaN.
template <class T> bool NumberRange(T const* img, int w, CRect<int> const& r, T* mn, T* mx)
{
    // lo and hi start at the first number found, not at the first pixel, so a NaN in the corner
    // cannot set the range. The else-if chain is enough because lo <= hi holds from then on.
    bool found = false;
    T lo = T(0), hi = T(0);
    for (int y = r.top; y < r.bottom; ++y) {
        T const* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) {
            const T v = row[x];
            if (!IsNumber(v)) continue;
            if (!found) {
                lo = hi = v;
                found = true;
            } else if (lo > v) {
                lo = v;
            } else if (v > hi) {
                hi = v;
            }
        }
    }
    *mn = lo;
    *mx = hi;
    return found;
}

template <class T> inline T NotANumber()
{
    if constexpr (std::is_floating_point<T>::value)
        return std::numeric_limits<T>::quiet_NaN();
    else
        return T(0);
}

} // namespace

template <class T>
void ImgHistogram(T const* img, int w, int h, CRect<int> const& roi, T min, T max, int* counts, int n)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    // Bad ranges, including NaN ends (which fail max > min), return before counts is touched. An
    // empty clipped region still returns all-zero counts.
    if (!(max > min) || n < 1) return;
    std::fill(counts, counts + n, 0);
    if (IsEmptyRect(r)) return;
    Count(img, w, r, min, max, counts, n);
}

template <class T> void ImgHistoEqu(T* img, int w, int h, CRect<int> const& roi, T min, T max, int n)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (!(max > min) || n < 1 || IsEmptyRect(r)) return;
    std::vector<int> counts(static_cast<std::size_t>(n));
    Count<T>(img, w, r, min, max, counts.data(), n);
    const double area = PixelCount(r);
    std::vector<double> cum(static_cast<std::size_t>(n));
    double f = 0;
    for (int k = 0; k < n; ++k) {
        // cum[k] is the fraction of the region's pixels in bins 0..k, so the last entry is 1 up to
        // rounding.
        f += counts[static_cast<std::size_t>(k)] / area;
        cum[static_cast<std::size_t>(k)] = f;
    }
    const double range = Diff(max, min);
    const double span = static_cast<double>(max) - static_cast<double>(min);
    for (int y = r.top; y < r.bottom; ++y) {
        T* row = img + Index(0, y, w);
        for (int x = r.left; x < r.right; ++x) {
            // The lookup index scales by n - 1 rather than the n used for counting, so max itself
            // reads cum[n - 1]. With min 0, max 1 and 4 bins, v = 0.5 reads cum[1] and v = 1 reads
            // cum[3].
            const double t = Diff(row[x], min) * (n - 1) / range;
            const int u = std::clamp(TruncToInt(t), 0, n - 1);
            // The cumulative fraction is stretched back over [min, max], so values in crowded bins
            // move apart.
            row[x] = static_cast<T>(cum[static_cast<std::size_t>(u)] * span + min);
        }
    }
}

template <class T>
void ImgClampExtreme(T* img, int w, int h, CRect<int> const& roi, double lowFraction, double highFraction,
                     T* lowLimit, T* highLimit)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    const double p = lowFraction > 0 ? std::min(lowFraction, 1.0) : 0.0; // NaN counts as 0
    const double high = highFraction > 0 ? highFraction : 0.0;
    const double q = std::clamp(1.0 - high, 0.0, 1.0);
    // A call that wants no limits and asks for no clipping at either end returns before the region
    // is scanned.
    if (!lowLimit && !highLimit && (1 - q) + p == 0) return;
    auto report = [lowLimit, highLimit](T lo, T hi) {
        if (lowLimit) *lowLimit = lo;
        if (highLimit) *highLimit = hi;
    };
    if (IsEmptyRect(r)) {
        report(T(0), T(0));
        return;
    }
    T m, M;
    // A region holding only NaN reports NaN limits for floating types and is left as it is.
    if (!NumberRange(img, w, r, &m, &M)) {
        report(NotANumber<T>(), NotANumber<T>());
        return;
    }
    // A flat region has nothing to clamp and would give an infinite bin scale, so it reports its
    // single value as both limits.
    if (!(M > m)) {
        report(m, M);
        return;
    }
    int counts[256];
    // Bins span the region's own m..M, each (M - m) / 256 wide. NaN pixels fall in bin 0 and still
    // count in total.
    Count(img, w, r, m, M, counts, 256);
    const int total = (r.right - r.left) * (r.bottom - r.top);
    const T a = Percentile<T>(counts, 256, m, M, total, p);
    const T b = Percentile<T>(counts, 256, m, M, total, q);
    T lo, hi;
    if (a < b) {
        lo = a;
        hi = b;
    } else {
        // Limits that meet or cross collapse to their mean, e.g. a = 0.6 and b = 0.4 become 0.5,
        // and the whole region becomes that value.
        lo = hi = static_cast<T>((a + b) / 2);
    }
    ClampRegion(img, w, r, lo, hi);
    report(lo, hi);
}

template <class T> T ImgThre_TwoPeak(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return T(0);
    T m, M;
    if (!NumberRange(img, w, r, &m, &M)) return NotANumber<T>();
    // In a flat region its one value is the threshold, and counting would divide by a zero range.
    if (!(M > m)) return m;
    int counts[256];
    Count(img, w, r, m, M, counts, 256);
    // peak is the fullest bin. On ties it is the lowest-numbered one, since only a strictly larger
    // count replaces it.
    int peak = 0;
    for (int k = 1; k < 256; ++k)
        if (counts[k] > counts[peak]) peak = k;
    // Weights leave the 32-bit range once a far bin holds ~33,000 pixels.
    int second = 0;
    std::int64_t best = 0;
    for (int k = 0; k < 256; ++k) {
        // Weighting by squared bin distance favours a well-filled bin far from the peak over the
        // peak's own shoulder. For example, 100 pixels 50 bins away (250000) beat 5000 pixels 5
        // bins away (125000).
        const std::int64_t d = k - peak;
        const std::int64_t weight = d * d * counts[k];
        if (weight > best) {
            best = weight;
            second = k;
        }
    }
    // Bin k's lower edge is m + k (M - m) / 256, so dividing the sum by 512 gives the midpoint of
    // the two edges. Peak 40 and second 200 give m + 240 (M - m) / 512.
    return static_cast<T>(m + Diff(M, m) * (peak + second) / 512);
}

template <class T> T ImgThre_IterSel(T const* img, int w, int h, CRect<int> const& roi)
{
    const CRect<int> r = ImgClipRoi(w, h, roi);
    if (IsEmptyRect(r)) return T(0);
    T m, M;
    if (!NumberRange(img, w, r, &m, &M)) return NotANumber<T>();
    // g is one bin width; a flat region gives g = 0.
    const double g = Diff(M, m) / 256;
    // Thresholds are held as the element type: rounded to float, truncated
    // for bytes (m + 128 g and the class means lie within [m, M]).
    auto toT = [](double v) { return PixelFromDoubleClamped<T>(v); };
    T t = toT(m + 128 * g);
    // Returns at once when the starting midpoint lies within one bin of m. This happens for a flat
    // region, and for bytes whose range is 1, where m + 0.5 truncates back to m.
    if (std::fabs(static_cast<double>(t) - m) <= g) return t;
    int counts[256];
    Count(img, w, r, m, M, counts, 256);
    // Mean value of the bins k0 <= k < k1; none to average gives fallback.
    auto classMean = [&](int k0, int k1, double fallback) {
        double sum = 0;
        int cnt = 0;
        for (int k = k0; k < k1; ++k) {
            sum += counts[k] * (m + k * g);
            cnt += counts[k];
        }
        return cnt == 0 ? fallback : sum / cnt;
    };
    // Iterative selection settles within a few rounds; the bound only guards
    // against rounding that would make it alternate for ever.
    for (int iter = 0; iter < 1000; ++iter) {
        // i is t's bin. Bin i itself joins neither class: the lower class takes the bins below it
        // and the upper class the bins above. Each bin counts at its lower edge m + k g.
        const int i = std::clamp(TruncToInt((static_cast<double>(t) - m) / g), 0, 256);
        const double lower = classMean(0, i, static_cast<double>(m));
        const double upper = classMean(i + 1, 256, static_cast<double>(M));
        const T next = toT((lower + upper) / 2);
        // Stops once the threshold moves by no more than one bin; the negated test also stops on
        // NaN.
        if (!(std::fabs(static_cast<double>(next) - static_cast<double>(t)) > g)) return next;
        t = next;
    }
    return t;
}

// Only these element types are compiled here; other instantiations have no definition to link
// against.
template void ImgHistogram<unsigned char>(unsigned char const*, int, int, CRect<int> const&, unsigned char,
                                          unsigned char, int*, int);
template void ImgHistogram<float>(float const*, int, int, CRect<int> const&, float, float, int*, int);
template void ImgHistogram<double>(double const*, int, int, CRect<int> const&, double, double, int*, int);
template void ImgHistoEqu<float>(float*, int, int, CRect<int> const&, float, float, int);
template void ImgClampExtreme<float>(float*, int, int, CRect<int> const&, double, double, float*, float*);
template void ImgClampExtreme<double>(double*, int, int, CRect<int> const&, double, double, double*, double*);
template float ImgThre_TwoPeak<float>(float const*, int, int, CRect<int> const&);
template unsigned char ImgThre_IterSel<unsigned char>(unsigned char const*, int, int, CRect<int> const&);
template float ImgThre_IterSel<float>(float const*, int, int, CRect<int> const&);

} // namespace VOQ
