/*
 * Finds step edges along the rows or columns of an image region, with an optional subpixel
 * refinement. ImgEdge clips the region and views each scanned line as an SLine (base pointer plus
 * stride, so rows and columns share one path). ScanLine then emits the edge positions into *out.
 * The subpixel forms run that integer search first, pass each point with its line and the region's
 * bounds along it to Refine, and add the returned offset along the scan.
 */
#include "voq/segment/ImgEdge.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "voq/geometry2d/Fit2D.h"

namespace VOQ {

namespace {

// The pixel arithmetic: integer for bytes, float for floats.
template <class T> using Arith = std::conditional_t<std::is_integral_v<T>, int, float>;

// Pixels of one scan line: p(i) = base[i * step].
template <class T> struct SLine {
    T const* base;
    std::ptrdiff_t step;
    Arith<T> operator()(int i) const
    {
        // The index is widened before the multiply so that column strides over tall images do not
        // overflow int.
        return static_cast<Arith<T>>(base[static_cast<std::ptrdiff_t>(i) * step]);
    }
};

// Edges of one line between positions lo and hi (exclusive); emit(g) for each
// selected edge.
template <class T, class Emit>
void ScanLine(const SLine<T>& p, int lo, int hi, double c, int polarity, int t, int k, Emit emit)
{
    const int64_t t2 = 2 * static_cast<int64_t>(t);
    const bool backward = k < 0;
    const int want = std::abs(k);
    // Centres stay t pixels inside [lo, hi) so that every window fits: lo = 0, hi = 10, t = 2
    // gives centres 2 to 7, visited downward when k < 0.
    const int first = backward ? hi - 1 - t : lo + t;
    const int last = backward ? lo + t : hi - 1 - t;
    const int dir = backward ? -1 : 1;

    // Response of the first centre: the t pixels after it minus the t before it, the centre itself
    // excluded.
    double r = 0.0;
    for (int i = 1; i <= t; ++i) r += static_cast<double>(p(first + i)) - static_cast<double>(p(first - i));

    bool open = false;
    int g = 0;
    double rg = 0.0;
    int number = 0;
    // Emits the open edge when k = 0 or when it is the |k|-th opened (number counts openings);
    // returns true only in the second case, which ends the scan because no later edge is wanted.
    auto close = [&]() {
        open = false;
        if (k == 0) {
            emit(g);
            return false;
        }
        if (number == want) {
            emit(g);
            return true;
        }
        return false;
    };
    for (int u = first;; u += dir) {
        // Slides the window instead of summing again: forward from u - 1 to u, the after-sum gains
        // p(u + t) and loses p(u), and the before-sum gains p(u - 1) and loses p(u - t - 1);
        // backward is the same step from u + 1, subtracted.
        if (u != first) {
            if (!backward)
                r += static_cast<double>(p(u + t) + p(u - t - 1) - p(u) - p(u - 1));
            else
                r -= static_cast<double>(p(u + 1 + t) + p(u - t) - p(u + 1) - p(u));
        }
        const bool cand = (polarity >= 0 && r >= c) || (polarity <= 0 && r <= -c);
        // Measured from the open edge's best centre, not its first, so a long run keeps joining
        // while each candidate lies within 2t of the current best.
        const int64_t dist = std::abs(static_cast<int64_t>(u) - g);
        if (cand) {
            if (open && dist <= t2 && r * rg > 0.0) {
                if (std::fabs(r) > std::fabs(rg)) {
                    g = u;
                    rg = r;
                }
            } else {
                // A far or opposite-sign candidate starts a new edge; the old one is closed first,
                // and if it was the wanted one the scan stops.
                if (open && close()) return;
                open = true;
                g = u;
                rg = r;
                ++number;
            }
        } else if (open && dist > t2) {
            if (close()) return;
        }
        if (u == last) break;
    }
    // An edge still open at the end of the line is reported too.
    if (open) close();
}

// The candidate threshold threshold * t: in 64 bits for integer pixels, in float for float pixels.
template <class T> double Product(T threshold, int t)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<double>(static_cast<int64_t>(threshold) * t); // no overflow for any t
    else
        return static_cast<double>(threshold * static_cast<float>(t));
}

template <class T>
int ImgEdge(bool rows, T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t,
            int k, int lineStep, std::vector<CPt2D<int>>* out)
{
    out->clear();
    if (t <= 0) t = 1;
    if (lineStep <= 0) lineStep = 1;
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    if (r.IsEmpty()) return 0;
    const int lo = rows ? r.left : r.top;
    const int hi = rows ? r.right : r.bottom;
    // At least one centre needs more than 2t positions: with t = 2, a span of 5 gives the single
    // centre lo + 2.
    if (2 * static_cast<int64_t>(t) >= static_cast<int64_t>(hi) - lo) return 0;
    const double c = Product(threshold, t);
    const int lineLo = rows ? r.top : r.left;
    const int lineHi = rows ? r.bottom : r.right;
    // A 64-bit counter, so adding a large lineStep cannot overflow before the bound test.
    for (int64_t line = lineLo; line < lineHi; line += lineStep) {
        const int l = static_cast<int>(line);
        SLine<T> p;
        if (rows) {
            p.base = src + static_cast<std::ptrdiff_t>(l) * w;
            p.step = 1;
        } else {
            p.base = src + l;
            p.step = w;
        }
        ScanLine(p, lo, hi, c, polarity, t, k,
                 [&](int g) { out->push_back(rows ? CPt2D<int>(g, l) : CPt2D<int>(l, g)); });
    }
    return static_cast<int>(out->size());
}

// Moves x (a position on the line between lo and hi) to the mid-level
// crossing of the transition; returns the offset or 0 when it fails.
template <class T> double Refine(const SLine<T>& p, int lo, int hi, int x, int polarity, int t)
{
    // s(i) is the step into x + i from its left neighbour; d0 and d1 are the steps into x and x +
    // 1, taken only where both pixels lie in [lo, hi).
    auto s = [&](int i) { return static_cast<double>(p(x + i)) - static_cast<double>(p(x + i - 1)); };
    const double d0 = x > lo ? s(0) : 0.0;
    const bool fwd = x + 1 < hi;
    double f = d0;
    if (fwd) {
        const double d1 = s(1);
        // The peak step f is whichever of d0 and d1 fits the polarity: the larger when rising, the
        // smaller when falling, the larger in size otherwise.
        if (polarity > 0)
            f = d1 > d0 ? d1 : d0;
        else if (polarity < 0)
            f = d1 < d0 ? d1 : d0;
        else
            f = std::fabs(d1) > std::fabs(d0) ? d1 : d0;
    }
    if (f == 0.0) return 0.0;
    // weak(step, q) is true when a step is below the fraction q of f in f's direction.
    auto weak = [&](double step, double q) { return (f > 0 && step < q * f) || (f < 0 && step > q * f); };

    // Widens the transition over steps above 20 % of f, at most t pixels each side and not past lo
    // or hi; x + m and x + e are its first and last pixels. Example: pixels 10, 10, 10, 50, 90,
    // 90, x = 3, t = 2, rising: f = 40, m = -1, e = 1, fitting (-1, 10), (0, 50), (1, 90).
    int m = 0;
    if (x > lo)
        while (!weak(s(m), 0.2)) {
            --m;
            if (m == -t || x + m == lo) break;
        }
    int e = 0;
    while (x + 1 + e < hi && !weak(s(e + 1), 0.2)) {
        ++e;
        if (e == t) break;
    }
    const int count = e - m + 1;
    if (count < 2) return 0.0;
    std::vector<CPt2D<double>> pts;
    pts.reserve(static_cast<size_t>(count));
    for (int i = m; i <= e; ++i) pts.push_back(CPt2D<double>(i, static_cast<double>(p(x + i))));
    double a = 0.0;
    double b = 0.0;
    // A zero slope has no mid-level crossing and fails like a failed fit.
    if (!FitLine(pts.data(), count, &a, &b) || a == 0.0) return 0.0;

    while (x + m > lo && !weak(s(m), 0.1)) --m;
    while (x + e + 1 < hi && !weak(s(e + 1), 0.1)) ++e;

    // The plateaus start at the 10 % ends found above and take up to t pixels outward, the end
    // pixel included; the example gives means 10 and 90.
    double sumL = 0.0;
    int nL = 0;
    for (int i = x + m; i >= lo && nL < t; --i, ++nL) sumL += static_cast<double>(p(i));
    double sumR = 0.0;
    int nR = 0;
    for (int i = x + e; i < hi && nR < t; ++i, ++nR) sumR += static_cast<double>(p(i));
    if (nL == 0 || nR == 0) return 0.0;
    // l solves a * l + b = mid level; in the example (50 - 50) / 40 = 0.
    const double l = ((sumL / nL + sumR / nR) / 2.0 - b) / a;
    // A crossing outside the fitted span fails and keeps the integer place.
    if (l >= m && l <= e) return l;
    return 0.0;
}

template <class T>
int ImgEdgeSubpixel(bool rows, T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity,
                    int t, int k, int lineStep, std::vector<CPt2D<double>>* out)
{
    // Normalised here as well because Refine bounds its loops by t.
    if (t <= 0) t = 1;
    if (lineStep <= 0) lineStep = 1;
    const CRect<int> r = CRect<int>(0, 0, w, h) & roi;
    std::vector<CPt2D<int>> pts;
    ImgEdge(rows, src, w, h, r, threshold, polarity, t, k, lineStep, &pts);
    out->resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const CPt2D<int>& q = pts[i];
        SLine<T> p;
        double off = 0.0;
        if (rows) {
            p.base = src + static_cast<std::ptrdiff_t>(q.y) * w;
            p.step = 1;
            off = Refine(p, r.left, r.right, q.x, polarity, t);
            (*out)[i] = CPt2D<double>(q.x + off, q.y);
        } else {
            p.base = src + q.x;
            p.step = w;
            off = Refine(p, r.top, r.bottom, q.y, polarity, t);
            (*out)[i] = CPt2D<double>(q.x, q.y + off);
        }
    }
    return static_cast<int>(out->size());
}

} // namespace

template <class T>
int ImgEdgeX(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t, int k,
             int lineStep, std::vector<CPt2D<int>>* out)
{
    return ImgEdge(true, src, w, h, roi, threshold, polarity, t, k, lineStep, out);
}

template <class T>
int ImgEdgeY(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t, int k,
             int lineStep, std::vector<CPt2D<int>>* out)
{
    return ImgEdge(false, src, w, h, roi, threshold, polarity, t, k, lineStep, out);
}

template <class T>
int ImgEdgeXSubpixel(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t,
                     int k, int lineStep, std::vector<CPt2D<double>>* out)
{
    return ImgEdgeSubpixel(true, src, w, h, roi, threshold, polarity, t, k, lineStep, out);
}

template <class T>
int ImgEdgeYSubpixel(T const* src, int w, int h, CRect<int> const& roi, T threshold, int polarity, int t,
                     int k, int lineStep, std::vector<CPt2D<double>>* out)
{
    return ImgEdgeSubpixel(false, src, w, h, roi, threshold, polarity, t, k, lineStep, out);
}

// Explicit instances for unsigned char and float pixels.
#define VOQ_IMGEDGE(T)                                                                                       \
    template int ImgEdgeX<T>(T const*, int, int, CRect<int> const&, T, int, int, int, int,                   \
                             std::vector<CPt2D<int>>*);                                                      \
    template int ImgEdgeY<T>(T const*, int, int, CRect<int> const&, T, int, int, int, int,                   \
                             std::vector<CPt2D<int>>*);                                                      \
    template int ImgEdgeXSubpixel<T>(T const*, int, int, CRect<int> const&, T, int, int, int, int,           \
                                     std::vector<CPt2D<double>>*);                                           \
    template int ImgEdgeYSubpixel<T>(T const*, int, int, CRect<int> const&, T, int, int, int, int,           \
                                     std::vector<CPt2D<double>>*);
VOQ_IMGEDGE(unsigned char)
VOQ_IMGEDGE(float)
#undef VOQ_IMGEDGE

} // namespace VOQ
