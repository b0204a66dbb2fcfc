/*
 * Reduces a region to one-dimensional profiles: row and column means, sums and means along
 * straight segments, and a Radon transform into a destination image. ImgProjAny builds each
 * segment of a fan by interpolating the end points of two segments, then averages the samples that
 * ImgProjLine returns for it. ImgProjLine clips its segment to the region with IntsecLnRc and
 * samples it at even steps. ImgRadon splats every source pixel into detector bins for each angle,
 * then scales each bin's mean by the chord its ray cuts through the region.
 */
#include "voq/imgproc/ImgProject.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "voq/geometry2d/Intersect.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgPixelCast.h"
#include "voq/imgproc/detail/Region.h"

namespace VOQ {

namespace {

using detail::Index;

} // namespace

template <class T>
void ImgProjX(T const* src, int w, int h, CRect<int> const& roi, std::vector<float>* rowMeans)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    // A region of zero width clears the vector even when its height is positive, so no mean is
    // reported for zero-pixel rows.
    rowMeans->resize(static_cast<std::size_t>(W > 0 ? H : 0));
    if (W < 1) return;
    for (int k = 0; k < H; ++k) {
        T const* row = src + Index(R.left, R.top + k, w);
        double s = 0.0;
        for (int x = 0; x < W; ++x) s += static_cast<double>(row[x]);
        (*rowMeans)[static_cast<std::size_t>(k)] = static_cast<float>(s / W);
    }
}

template <class T>
void ImgProjY(T const* src, int w, int h, CRect<int> const& roi, std::vector<float>* columnMeans)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    columnMeans->resize(static_cast<std::size_t>(H > 0 ? W : 0));
    if (H < 1) return;
    // Columns are summed row by row into a double array, so the source is read in memory order.
    std::vector<double> sums(static_cast<std::size_t>(W), 0.0);
    for (int y = R.top; y < R.bottom; ++y) {
        T const* row = src + Index(R.left, y, w);
        for (int x = 0; x < W; ++x) sums[static_cast<std::size_t>(x)] += static_cast<double>(row[x]);
    }
    for (int x = 0; x < W; ++x)
        (*columnMeans)[static_cast<std::size_t>(x)] =
            static_cast<float>(sums[static_cast<std::size_t>(x)] / H);
}

template <class T>
int ImgProjLine(T const* src, int w, int h, CRect<int> const& roi, int x1, int y1, int x2, int y2,
                double* sum)
{
    const CRect<int> R = ImgClipRoi(w, h, roi);
    *sum = 0.0;
    // *sum is already 0 here, so every early return reports a zero sum together with a zero count.
    if (ImgRoiWidth(R) < 1 || ImgRoiHeight(R) < 1) return 0;
    CLine2D<int> seg(x1, y1, x2, y2);
    // IntsecLnRc clips seg to R in place. A false answer means the segment misses the region.
    if (!IntsecLnRc<int>(R, &seg)) return 0;
    const double sx = seg.start.x, sy = seg.start.y;
    const double ex = seg.end.x, ey = seg.end.y;
    const double L = std::sqrt((ex - sx) * (ex - sx) + (ey - sy) * (ey - sy));
    // Example: a clipped segment from (2, 5) to (6, 5) has L = 4 and s = 5. Then stepX = 1, and
    // the interior samples fall on x = 3, 4 and 5 with zero fractions, so those pixels are read
    // exactly. Integer end points make L either 0 or at least 1, so s < 2 only for a single-point
    // segment.
    const int s = static_cast<int>(L + 1.5);
    auto px = [&](int x, int y) { return static_cast<double>(src[Index(x, y, w)]); };
    double acc = px(seg.start.x, seg.start.y);
    if (s < 2) {
        *sum = acc;
        return 1;
    }
    const double stepX = (ex - sx) / (s - 1), stepY = (ey - sy) / (s - 1);
    for (int k = 1; k <= s - 2; ++k) {
        const double x = sx + k * stepX, y = sy + k * stepY;
        const int X = static_cast<int>(std::floor(x)), Y = static_cast<int>(std::floor(y));
        const double fx = x - X, fy = y - Y;
        // A neighbour with weight 0 is not read: it may lie past the region.
        const double top = fx > 0.0 ? (1.0 - fx) * px(X, Y) + fx * px(X + 1, Y) : px(X, Y);
        // For a horizontal segment y stays on the start row, so only the interpolation along the
        // row applies.
        if (stepY != 0.0 && fy > 0.0) {
            const double bottom = fx > 0.0 ? (1.0 - fx) * px(X, Y + 1) + fx * px(X + 1, Y + 1) : px(X, Y + 1);
            acc += (1.0 - fy) * top + fy * bottom;
        } else {
            acc += top;
        }
    }
    acc += px(seg.end.x, seg.end.y);
    *sum = acc;
    return s;
}

template <class T>
void ImgProjAny(T const* src, int w, int h, CRect<int> const& roi, CLine2D<int> const& first,
                CLine2D<int> const& last, float* means, int n)
{
    if (n <= 0) return;
    const double a[4] = {double(first.start.x), double(first.start.y), double(first.end.x),
                         double(first.end.y)};
    const double b[4] = {double(last.start.x), double(last.start.y), double(last.end.x), double(last.end.y)};
    for (int k = 0; k < n; ++k) {
        int c[4];
        for (int i = 0; i < 4; ++i) {
            // Example: n = 3 with a start x of 0 in first and 10 in last gives 0, 5 and 10. n = 1
            // uses first unchanged, which avoids dividing by n - 1.
            const double v = n >= 2 ? a[i] + (b[i] - a[i]) * k / (n - 1) : a[i];
            c[i] = static_cast<int>(std::round(v));
        }
        double sum = 0.0;
        const int count = ImgProjLine(src, w, h, roi, c[0], c[1], c[2], c[3], &sum);
        // A segment that misses the region gets 0 instead of a division by a zero count.
        means[k] = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    }
}

template <class S, class D>
void ImgRadon(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, double startAngle, double angleStep)
{
    const CRect<int> R = ImgClipRoi(w, h, roi), Dr = ImgClipRoi(w2, h2, roi2);
    const int W = ImgRoiWidth(R), H = ImgRoiHeight(R);
    const int N = ImgRoiWidth(Dr), angles = ImgRoiHeight(Dr);
    // One row or column leaves no centre line to turn the rays about, and
    // fewer than two bins no detector to spread over.
    if (W < 2 || H < 2 || N < 2 || angles < 2) return;
    // xc, yc is the centre of the source region in its own coordinates and B is the centre bin, so
    // the centre pixel lands on bin B at every angle.
    const double xc = (W - 1) / 2.0, yc = (H - 1) / 2.0, B = (N - 1) / 2.0;
    const CRect<double> box(0.0, 0.0, W - 1.0, H - 1.0);
    std::vector<double> sums(static_cast<std::size_t>(N)), weights(static_cast<std::size_t>(N));

    for (int t = 0; t < angles; ++t) {
        const double theta = startAngle + t * angleStep;
        const double sn = std::sin(theta), cs = std::cos(theta);
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(weights.begin(), weights.end(), 0.0);
        for (int y = 0; y < H; ++y) {
            S const* row = src + Index(R.left, R.top + y, w);
            // K is linear in x with slope sn, so each row computes its offset once and adds x * sn
            // per pixel.
            const double k0 = (0.0 - xc) * sn + (y - yc) * cs + B;
            for (int x = 0; x < W; ++x) {
                const double K = k0 + x * sn;
                const double v = static_cast<double>(row[x]);
                // K < N - 1 keeps i <= N - 2, so bin i + 1 is always valid; positions outside
                // 0..N-1 are dropped. Example: W = H = N = 5 at angle 0 gives K = y, so row y
                // falls wholly into bin y (f = 0), with row 4 taken by the K == N - 1 branch.
                if (K >= 0.0 && K < N - 1) {
                    const int i = static_cast<int>(K);
                    const double f = K - i;
                    sums[static_cast<std::size_t>(i)] += v * (1.0 - f);
                    sums[static_cast<std::size_t>(i) + 1] += v * f;
                    weights[static_cast<std::size_t>(i)] += 1.0 - f;
                    weights[static_cast<std::size_t>(i) + 1] += f;
                } else if (K == N - 1) {
                    sums[static_cast<std::size_t>(N) - 1] += v;
                    weights[static_cast<std::size_t>(N) - 1] += 1.0;
                }
            }
        }
        D* out = dst + Index(Dr.left, Dr.top + t, w2);
        for (int i = 0; i < N; ++i) {
            const double s = sums[static_cast<std::size_t>(i)], wt = weights[static_cast<std::size_t>(i)];
            if (s == 0.0 || !(wt > 0.0)) continue;
            const double ry = i - B + yc;
            // The ray is the horizontal line through row ry, running from x = -H to W + H - 1. Its
            // half length exceeds half the box's diagonal, so after turning about the centre it
            // still spans the whole box at any angle.
            CLine2D<double> ray(-static_cast<double>(H), ry, W + H - 1.0, ry);
            ray.Rotate(theta, CPt2D<double>(xc, yc));
            double a, b, c;
            double J = (W + H) / 2.0;
            CLine2D<double> chord;
            if (ray.LineEqu(&a, &b, &c) && IntsecLnRc<double>(a, b, c, box, &chord)) J = chord.Length();
            // Continuing the 5 x 5 example, bin i at angle 0 has a chord of length 4 across row i,
            // so its output is 4 * mean * 2 / 10, that is 0.8 times that row's mean.
            out[i] = ImgTruncToPixelLowBits<D>(J * (s / wt) * 2.0 / (W + H));
        }
    }
}

// Only these element types are instantiated here; any other type fails to link.
template void ImgProjX<float>(float const*, int, int, CRect<int> const&, std::vector<float>*);
template void ImgProjY<float>(float const*, int, int, CRect<int> const&, std::vector<float>*);
template void ImgProjAny<float>(float const*, int, int, CRect<int> const&, CLine2D<int> const&,
                                CLine2D<int> const&, float*, int);
template int ImgProjLine<float>(float const*, int, int, CRect<int> const&, int, int, int, int, double*);
template void ImgRadon<unsigned char, unsigned char>(unsigned char const*, int, int, CRect<int> const&,
                                                     unsigned char*, int, int, CRect<int> const&, double,
                                                     double);
template void ImgRadon<float, float>(float const*, int, int, CRect<int> const&, float*, int, int,
                                     CRect<int> const&, double, double);

} // namespace VOQ
