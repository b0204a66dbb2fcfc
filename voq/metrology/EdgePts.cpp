/*
 * Finds step edges in grey images with a running box difference. ImgLineEdgePts reads the integer
 * pixels of a digital segment through ImgLineData and keeps thresholded hits, merging nearby hits
 * of one sign. ImgEdgePtsAcrossLine lays probes across a line, samples each one bilinearly with
 * ImgLineDataSubpixel, takes the probe's strongest step and passes it to CRefiner for a subpixel
 * position. CBoxDiff carries the difference from one centre to the next, so First must come before
 * any Next call, and Next must then be called with consecutive centres. SEdgeArith picks the
 * per-pixel arithmetic, so byte differences stay exact in int.
 */
#include "voq/metrology/EdgePts.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "voq/geometry2d/Fit2D.h"
#include "voq/geometry2d/Intersect.h"
#include "voq/metrology/LineData.h"

namespace VOQ {

namespace {

// Arithmetic of the pixel type: single precision for float, int for bytes.
template <class T> struct SEdgeArith;
template <> struct SEdgeArith<float> {
    using Acc = float;
};
// Byte differences fit easily in int, since each one lies within ±255.
template <> struct SEdgeArith<unsigned char> {
    using Acc = int;
};

// Returns n × t as a double. For float pixels the product is formed in float before it is widened.
template <class T> double NThreshold(int n, T t)
{
    using A = typename SEdgeArith<T>::Acc;
    // The byte product in 64 bits: equal to the int product wherever that
    // one does not overflow.
    using P = std::conditional_t<std::is_integral_v<A>, long long, A>;
    const P prod = static_cast<P>(n) * static_cast<P>(t);
    return static_cast<double>(prod);
}

// Running box difference over v: First() gives D(n), Next(c) moves to centre c.
template <class T> class CBoxDiff {
public:
    // v must hold at least 2n + 1 samples. m_d holds D at the last centre visited.
    CBoxDiff(const T* v, int n) : m_v(v), m_n(n), m_d(0.0) {}
    // Sums the n pairwise differences in double, which gives D at the first possible centre, n.
    double First()
    {
        m_d = 0.0;
        for (int i = 1; i <= m_n; ++i)
            m_d += static_cast<double>(m_v[m_n + i]) - static_cast<double>(m_v[m_n - i]);
        return m_d;
    }
    // Turns D(c - 1) into D(c) in constant time: the upper window gains v[c+n] and loses v[c], and
    // the lower window gains v[c-1] and loses v[c-1-n]. Example with n = 1 and v = {10, 10, 50,
    // 50}: First gives 40, and Next(2) adds 50 - 50 - 10 + 10 = 0, so D stays 40, which equals
    // v[3] - v[1].
    double Next(int c)
    {
        using A = typename SEdgeArith<T>::Acc;
        const A u = static_cast<A>(m_v[c + m_n]) - static_cast<A>(m_v[c]) - static_cast<A>(m_v[c - 1]) +
                    static_cast<A>(m_v[c - 1 - m_n]);
        m_d += static_cast<double>(u);
        return m_d;
    }

private:
    const T* m_v;
    int m_n;
    double m_d;
};

} // namespace

template <class T>
int ImgLineEdgePts(const T* img, int width, int height, const CRect<int>& roi, const CLine2D<int>& segment,
                   T threshold, int polarity, int halfWidth, std::vector<CPt2D<int>>* edges)
{
    edges->clear();
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    const int n = halfWidth < 1 ? 1 : halfWidth;
    std::vector<T> v;
    std::vector<CPt2D<int>> pos;
    const int N = ImgLineData<T>(img, width, height, r, segment.start, segment.end, &v, &pos);
    // Window sizes in 64 bits: a huge half-width must not overflow int.
    if (N < 2LL * n + 1) return 0;
    const double nt = NThreshold(n, threshold);
    CBoxDiff<T> box(v.data(), n);
    // last is the sample index of the hit now stored at edges->back(), or -1 before any hit. dlast
    // is that hit's difference.
    int last = -1;
    double dlast = 0.0;
    for (int c = n; c <= N - 1 - n; ++c) {
        const double d = c == n ? box.First() : box.Next(c);
        // With polarity 0 both tests apply, so a hit of either sign counts.
        const bool hit = (polarity >= 0 && d >= nt) || (polarity <= 0 && d <= -nt);
        if (!hit) continue;
        // Distance is measured from the kept hit, and a weaker hit does not move last. Example
        // with n = 2: the kept hit is c = 10, d = 30. Then c = 13, d = 40 replaces it (distance 3
        // ≤ 4), and last becomes 13. Then c = 16, d = 35 is within 3 of 13 but weaker, so it is
        // dropped. A hit of the other sign, or one where d * dlast is 0, starts a new entry.
        if (last >= 0 && c - last <= 2LL * n && d * dlast > 0) {
            if (std::fabs(d) > std::fabs(dlast)) {
                dlast = d;
                edges->back() = pos[static_cast<std::size_t>(c)];
                last = c;
            }
            continue;
        }
        edges->push_back(pos[static_cast<std::size_t>(c)]);
        dlast = d;
        last = c;
    }
    return static_cast<int>(edges->size());
}

template <class T>
int ImgLineDataSubpixel(const T* img, int width, int height, const CRect<int>& roi,
                        const CPt2D<double>& start, const CPt2D<double>& end, std::vector<T>* values,
                        std::vector<CPt2D<double>>* positions)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    values->clear();
    positions->clear();
    if (r.IsEmpty()) return 0;
    CLine2D<double> seg(start, end);
    if (!IntsecLnRc<double>(r, &seg)) return 0;
    seg.SetLength(seg.Length() - 0.01, 1);
    // L is the truncated length, so the step is length / L, between 1 and 2 pixels. A clipped
    // length of 10.5 gives L = 10, which means 11 samples 1.05 apart with both ends included. L =
    // 0 yields the start alone.
    const int L = static_cast<int>(seg.Length());
    const double sx = L > 0 ? (seg.end.x - seg.start.x) / L : 0.0;
    const double sy = L > 0 ? (seg.end.y - seg.start.y) / L : 0.0;
    values->reserve(static_cast<std::size_t>(L) + 1);
    positions->reserve(static_cast<std::size_t>(L) + 1);
    double x = seg.start.x, y = seg.start.y;
    for (int i = 0; i <= L; ++i) {
        // Neighbours of zero weight are not read; the clamps only guard
        // rounding drift at the region's last column or row.
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        if (x0 < r.left) x0 = r.left;
        if (x0 > r.right - 1) x0 = r.right - 1;
        if (y0 < r.top) y0 = r.top;
        if (y0 > r.bottom - 1) y0 = r.bottom - 1;
        // fx and fy weight the right and lower neighbours. A negative value, left after x0 or y0
        // was clamped upward, becomes 0.
        double fx = x - x0, fy = y - y0;
        if (fx < 0) fx = 0;
        if (fy < 0) fy = 0;
        if (x0 + 1 > r.right - 1) fx = 0;
        if (y0 + 1 > r.bottom - 1) fy = 0;
        const T* p = img + static_cast<std::ptrdiff_t>(y0) * width + x0;
        double val = static_cast<double>(p[0]) * (1 - fx) * (1 - fy);
        if (fy > 0) val += static_cast<double>(p[width]) * (1 - fx) * fy;
        if (fx > 0 && fy > 0) val += static_cast<double>(p[width + 1]) * fx * fy;
        if (fx > 0) val += static_cast<double>(p[1]) * fx * (1 - fy);
        values->push_back(static_cast<T>(val));
        // Positions keep the unclamped walk coordinates, even where the pixel read was clamped.
        positions->push_back(CPt2D<double>(x, y));
        x += sx;
        y += sy;
    }
    return L + 1;
}

namespace {

// Refines a coarse edge index k in v in three steps. It picks the dominant one-sample step beside
// k, fits a line to the steep core around k, and then places the edge where that line crosses the
// midpoint of the plateau means on either side. v is held by reference, so it must outlive the
// refiner and stay unchanged.
template <class T> class CRefiner {
public:
    using A = typename SEdgeArith<T>::Acc;
    CRefiner(const std::vector<T>& v, int k, int n, int p) : m_v(v), m_k(k), m_n(n), m_p(p), m_a(0) {}

    A Step(int i) const
    {
        return static_cast<A>(m_v[static_cast<std::size_t>(i)]) -
               static_cast<A>(m_v[static_cast<std::size_t>(i - 1)]);
    }

    // True when step s points in m_a's direction and is at least q times m_a. With m_a = 12 and q
    // = 0.2, any step of 2.4 or more counts.
    bool Steep(A s, double q) const
    {
        const double lim = q * static_cast<double>(m_a);
        return m_a > 0 ? static_cast<double>(s) >= lim : static_cast<double>(s) <= lim;
    }

    // The refined position as a fraction of the samples, false to keep the
    // unrefined one.
    bool Refine(double* pos)
    {
        const int k = m_k, n = m_n, o = static_cast<int>(m_v.size());
        // in is the step into sample k and out is the step out of it. m_a takes whichever matches
        // the polarity (the larger, the smaller, or the larger in size), keeping in on a tie.
        const A in = Step(k), out = Step(k + 1);
        m_a = in;
        if ((m_p > 0 && out > in) || (m_p < 0 && out < in) || (m_p == 0 && std::abs(out) > std::abs(in)))
            m_a = out;
        // The samples are flat at k, so there is no step to place.
        if (m_a == 0) return false;
        // b0 and f0 bound the fitted core relative to k. With n = 1 the core is always the three
        // samples k - 1 to k + 1.
        int b0 = -1, f0 = 1;
        if (n > 1) {
            b0 = -n;
            // Scanning outward, the core ends at the first step below 20% of m_a. If there is
            // none, it spans the full ±n.
            for (int j = -1; j >= -(n - 1); --j)
                if (!Steep(Step(k + j), 0.2)) {
                    b0 = j;
                    break;
                }
            f0 = n;
            for (int j = 1; j <= n - 1; ++j)
                if (!Steep(Step(k + j + 1), 0.2)) {
                    f0 = j;
                    break;
                }
        }
        std::vector<CPt2D<double>> pts;
        for (int j = b0; j <= f0; ++j)
            pts.push_back(CPt2D<double>(j, static_cast<double>(m_v[static_cast<std::size_t>(k + j)])));
        double a1 = 0, a0 = 0;
        // a1 serves as the slope per sample and a0 as the value at k, as the crossing below uses
        // them. A flat fit has no crossing.
        if (!FitLine<double>(pts.data(), static_cast<int>(pts.size()), &a1, &a0) || a1 == 0) return false;
        // Widens the core further while steps stay at 10% of m_a or more, stopping at the ends of
        // v.
        int lo = b0, hi = f0;
        while (k + lo > 0 && Steep(Step(k + lo), 0.1)) --lo;
        while (k + hi + 1 < o && Steep(Step(k + hi + 1), 0.1)) ++hi;
        double low = 0, high = 0;
        int cl = 0, ch = 0;
        // low averages up to n + 1 samples from k + lo downward, and high averages up to n + 1
        // samples from k + hi upward. With k ≥ n, as the caller passes it, both counts are at
        // least 1.
        for (int m = 0; m <= n && k + lo - m >= 0; ++m, ++cl)
            low += static_cast<double>(m_v[static_cast<std::size_t>(k + lo - m)]);
        for (int m = 0; m <= n && k + hi + m < o; ++m, ++ch)
            high += static_cast<double>(m_v[static_cast<std::size_t>(k + hi + m)]);
        low /= cl;
        high /= ch;
        // Example with v = {0, 0, 0, 4, 16, 20, 20}, n = 1, k = 3, rising edge. m_a = 12, lo stays
        // -1 (step 0), and hi grows to 2 (step 4 ≥ 1.2). That gives low = 0 from v[2] and v[1],
        // high = 20 from v[5] and v[6], so level = 10.
        const double level = (low + high) / 2;
        const double x = (level - a0) / a1;
        const double ps = k + x;
        // A crossing outside the widened core is rejected. i0 + 1 must also be a sample, so the
        // caller can interpolate between positions i0 and i0 + 1.
        if (!(ps >= k + lo && ps <= k + hi)) return false;
        const double i0 = std::floor(ps);
        if (i0 < 0 || i0 + 1 >= o) return false;
        *pos = ps;
        return true;
    }

private:
    const std::vector<T>& m_v;
    int m_k, m_n, m_p;
    A m_a;
};

} // namespace

template <class T>
int ImgEdgePtsAcrossLine(const T* img, int width, int height, const CRect<int>& roi,
                         const CLine2D<double>& line, T threshold, int polarity, int halfWidth, int extent,
                         int count, std::vector<CPt2D<double>>* edges, std::vector<CLine2D<double>>* probes)
{
    edges->clear();
    if (probes) probes->clear();
    const CRect<int> r = CRect<int>(0, 0, width, height) & roi;
    const int n = halfWidth < 1 ? 1 : halfWidth;
    const int e = extent < 1 ? 1 : extent;
    const double length = line.Length();
    double s = length;
    // s is the spacing along line. With count 2 it equals the length, so the probes land on the
    // start and the end. A count of 0 or less lays nothing.
    if (count >= 3) s = length / (count - 1);
    CPt2D<double> P;
    // P lies 2n + e along line from its start. The segment start–P serves as a probe template: it
    // is turned by -90° about P and then re-centred on each probe point. A zero-length line, or a
    // failed GetPointAt, returns 0 with nothing laid.
    if (length == 0 || !line.GetPointAt(2.0 * n + e, &P)) return 0;
    CLine2D<double> probe(line.start, P);
    probe.Rotate(-M_PI / 2, P);
    const double nt = NThreshold(n, threshold);
    std::vector<T> v;
    std::vector<CPt2D<double>> pos;
    double d = 0;
    for (int i = 0; i < count; ++i, d += s) {
        CPt2D<double> Q;
        line.GetPointAt(d, &Q);
        // Shifting by Q minus the centre keeps the orientation and moves the probe's midpoint onto
        // Q.
        probe.Offset(Q - probe.Center());
        if (probes) probes->push_back(probe);
        const int o = ImgLineDataSubpixel<T>(img, width, height, r, probe.start, probe.end, &v, &pos);
        // A probe clipped to fewer than 2n + 1 samples is still reported in probes but gives no
        // edge.
        if (o < 2LL * n + 1) continue;
        CBoxDiff<T> box(v.data(), n);
        // Later centres replace best only when strictly stronger, so the first of equal steps
        // wins.
        int best = n;
        double bd = box.First();
        for (int c = n + 1; c <= o - 1 - n; ++c) {
            const double dc = box.Next(c);
            if ((polarity > 0 && dc > bd) || (polarity < 0 && dc < bd) ||
                (polarity == 0 && std::fabs(dc) > std::fabs(bd))) {
                bd = dc;
                best = c;
            }
        }
        // Only the strongest step is tested. Polarity 0 compares magnitudes, so the sign of
        // threshold does not matter there.
        const bool ok = (polarity > 0 && bd >= nt) || (polarity < 0 && bd <= -nt) ||
                        (polarity == 0 && std::fabs(bd) >= std::fabs(nt));
        if (!ok) continue;
        // The coarse sample position is stored first and stays if refinement fails.
        edges->push_back(pos[static_cast<std::size_t>(best)]);
        CRefiner<T> ref(v, best, n, polarity);
        double ps = 0;
        if (ref.Refine(&ps)) {
            // ps is a fractional sample index, interpolated between neighbouring positions. For
            // example, ps = 3.4 puts weight 0.6 on pos[3] and 0.4 on pos[4].
            const int i0 = static_cast<int>(std::floor(ps));
            const CPt2D<double>& p0 = pos[static_cast<std::size_t>(i0)];
            const CPt2D<double>& p1 = pos[static_cast<std::size_t>(i0) + 1];
            const double w0 = i0 + 1 - ps, w1 = ps - i0;
            edges->back() = CPt2D<double>(p0.x * w0 + p1.x * w1, p0.y * w0 + p1.y * w1);
        }
    }
    return static_cast<int>(edges->size());
}

#define VOQ_EDGEPTS_INSTANCE(T)                                                                              \
    template int ImgLineEdgePts<T>(const T*, int, int, const CRect<int>&, const CLine2D<int>&, T, int, int,  \
                                   std::vector<CPt2D<int>>*);                                                \
    template int ImgEdgePtsAcrossLine<T>(const T*, int, int, const CRect<int>&, const CLine2D<double>&, T,   \
                                         int, int, int, int, std::vector<CPt2D<double>>*,                    \
                                         std::vector<CLine2D<double>>*);                                     \
    template int ImgLineDataSubpixel<T>(const T*, int, int, const CRect<int>&, const CPt2D<double>&,         \
                                        const CPt2D<double>&, std::vector<T>*, std::vector<CPt2D<double>>*);

VOQ_EDGEPTS_INSTANCE(float)
VOQ_EDGEPTS_INSTANCE(unsigned char)

#undef VOQ_EDGEPTS_INSTANCE

} // namespace VOQ
