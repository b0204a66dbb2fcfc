/*
 * Five warps between a source region and a destination region of row-major buffers, each region
 * clipped to its own buffer first. ImgFan bends the rectangle into a sector around an apex placed
 * so the outer radius reaches the bottom row, and ImgUnfan samples a fan around a given apex back
 * into a rectangle. ImgRadial applies a radial distortion through a table of factors, one per
 * whole radius. ImgFlattenVase and ImgFlattenSphere shrink each row in strips, by ratios from a
 * profile spline or a sine, and hand each strip to ImgResize. ImgFan, ImgUnfan and ImgRadial work
 * backward: each destination pixel gets a source point, sampled nearest, bilinear or by footprint
 * averaging, and points outside the source region leave the pixel untouched, except in ImgRadial,
 * which zeroes it first.
 */
#include "voq/imgwarp/ImgPolarWarp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/NCSpl.h"
#include "voq/geometry2d/detail/Arith.h"
#include "voq/imgproc/detail/ImgClip.h"
#include "voq/imgproc/detail/ImgConvert.h"
#include "voq/imgproc/detail/Region.h"
#include "voq/imgwarp/ImgResize.h"

namespace VOQ {

namespace {

using detail::Index;

// The fan angle: taken modulo 2 pi into (0, 2 pi], 0 meaning a full turn.
inline double FanAngle(double angle)
{
    const double a = detail::ReduceAngle(angle);
    return a == 0.0 ? detail::kTwoPi : a;
}

// The source samples along one axis that make up one destination pixel of
// the smoothed fan: either two neighbours with linear weights, or a run of
// samples covering a footprint wider than one pixel, partial at both ends.
struct Footprint {
    // Set for footprints wider than one sample; then first .. last is the clipped run, and c0, c1
    // are the unclipped ends, whose partial weights w0, w1 may fall outside that run.
    bool average = false;
    int first = 0, last = 0; // samples first .. last
    int c0 = 0, c1 = 0;      // the ends whose weights are partial
    double w0 = 0.0, w1 = 0.0;
    double f = 0.0; // linear: weight of the second sample

    // Linear: first gets 1 - f, the other sample f, and with first == last the one sample gets 1
    // since f is 0. Averaged: the ends c0 and c1 get their partial weights, inner samples 1.
    double Weight(int i) const
    {
        if (!average) return i == first ? 1.0 - f : f;
        if (i == c0) return w0;
        if (i == c1) return w1;
        return 1.0;
    }
};

// pos lies within [lo, hi - 1]; size is the footprint in source samples.
Footprint MakeFootprint(double pos, double size, int lo, int hi)
{
    Footprint fp;
    // Up to one sample wide: interpolate between the floor of pos and the next sample.
    if (size <= 1.0) {
        fp.first = static_cast<int>(pos);
        fp.last = fp.first + 1;
        fp.f = pos - fp.first;
        // At the last sample there is no right neighbour, so the footprint collapses to that
        // sample with full weight.
        if (fp.last == hi) {
            fp.last = fp.first;
            fp.f = 0.0;
        }
        return fp;
    }
    fp.average = true;
    // The + 0.5 moves to edge coordinates where sample i covers [i, i + 1). Example: pos 5, size 3
    // gives start 4, end 7, so c0 4 with w0 1 and c1 7 with w1 0: samples 4 to 6 weigh 1 each, 3
    // in all.
    const double start = pos - size / 2.0 + 0.5, end = pos + size / 2.0 + 0.5;
    fp.c0 = TruncToInt(start);
    fp.c1 = TruncToInt(end);
    fp.w0 = fp.c0 + 1.0 - start;
    fp.w1 = end - fp.c1;
    // Clipping drops samples outside lo .. hi - 1; FootprintMean divides by the weights that
    // remain, so a footprint at the edge averages only its inside part.
    fp.first = std::max(fp.c0, lo);
    fp.last = std::min(fp.c1, hi - 1);
    return fp;
}

template <class S> double FootprintMean(S const* src, int w, Footprint const& col, Footprint const& row)
{
    double num = 0.0, rowSum = 0.0, colSum = 0.0;
    for (int y = row.first; y <= row.last; ++y) {
        const double wr = row.Weight(y);
        rowSum += wr;
        for (int x = col.first; x <= col.last; ++x)
            num += wr * col.Weight(x) * static_cast<double>(src[Index(x, y, w)]);
    }
    for (int x = col.first; x <= col.last; ++x) colSum += col.Weight(x);
    // Linear weights already add up to one; dividing by their rounded sum
    // would only disturb exact samples.
    double den = 1.0;
    // Averaged axes are normalised by their actual weight sums, which fall short of size where an
    // end was clipped; their product is the total weight of the separable 2-D footprint.
    if (row.average) den *= rowSum;
    if (col.average) den *= colSum;
    return num / den;
}

// Bilinear sample with the last column and row interpolated along the other
// axis only. (u, v) lies within the region [sL, sR - 1] x [sT, sB - 1].
template <class S> double EdgeBilinear(S const* src, int w, int sR, int sB, double u, double v)
{
    const int X = static_cast<int>(u), Y = static_cast<int>(v);
    auto s = [&](int x, int y) { return static_cast<double>(src[Index(x, y, w)]); };
    // On the last column or row the weight of the X + 1 or Y + 1 neighbour is zero, since u <= sR
    // - 1 and v <= sB - 1, and reading it would leave the region.
    const bool lastCol = X == sR - 1, lastRow = Y == sB - 1;
    if (lastCol && lastRow) return s(sR - 1, sB - 1);
    if (lastCol) return (Y + 1 - v) * s(X, Y) + (v - Y) * s(X, Y + 1);
    if (lastRow) return (X + 1 - u) * s(X, Y) + (u - X) * s(X + 1, Y);
    return (X + 1 - u) * (Y + 1 - v) * s(X, Y) + (u - X) * (Y + 1 - v) * s(X + 1, Y) +
           (X + 1 - u) * (v - Y) * s(X, Y + 1) + (u - X) * (v - Y) * s(X + 1, Y + 1);
}

// Strip count: the requested count held to 1 .. the region width.
inline int StripCount(int strips, int sW) { return strips < 1 ? 1 : (strips > sW ? sW : strips); }

// Row `row` (of both buffers) cut into k strips of the source region's
// width, each shrunk by ratio about its own centre and resampled into the
// destination from its region's left edge.
template <class S, class D>
void ShrinkRowInStrips(S const* src, int w, int h, CRect<int> const& Rs, D* dst, int w2, int h2,
                       CRect<int> const& Rd, int row, int k, double ratio)
{
    // A row index past the destination buffer is skipped.
    if (row >= h2) return;
    const int sW = ImgRoiWidth(Rs);
    for (int j = 0; j < k; ++j) {
        // Strip bounds are j * sW / k rounded, so the k strips tile the width without gaps.
        // Example: sW 100, k 4, j 1 gives columns 25 .. 50; with ratio 0.5 the width is 12.5 and
        // the strip lands at left + 31 .. left + 44.
        const int c0 = static_cast<int>(static_cast<double>(j) * sW / k + 0.5);
        const int c1 = static_cast<int>(static_cast<double>(j + 1) * sW / k + 0.5);
        const double wj = (c1 - c0) * ratio;
        const double e0 = Rd.left + std::trunc((c0 + c1 - wj) / 2.0 + 0.5);
        const double e1 = Rd.left + std::trunc((c0 + c1 + wj) / 2.0 + 0.5);
        // Also skips a ratio that is not a number, and strips wholly beside
        // the destination buffer.
        if (!(e0 < e1) || e1 <= 0.0 || e0 >= w2) continue;
        // Bounds are clamped before conversion so an extreme ratio cannot push a double beyond int
        // range.
        const int d0 = e0 < 0.0 ? static_cast<int>(std::max(e0, -1e9)) : static_cast<int>(e0);
        const int d1 = static_cast<int>(std::min(e1, 2e9));
        ImgResize<S, D>(src, w, h, CRect<int>(Rs.left + c0, row, Rs.left + c1, row + 1), dst, w2, h2,
                        CRect<int>(d0, row, d1, row + 1), ResizeLinear);
    }
}

} // namespace

template <class S, class D>
void ImgFan(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2, CRect<int> const& roi2,
            double angle, double innerRadius, double outerRadius, bool smooth)
{
    const CRect<int> Rs = ImgClipRoi(w, h, roi), Rd = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(Rs), sH = ImgRoiHeight(Rs), W = ImgRoiWidth(Rd), H = ImgRoiHeight(Rd);
    // Nothing is written for an empty region or a non-finite angle.
    if (sW < 1 || sH < 1 || W < 1 || H < 1 || !std::isfinite(angle)) return;
    const double a = FanAngle(angle);
    // The inner radius is held to >= 0 and the outer to >= 1 and above the inner, so r1 - r0 is at
    // least 1 in the divisions below.
    const double r0 = innerRadius > 0.0 ? innerRadius : 0.0;
    double r1 = outerRadius > 1.0 ? outerRadius : 1.0;
    if (r1 <= r0) r1 = r0 + 1.0;
    if (!std::isfinite(r0) || !std::isfinite(r1)) return;
    const int sL = Rs.left, sT = Rs.top, sR = Rs.right, sB = Rs.bottom;

    // The apex row sits r1 above the bottom of the destination region, so the outer arc reaches
    // the last row; it is negative when r1 exceeds H. Example: H 100, r1 80 puts the apex on row
    // 20.
    const int ay = TruncToInt(H - r1);
    // P is the apex at the region's horizontal centre and A lies straight below it; phi is
    // measured against P to A, so phi 0 maps to the middle source column.
    const CPt2D<double> P((W - 1) / 2.0, ay), A((W - 1) / 2.0, H);
    const double half = W / 2;
    // Source rows per destination pixel along the radius: the footprint height when smoothing.
    const double cv = sH / (r1 - r0);
    for (int y = 0; y < H; ++y) {
        const double dy = static_cast<double>(y) - ay;
        double b = -1.0;
        // Below a half turn the sector's straight edges bound the row at half-width tan(a / 2) *
        // |dy|; example: a pi / 2 and dy 40 give b 40. Wider than half the region, the arc bounds
        // it instead.
        if (a < detail::kPi) {
            b = std::trunc(std::fabs(std::tan(a / 2.0) * dy) + 0.5);
            if (b > half) b = -1.0;
        }
        // Rows farther than r1 from the apex hold no fan pixel; otherwise b is the half-chord of
        // the outer circle.
        if (b < 0.0) {
            if (std::fabs(dy) > r1) continue;
            b = std::trunc(std::sqrt(r1 * r1 - dy * dy) + 0.5);
        }
        const int x0 = static_cast<int>(std::max(half - b, 0.0));
        const int x1 = static_cast<int>(std::min(half + b, W - 1.0));
        D* out = dst + Index(Rd.left, Rd.top + y, w2);
        for (int x = x0; x <= x1; ++x) {
            const CPt2D<double> Q(x, y);
            const double rho = Distance(Q, P);
            const double phi = Angle<double>(Q, P, A);
            // Angle spreads linearly over the source columns, -a / 2 and a / 2 at the two ends;
            // radius r0 .. r1 spreads over the first .. last source row. Points outside the region
            // leave the pixel unchanged.
            const double u = (phi / a + 0.5) * (sW - 1) + sL;
            const double v = (rho - r0) / (r1 - r0) * (sH - 1) + sT;
            if (!(u >= sL && v >= sT && u <= sR - 1 && v <= sB - 1)) continue;
            if (!smooth) {
                out[x] = PixelFromDoubleClamped<D>(
                    static_cast<double>(src[Index(static_cast<int>(u + 0.5), static_cast<int>(v + 0.5), w)]));
                continue;
            }
            // An arc of radius rho spans a * rho pixels for sW source columns, so one pixel covers
            // sW / (a * rho) columns; at the apex itself the whole width is averaged.
            const double cu = rho == 0.0 ? static_cast<double>(sW) : sW / (a * rho);
            const Footprint col = MakeFootprint(u, cu, sL, sR), row = MakeFootprint(v, cv, sT, sB);
            out[x] = PixelFromDoubleClamped<D>(FootprintMean(src, w, col, row));
        }
    }
}

template <class S, class D>
void ImgUnfan(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
              CRect<int> const& roi2, CPt2D<double> const& apex, double angle, bool bilinear)
{
    const CRect<int> Rs = ImgClipRoi(w, h, roi), Rd = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(Rs), sH = ImgRoiHeight(Rs), W = ImgRoiWidth(Rd), H = ImgRoiHeight(Rd);
    // One row or column leaves no radius or angle step to sample with.
    if (sW < 1 || sH < 1 || W < 2 || H < 2 || !std::isfinite(angle)) return;
    const double a = FanAngle(angle);
    const int sL = Rs.left, sT = Rs.top, sR = Rs.right, sB = Rs.bottom;
    // The four cases set the radius range of the rows and the direction the fan opens: downward
    // (dir 1) for an apex above the region or in its upper half, upward otherwise. An apex inside
    // the region puts radius 0 on the first or last row.
    const double y0 = apex.y;
    const int mid = (sT + sB) / 2;
    double rhoFirst, rhoLast, dir;
    if (y0 < sT) {
        rhoFirst = std::fabs(y0);
        rhoLast = std::fabs(sB - 1 - y0);
        dir = 1.0;
    } else if (y0 <= mid) {
        rhoFirst = 0.0;
        rhoLast = std::fabs(sB - 1 - y0);
        dir = 1.0;
    } else if (y0 < sB) {
        rhoFirst = std::fabs(y0);
        rhoLast = 0.0;
        dir = -1.0;
    } else {
        rhoFirst = std::fabs(y0);
        rhoLast = std::fabs(sB - 1 - y0);
        dir = -1.0;
    }
    auto s = [&](int x, int y) { return static_cast<double>(src[Index(x, y, w)]); };
    for (int r = 0; r < H; ++r) {
        // Rows step linearly from rhoFirst to rhoLast, which the first and last rows hit exactly.
        const double rho = rhoFirst + (rhoLast - rhoFirst) * r / (H - 1);
        D* out = dst + Index(Rd.left, Rd.top + r, w2);
        for (int c = 0; c < W; ++c) {
            // Columns step by a / (W - 1) about the centre column. Example: W 101, a pi give phi
            // -0.505 pi at column 0 and 0.495 pi at column 100.
            const double phi = (c - W / 2.0) * a / (W - 1);
            const double x = apex.x + rho * std::sin(phi), y = y0 + dir * rho * std::cos(phi);
            if (!bilinear) {
                const int X = TruncToInt(x + 0.5, std::numeric_limits<int>::min());
                const int Y = TruncToInt(y + 0.5, std::numeric_limits<int>::min());
                if (Rs.PtIn(X, Y)) out[c] = PixelFromDoubleClamped<D>(s(X, Y));
                continue;
            }
            // Negative and non-number coordinates are rejected before truncation.
            if (!(x >= 0.0 && y >= 0.0)) continue;
            const int X = TruncToInt(x), Y = TruncToInt(y);
            // X and Y must leave room for their + 1 neighbours, so points on the last source row
            // or column are skipped as well.
            if (X < sL || X >= sR - 1 || Y < sT || Y >= sB - 1) continue;
            out[c] = PixelFromDoubleClamped<D>(
                (X + 1 - x) * (Y + 1 - y) * s(X, Y) + (x - X) * (Y + 1 - y) * s(X + 1, Y) +
                (X + 1 - x) * (y - Y) * s(X, Y + 1) + (x - X) * (y - Y) * s(X + 1, Y + 1));
        }
    }
}

template <class S, class D>
void ImgRadial(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
               CRect<int> const& roi2, CPt2D<double> const& centre, double k)
{
    const CRect<int> Rs = ImgClipRoi(w, h, roi), Rd = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(Rs), sH = ImgRoiHeight(Rs), W = ImgRoiWidth(Rd), H = ImgRoiHeight(Rd);
    // The centre's place in the destination scales by (W - 1) / (sW - 1).
    if (sW < 2 || sH < 2 || W < 1 || H < 1) return;
    const int sL = Rs.left, sT = Rs.top, sR = Rs.right, sB = Rs.bottom;
    const int dL = Rd.left, dT = Rd.top, dR = Rd.right, dB = Rd.bottom;
    // The centre reaches the destination by the same linear scaling that maps the source region's
    // corner pixels onto the destination's.
    const double ex = dL + (centre.x - sL) * (W - 1) / (sW - 1);
    const double ey = dT + (centre.y - sT) * (H - 1) / (sH - 1);

    double m = 0.0, Rsrc = 0.0;
    // Over the four corners: m is the largest squared destination distance from the mapped centre,
    // Rsrc the largest source distance from the centre, which normalises radii for the cubic.
    for (int i = 0; i < 4; ++i) {
        const double dx = ((i & 1) ? dR - 1 : dL) - ex, dy = ((i & 2) ? dB - 1 : dT) - ey;
        m = std::max(m, dx * dx + dy * dy);
        const double sx = ((i & 1) ? sR - 1 : sL) - centre.x, sy = ((i & 2) ? sB - 1 : sT) - centre.y;
        Rsrc = std::max(Rsrc, std::sqrt(sx * sx + sy * sy));
    }
    // Far beyond any image, or at no place at all, no radius table is
    // sensible; every pixel gets 0.
    const bool usable = std::isfinite(ex) && std::isfinite(ey) && std::isfinite(m) && std::isfinite(Rsrc) &&
                        std::isfinite(k) && m < 1e24;

    // Only the radii that occur in the destination are tabulated: from the
    // distance of the destination region to its mapped centre up to Rd.
    long long i0 = 0, Rd1 = 0;
    std::vector<double> table;
    if (usable) {
        // Rd1 = floor(sqrt(m)) + 1 keeps i + 1 in the table for the farthest pixel; i0, one below
        // the region's nearest distance to the mapped centre, leaves slack for rounding.
        Rd1 = static_cast<long long>(std::sqrt(m)) + 1;
        const double nx = std::min(std::max(ex, static_cast<double>(dL)), dR - 1.0);
        const double ny = std::min(std::max(ey, static_cast<double>(dT)), dB - 1.0);
        i0 = static_cast<long long>(std::sqrt((nx - ex) * (nx - ex) + (ny - ey) * (ny - ey)));
        if (i0 > 0) --i0;
        table.assign(static_cast<std::size_t>(Rd1 - i0 + 1), -1.0);
        std::vector<double> roots;
        for (long long i = i0; i <= Rd1; ++i) {
            double& t = table[static_cast<std::size_t>(i - i0)];
            // No distortion, or the centre itself: factor 1.
            if (k == 0.0 || i == 0) {
                t = 1.0;
                continue;
            }
            RootsCubicEqu(0.0, 1.0 / k, -static_cast<double>(i) / (k * Rsrc), &roots);
            // Of the cubic's positive roots the one closest to i / Rsrc is kept; the entry is the
            // source radius Rsrc * best over the destination radius i. With no positive root the
            // entry stays -1 and marks the radius unusable.
            const double target = i / Rsrc;
            double best = -1.0, bestDist = 0.0;
            for (double x : roots)
                if (x > 0.0 && (best < 0.0 || std::fabs(x - target) < bestDist)) {
                    best = x;
                    bestDist = std::fabs(x - target);
                }
            if (best > 0.0) t = Rsrc * best / i;
        }
    }

    for (int y = dT; y < dB; ++y) {
        D* out = dst + Index(0, y, w2);
        for (int x = dL; x < dR; ++x) {
            // Each destination pixel is zeroed first, so pixels without a usable source point read
            // 0 rather than keeping old values.
            out[x] = D(0);
            if (!usable) continue;
            const double rho = std::sqrt((x - ex) * (x - ex) + (y - ey) * (y - ey));
            const long long i = static_cast<long long>(rho);
            if (i < i0 || i + 1 > Rd1) continue;
            const double t0 = table[static_cast<std::size_t>(i - i0)];
            const double t1 = table[static_cast<std::size_t>(i + 1 - i0)];
            if (t0 < 0.0 || t1 < 0.0) continue;
            // The factor is interpolated between the entries of the neighbouring whole radii.
            // Example: rho 3.25 gives q = 0.25 * entry 4 + 0.75 * entry 3, indices taken relative
            // to i0.
            const double q = (rho - i) * t1 + (i + 1 - rho) * t0;
            const double u = centre.x + q * (x - ex), v = centre.y + q * (y - ey);
            if (!(u >= sL && u <= sR - 1 && v >= sT && v <= sB - 1)) continue;
            out[x] = PixelFromDoubleClamped<D>(EdgeBilinear(src, w, sR, sB, u, v));
        }
    }
}

template <class S, class D>
void ImgFlattenVase(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                    CRect<int> const& roi2, double const* profile, int profileCount, int strips)
{
    const CRect<int> Rs = ImgClipRoi(w, h, roi), Rd = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(Rs), sH = ImgRoiHeight(Rs);
    // The rows map onto the profile by (profileCount - 1) / (sH - 1): a single
    // value or a single row gives no such mapping.
    if (profile == nullptr || profileCount < 2 || sW < 1 || sH < 2 || ImgRoiWidth(Rd) < 1 ||
        ImgRoiHeight(Rd) < 1)
        return;
    // The largest profile value maps to ratio 1; it must be positive and finite, as it divides
    // every row's value.
    double maxR = profile[0];
    for (int i = 1; i < profileCount; ++i)
        if (profile[i] > maxR) maxR = profile[i];
    if (!(maxR > 0.0) || !std::isfinite(maxR)) return;
    const int k = StripCount(strips, sW);
    const long long pc1 = profileCount - 1;

    // Knot i sits at row i * (sH - 1) / (profileCount - 1), computed in long long and truncated.
    // Example: three values over 11 rows give knots at rows 0, 5 and 10.
    CNCSpl<double> spline;
    for (int i = 0; i < profileCount; ++i)
        spline.AddKnot(
            CPt2D<double>(static_cast<double>(i * static_cast<long long>(sH - 1) / pc1), profile[i]));
    // Row i falls in spline segment floor(i * pc1 / (sH - 1)) at fraction t; with the knots above,
    // row 4 gives num 8, segment 0, t 0.8. Rows where GetPointAt fails are left as they were.
    for (int i = 0; i < sH; ++i) {
        const long long num = i * pc1;
        const long long seg = num / (sH - 1);
        const double t = static_cast<double>(num) / (sH - 1) - static_cast<double>(seg);
        CPt2D<double> pt;
        if (!spline.GetPointAt(static_cast<int>(seg), t, &pt)) continue;
        ShrinkRowInStrips(src, w, h, Rs, dst, w2, h2, Rd, i, k, pt.y / maxR);
    }
}

template <class S, class D>
void ImgFlattenSphere(S const* src, int w, int h, CRect<int> const& roi, D* dst, int w2, int h2,
                      CRect<int> const& roi2, double span, int strips)
{
    const CRect<int> Rs = ImgClipRoi(w, h, roi), Rd = ImgClipRoi(w2, h2, roi2);
    const int sW = ImgRoiWidth(Rs), sH = ImgRoiHeight(Rs);
    if (std::cos(span / 2.0) == 0.0) return;
    if (sW < 1 || sH < 1 || ImgRoiWidth(Rd) < 1 || ImgRoiHeight(Rd) < 1) return;
    const int k = StripCount(strips, sW);
    // Below a half turn every row angle stays under span / 2 < pi / 2, where sine grows, so
    // sin(span / 2) bounds the ratios; otherwise the bound is 1.
    const double s = span < detail::kPi ? std::sin(span / 2.0) : 1.0;
    for (int i = 0; i < sH; ++i) {
        // Row i uses angle (i + 1) * span / (2 * (sH + 1)), strictly between 0 and span / 2.
        // Example: one row and span pi / 2 give sin(pi / 8) / sin(pi / 4), about 0.54.
        const double ratio = std::sin((i + 1) * span / (2.0 * sH + 2.0)) / s;
        ShrinkRowInStrips(src, w, h, Rs, dst, w2, h2, Rd, i, k, ratio);
    }
}

// Explicitly instantiates all five warps for one source and destination pixel type pair.
#define VOQ_POLAR_WARP(S, D)                                                                                 \
    template void ImgFan<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&,       \
                               double, double, double, bool);                                                \
    template void ImgUnfan<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&,     \
                                 CPt2D<double> const&, double, bool);                                        \
    template void ImgRadial<S, D>(S const*, int, int, CRect<int> const&, D*, int, int, CRect<int> const&,    \
                                  CPt2D<double> const&, double);                                             \
    template void ImgFlattenVase<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                  \
                                       CRect<int> const&, double const*, int, int);                          \
    template void ImgFlattenSphere<S, D>(S const*, int, int, CRect<int> const&, D*, int, int,                \
                                         CRect<int> const&, double, int);
// Instances: unsigned char to unsigned char, and float to float.
VOQ_POLAR_WARP(unsigned char, unsigned char)
VOQ_POLAR_WARP(float, float)
#undef VOQ_POLAR_WARP

} // namespace VOQ
